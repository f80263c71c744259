// The last POSIX error as an error_code, for the POSIX files of the tools' seam.
#pragma once

#include <cerrno>
#include <system_error>

namespace veltrane::tool {

/// errno as the system's error.
inline std::error_code lastError()
{
    return {errno, std::system_category()};
}

} // namespace veltrane::tool
