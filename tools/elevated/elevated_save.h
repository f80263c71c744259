// Saving where the window may not write, as under Program Files: the same
// save, made by a copy of this program started with administrator rights.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/windows_header.h"
#include "tools/model/settings_model.h"

namespace veltrane::gui {

/// Saves model's bytes over its file through an elevated copy of this program; waits for it and
/// returns its outcome (the model then knows the file as saved), with the reason in error.
/// With overwriteChanged, the copy saves over the file as it is on disk now, whatever the
/// model read; otherwise it refuses a file changed since (ChangedOnDisk).
SaveOutcome saveAsAdministrator(HWND owner, SettingsModel &model, std::string &error,
                                bool overwriteChanged = false);

/// The same with another program as the elevated copy (a test names veltrane-settings.exe).
SaveOutcome saveAsAdministrator(HWND owner, SettingsModel &model, std::string &error, bool overwriteChanged,
                                const std::filesystem::path &program);

/// The elevated half: when the arguments ask for it, makes the save and returns the exit status; nullopt for
/// a normal start.
std::optional<int> elevatedSaveFromArguments(const std::vector<std::string> &arguments);

} // namespace veltrane::gui
