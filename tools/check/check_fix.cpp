/*
 * Shows an installation and the plan to put it right, gets the player's consent and carries the
 * plan out. Both installation and path are input and output: after an attempt the game folder is
 * read again, and path names the file to check from then on. The result is false when nothing was
 * attempted, which leaves both as they came in, and true after an attempt, even one that stopped
 * part way.
 */
#include "tools/check/check_fix.h"

#include <algorithm>

#include "tools/check/check_report.h"
#include "tools/install/install_words.h"
#include "tools/system/console.h"

namespace veltrane {

bool repairFirst(std::ostream &out, Installation &installation, std::filesystem::path &path, bool yes,
                 const FixHooks &hooks)
{
    printInstallation(out, installation);
    const WineFacts wine = systemWine();
    const RepairPlan plan = planRepair(installation, wine);
    if (installation.state == InstallState::NoGame) {
        out << wrapped(
                   "Nothing to repair: no game around " + tool::displayPath(installation.gameFolder) + ".", 0)
            << "\n";
        return false;
    }
    // An empty plan does not return yet: what only the player can do is still listed first.
    if (plan.steps.empty())
        out << wrapped("Nothing in " + tool::displayPath(installation.gameFolder) +
                           " that moving Veltrane's files would put right.",
                       0);
    else {
        out << wrapped("The repair, in " + tool::displayPath(installation.gameFolder) + ":", 0);
        for (std::size_t i = 0; i < plan.steps.size(); ++i)
            out << wrapped(std::to_string(i + 1) + ". " + plan.steps[i].words, 2);
        const bool recycles = std::any_of(plan.steps.begin(), plan.steps.end(), [](const RepairStep &step) {
            return step.kind == RepairStep::Kind::Recycle;
        });
        out << wrapped(
            "It moves only Veltrane's own files" +
                std::string(plan.changesOutsideVeltrane() ? ", but for Wine's setting named above" : "") +
                (recycles ? "; what goes to the Recycle Bin comes back with its Restore." : "."),
            0);
    }
    if (!plan.told.empty()) {
        out << wrapped(
            "Only you can do this" + std::string(plan.steps.empty() ? ":" : ", as no repair does:"), 0);
        for (const std::string &told : plan.told)
            out << wrapped("- " + told, 2);
    }
    out << "\n";
    if (plan.steps.empty())
        return false;
    // With yes the question is never put. An unset ask counts as a no and must be tested first,
    // since calling an empty std::function throws.
    if (!yes && !(hooks.ask && hooks.ask("Put it right? Type y and press Enter to go ahead: "))) {
        out << wrapped("Nothing was changed.", 0) << "\n";
        return false;
    }
    const RepairOutcome outcome = carryOutRepair(plan, hooks.actions);
    // A stopped repair also goes on to the new reading below, because steps that could not be
    // taken back leave the folder changed.
    if (!outcome.done) {
        out << wrapped("The repair stopped. " + outcome.failed, 0);
        if (outcome.notUndone.empty())
            out << wrapped("Every step made before it was taken back: every file is where it was.", 0);
        else {
            out << wrapped("Not every step made could be taken back:", 0);
            for (const std::string &left : outcome.notUndone)
                out << wrapped("- " + left, 2);
        }
        out << "\n";
    } else {
        out << wrapped("Done: " + std::to_string(plan.steps.size()) +
                           (plan.steps.size() == 1 ? " step." : " steps."),
                       0)
            << "\n";
        // The file checked is where the repair put it.
        for (const MadeStep &made : outcome.record.made)
            if (made.step.kind == RepairStep::Kind::Move && made.step.path == installation.checkedIni)
                path = made.step.target;
    }
    // Taken from the old reading, which the next statement overwrites. It keeps a file the player
    // named as the one checked; with only a folder given, path follows whichever file the new
    // reading says Veltrane reads.
    const bool givenFile = !installation.checkedIni.empty();
    installation =
        readInstallation(installation.gameFolder, givenFile ? path : std::filesystem::path(), wine);
    if (!givenFile && !installation.iniRead.empty())
        path = installation.iniRead;
    return true;
}

} // namespace veltrane
