// The simulated host's command line and script files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/host/game_layout.h"

namespace veltrane::simulated_host {

/// The command line, read.
struct Options {
    std::uint32_t entryPoint = SupportedEntryPoint;
    std::int32_t state = 6;
    bool timing = false;
    bool brief = false;
    std::string loader;             ///< --through-loader: the DLL name the host loads instead of the module
    std::string folder;             ///< as Windows sees it: "/x" becomes "Z:\x"
    std::vector<std::string> steps; ///< the script, one word each
};

/// Reads the command line and the --script files it names; fails on a bad option or no folder.
Options parseOptions(int argc, char **argv);

/// A number as strtol reads it with base 0 (12, 0x0c, 014); fails, naming what, on anything else.
long parseNumber(const std::string &text, const char *what);

/// A key by its name (any case) as veltrane-check prints it, or a code 1..254; fails otherwise.
int parseKey(const std::string &text);

} // namespace veltrane::simulated_host
