// Times LoadLibraryA of plug-ins in one process that looks like the game to
// them: the main image's entry-point field holds the supported value, the
// game's locations lie inside this program's own image (a large zeroed
// array; the hotkey thread reads GameFlowState there, which stays 0, so no
// hotkey ever acts), and user32 is already loaded, as it is in any game.
//   veltrane_load_time [--idle SECONDS] PLUGIN...
// Loads each plug-in once, in the order given, and prints one line per
// plug-in: "<path> <microseconds> <result>". A plug-in cannot be unloaded
// (Veltrane's thread runs on), so each process measures each file once.
// With --idle it then sleeps that long and prints "idle <seconds> cpu
// <percent of one core>": the process's CPU time over that window, which is
// the plug-ins' threads' alone.
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

std::uint64_t processCpu100ns()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ticks = [](const FILETIME &time) {
        return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return ticks(kernel) + ticks(user);
}

int main(int argc, char **argv)
{
    int first = 1;
    DWORD idleSeconds = 0;
    if (argc > 2 && std::strcmp(argv[1], "--idle") == 0) {
        idleSeconds = static_cast<DWORD>(std::atoi(argv[2]));
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [--idle SECONDS] PLUGIN...\n", argv[0]);
        return 2;
    }
    if (!mapGameRange() || !claimSupportedEntryPoint()) {
        std::fprintf(stderr, "cannot lay out the game's address range (error %lu)\n", GetLastError());
        return 1;
    }
    GetAsyncKeyState(VK_F3); // user32 in place and initialised, as in the game

    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    for (int i = first; i < argc; ++i) {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        HMODULE module = LoadLibraryA(argv[i]);
        QueryPerformanceCounter(&end);
        const double microseconds =
            static_cast<double>(end.QuadPart - start.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
        std::printf("%s %.1f %s\n", argv[i], microseconds, module ? "loaded" : "refused");
    }
    std::fflush(stdout);
    if (idleSeconds > 0) {
        Sleep(1000); // past the start of the threads
        const std::uint64_t cpuBefore = processCpu100ns();
        const ULONGLONG wallBefore = GetTickCount64();
        Sleep(idleSeconds * 1000);
        const double cpuSeconds = static_cast<double>(processCpu100ns() - cpuBefore) / 1e7;
        const double wallSeconds = static_cast<double>(GetTickCount64() - wallBefore) / 1e3;
        std::printf("idle %.2f cpu %.4f\n", wallSeconds, 100.0 * cpuSeconds / wallSeconds);
    }
    // Let the hotkey thread make a few passes: a fault there would end the
    // process with a non-zero status.
    Sleep(50);
    return 0;
}
