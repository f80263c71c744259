// The thirteen values the module takes from its INI file, and the derived
// music-skip choice.
#pragma once

#include <array>
#include <cstdint>

namespace veltrane {

class ConfigFile;

/// Process-wide record filled once at start-up; fields carry their INI key names.
struct Settings {
    std::int32_t DriftModeKey = 0;    ///< [KeysConfig], default 75 (K)
    std::int32_t DebugCameraKey = 0;  ///< [KeysConfig], default 8 (Backspace)
    std::int32_t HeatDecreaseKey = 0; ///< [KeysConfig], default 115 (F4)
    std::int32_t HeatIncreaseKey = 0; ///< [KeysConfig], default 116 (F5)
    std::int32_t RainModeKey = 0;     ///< [KeysConfig], default 114 (F3)
    std::int32_t SkipMusicKey = 0;    ///< [KeysConfig], default 84 (T)
    std::int32_t FogModeKey = 0;      ///< [KeysConfig], default 117 (F6)
    std::int32_t AutoDriveMode = 0;   ///< [KeysConfig], default 118 (F7); a key code
    std::int32_t UnlockAllThings = 0; ///< [Gameplay], default 0; exactly 1 = on
    std::int32_t ShowAllCarsInFE = 0; ///< [Gameplay], default 0; exactly 1 = on
    std::int32_t SkipNIS = 0;         ///< [Gameplay], default 0; exactly 1 = on
    std::int32_t SkipMovie = 0;       ///< [Gameplay], default 0; exactly 1 = on
    std::int32_t MusicToSkip = 0;     ///< [Gameplay], default 1; 1 licensed, 2 canyon
    std::int32_t MusicSkipChoice = 0; ///< derived from MusicToSkip: 1, 2 or 0
};

/// The settings the module runs with; written only before the hotkey thread starts.
extern Settings settings;

/// One INI lookup: where the value lives, its default and its field.
struct SettingLookup {
    const char *section;
    const char *key;
    std::int32_t defaultValue;
    std::int32_t Settings::*field;
};

/// The thirteen lookups in the order start-up makes them.
extern const std::array<SettingLookup, 13> settingLookups;

/// Makes the thirteen lookups in order, storing each before the next. A
/// lookup's error propagates, leaving the later fields untouched.
void readSettings(const ConfigFile &config, Settings &target);

/// The hotkey fields in the order each pass of the hotkey thread polls them:
/// when two share a code, only the first acts, since the pass waits for the
/// key's release. The players' programs take it from here, so they need none
/// of the module's host calls to tell which of two shared keys acts.
constexpr std::array<std::int32_t Settings::*, 8> hotkeysInPollOrder()
{
    return {&Settings::RainModeKey,     &Settings::FogModeKey,      &Settings::DriftModeKey,
            &Settings::DebugCameraKey,  &Settings::HeatIncreaseKey, &Settings::HeatDecreaseKey,
            &Settings::SkipMusicKey,    &Settings::AutoDriveMode};
}

/// 1 or 2 when musicToSkip is one of those, else 0.
std::int32_t musicSkipChoiceFor(std::int32_t musicToSkip);

} // namespace veltrane
