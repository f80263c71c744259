// Whether the module could read a Veltrane.ini from the folder it lies in.
// The module finds its file through its own path in the system's 8-bit code
// page, in a buffer of 260 characters; the tools name files in Unicode and
// would otherwise read a file the module never sees.
#pragma once

#include <filesystem>
#include <optional>

#include "tools/common/ini_findings.h"
#include "tools/common/tool_platform.h"

namespace veltrane {

/// The longest module path the module's buffer holds whole (260 with its NUL).
inline constexpr std::size_t LongestModulePath = 259;

/// The finding for a module path through which the module would not find
/// its file, or nothing when it would.
std::optional<Finding> moduleFolderFinding(const tool::NarrowModulePath &module);

/// The same for the INI at ini, asking the system how the module would get
/// its path there; nothing where the system cannot say.
std::optional<Finding> moduleFolderFinding(const std::filesystem::path &ini);

} // namespace veltrane
