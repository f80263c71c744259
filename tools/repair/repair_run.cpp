/*
 * Carries out a planned list of steps through a table of injected system calls, and takes them
 * back. Going forward, each step is performed and pushed onto a record together with whatever its
 * reversal needs: old bytes, a recycled file's place, a registry value. The first failure hands
 * that record to the same undo a later Undo would use, so both share one way back. Errors travel
 * as sentences, and an empty string means success throughout.
 */
#include "tools/repair/repair_run.h"

#include "tools/system/console.h"
#include "tools/system/files.h"
#include "tools/system/system_errors.h"
#include "tools/system/wine.h"

namespace veltrane {
namespace {

// What Wine reads as "the game folder's DLL first, then its own".
constexpr const char *NativeFirst = "native,builtin";

std::string shownPath(const std::filesystem::path &path)
{
    return tool::displayPath(path);
}

// Ends a sentence the caller began: "Could not move A to B" gains a colon, the system's text and a
// full stop.
std::string because(std::error_code error)
{
    return ": " + tool::errorText(error) + ".";
}

// Callers tell success by an empty result, so a failed save that left why empty must still yield
// some words.
std::string replaceFailure(SaveOutcome outcome, const std::string &why)
{
    return outcome == SaveOutcome::Saved ? std::string()
           : why.empty()                       ? "it could not be written"
                                               : why;
}

// Makes one step; the words of its failure, or nothing.
std::string make(const RepairStep &step, const RepairActions &actions, MadeStep &made)
{
    // The step is copied in, so the record can be undone after the plan is gone.
    made.step = step;
    const std::string path = shownPath(step.path);
    switch (step.kind) {
    case RepairStep::Kind::MakeFolder:
        if (const std::error_code error = actions.makeFolder(step.path))
            return "Could not make the folder " + path + because(error);
        return {};
    case RepairStep::Kind::Move:
        if (const std::error_code error = actions.move(step.path, step.target))
            return "Could not move " + path + " to " + shownPath(step.target) + because(error);
        return {};
    case RepairStep::Kind::Recycle:
        // Kept, so that Undo can give it back whatever the Recycle Bin does with it.
        if (const std::error_code error = actions.files.read(step.path, made.bytes))
            return "Could not read " + path + " before moving it to the Recycle Bin" + because(error);
        if (const std::error_code error = actions.recycle(step.path, made.placed))
            return "Could not move " + path + " to the Recycle Bin" + because(error);
        return {};
    case RepairStep::Kind::WineOverride: {
        if (const std::error_code error = actions.files.read(step.path, made.bytes))
            return "Could not read Wine's settings in " + path + because(error);
        std::string why;
        // The new text is built from the bytes just read, not from what planning saw; made.bytes
        // keeps the old text for undo.
        const SaveOutcome outcome = replaceFileSafely(
            step.path, withNativeOverride(made.bytes, step.exe, step.dll), actions.files, why);
        if (const std::string failed = replaceFailure(outcome, why); !failed.empty())
            return "Could not change Wine's settings in " + path + ": " + failed + ".";
        return {};
    }
    case RepairStep::Kind::WineRegistry: {
        const std::optional<std::string> old = actions.readRegistry(step.registryKey, step.registryName);
        // Tells an absent value from an empty one, since both leave bytes empty.
        made.hadValue = old.has_value();
        made.bytes = old.value_or("");
        if (const std::error_code error =
                actions.writeRegistry(step.registryKey, step.registryName, std::string(NativeFirst)))
            return "Could not set Wine's DLL override for " + step.dll + " in this prefix's registry" +
                   because(error);
        return {};
    }
    }
    return {};
}

// Takes one step back; the words of its failure, or nothing.
std::string takeBack(const MadeStep &made, const RepairActions &actions)
{
    const RepairStep &step = made.step;
    const std::string path = shownPath(step.path);
    switch (step.kind) {
    case RepairStep::Kind::MakeFolder:
        if (const std::error_code error = actions.removeFolder(step.path))
            return "the folder " + path + " stays, made by the repair" + because(error);
        return {};
    case RepairStep::Kind::Move:
        if (const std::error_code error = actions.move(step.target, step.path))
            return path + " stays at " + shownPath(step.target) + because(error);
        return {};
    case RepairStep::Kind::Recycle: {
        // A restore that succeeds ends here; an unknown place or a failed restore falls through to
        // the saved bytes.
        if (!made.placed.empty() && !actions.restore(made.placed, step.path))
            return {};
        // Written back from the bytes it had, never over a file that took its name meanwhile.
        if (const std::error_code error = writeNewFileAt(step.path, made.bytes, actions.files))
            return path + " stays in the Recycle Bin (restore it from there)" + because(error);
        return {};
    }
    case RepairStep::Kind::WineOverride: {
        std::string why;
        const SaveOutcome outcome = replaceFileSafely(step.path, made.bytes, actions.files, why);
        if (const std::string failed = replaceFailure(outcome, why); !failed.empty())
            return "Wine's settings in " + path + " keep the override for " + step.dll + ": " + failed + ".";
        return {};
    }
    case RepairStep::Kind::WineRegistry: {
        // With no earlier value, nullopt makes writeRegistry remove the one the repair added,
        // rather than leave it empty.
        const std::optional<std::string> old =
            made.hadValue ? std::optional<std::string>(made.bytes) : std::nullopt;
        if (const std::error_code error = actions.writeRegistry(step.registryKey, step.registryName, old))
            return "Wine's registry keeps the override for " + step.dll + because(error);
        return {};
    }
    }
    return {};
}

} // namespace

RepairActions realRepairActions()
{
    // The order must match RepairActions' members: makeFolder and removeFolder share a signature,
    // so swapping them would still compile.
    return {tool::moveFileNoReplace, tool::moveToRecycleBin,  tool::restoreFromRecycleBin,
            tool::makeFolder,        tool::removeEmptyFolder, realFileSteps(),
            tool::userRegistryText,  tool::setUserRegistryText};
}

RepairOutcome carryOutRepair(const RepairPlan &plan, const RepairActions &actions)
{
    RepairOutcome outcome;
    for (const RepairStep &step : plan.steps) {
        MadeStep made;
        if (std::string failed = make(step, actions, made); !failed.empty()) {
            // The record holds only the steps before the failed one, which was never pushed and so
            // is not taken back.
            const RepairOutcome undone = undoRepair(outcome.record, actions);
            outcome.failed = std::move(failed);
            outcome.notUndone = undone.notUndone;
            // What could not be undone stays in the record, so a later Undo can try it again.
            outcome.record = undone.record;
            return outcome;
        }
        outcome.record.made.push_back(std::move(made));
    }
    // An empty plan also ends here, done with nothing recorded.
    outcome.done = true;
    return outcome;
}

RepairOutcome undoRepair(const RepairRecord &record, const RepairActions &actions)
{
    RepairOutcome outcome;
    // Backwards, because later steps rest on earlier ones: a file moved into a new folder must
    // leave before the folder can be removed, and settings moved onto a recycled file's name must
    // free it first.
    for (auto made = record.made.rbegin(); made != record.made.rend(); ++made)
        if (std::string failed = takeBack(*made, actions); !failed.empty()) {
            outcome.notUndone.push_back(std::move(failed));
            // Inserting at the front restores the original order: if C and then A fail out of A,
            // B, C, the record reads A, C while notUndone lists C, A.
            outcome.record.made.insert(outcome.record.made.begin(), *made);
        }
    outcome.done = outcome.notUndone.empty();
    return outcome;
}

} // namespace veltrane
