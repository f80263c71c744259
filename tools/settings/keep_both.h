// "Keep both" for a file changed on disk while the window has changes not
// saved yet: the window's changes made again on the file as it is now, as
// veltrane-check --set makes them, apart from Win32 so that it is tested natively.
#pragma once

#include <string>
#include <vector>

#include "tools/model/settings_model.h"

namespace veltrane {

/// The INI keys of the settings the window changed: their value in
/// model.bytes() differs from the file as last loaded or saved.
std::vector<std::string> settingsChangedHere(const SettingsModel &model);

/// The INI keys of the settings whose values differ between two models.
std::vector<std::string> settingsThatDiffer(const SettingsModel &one, const SettingsModel &other);

/// Makes each setting changed in here again on onDisk (the file as it is
/// now), with the window's value; every other line stays as the file has it. False, with the reason, when one
/// cannot be made (onDisk then holds the ones made before it).
bool keepBoth(const SettingsModel &here, SettingsModel &onDisk, std::string &error);

} // namespace veltrane
