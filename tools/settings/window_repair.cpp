// The repair of the installation from the settings window: Put it right,
// asked once and made with the same moves as veltrane-check --fix, then
// Undo. The window's file goes where the repair moves it, and back. Where
// Windows lets only an administrator move the files (under Program Files),
// a copy of this program started with administrator rights makes them.
#include <memory>

#include "tools/elevated/elevated_repair.h"
#include "tools/elevated/elevated_repair_start.h"
#include "tools/elevated/elevated_save.h"
#include "tools/settings/repair_flow.h"
#include "tools/settings/settings_dialog.h"
#include "tools/settings/settings_window.h"
#include "tools/system/console.h"

namespace veltrane::gui {
namespace {

// The window's changes on disk before any move: a move would leave them
// behind with the old place's name. Asked to save; refused with the reason.
bool savedFirst()
{
    if (!window.model->modified())
        return true;
    if (ask(L"This window has changes to " + window.model->path().filename().native() +
                L" not saved yet, and the repair may move the file.\n\nSave them first?",
            MB_OKCANCEL | MB_ICONQUESTION) == IDOK &&
        save())
        return true;
    const std::wstring refusal = widened(repairRefusal(true));
    window.note = window.note.empty() ? refusal : window.note + L" " + refusal;
    refresh();
    return false;
}

// The file the window shows, where the repair left it, and the
// installation read again: every line says the new verdict.
void showAfter(const RepairOutcome &outcome, const std::filesystem::path &followed, std::string note)
{
    std::string error;
    if (followed != window.model->path() && !followMovedFile(followed, error))
        note += " " + tool::displayPath(followed) + " cannot be opened here: " + error;
    readInstallationNow();
    window.note = widened(note);
    refresh();
    if (!outcome.done)
        tellRepairFailed(note);
}

void putRight()
{
    if (!savedFirst())
        return;
    // Planned from the folders as they are now: a copy moved since the last
    // read must not be moved again from where it no longer is.
    readInstallationNow();
    if (window.plan.steps.empty()) {
        window.note = L"Nothing to put right now: the installation changed since it was read.";
        refresh();
        return;
    }
    if (!askToRepair(repairQuestion(window.plan))) {
        window.note = L"Nothing was changed.";
        refresh();
        return;
    }
    const std::filesystem::path before = window.model->path();
    const auto lackedRights = std::make_shared<bool>(false);
    // The folders' changes are the repair's own, not a change to ask about.
    ++window.asking;
    RepairOutcome outcome = carryOutRepair(window.plan, noticingRights(realRepairActions(), lackedRights));
    std::string note = repairNote(outcome, false, *lackedRights);
    const bool asAdministrator = repairAsAdministratorNext(outcome, false, *lackedRights);
    if (asAdministrator) {
        // The prompt Windows shows is the only question: the player has said yes to the steps.
        const ElevatedRepairRun elevated =
            repairAsAdministrator(window.dialog, window.plan, before, thisProgram());
        outcome = elevated.outcome;
        note = repairNoteAsAdministrator(outcome, false, elevated.declined);
        if (outcome.done && !leftOutAsAdministrator(window.plan).empty())
            note += " " + leftOutAsAdministrator(window.plan);
    }
    --window.asking;
    // Steps a failure could not take back are Undo's too.
    if (!outcome.record.made.empty()) {
        window.undoable = outcome.record;
        window.undoAsAdministrator = asAdministrator;
    }
    showAfter(outcome, followedAfterRepair(outcome.record, before), note);
}

void undo()
{
    if (!savedFirst())
        return;
    const RepairRecord record = *window.undoable;
    const std::filesystem::path before = window.model->path();
    const auto lackedRights = std::make_shared<bool>(false);
    ++window.asking;
    RepairOutcome outcome;
    std::string note;
    const bool windowTries = !window.undoAsAdministrator;
    if (windowTries) {
        outcome = undoRepair(record, noticingRights(realRepairActions(), lackedRights));
        note = repairNote(outcome, true, *lackedRights);
    }
    if (!windowTries || repairAsAdministratorNext(outcome, true, *lackedRights)) {
        // What it leaves is the copy's to take back too, from its record without bytes.
        window.undoAsAdministrator = true;
        const ElevatedRepairRun elevated =
            undoAsAdministrator(window.dialog, windowTries ? outcome.record : record,
                                window.installation.gameFolder, thisProgram());
        outcome = elevated.outcome;
        note = repairNoteAsAdministrator(outcome, true, elevated.declined);
    }
    --window.asking;
    if (outcome.record.made.empty()) {
        window.undoable.reset();
        window.undoAsAdministrator = false;
    } else
        window.undoable = outcome.record;
    showAfter(outcome, followedAfterUndo(record, outcome.record, before), note);
}

} // namespace

void repairOrUndo()
{
    if (window.undoable)
        undo();
    else
        putRight();
}

} // namespace veltrane::gui
