// What Save does in the settings window, apart from Win32: the save, the
// questions it asks on the way and what the window says after it. The
// questions are passed in, so that a test answers them natively.
#pragma once

#include <functional>
#include <string>

#include "tools/model/settings_model.h"
#include "tools/system/safe_replace.h"

namespace veltrane {

/// How grave a message that only needs OK is.
enum class Gravity { Warning, Error };

/// The questions Save may ask, and the save made by an elevated copy.
struct SaveQuestions {
    /// The file changed on disk since it was read: true to replace it anyway.
    std::function<bool()> replaceChangedFile;
    /// Windows refused the write for lack of rights: true to save as administrator.
    std::function<bool()> saveAsAdministrator;
    /// The save made as administrator, over a changed file when overwrite is set.
    std::function<SaveOutcome(std::string &error, bool overwrite)> administratorSave;
    /// A message with only OK.
    std::function<void(const std::string &text, Gravity gravity)> tell;
};

/// What came of one Save.
struct SaveResult {
    SaveOutcome outcome = SaveOutcome::NothingToSave;
    /// The file on disk now holds what the window shows.
    bool saved = false;
    /// The player chose the changes made here over the file changed on disk.
    bool keptOverChange = false;
    /// The note the window shows before its verdict.
    std::string note;
};

/// Saves model through steps, asking questions on the way as a player is asked.
SaveResult saveAsked(SettingsModel &model, const FileSteps &steps, const SaveQuestions &questions);

} // namespace veltrane
