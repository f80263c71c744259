// Replacing the player's file so that a failure at any point leaves the
// original whole: both players' programs save only through here.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tools/system/files.h"
#include "tools/system/save_hold.h"

namespace veltrane {

/// The steps of reading and safely replacing the player's file; a test swaps
/// any of them for one that fails.
struct FileSteps {
    /// Reads the whole file as it is on disk.
    std::function<std::error_code(const std::filesystem::path &, std::string &)> read;
    /// Takes the hold on saving the file, which other saves wait for.
    std::function<std::error_code(const std::filesystem::path &, tool::SaveLock &)> lock;
    /// The name of the new file for target, on the given attempt (0, 1, ...);
    /// a name that is taken gets the next attempt.
    std::function<std::filesystem::path(const std::filesystem::path &target, unsigned attempt)> temporaryName;
    /// Makes the new file, never through an existing name.
    std::function<std::error_code(const std::filesystem::path &, tool::NewFile &)> create;
    /// Opens a hard-linked file to be written over in place, emptying it.
    std::function<std::error_code(const std::filesystem::path &, tool::NewFile &)> rewrite;
    /// Gives the new file, made at the second path, the old file's alternate
    /// data streams (Windows; nothing elsewhere).
    std::function<std::error_code(const std::filesystem::path &old, const std::filesystem::path &made)>
        keepStreams;
    /// Gives the new file, made at the second path and open in the third, the
    /// old file's permissions (and on Windows its attributes and creation time).
    std::function<std::error_code(const std::filesystem::path &old, const std::filesystem::path &made,
                                  tool::NewFile &)>
        keepPermissions;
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

/// How long a save waits for another save of the same file to end.
inline constexpr std::chrono::milliseconds SaveLockWait{10000};

/// How a save ended, from the checks before it to the replace: the one
/// answer of replaceFileSafely, SettingsModel::save and the save as administrator.
enum class SaveOutcome {
    Saved,              ///< the file holds the new bytes (made, if there was none)
    NothingToSave,      ///< no change since load or the last save; nothing written
    WouldNotLoad,       ///< the module would refuse these bytes; nothing written
    ChangedOnDisk,      ///< the file was no longer as read (at the latest, at the moment of the move); kept
    NotUtf16Editable,   ///< the file is UTF-16, which the edit cannot keep; nothing written
    WriteFailed,        ///< anything else; error says what, and the file on disk is as it was
    ReadOnly,           ///< the file is read-only; refused
    NeedsAdministrator, ///< the system denied access (a game under Program Files); nothing written
    ElevationCancelled, ///< the player declined the administrator prompt; nothing written
    InUse,              ///< another program holds the file open, or another save went on too long
};

/// What a replace may be asked beyond its bytes, and what it left behind.
struct ReplaceExtras {
    /// Asked with the hold on saving taken and the new file on the disk,
    /// right before the move: false keeps the old file (ChangedOnDisk).
    std::function<bool()> stillAsRead;
    /// For a save that must never go through a link (the one with
    /// administrator rights): a path that now leads through a link, or a file
    /// that now has more than one name, is no longer the file read
    /// (ChangedOnDisk). The move then replaces the name itself, never a
    /// file a link leads to.
    bool onlyThePathItself = false;
    /// Set when a failure could not remove the new file: it stands beside the file.
    std::filesystem::path leftover;
    /// Set when the file is no longer as it was: a write in place failed and
    /// its old content could not be put back, so leftover holds it.
    bool oldContentInLeftover = false;
};

/// Writes bytes to a new file of a unique short name in target's folder,
/// flushes it and moves it over target, holding off other saves of target
/// meanwhile. A link is followed: the file it names is replaced and the link
/// stays. A missing target is made when its folder exists. On failure the
/// new file is removed (else named in extras.leftover), target is as it was
/// (but for extras.oldContentInLeftover) and error says why.
SaveOutcome replaceFileSafely(const std::filesystem::path &target, std::string_view bytes,
                                 const FileSteps &steps, std::string &error, ReplaceExtras &extras);
/// Takes the hold on saving file through steps.lock, as a save does, for
/// one who reads the file first: no other save reads or writes it until hold
/// ends. The lock's error, with the reason in error, when it cannot be had
/// (std::errc::device_or_resource_busy: another save goes on too long).
std::error_code holdForSaving(const std::filesystem::path &file, const FileSteps &steps, tool::SaveLock &hold,
                              std::string &error);
/// steps for saving under a hold holdForSaving gave: the hold is not taken again.
FileSteps underHold(FileSteps steps);

/// replaceFileSafely without extras.
SaveOutcome replaceFileSafely(const std::filesystem::path &target, std::string_view bytes,
                                 const FileSteps &steps, std::string &error);

/// True for the name of a new file a save makes (and an interrupted one
/// leaves): "~vt" and hexadecimal digits, or an older version's
/// "<file>.<16 hex digits>.veltrane-new"; and for isOldContentName's.
bool isInterruptedSaveName(const std::filesystem::path &name);
/// True for the name of the copy of a file of several names that a save
/// writes in place: "~vo" and hexadecimal digits. One left behind holds
/// the file as it was before that save, whole and flushed.
bool isOldContentName(const std::filesystem::path &name);
/// Such files in the folder of file, in name order: left by a save of some
/// file there that did not end; one a save still running holds is not named.
std::vector<std::filesystem::path> interruptedSavesBeside(const std::filesystem::path &file);

/// Writes bytes to a new file of a unique name in folder ("<stem>-<hex>"),
/// made like the safe replace's (never through an existing name); its path in made.
std::error_code writeNewFile(const std::filesystem::path &folder, const std::string &stem,
                             std::string_view bytes, std::filesystem::path &made);

/// Writes bytes to a new file at path, through steps (never over a file
/// there), flushed; one cut short by a failure is removed again.
std::error_code writeNewFileAt(const std::filesystem::path &path, std::string_view bytes, const FileSteps &steps);

/// Reads the whole file; false when it cannot be opened or read.
bool readFileBytes(const std::filesystem::path &path, std::string &bytes);

/// True when the file can be read and holds exactly expected: read a
/// megabyte at a time, so a big file is never held twice to compare it.
/// When it cannot be read, the system's words go to unreadable, if given.
bool fileHolds(const std::filesystem::path &path, std::string_view expected, std::string *unreadable = nullptr);

} // namespace veltrane
