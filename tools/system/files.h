// Files and folders as the players' programs reach them: reading, writing a new file,
// the replace and its flush, what a path names and which file it is, listings,
// the repair's moves and the Recycle Bin.
// files_windows.cpp and files_posix.cpp implement it; CMake builds one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace veltrane::tool {

/// A file this program made, open for writing; closed when destroyed.
class NewFile {
  public:
    NewFile() = default;
    ~NewFile();
    NewFile(NewFile &&other) noexcept;
    NewFile &operator=(NewFile &&other) noexcept;
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    /// The descriptor or HANDLE; -1 when nothing is open.
    std::intptr_t handle = -1;
};

/// Makes a new file at path, open for writing: only when nothing at all has
/// that name (O_CREAT|O_EXCL|O_NOFOLLOW, CREATE_NEW), so it never writes
/// through a link or into a file it did not make.
std::error_code createNewFile(const std::filesystem::path &path, NewFile &file);
/// Opens an existing file to be written over in place, emptied first: for a
/// file whose other hard links a replace would cut off.
std::error_code openForRewrite(const std::filesystem::path &path, NewFile &file);
/// Writes all of bytes at the file's current end.
std::error_code writeAll(NewFile &file, std::string_view bytes);
/// Waits until the file's bytes are on the disk (fsync, FlushFileBuffers).
std::error_code flushToDisk(NewFile &file);
/// Closes the file, saying whether the system took every byte.
std::error_code closeFile(NewFile &file);

// Both systems close a NewFile the same way, through closeFile.
inline NewFile::~NewFile()
{
    closeFile(*this);
}

inline NewFile::NewFile(NewFile &&other) noexcept : handle(other.handle)
{
    other.handle = -1;
}

inline NewFile &NewFile::operator=(NewFile &&other) noexcept
{
    if (this != &other) {
        closeFile(*this);
        handle = other.handle;
        other.handle = -1;
    }
    return *this;
}

/// Reads the whole file, saying why not (the system's reason).
std::error_code readWholeFile(const std::filesystem::path &path, std::string &bytes);

/// Moves from over to in one step, replacing to: one try. On Windows a file
/// another program holds open is named in use (a sharing violation), apart
/// from a real denial, after a pause of 50 ms, so that the caller may look at
/// the file again and try once more.
std::error_code replaceFile(const std::filesystem::path &from, const std::filesystem::path &to);
/// Flushes the folder's list of names, so that a replace in it survives a
/// power cut (POSIX); nothing on Windows, whose replace writes through.
void flushFolder(const std::filesystem::path &folder);

/// What a path names, links followed.
struct PathTarget {
    /// Device: a FIFO, a socket or a device, which a replace would turn into a plain file.
    enum class Kind { Missing, File, Folder, DanglingLink, Device, Other } kind = Kind::Missing;
    std::filesystem::path file;   ///< the file the path names: the path itself, or where its links lead
    bool followed = false;        ///< file is where links led, not the path as given
    bool readOnly = false;        ///< a file nobody may write (POSIX: no write bit; Windows: its attribute)
    std::filesystem::path linkTo; ///< for a dangling link, what it names
    std::error_code error;        ///< why Other: the path could not be examined
    std::uint64_t links = 1;      ///< the file's hard links: names that would lose it on a replace
};
/// Looks at path, following links to the file they name.
PathTarget examinePath(const std::filesystem::path &path);

/// One entry of a folder as listFolder gives it.
struct FolderEntry {
    std::filesystem::path path; ///< the folder's path with the entry's name
    std::string name;           ///< the name in UTF-8, as displayPath gives it
    enum class Kind { File, Folder, Other } kind = Kind::Other; ///< links followed
    std::uint64_t size = 0;                                     ///< for a file
    std::string why; ///< for Other: a link that loops or leads nowhere, a device, no access
    /// fileIdentity's answer where the listing tells it at no cost (POSIX);
    /// empty where it does not (Windows), and for Other.
    std::string identity;
};
/// The entries of folder, sorted by name, links followed (never listed
/// through: a folder's entries are its own). Empty, with the system's words
/// in why, when the folder cannot be listed. Never throws but for memory.
std::vector<FolderEntry> listFolder(const std::filesystem::path &folder, std::string &why);

/// What tells one file from another however many names reach it (links,
/// hard links, other spellings): device and inode, or the volume and file
/// ID on Windows. Nothing when the file cannot be reached.
std::optional<std::string> fileIdentity(const std::filesystem::path &path);

/// Up to count bytes of the regular file at path from offset on (fewer at
/// its end), never more: a 4 GB file costs what is asked. False, with the
/// system's words in why, when it is no regular file or cannot be read.
bool readFileAt(const std::filesystem::path &path, std::uint64_t offset, std::size_t count,
                std::string &bytes, std::string &why);

/// Opens the folder of file in the system's file browser with file
/// selected; a folder is opened itself. False when it cannot (and always
/// where there is none).
bool showInFolder(const std::filesystem::path &file);

// The repair's own moves: Veltrane's files into the folder the loader reads,
// or out of its reach.

/// Moves the file (or link) from to to, never over anything there already
/// (then the system's "already there"); on Windows written through.
std::error_code moveFileNoReplace(const std::filesystem::path &from, const std::filesystem::path &to);
/// Makes the folder, whose parent is there; "already there" when it exists.
std::error_code makeFolder(const std::filesystem::path &folder);
/// Removes the folder if it is empty, and fails otherwise.
std::error_code removeEmptyFolder(const std::filesystem::path &folder);
/// Moves the file to the Recycle Bin (Windows: the shell's delete with undo,
/// from where its Restore brings it back; POSIX: the desktop's trash of
/// $XDG_DATA_HOME, on the same file system only). placed is where it went
/// when the system tells (POSIX), else empty.
std::error_code moveToRecycleBin(const std::filesystem::path &file, std::filesystem::path &placed);
/// Brings a file moveToRecycleBin placed at placed back to original, never
/// over anything there; forgets the trash's note on it.
std::error_code restoreFromRecycleBin(const std::filesystem::path &placed,
                                      const std::filesystem::path &original);
/// The folder moveToRecycleBin puts file's copies under: on Windows the
/// drive's $Recycle.Bin, on POSIX the trash's files folder.
std::filesystem::path recycleBinFolder(const std::filesystem::path &file);

} // namespace veltrane::tool
