// The game around a Veltrane.ini: the folder it lies in, its executable and
// the ASI loader beside it, as found from the files alone.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/install/install_finding.h"
#include "tools/install/loader_rules.h"
#include "tools/system/files.h"

namespace veltrane {

/// The folder that holds the game: the one above scripts\, plugins\ or
/// update\ (or a subfolder of one) where the game is there, whatever
/// programs a mod keeps in scripts\; else folder itself where it holds the
/// game; nothing where no game is around.
std::optional<std::filesystem::path> gameFolderOf(const std::filesystem::path &folder);

/// The game's executable in a game folder's entries (top).
struct GameExe {
    std::filesystem::path file; ///< empty when there is none
    bool supported = false;     ///< 32-bit with the supported entry point
    bool is64Bit = false;
    std::string name() const; ///< its file name without ".exe": nfsc when there is none
};

/// nfsc.exe when supported, else an executable with the supported header,
/// else any; each reason it will not do is added to findings.
GameExe findGameExe(const std::filesystem::path &game, const std::vector<tool::FolderEntry> &top,
                    std::vector<InstallFinding> &findings);

/// The ASI loader in a game folder's entries.
struct GameLoader {
    std::filesystem::path file;       ///< empty when there is none
    std::string name;                 ///< its file name without ".dll", as it lies there
    std::optional<LoaderBuild> build; ///< told from its file, where it could be read
    bool works = false;               ///< whole, readable and of the game's width
};

/// The DLL under a loader's name that is a loader, the one the game takes
/// first (whole and of its width); each reason it will not do is added to findings.
GameLoader findGameLoader(const std::filesystem::path &game, const std::vector<tool::FolderEntry> &top,
                          bool gameIs64Bit, std::vector<InstallFinding> &findings);

/// A note on an entry the check could not look at, which it would read as what.
InstallFinding skippedFinding(const std::filesystem::path &game, const tool::FolderEntry &entry,
                              const std::string &what);

} // namespace veltrane
