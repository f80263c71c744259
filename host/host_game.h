// Every location and function of the supported host (nfsc.exe 1.4 English)
// that the module touches, each under one name. The module reaches the host
// only through these.
#pragma once

#include <cstdint>

namespace veltrane::host {

// Data locations (little-endian).
inline constexpr std::uint32_t GameFlowState = 0xa99bbc;       ///< 4 bytes; 6 = hotkeys accepted
inline constexpr std::uint32_t RainSwitch = 0xb74d20;          ///< 1 byte; 1 on, 0 off
inline constexpr std::uint32_t FogSwitch = 0xb74d64;           ///< 1 byte; 1 on, 0 off
inline constexpr std::uint32_t StartupClearByte = 0xa798d4;    ///< 1 byte; 0 at start-up
inline constexpr std::uint32_t StartupSetByte = 0x9eaf60;      ///< 1 byte; 1 at start-up
inline constexpr std::uint32_t StartupDouble = 0xa798d8;       ///< 8 bytes; 0.25 at start-up
inline constexpr std::uint32_t ShowAllCarsSwitch = 0xa9e6c3;   ///< 1 byte; 1 if ShowAllCarsInFE
inline constexpr std::uint32_t ShowAllCarsCodeByte = 0x4ae10f; ///< 1 byte of host code; 1 if ShowAllCarsInFE
inline constexpr std::uint32_t UnlockAllSwitch = 0xa9e6c0;     ///< 1 byte; 1 if UnlockAllThings
inline constexpr std::uint32_t SkipNisSwitch = 0xa9e64e;       ///< 1 byte; 1 if SkipNIS
inline constexpr std::uint32_t SkipMovieSwitch = 0xa9e6d8;     ///< 1 byte; 1 if SkipMovie

// Function addresses; all cdecl, no result used.
inline constexpr std::uint32_t ShowHostMessageAddress = 0x65b1b0;
inline constexpr std::uint32_t DriftModeOnAAddress = 0x64c0e0;
inline constexpr std::uint32_t DriftModeOnBAddress = 0x65c8b0;
inline constexpr std::uint32_t DriftModeOffAddress = 0x65c910;
inline constexpr std::uint32_t SetCameraActionAddress = 0x48d620;
inline constexpr std::uint32_t SetHeatLevelAddress = 0x65c550;
inline constexpr std::uint32_t MusicSkipBeginAddress = 0x64c800;
inline constexpr std::uint32_t MusicSkipLicensedAddress = 0x64c7d0;
inline constexpr std::uint32_t MusicSkipCanyonAddress = 0x64c770;
inline constexpr std::uint32_t EnableAutoDriveAddress = 0x65c2c0;
inline constexpr std::uint32_t DisableAutoDriveAddress = 0x65c330;

/// Shows a zero-ended text on screen.
void showHostMessage(const char *text);
/// Drift mode on: call driftModeOnA, then driftModeOnB.
void driftModeOnA();
/// Second half of turning drift mode on.
void driftModeOnB();
/// Drift mode off.
void driftModeOff();
/// Camera action; the module passes 1 and "CDActionDebug" or "CDActionDrive".
void setCameraAction(std::int32_t mode, const char *action);
/// Heat level, a whole number from 1.0 to 10.0.
void setHeatLevel(float level);
/// First call of either music skip.
void musicSkipBegin();
/// Second call of the licensed music skip.
void musicSkipLicensed();
/// Second call of the canyon music skip.
void musicSkipCanyon();
/// Auto drive on; the module passes 1.
void enableAutoDrive(std::int32_t value);
/// Auto drive off; the module passes 1.
void disableAutoDrive(std::int32_t value);

} // namespace veltrane::host
