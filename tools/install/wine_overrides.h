// Whether Wine gives the game the ASI loader or its own DLL of that name:
// Wine uses its own unless a DLL override puts the game folder's first. The
// override comes from the game's environment (WINEDLLOVERRIDES, often a
// launch option) or the prefix's registry, the executable's own key first.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/install/install_finding.h"

namespace veltrane {

/// What the program knows of Wine around it; systemWine() asks the system.
/// A registry's reader: the text value name under HKCU\key, if there.
using RegistryReader = std::function<std::optional<std::string>(const std::string &key, const std::string &name)>;

struct WineFacts {
    bool underWine = false;                 ///< this program runs under Wine
    std::optional<std::string> environment; ///< WINEDLLOVERRIDES, under Wine only
    /// True when environment is the game's own (a test laying out a launch);
    /// the programs see only their own, which a launch option never reaches.
    bool environmentIsTheGames = false;
    /// The registry's override for a DLL as an executable gets it, under Wine.
    std::function<std::optional<std::string>(const std::string &exe, const std::string &dll)> registry;
    /// The registry's text value at HKCU\key, name, under Wine: where a repair
    /// finds the override to change.
    RegistryReader registryValue;
};
WineFacts systemWine();

/// An override as Wine's registry gives it: where it is and what it says.
struct RegistryOverride {
    std::string key, name, value;
};

/// Where the registry (read through read) gives exe its override for dll,
/// in the order Wine looks: the executable's own AppDefaults key before
/// Software\Wine\DllOverrides, "dll" before "*dll". Nothing when none names it.
std::optional<RegistryOverride> registryOverride(const RegistryReader &read, const std::string &exe,
                                                 const std::string &dll);

/// Whether the game gets the loader (loaderName, the file loader) from Wine,
/// for exe (its file name) in game. Off Wine, and for a folder in no Wine
/// prefix, it does. False, with the finding added, where Wine gives its own
/// DLL for certain; true with a finding to check where no file can tell (a
/// launch option may set the override).
bool wineGivesTheLoader(const WineFacts &wine, const std::filesystem::path &game, const std::string &exe,
                        const std::string &loaderName, const std::filesystem::path &loader,
                        std::vector<InstallFinding> &findings);

/// A DLL's name as Wine compares overrides: trimmed, lower case, without a
/// leading '*' or ".dll".
std::string overrideName(std::string name);

/// True when the value of a Wine DLL override loads the DLL of the game
/// folder before Wine's own ("native,builtin", "n,b", "native").
bool loadsNativeFirst(const std::string &value);

/// The override WINEDLLOVERRIDES gives dll ("dinput8,dsound=n,b;d3d9=b"),
/// read as Wine reads it: names in any letter case, with or without ".dll",
/// the last entry naming the DLL winning.
std::optional<std::string> environmentOverride(const std::string &variable, const std::string &dll);

/// The override user.reg's text gives dll for exe: its AppDefaults first.
std::optional<std::string> userRegOverride(const std::string &userReg, const std::string &exe,
                                           const std::string &dll);

} // namespace veltrane
