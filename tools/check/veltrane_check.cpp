// veltrane-check: tells a player what the Veltrane module will make of a
// Veltrane.ini. The module itself says nothing about its file; this is how
// a player learns why a setting "does nothing".
#include <cstdio>
#include <exception>
#include <iostream>

#include "tools/check/check_command.h"
#include "tools/common/tool_platform.h"

int main(int argc, char **argv)
{
    int status = veltrane::UsageError;
    try {
        status = veltrane::runCheckTool(veltrane::tool::arguments(argc, argv), std::cout);
    } catch (const std::exception &error) {
        std::cout << "veltrane-check could not finish: " << error.what() << "\n";
    } catch (...) {
        std::cout << "veltrane-check could not finish.\n";
    }
    std::cout.flush();
    // Double-clicked, the window would close before the player could read it.
    if (veltrane::tool::aloneInConsole())
        veltrane::tool::waitForEnter();
    return status;
}
