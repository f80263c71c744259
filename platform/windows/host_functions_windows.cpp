// The host's functions, called at their fixed addresses with the cdecl
// convention (arguments pushed right to left, removed by the caller).
#include "host/host_game.h"

#include <cstdint>

namespace veltrane::host {
namespace {

template <typename... Arguments>
void callAt(std::uint32_t address, Arguments... arguments)
{
    using Function = void(__cdecl *)(Arguments...);
    reinterpret_cast<Function>(static_cast<std::uintptr_t>(address))(arguments...);
}

} // namespace

void showHostMessage(const char *text) { callAt(ShowHostMessageAddress, text); }
void driftModeOnA() { callAt(DriftModeOnAAddress); }
void driftModeOnB() { callAt(DriftModeOnBAddress); }
void driftModeOff() { callAt(DriftModeOffAddress); }
void setCameraAction(std::int32_t mode, const char *action) { callAt(SetCameraActionAddress, mode, action); }
void setHeatLevel(float level) { callAt(SetHeatLevelAddress, level); }
void musicSkipBegin() { callAt(MusicSkipBeginAddress); }
void musicSkipLicensed() { callAt(MusicSkipLicensedAddress); }
void musicSkipCanyon() { callAt(MusicSkipCanyonAddress); }
void enableAutoDrive(std::int32_t value) { callAt(EnableAutoDriveAddress, value); }
void disableAutoDrive(std::int32_t value) { callAt(DisableAutoDriveAddress, value); }

} // namespace veltrane::host
