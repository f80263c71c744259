#include "tools/system/files.h"

#include <algorithm>

#include "platform/windows/windows_header.h"
#include <shellapi.h>

#include "tools/system/system_errors.h"
#include "tools/system/utf16.h"
#include "tools/system/windows_handle.h"

namespace veltrane::tool {

std::error_code createNewFile(const std::filesystem::path &path, NewFile &file)
{
    closeFile(file);
    // CREATE_NEW fails on any existing name, a link (even a dangling one) included.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastError();
    file.handle = reinterpret_cast<std::intptr_t>(handle);
    return {};
}

std::error_code openForRewrite(const std::filesystem::path &path, NewFile &file)
{
    closeFile(file);
    // A hidden or system file is emptied only by an open that names those
    // attributes (else access is denied), and keeps what the player set.
    const DWORD had = GetFileAttributesW(path.c_str());
    const DWORD kept = had == INVALID_FILE_ATTRIBUTES ? 0 : playersAttributes(had);
    // Readers may go on reading; nobody else writes or deletes meanwhile.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      TRUNCATE_EXISTING, kept ? kept : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastError();
    file.handle = reinterpret_cast<std::intptr_t>(handle);
    return {};
}

std::error_code writeAll(NewFile &file, std::string_view bytes)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(file.handle);
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr))
            return lastError();
        if (written == 0)
            return {ERROR_WRITE_FAULT, std::system_category()};
        bytes.remove_prefix(written);
    }
    return {};
}

std::error_code flushToDisk(NewFile &file)
{
    return FlushFileBuffers(reinterpret_cast<HANDLE>(file.handle)) ? std::error_code() : lastError();
}

std::error_code closeFile(NewFile &file)
{
    if (file.handle == -1)
        return {};
    const HANDLE handle = reinterpret_cast<HANDLE>(file.handle);
    file.handle = -1;
    return CloseHandle(handle) ? std::error_code() : lastError();
}

std::error_code readWholeFile(const std::filesystem::path &path, std::string &bytes)
{
    bytes.clear();
    // Shared as editors share it, so a file another program writes can still be read.
    const WindowsHandle handle(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle)
        return lastError();
    std::error_code failed;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle.get(), &size))
        failed = lastError();
    std::size_t have = 0;
    bytes.resize(failed ? 0 : static_cast<std::size_t>(size.QuadPart) + 1);
    while (!failed) {
        if (have == bytes.size())
            bytes.resize(bytes.size() * 2 + 4096);
        DWORD got = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - have, 1u << 30));
        if (!ReadFile(handle.get(), bytes.data() + have, chunk, &got, nullptr))
            failed = lastError();
        if (failed || got == 0)
            break;
        have += got;
    }
    bytes.resize(failed ? 0 : have);
    return failed;
}

std::error_code replaceFile(const std::filesystem::path &from, const std::filesystem::path &to)
{
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    DWORD code = GetLastError();
    // A move over a file open without delete sharing is denied too: opening
    // it for deletion tells the open file (a sharing violation) from a denial.
    if (code == ERROR_ACCESS_DENIED) {
        WindowsHandle probe(
            CreateFileW(to.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (probe) {
            probe.reset();
            // Whoever held it let go in between: one more try tells a real denial.
            if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                return {};
            code = GetLastError();
        } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
            code = ERROR_SHARING_VIOLATION;
        }
    }
    // A scan, a sync client or the game may hold the file for a moment: the
    // caller looks at the file again and retries, after this pause.
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION)
        Sleep(50);
    return {static_cast<int>(code), std::system_category()};
}

void flushFolder(const std::filesystem::path &)
{
    // MOVEFILE_WRITE_THROUGH returns once the move is on the disk.
}

