// The installation around a Veltrane.ini, read from the files alone: the
// game folder, its executable, the ASI loader and its settings, every copy
// of Veltrane the loader loads and the file each copy reads. Each reason
// Veltrane would not load, or would run otherwise than it seems, is a
// finding in players' words, with what was found and the one fix. What the
// loader does is loader_rules' to say, by the build found; the words both
// programs show for it are install_words'.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/install/install_finding.h"
#include "tools/install/loader_rules.h"
#include "tools/install/pe_file.h"
#include "tools/install/wine_overrides.h"

namespace veltrane {

/// The installation as a whole, in one word.
enum class InstallState { NoGame, Loads, WillNotLoad, LoadsMoreThanOnce };

/// One copy of Veltrane in or near the folders a loader searches.
struct VeltraneCopy {
    std::filesystem::path file;
    std::string shown; ///< relative to the game folder, as Windows writes it: scripts\Veltrane.asi
    PeFile pe;
    /// The loader loads it (with no working loader: would load it, with one).
    bool loaded = false;
    std::string notLoaded;     ///< why it does not load, in players' words; empty when it does
    std::filesystem::path ini; ///< the Veltrane.ini it reads: the one beside it
    bool iniExists = false;
};

/// Everything read, and what follows from it.
struct Installation {
    InstallState state = InstallState::NoGame;
    std::filesystem::path gameFolder; ///< where the game is, or the folder looked at when NoGame
    std::filesystem::path exe;        ///< empty when none was found
    bool exeSupported = false;
    std::filesystem::path loader;       ///< the ASI loader, empty when none
    std::optional<LoaderBuild> build;   ///< the loader's build, when there is one
    bool loaderWorks = false;           ///< the loader is there and the game gets it
    std::vector<PluginLoad> loads;      ///< every plug-in loaded, in order; none when the loader does not work
    std::vector<VeltraneCopy> copies;   ///< every copy found: those that load first, in their order
    std::vector<InstallFinding> findings; ///< the most serious first
    /// The INI a check of the game folder means: the one the copy to keep
    /// reads (the checked file's, else one that is there); empty when no
    /// copy loads.
    std::filesystem::path iniRead;
    std::filesystem::path checkedIni; ///< the file checked, when one was given
    /// Every folder and settings file read: installationStamp looks at them again.
    std::vector<std::filesystem::path> folders;
    std::size_t loadedCopies() const;
    /// True when a file was checked and no copy that loads reads it.
    bool checkedFileUnread() const;
};

/// Reads the installation around start (a Veltrane.ini, a Veltrane.asi or a
/// game folder). checkedIni, when given, is the file a player checks: a
/// finding says when no copy reads it. Never throws but for memory.
Installation readInstallation(const std::filesystem::path &start, const std::filesystem::path &checkedIni,
                              const WineFacts &wine);

/// The Veltrane.ini a game folder given in place of a file stands for: the
/// one Veltrane reads there, else the folder's own Veltrane.ini.
std::filesystem::path iniInFolder(const std::filesystem::path &folder);

/// What installation was read from, by name (and size, where the bytes
/// matter) in the folders it listed: alike before and after a change there,
/// reading it again would find it as it is. A log another plug-in writes, or
/// an edit of a Veltrane.ini, is no change to it. Wine's registry is not
/// looked at.
std::string installationStamp(const Installation &installation);

} // namespace veltrane
