// Which file the window edits: the one named, or the player's choice when
// it is missing or cannot be read.
#pragma once

#include <filesystem>
#include <optional>

#include "tools/model/settings_model.h"
#include "tools/settings/win32.h"

namespace veltrane::gui {

/// Loads path into model. When there is no such file, offers to create it
/// from the sample or to pick another; when it cannot be read, to pick
/// another. False when the player gives up.
bool openSettingsFile(HWND owner, std::filesystem::path path, SettingsModel &model);

/// Asks for an INI file, starting in folder; nothing when cancelled.
std::optional<std::filesystem::path> pickIniFile(HWND owner, const std::filesystem::path &folder);

} // namespace veltrane::gui
