/*
 * Carries out file work through POSIX calls: writing, reading, examining, listing, moving and
 * trashing. Writers share a NewFile, whose handle is a descriptor, or negative when nothing is
 * open: createNewFile or openForRewrite fills it, writeAll and flushToDisk use it, and closeFile
 * ends it. Trashing builds on these, claiming a name with createNewFile and moving the file with
 * moveFileNoReplace, which restoring uses too. Failures come back as error codes, reason strings
 * or empty results, and every open passes O_CLOEXEC so that programs started later don't inherit
 * the descriptor.
 */
#include "tools/system/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/system/console.h"
#include "tools/system/posix_error.h"
#include "tools/system/system_errors.h"

namespace veltrane::tool {

// O_CREAT with O_EXCL makes the check and the creation one step, so a name already taken, even by
// a dangling link, fails with EEXIST. A NewFile that is still open is closed first, or its
// descriptor would leak.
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

// The file must exist, since there is no O_CREAT. O_TRUNC empties it during the open, so the old
// bytes are gone before the first writeAll. The file itself stays the same one, keeping its mode,
// owner and hard links.
std::error_code openForRewrite(const std::filesystem::path &path, NewFile &file)
{
    closeFile(file);
    const int descriptor = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (descriptor < 0)
        return lastError();
    file.handle = descriptor;
    return {};
}

// write may take only part of the bytes, so the loop drops what was taken and goes on with the
// rest. After an error the file may hold a first part of the data.
std::error_code writeAll(NewFile &file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(static_cast<int>(file.handle), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        // A return of 0 sets no errno and makes no progress; without its own error the loop could
        // spin forever.
        if (written <= 0)
            return written < 0 ? lastError() : std::make_error_code(std::errc::io_error);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// Needs the handle still open, so it belongs after the last writeAll and before closeFile.
std::error_code flushToDisk(NewFile &file)
{
    return fsync(static_cast<int>(file.handle)) == 0 ? std::error_code() : lastError();
}

std::error_code closeFile(NewFile &file)
{
    if (file.handle < 0)
        return {};
    const int descriptor = static_cast<int>(file.handle);
    // Cleared before the close, so a second closeFile returns success without touching a
    // descriptor number that may since belong to another file.
    file.handle = -1;
    // Linux closes the descriptor even when close reports an error: never retried.
    return close(descriptor) == 0 ? std::error_code() : lastError();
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
    // The spare byte lets the end be found without growing: 100 bytes get a buffer of 101, the
    // first read can fill 100, and the next returns 0. If the file grew and filled all 101, the
    // buffer becomes 101 * 2 + 4096 = 4298.
    bytes.resize(failed ? 0 : static_cast<std::size_t>(named.st_size) + 1);
    while (!failed) {
        // Must come before the read: with no room left, read would be asked for 0 bytes and its 0
        // would pass for the end of the file.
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
    // Cuts the unused room, or drops a partial read so that a failure leaves nothing in bytes.
    bytes.resize(failed ? 0 : have);
    return failed;
}

// rename swaps the name in one step, so others see the old file or the new one. Both paths must be
// on one file system, and a link at the destination is itself replaced, not the file it leads to.
std::error_code replaceFile(const std::filesystem::path &from, const std::filesystem::path &to)
{
    return std::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : lastError();
}

// A rename changes the folder, not the file, so the folder needs its own fsync to outlast a power
// cut. An empty path, as parent_path gives for a bare name, means the current folder.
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
    // lstat looks at the link itself, which keeps a link that leads nowhere apart from a name that
    // doesn't exist.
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
        // From here on the target is the real file, so a rename onto it leaves the link in place.
        // Only a link in the last part of the path leads here; one among the parent folders leaves
        // the path as given.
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
    // Above 1, other names share this file; replacing one name by a rename would leave the others
    // with the old content.
    target.links = named.st_nlink;
    // No write bit at all is read-only even for root, who may write anything.
    target.readOnly =
        (named.st_mode & 0222) == 0 || (access(target.file.c_str(), W_OK) != 0 && errno == EACCES);
    return target;
}

// An entry that can't be examined stays in the list with its own reason. If reading the folder
// breaks off midway, the entries found so far are returned and why is set, so a non-empty list may
// be incomplete.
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
        // stat follows links, so a link to a folder is listed as a folder and carries that
        // folder's identity. Links that lead back to a folder already visited can be recognised by
        // it.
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

// Builds the same device:inode text as listFolder, so the two can be compared. The colon keeps
// 1:23 apart from 12:3.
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
    // Clamps the request to the file: with 100 bytes, offset 90 and count 64 give 10. The offset
    // is tested first because size - offset is unsigned and would wrap; at or past the end the
    // result is true with no bytes.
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
        // The file became shorter after fstat; what was read is still returned as a success, so
        // callers must check the length of bytes.
        if (read == 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    bytes.resize(got);
    close(descriptor);
    return true;
}

bool showInFolder(const std::filesystem::path &)
{
    return false;
}

std::error_code moveFileNoReplace(const std::filesystem::path &from, const std::filesystem::path &to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    // EINVAL and ENOSYS mean the flag or the call isn't supported. Any other error is final, above
    // all EEXIST, which must not reach the plain rename below, as that would overwrite.
    if (errno != EINVAL && errno != ENOSYS)
        return lastError();
    // A file system that cannot refuse in the rename itself: a look first.
    struct stat there {};
    // lstat, so that a dangling link at the destination also counts as taken.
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
    // An empty variable counts as unset; otherwise the trash would become a path relative to the
    // current folder.
    if (const char *data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::filesystem::path(data) / "Trash";
    const char *home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "/") / ".local/share/Trash";
}

// Goes from files/a.txt.2 to info/a.txt.2.trashinfo beside it. The naming must match that in
// moveToRecycleBin, or a restore would leave the note behind.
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
        // Unsigned because isalnum is undefined for negative values and a negative shift would
        // index outside hex. A space, 0x20, becomes %20, and byte 0xC3 becomes %C3.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || std::strchr("/-_.~", c))
            encoded += c;
        else
            encoded += {'%', hex[byte >> 4], hex[byte & 0xF]};
    }
    return encoded;
}

} // namespace

// Writes and closes the note before moving the file, and removes the note again if any of these
// steps fails. The placed path is set only on success and is what restoreFromRecycleBin takes.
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
        // The first try keeps the plain name, the next ones add a number: a.txt, a.txt.2, up to
        // a.txt.999.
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
        // Closed before the move because close can still report a failed write, and the file
        // should move only once its note is complete.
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

std::filesystem::path recycleBinFolder(const std::filesystem::path &)
{
    return trashFolder() / "files";
}

// The note goes only after the move has succeeded, so a restore refused because the original name
// is taken leaves the trash as it was.
std::error_code restoreFromRecycleBin(const std::filesystem::path &placed,
                                      const std::filesystem::path &original)
{
    if (const std::error_code error = moveFileNoReplace(placed, original))
        return error;
    unlink(trashNoteOf(placed).c_str());
    return {};
}

} // namespace veltrane::tool
