// Where the simulated host puts the game: its image, its entry point and the
// data locations the module may change.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veltrane::simulated_host {

/// The host's fixed base, the game's.
inline constexpr std::uintptr_t ImageBase = 0x400000;
/// The zero-filled .host section (host_image.cpp) that holds every game address.
inline constexpr std::uintptr_t HostImageStart = 0x401000;
inline constexpr std::uintptr_t HostImageEnd = 0xb80000;
/// The entry point the module accepts; the host claims it unless told otherwise.
inline constexpr std::uint32_t SupportedEntryPoint = 0x47e926;
inline constexpr std::uintptr_t GameFlowStateAddress = 0xa99bbc;
/// The one location inside the game's code, on an execute-read page.
inline constexpr std::uintptr_t ShowAllCarsCodeByteAddress = 0x4ae10f;
/// What the host's own locations hold before the module loads, so that a
/// store of 0 shows as a change too.
inline constexpr std::uint8_t Filler = 0xcc;

// The game's locations and functions, written out here once more rather than
// taken from the module's headers, so that a wrong address in the module
// shows up as a missing write or a crash.
/// A game data location: its name in the output, its address, its width in bytes (1, 4 or 8).
struct Location {
    const char *name;
    std::uintptr_t address;
    std::size_t width;
};

/// Every location the host watches, in the order their changes are printed.
inline constexpr Location Locations[] = {
    {"StartupClearByte", 0xa798d4, 1},
    {"StartupSetByte", 0x9eaf60, 1},
    {"StartupDouble", 0xa798d8, 8},
    {"ShowAllCarsSwitch", 0xa9e6c3, 1},
    {"ShowAllCarsCodeByte", ShowAllCarsCodeByteAddress, 1},
    {"UnlockAllSwitch", 0xa9e6c0, 1},
    {"SkipNisSwitch", 0xa9e64e, 1},
    {"SkipMovieSwitch", 0xa9e6d8, 1},
    {"RainSwitch", 0xb74d20, 1},
    {"FogSwitch", 0xb74d64, 1},
    {"GameFlowState", GameFlowStateAddress, 4},
};
inline constexpr std::size_t LocationCount = sizeof Locations / sizeof Locations[0];

} // namespace veltrane::simulated_host
