#include "tools/system/module_view.h"

#include <cstddef>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/windows/windows_header.h"

#include "config/config_file.h"
#include "tools/ini/ini_text.h"
#include "tools/system/utf16.h"

namespace veltrane::tool {

std::filesystem::path defaultIniPath()
{
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(length);
    return std::filesystem::path(buffer).parent_path() / L"Veltrane.ini";
}

bool readAsModule(const std::filesystem::path &path, std::string_view bytes, IniDocument &document)
{
    // Opened as loadIniFile opens it, so that the C runtime's text mode, the
    // module's own, decides what is read. Text mode only ever drops bytes:
    // the bytes' size holds it all, and a 50 MB file is never held thrice.
    std::ifstream file(path, std::ios::in);
    if (!file.is_open())
        return false;
    std::string text;
    text.reserve(bytes.size());
    std::vector<char> chunk(1 << 20);
    while (file.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || file.gcount() > 0)
        text.append(chunk.data(), static_cast<std::size_t>(file.gcount()));
    document = settingsDocumentOfText(text);
    return true;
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
        path.text = utf8FromWide(module);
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

std::optional<std::filesystem::path> virtualStoreCopy(const std::filesystem::path &ini)
{
    std::error_code failed;
    std::wstring full = std::filesystem::absolute(ini, failed).native();
    if (failed)
        return std::nullopt;
    for (wchar_t &c : full)
        if (c == L'/')
            c = L'\\';
    // Only a drive's path has a VirtualStore twin: C:\Program Files\... and the like.
    if (full.size() < 3 || full[1] != L':' || full[2] != L'\\')
        return std::nullopt;
    std::vector<std::wstring> virtualised;
    for (const wchar_t *name : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432", L"SystemRoot"}) {
        std::wstring value(32768, L'\0');
        const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (length > 0 && length < value.size()) {
            value.resize(length);
            virtualised.push_back(value);
        }
    }
    std::wstring windows(32768, L'\0');
    if (const UINT length = GetSystemWindowsDirectoryW(windows.data(), static_cast<UINT>(windows.size()));
        length > 0 && length < windows.size()) {
        windows.resize(length);
        virtualised.push_back(windows);
    }
    const auto under = [&full](std::wstring folder) {
        while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
            folder.pop_back();
        folder += L'\\';
        return folder.size() < full.size() &&
               CompareStringOrdinal(full.data(), static_cast<int>(folder.size()), folder.data(),
                                    static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
    };
    bool found = false;
    for (const std::wstring &folder : virtualised)
        found = found || under(folder);
    if (!found)
        return std::nullopt;
    std::wstring local(32768, L'\0');
    const DWORD length =
        GetEnvironmentVariableW(L"LOCALAPPDATA", local.data(), static_cast<DWORD>(local.size()));
    if (length == 0 || length >= local.size())
        return std::nullopt;
    local.resize(length);
    const std::filesystem::path copy = std::filesystem::path(local) / L"VirtualStore" / full.substr(3);
    if (!std::filesystem::is_regular_file(copy, failed))
        return std::nullopt;
    return copy;
}

} // namespace veltrane::tool
