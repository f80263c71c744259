// The repair, and its Undo, made by an elevated copy of the settings window
// where the window may not move files (a game under Program Files), apart
// from Windows: what the window hands over, what the elevated copy checks
// and decides, the record both sides pass in a file, and the exit statuses.
// The copy trusts nothing it is given: any program of the player's can
// start it with any arguments, or change a file in the player's temp folder.
// It plans the repair itself and makes it only when its plan is the one the
// player was shown; it takes back only moves of Veltrane.asi and
// Veltrane.ini inside the game folder, and never writes a byte it is handed.
// The window's side (the prompt, the wait) is in elevated_repair_start.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/repair/repair_run.h"

namespace veltrane {

/// The first argument that makes a start of the settings window an elevated repair, or its Undo.
inline constexpr std::string_view ElevatedRepairOption = "--elevated-repair";
inline constexpr std::string_view ElevatedUndoOption = "--elevated-undo";

/// What the elevated copy is asked to do.
struct RepairHandOver {
    bool undo = false;
    /// Repair: the Veltrane.ini the player edits, where the installation is read from.
    /// Undo: the game folder the record's steps lie in.
    std::filesystem::path from;
    std::string digest;           ///< repair: planDigest of the plan the player was shown
    std::filesystem::path record; ///< undo: the file holding the record (recordText)
    std::filesystem::path result; ///< where the copy writes the steps still made (recordText)
    bool wellFormed = false;      ///< false: the arguments are not what the window makes
};

/// The arguments that ask the elevated copy for handOver.
std::vector<std::string> repairHandOverArguments(const RepairHandOver &handOver);
/// What the arguments ask for; nothing when they ask for no repair nor Undo.
std::optional<RepairHandOver> parseRepairHandOver(const std::vector<std::string> &arguments);

/// The steps an elevated copy makes of plan: all but Wine's override, whose
/// registry file is the player's own and never written with administrator rights.
RepairPlan elevatedPart(const RepairPlan &plan);

/// What the elevated copy leaves out of plan, in players' words for the
/// note after it; empty when it makes every step.
std::string leftOutAsAdministrator(const RepairPlan &plan);

/// One printable word for the steps of plan the elevated copy makes (their
/// kinds and paths): the same word for the same plan, read anywhere.
std::string planDigest(const RepairPlan &plan);

/// The record of steps made as the text that passes between the window and
/// the elevated copy, one step a line, fields split by a tab:
///   veltrane-repair-record 1
///   folder	PATH               a folder the repair made
///   move	FROM	TO            a file moved from FROM to TO
///   recycle	FROM	PLACED     a file sent to the Recycle Bin, PLACED where it went (may be empty)
///   end
/// Paths are absolute, in UTF-8, without control characters; every line ends
/// with a line feed. No bytes of a file are ever in it.
std::string recordText(const RepairRecord &record);
/// The record the text holds; nothing when any line is not as above (a text
/// cut short, a field too many or too few, an unknown kind, a relative path).
std::optional<RepairRecord> parseRecord(std::string_view text);

/// The elevated copy's exit statuses for a repair or Undo (beside those of the save).
enum ElevatedRepairStatus {
    ElevatedRepairDone = 0,
    ElevatedRepairNoHandOver = 25,   ///< the arguments or the record could not be read, or are malformed
    ElevatedRepairLinked = 32,       ///< a path leads through a link, junction or reparse point
    ElevatedRepairSeveralNames = 33, ///< a Veltrane.ini with more than one name (hard links)
    ElevatedPlanDiffers = 40,        ///< its own plan is not the one the player was shown
    ElevatedNotVeltranesFiles = 41,  ///< a step that is no move of Veltrane's own files in the game folder
    ElevatedNotFromRecycleBin = 42,  ///< a restore from a place outside the Recycle Bin
    ElevatedNoGame = 43,             ///< no game where the repair or Undo is asked for
    ElevatedRepairStopped = 44,      ///< a step failed, and every step made was taken back
    ElevatedStepsLeft = 45,       ///< a step failed or was not taken back; the result names those still made
    ElevatedNoRecordWritten = 46, ///< done, but the result could not be written: no Undo
};

/// Why the elevated copy would refuse step of a repair (undo false) or of
/// an Undo in gameFolder, by its names and places alone, as an exit
/// status; ElevatedRepairDone when it would not. The Recycle Bin is the
/// folder files from gameFolder go to (tool::recycleBinFolder).
int stepRefusal(const MadeStep &made, const std::filesystem::path &gameFolder, bool undo);

/// The system's moves for the elevated copy: each first looks again at
/// every path it touches, opened from the root through no link, and fails
/// (too_many_symbolic_link_levels, too_many_links, file_exists) rather than
/// act through a link, on a Veltrane.ini of several names or over a file.
RepairActions elevatedRepairActions(RepairActions actions = realRepairActions());

/// The elevated half of a repair, from an installation read by the copy
/// itself: refuses when there is no game, its plan's digest is not
/// handOver.digest, or a step would touch another file or go through a
/// link; else carries the plan out with actions. outcome gets what was made.
int runElevatedRepair(const RepairHandOver &handOver, const RepairActions &actions, RepairOutcome &outcome);

/// The elevated half of an Undo: refuses a record (read from
/// handOver.record) with any step stepRefusal refuses, else takes it back
/// with actions (made by elevatedRepairActions), whose file writing it
/// refuses: a file in the Recycle Bin comes back only by moving it back,
/// never from bytes it was handed. outcome gets what is left.
int runElevatedUndo(const RepairHandOver &handOver, const RepairActions &actions, RepairOutcome &outcome);

/// The elevated half from its arguments, with the steps still made written
/// to the result file: its exit status, or nothing for a normal start.
std::optional<int> elevatedRepairExitStatus(const std::vector<std::string> &arguments,
                                            const RepairActions &actions);

/// How an elevated repair (undo false) or Undo ended, by its exit status
/// and the result it wrote (nothing when none could be read), as the
/// window's own repair would have ended: what failed in players' words,
/// and the record of what is still made.
RepairOutcome outcomeOfElevatedRepair(int status, bool undo, const std::optional<RepairRecord> &result,
                                      const RepairRecord &handedOver);

} // namespace veltrane
