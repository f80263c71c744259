// The library entry point's logic: the host check and the start-up call.
#pragma once

#include <cstdint>

#include "config/supported_host.h"

namespace veltrane {

/// Library notification reason codes.
inline constexpr std::uint32_t ProcessDetach = 0;
inline constexpr std::uint32_t ProcessAttach = 1;
inline constexpr std::uint32_t ThreadAttach = 2;
inline constexpr std::uint32_t ThreadDetach = 3;

/// AddressOfEntryPoint of the PE image mapped at image (e_lfanew at 0x3C,
/// then 0x28 into the PE header); relative to the image base.
std::uint32_t entryPointOf(const std::uint8_t *image);

/// What DllMain does for a reason code: on attach, refuse an unsupported
/// host with the error box, else run startUp. Returns the attach result;
/// false when startUp raised (nothing has been written then).
bool handleLibraryEvent(std::uint32_t reason);

} // namespace veltrane
