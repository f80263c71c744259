#include "tools/common/tool_platform.h"

#include <system_error>

#include "tools/common/ini_text.h"

namespace veltrane::tool {

std::vector<std::string> arguments(int argc, char **argv)
{
    return {argv + 1, argv + argc};
}

std::filesystem::path pathFromArgument(const std::string &argument)
{
    return argument;
}

std::string displayPath(const std::filesystem::path &path)
{
    return path.native();
}

std::filesystem::path defaultIniPath()
{
    return "Veltrane.ini";
}

bool readAsModule(const std::filesystem::path &, std::string_view bytes, IniDocument &document)
{
    document = moduleDocument(bytes);
    return true;
}

std::optional<NarrowModulePath> modulePathBeside(const std::filesystem::path &)
{
    // The same file has another path on Windows (Z:\... under Wine, or a
    // shared disk's), and the code page is Windows' own setting.
    return std::nullopt;
}

bool replaceFile(const std::filesystem::path &from, const std::filesystem::path &to)
{
    std::error_code error;
    std::filesystem::rename(from, to, error);
    return !error;
}

bool aloneInConsole()
{
    return false;
}

void waitForEnter() {}

} // namespace veltrane::tool
