#include "tools/system/link_free_path.h"

#include "platform/windows/windows_header.h"
#include "tools/system/windows_handle.h"

namespace veltrane::tool {
namespace {

// Where the handle's file really is, as C:\... or \\server\share\...
std::wstring finalPathOf(HANDLE handle)
{
    std::wstring path(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    path.resize(length < path.size() ? length : 0);
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
        path.replace(0, 8, L"\\\\");
    else if (path.rfind(L"\\\\?\\", 0) == 0)
        path.erase(0, 4);
    while (path.size() > 1 && path.back() == L'\\')
        path.pop_back();
    return path;
}

bool sameName(const std::wstring &a, const std::wstring &b)
{
    return !a.empty() && CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The root, or a folder, or the file itself, opened without following a
// reparse point. Folders are held for listing, shared for reading and
// writing but not for deletion, so none can be renamed or replaced while
// held; the file is shared as editors share it.
HANDLE openUnfollowed(const std::filesystem::path &path, bool folder)
{
    return CreateFileW(
        path.c_str(), folder ? FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES : GENERIC_READ,
        folder ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

LinkFreeFile linkedAt(const std::filesystem::path &at)
{
    LinkFreeFile file;
    file.state = LinkFreeFile::State::Linked;
    file.at = at;
    return file;
}

} // namespace

void releaseFolders(HeldFolders &held)
{
    for (const std::intptr_t handle : held.handles)
        CloseHandle(reinterpret_cast<HANDLE>(handle));
    held.handles.clear();
}

LinkFreeFile readLinkFree(const std::filesystem::path &path, HeldFolders &held)
{
    releaseFolders(held);
    LinkFreeFile file;
    // A drive letter or a share: never \\?\ or \\.\, which reach the
    // object manager's names, nor a path relative to a drive's current folder.
    const std::wstring &given = path.native();
    const bool device =
        given.rfind(L"\\\\?\\", 0) == 0 || given.rfind(L"\\\\.\\", 0) == 0 || given.rfind(L"\\??\\", 0) == 0;
    if (device || !path.is_absolute() || !path.has_filename()) {
        file.error = std::make_error_code(std::errc::invalid_argument);
        return file;
    }
    std::vector<std::wstring> names;
    for (const std::filesystem::path &part : path.relative_path()) {
        if (part == L"." || part == L".." || part.native().find(L':') != std::wstring::npos) {
            file.error = std::make_error_code(std::errc::invalid_argument);
            return file;
        }
        names.push_back(part.native());
    }
    std::filesystem::path at = path.root_path();
    const HANDLE root = openUnfollowed(at, true);
    if (root == INVALID_HANDLE_VALUE) {
        file.error = lastError();
        return file;
    }
    held.handles.push_back(reinterpret_cast<std::intptr_t>(root));
    // A drive letter that SUBST or a link of the object manager made names another folder.
    std::wstring where = finalPathOf(root);
    std::wstring rootName = at.native();
    while (rootName.size() > 1 && rootName.back() == L'\\')
        rootName.pop_back();
    if (!sameName(where, rootName))
        return linkedAt(at);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool last = i + 1 == names.size();
        at /= names[i];
        WindowsHandle step(openUnfollowed(at, !last));
        if (!step) {
            const DWORD code = GetLastError();
            if (last && code == ERROR_FILE_NOT_FOUND) {
                file.state = LinkFreeFile::State::Missing;
                return file;
            }
            file.error = {static_cast<int>(code), std::system_category()};
            return file;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        const bool known = GetFileInformationByHandle(step.get(), &info);
        // Wine shows a Unix link as a plain file or folder: it is told by where its open leads.
        const std::wstring reached = finalPathOf(step.get());
        const bool linked = !known || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
                            !sameName(reached, where + L"\\" + names[i]);
        if (!last) {
            held.handles.push_back(reinterpret_cast<std::intptr_t>(step.release()));
            if (linked)
                return linkedAt(at);
            if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                file.error = std::make_error_code(std::errc::not_a_directory);
                return file;
            }
            where = reached;
            continue;
        }
        if (linked)
            return linkedAt(at);
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || GetFileType(step.get()) != FILE_TYPE_DISK) {
            file.state = LinkFreeFile::State::NotAFile;
            return file;
        }
        file.names = info.nNumberOfLinks;
        file.identity =
            std::to_string(info.dwVolumeSerialNumber) + ':' +
            std::to_string((static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
        char buffer[65536];
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(step.get(), buffer, sizeof buffer, &got, nullptr)) {
                file.error = lastError();
                file.bytes.clear();
                break;
            }
            if (got == 0) {
                file.state = LinkFreeFile::State::File;
                break;
            }
            file.bytes.append(buffer, got);
        }
    }
    return file;
}

LinkDistrust distrustPlantedLinks()
{
    // PROCESS_MITIGATION_POLICY's ProcessRedirectionTrustPolicy and its
    // structure, which older SDK headers lack: bit 0 enforces, bit 1 only audits.
    constexpr int RedirectionTrustPolicy = 16;
    struct RedirectionTrust {
        DWORD flags;
    } policy{1};
    using SetPolicy = BOOL(WINAPI *)(int, PVOID, SIZE_T);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto set = kernel ? reinterpret_cast<SetPolicy>(reinterpret_cast<void *>(
                                  GetProcAddress(kernel, "SetProcessMitigationPolicy")))
                            : nullptr;
    if (!set)
        return LinkDistrust::NotOffered;
    if (set(RedirectionTrustPolicy, &policy, sizeof policy))
        return LinkDistrust::Enforced;
    // A Windows that has the function but not this policy says so with an invalid parameter.
    return GetLastError() == ERROR_INVALID_PARAMETER ? LinkDistrust::NotOffered : LinkDistrust::Refused;
}

} // namespace veltrane::tool
