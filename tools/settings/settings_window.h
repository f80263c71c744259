// The settings window over one model: the eight hotkeys, the four switches,
// the music choice and the file's findings, refreshed after every change.
#pragma once

#include "tools/model/settings_model.h"
#include "tools/settings/win32.h"

namespace veltrane::gui {

/// Shows the window over a loaded model and runs it until the player
/// closes it. Returns the program's exit status.
int runSettingsWindow(HINSTANCE instance, SettingsModel &model);

/// UTF-8 text (the tools' own) as the wide text the window shows.
std::wstring widened(std::string_view text);

} // namespace veltrane::gui
