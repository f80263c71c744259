#include "tools/system/save_hold.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/windows/windows_header.h"

#include "tools/system/files.h"
#include "tools/system/windows_handle.h"

namespace veltrane::tool {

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

} // namespace veltrane::tool
