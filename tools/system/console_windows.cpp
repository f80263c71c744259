#include "tools/system/console.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "platform/windows/windows_header.h"
#include <shellapi.h>

#include "tools/system/utf16.h"

namespace veltrane::tool {

std::vector<std::string> arguments(int, char **)
{
    int count = 0;
    LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 1; wide && i < count; ++i)
        result.push_back(utf8FromWide(wide[i]));
    LocalFree(wide);
    return result;
}

std::filesystem::path pathFromArgument(const std::string &argument)
{
    return wideFromUtf8(argument);
}

std::string argumentFromPath(const std::filesystem::path &path)
{
    return utf8FromWide(path.native());
}

std::string displayPath(const std::filesystem::path &path)
{
    // UTF-8 like all the tools' text: writeOutput shows it whole on a console.
    return controlsEscaped(utf8FromWide(path.native()));
}

bool writeOutput(std::string_view text)
{
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (output != INVALID_HANDLE_VALUE && output && GetConsoleMode(output, &mode)) {
        // A console shows wide text whatever its code page.
        const std::wstring wide = wideFromUtf8(text);
        for (std::size_t at = 0; at < wide.size();) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 8192));
            if (!WriteConsoleW(output, wide.data() + at, chunk, &written, nullptr) || written == 0)
                return false;
            at += written;
        }
        return true;
    }
    // Redirected to a file or a pipe: UTF-8 bytes, which scripts and editors read.
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return std::fflush(stdout) == 0 && written;
}

bool aloneInConsole()
{
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

void waitForEnter()
{
    std::fputs("\nPress Enter to close this window.", stdout);
    std::fflush(stdout);
    for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) {
    }
}

void loadLibrariesOnlyFromTheSystem()
{
    // Not the program's folder (a Downloads folder full of other files) nor
    // the current one: a DLL planted there would run with the program's
    // rights, an administrator's for the elevated save. Windows 7 has the
    // call only with an update, hence the look-up; the current folder goes
    // from the search either way.
    SetDllDirectoryW(L"");
    using SetDirectories = BOOL(WINAPI *)(DWORD);
    if (const auto set = reinterpret_cast<SetDirectories>(reinterpret_cast<void (*)()>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories"))))
        set(0x00000800); // LOAD_LIBRARY_SEARCH_SYSTEM32
}

} // namespace veltrane::tool
