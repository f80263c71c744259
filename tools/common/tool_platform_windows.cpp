/*
 * Puts Windows' UTF-16 command line, paths and console behind functions that take and give narrow
 * text. Arguments come out as UTF-8 and pathFromArgument turns them back into UTF-16, so a file
 * name outside the ANSI code page survives the round trip. displayPath converts to the console's
 * code page and can lose characters, so its result is for showing, not for opening a file.
 * modulePathBeside reports such a loss instead of hiding it.
 */
#include "tools/common/tool_platform.h"

#include <cstdio>

// windows_header.h leaves the shell's declarations out; the wide command
// line's splitting is there.
#include "platform/windows/windows_header.h"
#include <shellapi.h>

#include "config/config_file.h"

namespace veltrane::tool {
namespace {

std::string narrowed(const std::wstring &wide, UINT codePage)
{
    // WideCharToMultiByte treats a length of zero as an error, so an empty text never reaches it.
    if (wide.empty())
        return {};
    // The first call only measures. The length is given, so no terminating null is counted: "é"
    // measures 2 in UTF-8. A failure measures 0 and ends as an empty string.
    const int size = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr,
                        nullptr);
    return text;
}

} // namespace

std::vector<std::string> arguments(int, char **)
{
    int count = 0;
    // argv is ignored because it arrives in the ANSI code page, where characters may already be
    // lost.
    LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 1; wide && i < count; ++i)
        result.push_back(narrowed(wide[i], CP_UTF8));
    LocalFree(wide);
    return result;
}

std::filesystem::path pathFromArgument(const std::string &argument)
{
    if (argument.empty())
        return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, argument.data(), static_cast<int>(argument.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, argument.data(), static_cast<int>(argument.size()), wide.data(), size);
    return wide;
}

std::string displayPath(const std::filesystem::path &path)
{
    // The console shows its own code page; a path outside it keeps its shape with '?'.
    const UINT codePage = GetConsoleOutputCP();
    // GetConsoleOutputCP gives 0 when there is no console; the ANSI code page then stands in.
    return narrowed(path.native(), codePage ? codePage : GetACP());
}

std::filesystem::path defaultIniPath()
{
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // Cuts the buffer to the path itself. On failure length is 0, the parent path is empty and the
    // result is plain Veltrane.ini, relative to the current folder.
    buffer.resize(length);
    return std::filesystem::path(buffer).parent_path() / L"Veltrane.ini";
}

bool readAsModule(const std::filesystem::path &path, std::string_view, IniDocument &document)
{
    return loadIniFile(path, document);
}

std::optional<NarrowModulePath> modulePathBeside(const std::filesystem::path &ini)
{
    std::error_code failed;
    std::filesystem::path full = std::filesystem::absolute(ini, failed);
    if (failed)
        full = ini;
    std::wstring module = full.parent_path().native();
    if (!module.empty() && module.back() != L'\\' && module.back() != L'/')
        module += L'\\';
    module += L"Veltrane.asi";
    for (wchar_t &c : module)
        if (c == L'/')
            c = L'\\';
    NarrowModulePath path;
    path.codePage = GetACP();
    // A UTF-8 code page has a place for every character, and takes no flags.
    if (path.codePage == CP_UTF8) {
        path.text = narrowed(module, CP_UTF8);
        return path;
    }
    // No best fit: the module gets '?', not a look-alike that would name another file.
    BOOL usedDefault = FALSE;
    const int length = static_cast<int>(module.size());
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, module.data(), length, nullptr, 0,
                                         nullptr, &usedDefault);
    path.text.assign(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, module.data(), length, path.text.data(), size, nullptr,
                        &usedDefault);
    path.lostCharacters = usedDefault != FALSE;
    return path;
}

bool replaceFile(const std::filesystem::path &from, const std::filesystem::path &to)
{
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of becoming a copy.
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool aloneInConsole()
{
    // The call returns the full count even when the array is too small, so two slots are enough to
    // tell 1 from more.
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

void waitForEnter()
{
    std::fputs("\nPress Enter to close this window.", stdout);
    std::fflush(stdout);
    // EOF also ends the wait, so closed or redirected input cannot keep the program running.
    for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) {
    }
}

} // namespace veltrane::tool