PathTarget examinePath(const std::filesystem::path &path)
{
    PathTarget target;
    target.file = path;
    WIN32_FILE_ATTRIBUTE_DATA own{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &own)) {
        target.error = lastError();
        const DWORD code = static_cast<DWORD>(target.error.value());
        target.kind = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? PathTarget::Kind::Missing
                                                                                   : PathTarget::Kind::Other;
        return target;
    }
    DWORD attributes = own.dwFileAttributes;
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // The file the path names, found by opening it: through an NTFS link, and
    // under Wine through a Unix link, which it shows as a plain file.
    WindowsHandle handle(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) {
        // Not a link, only a file this program may not open: it is what its attributes say.
        if (!link) {
            target.kind =
                attributes & FILE_ATTRIBUTE_DIRECTORY ? PathTarget::Kind::Folder : PathTarget::Kind::File;
            target.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
            return target;
        }
        target.error = lastError();
        const DWORD code = static_cast<DWORD>(target.error.value());
        target.kind = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND
                          ? PathTarget::Kind::DanglingLink
                          : PathTarget::Kind::Other;
        if (target.kind == PathTarget::Kind::DanglingLink) {
            std::error_code ignored;
            target.linkTo = std::filesystem::read_symlink(path, ignored);
        }
        return target;
    }
    std::wstring real(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(handle.get(), real.data(), static_cast<DWORD>(real.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle.get(), &info);
    handle.reset();
    if (length > 0 && length < real.size() && known) {
        real.resize(length);
        // \\?\C:\... back to C:\... where the path is short enough without it.
        if (real.size() < MAX_PATH + 4 && real.rfind(L"\\\\?\\", 0) == 0 && real.size() > 6 &&
            real[5] == L':')
            real.erase(0, 4);
        std::wstring full(32768, L'\0');
        const DWORD fullLength =
            GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        full.resize(fullLength < full.size() ? fullLength : 0);
        if (link || CompareStringOrdinal(full.data(), static_cast<int>(full.size()), real.data(),
                                         static_cast<int>(real.size()), TRUE) != CSTR_EQUAL) {
            target.file = real;
            target.followed = true;
        }
        attributes = info.dwFileAttributes;
    } else if (link) {
        target.error = lastError();
        target.kind = PathTarget::Kind::Other;
        return target;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        target.kind = PathTarget::Kind::Folder;
        return target;
    }
    target.kind = PathTarget::Kind::File;
    target.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    target.links = known ? info.nNumberOfLinks : 1;
    return target;
}

namespace {

// The file a link or junction leads to, opened without access to its bytes:
// a link that loops or leads nowhere fails here, with the system's reason.
bool followedInformation(const std::filesystem::path &path, BY_HANDLE_FILE_INFORMATION &information,
                         std::string &why)
{
    const WindowsHandle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) {
        why = errorText(lastError());
        return false;
    }
    const bool got = GetFileInformationByHandle(file.get(), &information) != 0;
    if (!got)
        why = errorText(lastError());
    return got;
}

} // namespace

std::vector<FolderEntry> listFolder(const std::filesystem::path &folder, std::string &why)
{
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAW found{};
    const FindHandle search(FindFirstFileW((folder / L"*").c_str(), &found));
    if (!search) {
        why = errorText(lastError());
        return entries;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        FolderEntry entry;
        entry.path = folder / name;
        entry.name = utf8FromWide(name);
        DWORD attributes = found.dwFileAttributes;
        std::uint64_t size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        bool known = true;
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            BY_HANDLE_FILE_INFORMATION information{};
            known = followedInformation(entry.path, information, entry.why);
            attributes = information.dwFileAttributes;
            size = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
        }
        if (known) {
            entry.kind =
                (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FolderEntry::Kind::Folder : FolderEntry::Kind::File;
            entry.size = entry.kind == FolderEntry::Kind::File ? size : 0;
        }
        entries.push_back(std::move(entry));
    } while (FindNextFileW(search.get(), &found));
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry &a, const FolderEntry &b) { return a.name < b.name; });
    return entries;
}

std::optional<std::string> fileIdentity(const std::filesystem::path &path)
{
    // Attributes only, shared every way: a file another program holds open still tells its ID.
    const WindowsHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !GetFileInformationByHandle(file.get(), &info))
        return std::nullopt;
    return std::to_string(info.dwVolumeSerialNumber) + ':' + std::to_string(info.nFileIndexHigh) + ':' +
           std::to_string(info.nFileIndexLow);
}

