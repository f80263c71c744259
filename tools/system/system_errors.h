// The system's errors, told apart and put in words: access denied, not
// permitted, in use, already there.
// system_errors_windows.cpp and system_errors_posix.cpp implement it; CMake builds one.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace veltrane::tool {

/// True for the system's "access denied" (EACCES; ERROR_ACCESS_DENIED).
bool isAccessDenied(std::error_code error);
/// True for "not permitted" apart from access (EPERM: an immutable file, an
/// owner only root may give); never on Windows, whose denials are all access.
bool isNotPermitted(std::error_code error);
/// Why the system does not permit replacing file (isNotPermitted), in words
/// that name what is true: another user's file in a folder that lets only a
/// file's owner replace it (sticky, as /tmp), else an immutable or
/// append-only mark.
std::string notPermittedReason(const std::filesystem::path &file);
/// True when another program holds the file open (ERROR_SHARING_VIOLATION,
/// ERROR_LOCK_VIOLATION; EBUSY, ETXTBSY).
bool isInUse(std::error_code error);
/// The system's "in use", as a failing step in a test returns it.
std::error_code inUseError();
/// Why a write into folder was denied, and who can help, in this system's words.
std::string deniedReason(const std::filesystem::path &folder);
/// True where an administrator may write what this user may not (Windows),
/// so that offering the save as administrator means something.
bool administratorMayHelp();
/// True when a name is taken already (EEXIST; ERROR_FILE_EXISTS).
bool isAlreadyThere(std::error_code error);
/// The system's "access denied", as a failing step in a test returns it.
std::error_code accessDeniedError();
/// The system's own words for an error, in UTF-8, without a final period.
std::string errorText(std::error_code error);

} // namespace veltrane::tool
