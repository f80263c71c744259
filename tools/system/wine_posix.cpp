/*
 * Serves systems without a Windows registry: reads find no value, writes fail as unsupported, and
 * only the environment lookup does real work.
 */
#include "tools/system/wine.h"

#include <cstdlib>

namespace veltrane::tool {

bool runningUnderWine()
{
    return false;
}

std::optional<std::string> environmentVariable(const char *name)
{
    const char *value = std::getenv(name);
    // Null means unset; a variable set to nothing gives an empty string instead.
    return value ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<std::string> userRegistryText(const std::string &, const std::string &)
{
    return std::nullopt;
}

std::error_code setUserRegistryText(const std::string &, const std::string &, const std::optional<std::string> &)
{
    return std::make_error_code(std::errc::operation_not_supported);
}

} // namespace veltrane::tool
