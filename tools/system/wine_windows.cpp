/*
 * Asks Windows itself: a probe of ntdll detects Wine, and the environment and the current user's
 * registry go through the wide-character calls. Names and text are converted from UTF-8 on the way
 * in and back to it on the way out.
 */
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
    // A length of 0 also comes back for a variable set to nothing, so the error code has to tell
    // the two apart; clearing it first keeps an older error from deciding.
    SetLastError(0);
    const DWORD length =
        GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND)
        return std::nullopt;
    value.resize(length < value.size() ? length : 0);
    return utf8FromWide(value);
}

std::optional<std::string> userRegistryText(const std::string &key, const std::string &name)
{
    wchar_t value[256];
    DWORD size = sizeof value;
    // Only a REG_SZ value is accepted, and it must fit the 256 characters with its terminator, or
    // it reads as nothing.
    if (RegGetValueW(HKEY_CURRENT_USER, wideFromUtf8(key).c_str(), wideFromUtf8(name).c_str(), RRF_RT_REG_SZ,
                     nullptr, value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return utf8FromWide(value);
}

std::error_code setUserRegistryText(const std::string &key, const std::string &name,
                                    const std::optional<std::string> &value)
{
    HKEY opened = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, wideFromUtf8(key).c_str(), 0, nullptr, 0,
                                     KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &opened, nullptr);
    if (status != ERROR_SUCCESS)
        return {static_cast<int>(status), std::system_category()};
    const std::wstring wideName = wideFromUtf8(name);
    if (value) {
        const std::wstring text = wideFromUtf8(*value);
        // The size is in bytes and counts the terminator: "n,b" gives (3 + 1) * 2 = 8.
        status = RegSetValueExW(opened, wideName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                                static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    } else {
        status = RegDeleteValueW(opened, wideName.c_str());
        if (status == ERROR_FILE_NOT_FOUND)
            status = ERROR_SUCCESS; // already as asked
    }
    RegCloseKey(opened);
    return status == ERROR_SUCCESS ? std::error_code() : std::error_code(static_cast<int>(status), std::system_category());
}

} // namespace veltrane::tool
