/*
 * Carries a repair or its Undo from the window to a copy of the program running as administrator,
 * and turns what comes back into a RepairOutcome. repairAsAdministrator and undoAsAdministrator
 * each fill a RepairHandOver and meet in run, which passes paths and the digest as arguments and
 * the records through files in the temp folder. elevatedRepairFromArguments is the other end,
 * which acts on those arguments in the started copy.
 */
#include "tools/elevated/elevated_repair_start.h"

#include "tools/elevated/elevated_repair.h"
#include "tools/elevated/elevated_save.h"
#include "tools/system/console.h"
#include "tools/system/safe_replace.h"
#include "tools/system/system_errors.h"

namespace veltrane::gui {
namespace {

std::filesystem::path tempFolder()
{
    std::wstring temp(MAX_PATH + 1, L'\0');
    const DWORD length = GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
    // GetTempPathW returns 0 on failure and the size it needs when the buffer is too small, so
    // with 261 characters a return of 300 gives an empty path, not a cut one.
    temp.resize(length < temp.size() ? length : 0);
    return temp;
}

// A name in the player's temp folder nobody has now, for the copy to make
// its result under: the copy makes it new, never over a file.
std::error_code freshName(const std::filesystem::path &folder, std::filesystem::path &name)
{
    if (const std::error_code failed = writeNewFile(folder, "veltrane-repair", "", name))
        return failed;
    std::error_code failed;
    // A file already gone is no error here, so failed is set only when the name could not be
    // freed.
    std::filesystem::remove(name, failed);
    return failed;
}

// For an Undo, stillMade is the whole record, so the caller keeps the steps it has yet to take
// back; for a repair it is empty.
ElevatedRepairRun notStarted(const std::string &why, const RepairRecord &stillMade)
{
    ElevatedRepairRun run;
    run.outcome.failed = why;
    run.outcome.record = stillMade;
    return run;
}

// Starts the copy with handOver, waits, and reads back what it says is still made.
ElevatedRepairRun run(HWND owner, RepairHandOver handOver, const RepairRecord &handedOver,
                      const std::filesystem::path &program)
{
    const std::filesystem::path temp = tempFolder();
    if (const std::error_code failed = freshName(temp, handOver.result))
        return notStarted(
            "Could not hand the repair over to the administrator's copy: " + tool::errorText(failed) + ".",
            handedOver);
    if (handOver.undo) {
        if (const std::error_code failed =
                writeNewFile(temp, "veltrane-record", recordText(handedOver), handOver.record))
            return notStarted(
                "Could not hand the Undo over to the administrator's copy: " + tool::errorText(failed) + ".",
                handedOver);
    }
    ElevatedRepairRun result;
    DWORD failedToStart = 0;
    // Blocks until the copy has ended, so the record file must exist before this call and can be
    // removed right after it.
    const std::optional<DWORD> status =
        runAsAdministrator(owner, program, repairHandOverArguments(handOver), failedToStart);
    std::error_code ignored;
    if (handOver.undo)
        std::filesystem::remove(handOver.record, ignored);
    if (!status) {
        // No status with failedToStart at 0 means the start succeeded but gave no process to wait
        // for, so files may have moved.
        result.declined = failedToStart == ERROR_CANCELLED;
        result.outcome.record = handedOver;
        result.outcome.failed =
            result.declined ? "The administrator's permission was not given."
            : failedToStart == 0
                ? "Could not follow the administrator's copy of this program; look at the folder before "
                  "going on."
                : "Could not start this program as administrator: " +
                      tool::errorText({static_cast<int>(failedToStart), std::system_category()}) + ".";
        return result;
    }
    std::string text;
    std::optional<RepairRecord> left;
    // left stays empty when the file is missing or parseRecord rejects its text;
    // outcomeOfElevatedRepair then has the status and handedOver to go by.
    if (readFileBytes(handOver.result, text))
        left = parseRecord(text);
    std::filesystem::remove(handOver.result, ignored);
    result.outcome = outcomeOfElevatedRepair(static_cast<int>(*status), handOver.undo, left, handedOver);
    return result;
}

} // namespace

ElevatedRepairRun repairAsAdministrator(HWND owner, const RepairPlan &plan, const std::filesystem::path &ini,
                                        const std::filesystem::path &program)
{
    RepairHandOver handOver;
    std::error_code failed;
    handOver.from = pathForElevatedCopy(ini, failed);
    // Only a failure to make the path absolute lands here; a long or network form that cannot be
    // found leaves the path as it was.
    if (failed)
        return notStarted("Cannot find the full path of " + tool::displayPath(ini) + ".", {});
    handOver.digest = planDigest(plan);
    return run(owner, handOver, {}, program);
}

ElevatedRepairRun undoAsAdministrator(HWND owner, const RepairRecord &record,
                                      const std::filesystem::path &gameFolder,
                                      const std::filesystem::path &program)
{
    RepairHandOver handOver;
    handOver.undo = true;
    std::error_code failed;
    handOver.from = pathForElevatedCopy(gameFolder, failed);
    if (failed)
        return notStarted("Cannot find the full path of " + tool::displayPath(gameFolder) + ".", record);
    return run(owner, handOver, record, program);
}

std::optional<int> elevatedRepairFromArguments(const std::vector<std::string> &arguments)
{
    return elevatedRepairExitStatus(arguments, elevatedRepairActions());
}

} // namespace veltrane::gui
