/*
 * Passes arguments, paths and output through as the bytes they are, without conversion; only a
 * path meant for display has its control bytes escaped.
 */
#include "tools/system/console.h"

#include <cstdio>

namespace veltrane::tool {

std::vector<std::string> arguments(int argc, char **argv)
{
    return {argv + 1, argv + argc};
}

std::filesystem::path pathFromArgument(const std::string &argument)
{
    return argument;
}

std::string argumentFromPath(const std::filesystem::path &path)
{
    return path.native();
}

std::string displayPath(const std::filesystem::path &path)
{
    // A POSIX name may hold any byte but '/' and NUL.
    return controlsEscaped(path.native());
}

bool writeOutput(std::string_view text)
{
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // fwrite may only fill the buffer, so a full disk can first show at the flush.
    return std::fflush(stdout) == 0 && written;
}

bool aloneInConsole()
{
    return false;
}

void waitForEnter() {}

void loadLibrariesOnlyFromTheSystem() {}

} // namespace veltrane::tool
