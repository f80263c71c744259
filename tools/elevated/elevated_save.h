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

/// This program's own file: the elevated copy a save or a repair starts.
std::filesystem::path thisProgram();

/// path as the elevated copy must be given it: absolute, every folder by
/// its long name, a mapped drive in its network form (the administrator's
/// session has no drive letters of the player's).
std::filesystem::path pathForElevatedCopy(const std::filesystem::path &path, std::error_code &failed);

/// Starts program with arguments through the "runas" verb (the UAC prompt)
/// and waits for it while owner paints but takes no input: its exit status.
/// Nothing when it did not start (failedToStart the system's error,
/// ERROR_CANCELLED when the player declined) or could not be followed
/// (failedToStart 0).
std::optional<DWORD> runAsAdministrator(HWND owner, const std::filesystem::path &program,
                                        const std::vector<std::string> &arguments, DWORD &failedToStart);

/// The elevated half: when the arguments ask for it, makes the save and returns the exit status; nullopt for
/// a normal start.
std::optional<int> elevatedSaveFromArguments(const std::vector<std::string> &arguments);

} // namespace veltrane::gui
