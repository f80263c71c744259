/*
 * Tells system errors apart by category and number, and words the refusals a save can meet on
 * POSIX. The tests accept only std::system_category, so a generic-category code, as
 * std::make_error_code gives for std::errc, fails them even with the same number. The codes made
 * here for tests carry the system category, so the matching checks recognise them.
 */
#include "tools/system/system_errors.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/system/console.h"

namespace veltrane::tool {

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
    // A bare name such as settings.ini has an empty parent, which stat would refuse; "." is its
    // folder.
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    struct stat own {}, around {};
    const uid_t user = geteuid();
    // In a sticky folder the file's owner, the folder's owner and root may still replace the file,
    // so all three are ruled out first. If either stat fails, the general answer below is given.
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

} // namespace veltrane::tool
