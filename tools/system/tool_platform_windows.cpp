#include "tools/system/tool_platform.h"

#include <algorithm>
#include <cstdio>
#include <vector>

// windows_header.h leaves the shell's and the access lists' declarations
// out; the wide command line's splitting and a file's DACL are there.
#include "platform/windows/windows_header.h"
#include <aclapi.h>
#include <shellapi.h>

#include "config/config_file.h"
#include "tools/ini/ini_text.h"
#include "tools/system/utf16.h"
#include "tools/system/windows_handle.h"

namespace veltrane::tool {
namespace {

// What a player sets in a file's Properties and a save keeps; read-only
// files are never written.
DWORD playersAttributes(DWORD attributes)
{
    return attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
}

} // namespace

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

namespace {

// The name of the hold on saving file: its volume and file ID, so that every
// name reaching it (another spelling, an 8.3 name, a mapped drive, a
// junction, a hard link) shares one; for a file yet to be made, its folder's
// and its name's in lower case. Empty when neither can be reached.
std::wstring holdName(const std::filesystem::path &file)
{
    std::optional<std::string> identity = fileIdentity(file);
    if (!identity) {
        const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
        identity = fileIdentity(folder);
        if (!identity)
            return {};
        std::wstring name = file.filename().native();
        if (!name.empty())
            CharLowerBuffW(name.data(), static_cast<DWORD>(name.size()));
        std::uint64_t hash = 0xcbf29ce484222325ull; // FNV-1a
        for (const wchar_t c : name)
            for (const unsigned byte : {static_cast<unsigned>(c) & 0xFFu, static_cast<unsigned>(c) >> 8})
                hash = (hash ^ byte) * 0x100000001b3ull;
        char text[24];
        std::snprintf(text, sizeof text, ":%016llx", static_cast<unsigned long long>(hash));
        *identity += text;
    }
    return L"Local\\veltrane-save-" + std::wstring(identity->begin(), identity->end());
}

std::filesystem::path lockFileOf(const std::filesystem::path &file)
{
    std::filesystem::path name = file;
    name += L".veltrane-hold";
    return name;
}

} // namespace

std::error_code lockSavingByFile(const std::filesystem::path &file, SaveLock &lock,
                                 std::chrono::milliseconds wait)
{
    unlockSaving(lock);
    const std::filesystem::path held = lockFileOf(file);
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // Shared with nobody and deleted when closed, which the system does
        // when its owner ends, however it ends: none is ever left behind.
        const HANDLE handle = CreateFileW(held.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            lock.handle = reinterpret_cast<std::intptr_t>(handle);
            lock.lockFile = held;
            return {};
        }
        const std::error_code failed = lastError();
        if (GetLastError() != ERROR_SHARING_VIOLATION)
            return failed;
        if (std::chrono::steady_clock::now() >= until)
            return std::make_error_code(std::errc::device_or_resource_busy);
        Sleep(20);
    }
}

std::error_code lockSaving(const std::filesystem::path &file, SaveLock &lock, std::chrono::milliseconds wait)
{
    unlockSaving(lock);
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const std::wstring name = holdName(file);
        if (name.empty()) // no folder to make it in: nothing to hold, and the save says why it cannot
            return {};
        // A mutex its holder left by ending is given to the next waiter (WAIT_ABANDONED).
        WindowsHandle mutex(CreateMutexW(nullptr, FALSE, name.c_str()));
        if (!mutex) {
            // The name is taken by a mutex this user may not open (an
            // administrator's save, another program): that is no hold. A
            // lock file beside the file is, but only for this name of it.
            const std::error_code refused = lastError();
            if (examinePath(file).links > 1)
                return refused;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            return lockSavingByFile(file, lock, std::max(left, std::chrono::milliseconds(0)));
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        const DWORD waited =
            WaitForSingleObject(mutex.get(), static_cast<DWORD>(std::max<long long>(left.count(), 0)));
        if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
            return std::make_error_code(std::errc::device_or_resource_busy);
        // A save that waited may find the file replaced meanwhile: its hold is the new file's.
        if (holdName(file) == name) {
            lock.handle = reinterpret_cast<std::intptr_t>(mutex.release());
            return {};
        }
        ReleaseMutex(mutex.get());
    }
}

void unlockSaving(SaveLock &lock)
{
    if (lock.handle == -1)
        return;
    const HANDLE handle = reinterpret_cast<HANDLE>(lock.handle);
    lock.handle = -1;
    // A lock file goes when closed; a mutex is let go first.
    if (lock.lockFile.empty())
        ReleaseMutex(handle);
    lock.lockFile.clear();
    CloseHandle(handle);
}

bool saveIsRunning(const std::filesystem::path &file)
{
    const std::wstring name = holdName(file);
    if (!name.empty()) {
        if (const WindowsHandle mutex(OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str())); mutex) {
            const DWORD waited = WaitForSingleObject(mutex.get(), 0);
            if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
                ReleaseMutex(mutex.get());
            return waited == WAIT_TIMEOUT;
        }
    }
    return GetFileAttributesW(lockFileOf(file).c_str()) != INVALID_FILE_ATTRIBUTES;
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
    return error.category() == std::system_category() &&
           (error.value() == ERROR_FILE_EXISTS || error.value() == ERROR_ALREADY_EXISTS);
}

std::error_code accessDeniedError()
{
    return {ERROR_ACCESS_DENIED, std::system_category()};
}

std::string errorText(std::error_code error)
{
    if (error.category() != std::system_category())
        return error.message();
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error.value()), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::wstring wide = length && text ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
    while (!wide.empty() &&
           (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ' || wide.back() == L'.'))
        wide.pop_back();
    if (wide.empty())
        return "system error " + std::to_string(error.value());
    return utf8FromWide(wide);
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
    if (result != 0)
        return {result, std::system_category()};
    if (operation.fAnyOperationsAborted)
        return {ERROR_CANCELLED, std::system_category()};
    // The shell's codes are its own; what counts is that the file is gone.
    if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES)
        return {ERROR_ACCESS_DENIED, std::system_category()};
    return {};
}

std::error_code restoreFromRecycleBin(const std::filesystem::path &placed,
                                      const std::filesystem::path &original)
{
    return moveFileNoReplace(placed, original);
}

} // namespace veltrane::tool
