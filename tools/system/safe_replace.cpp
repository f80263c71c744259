#include "tools/system/safe_replace.h"
#include "tools/system/console.h"
#include "tools/system/files.h"
#include "tools/system/save_hold.h"
#include "tools/system/save_keeps.h"
#include "tools/system/system_errors.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

namespace veltrane {
namespace {

// Names from a random start, then a counter through a bijective mix: two
// threads of one program never pick the same name, and two programs only by
// a chance of one in 2^64 (which exclusive creation then catches).
std::string randomTag()
{
    static const std::uint64_t start = [] {
        std::random_device device;
        const std::uint64_t time =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        return (static_cast<std::uint64_t>(device()) << 32 ^ device()) ^ time;
    }();
    static std::atomic<std::uint64_t> counter{0};
    // splitmix64's finaliser
    std::uint64_t value = start + counter.fetch_add(1) * 0x9e3779b97f4a7c15ull;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ull;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebull;
    value ^= value >> 31;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The new file's name: beside the old one, on the same disk, so the move is
// one step, and no longer than the old name (at least 12 characters), so any
// name the system allows can be saved, even one at its length limit.
std::filesystem::path besideName(const std::filesystem::path &target, unsigned)
{
    const std::size_t length = std::clamp<std::size_t>(target.filename().native().size(), 12, 24);
    const std::string name = "~vt" + (randomTag() + randomTag()).substr(0, length - 3);
    return target.parent_path() / name;
}

// The copy of a file written in place: named apart from a new file, as it
// is the file as it was, not what a save was making.
std::filesystem::path oldContentName(const std::filesystem::path &target, unsigned)
{
    std::filesystem::path name = besideName(target, 0);
    return name.replace_filename("~vo" + name.filename().string().substr(3));
}

constexpr unsigned NameAttempts = 16;

std::string folderOf(const std::filesystem::path &file)
{
    const std::filesystem::path folder = file.parent_path();
    return tool::displayPath(folder.empty() ? std::filesystem::path(".") : folder);
}

bool allHex(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The new file, made under the first free name: its path, or the error of
// the last attempt. Held while the save runs, so that a check never takes
// it for one an interrupted save left.
std::error_code createFresh(const std::filesystem::path &target, const FileSteps &steps, tool::NewFile &file,
                            std::filesystem::path &made, tool::SaveLock &running,
                            const std::function<std::filesystem::path(const std::filesystem::path &, unsigned)>
                                &named)
{
    std::error_code failed;
    for (unsigned attempt = 0; attempt < NameAttempts; ++attempt) {
        made = named(target, attempt);
        failed = steps.create(made, file);
        if (!tool::isAlreadyThere(failed))
            break;
    }
    if (!failed && std::filesystem::is_regular_file(made, failed))
        tool::lockSaving(made, running, std::chrono::milliseconds(0));
    return failed;
}

std::error_code createFresh(const std::filesystem::path &target, const FileSteps &steps, tool::NewFile &file,
                            std::filesystem::path &made, tool::SaveLock &running)
{
    return createFresh(target, steps, file, made, running, steps.temporaryName);
}

// Each refusal in its own words: a denial says who may write there, a file
// in use says to close it, anything else what was being done and the system's reason.
SaveOutcome failedWith(std::error_code failed, const std::string &doing, const std::filesystem::path &file,
                          std::string &error)
{
    if (tool::isAccessDenied(failed)) {
        error = tool::deniedReason(file.parent_path());
        return SaveOutcome::NeedsAdministrator;
    }
    if (tool::isInUse(failed)) {
        error = tool::displayPath(file.filename()) + " is open in another program (the game?): close it and "
                                                     "save again";
        return SaveOutcome::InUse;
    }
    error = doing + " (" + tool::errorText(failed) + ")";
    return SaveOutcome::WriteFailed;
}

// Writes bytes into the file at real, then closes it; the first error.
std::error_code writeThrough(tool::NewFile &file, std::string_view bytes, const FileSteps &steps)
{
    std::error_code failed = steps.write(file, bytes);
    if (!failed)
        failed = steps.flush(file);
    const std::error_code closed = tool::closeFile(file);
    return failed ? failed : closed;
}

// A file with more than one hard link (as mod managers deploy them) keeps
// them all: a flushed copy of the old content goes beside it first, then the
// file itself is written over. A failure writes the old content back; where
// even that fails, the copy stays and the error names it.
SaveOutcome rewriteInPlace(const std::filesystem::path &real, std::string_view bytes,
                              const FileSteps &steps, std::string &error, ReplaceExtras &extras)
{
    std::string old;
    if (const std::error_code failed = steps.read(real, old))
        return failedWith(failed, "could not read it to keep a copy", real, error);
    tool::NewFile file;
    std::filesystem::path backup;
    tool::SaveLock running;
    if (const std::error_code failed = createFresh(real, steps, file, backup, running))
        return failedWith(failed, "could not make a new file in " + folderOf(real), real, error);
    const auto dropBackup = [&] {
        std::error_code removal;
        std::filesystem::remove(backup, removal);
        if (removal) {
            extras.leftover = backup;
            error += (error.empty() ? "" : "; and ") + std::string("the copy of the old content ") +
                     tool::displayPath(backup) + " could not be removed (" + tool::errorText(removal) +
                     "): delete it";
        }
    };
    if (const std::error_code failed = writeThrough(file, old, steps)) {
        const SaveOutcome outcome =
            failedWith(failed, "could not write a copy of it beside it", real, error);
        dropBackup();
        return outcome;
    }
    // Named as the file as it was only once it is that whole, and that name
    // too must survive a power cut before the file is emptied.
    const std::filesystem::path named = oldContentName(real, 0);
    std::error_code renamed;
    std::filesystem::rename(backup, named, renamed);
    if (renamed) {
        const SaveOutcome outcome =
            failedWith(renamed, "could not name the copy of it beside it", real, error);
        dropBackup();
        return outcome;
    }
    backup = named;
    tool::flushFolder(real.parent_path());
    if (extras.stillAsRead && !extras.stillAsRead()) {
        error = tool::displayPath(real.filename()) + " changed on disk since it was read";
        dropBackup();
        return SaveOutcome::ChangedOnDisk;
    }
    // A file that does not open was not emptied: it is as it was.
    if (const std::error_code failed = steps.rewrite(real, file)) {
        const SaveOutcome outcome =
            failedWith(failed, "could not open it to write it in place", real, error);
        dropBackup();
        return outcome;
    }
    const std::error_code failed = writeThrough(file, bytes, steps);
    if (!failed) {
        dropBackup();
        return SaveOutcome::Saved;
    }
    const SaveOutcome outcome = failedWith(failed, "could not write it in place", real, error);
    // Its old content back, from memory; the copy on the disk stays if that fails too.
    if (steps.rewrite(real, file) || tool::writeAll(file, old) || tool::flushToDisk(file) ||
        tool::closeFile(file)) {
        tool::closeFile(file);
        extras.leftover = backup;
        extras.oldContentInLeftover = true;
        error += "; its old content could not be put back and is in " + tool::displayPath(backup);
        return outcome;
    }
    dropBackup();
    return outcome;
}

// What holds a file open may be writing it: the move is retried (about a
// second and a half, for a scan or a sync client), but only while the file
// is still as read, so a write in between is never replaced unseen.
constexpr unsigned MoveAttempts = 30;
const std::error_code ChangedWhileHeld = std::make_error_code(std::errc::operation_canceled);

std::error_code moveOverRetried(const std::filesystem::path &fresh, const std::filesystem::path &real,
                                const FileSteps &steps, const ReplaceExtras &extras)
{
    for (unsigned attempt = 1;; ++attempt) {
        const std::error_code failed = steps.moveOver(fresh, real);
        if (!failed || !tool::isInUse(failed) || attempt == MoveAttempts)
            return failed;
        if (extras.stillAsRead && !extras.stillAsRead())
            return ChangedWhileHeld;
    }
}

} // namespace

FileSteps realFileSteps()
{
    FileSteps steps;
    steps.read = tool::readWholeFile;
    steps.lock = [](const std::filesystem::path &file, tool::SaveLock &lock) {
        return tool::lockSaving(file, lock, SaveLockWait);
    };
    steps.temporaryName = besideName;
    steps.create = tool::createNewFile;
    steps.rewrite = tool::openForRewrite;
    steps.keepStreams = tool::copyStreams;
    steps.keepPermissions = tool::copyPermissions;
    steps.write = tool::writeAll;
    steps.flush = tool::flushToDisk;
    steps.moveOver = tool::replaceFile;
    return steps;
}

std::error_code holdForSaving(const std::filesystem::path &file, const FileSteps &steps, tool::SaveLock &hold,
                              std::string &error)
{
    const std::error_code failed = steps.lock(file, hold);
    if (!failed)
        return failed;
    if (failed == std::errc::device_or_resource_busy)
        error = "another program has been saving it for " + std::to_string(SaveLockWait.count() / 1000) +
                " seconds and is not done: save again in a moment";
    else
        error = "no hold on saving it could be had here, which keeps two saves at once from losing an edit "
                "or cutting the file (" +
                tool::errorText(failed) + ")";
    return failed;
}

FileSteps underHold(FileSteps steps)
{
    steps.lock = [](const std::filesystem::path &, tool::SaveLock &) { return std::error_code(); };
    return steps;
}

SaveOutcome replaceFileSafely(const std::filesystem::path &target, std::string_view bytes,
                                 const FileSteps &steps, std::string &error)
{
    ReplaceExtras extras;
    return replaceFileSafely(target, bytes, steps, error, extras);
}

SaveOutcome replaceFileSafely(const std::filesystem::path &target, std::string_view bytes,
                                 const FileSteps &steps, std::string &error, ReplaceExtras &extras)
{
    extras.leftover.clear();
    extras.oldContentInLeftover = false;
    const tool::PathTarget named = tool::examinePath(target);
    if (extras.onlyThePathItself &&
        (named.followed || named.links > 1 || named.kind == tool::PathTarget::Kind::DanglingLink)) {
        error = tool::displayPath(target.filename()) + " changed on disk since it was read: it is now a link "
                                                       "or has another name";
        return SaveOutcome::ChangedOnDisk;
    }
    switch (named.kind) {
    case tool::PathTarget::Kind::DanglingLink:
        error = "it is a link to " + tool::displayPath(named.linkTo) + ", which does not exist";
        return SaveOutcome::WriteFailed;
    case tool::PathTarget::Kind::Folder: error = "it is a folder, not a file"; return SaveOutcome::WriteFailed;
    case tool::PathTarget::Kind::Device:
        error = "it is not a plain file but a pipe (FIFO), socket or device, which a save would replace with "
                "a file";
        return SaveOutcome::WriteFailed;
    case tool::PathTarget::Kind::Other:
        if (tool::isAccessDenied(named.error))
            return failedWith(named.error, "", target, error);
        error = "it is not a file that can be replaced" +
                (named.error ? " (" + tool::errorText(named.error) + ")" : std::string());
        return SaveOutcome::WriteFailed;
    case tool::PathTarget::Kind::Missing: {
        std::error_code failed;
        const std::filesystem::path folder = target.parent_path();
        if (!folder.empty() && !std::filesystem::is_directory(folder, failed)) {
            error = "there is no folder " + tool::displayPath(folder) + " to make it in";
            return SaveOutcome::WriteFailed;
        }
        break;
    }
    case tool::PathTarget::Kind::File:
        if (named.readOnly) {
            error =
                (named.followed ? "the file it leads to, " + tool::displayPath(named.file) + ","
                                : std::string("it")) +
                " is read-only; to let it change, clear \"Read-only\" in its Properties (or give it write "
                "permission)";
            return SaveOutcome::ReadOnly;
        }
        break;
    }
    // Through a link, the file it names is the one replaced, in its own folder.
    const std::filesystem::path real = named.kind == tool::PathTarget::Kind::File ? named.file : target;
    // Another save of this file, in this program or another, ends before this one begins.
    tool::SaveLock hold;
    if (const std::error_code failed = holdForSaving(real, steps, hold, error))
        return failed == std::errc::device_or_resource_busy ? SaveOutcome::InUse : SaveOutcome::WriteFailed;
    if (named.kind == tool::PathTarget::Kind::File && named.links > 1)
        return rewriteInPlace(real, bytes, steps, error, extras);
    tool::NewFile file;
    std::filesystem::path fresh;
    tool::SaveLock running;
    if (const std::error_code failed = createFresh(real, steps, file, fresh, running))
        return failedWith(failed, "could not make a new file in " + folderOf(real), real, error);
    // From here on the new file is ours: every failure removes it, or says it could not.
    const auto abandon = [&](std::error_code failed, const std::string &doing, SaveOutcome outcome) {
        tool::closeFile(file);
        if (failed)
            outcome = failedWith(failed, doing, real, error);
        std::error_code removal;
        std::filesystem::remove(fresh, removal);
        if (removal) {
            extras.leftover = fresh;
            error += "; and the unfinished new file " + tool::displayPath(fresh) + " could not be removed (" +
                     tool::errorText(removal) + "): delete it";
        }
        return outcome;
    };
    const auto abandonFor = [&](std::error_code failed, const std::string &doing) {
        return abandon(failed, doing, SaveOutcome::WriteFailed);
    };
    // The streams before the permissions, which may let not even the new
    // file's maker write one.
    if (named.kind == tool::PathTarget::Kind::File) {
        if (const std::error_code failed = steps.keepStreams(real, fresh))
            return abandonFor(failed,
                              "could not copy its alternate data streams (such as the Zone.Identifier "
                              "a browser adds) to the new file");
        if (const std::error_code failed = steps.keepPermissions(real, fresh, file))
            return abandonFor(failed, "could not give the new file the old one's permissions");
    }
    if (const std::error_code failed = steps.write(file, bytes))
        return abandonFor(failed, "could not write the new file beside it (is the disk full?)");
    if (const std::error_code failed = steps.flush(file))
        return abandonFor(failed, "could not put the new file on the disk");
    if (const std::error_code failed = tool::closeFile(file))
        return abandonFor(failed, "could not write the new file beside it (is the disk full?)");
    // The last moment before the move: a change by a program that takes no
    // hold (an editor) is found here, not lost.
    if (extras.stillAsRead && !extras.stillAsRead()) {
        error = tool::displayPath(real.filename()) + " changed on disk since it was read";
        return abandon({}, "", SaveOutcome::ChangedOnDisk);
    }
    if (const std::error_code failed = moveOverRetried(fresh, real, steps, extras)) {
        if (failed == ChangedWhileHeld) {
            error = tool::displayPath(real.filename()) + " changed on disk since it was read";
            return abandon({}, "", SaveOutcome::ChangedOnDisk);
        }
        if (tool::isNotPermitted(failed))
            return abandonFor(failed, tool::notPermittedReason(real));
        return abandonFor(failed, "could not put the new file in its place");
    }
    tool::flushFolder(real.parent_path());
    return SaveOutcome::Saved;
}

bool isOldContentName(const std::filesystem::path &name)
{
    const std::string text = name.filename().string();
    return text.size() >= 12 && text.size() <= 24 && text.rfind("~vo", 0) == 0 && allHex(text.substr(3));
}

bool isInterruptedSaveName(const std::filesystem::path &name)
{
    const std::string text = name.filename().string();
    if (text.size() >= 12 && text.size() <= 24 && text.rfind("~vt", 0) == 0 && allHex(text.substr(3)))
        return true;
    if (isOldContentName(name))
        return true;
    const std::string older = ".veltrane-new";
    return text.size() > older.size() + 17 &&
           text.compare(text.size() - older.size(), older.size(), older) == 0 &&
           text[text.size() - older.size() - 17] == '.' &&
           allHex(text.substr(text.size() - older.size() - 16, 16));
}

std::vector<std::filesystem::path> interruptedSavesBeside(const std::filesystem::path &file)
{
    std::vector<std::filesystem::path> found;
    std::error_code failed;
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    for (std::filesystem::directory_iterator entry(folder, failed), end; !failed && entry != end;
         entry.increment(failed)) {
        // A name that is not text in this system's terms is no name of ours.
        try {
            if (isInterruptedSaveName(entry->path()) && entry->is_regular_file(failed) &&
                !tool::saveIsRunning(entry->path()))
                found.push_back(entry->path());
        } catch (const std::exception &) {
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::error_code writeNewFile(const std::filesystem::path &folder, const std::string &stem,
                             std::string_view bytes, std::filesystem::path &made)
{
    // Named by its stem, so that what it is for shows in a listing of the folder.
    FileSteps steps = realFileSteps();
    steps.temporaryName = [](const std::filesystem::path &named, unsigned) {
        std::filesystem::path name = named;
        name += "-" + randomTag();
        return name;
    };
    tool::NewFile file;
    tool::SaveLock running;
    std::error_code failed = createFresh(folder / stem, steps, file, made, running);
    if (!failed)
        failed = tool::writeAll(file, bytes);
    if (!failed)
        failed = tool::closeFile(file);
    if (failed) {
        tool::closeFile(file);
        std::error_code ignored;
        std::filesystem::remove(made, ignored);
    }
    return failed;
}

std::error_code writeNewFileAt(const std::filesystem::path &path, std::string_view bytes, const FileSteps &steps)
{
    tool::NewFile file;
    std::error_code error = steps.create(path, file);
    if (error)
        return error; // nothing made, and a file already there is not this one's to remove
    error = steps.write(file, bytes);
    if (!error)
        error = steps.flush(file);
    const std::error_code closed = tool::closeFile(file);
    if (!error)
        error = closed;
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    return error;
}

bool readFileBytes(const std::filesystem::path &path, std::string &bytes)
{
    return !tool::readWholeFile(path, bytes);
}

bool fileHolds(const std::filesystem::path &path, std::string_view expected, std::string *unreadable)
{
    std::string piece, why;
    for (std::size_t at = 0;; at += piece.size()) {
        if (!tool::readFileAt(path, at, std::size_t{1} << 20, piece, why)) {
            if (unreadable)
                *unreadable = why;
            return false;
        }
        if (piece.empty())
            return at == expected.size();
        if (piece.size() > expected.size() - at || expected.compare(at, piece.size(), piece) != 0)
            return false;
    }
}

} // namespace veltrane
