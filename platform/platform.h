// The platform seam: every operating-system call and every access to the
// host's memory that the module makes goes through these free functions.
// Windows links platform/windows, native builds link the recording fake in
// platform/fake. Nothing else in the module includes an OS header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// CreateThread calls a 32-bit thread procedure with stdcall; __stdcall is the
// spelling both Windows compilers (GCC for mingw, Visual C++) accept.
#if defined(_WIN32) && (defined(_M_IX86) || defined(__i386__))
#define VELTRANE_STDCALL __stdcall
#else
#define VELTRANE_STDCALL
#endif

namespace veltrane::platform {

/// A thread procedure in the form CreateThread expects.
using ThreadResult = unsigned long;
using ThreadProcedure = ThreadResult(VELTRANE_STDCALL *)(void *);

/// Protection value the guarded write lifts pages to (PAGE_EXECUTE_READWRITE).
inline constexpr std::uint32_t ExecuteReadWrite = 0x40;

/// Start of the main executable's image as mapped in memory (its PE header).
const std::uint8_t *mainExecutableImage();

/// Shows a blocking error box (no owner, OK button, error icon).
void showErrorBox(const char *text, const char *caption);

/// Full path of the module's own file; empty when the query fails.
std::string ownModulePath();

/// Makes [address, address+size) execute-read-write. Returns false when the
/// protection could not be changed; otherwise stores the old protection.
bool liftProtection(std::uint32_t address, std::size_t size, std::uint32_t &oldProtection);

/// Puts a protection back on [address, address+size); the result is ignored.
void restoreProtection(std::uint32_t address, std::size_t size, std::uint32_t protection);

/// True when every page of [address, address+size) is committed and writable now.
bool isWritable(std::uint32_t address, std::size_t size);

/// One plain store at a host address.
void storeByte(std::uint32_t address, std::uint8_t value);
/// One plain 8-byte store at a host address.
void storeDouble(std::uint32_t address, double value);

/// One plain 32-bit read at a host address.
std::int32_t readInt32(std::uint32_t address);

/// Starts a thread at procedure with a null argument; returns false on failure.
bool startThread(ThreadProcedure procedure);

/// GetAsyncKeyState of a virtual-key code: bit 15 set while the key is down.
std::int16_t keyState(std::int32_t virtualKey);

/// Blocks the calling thread for the given number of milliseconds.
void sleepMilliseconds(std::uint32_t milliseconds);

} // namespace veltrane::platform
