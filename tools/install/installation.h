// The installation around a Veltrane.ini, read from the files alone: the
// game folder, its executable, the ASI loader and its settings, every copy
// of Veltrane the loader would load and the file each copy reads. Each
// reason Veltrane would not run, or would run otherwise than it seems, is a
// finding in players' words, with what was found and the one fix.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/install/pe_file.h"

namespace veltrane {

/// How much a finding about the installation matters.
enum class InstallSeverity {
    WillNotLoad, ///< Veltrane will not run in this game
    Misleads,    ///< it runs, but not as the player expects
    Note,        ///< worth knowing; changes nothing
};

/// One finding about the installation.
struct InstallFinding {
    InstallSeverity severity = InstallSeverity::Note;
    std::string title;          ///< a few words: "No ASI loader"
    std::string what;           ///< what happens in the game
    std::string evidence;       ///< what was found, against what is needed
    std::string fix;            ///< the one fix
    std::filesystem::path file; ///< the file in question, for a player to find; may be empty
};

/// The installation as a whole, in one word.
enum class InstallState { NoGame, Loads, WillNotLoad, LoadsMoreThanOnce };

/// One copy of Veltrane in the folders a loader searches.
struct VeltraneCopy {
    std::filesystem::path file;
    std::string shown; ///< relative to the game folder, as Windows writes it: scripts\Veltrane.asi
    PeFile pe;
    bool loaded = false;       ///< the loader, as set, would load it
    std::filesystem::path ini; ///< the Veltrane.ini it reads: the one beside it
    bool iniExists = false;
};

/// What the program knows of Wine around it; systemWine() asks the system.
struct WineFacts {
    bool underWine = false;                 ///< this program runs under Wine
    std::optional<std::string> environment; ///< WINEDLLOVERRIDES, under Wine only
    /// The registry's override for a DLL as an executable gets it, under Wine.
    std::function<std::optional<std::string>(const std::string &exe, const std::string &dll)> registry;
};
WineFacts systemWine();

/// Everything read, and what follows from it.
struct Installation {
    InstallState state = InstallState::NoGame;
    std::filesystem::path gameFolder; ///< where the game is, or the folder looked at when NoGame
    std::filesystem::path exe;        ///< empty when none was found
    bool exeSupported = false;
    std::filesystem::path loader;         ///< the 32-bit ASI loader, empty when none
    std::vector<VeltraneCopy> copies;     ///< every copy found, loaded or not
    std::vector<InstallFinding> findings; ///< the most serious first
    /// The INI a check of the game folder means: the one the loaded copy to
    /// keep reads (the checked file's, else one that is there); empty when
    /// no copy is loaded.
    std::filesystem::path iniRead;
    std::filesystem::path checkedIni; ///< the file checked, when one was given
    /// Every folder listed to read it: installationStamp looks at them again.
    std::vector<std::filesystem::path> folders;
    std::size_t loadedCopies() const;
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

/// One sentence on whether Veltrane loads here, for the top of a report or window.
std::string installationLine(const Installation &installation);

/// True when the value of a Wine DLL override loads the DLL of the game
/// folder before Wine's own ("native,builtin", "n,b", "native").
bool loadsNativeFirst(const std::string &value);

/// The override WINEDLLOVERRIDES gives dll ("dinput8,dsound=n,b;d3d9=b"), if any.
std::optional<std::string> environmentOverride(const std::string &variable, const std::string &dll);

/// The override user.reg's text gives dll for exe: its AppDefaults first.
std::optional<std::string> userRegOverride(const std::string &userReg, const std::string &exe,
                                           const std::string &dll);

} // namespace veltrane
