#include "tools/system/tool_platform.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <csignal>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tools/ini/ini_text.h"

namespace veltrane::tool {
namespace {

std::error_code lastError()
{
    return {errno, std::system_category()};
}

} // namespace

std::vector<std::string> arguments(int argc, char **argv)
{
    return {argv + 1, argv + argc};
}

std::filesystem::path pathFromArgument(const std::string &argument)
{
    return argument;
}

std::string argumentFromPath(const std::filesystem::path &path)
{
    return path.native();
}

std::string displayPath(const std::filesystem::path &path)
{
    // A POSIX name may hold any byte but '/' and NUL.
    return controlsEscaped(path.native());
}

std::filesystem::path defaultIniPath()
{
    return "Veltrane.ini";
}

bool readAsModule(const std::filesystem::path &, std::string_view bytes, IniDocument &document)
{
    document = settingsDocument(bytes);
    return true;
}

std::optional<NarrowModulePath> modulePathBeside(const std::filesystem::path &)
{
    // The same file has another path on Windows (Z:\... under Wine, or a
    // shared disk's), and the code page is Windows' own setting.
    return std::nullopt;
}

std::error_code createNewFile(const std::filesystem::path &path, NewFile &file)
{
    closeFile(file);
    // 0666 less the umask, as any new file; copyPermissions then gives it the old file's mode.
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return lastError();
    file.handle = descriptor;
    return {};
}

std::error_code openForRewrite(const std::filesystem::path &path, NewFile &file)
{
    closeFile(file);
    const int descriptor = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (descriptor < 0)
        return lastError();
    file.handle = descriptor;
    return {};
}

std::error_code writeAll(NewFile &file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(static_cast<int>(file.handle), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? lastError() : std::make_error_code(std::errc::io_error);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

std::error_code flushToDisk(NewFile &file)
{
    return fsync(static_cast<int>(file.handle)) == 0 ? std::error_code() : lastError();
}

std::error_code closeFile(NewFile &file)
{
    if (file.handle < 0)
        return {};
    const int descriptor = static_cast<int>(file.handle);
    file.handle = -1;
    // Linux closes the descriptor even when close reports an error: never retried.
    return close(descriptor) == 0 ? std::error_code() : lastError();
}

namespace {

// Copies every extended attribute the user may set; one refused (a
// "security." or "trusted." name needs rights) is left out, not a failure.
void copyExtendedAttributes(const std::filesystem::path &original, int descriptor)
{
    const ssize_t size = listxattr(original.c_str(), nullptr, 0);
    if (size <= 0)
        return;
    std::vector<char> names(static_cast<std::size_t>(size));
    const ssize_t listed = listxattr(original.c_str(), names.data(), names.size());
    for (ssize_t at = 0; at < listed; at += static_cast<ssize_t>(std::strlen(names.data() + at)) + 1) {
        const char *name = names.data() + at;
        const ssize_t length = getxattr(original.c_str(), name, nullptr, 0);
        if (length < 0)
            continue;
        std::vector<char> value(static_cast<std::size_t>(length));
        if (getxattr(original.c_str(), name, value.data(), value.size()) == length)
            fsetxattr(descriptor, name, value.data(), value.size(), 0);
    }
}

} // namespace

std::error_code copyPermissions(const std::filesystem::path &original, const std::filesystem::path &,
                                NewFile &file)
{
    struct stat old {};
    if (stat(original.c_str(), &old) != 0)
        return lastError();
    const int descriptor = static_cast<int>(file.handle);
    // Root may give the file back to its owner, and an owner may keep its
    // group; anyone else's file becomes the editor's (the README says so).
    if (fchown(descriptor, old.st_uid, old.st_gid) != 0 && fchown(descriptor, (uid_t)-1, old.st_gid) != 0 &&
        errno != EPERM)
        return lastError();
    copyExtendedAttributes(original, descriptor);
    return fchmod(descriptor, old.st_mode & 07777) == 0 ? std::error_code() : lastError();
}

std::error_code copyStreams(const std::filesystem::path &, const std::filesystem::path &)
{
    // A POSIX file has no streams; its extended attributes are copied with its permissions.
    return {};
}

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

std::filesystem::path lockFileOf(const std::filesystem::path &file)
{
    std::filesystem::path name = file;
    name += ".veltrane-hold";
    return name;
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

std::error_code readWholeFile(const std::filesystem::path &path, std::string &bytes)
{
    bytes.clear();
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return lastError();
    struct stat named {};
    std::error_code failed;
    if (fstat(descriptor, &named) != 0)
        failed = lastError();
    // One read of the known size; a file that grows meanwhile is read on to its end.
    std::size_t have = 0;
    bytes.resize(failed ? 0 : static_cast<std::size_t>(named.st_size) + 1);
    while (!failed) {
        if (have == bytes.size())
            bytes.resize(bytes.size() * 2 + 4096);
        const ssize_t got = read(descriptor, bytes.data() + have, bytes.size() - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failed = lastError();
        if (got <= 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    close(descriptor);
    bytes.resize(failed ? 0 : have);
    return failed;
}

std::error_code replaceFile(const std::filesystem::path &from, const std::filesystem::path &to)
{
    return std::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : lastError();
}

void flushFolder(const std::filesystem::path &folder)
{
    // The replace is done; a file system that cannot flush a folder (EINVAL)
    // still has it, so there is nothing to report either way.
    const int descriptor = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    fsync(descriptor);
    close(descriptor);
}

PathTarget examinePath(const std::filesystem::path &path)
{
    PathTarget target;
    target.file = path;
    struct stat own {};
    if (lstat(path.c_str(), &own) != 0) {
        target.error = lastError();
        target.kind = errno == ENOENT ? PathTarget::Kind::Missing : PathTarget::Kind::Other;
        return target;
    }
    if (S_ISLNK(own.st_mode)) {
        char *real = realpath(path.c_str(), nullptr);
        if (!real) {
            target.error = lastError();
            if (errno != ENOENT)
                target.kind = PathTarget::Kind::Other;
            else {
                target.kind = PathTarget::Kind::DanglingLink;
                std::error_code ignored;
                target.linkTo = std::filesystem::read_symlink(path, ignored);
            }
            return target;
        }
        target.file = real;
        target.followed = true;
        std::free(real);
    }
    struct stat named {};
    if (stat(target.file.c_str(), &named) != 0) {
        target.error = lastError();
        target.kind = PathTarget::Kind::Other;
        return target;
    }
    if (S_ISDIR(named.st_mode)) {
        target.kind = PathTarget::Kind::Folder;
        return target;
    }
    target.kind = S_ISREG(named.st_mode) ? PathTarget::Kind::File : PathTarget::Kind::Device;
    target.links = named.st_nlink;
    // No write bit at all is read-only even for root, who may write anything.
    target.readOnly =
        (named.st_mode & 0222) == 0 || (access(target.file.c_str(), W_OK) != 0 && errno == EACCES);
    return target;
}

bool isAccessDenied(std::error_code error)
{
    return error.category() == std::system_category() && error.value() == EACCES;
}

bool isNotPermitted(std::error_code error)
{
    return error.category() == std::system_category() && error.value() == EPERM;
}

std::string notPermittedReason(const std::filesystem::path &file)
{
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    struct stat own {}, around {};
    const uid_t user = geteuid();
    if (stat(file.c_str(), &own) == 0 && stat(folder.c_str(), &around) == 0 && (around.st_mode & S_ISVTX) &&
        user != 0 && own.st_uid != user && around.st_uid != user)
        return "it belongs to another user, and its folder " + displayPath(folder) +
               " lets only a file's owner replace it (it is sticky, as /tmp is): save it as its owner, or "
               "have its owner give it to you";
    return "the system does not permit replacing it: it or its folder may be marked immutable or "
           "append-only (lsattr shows it)";
}

bool isInUse(std::error_code error)
{
    return error.category() == std::system_category() && (error.value() == EBUSY || error.value() == ETXTBSY);
}

std::error_code inUseError()
{
    return {EBUSY, std::system_category()};
}

std::string deniedReason(const std::filesystem::path &folder)
{
    return "this user may not write in " + displayPath(folder.empty() ? std::filesystem::path(".") : folder) +
           " (" + std::error_code(EACCES, std::system_category()).message() +
           "): give the folder write permission, or save as its owner";
}

bool administratorMayHelp()
{
    return false;
}

bool isAlreadyThere(std::error_code error)
{
    return error.category() == std::system_category() && error.value() == EEXIST;
}

std::error_code accessDeniedError()
{
    return {EACCES, std::system_category()};
}

std::string errorText(std::error_code error)
{
    return error.message();
}

std::optional<std::filesystem::path> virtualStoreCopy(const std::filesystem::path &)
{
    // Only Windows makes such copies, for programs that run without a manifest.
    return std::nullopt;
}

std::vector<FolderEntry> listFolder(const std::filesystem::path &folder, std::string &why)
{
    std::vector<FolderEntry> entries;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) {
        why = error.message();
        return entries;
    }
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        FolderEntry entry;
        entry.path = it->path();
        entry.name = displayPath(entry.path.filename());
        struct stat named {};
        if (stat(entry.path.c_str(), &named) != 0) {
            // ELOOP for links that loop, ENOENT for one that leads nowhere.
            entry.why = std::strerror(errno);
        } else if (S_ISDIR(named.st_mode)) {
            entry.kind = FolderEntry::Kind::Folder;
            entry.identity = std::to_string(static_cast<unsigned long long>(named.st_dev)) + ':' +
                             std::to_string(static_cast<unsigned long long>(named.st_ino));
        } else if (S_ISREG(named.st_mode)) {
            entry.kind = FolderEntry::Kind::File;
            entry.size = static_cast<std::uint64_t>(named.st_size);
            entry.identity = std::to_string(static_cast<unsigned long long>(named.st_dev)) + ':' +
                             std::to_string(static_cast<unsigned long long>(named.st_ino));
        } else {
            entry.why = "not a file (a device, a pipe or a socket)";
        }
        entries.push_back(std::move(entry));
    }
    if (error)
        why = error.message();
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry &a, const FolderEntry &b) { return a.name < b.name; });
    return entries;
}

std::optional<std::string> fileIdentity(const std::filesystem::path &path)
{
    struct stat named {};
    if (stat(path.c_str(), &named) != 0)
        return std::nullopt;
    return std::to_string(static_cast<unsigned long long>(named.st_dev)) + ':' +
           std::to_string(static_cast<unsigned long long>(named.st_ino));
}

bool readFileAt(const std::filesystem::path &path, std::uint64_t offset, std::size_t count,
                std::string &bytes, std::string &why)
{
    bytes.clear();
    // O_NONBLOCK: a pipe named like a DLL must not hold the check up at open.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat named {};
    if (fstat(descriptor, &named) != 0 || !S_ISREG(named.st_mode)) {
        why = "not a file";
        close(descriptor);
        return false;
    }
    const auto size = static_cast<std::uint64_t>(named.st_size);
    const std::size_t wanted =
        offset >= size ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(count, size - offset));
    bytes.resize(wanted);
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t read =
            pread(descriptor, bytes.data() + got, wanted - got, static_cast<off_t>(offset + got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0) {
            why = std::strerror(errno);
            close(descriptor);
            return false;
        }
        if (read == 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    bytes.resize(got);
    close(descriptor);
    return true;
}

bool runningUnderWine()
{
    return false;
}

std::optional<std::string> environmentVariable(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<std::string> wineRegistryOverride(const std::string &, const std::string &)
{
    // From Linux the prefix's registry is its user.reg, which the installation reads itself.
    return std::nullopt;
}

bool showInFolder(const std::filesystem::path &)
{
    return false;
}

bool writeOutput(std::string_view text)
{
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return std::fflush(stdout) == 0 && written;
}

bool aloneInConsole()
{
    return false;
}

void waitForEnter() {}

void loadLibrariesOnlyFromTheSystem() {}

std::error_code moveFileNoReplace(const std::filesystem::path &from, const std::filesystem::path &to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS)
        return lastError();
    // A file system that cannot refuse in the rename itself: a look first.
    struct stat there {};
    if (lstat(to.c_str(), &there) == 0)
        return {EEXIST, std::system_category()};
    return std::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : lastError();
}

std::error_code makeFolder(const std::filesystem::path &folder)
{
    return mkdir(folder.c_str(), 0777) == 0 ? std::error_code() : lastError();
}

std::error_code removeEmptyFolder(const std::filesystem::path &folder)
{
    return rmdir(folder.c_str()) == 0 ? std::error_code() : lastError();
}

namespace {

std::filesystem::path trashFolder()
{
    if (const char *data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::filesystem::path(data) / "Trash";
    const char *home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "/") / ".local/share/Trash";
}

std::filesystem::path trashNoteOf(const std::filesystem::path &placed)
{
    return placed.parent_path().parent_path() / "info" / (placed.filename().string() + ".trashinfo");
}

// The original path as the trash's note writes it: bytes outside the
// unreserved set percent-encoded.
std::string trashNotePath(const std::string &path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || std::strchr("/-_.~", c))
            encoded += c;
        else
            encoded += {'%', hex[byte >> 4], hex[byte & 0xF]};
    }
    return encoded;
}

} // namespace

std::error_code moveToRecycleBin(const std::filesystem::path &file, std::filesystem::path &placed)
{
    placed.clear();
    const std::filesystem::path trash = trashFolder();
    std::error_code failed;
    std::filesystem::create_directories(trash / "files", failed);
    if (!failed)
        std::filesystem::create_directories(trash / "info", failed);
    if (failed)
        return failed;
    std::error_code absolute;
    const std::string original = std::filesystem::absolute(file, absolute).lexically_normal().string();
    char date[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    // The note claims the name first, as the desktop's own trash does: two
    // files of one name never share it.
    for (unsigned attempt = 1; attempt < 1000; ++attempt) {
        const std::string name =
            file.filename().string() + (attempt == 1 ? std::string() : "." + std::to_string(attempt));
        const std::filesystem::path note = trash / "info" / (name + ".trashinfo");
        NewFile made;
        if (const std::error_code error = createNewFile(note, made)) {
            if (isAlreadyThere(error))
                continue;
            return error;
        }
        const std::string text =
            "[Trash Info]\nPath=" + trashNotePath(original) + "\nDeletionDate=" + date + "\n";
        std::error_code error = writeAll(made, text);
        if (!error)
            error = closeFile(made);
        if (!error)
            error = moveFileNoReplace(file, trash / "files" / name);
        if (error) {
            closeFile(made);
            unlink(note.c_str());
            return error;
        }
        placed = trash / "files" / name;
        return {};
    }
    return {EEXIST, std::system_category()};
}

std::error_code restoreFromRecycleBin(const std::filesystem::path &placed,
                                      const std::filesystem::path &original)
{
    if (const std::error_code error = moveFileNoReplace(placed, original))
        return error;
    unlink(trashNoteOf(placed).c_str());
    return {};
}

} // namespace veltrane::tool
