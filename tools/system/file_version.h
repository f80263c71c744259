// One answer to "has the file changed": what the model, the settings window,
// the save as administrator and the installation each look at again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veltrane::tool {

/// A file small enough that its version holds what its bytes are: a
/// settings file, whose one changed digit keeps its size and, on a file
/// system of whole seconds, its time.
inline constexpr std::size_t SmallFileBytes = 64 * 1024;

/// One state of a file. Each part is known or not (zero, empty, false):
/// bytes in hand have no time or identity, a large file's bytes are not read.
struct FileVersion {
    bool exists = false;           ///< false: nothing at the path
    std::uint64_t size = 0;        ///< its length in bytes
    std::int64_t modified = 0;     ///< its last write, in the file clock's ticks; 0: not known
    std::string identity;          ///< fileIdentity: another file put in its place differs; empty: not known
    bool contentKnown = false;     ///< contentHash covers the bytes
    std::uint64_t contentHash = 0; ///< FNV-1a of its bytes
    bool operator==(const FileVersion &) const = default;
};

/// The file at path as it is now, links followed; its bytes too when it
/// has at most SmallFileBytes and withContent. Nothing when it is there but
/// cannot be looked at (no access, an input/output error).
std::optional<FileVersion> fileVersion(const std::filesystem::path &path, bool withContent = true);
/// The version of bytes read from a file (exists), or of no file: size and content only.
FileVersion versionOfBytes(std::optional<std::string_view> bytes);
/// False when a part known on both sides differs: a version of bytes in
/// hand is held against a file's by what both tell.
bool sameVersion(const FileVersion &a, const FileVersion &b);

/// As one printable word, for a command line and a stamp: "none", or
/// size, time, identity and hash joined by '-', an unknown part empty.
std::string versionText(const FileVersion &version);
/// The version a text names; nothing when it is not one.
std::optional<FileVersion> parseVersion(std::string_view text);

} // namespace veltrane::tool
