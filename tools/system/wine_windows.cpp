#include "tools/system/wine.h"

#include "platform/windows/windows_header.h"

#include "tools/system/utf16.h"

namespace veltrane::tool {

bool runningUnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::optional<std::string> environmentVariable(const char *name)
{
    const std::wstring wideName = wideFromUtf8(name);
    std::wstring value(32768, L'\0');
    SetLastError(0);
    const DWORD length =
        GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND)
        return std::nullopt;
    value.resize(length < value.size() ? length : 0);
    return utf8FromWide(value);
}

std::optional<std::string> wineRegistryOverride(const std::string &exeName, const std::string &dll)
{
    const std::wstring keys[] = {L"Software\\Wine\\AppDefaults\\" + wideFromUtf8(exeName) + L"\\DllOverrides",
                                 L"Software\\Wine\\DllOverrides"};
    // Wine also takes "*name", for the DLL wherever it is loaded from.
    const std::wstring names[] = {wideFromUtf8(dll), L"*" + wideFromUtf8(dll)};
    for (const std::wstring &key : keys)
        for (const std::wstring &name : names) {
            wchar_t value[256];
            DWORD size = sizeof value;
            if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, value,
                             &size) == ERROR_SUCCESS)
                return utf8FromWide(value);
        }
    return std::nullopt;
}

} // namespace veltrane::tool
