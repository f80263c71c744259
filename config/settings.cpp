/*
 * Fills a Settings record from the INI file through one table, whose rows pair a section, key and
 * default with the member that receives the number. MusicSkipChoice has no row, so readSettings
 * leaves it alone; musicSkipChoiceFor derives it from MusicToSkip as a separate step.
 */
#include "config/settings.h"

#include "config/config_file.h"

namespace veltrane {

Settings settings;

const std::array<SettingLookup, 13> settingLookups = {{
    {"KeysConfig", "DriftModeKey", 75, &Settings::DriftModeKey},
    {"KeysConfig", "DebugCameraKey", 8, &Settings::DebugCameraKey},
    {"KeysConfig", "HeatDecreaseKey", 115, &Settings::HeatDecreaseKey},
    {"KeysConfig", "HeatIncreaseKey", 116, &Settings::HeatIncreaseKey},
    {"KeysConfig", "RainModeKey", 114, &Settings::RainModeKey},
    {"KeysConfig", "SkipMusicKey", 84, &Settings::SkipMusicKey},
    {"KeysConfig", "FogModeKey", 117, &Settings::FogModeKey},
    {"KeysConfig", "AutoDriveMode", 118, &Settings::AutoDriveMode},
    {"Gameplay", "UnlockAllThings", 0, &Settings::UnlockAllThings},
    {"Gameplay", "ShowAllCarsInFE", 0, &Settings::ShowAllCarsInFE},
    {"Gameplay", "SkipNIS", 0, &Settings::SkipNIS},
    {"Gameplay", "SkipMovie", 0, &Settings::SkipMovie},
    {"Gameplay", "MusicToSkip", 1, &Settings::MusicToSkip},
}};

void readSettings(const ConfigFile &config, Settings &target)
{
    for (const SettingLookup &lookup : settingLookups)
        target.*lookup.field = config.getInt(lookup.section, lookup.key, lookup.defaultValue);
}

std::int32_t musicSkipChoiceFor(std::int32_t musicToSkip)
{
    // An input such as 3 or -1 gives 0, for which the hotkey loop's skipMusic makes no call and
    // shows no message.
    return (musicToSkip == 1 || musicToSkip == 2) ? musicToSkip : 0;
}

} // namespace veltrane
