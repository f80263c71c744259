// The repair of an installation, planned from its verdict: each step a move
// of Veltrane's own files (never the loader, its settings, other plug-ins or
// the game), so that exactly one copy loads and reads the Veltrane.ini the
// player edited. Under Wine, one step may set the loader's DLL override in
// the game's prefix: in its registry file when checked from outside it, in
// the registry when run inside it; the one change outside Veltrane's files.
// What no move of files can do is told, not done.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/install/installation.h"

namespace veltrane {

/// One step of a repair.
struct RepairStep {
    enum class Kind {
        MakeFolder,  ///< path: the folder the loader reads, made
        Move,        ///< path moved to target, never over a file there
        Recycle,     ///< path to the Recycle Bin
        WineOverride, ///< path: the prefix's user.reg; target unused; dll set to native,builtin
        WineRegistry  ///< under Wine: registryName under HKCU\registryKey set to native,builtin
    } kind = Kind::Move;
    std::filesystem::path path;
    std::filesystem::path target;
    std::string dll;   ///< for WineOverride: the loader's name without ".dll"
    std::string exe;   ///< for WineOverride: the game's file name, whose own override wins
    std::string words; ///< the step in players' words, with its folders
    std::string registryKey{}, registryName{}; ///< for WineRegistry
};

/// Every step, in order, and what only the player can do.
struct RepairPlan {
    std::filesystem::path gameFolder;
    std::vector<RepairStep> steps;
    std::vector<std::string> told; ///< fixes no step makes: the loader's settings, a launch option
    bool changesOutsideVeltrane() const;
};

/// The plan for installation as read (its checkedIni the file the player
/// edits). No steps when nothing a move of files can put right is wrong.
/// Reads the prefix's user.reg where the game lies in a Wine prefix and the
/// program runs outside it, and the registry (wine.registryValue) where it
/// runs under Wine. Never throws but for memory.
RepairPlan planRepair(const Installation &installation, const WineFacts &wine);

/// user.reg's text with dll set to load the game folder's DLL first for exe:
/// in the game's own AppDefaults key where that names dll, else in
/// Software\Wine\DllOverrides (made if missing). Every other byte stays.
std::string withNativeOverride(const std::string &userReg, const std::string &exe, const std::string &dll);

} // namespace veltrane
