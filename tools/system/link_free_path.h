// A file reached with no link followed on its way, for the save made with
// administrator rights: there a link, junction or hard link planted by any
// program of the player's would turn the save into a write anywhere.
// link_free_path_windows.cpp and link_free_path_posix.cpp implement it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace veltrane::tool {

/// The folders on the way to a file, held open while a save goes on: on
/// Windows without delete sharing, so none can be renamed, removed or
/// replaced by a link meanwhile. POSIX has no such hold: a folder may still
/// be renamed, which the last look before the move then sees.
class HeldFolders {
  public:
    HeldFolders() = default;
    ~HeldFolders();
    HeldFolders(const HeldFolders &) = delete;
    HeldFolders &operator=(const HeldFolders &) = delete;

    /// The descriptors or HANDLEs, from the root down.
    std::vector<std::intptr_t> handles;
};

/// Closes every folder held.
void releaseFolders(HeldFolders &held);

inline HeldFolders::~HeldFolders()
{
    releaseFolders(*this);
}

/// What a path names when no link is followed.
struct LinkFreeFile {
    enum class State {
        File,     ///< a plain file, read whole
        Missing,  ///< its folder is there, the file is not
        Linked,   ///< a link, junction or other reparse point on the way (at)
        NotAFile, ///< a folder, a device, a pipe
        Failed,   ///< it could not be opened or read (error)
    } state = State::Failed;
    std::filesystem::path at; ///< for Linked: the path up to the link
    std::uint64_t names = 0;  ///< for File: its hard links
    std::string identity;     ///< for File: its device and inode (volume and file ID on Windows)
    std::string bytes;        ///< for File: its content, read through the same open
    std::error_code error;    ///< for Failed: the system's reason
};

/// Opens path from its root down, each folder by its own name and never
/// through a link (O_NOFOLLOW at each step; on Windows no reparse point, and
/// each folder's final path its parent's and its own name, which also
/// catches a link Wine shows as a plain folder), and reads the file at its
/// end. The folders stay open in held. A path that is not absolute, or has
/// "." or ".." in it, is Failed (invalid argument).
LinkFreeFile readLinkFree(const std::filesystem::path &path, HeldFolders &held);

/// How the process stands towards links planted by programs without
/// administrator rights.
enum class LinkDistrust {
    Enforced,   ///< the system follows no such link for this process from now on
    NotOffered, ///< this system has no such setting (POSIX; Windows before it)
    Refused,    ///< the system has it and refused to turn it on
};

/// Turns on, where Windows offers it, the process mitigation that makes the
/// system refuse junctions and object-manager links made by a program
/// without administrator rights (ProcessRedirectionTrustPolicy, enforced).
/// Looked up at run time: a Windows without it goes on as before.
LinkDistrust distrustPlantedLinks();

} // namespace veltrane::tool
