#include "tools/system/link_free_path.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltrane::tool {
namespace {

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

// Why a name under folder did not open with O_NOFOLLOW: a link, or the system's reason.
LinkFreeFile refusedAt(int folder, const std::string &name, const std::filesystem::path &at,
                       std::error_code failed)
{
    LinkFreeFile file;
    struct stat named {};
    if (fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(named.st_mode)) {
        file.state = LinkFreeFile::State::Linked;
        file.at = at;
        return file;
    }
    file.error = failed;
    return file;
}

} // namespace

void releaseFolders(HeldFolders &held)
{
    for (const std::intptr_t handle : held.handles)
        close(static_cast<int>(handle));
    held.handles.clear();
}

LinkFreeFile readLinkFree(const std::filesystem::path &path, HeldFolders &held)
{
    releaseFolders(held);
    LinkFreeFile file;
    if (!path.is_absolute() || !path.has_filename()) {
        file.error = std::make_error_code(std::errc::invalid_argument);
        return file;
    }
    std::vector<std::string> names;
    for (const std::filesystem::path &part : path.relative_path()) {
        if (part == "." || part == "..") {
            file.error = std::make_error_code(std::errc::invalid_argument);
            return file;
        }
        names.push_back(part.native());
    }
    int folder = open(path.root_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        file.error = lastError();
        return file;
    }
    held.handles.push_back(folder);
    std::filesystem::path at = path.root_path();
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        at /= names[i];
        const int next = openat(folder, names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            return refusedAt(folder, names[i], at, lastError());
        held.handles.push_back(next);
        folder = next;
    }
    // O_NONBLOCK: a FIFO in the file's place must not hold the save up at open.
    const int descriptor =
        openat(folder, names.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT) {
            file.state = LinkFreeFile::State::Missing;
            return file;
        }
        return refusedAt(folder, names.back(), path, lastError());
    }
    struct stat opened {};
    if (fstat(descriptor, &opened) != 0) {
        file.error = lastError();
    } else if (!S_ISREG(opened.st_mode)) {
        file.state = LinkFreeFile::State::NotAFile;
    } else {
        file.names = static_cast<std::uint64_t>(opened.st_nlink);
        file.identity = std::to_string(static_cast<unsigned long long>(opened.st_dev)) + ':' +
                        std::to_string(static_cast<unsigned long long>(opened.st_ino));
        char buffer[65536];
        for (;;) {
            const ssize_t got = read(descriptor, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                file.error = lastError();
                file.bytes.clear();
                break;
            }
            if (got == 0) {
                file.state = LinkFreeFile::State::File;
                break;
            }
            file.bytes.append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(descriptor);
    return file;
}

LinkDistrust distrustPlantedLinks()
{
    return LinkDistrust::NotOffered;
}

} // namespace veltrane::tool
