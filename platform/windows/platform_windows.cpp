/*
 * Carries out the platform calls with Win32 functions and with direct loads and stores at numeric
 * addresses. The code keeps no state between calls, and the stores check nothing themselves:
 * whoever writes must first learn from isWritable that the range takes a store, or lift its
 * protection and put the old value back afterwards.
 */
#include "platform/platform.h"

#include "platform/windows/windows_header.h"

namespace veltrane::platform {
namespace {

void *at(std::uint32_t address)
{
    return reinterpret_cast<void *>(static_cast<std::uintptr_t>(address));
}

bool isWritableProtection(DWORD protection)
{
    // PAGE_GUARD is a modifier added to a base protection, so a guarded read-write page reads
    // 0x104 and would pass the test below if this one did not come first.
    if (protection & (PAGE_GUARD | PAGE_NOACCESS))
        return false;
    return (protection & (PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE |
                          PAGE_EXECUTE_WRITECOPY)) != 0;
}

} // namespace

const std::uint8_t *mainExecutableImage()
{
    return reinterpret_cast<const std::uint8_t *>(GetModuleHandleA(nullptr));
}

void showErrorBox(const char *text, const char *caption)
{
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONERROR);
}

std::string ownModulePath()
{
    // The address of this very function identifies the module's own image;
    // the unchanged reference count means nothing needs releasing.
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ownModulePath), &module);
    char buffer[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(module, buffer, MAX_PATH);
    // Older systems fill the whole buffer without a terminator when the path is cut.
    if (length >= MAX_PATH)
        length = MAX_PATH - 1;
    // A failed query gives length 0 and so an empty string.
    return std::string(buffer, length);
}

bool liftProtection(std::uint32_t address, std::size_t size, std::uint32_t &oldProtection)
{
    DWORD previous = 0;
    if (!VirtualProtect(at(address), size, PAGE_EXECUTE_READWRITE, &previous))
        return false;
    // Assigned only on success; a failed lift leaves the caller's variable as it was. For a range
    // over several pages, Windows reports the first page's protection.
    oldProtection = previous;
    return true;
}

void restoreProtection(std::uint32_t address, std::size_t size, std::uint32_t protection)
{
    // VirtualProtect fails without a place to store the old protection.
    DWORD ignored = 0;
    VirtualProtect(at(address), size, protection, &ignored);
}

bool isWritable(std::uint32_t address, std::size_t size)
{
    const auto first = static_cast<std::uintptr_t>(address);
    // Inclusive, so a range ending at the top of the address space doesn't wrap to 0.
    const std::uintptr_t last = first + size - 1;
    for (std::uintptr_t probe = first; probe <= last;) {
        MEMORY_BASIC_INFORMATION region = {};
        if (VirtualQuery(reinterpret_cast<void *>(probe), &region, sizeof region) == 0)
            return false;
        if (region.State != MEM_COMMIT || !isWritableProtection(region.Protect))
            return false;
        // Counted from the region's base, since probe may lie inside it. For 4 bytes at 0x1FFE, a
        // region ending at 0x2000 leaves 0x2001 for a second query.
        const std::uintptr_t regionEnd = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
        // A wrapped end would otherwise send the loop backwards.
        if (regionEnd <= probe)
            return false;
        probe = regionEnd;
    }
    return true;
}

void storeByte(std::uint32_t address, std::uint8_t value)
{
    *static_cast<volatile std::uint8_t *>(at(address)) = value;
}

void storeDouble(std::uint32_t address, double value)
{
    *static_cast<volatile double *>(at(address)) = value;
}

std::int32_t readInt32(std::uint32_t address)
{
    // Volatile forces a fresh load on each call.
    return *static_cast<const volatile std::int32_t *>(at(address));
}

bool startThread(ThreadProcedure procedure)
{
    HANDLE thread = CreateThread(nullptr, 0, procedure, nullptr, 0, nullptr);
    // The thread runs for the rest of the process; its handle is not kept.
    if (thread)
        CloseHandle(thread);
    return thread != nullptr;
}

std::int16_t keyState(std::int32_t virtualKey)
{
    return GetAsyncKeyState(virtualKey);
}

void sleepMilliseconds(std::uint32_t milliseconds)
{
    Sleep(milliseconds);
}

} // namespace veltrane::platform
