/*
 * Builds the game inside the host's own image and notes what the module does to it. prepareGame
 * has to run before the module is loaded: it fills the watched locations, writes a jump at each
 * game function's address and at MessageBoxA, and sets the claimed entry point. A call from the
 * module then lands in a small function here that notes it as text. Once the module is loaded,
 * redirectImport can reroute one of its imports and codePageProtection reads back how the code
 * page is protected.
 */
#include "tests/host/game_stand_in.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/host/game_layout.h"
#include "tests/host/host_text.h"
#include "tests/host/module_record.h"

extern "C" unsigned char hostImage[];

namespace veltrane::simulated_host {
namespace {

// The game's functions: each address gets a jump to one of these, which have
// the same cdecl signature.
void __cdecl showHostMessage(const char *text)
{
    noteCall("showHostMessage(" + quoted(text) + ")");
}
void __cdecl driftModeOnA()
{
    noteCall("driftModeOnA()");
}
void __cdecl driftModeOnB()
{
    noteCall("driftModeOnB()");
}
void __cdecl driftModeOff()
{
    noteCall("driftModeOff()");
}
void __cdecl setCameraAction(std::int32_t mode, const char *action)
{
    noteCall(format("setCameraAction(%ld, ", static_cast<long>(mode)) + quoted(action) + ")");
}
void __cdecl setHeatLevel(float level)
{
    noteCall(format("setHeatLevel(%.1f)", static_cast<double>(level)));
}
void __cdecl musicSkipBegin()
{
    noteCall("musicSkipBegin()");
}
void __cdecl musicSkipLicensed()
{
    noteCall("musicSkipLicensed()");
}
void __cdecl musicSkipCanyon()
{
    noteCall("musicSkipCanyon()");
}
void __cdecl enableAutoDrive(std::int32_t value)
{
    noteCall(format("enableAutoDrive(%ld)", static_cast<long>(value)));
}
void __cdecl disableAutoDrive(std::int32_t value)
{
    noteCall(format("disableAutoDrive(%ld)", static_cast<long>(value)));
}

// A jump, unlike a call, leaves the module's arguments and return address in place, so the
// recorder reads them as the game's function would and returns straight to the module.
struct GameFunction {
    std::uintptr_t address;
    std::uintptr_t recorder;
};

// Neighbouring addresses are at least 48 bytes apart (0x64c7d0 to 0x64c800), so a jump of at most
// 12 bytes never runs into the next one.
const GameFunction GameFunctions[] = {
    {0x65b1b0, addressOf(showHostMessage)},  {0x64c0e0, addressOf(driftModeOnA)},
    {0x65c8b0, addressOf(driftModeOnB)},     {0x65c910, addressOf(driftModeOff)},
    {0x48d620, addressOf(setCameraAction)},  {0x65c550, addressOf(setHeatLevel)},
    {0x64c800, addressOf(musicSkipBegin)},   {0x64c7d0, addressOf(musicSkipLicensed)},
    {0x64c770, addressOf(musicSkipCanyon)},  {0x65c2c0, addressOf(enableAutoDrive)},
    {0x65c330, addressOf(disableAutoDrive)},
};

/// Writes a jump to target at address, whatever the page's protection: "jmp
/// rel32" where the distance fits in 32 bits, else (64-bit, where system DLLs
/// lie far above the host) "mov rax, target; jmp rax", which only the
/// function's own first bytes can hold.
void writeJump(std::uintptr_t address, std::uintptr_t target)
{
    unsigned char code[12] = {};
    std::size_t size = 5;
    // rel32 counts from the end of the 5-byte jump: from 0x65b1b0 to a target at 0x65b200 it is
    // 0x65b200 - 0x65b1b5 = 0x4b. Both sides are widened to 64 bits so that a distance too large
    // for the short form is seen, not wrapped.
    const auto distance = static_cast<std::int64_t>(target) - static_cast<std::int64_t>(address + 5);
    if (distance >= INT32_MIN && distance <= INT32_MAX) {
        const auto relative = static_cast<std::int32_t>(distance);
        code[0] = 0xe9;
        std::memcpy(code + 1, &relative, sizeof relative);
    } else {
        // The 8-byte target fills code[2] to code[9], and the jump through rax follows at
        // code[10]. The Windows x64 convention passes no argument in rax, so it is free to
        // overwrite.
        const auto absolute = static_cast<std::uint64_t>(target);
        code[0] = 0x48;
        code[1] = 0xb8;
        std::memcpy(code + 2, &absolute, sizeof absolute);
        code[10] = 0xff;
        code[11] = 0xe0;
        size = 12;
    }
    void *at = reinterpret_cast<void *>(address);
    DWORD old = 0;
    if (!VirtualProtect(at, size, PAGE_EXECUTE_READWRITE, &old))
        fail(format("cannot write code at 0x%llx", static_cast<unsigned long long>(address)));
    std::memcpy(at, code, size);
    VirtualProtect(at, size, old, &old);
    // Windows asks for this after code is changed in memory, since the processor may still hold
    // the old instructions.
    FlushInstructionCache(GetCurrentProcess(), at, size);
}

// The module's error box is shown inside LoadLibrary, so user32's
// MessageBoxA itself jumps here: the box is noted, and nobody has to close it.
int WINAPI captureMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
    // Both lines are added under one lock, so that they stay together in the record.
    RecordLock lock;
    record.boxes.push_back(format("box: caption %s, style %u, owner %s", quoted(caption).c_str(), style,
                                  owner ? "a window" : "none"));
    // The text is joined on rather than passed through format, which would cut a long message at
    // 511 characters.
    record.boxes.push_back("     text " + quoted(text));
    return IDOK;
}

// The value is an offset from the image base: 0x47e926 claims the address 0x87e926. Windows has
// already started the host by its real entry point, so only code that reads the header later sees
// the change.
void setEntryPoint(std::uint32_t value)
{
    auto *base = reinterpret_cast<std::uint8_t *>(GetModuleHandleA(nullptr));
    std::uint32_t peHeader;
    std::memcpy(&peHeader, base + 0x3c, sizeof peHeader);
    DWORD old = 0;
    if (!VirtualProtect(base, 0x1000, PAGE_READWRITE, &old))
        fail("cannot make the PE header writable");
    // The field lies past the PE signature (4 bytes) and the file header (20), 16 bytes into the
    // optional header: 4 + 20 + 16 = 0x28, for 32-bit and 64-bit images alike.
    std::memcpy(base + peHeader + 0x28, &value, sizeof value);
    VirtualProtect(base, 0x1000, old, &old);
}

const char *protectionName(DWORD protection)
{
    // The low byte holds the basic protection; flags such as PAGE_GUARD (0x100) lie above it and
    // would keep every case from matching.
    switch (protection & 0xff) {
    case PAGE_NOACCESS: return "no access";
    case PAGE_READONLY: return "read-only";
    case PAGE_READWRITE: return "read-write";
    case PAGE_WRITECOPY: return "write-copy";
    case PAGE_EXECUTE: return "execute";
    case PAGE_EXECUTE_READ: return "execute-read";
    case PAGE_EXECUTE_READWRITE: return "execute-read-write";
    case PAGE_EXECUTE_WRITECOPY: return "execute-write-copy";
    default: return "unknown";
    }
}

} // namespace

