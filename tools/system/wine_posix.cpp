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
    return value ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<std::string> wineRegistryOverride(const std::string &, const std::string &)
{
    // From Linux the prefix's registry is its user.reg, which the installation reads itself.
    return std::nullopt;
}

} // namespace veltrane::tool
