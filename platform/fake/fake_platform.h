// The native stand-in for Windows and the host: a sparse host memory with
// page protections, a scripted keyboard, a virtual clock that sleeping
// advances, and a log of everything the module did. Tests drive it through
// these functions; the module sees only platform/platform.h and host/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace veltrane::fake {

/// Protections as Windows numbers them.
inline constexpr std::uint32_t ReadOnly = 0x02;
inline constexpr std::uint32_t ReadWrite = 0x04;
inline constexpr std::uint32_t ExecuteRead = 0x20;
inline constexpr std::uint32_t ExecuteReadWrite = 0x40;

/// Host memory spans [0, MemoryEnd); every address of the host lies inside.
inline constexpr std::uint32_t MemoryEnd = 0x00C00000;
inline constexpr std::uint32_t PageSize = 0x1000;

enum class EventKind {
    Lift, Restore, StoreByte, StoreDouble, StoreFault, ReadInt32,
    KeyPoll, Sleep, ThreadStart, ErrorBox, HostCall,
};

/// One thing the module did, with the virtual time at which it did it.
struct Event {
    EventKind kind;
    std::uint64_t time = 0;
    std::uint32_t address = 0;   ///< memory events; the function's address for HostCall
    std::size_t size = 0;        ///< memory events
    std::uint32_t protection = 0;///< Lift: protection before; Restore: protection set
    bool succeeded = true;       ///< Lift, ThreadStart
    std::int64_t integer = 0;    ///< stored byte, value read, key code, sleep length, int argument
    double real = 0;             ///< stored double, float argument
    const char *text = nullptr;  ///< text argument, error box text
    const char *caption = nullptr;
};

/// Back to a fresh process: memory zero and read-write, clock 0, no keys
/// held, empty log, empty module path, the supported main image, no faults.
void reset();

/// Everything logged since reset, in order.
std::vector<Event> events();

/// The log as readable lines, e.g. "store 0xb74d20 = 1" or
/// "showHostMessage(\"^Rain is enabled\")". Key polls, sleeps and reads are
/// left out unless withPolling is set.
std::vector<std::string> hostLog(bool withPolling = false);

/// Forgets the log, keeping memory, keys and clock.
void clearLog();

/// Virtual milliseconds since reset.
std::uint64_t now();

/// Holds virtualKey down during [from, until) of the virtual clock.
void holdKey(std::int32_t virtualKey, std::uint64_t from, std::uint64_t until);

std::uint8_t byteAt(std::uint32_t address);
double doubleAt(std::uint32_t address);
void setInt32(std::uint32_t address, std::int32_t value);
void setByte(std::uint32_t address, std::uint8_t value);

/// Sets and reads the protection of the pages of a range.
void setProtection(std::uint32_t address, std::size_t size, std::uint32_t protection);
std::uint32_t protectionAt(std::uint32_t address);

/// Failure switches for the seam's calls.
void failLifts(bool fail);
void failRestores(bool fail);
void failThreadStart(bool fail);

/// What the module-path query returns ("" stands for a failed query).
void setModulePath(std::string path);
/// The main executable image the entry check reads.
void setMainImage(const std::uint8_t *image);

/// The procedure passed to the last thread start, or null.
platform::ThreadProcedure startedThread();

/// Called (with the fake unlocked) after each host function call is logged.
void onHostCall(std::function<void(const Event &)> hook);

} // namespace veltrane::fake
