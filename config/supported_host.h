// The one executable the module runs in, as the module checks it and as the
// players' programs look for it: both read these, so they cannot disagree.
#pragma once

#include <cstdint>

namespace veltrane {

/// AddressOfEntryPoint of the supported executable, as its PE header holds it.
inline constexpr std::uint32_t SupportedEntryPoint = 0x47e926;
/// The supported executable's file name in the game folder.
inline constexpr const char *SupportedExeName = "nfsc.exe";
/// Its size in bytes, as the error box names it.
inline constexpr std::uint32_t SupportedExeBytes = 7217152;
/// Its version as players name it.
inline constexpr const char *SupportedVersion = "1.4 English";

/// The error box shown in an unsupported host.
inline constexpr const char *UnsupportedHostText =
    "This .exe is not supported.\nPlease use v1.4 English nfsc.exe (6,88 MB (7.217.152 bytes)).";
inline constexpr const char *UnsupportedHostCaption = "Veltrane";

} // namespace veltrane
