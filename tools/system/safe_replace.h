// Replacing the player's file so that a failure at any point leaves the
// original whole: both players' programs save only through here.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "tools/system/tool_platform.h"

namespace veltrane {

/// The steps of a safe replace; a test swaps any of them for one that fails.
struct FileSteps {
    /// The name of the new file for target, on the given attempt (0, 1, ...);
    /// a name that is taken gets the next attempt.
    std::function<std::filesystem::path(const std::filesystem::path &target, unsigned attempt)> temporaryName;
    /// Makes the new file, never through an existing name.
    std::function<std::error_code(const std::filesystem::path &, tool::NewFile &)> create;
    /// Writes the whole new content into it.
    std::function<std::error_code(tool::NewFile &, std::string_view)> write;
    /// Puts its bytes on the disk before it takes the old file's place.
    std::function<std::error_code(tool::NewFile &)> flush;
    /// Moves it over the old file in one step.
    std::function<std::error_code(const std::filesystem::path &from, const std::filesystem::path &to)>
        moveOver;
};

/// The system's own steps, with a fresh random name for every attempt.
FileSteps realFileSteps();

/// How a replace ended.
enum class ReplaceOutcome {
    Replaced,     ///< the file holds the new bytes (made, if there was none)
    ReadOnly,     ///< the file is read-only; refused
    AccessDenied, ///< the system refused the write: the folder or file needs other rights
    Failed,       ///< anything else; error says what
};

/// Writes bytes to a new file of a unique name in target's folder, flushes
/// it and moves it over target. A link is followed: the file it names is
/// replaced and the link stays. A missing target is made when its folder
/// exists. On failure the new file is removed, target is as it was and
/// error says why.
ReplaceOutcome replaceFileSafely(const std::filesystem::path &target, std::string_view bytes,
                                 const FileSteps &steps, std::string &error);

/// Writes bytes to a new file of a unique name in folder, made like the
/// safe replace's (never through an existing name); its path in made.
std::error_code writeNewFile(const std::filesystem::path &folder, const std::string &stem,
                             std::string_view bytes, std::filesystem::path &made);

/// Reads the whole file; false when it cannot be opened or read.
bool readFileBytes(const std::filesystem::path &path, std::string &bytes);

} // namespace veltrane
