/*
 * Compares names without regard to letter case, lists folders, and reads a file's headers in as
 * few reads as it can. readPe keeps the first 64 KB of a file in head; carriesText searches that
 * head when it is the whole file and otherwise goes back to the disk. Listings keeps a listing for
 * as long as it lives, so a later change on disk is not seen through it, while listed asks the
 * disk anew on every call.
 */
#include "tools/install/install_files.h"
#include "tools/system/console.h"
#include "tools/system/files.h"

#include <algorithm>
#include <cctype>

namespace veltrane {
namespace {

constexpr std::uint64_t SearchedBytes = 16u << 20;
constexpr std::size_t HeadBytes = 64u << 10;

// The reader refers to why instead of holding it, so the caller's string must outlive the reader;
// path is copied into it.
ReadAt readerOf(const std::filesystem::path &path, std::string &why)
{
    return [path, &why](std::uint64_t offset, std::size_t count, std::string &bytes) {
        return tool::readFileAt(path, offset, count, bytes, why);
    };
}

} // namespace

std::string lowerCase(std::string text)
{
    // tolower needs a value that an unsigned char can hold; a negative char passed as it stands
    // would be undefined behaviour.
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool endsWith(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string trimmedText(std::string text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.back()))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && space(text[start]))
        ++start;
    return text.substr(start);
}

std::string withThousands(std::uint64_t number)
{
    const std::string digits = std::to_string(number);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: 7217152 gets one at i = 1
        // (6 left) and at i = 4 (3 left), and 123 gets none.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::vector<tool::FolderEntry> listed(const std::filesystem::path &folder)
{
    std::string why;
    return tool::listFolder(folder, why);
}

const std::vector<tool::FolderEntry> &Listings::of(const std::filesystem::path &folder)
{
    const auto known = folders.find(folder.native());
    if (known != folders.end())
        return known->second;
    // A std::map does not move its elements when others are added, so references given out earlier
    // stay valid while further folders are listed.
    return folders.emplace(folder.native(), listed(folder)).first->second;
}

std::string identityOf(const tool::FolderEntry &entry)
{
    if (!entry.identity.empty())
        return entry.identity;
    return tool::fileIdentity(entry.path).value_or(tool::displayPath(entry.path));
}

const tool::FolderEntry *named(const std::vector<tool::FolderEntry> &entries, const std::string &name)
{
    const std::string wanted = lowerCase(name);
    for (const tool::FolderEntry &entry : entries)
        if (entry.name.size() == wanted.size() && lowerCase(entry.name) == wanted)
            return &entry;
    return nullptr;
}

std::string shownIn(const std::filesystem::path &game, const std::filesystem::path &file)
{
    const std::filesystem::path relative = file.lexically_relative(game);
    // The relative path is empty when the two share no root, such as files on two drives, and
    // starts with .. when the file lies outside the game folder.
    if (relative.empty() || *relative.begin() == "..")
        return tool::displayPath(file);
    std::string shown;
    for (const std::filesystem::path &part : relative) {
        if (!shown.empty())
            shown += '\\';
        shown += tool::displayPath(part);
    }
    return shown;
}

ReadPe readPe(const tool::FolderEntry &entry)
{
    ReadPe read;
    std::string why;
    if (entry.size > 0 && !tool::readFileAt(entry.path, 0, HeadBytes, read.head, why)) {
        read.unreadable = why.empty() ? "it cannot be read" : why;
        read.pe.size = entry.size;
        read.pe.problem = "it cannot be read: " + read.unreadable;
        return read;
    }
    const std::string &head = read.head;
    const std::filesystem::path path = entry.path;
    read.pe =
        readPeFile(entry.size, [&head, path](std::uint64_t offset, std::size_t count, std::string &bytes) {
            // A head shorter than 64 KB is the whole file, so a read past its end gives what is
            // there: of a 1,000-byte file, 40 bytes from offset 990 come back as 10.
            if (offset + count <= head.size() || head.size() < HeadBytes) {
                bytes = offset < head.size() ? head.substr(static_cast<std::size_t>(offset), count)
                                             : std::string();
                return true;
            }
            std::string why;
            return tool::readFileAt(path, offset, count, bytes, why);
        });
    return read;
}

bool carriesText(const tool::FolderEntry &entry, const ReadPe &read, const std::vector<std::string> &texts)
{
    // A head filled to exactly 64 KB does not tell whether more follows, so such a file is
    // searched from the disk.
    if (read.head.size() < HeadBytes) // the whole file
        return std::any_of(texts.begin(), texts.end(), [&](const std::string &text) {
            return read.head.find(text) != std::string::npos;
        });
    std::string why;
    return fileContains(entry.size, readerOf(entry.path, why), texts, SearchedBytes);
}

} // namespace veltrane
