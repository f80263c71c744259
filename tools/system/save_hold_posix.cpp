#include "tools/system/save_hold.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "tools/system/files.h"
#include "tools/system/posix_error.h"

namespace veltrane::tool {

namespace {

// Whether descriptor still is what path names: a save that waited may find
// the file replaced meanwhile (a new file moved over it), or made.
bool stillNamed(int descriptor, const std::filesystem::path &path, bool folderHold)
{
    struct stat held {}, named {};
    if (fstat(descriptor, &held) != 0)
        return false;
    if (folderHold) // the folder holds the name only while it leads to nothing
        return stat(path.c_str(), &named) != 0 && errno == ENOENT;
    return stat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// flock, waiting until the deadline: 0, or the errno that ended it (EWOULDBLOCK at the deadline).
int waitForFlock(int descriptor, int how, std::chrono::steady_clock::time_point until)
{
    while (flock(descriptor, how | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= until)
            return errno;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

std::string hostName()
{
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

// True when the lock file at path names a program of this machine that has ended.
bool ownerGone(const std::filesystem::path &path)
{
    std::string text, why;
    if (!readFileAt(path, 0, 512, text, why))
        return false;
    const std::size_t space = text.find(' ');
    if (space == std::string::npos)
        return false;
    const long pid = std::strtol(text.c_str(), nullptr, 10);
    std::string host = text.substr(space + 1);
    while (!host.empty() && (host.back() == '\n' || host.back() == '\r'))
        host.pop_back();
    return pid > 0 && host == hostName() && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

std::error_code lockSavingByFile(const std::filesystem::path &file, SaveLock &lock,
                                 std::chrono::milliseconds wait)
{
    unlockSaving(lock);
    const std::filesystem::path held = lockFileOf(file);
    const std::string owner = std::to_string(static_cast<long>(getpid())) + ' ' + hostName() + '\n';
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const int descriptor = open(held.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (descriptor >= 0) {
            const bool written = write(descriptor, owner.data(), owner.size()) == static_cast<ssize_t>(owner.size());
            close(descriptor);
            if (!written) {
                unlink(held.c_str());
                return std::make_error_code(std::errc::io_error);
            }
            lock.lockFile = held;
            return {};
        }
        if (errno != EEXIST)
            return lastError();
        // One its owner left by ending is the next save's to remove.
        if (ownerGone(held)) {
            unlink(held.c_str());
            continue;
        }
        if (std::chrono::steady_clock::now() >= until)
            return std::make_error_code(std::errc::device_or_resource_busy);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::error_code lockSaving(const std::filesystem::path &file, SaveLock &lock, std::chrono::milliseconds wait)
{
    unlockSaving(lock);
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // The file's own hold, so that every name reaching it (a link, a hard
        // link in another folder) shares one, and other files' saves never
        // wait for it. Open for writing where it may be: a network share
        // grants an exclusive lock only then.
        bool folderHold = false;
        int descriptor = open(file.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (descriptor < 0 && (errno == EACCES || errno == EROFS || errno == ETXTBSY || errno == EISDIR))
            descriptor = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (descriptor < 0 && errno == ENOENT) {
            // A file yet to be made: its folder holds the name till then.
            folderHold = true;
            const std::filesystem::path folder = file.parent_path();
            descriptor = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        if (descriptor < 0) {
            // A folder this user may list nothing in (mode 733) still takes a lock file.
            if (errno == EACCES && folderHold)
                return lockSavingByFile(file, lock, wait);
            // No folder to make it in: there is nothing to hold, and the save says why it cannot.
            if (errno == ENOENT || errno == ENOTDIR)
                return {};
            return lastError();
        }
        struct stat opened {};
        if (fstat(descriptor, &opened) != 0 || !(S_ISREG(opened.st_mode) || (folderHold && S_ISDIR(opened.st_mode)))) {
            // A pipe or a device is never saved; what reads it says why.
            close(descriptor);
            return std::make_error_code(std::errc::invalid_argument);
        }
        const int refused = waitForFlock(descriptor, LOCK_EX, until);
        if (refused == EWOULDBLOCK) {
            close(descriptor);
            return std::make_error_code(std::errc::device_or_resource_busy);
        }
        if (refused != 0) {
            // No lock on this file system (ENOLCK, or EBADF, EINVAL, EOPNOTSUPP on
            // some shares): a lock file beside it, which holds off only saves
            // through this name; a file of several names is refused instead.
            close(descriptor);
            if (!folderHold && opened.st_nlink > 1)
                return {refused, std::system_category()};
            return lockSavingByFile(file, lock, wait);
        }
        if (stillNamed(descriptor, file, folderHold)) {
            lock.handle = descriptor;
            return {};
        }
        close(descriptor);
    }
}

void unlockSaving(SaveLock &lock)
{
    // Closing the only descriptor of the open file drops its flock.
    if (lock.handle >= 0)
        close(static_cast<int>(lock.handle));
    lock.handle = -1;
    if (!lock.lockFile.empty())
        unlink(lock.lockFile.c_str());
    lock.lockFile.clear();
}

bool saveIsRunning(const std::filesystem::path &file)
{
    const int descriptor = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor >= 0) {
        const int taken = flock(descriptor, LOCK_SH | LOCK_NB);
        const int why = errno;
        close(descriptor);
        if (taken == 0)
            return false;
        if (why == EWOULDBLOCK)
            return true;
    }
    struct stat held {};
    return lstat(lockFileOf(file).c_str(), &held) == 0 && !ownerGone(lockFileOf(file));
}

} // namespace veltrane::tool
