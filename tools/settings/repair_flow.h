// What the settings window's repair button does, apart from Win32: when it
// shows and what it says, the one question it asks, the file the window
// follows once Veltrane's files have moved (and back on Undo), and the note
// that says how it went.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "tools/repair/repair_run.h"

namespace veltrane {

/// What the button at the end of the installation's line offers.
enum class RepairOffer { None, PutItRight, Undo };

/// Undo while the last repair can still be taken back (undoable non-null:
/// until the window closes or another repair is made); else Put it right
/// when the installation read for the open file has a plan with steps.
RepairOffer repairOffer(bool installationRead, const RepairPlan &plan, const RepairRecord *undoable);

/// The button's caption, with its mnemonic.
std::string repairCaption(RepairOffer offer);

/// The one question asked before a repair: every step in players' words,
/// with its folders; what only the player can do; and which step changes
/// something outside Veltrane's files.
std::string repairQuestion(const RepairPlan &plan);

/// Why the window makes no repair now, or "": the window's file has changes
/// not saved yet, which a move of the file on disk would leave behind.
std::string repairRefusal(bool unsavedChanges);

/// Where file is after record's steps: where a move took it, else file.
std::filesystem::path followedAfterRepair(const RepairRecord &record, const std::filesystem::path &file);

/// Where file is once record is undone, but for the steps still made (those
/// Undo could not take back): where a move took it from, else file.
std::filesystem::path followedAfterUndo(const RepairRecord &record, const RepairRecord &stillMade,
                                        const std::filesystem::path &file);

/// actions with each system step watched: lackedRights becomes true when the
/// system refuses one for want of rights (a game under Program Files).
RepairActions noticingRights(RepairActions actions, const std::shared_ptr<bool> &lackedRights);

/// The note after a repair (undo false) or its Undo: done, or what failed and
/// what is where; for want of rights, what the player can do instead.
std::string repairNote(const RepairOutcome &outcome, bool undo, bool lackedRights);

/// Whether the window's own repair (undo false) or Undo, which ended as
/// outcome, goes on through the copy with administrator rights: only for
/// want of rights, and for a repair only once every step it made is taken
/// back, so that the copy finds the folder as the plan shown has it.
bool repairAsAdministratorNext(const RepairOutcome &outcome, bool undo, bool lackedRights);

/// The note after a repair or Undo through the copy with administrator
/// rights: made so; or, declined at the prompt, every file as it was and
/// what the player can do instead; or what failed and what is where.
std::string repairNoteAsAdministrator(const RepairOutcome &outcome, bool undo, bool declined);

} // namespace veltrane
