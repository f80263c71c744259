// What the Windows files of the tools' seam share: a handle that closes
// itself, so no early return leaves one open, the last error as an
// error_code, and the attributes a save keeps. Windows only.
#pragma once

#include <system_error>
#include <utility>

#include "platform/windows/windows_header.h"

namespace veltrane::tool {

/// The calling thread's last Windows error.
inline std::error_code lastError()
{
    return {static_cast<int>(GetLastError()), std::system_category()};
}

/// What a player sets in a file's Properties and a save keeps (hidden,
/// system, archive, not indexed); read-only files are never written.
inline DWORD playersAttributes(DWORD attributes)
{
    return attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
}

/// Owns one handle and gives it to Close when it goes. Both answers Windows
/// gives for a failed open (INVALID_HANDLE_VALUE, null) count as none.
template <auto Close> class ScopedHandle {
  public:
    ScopedHandle() = default;
    explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
    ~ScopedHandle() { reset(); }
    ScopedHandle(ScopedHandle &&other) noexcept : handle_(other.release()) {}
    ScopedHandle &operator=(ScopedHandle &&other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    ScopedHandle(const ScopedHandle &) = delete;
    ScopedHandle &operator=(const ScopedHandle &) = delete;

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    /// Gives the handle up without closing it.
    HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
    /// Closes the handle held, if any, and holds handle instead.
    void reset(HANDLE handle = INVALID_HANDLE_VALUE)
    {
        if (*this)
            Close(handle_);
        handle_ = handle;
    }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

/// A file, folder, process, thread or mutex handle (CloseHandle).
using WindowsHandle = ScopedHandle<&CloseHandle>;
/// A search of FindFirstFileW or FindFirstStreamW (FindClose).
using FindHandle = ScopedHandle<&FindClose>;

} // namespace veltrane::tool
