// What the installation's rooms share: names compared as Windows compares
// them, folders listed once, and files below the game folder named as a
// player on Windows writes them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/install/pe_file.h"
#include "tools/system/tool_platform.h"

namespace veltrane {

std::string lowerCase(std::string text);
bool endsWith(const std::string &text, const std::string &tail);
/// Text without the blanks (spaces, tabs, line ends) around it.
std::string trimmedText(std::string text);
/// 7217152 as "7,217,152".
std::string withThousands(std::uint64_t number);

/// The entries of a folder; none when it cannot be listed.
std::vector<tool::FolderEntry> listed(const std::filesystem::path &folder);

/// The entry of that name in any letter case, or null.
const tool::FolderEntry *named(const std::vector<tool::FolderEntry> &entries, const std::string &name);

/// The path below the game folder as a player on Windows writes it
/// (scripts\Veltrane.asi); a path outside it whole.
std::string shownIn(const std::filesystem::path &game, const std::filesystem::path &file);

/// The headers of a file as listed, with why it could not be read at all
/// (permissions, a file gone) in unreadable, where that is the case.
struct ReadPe {
    PeFile pe;
    std::string unreadable;
};
ReadPe readPe(const tool::FolderEntry &entry);

/// True when the file carries one of texts in its first 16 MB.
bool carriesText(const tool::FolderEntry &entry, const std::vector<std::string> &texts);

} // namespace veltrane
