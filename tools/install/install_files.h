// What the installation's rooms share: names compared as Windows compares
// them, folders listed once, and files below the game folder named as a
// player on Windows writes them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/install/pe_file.h"
#include "tools/system/files.h"

namespace veltrane {

std::string lowerCase(std::string text);
bool endsWith(const std::string &text, const std::string &tail);
/// Text without the blanks (spaces, tabs, line ends) around it.
std::string trimmedText(std::string text);
/// 7217152 as "7,217,152".
std::string withThousands(std::uint64_t number);

/// The entries of a folder; none when it cannot be listed.
std::vector<tool::FolderEntry> listed(const std::filesystem::path &folder);

/// Folders listed once for one reading of an installation: a folder of
/// 20,000 files costs one listing, however many rooms look at it.
class Listings {
  public:
    const std::vector<tool::FolderEntry> &of(const std::filesystem::path &folder);

  private:
    std::map<std::filesystem::path::string_type, std::vector<tool::FolderEntry>> folders;
};

/// The identity of a listed file: the listing's, else the system's, else its path.
std::string identityOf(const tool::FolderEntry &entry);

/// The entry of that name in any letter case, or null.
const tool::FolderEntry *named(const std::vector<tool::FolderEntry> &entries, const std::string &name);

/// The path below the game folder as a player on Windows writes it
/// (scripts\Veltrane.asi); a path outside it whole.
std::string shownIn(const std::filesystem::path &game, const std::filesystem::path &file);

/// The headers of a file as listed, with why it could not be read at all
/// (permissions, a file gone) in unreadable, where that is the case. Its
/// first bytes are read once and kept: a plug-in's headers, and all of a
/// small one, come from them.
struct ReadPe {
    PeFile pe;
    std::string unreadable;
    std::string head; ///< the first bytes, all of the file where it is small
};
ReadPe readPe(const tool::FolderEntry &entry);

/// True when the file carries one of texts in its first 16 MB.
bool carriesText(const tool::FolderEntry &entry, const ReadPe &read, const std::vector<std::string> &texts);

} // namespace veltrane
