/*
 * Carries one save request through to a result, asking the player only when the model's save calls
 * for it. A file changed on disk leads to a question and perhaps a second, overwriting save; a
 * need for administrator rights leads to an offer and perhaps administratorSave. The switch then
 * turns the last outcome into the short note and, for failures not yet explained, a message
 * through questions.tell.
 */
#include "tools/settings/save_flow.h"

#include "tools/settings/settings_text.h"

namespace veltrane {

SaveResult saveAsked(SettingsModel &model, const FileSteps &steps, const SaveQuestions &questions)
{
    SaveResult result;
    std::string error;
    SaveOutcome outcome = model.save(steps, false, error);
    // Remembers the player's consent to replace the changed file, so that a save with
    // administrator rights is told of it too.
    bool overwrite = false;
    if (outcome == SaveOutcome::ChangedOnDisk) {
        if (questions.replaceChangedFile()) {
            overwrite = true;
            outcome = model.save(steps, true, error);
        } else {
            result.keptOverChange = true;
        }
    }
    // Taken after the overwriting save, which can need an administrator as well, and kept because
    // outcome may be replaced next.
    const bool offered = outcome == SaveOutcome::NeedsAdministrator;
    // Turning the offer down leaves outcome as it is and empties error; the switch knows a refusal
    // by that empty text.
    if (offered && questions.saveAsAdministrator())
        outcome = questions.administratorSave(error, overwrite);
    else if (offered)
        error.clear();
    result.outcome = outcome;
    result.note = "Not saved.";
    switch (outcome) {
    // Nothing to save counts as saved, so a caller that looks only at result.saved can go on.
    case SaveOutcome::Saved:
    case SaveOutcome::NothingToSave:
        result.saved = true;
        result.note = outcome == SaveOutcome::Saved ? "Saved." : "Nothing to save.";
        break;
    case SaveOutcome::ChangedOnDisk:
        // The administrator's copy found the file changed after all.
        if (offered)
            questions.tell(std::string("Not saved: ").append(error), Gravity::Warning);
        // Without an offer the player has just chosen not to replace the file, so no message
        // follows; keptOverChange tells the caller.
        break;
    case SaveOutcome::WouldNotLoad:
        questions.tell(
            "Not saved: Veltrane would refuse to load this file and none of its settings would work, "
            "so change each value marked \"unreadable\" first (the list of findings names its row).",
            Gravity::Error);
        break;
    case SaveOutcome::NotUtf16Editable:
        questions.tell(
            "Not saved: this file is saved as UTF-16 (\"Unicode\"), which this window cannot edit "
            "without losing text, so open it with Edit in Notepad and save it with the encoding UTF-8 "
            "or ANSI.",
            Gravity::Error);
        break;
    case SaveOutcome::NeedsAdministrator:
        // Declined: the offer said it all.
        if (error.empty()) {
            result.note = "Not saved: the folder needs administrator rights.";
            break;
        }
        // With a reason in error, it was the administrator's save that ended this way, and it is
        // reported like a failed write.
        [[fallthrough]];
    case SaveOutcome::WriteFailed:
    case SaveOutcome::ReadOnly:
    case SaveOutcome::InUse:
        // The reason is a sentence of its own: "Not saved: it is read-only: ..." read as a riddle.
        // A new file the save could not remove is named in error, and is there too.
        questions.tell(std::string("Not saved. ")
                           .append(sentence(error))
                           .append(model.leftover().empty()
                                       ? "\n\nThe file is as it was."
                                       : "\n\nThe file itself is as it was, but not its folder."),
                       Gravity::Error);
        break;
    case SaveOutcome::ElevationCancelled:
        result.note = "Not saved: the administrator's permission was not given.";
        break;
    }
    return result;
}

} // namespace veltrane
