/*
 * Carries out the tools' platform calls where a path is plain bytes, so arguments and paths pass
 * through without conversion. An ini file is read whole, then handed to moduleDocument.
 */
#include "tools/tool_platform.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "tools/ini_text.h"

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

bool readAsModule(const std::filesystem::path &path, IniDocument &document)
{
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        return false;
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Reached only once the file has opened; otherwise the caller's document stays as it was.
    document = moduleDocument(bytes);
    return true;
}

bool replaceFile(const std::filesystem::path &from, const std::filesystem::path &to)
{
    std::error_code error;
    // The error_code overload reports failure without throwing. An existing target is replaced,
    // but a move between file systems fails.
    std::filesystem::rename(from, to, error);
    return !error;
}

bool aloneInConsole()
{
    return false;
}

void waitForEnter() {}

} // namespace veltrane::tool
