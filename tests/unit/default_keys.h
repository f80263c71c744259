// The hotkeys as the module binds them when no INI file says otherwise.
#pragma once

#include <cstdint>

#include "config/settings.h"

namespace veltrane {

inline constexpr std::int32_t F3 = 114, F4 = 115, F5 = 116, F6 = 117, F7 = 118, K = 75, Backspace = 8, T = 84;

/// Settings with the default key codes and the given music-skip choice.
inline Settings defaultKeys(std::int32_t musicSkipChoice = 1)
{
    Settings keys;
    keys.DriftModeKey = K;
    keys.DebugCameraKey = Backspace;
    keys.HeatDecreaseKey = F4;
    keys.HeatIncreaseKey = F5;
    keys.RainModeKey = F3;
    keys.SkipMusicKey = T;
    keys.FogModeKey = F6;
    keys.AutoDriveMode = F7;
    keys.MusicToSkip = musicSkipChoice;
    keys.MusicSkipChoice = musicSkipChoice;
    return keys;
}

} // namespace veltrane
