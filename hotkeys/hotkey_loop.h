// The hotkey service: a thread that polls eight keys every 10 ms and, while
// the host's GameFlowState reads 6, turns each press into host writes and calls.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace veltrane {

struct Settings;

/// What the hotkey thread remembers between passes; only that thread touches it.
struct ToggleState {
    bool rainEnabled = false;
    bool fogEnabled = false;
    bool driftModeActive = false;
    bool debugCameraActive = false;
    bool autoDriveEnabled = false;
    float heatLevel = 1.0f;         ///< last level sent; whole number, 1..10
    std::int32_t lastFlowState = 0; ///< GameFlowState as read at the start of this pass
};

/// The state the running thread uses.
extern ToggleState toggleState;

/// GameFlowState value in which hotkeys are accepted.
inline constexpr std::int32_t HotkeysAcceptedState = 6;

/// One pass: sleep 10 ms, read GameFlowState once, then for each hotkey in
/// order act on a held key when the reading is 6 and wait for its release.
void runHotkeyPass(const Settings &keys, ToggleState &state);

/// The thread procedure: runs passes over the global settings forever.
platform::ThreadResult VELTRANE_STDCALL hotkeyThread(void *unused);

} // namespace veltrane
