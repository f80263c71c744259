#include "tools/system/save_keeps.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "tools/system/files.h"
#include "tools/system/posix_error.h"

namespace veltrane::tool {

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

} // namespace veltrane::tool
