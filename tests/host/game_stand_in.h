// The game as the module meets it inside the simulated host: the data
// locations and function addresses of game_layout.h in the host's own image,
// the claimed entry point, and the host's hooks into user32 and the module.
#pragma once

#include <cstdint>

#include "platform/windows/windows_header.h"

namespace veltrane::simulated_host {

/// A function's address as a plain number, for jumps and import slots.
template <typename Function> std::uintptr_t addressOf(Function *function)
{
    return reinterpret_cast<std::uintptr_t>(function);
}

/// Lays out the game: filled locations, the function jumps, the code page
/// execute-read, the entry point and GameFlowState; MessageBoxA is captured
/// from then on. Ends the host (fail) when the image is not laid out as the game's.
void prepareGame(std::uint32_t entryPoint, std::int32_t state);

/// Stores GameFlowState, which is not shown as a change of the module's.
void setGameFlowState(std::int32_t value);

/// Points the module's import of original at replacement; false when it has none.
bool redirectImport(HMODULE module, std::uintptr_t original, std::uintptr_t replacement);

/// The protection of the page that holds ShowAllCarsCodeByte, by name ("execute-read").
const char *codePageProtection();

} // namespace veltrane::simulated_host
