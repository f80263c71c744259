// The few things veltrane-check needs from the system it runs on: arguments
// and paths that can name any file, the default file's place, the module's
// way of reading, an atomic replace and the console it was started in.
// tool_platform_windows.cpp and tool_platform_posix.cpp implement it; CMake
// builds one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ini_document.h"

namespace veltrane::tool {

/// The arguments after the program's name; on Windows as UTF-8 taken from
/// the wide command line, so a path in any script survives.
std::vector<std::string> arguments(int argc, char **argv);

/// The file an argument names, able to reach any file the system can open.
std::filesystem::path pathFromArgument(const std::string &argument);

/// The path as the terminal can show it; characters it cannot show become
/// '?'. Never throws.
std::string displayPath(const std::filesystem::path &path);

/// Where a player who gives no path means: beside the program on Windows
/// (double-clicked, the current directory is anywhere), the current
/// directory elsewhere.
std::filesystem::path defaultIniPath();

/// The document the module makes of the file: on Windows with its very code
/// (a text-mode read, so a byte 0x1A ends the file); elsewhere the same
/// parse of what the Windows C runtime would hand it of bytes, the file's
/// content as just read. False when the file does not open.
bool readAsModule(const std::filesystem::path &path, std::string_view bytes, IniDocument &document);

/// The module's own path as the module gets it: in the system's 8-bit code
/// page, where characters it has no place for become '?'.
struct NarrowModulePath {
    std::string text;            ///< the folder and "\Veltrane.asi", as bytes of that code page
    bool lostCharacters = false; ///< some character had no place in the code page
    unsigned codePage = 0;       ///< the system's 8-bit code page
};

/// How the module would get its path if it lay beside the INI at ini. On
/// Windows from the system's code page; nothing elsewhere, where the module
/// never runs and a path says nothing of the Windows path it would have.
std::optional<NarrowModulePath> modulePathBeside(const std::filesystem::path &ini);

/// Moves from over to in one step, replacing to; false on failure.
bool replaceFile(const std::filesystem::path &from, const std::filesystem::path &to);

/// True when no other program shares the console, as when the program was
/// double-clicked: the window then closes the moment it ends.
bool aloneInConsole();

/// Asks for Enter and waits for it.
void waitForEnter();

} // namespace veltrane::tool
