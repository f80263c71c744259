// veltrane-check: tells a player what the Veltrane module will make of a
// Veltrane.ini. The module itself says nothing about its file; this is how
// a player learns why a setting "does nothing".
#include <cstdio>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/check/check_command.h"
#include "tools/system/console.h"

int main(int argc, char **argv)
{
    veltrane::tool::loadLibrariesOnlyFromTheSystem();
    int status = veltrane::UsageError;
    bool changed = false;
    // All its text is UTF-8, written at the end in the form the output takes
    // (wide on a Windows console), so paths in any script show as named.
    std::ostringstream out;
    try {
        veltrane::FixHooks fix;
        // --fix asks once its plan is on the screen.
        fix.ask = [&out](const std::string &question) {
            veltrane::tool::writeOutput(out.str() + question);
            out.str("");
            std::string answer;
            return std::getline(std::cin, answer) && (answer == "y" || answer == "Y" || answer == "yes");
        };
        status = veltrane::runCheckTool(veltrane::tool::arguments(argc, argv), out, veltrane::realFileSteps(), fix,
                                        changed);
    } catch (const std::exception &error) {
        out << "veltrane-check could not finish: " << error.what() << "\n";
    } catch (...) {
        out << "veltrane-check could not finish.\n";
    }
    // A report that never reached its reader is no success (a full disk, a closed pipe).
    status = veltrane::statusAfterReport(status, veltrane::tool::writeOutput(out.str()), changed);
    // Double-clicked, the window would close before the player could read it.
    if (veltrane::tool::aloneInConsole())
        veltrane::tool::waitForEnter();
    return status;
}
