// veltrane-check as a whole, apart from main: the command line, --set,
// --keys, the check and its exit status, testable without a process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/check/check_fix.h"
#include "tools/ini/ini_edit.h"
#include "tools/system/safe_replace.h"

namespace veltrane {

/// Exit statuses, as --help states them.
enum ExitStatus {
    LoadsCleanly = 0,
    RefusesToLoad = 1,
    UsageError = 2,
    LoadsWithFindings = 3,
    ChangedButNotReported = 4, ///< --set changed the file, but the report could not be written
};

/// The exit status once the report is written, or could not be (written
/// false): then 2, or 4 when the file was changed, so that a script never
/// takes a changed file for one left as it was.
int statusAfterReport(int status, bool written, bool changedFile);

struct Installation;

/// The exit status of a file's check (0, 1 or 3) made worse by what the
/// installation around it says: 1 when Veltrane will not load there, 3 when
/// it runs otherwise than it seems.
int exitStatusWith(int fileStatus, const Installation &installation);

/// Runs the tool on its arguments (without the program's name), writing to
/// out; steps make the file replace of --set. Returns the exit status.
/// Throws only what allocation throws; main catches even that.
int runCheckTool(const std::vector<std::string> &arguments, std::ostream &out,
                 const FileSteps &steps = realFileSteps());
/// The same, with how --fix asks the player and moves files, saying in
/// changedFile whether --set changed the file.
int runCheckTool(const std::vector<std::string> &arguments, std::ostream &out, const FileSteps &steps,
                 const FixHooks &fix, bool &changedFile);

} // namespace veltrane
