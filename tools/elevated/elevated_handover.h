// The save through an elevated copy of the settings window, apart from
// Windows: what the window hands over on the command line, what the
// elevated copy decides, and how its exit status says how the save ended.
// The window's side (the prompt, the wait) is in elevated_save; what bytes
// it writes in whole_ini.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/model/settings_model.h"
#include "tools/system/file_version.h"
#include "tools/system/safe_replace.h"

namespace veltrane {

/// The first argument that makes a start of the settings window an elevated save.
inline constexpr std::string_view ElevatedSaveOption = "--elevated-save";

/// One elevated save: the file holding the new bytes and what they are, the
/// file to replace, and what the window read from it. Both versions carry
/// their bytes' hash (versionOfBytes), on the command line as versionText.
struct HandOver {
    std::filesystem::path bytesFile;
    tool::FileVersion newBytes; ///< the bytes the window wrote into bytesFile
    std::filesystem::path target;
    tool::FileVersion readFromTarget;
};

/// The arguments that ask the elevated copy for this save.
std::vector<std::string> handOverArguments(const HandOver &handOver);
/// The save the arguments ask for; nothing when they ask for none (a normal
/// start), or a HandOver with an empty target when they are malformed.
std::optional<HandOver> parseHandOver(const std::vector<std::string> &arguments);

/// The arguments as one Windows command line, quoted so that
/// CommandLineToArgvW gives them back exactly.
std::string commandLineOf(const std::vector<std::string> &arguments);

/// The elevated copy's exit statuses, one per way the save ends.
enum ElevatedStatus {
    ElevatedSaved = 0,
    ElevatedChangedOnDisk = 21, ///< the target is no longer what the window read
    ElevatedReadOnly = 22,
    ElevatedDenied = 23,          ///< still denied, even with administrator rights
    ElevatedFailed = 24,          ///< the replace failed otherwise
    ElevatedNoHandOver = 25,      ///< the arguments or the bytes' file could not be read
    ElevatedBytesChanged = 26,    ///< the bytes' file no longer holds what the window wrote
    ElevatedNotVeltraneIni = 27,  ///< the target is not named Veltrane.ini, the only file it writes
    ElevatedWouldNotLoad = 28,    ///< the module would refuse the bytes (or they are UTF-16)
    ElevatedFailedLeftover = 29,  ///< failed as ElevatedFailed, and its new file stays beside the target
    ElevatedOldContentAside = 30, ///< a write in place failed: the target's old content is beside it
    ElevatedInUse = 31,           ///< another program holds the target open
    ElevatedLinked = 32,          ///< the way to the target leads through a link, junction or reparse point
    ElevatedSeveralNames = 33,    ///< the target has more than one name (hard links)
    ElevatedNotWholeIni = 34,     ///< the bytes are not wholly a Veltrane.ini (notWholeIni)
};

/// The elevated half, trusting nothing it is given: refuses a target not
/// named Veltrane.ini, reads the handed-over bytes and refuses them unless
/// they are what the window wrote (the file lies in the player's temp
/// folder, where any program of the player's could change it), wholly a
/// Veltrane.ini and loaded by the module; opens the target itself through
/// no link or junction and refuses one reached through any, or with more
/// than one name; makes its own version of what is there, refusing if it
/// is not what the window read; else saves through the safe replace, which
/// looks the same way once more before the move and replaces the name
/// itself. Returns the exit status.
int runElevatedSave(const HandOver &handOver, const FileSteps &steps);

/// The elevated half from its arguments: its exit status, or nothing when
/// they ask for no elevated save (a normal start).
std::optional<int> elevatedSaveExitStatus(const std::vector<std::string> &arguments, const FileSteps &steps);

/// How the save ended, by the elevated copy's exit status, with the reason
/// in error for all but a success.
SaveOutcome outcomeOfElevatedSave(std::uint32_t status, const std::filesystem::path &target,
                                  std::string &error);

} // namespace veltrane
