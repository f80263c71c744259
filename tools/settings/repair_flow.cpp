/*
 * Decides what the repair button offers, words the question before a repair and the note after it,
 * and works out where the window's file ends up. The functions keep no state: each answers from
 * the plan, record or outcome it is given. noticingRights wraps the system steps before a run, so
 * that the flag it sets can afterwards steer repairNote and repairAsAdministratorNext. When the
 * work then goes through administrator rights, repairNoteAsAdministrator words the result, mostly
 * by way of repairNote.
 */
#include "tools/settings/repair_flow.h"

#include <algorithm>

#include "tools/install/install_files.h"
#include "tools/system/console.h"
#include "tools/system/system_errors.h"

namespace veltrane {
namespace {

// The window's file names the plan's file in another letter case when the
// player opened it so: Windows takes both for one.
bool samePath(const std::filesystem::path &a, const std::filesystem::path &b)
{
    // lexically_normal works on the text of a path alone, so a file that has already moved away
    // can still be matched.
    return lowerCase(tool::displayPath(a.lexically_normal())) ==
           lowerCase(tool::displayPath(b.lexically_normal()));
}

std::string numbered(const std::vector<std::string> &lines, bool numbers)
{
    // Each line ends in a newline, the last one too, so a caller adds just one more for a blank
    // line. With numbers, "a" and "b" become "1. a" and "2. b".
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (numbers ? std::to_string(i + 1) + ". " : std::string("- ")) + lines[i] + "\n";
    return text;
}

// The window's first try is made without administrator rights; the console
// check makes the same repair when started as administrator.
constexpr const char *AsAdministratorInstead =
    " Windows lets only an administrator move files there: run veltrane-check --fix on this file from a "
    "Command Prompt started with \"Run as administrator\".";

} // namespace

RepairOffer repairOffer(bool installationRead, const RepairPlan &plan, const RepairRecord *undoable)
{
    // A record without any step made falls through to the plan, so Undo is not offered with
    // nothing to take back.
    if (undoable && !undoable->made.empty())
        return RepairOffer::Undo;
    return installationRead && !plan.steps.empty() ? RepairOffer::PutItRight : RepairOffer::None;
}

std::string repairCaption(RepairOffer offer)
{
    switch (offer) {
    case RepairOffer::PutItRight: return "Put it righ&t";
    case RepairOffer::Undo: return "U&ndo";
    case RepairOffer::None: break;
    }
    return {};
}

std::string repairQuestion(const RepairPlan &plan)
{
    std::vector<std::string> steps;
    for (const RepairStep &step : plan.steps)
        steps.push_back(step.words);
    std::string text = "Put the installation in " + tool::displayPath(plan.gameFolder) + " right?\n\n" +
                       numbered(steps, true) + "\n";
    // The Wine wording says "named above", so it relies on the numbered steps standing before it
    // in the text.
    if (plan.changesOutsideVeltrane())
        text += "Every step moves only Veltrane's own files, but for the change to Wine's settings named "
                "above: the one change outside Veltrane's files.";
    else
        text += "Every step moves only Veltrane's own files; nothing else in the game folder changes.";
    if (std::any_of(plan.steps.begin(), plan.steps.end(),
                    [](const RepairStep &step) { return step.kind == RepairStep::Kind::Recycle; }))
        text += " What goes to the Recycle Bin comes back with its Restore.";
    text += " Undo, offered once it is done, puts every file back.";
    if (!plan.told.empty())
        text += "\n\nOnly you can do this, as no repair does:\n" + numbered(plan.told, false);
    return text;
}

std::string repairRefusal(bool unsavedChanges)
{
    return unsavedChanges ? "Save or drop the changes made here first: the repair may move this file, and "
                            "the changes would stay behind."
                          : std::string();
}

std::filesystem::path followedAfterRepair(const RepairRecord &record, const std::filesystem::path &file)
{
    std::filesystem::path followed = file;
    // Each move is matched against where the file is by then, not where it began, so the steps
    // must run in the order made: A to B, then B to C, takes A to C.
    for (const MadeStep &made : record.made)
        if (made.step.kind == RepairStep::Kind::Move && samePath(made.step.path, followed))
            followed = made.step.target;
    return followed;
}

std::filesystem::path followedAfterUndo(const RepairRecord &record, const RepairRecord &stillMade,
                                        const std::filesystem::path &file)
{
    std::filesystem::path followed = file;
    // Backwards, as the last move has to be taken off first: after A to B and B to C, a file at C
    // goes to B and then A. Run forwards, the walk would stop at B. If the move from A to B is
    // still in stillMade, the call below brings the file from A to B again.
    for (auto made = record.made.rbegin(); made != record.made.rend(); ++made)
        if (made->step.kind == RepairStep::Kind::Move && samePath(made->step.target, followed))
            followed = made->step.path;
    // A move Undo could not take back left the file where the repair put it.
    return followedAfterRepair(stillMade, followed);
}

RepairActions noticingRights(RepairActions actions, const std::shared_ptr<bool> &lackedRights)
{
    // The flag is only ever set here, never cleared, so one refusal among many steps is
    // remembered. The shared pointer is captured by value, which keeps the flag alive as long as
    // the wrapped actions, and the error goes on to the caller unchanged.
    const auto noted = [lackedRights](std::error_code error) {
        if (error && tool::isAccessDenied(error))
            *lackedRights = true;
        return error;
    };
    // The capture copies the old function before the assignment replaces it; calling actions.move
    // inside the lambda instead would not reach the original step.
    actions.move = [move = actions.move, noted](const std::filesystem::path &from,
                                                const std::filesystem::path &to) {
        return noted(move(from, to));
    };
    actions.recycle = [recycle = actions.recycle, noted](const std::filesystem::path &file,
                                                         std::filesystem::path &placed) {
        return noted(recycle(file, placed));
    };
    actions.makeFolder = [make = actions.makeFolder, noted](const std::filesystem::path &folder) {
        return noted(make(folder));
    };
    return actions;
}

std::string repairNote(const RepairOutcome &outcome, bool undo, bool lackedRights)
{
    if (outcome.done)
        return undo ? "Undone: every file of the repair is back where it was."
                    : "Put right: " + std::to_string(outcome.record.made.size()) +
                          (outcome.record.made.size() == 1 ? " step made." : " steps made.") +
                          " Undo puts every file back while this window is open.";
    std::string note;
    // Undo returns from this branch, so the advice to run the console check as administrator is
    // added only to a stopped repair.
    if (undo) {
        note = "Not every step could be taken back:";
        for (const std::string &left : outcome.notUndone)
            note += " " + left;
        note += " Undo tries the rest again.";
        return note;
    }
    note = "The repair stopped. " + outcome.failed;
    if (outcome.notUndone.empty())
        note += " Every step made before it was taken back: every file is where it was.";
    else {
        note += " Not every step made could be taken back:";
        for (const std::string &left : outcome.notUndone)
            note += " " + left;
    }
    if (lackedRights)
        note += AsAdministratorInstead;
    return note;
}

bool repairAsAdministratorNext(const RepairOutcome &outcome, bool undo, bool lackedRights)
{
    if (!lackedRights || outcome.done)
        return false;
    // An Undo may go on half finished, as long as its record still holds steps. A repair may not:
    // a step left in place would no longer fit the plan that was shown.
    return undo ? !outcome.record.made.empty() : outcome.record.made.empty() && outcome.notUndone.empty();
}

std::string repairNoteAsAdministrator(const RepairOutcome &outcome, bool undo, bool declined)
{
    if (declined)
        return undo ? "Windows asked for an administrator's permission to move the files back, which was not "
                      "given: the files stay where the repair put them. Undo asks again."
                    : "Windows asked for an administrator's permission to move the files, which was not "
                      "given: "
                      "every file is where it was." +
                          std::string(AsAdministratorInstead);
    // A finished outcome can still carry a message in notUndone. This test comes before the plain
    // done case, which would report success and drop that message; only the first entry is shown.
    if (outcome.done && !outcome.notUndone.empty())
        return "Put right with administrator rights, but " + outcome.notUndone.front();
    if (outcome.done)
        return repairNote(outcome, undo, false) + " Made with administrator rights.";
    // lackedRights is passed as false, since advice to start as administrator makes no sense after
    // a run that had those rights.
    return repairNote(outcome, undo, false);
}

} // namespace veltrane
