/*
 * Sorts Win32 error numbers and puts them in words. The tests compare within std::system_category,
 * whose values here are GetLastError's numbers, so an errno value in the generic category does not
 * match.
 */
#include "tools/system/system_errors.h"

#include "platform/windows/windows_header.h"

#include "tools/system/console.h"
#include "tools/system/utf16.h"

namespace veltrane::tool {

bool isAccessDenied(std::error_code error)
{
    return error.category() == std::system_category() && error.value() == ERROR_ACCESS_DENIED;
}

bool isNotPermitted(std::error_code)
{
    return false;
}

std::string notPermittedReason(const std::filesystem::path &)
{
    // Windows answers every refusal as access denied (isNotPermitted is never true here).
    return "the system does not permit replacing it";
}

bool isInUse(std::error_code error)
{
    return error.category() == std::system_category() &&
           (error.value() == ERROR_SHARING_VIOLATION || error.value() == ERROR_LOCK_VIOLATION);
}

std::error_code inUseError()
{
    return {ERROR_SHARING_VIOLATION, std::system_category()};
}

std::string deniedReason(const std::filesystem::path &folder)
{
    return "the system denied access to " +
           displayPath(folder.empty() ? std::filesystem::path(".") : folder) +
           ": writing there needs administrator rights, as is usual for a game under Program Files";
}

bool administratorMayHelp()
{
    return true;
}

bool isAlreadyThere(std::error_code error)
{
    // Windows has two numbers for this: CreateFileW with CREATE_NEW reports the first,
    // CreateDirectoryW the second.
    return error.category() == std::system_category() &&
           (error.value() == ERROR_FILE_EXISTS || error.value() == ERROR_ALREADY_EXISTS);
}

std::error_code accessDeniedError()
{
    return {ERROR_ACCESS_DENIED, std::system_category()};
}

std::string errorText(std::error_code error)
{
    // Another category's number means something else to FormatMessageW: a generic EEXIST, 17,
    // would come out as ERROR_NOT_SAME_DEVICE.
    if (error.category() != std::system_category())
        return error.message();
    wchar_t *text = nullptr;
    // With ALLOCATE_BUFFER the system stores its own buffer's address in text, hence the cast;
    // inserts are ignored because no arguments are passed for them.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error.value()), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::wstring wide = length && text ? std::wstring(text, length) : std::wstring();
    // The words are already copied into wide; after a failure text is still null, which LocalFree
    // accepts.
    LocalFree(text);
    // "Access is denied.\r\n" loses its line feed, carriage return and period in turn.
    while (!wide.empty() &&
           (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ' || wide.back() == L'.'))
        wide.pop_back();
    if (wide.empty())
        return "system error " + std::to_string(error.value());
    return utf8FromWide(wide);
}

} // namespace veltrane::tool
