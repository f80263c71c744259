// Wine as the programs meet it: whether they run under it, the environment,
// and the registry's values, where Wine keeps its DLL overrides.
// wine_windows.cpp and wine_posix.cpp implement it; CMake builds one.
#pragma once

#include <optional>
#include <string>
#include <system_error>

namespace veltrane::tool {

/// True when the program runs under Wine (ntdll has wine_get_version).
bool runningUnderWine();

/// The environment variable's value; nothing when it is not set.
std::optional<std::string> environmentVariable(const char *name);

/// The text value name under HKEY_CURRENT_USER\key ("Software\Wine\DllOverrides");
/// nothing when it is not there, and everywhere but Windows.
std::optional<std::string> userRegistryText(const std::string &key, const std::string &name);

/// Sets name under HKEY_CURRENT_USER\key to value, making the key if need be,
/// or removes it (no value). Not supported but on Windows.
std::error_code setUserRegistryText(const std::string &key, const std::string &name,
                                    const std::optional<std::string> &value);

} // namespace veltrane::tool
