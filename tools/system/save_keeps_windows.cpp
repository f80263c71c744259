#include "tools/system/save_keeps.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/windows_header.h"
#include <aclapi.h>

#include "tools/system/files.h"
#include "tools/system/windows_handle.h"

namespace veltrane::tool {

namespace {

// True for an entry the file has of its own, not from its folder.
bool ownEntry(const void *entry)
{
    return !(static_cast<const ACE_HEADER *>(entry)->AceFlags & INHERITED_ACE);
}

// The DACL's own entries alone, in their order: an ACL in the returned bytes.
std::vector<unsigned char> ownEntries(PACL access)
{
    std::vector<unsigned char> list(access->AclSize);
    const PACL own = reinterpret_cast<PACL>(list.data());
    InitializeAcl(own, access->AclSize, access->AclRevision);
    for (DWORD index = 0; index < access->AceCount; ++index) {
        void *entry = nullptr;
        if (GetAce(access, index, &entry) && ownEntry(entry))
            AddAce(own, access->AclRevision, MAXDWORD, entry, static_cast<ACE_HEADER *>(entry)->AceSize);
    }
    return list;
}

// The original's DACL onto made, as Windows' own replace of a file keeps it:
// an entry a player added (so the game folder's file can be edited without
// administrator rights) would otherwise give way to the folder's entries.
std::error_code copyOwnAccess(const std::filesystem::path &original, const std::filesystem::path &made)
{
    PACL access = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD read = GetNamedSecurityInfoW(original.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                             nullptr, nullptr, &access, nullptr, &descriptor);
    if (read != ERROR_SUCCESS)
        return {static_cast<int>(read), std::system_category()};
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    const bool closed = (control & SE_DACL_PROTECTED) != 0;
    bool own = false;
    for (DWORD index = 0; access && index < access->AceCount; ++index) {
        void *entry = nullptr;
        own = own || (GetAce(access, index, &entry) && ownEntry(entry));
    }
    DWORD written = ERROR_SUCCESS;
    // No DACL (a file system without them, FAT32 or exFAT) or only the
    // folder's entries: the new file has those already. With inheritance
    // on, the file's own entries are set and the folder's given anew; off,
    // the list as it is.
    if (access && (closed || own)) {
        std::vector<unsigned char> kept = closed ? std::vector<unsigned char>() : ownEntries(access);
        std::wstring target = made.native();
        written = SetNamedSecurityInfoW(
            target.data(), SE_FILE_OBJECT,
            DACL_SECURITY_INFORMATION |
                (closed ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION),
            nullptr, nullptr, closed ? access : reinterpret_cast<PACL>(kept.data()), nullptr);
    }
    LocalFree(descriptor);
    return {static_cast<int>(written), std::system_category()};
}

// True for FindFirstStreamW's answer where a file system keeps no streams
// (FAT32, exFAT, Wine) or the file has none.
bool noStreams(DWORD code)
{
    return code == ERROR_HANDLE_EOF || code == ERROR_INVALID_PARAMETER || code == ERROR_INVALID_FUNCTION ||
           code == ERROR_NOT_SUPPORTED;
}

// One stream's bytes, read from from and written to to, a new stream, then flushed.
std::error_code copyStream(const std::wstring &from, const std::wstring &to)
{
    const WindowsHandle source(
        CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!source)
        return lastError();
    NewFile copy;
    std::error_code failed;
    const HANDLE made =
        CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made == INVALID_HANDLE_VALUE)
        failed = lastError();
    else
        copy.handle = reinterpret_cast<std::intptr_t>(made);
    std::string chunk(1 << 16, '\0');
    while (!failed) {
        DWORD got = 0;
        if (!ReadFile(source.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr))
            failed = lastError();
        else if (got == 0)
            break;
        else
            failed = writeAll(copy, std::string_view(chunk.data(), got));
    }
    if (!failed && copy.handle != -1)
        failed = flushToDisk(copy);
    const std::error_code closed = closeFile(copy);
    return failed ? failed : closed;
}

} // namespace

std::error_code copyPermissions(const std::filesystem::path &original, const std::filesystem::path &made,
                                NewFile &file)
{
    WIN32_FILE_ATTRIBUTE_DATA old{};
    if (!GetFileAttributesExW(original.c_str(), GetFileExInfoStandard, &old))
        return lastError();
    const DWORD kept = playersAttributes(old.dwFileAttributes);
    FILE_BASIC_INFO info{};
    info.FileAttributes = kept ? kept : FILE_ATTRIBUTE_NORMAL;
    // Made when it was first made, as Explorer shows it, not at each save.
    info.CreationTime.LowPart = old.ftCreationTime.dwLowDateTime;
    info.CreationTime.HighPart = static_cast<LONG>(old.ftCreationTime.dwHighDateTime);
    if (!SetFileInformationByHandle(reinterpret_cast<HANDLE>(file.handle), FileBasicInfo, &info, sizeof info))
        return lastError();
    return copyOwnAccess(original, made);
}

std::error_code copyStreams(const std::filesystem::path &original, const std::filesystem::path &made)
{
    // Whole paths: "a" and ":name:$DATA" would read as a drive's.
    std::error_code failed;
    const std::filesystem::path from = std::filesystem::absolute(original, failed);
    if (failed)
        return failed;
    const std::filesystem::path to = std::filesystem::absolute(made, failed);
    if (failed)
        return failed;
    WIN32_FIND_STREAM_DATA found{};
    const FindHandle search(FindFirstStreamW(from.c_str(), FindStreamInfoStandard, &found, 0));
    if (!search) {
        const DWORD code = GetLastError();
        return noStreams(code) ? std::error_code()
                               : std::error_code(static_cast<int>(code), std::system_category());
    }
    do {
        // "::$DATA" is the content itself, which the save writes.
        const std::wstring name = found.cStreamName;
        if (name != L"::$DATA")
            failed = copyStream(from.native() + name, to.native() + name);
    } while (!failed && FindNextStreamW(search.get(), &found));
    const DWORD code = failed ? ERROR_SUCCESS : GetLastError();
    if (!failed && code != ERROR_HANDLE_EOF)
        failed = {static_cast<int>(code), std::system_category()};
    return failed;
}

} // namespace veltrane::tool
