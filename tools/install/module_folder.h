// Whether the module could read a Veltrane.ini from the folder it lies in.
// The module finds its file through its own path in the system's 8-bit code
// page, in a buffer of 260 characters; the tools name files in Unicode and
// would otherwise read a file the module never sees. And whether the game
// reads another copy: run without administrator rights, an old game under
// Program Files sees the player's VirtualStore copy in place of the file.
#pragma once

#include <filesystem>
#include <optional>

#include "tools/ini/ini_findings.h"
#include "tools/system/module_view.h"

namespace veltrane {

/// The longest module path the module's buffer holds whole (260 with its NUL).
inline constexpr std::size_t LongestModulePath = 259;

/// The finding for a module path through which the module would not find
/// its file, or nothing when it would.
std::optional<Finding> moduleFolderFinding(const tool::NarrowModulePath &module);

/// The same for the INI at ini, asking the system how the module would get
/// its path there; nothing where the system cannot say.
std::optional<Finding> moduleFolderFinding(const std::filesystem::path &ini);

/// The finding for a copy of the INI in the player's VirtualStore, at copy.
Finding virtualStoreCopyFinding(const std::filesystem::path &copy);

/// The same for the INI at ini, when the system has such a copy; nothing
/// where it has none, or makes none (every system but Windows).
std::optional<Finding> virtualStoreFinding(const std::filesystem::path &ini);

} // namespace veltrane
