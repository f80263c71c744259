/*
 * Stands in for Windows and the game so that module code can run in a test: platform and host
 * functions act on one shared FakeState instead of a real process. Setup functions choose memory,
 * page protections, held keys and failures; the module's calls then change that state and append
 * events, which events() returns. Time is a counter that only sleepMilliseconds advances and reset
 * sets to zero, so no real time passes. Entry points take the state's spin lock, while helpers
 * such as record expect it to be held.
 */
#include "platform/fake/fake_platform.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <atomic>
#include <mutex>

#include "config/supported_host.h"
#include "host/host_game.h"

namespace veltrane::fake {
namespace {

// One press on the fake clock: down from "from" up to, but not including, "until".
struct KeyHold {
    std::int32_t virtualKey;
    std::uint64_t from;
    std::uint64_t until;
};

// A minimal PE image whose AddressOfEntryPoint is the supported one.
std::array<std::uint8_t, 0x100> supportedImage()
{
    std::array<std::uint8_t, 0x100> image{};
    image[0] = 'M';
    image[1] = 'Z';
    image[0x3C] = 0x80;
    const std::uint32_t entry = SupportedEntryPoint;
    // AddressOfEntryPoint lies 0x28 past the PE header: 4 bytes of signature, 20 of file header
    // and 16 into the optional header. With the header at 0x80, as the byte at 0x3C says, that is
    // 0xA8.
    std::memcpy(&image[0x80 + 0x28], &entry, sizeof entry);
    return image;
}

// A spin lock rather than std::mutex: the fake also builds with mingw's
// win32 thread model, which has no std::mutex.
class SpinLock {
public:
    void lock()
    {
        // Acquire here pairs with release in unlock, so a holder sees what the previous one wrote.
        // The lock is not recursive: a thread that takes it twice spins forever.
        while (flag.test_and_set(std::memory_order_acquire)) {
        }
    }
    void unlock() { flag.clear(std::memory_order_release); }

private:
    std::atomic_flag flag = ATOMIC_FLAG_INIT;
};

struct FakeState {
    SpinLock lock;
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(MemoryEnd);
    std::vector<std::uint32_t> protections = std::vector<std::uint32_t>(MemoryEnd / PageSize, ReadWrite);
    std::vector<Event> log;
    std::vector<KeyHold> keys;
    std::uint64_t clock = 0;
    bool liftsFail = false;
    bool restoresFail = false;
    bool threadStartFails = false;
    std::string modulePath;
    std::array<std::uint8_t, 0x100> defaultImage = supportedImage();
    // Points into this same object, so defaultImage must be declared, and thereby built, before
    // it.
    const std::uint8_t *mainImage = defaultImage.data();
    platform::ThreadProcedure thread = nullptr;
    std::function<void(const Event &)> hostCallHook;
};

FakeState &state()
{
    static FakeState instance;
    return instance;
}

// Stamps the event with the clock and appends it; the caller holds the lock. Text and caption are
// kept as pointers, so the characters must live as long as the log is read.
void record(FakeState &s, Event event)
{
    event.time = s.clock;
    s.log.push_back(event);
}

bool inMemory(std::uint32_t address, std::size_t size)
{
    // Testing size first keeps MemoryEnd - size from wrapping below zero, and no address + size is
    // formed that could overflow. For 8 bytes the highest accepted address is MemoryEnd - 8.
    return size <= MemoryEnd && address <= MemoryEnd - size;
}

bool isWritableProtection(std::uint32_t protection)
{
    return protection == ReadWrite || protection == 0x08 || protection == ExecuteReadWrite ||
           protection == 0x80;
}

template <typename Range>
void forEachPage(std::uint32_t address, std::size_t size, Range action)
{
    // Works from the last byte, so a double that starts 4 bytes before a page border covers both
    // pages and one that ends at the border covers one. The size must be at least 1.
    const std::uint32_t last = static_cast<std::uint32_t>(address + size - 1) / PageSize;
    for (std::uint32_t page = address / PageSize; page <= last; ++page)
        action(page);
}

void callHost(std::uint32_t function, std::int64_t integer = 0, double real = 0,
              const char *text = nullptr)
{
    FakeState &s = state();
    std::function<void(const Event &)> hook;
    Event event{EventKind::HostCall};
    {
        std::lock_guard guard(s.lock);
        event.address = function;
        event.integer = integer;
        event.real = real;
        event.text = text;
        record(s, event);
        // Copied under the lock and called after it is released, so a hook may use the fake's own
        // functions, such as setByte or now, without spinning on the lock forever.
        hook = s.hostCallHook;
    }
    if (hook)
        hook(event);
}

} // namespace

void reset()
{
    FakeState &s = state();
    std::lock_guard guard(s.lock);
    std::fill(s.memory.begin(), s.memory.end(), 0);
    std::fill(s.protections.begin(), s.protections.end(), ReadWrite);
    s.log.clear();
    s.log.reserve(1 << 14);
    s.keys.clear();
    s.keys.reserve(64);
    s.clock = 0;
    s.liftsFail = s.restoresFail = s.threadStartFails = false;
    s.modulePath.clear();
    s.mainImage = s.defaultImage.data();
    s.thread = nullptr;
    s.hostCallHook = nullptr;
}

std::vector<Event> events()
{
    std::lock_guard guard(state().lock);
    return state().log;
}

void clearLog()
{
    std::lock_guard guard(state().lock);
    state().log.clear();
}

std::uint64_t now()
{
    std::lock_guard guard(state().lock);
    return state().clock;
}

void holdKey(std::int32_t virtualKey, std::uint64_t from, std::uint64_t until)
{
    std::lock_guard guard(state().lock);
    state().keys.push_back({virtualKey, from, until});
}

std::uint8_t byteAt(std::uint32_t address)
{
    std::lock_guard guard(state().lock);
    return state().memory.at(address);
}

double doubleAt(std::uint32_t address)
{
    std::lock_guard guard(state().lock);
    double value = 0;
    // at() checks the last of the eight bytes and throws std::out_of_range past the end; the
    // pointer then steps back 7 to the first byte. memcpy needs no alignment.
    std::memcpy(&value, &state().memory.at(address + sizeof value - 1) - (sizeof value - 1), sizeof value);
    return value;
}

void setInt32(std::uint32_t address, std::int32_t value)
{
    std::lock_guard guard(state().lock);
    // Checks the fourth byte as doubleAt does its eighth. Page protections are not consulted and
    // nothing is logged, so a test can prepare read-only pages too.
    std::memcpy(&state().memory.at(address + 3) - 3, &value, sizeof value);
}

void setByte(std::uint32_t address, std::uint8_t value)
{
    std::lock_guard guard(state().lock);
    state().memory.at(address) = value;
}

void setProtection(std::uint32_t address, std::size_t size, std::uint32_t protection)
{
    std::lock_guard guard(state().lock);
    forEachPage(address, size, [&](std::uint32_t page) { state().protections.at(page) = protection; });
}

std::uint32_t protectionAt(std::uint32_t address)
{
    std::lock_guard guard(state().lock);
    return state().protections.at(address / PageSize);
}

void failLifts(bool fail)
{
    std::lock_guard guard(state().lock);
    state().liftsFail = fail;
}

void failRestores(bool fail)
{
    std::lock_guard guard(state().lock);
    state().restoresFail = fail;
}

void failThreadStart(bool fail)
{
    std::lock_guard guard(state().lock);
    state().threadStartFails = fail;
}

void setModulePath(std::string path)
{
    std::lock_guard guard(state().lock);
    state().modulePath = std::move(path);
}

void setMainImage(const std::uint8_t *image)
{
    std::lock_guard guard(state().lock);
    // Keeps the pointer, not the bytes: the image must outlive its use.
    state().mainImage = image;
}

platform::ThreadProcedure startedThread()
{
    std::lock_guard guard(state().lock);
    return state().thread;
}

void onHostCall(std::function<void(const Event &)> hook)
{
    std::lock_guard guard(state().lock);
    state().hostCallHook = std::move(hook);
}

} // namespace veltrane::fake

