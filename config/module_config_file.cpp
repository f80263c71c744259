#include "config/config_file.h"

#include "platform/platform.h"

namespace veltrane {

// The one piece of config/ that asks the platform where the module lies. It
// stands apart so that the players' programs can use the parser and the
// integer rule without linking the module's platform and host calls.
ConfigFile::ConfigFile(std::string_view fileName)
    : path(resolvePath(fileName, platform::ownModulePath()))
{
    loadIniFile(path, document);
}

} // namespace veltrane
