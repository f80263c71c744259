// The console and the command line: arguments and paths given as text, the
// text the programs print, and the console window a double-click opens.
// console_windows.cpp and console_posix.cpp implement it; CMake builds one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane::tool {

/// The arguments after the program's name; on Windows as UTF-8 taken from
/// the wide command line, so a path in any script survives.
std::vector<std::string> arguments(int argc, char **argv);

/// The file an argument names, able to reach any file the system can open.
std::filesystem::path pathFromArgument(const std::string &argument);

/// The path in UTF-8, as the tools print it (writeOutput shows it whole on
/// a console). Never throws.
std::string displayPath(const std::filesystem::path &path);

/// text with each control byte as \xHH: no file name holds one, but a typed
/// path may, and it must not reach the terminal as is (an escape sequence
/// would act). Both systems' displayPath ends with it.
inline std::string controlsEscaped(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            shown += {'\\', 'x', hex[byte >> 4], hex[byte & 0xF]};
        else
            shown += c;
    }
    return shown;
}

/// The path as an argument to this program, in UTF-8: the inverse of pathFromArgument.
std::string argumentFromPath(const std::filesystem::path &path);

/// Writes the program's UTF-8 output: as wide text to a console (which
/// then shows every character its font has), as UTF-8 bytes elsewhere.
/// False when not all of it could be written (a full disk, a closed pipe).
bool writeOutput(std::string_view text);

/// True when no other program shares the console, as when the program was
/// double-clicked: the window then closes the moment it ends.
bool aloneInConsole();

/// Asks for Enter and waits for it.
void waitForEnter();

/// From now on DLLs load only from the system folder (Windows), never from
/// the program's or the current folder; first thing in each program.
void loadLibrariesOnlyFromTheSystem();

} // namespace veltrane::tool
