// veltrane-check --fix: the repair of the installation, shown as a plan in
// players' words, asked about (or not, with --yes), carried out, and the
// installation read again for the check that follows.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "tools/install/installation.h"
#include "tools/repair/repair_run.h"

namespace veltrane {

/// How --fix asks and acts; a test gives its own.
struct FixHooks {
    /// Shows what was written so far and the question, and says whether the
    /// player said yes. Unset: nobody can answer, so nothing is done.
    std::function<bool(const std::string &question)> ask;
    RepairActions actions = realRepairActions();
};

/// Prints installation and the plan for it and, once the player agrees (or
/// with yes), carries it out. Then installation is read again, path follows
/// the file checked where the repair moved it, and true says so. The check
/// that follows gives the exit status.
bool repairFirst(std::ostream &out, Installation &installation, std::filesystem::path &path, bool yes,
                 const FixHooks &hooks);

} // namespace veltrane
