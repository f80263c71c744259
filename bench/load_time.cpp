// Times LoadLibraryA of plug-ins in one process that looks like the game to
// them: the main image's entry-point field holds the supported value, the
// game's locations lie inside this program's own image (a large zeroed
// array; the hotkey thread reads GameFlowState there, which stays 0, so no
// hotkey ever acts), and user32 is already loaded, as it is in any game.
//   veltrane_load_time PLUGIN...
// Loads each plug-in once, in the order given, and prints one line per
// plug-in: "<path> <microseconds> <result>". A plug-in cannot be unloaded
// (Veltrane's thread runs on), so each process measures each file once.
#include <cstdio>
#include <cstdint>

#include "platform/windows/windows_header.h"

namespace {

// The lowest and highest game addresses the module touches.
constexpr std::uintptr_t GameRangeStart = 0x48d620;
constexpr std::uintptr_t GameRangeEnd = 0xb74d68;
constexpr std::uint32_t SupportedEntryPoint = 0x47e926;

// Linked at 0x400000 with no relocation, this lands a little above the code
// and reaches past the game's highest address; main checks that it does.
alignas(4096) std::uint8_t gameRange[0x800000];

bool claimSupportedEntryPoint()
{
    auto *image = reinterpret_cast<std::uint8_t *>(GetModuleHandleA(nullptr));
    const auto peHeader = *reinterpret_cast<std::uint32_t *>(image + 0x3C);
    auto *entryPoint = reinterpret_cast<std::uint32_t *>(image + peHeader + 0x28);
    DWORD old = 0;
    if (!VirtualProtect(entryPoint, sizeof *entryPoint, PAGE_READWRITE, &old))
        return false;
    *entryPoint = SupportedEntryPoint;
    VirtualProtect(entryPoint, sizeof *entryPoint, old, &old);
    return true;
}

bool mapGameRange()
{
    const auto start = reinterpret_cast<std::uintptr_t>(gameRange);
    return start <= GameRangeStart && start + sizeof gameRange >= GameRangeEnd;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PLUGIN...\n", argv[0]);
        return 2;
    }
    if (!mapGameRange() || !claimSupportedEntryPoint()) {
        std::fprintf(stderr, "cannot lay out the game's address range (error %lu)\n", GetLastError());
        return 1;
    }
    GetAsyncKeyState(VK_F3); // user32 in place and initialised, as in the game

    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    for (int i = 1; i < argc; ++i) {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        HMODULE module = LoadLibraryA(argv[i]);
        QueryPerformanceCounter(&end);
        const double microseconds =
            static_cast<double>(end.QuadPart - start.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
        std::printf("%s %.1f %s\n", argv[i], microseconds, module ? "loaded" : "refused");
    }
    std::fflush(stdout);
    // Let the hotkey thread make a few passes: a fault there would end the
    // process with a non-zero status.
    Sleep(50);
    return 0;
}