void prepareGame(std::uint32_t entryPoint, std::int32_t state)
{
    if (reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr)) != ImageBase ||
        reinterpret_cast<std::uintptr_t>(hostImage) != HostImageStart)
        fail("the host image is not laid out at 0x400000 with .host at 0x401000");
    DWORD old = 0;
    if (!VirtualProtect(hostImage, HostImageEnd - HostImageStart, PAGE_EXECUTE_READWRITE, &old))
        fail("cannot make the game's section writable");
    for (const Location &location : Locations)
        std::memset(reinterpret_cast<void *>(location.address), Filler, location.width);
    for (const GameFunction &function : GameFunctions)
        writeJump(function.address, function.recorder);
    // This has to follow the fill and the jumps, since a plain store to the page faults from here
    // on. It covers the whole page, 0x4ae000 to 0x4aefff, which holds no other location and no
    // function.
    if (!VirtualProtect(reinterpret_cast<void *>(ShowAllCarsCodeByteAddress), 1, PAGE_EXECUTE_READ, &old))
        fail("cannot make the game's code page execute-read");
    setEntryPoint(entryPoint);
    setGameFlowState(state);

    const auto messageBox =
        reinterpret_cast<std::uintptr_t>(GetProcAddress(GetModuleHandleA("user32.dll"), "MessageBoxA"));
    if (!messageBox)
        fail("user32 has no MessageBoxA");
    writeJump(messageBox, addressOf(captureMessageBox));
}

void setGameFlowState(std::int32_t value)
{
    *reinterpret_cast<volatile std::int32_t *>(GameFlowStateAddress) = value;
    // Without this the host's own store would count as a change made by the module.
    acceptCurrentContents();
}

// Finds the slot by the address the system loader resolved into it, not by name, so original must
// be that same address. The first match is replaced and the search ends there.
bool redirectImport(HMODULE module, std::uintptr_t original, std::uintptr_t replacement)
{
    // The headers and thunks of this program's own width, which is the module's.
    auto *base = reinterpret_cast<std::uint8_t *>(module);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return false;
    // Both lists end with a zero entry: a descriptor without a Name, and a thunk without a
    // Function.
    for (auto *library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
         library->Name; ++library) {
        for (auto *slot = reinterpret_cast<IMAGE_THUNK_DATA *>(base + library->FirstThunk);
             slot->u1.Function; ++slot) {
            if (slot->u1.Function != original)
                continue;
            DWORD old = 0;
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &old);
            // The pointer is swapped in one step, so a module thread calling through the slot
            // meanwhile gets either the old function or the new one.
            InterlockedExchangePointer(reinterpret_cast<void *volatile *>(&slot->u1.Function),
                                       reinterpret_cast<void *>(replacement));
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, old, &old);
            return true;
        }
    }
    return false;
}

// Asks the system on each call, so a page the module has left writable shows as such.
const char *codePageProtection()
{
    MEMORY_BASIC_INFORMATION page = {};
    VirtualQuery(reinterpret_cast<void *>(ShowAllCarsCodeByteAddress), &page, sizeof page);
    return protectionName(page.Protect);
}

} // namespace veltrane::simulated_host
