/*
 * Condenses a file's state into a value that can be compared, written as one word and read back.
 * The state comes from a path or from bytes already in hand, and both hash content the same way so
 * that they can be held against each other. Time, identity and hash may stay unknown, and the
 * comparison then passes over them; size counts whenever both files exist.
 */
#include "tools/system/file_version.h"

#include <charconv>
#include <cstdio>
#include <system_error>

#include "tools/system/files.h"

namespace veltrane::tool {
namespace {

// FNV-1a: a change since the file was read, not an adversary, is what it must notice.
std::uint64_t hashOf(std::string_view bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// An empty text passes as 0, since versionText leaves an unknown part empty. Otherwise parsing
// must stop exactly at the end: 12x stops at the x and is refused.
template <typename Number> bool parsedWhole(std::string_view text, Number &number, int base = 10)
{
    number = 0;
    if (text.empty())
        return true;
    const char *end = text.data() + text.size();
    return std::from_chars(text.data(), end, number, base).ptr == end;
}

} // namespace

std::optional<FileVersion> fileVersion(const std::filesystem::path &path, bool withContent)
{
    FileVersion version;
    std::error_code failed;
    const std::filesystem::file_status status = std::filesystem::status(path, failed);
    // Asked before failed: a missing path may set the error too, yet it is an answer here, not a
    // failure.
    if (status.type() == std::filesystem::file_type::not_found)
        return version;
    if (failed)
        return std::nullopt;
    version.exists = true;
    version.identity = fileIdentity(path).value_or("");
    if (!std::filesystem::is_regular_file(status))
        return version; // a folder or a device: there, and what it is, is all it tells
    version.size = std::filesystem::file_size(path, failed);
    const auto written = std::filesystem::last_write_time(path, failed);
    if (failed)
        return std::nullopt;
    version.modified = static_cast<std::int64_t>(written.time_since_epoch().count());
    if (withContent && version.size <= SmallFileBytes) {
        std::string bytes, why;
        if (!readFileAt(path, 0, SmallFileBytes + 1, bytes, why))
            return std::nullopt;
        // Written between the look at its size and the read: what was read counts.
        version.size = bytes.size();
        version.contentKnown = true;
        version.contentHash = hashOf(bytes);
    }
    return version;
}

FileVersion versionOfBytes(std::optional<std::string_view> bytes)
{
    FileVersion version;
    if (!bytes)
        return version;
    version.exists = true;
    version.size = bytes->size();
    version.contentKnown = true;
    version.contentHash = hashOf(*bytes);
    return version;
}

bool sameVersion(const FileVersion &a, const FileVersion &b)
{
    if (a.exists != b.exists)
        return false;
    if (!a.exists)
        return true;
    // Bytes in hand, with no time or identity, match a file on size and hash alone. Two files with
    // different times can therefore both match the same bytes and still differ from each other.
    return a.size == b.size && (!a.modified || !b.modified || a.modified == b.modified) &&
           (a.identity.empty() || b.identity.empty() || a.identity == b.identity) &&
           (!a.contentKnown || !b.contentKnown || a.contentHash == b.contentHash);
}

std::string versionText(const FileVersion &version)
{
    if (!version.exists)
        return "none";
    char hash[24] = {};
    if (version.contentKnown)
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(version.contentHash));
    // The time as its unsigned bits: a time before the clock's epoch would bring its own '-'.
    const auto modified = static_cast<std::uint64_t>(version.modified);
    return std::to_string(version.size) + '-' + (modified ? std::to_string(modified) : "") + '-' +
           version.identity + '-' + hash;
}

std::optional<FileVersion> parseVersion(std::string_view text)
{
    if (text == "none")
        return FileVersion{};
    std::string_view parts[4];
    // Splits at the first three dashes, so the identity must hold none: 5--- and 16 hex digits
    // give size 5, no time, no identity and the hash.
    for (int i = 0; i < 3; ++i) {
        const std::size_t dash = text.find('-');
        if (dash == std::string_view::npos)
            return std::nullopt;
        parts[i] = text.substr(0, dash);
        text.remove_prefix(dash + 1);
    }
    parts[3] = text;
    FileVersion version;
    version.exists = true;
    version.identity = std::string(parts[2]);
    version.contentKnown = !parts[3].empty();
    std::uint64_t modified = 0;
    // Only the size must be there; a hash is either absent or the full 16 digits versionText pads
    // it to.
    if (parts[0].empty() || !parsedWhole(parts[0], version.size) || !parsedWhole(parts[1], modified) ||
        (version.contentKnown && parts[3].size() != 16) || !parsedWhole(parts[3], version.contentHash, 16))
        return std::nullopt;
    // Turns the unsigned bits back: 18446744073709551615 becomes -1.
    version.modified = static_cast<std::int64_t>(modified);
    return version;
}

} // namespace veltrane::tool
