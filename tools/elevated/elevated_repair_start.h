// The repair and its Undo made by a copy of this program started with
// administrator rights, for a game folder where the window may not move
// files (under Program Files): the prompt, the wait, and the result read
// back. What the copy decides is in elevated_repair.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/windows_header.h"
#include "tools/repair/repair_run.h"

namespace veltrane::gui {

/// How a repair or Undo through the elevated copy ended.
struct ElevatedRepairRun {
    RepairOutcome outcome; ///< as the window's own would say it; its record what is still made
    bool declined = false; ///< the player declined the administrator's prompt: nothing moved
};

/// Makes plan, the plan shown for the Veltrane.ini at ini, through an
/// elevated copy of program, which reads the installation and plans again
/// itself and refuses a plan other than this one.
ElevatedRepairRun repairAsAdministrator(HWND owner, const RepairPlan &plan, const std::filesystem::path &ini,
                                        const std::filesystem::path &program);

/// Takes record's steps back in gameFolder through an elevated copy of
/// program, which checks every step as strictly.
ElevatedRepairRun undoAsAdministrator(HWND owner, const RepairRecord &record,
                                      const std::filesystem::path &gameFolder,
                                      const std::filesystem::path &program);

/// The elevated half: when the arguments ask for a repair or Undo, makes it
/// and returns the exit status; nullopt for any other start.
std::optional<int> elevatedRepairFromArguments(const std::vector<std::string> &arguments);

} // namespace veltrane::gui
