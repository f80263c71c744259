// The file as the module and the game see it: where a player means when no
// path is given, the module's own way of reading, the path it gets in the
// system's code page, and the VirtualStore copy Windows may show the game.
// module_view_windows.cpp and module_view_posix.cpp implement it; CMake builds one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "config/ini_document.h"

namespace veltrane::tool {

/// Where a player who gives no path means: beside the program on Windows
/// (double-clicked, the current directory is anywhere), the current
/// directory elsewhere.
std::filesystem::path defaultIniPath();

/// The settings' part of the document the module makes of the file
/// (settingsDocument): on Windows of the text its very reading gets (a
/// text-mode read, so a byte 0x1A ends the file); elsewhere of what the
/// Windows C runtime would hand it of bytes, the file's content as just
/// read. False when the file does not open.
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

/// Where Windows keeps a copy of ini that a program without administrator
/// rights once wrote (the player's VirtualStore), when ini lies under the
/// Windows or a Program Files folder and that copy exists; the game then
/// reads the copy. Nothing elsewhere, where no such copies are made.
std::optional<std::filesystem::path> virtualStoreCopy(const std::filesystem::path &ini);

} // namespace veltrane::tool
