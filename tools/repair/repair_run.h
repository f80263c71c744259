// Carrying out a repair plan, and Undo: each step made is recorded with what
// takes it back, so a step that fails undoes those before it, and Undo puts
// every file back where it was, byte for byte. A repair never leaves two
// copies where there was one, nor none where one ran: copies move by rename,
// and a failure takes every step back.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "tools/repair/repair_plan.h"
#include "tools/system/safe_replace.h"

namespace veltrane {

/// The system's moves a repair makes; a test swaps one for one that fails.
struct RepairActions {
    std::function<std::error_code(const std::filesystem::path &from, const std::filesystem::path &to)> move;
    std::function<std::error_code(const std::filesystem::path &file, std::filesystem::path &placed)> recycle;
    std::function<std::error_code(const std::filesystem::path &placed, const std::filesystem::path &original)>
        restore;
    std::function<std::error_code(const std::filesystem::path &)> makeFolder;
    std::function<std::error_code(const std::filesystem::path &)> removeFolder;
    FileSteps files; ///< the safe replace, for the registry file and for files written back
    std::function<std::optional<std::string>(const std::string &key, const std::string &name)> readRegistry;
    /// Sets the value, or removes it (no value).
    std::function<std::error_code(const std::string &key, const std::string &name,
                                  const std::optional<std::string> &value)>
        writeRegistry;
};

/// The system's own.
RepairActions realRepairActions();

/// One step made, with what takes it back.
struct MadeStep {
    RepairStep step;
    std::filesystem::path placed; ///< Recycle: where the file went, when the system said
    std::string bytes;            ///< Recycle: the file's bytes; WineOverride: user.reg's old text;
                                  ///< WineRegistry: the value's old text
    bool hadValue = false;        ///< WineRegistry: the value was there before
};

/// What a repair did, in order: all Undo needs.
struct RepairRecord {
    std::vector<MadeStep> made;
};

/// How a repair, or its Undo, ended.
struct RepairOutcome {
    bool done = false;                  ///< every step made
    std::string failed;                 ///< the step that failed and why, in players' words
    std::vector<std::string> notUndone; ///< steps left made after a failure, each with why
    RepairRecord record;                ///< the steps made (none after a failure fully undone)
};

/// Makes the plan's steps in order; the first that fails stops it, and the
/// steps made before it are undone.
RepairOutcome carryOutRepair(const RepairPlan &plan, const RepairActions &actions = realRepairActions());

/// Takes every step of record back, the last first; a step that cannot be
/// taken back is named in notUndone, and the others are still tried.
RepairOutcome undoRepair(const RepairRecord &record, const RepairActions &actions = realRepairActions());

} // namespace veltrane
