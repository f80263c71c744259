#include "tools/install/install_files.h"

#include <cctype>

namespace veltrane {
namespace {

constexpr std::uint64_t SearchedBytes = 16u << 20;

ReadAt readerOf(const std::filesystem::path &path, std::string &why)
{
    return [path, &why](std::uint64_t offset, std::size_t count, std::string &bytes) {
        return tool::readFileAt(path, offset, count, bytes, why);
    };
}

} // namespace

std::string lowerCase(std::string text)
{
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
    std::string digits = std::to_string(number);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

std::vector<tool::FolderEntry> listed(const std::filesystem::path &folder)
{
    std::string why;
    return tool::listFolder(folder, why);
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
    if (relative.empty() || *relative.begin() == "..")
        return tool::displayPath(file);
    std::string shown;
    for (const std::filesystem::path &part : relative)
        shown += (shown.empty() ? "" : "\\") + tool::displayPath(part);
    return shown;
}

ReadPe readPe(const tool::FolderEntry &entry)
{
    ReadPe read;
    std::string why, first;
    if (entry.size > 0 && !tool::readFileAt(entry.path, 0, 2, first, why)) {
        read.unreadable = why.empty() ? "it cannot be read" : why;
        read.pe.size = entry.size;
        read.pe.problem = "it cannot be read: " + read.unreadable;
        return read;
    }
    read.pe = readPeFile(entry.size, readerOf(entry.path, why));
    return read;
}

bool carriesText(const tool::FolderEntry &entry, const std::vector<std::string> &texts)
{
    std::string why;
    return fileContains(entry.size, readerOf(entry.path, why), texts, SearchedBytes);
}

} // namespace veltrane