namespace veltrane::platform {

using fake::Event;
using fake::EventKind;

const std::uint8_t *mainExecutableImage()
{
    std::lock_guard guard(fake::state().lock);
    return fake::state().mainImage;
}

void showErrorBox(const char *text, const char *caption)
{
    auto &s = fake::state();
    std::lock_guard guard(s.lock);
    Event event{EventKind::ErrorBox};
    event.text = text;
    event.caption = caption;
    fake::record(s, event);
}

std::string ownModulePath()
{
    std::lock_guard guard(fake::state().lock);
    return fake::state().modulePath;
}

bool liftProtection(std::uint32_t address, std::size_t size, std::uint32_t &oldProtection)
{
    auto &s = fake::state();
    std::lock_guard guard(s.lock);
    Event event{EventKind::Lift};
    event.address = address;
    event.size = size;
    event.succeeded = !s.liftsFail && fake::inMemory(address, size);
    if (event.succeeded) {
        // Reports the first page's protection for the whole range, as VirtualProtect does;
        // restoreProtection then gives that one value to every page in the range.
        oldProtection = event.protection = s.protections[address / fake::PageSize];
        fake::forEachPage(address, size, [&](std::uint32_t page) { s.protections[page] = ExecuteReadWrite; });
    }
    fake::record(s, event);
    return event.succeeded;
}

void restoreProtection(std::uint32_t address, std::size_t size, std::uint32_t protection)
{
    auto &s = fake::state();
    std::lock_guard guard(s.lock);
    Event event{EventKind::Restore};
    event.address = address;
    event.size = size;
    event.protection = protection;
    event.succeeded = !s.restoresFail && fake::inMemory(address, size);
    if (event.succeeded)
        fake::forEachPage(address, size, [&](std::uint32_t page) { s.protections[page] = protection; });
    fake::record(s, event);
}

bool isWritable(std::uint32_t address, std::size_t size)
{
    auto &s = fake::state();
    std::lock_guard guard(s.lock);
    if (!fake::inMemory(address, size))
        return false;
    bool writable = true;
    fake::forEachPage(address, size, [&](std::uint32_t page) {
        writable = writable && fake::isWritableProtection(s.protections[page]);
    });
    return writable;
}

namespace {

// A store to a page that does not allow writing is logged as a fault, which
// on Windows would have been an access violation in the game's process.
void store(std::uint32_t address, const void *bytes, std::size_t size, Event event)
{
    auto &s = fake::state();
    std::lock_guard guard(s.lock);
    event.address = address;
    event.size = size;
    bool writable = fake::inMemory(address, size);
    if (writable)
        fake::forEachPage(address, size, [&](std::uint32_t page) {
            writable = writable && fake::isWritableProtection(s.protections[page]);
        });
    if (!writable) {
        // The event changes kind but keeps its address and value, and memory stays unchanged. An
        // address out of range counts as a fault too.
        event.kind = EventKind::StoreFault;
    } else {
        std::memcpy(&s.memory[address], bytes, size);
    }
    fake::record(s, event);
}

} // namespace

void storeByte(std::uint32_t address, std::uint8_t value)
{
    Event event{EventKind::StoreByte};
    event.integer = value;
    store(address, &value, sizeof value, event);
}

void storeDouble(std::uint32_t address, double value)
{
    Event event{EventKind::StoreDouble};
    event.real = value;
    store(address, &value, sizeof value, event);
}

std::int32_t readInt32(std::uint32_t address)
{
    auto &s = fake::state();
    std::lock_guard guard(s.lock);
    std::int32_t value = 0;
    // An address out of range reads as 0, and protections play no part.
    if (fake::inMemory(address, sizeof value))
        std::memcpy(&value, &s.memory[address], sizeof value);
    Event event{EventKind::ReadInt32};
    event.address = address;
    event.integer = value;
    fake::record(s, event);
    return value;
}

bool startThread(ThreadProcedure procedure)
{
    auto &s = fake::state();
    std::lock_guard guard(s.lock);
    Event event{EventKind::ThreadStart};
    event.succeeded = !s.threadStartFails;
    // The procedure is stored, not run; startedThread hands it to the test.
    if (event.succeeded)
        s.thread = procedure;
    fake::record(s, event);
    return event.succeeded;
}

std::int16_t keyState(std::int32_t virtualKey)
{
    auto &s = fake::state();
    std::lock_guard guard(s.lock);
    Event event{EventKind::KeyPoll};
    event.integer = virtualKey;
    fake::record(s, event);
    // From clock 0, a key held from 10 to 110 makes a hotkey pass act once: the pass sleeps to 10
    // and finds it down, waitForRelease finds it down again, sleeps to 110 and finds it up. The
    // returned 0x8001 has the top bit that isHeld tests.
    for (const auto &hold : s.keys)
        if (hold.virtualKey == virtualKey && hold.from <= s.clock && s.clock < hold.until)
            return static_cast<std::int16_t>(0x8001);
    return 0;
}

void sleepMilliseconds(std::uint32_t milliseconds)
{
    auto &s = fake::state();
    std::lock_guard guard(s.lock);
    Event event{EventKind::Sleep};
    event.integer = milliseconds;
    // Logged before the clock moves, so the event carries the time the sleep began.
    fake::record(s, event);
    s.clock += milliseconds;
}

} // namespace veltrane::platform

namespace veltrane::host {

// Each host call becomes one HostCall event under its address, with the arguments it does not take
// left at 0 or null.
void showHostMessage(const char *text) { fake::callHost(ShowHostMessageAddress, 0, 0, text); }
void driftModeOnA() { fake::callHost(DriftModeOnAAddress); }
void driftModeOnB() { fake::callHost(DriftModeOnBAddress); }
void driftModeOff() { fake::callHost(DriftModeOffAddress); }
void setCameraAction(std::int32_t mode, const char *action) { fake::callHost(SetCameraActionAddress, mode, 0, action); }
void setHeatLevel(float level) { fake::callHost(SetHeatLevelAddress, 0, level); }
void musicSkipBegin() { fake::callHost(MusicSkipBeginAddress); }
void musicSkipLicensed() { fake::callHost(MusicSkipLicensedAddress); }
void musicSkipCanyon() { fake::callHost(MusicSkipCanyonAddress); }
void enableAutoDrive(std::int32_t value) { fake::callHost(EnableAutoDriveAddress, value); }
void disableAutoDrive(std::int32_t value) { fake::callHost(DisableAutoDriveAddress, value); }

} // namespace veltrane::host