bool readFileAt(const std::filesystem::path &path, std::uint64_t offset, std::size_t count,
                std::string &bytes, std::string &why)
{
    bytes.clear();
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open, as wanted.
    const WindowsHandle file(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        why = errorText(lastError());
        return false;
    }
    LARGE_INTEGER size{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.get(), &size)) {
        why = "not a file";
        return false;
    }
    const auto total = static_cast<std::uint64_t>(size.QuadPart);
    const std::size_t wanted =
        offset >= total ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(count, total - offset));
    bytes.resize(wanted);
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(offset);
    std::size_t got = 0;
    if (wanted > 0 && !SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN)) {
        why = errorText(lastError());
        return false;
    }
    while (got < wanted) {
        DWORD read = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wanted - got, 1 << 20));
        if (!ReadFile(file.get(), bytes.data() + got, chunk, &read, nullptr)) {
            why = errorText(lastError());
            return false;
        }
        if (read == 0)
            break;
        got += read;
    }
    bytes.resize(got);
    return true;
}

bool showInFolder(const std::filesystem::path &file)
{
    // Explorer's own switch selects the file in its folder's window. By its
    // full path, as Notepad is: a bare name is looked for in the current folder
    // too, which may be the player's Downloads.
    // A folder is opened, its files in view, rather than selected in the one above.
    const DWORD attributes = GetFileAttributesW(file.c_str());
    const bool isFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    const std::wstring parameters = (isFolder ? L"\"" : L"/select,\"") + file.native() + L"\"";
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    const std::wstring explorer =
        (length && length < MAX_PATH ? std::wstring(folder) : L"C:\\Windows") + L"\\explorer.exe";
    return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", explorer.c_str(), parameters.c_str(),
                                                   nullptr, SW_SHOWNORMAL)) > 32;
}

std::error_code moveFileNoReplace(const std::filesystem::path &from, const std::filesystem::path &to)
{
    // Within one game folder a move is a rename: no copy is ever left half made.
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) ? std::error_code() : lastError();
}

std::error_code makeFolder(const std::filesystem::path &folder)
{
    return CreateDirectoryW(folder.c_str(), nullptr) ? std::error_code() : lastError();
}

std::error_code removeEmptyFolder(const std::filesystem::path &folder)
{
    return RemoveDirectoryW(folder.c_str()) ? std::error_code() : lastError();
}

std::error_code moveToRecycleBin(const std::filesystem::path &file, std::filesystem::path &placed)
{
    placed.clear();
    std::error_code failed;
    std::wstring from = std::filesystem::absolute(file, failed).lexically_normal().wstring();
    if (failed)
        return failed;
    from.push_back(L'\0'); // the list ends with a second null
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    // Undo puts it in the Recycle Bin; a drive without one would delete it
    // for good, which the warning asks about before it happens.
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT | FOF_WANTNUKEWARNING;
    const int result = SHFileOperationW(&operation);
    // The shell's own code for a source its security settings deny
    // (DE_ACCESSDENIEDSRC) is the system's denial: a want of rights, as a
    // move's, which the window then asks an administrator's copy to make.
    constexpr int AccessDeniedSource = 0x78;
    if (result == AccessDeniedSource)
        return {ERROR_ACCESS_DENIED, std::system_category()};
    if (result != 0)
        return {result, std::system_category()};
    if (operation.fAnyOperationsAborted)
        return {ERROR_CANCELLED, std::system_category()};
    // The shell's codes are its own; what counts is that the file is gone.
    if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES)
        return {ERROR_ACCESS_DENIED, std::system_category()};
    return {};
}

std::filesystem::path recycleBinFolder(const std::filesystem::path &file)
{
    return file.root_path() / L"$Recycle.Bin";
}

std::error_code restoreFromRecycleBin(const std::filesystem::path &placed,
                                      const std::filesystem::path &original)
{
    return moveFileNoReplace(placed, original);
}

} // namespace veltrane::tool
