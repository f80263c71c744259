/*
 * Carries out a repair of the installation, or its undo, in a copy of the program with
 * administrator rights, and turns the copy's exit status back into words for the window that
 * started it. The window's arguments name a place to start from and either a digest of the plan it
 * showed or a record of steps to take back. A repair is planned afresh and must match the digest;
 * an undo must parse as a whole. In both, each step passes stepRefusal before the first one runs.
 * The steps still made afterwards go into a result file, which can serve as the record for a later
 * undo.
 */
#include "tools/elevated/elevated_repair.h"

#include <algorithm>

#include "tools/install/install_files.h"
#include "tools/install/wine_overrides.h"
#include "tools/system/console.h"
#include "tools/system/file_version.h"
#include "tools/system/files.h"
#include "tools/system/link_free_path.h"
#include "tools/system/safe_replace.h"
#include "tools/system/system_errors.h"

namespace veltrane {
namespace {

constexpr std::string_view RecordHeader = "veltrane-repair-record 1";
constexpr std::size_t MostSteps = 64;
// 262144 bytes, checked when the file is read and again in parseRecord, which can also be called
// with text from elsewhere.
constexpr std::size_t MostRecordBytes = 256 * 1024;

using Kind = RepairStep::Kind;

// ---- the record as text ----

std::string kindWord(Kind kind)
{
    // These words are part of both the record and the digest, so the two sides must agree on them.
    // Both Wine kinds share one word that parseRecord does not accept; elevatedPart takes such
    // steps out before a plan is digested or carried out here.
    switch (kind) {
    case Kind::MakeFolder: return "folder";
    case Kind::Move: return "move";
    case Kind::Recycle: return "recycle";
    case Kind::WineOverride:
    case Kind::WineRegistry: break;
    }
    return "wine";
}

// Keeps empty fields: "recycle", a path and a closing tab give three fields, the last one empty,
// which is how a recycled file with no known place is written. The views point into line's text,
// which must outlive them.
std::vector<std::string_view> fieldsOf(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        line.remove_prefix(tab + 1);
    }
}

// A path of the record: absolute, with no control character, "." or "..".
std::optional<std::filesystem::path> recordPath(std::string_view field)
{
    // Tab and newline separate the record's fields and lines, so a path may hold neither. The cast
    // to unsigned keeps UTF-8 bytes of 0x80 and above from counting as negative and so as control
    // characters.
    if (field.empty() ||
        std::any_of(field.begin(), field.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return std::nullopt;
    std::filesystem::path path = tool::pathFromArgument(std::string(field));
    if (!path.is_absolute())
        return std::nullopt;
    for (const std::filesystem::path &part : path.relative_path())
        if (part == "." || part == ".." || part.empty())
            return std::nullopt;
    return path;
}

// ---- the checks of a step by its names and places ----

std::string lowerName(const std::filesystem::path &path)
{
    return lowerCase(tool::argumentFromPath(path.filename()));
}

// Looks at the last name alone, in any letter case; where the file lies is checked separately with
// inside.
bool veltranesFile(const std::filesystem::path &path)
{
    const std::string name = lowerName(path);
    return name == "veltrane.asi" || name == "veltrane.ini";
}

// The parts of an absolute path, each compared as Windows compares names;
// nothing when it has "." or "..", which would make a place look inside
// that is not.
std::optional<std::vector<std::string>> partsOf(const std::filesystem::path &path)
{
    if (!path.is_absolute())
        return std::nullopt;
    // The root is the first part, so equal folders on two drives differ: C:\Game\Scripts becomes
    // "c:\", "game", "scripts".
    std::vector<std::string> parts{lowerCase(tool::argumentFromPath(path.root_path()))};
    for (const std::filesystem::path &part : path.relative_path()) {
        if (part == "." || part == "..")
            return std::nullopt;
        if (!part.empty()) // a trailing separator
            parts.push_back(lowerCase(tool::argumentFromPath(part)));
    }
    return parts;
}

// Below folder by depth levels or more.
bool inside(const std::filesystem::path &path, const std::filesystem::path &folder, std::size_t depth = 1)
{
    // Whole parts are compared, not text, so C:\Game2 is not inside C:\Game. With depth 1 the
    // folder is not inside itself. The size test must come before std::equal, which reads as many
    // parts from a as b has. A path that partsOf rejects is inside nothing.
    const auto a = partsOf(path), b = partsOf(folder);
    return a && b && a->size() >= b->size() + depth && std::equal(b->begin(), b->end(), a->begin());
}

bool directlyIn(const std::filesystem::path &path, const std::filesystem::path &folder)
{
    // inside comes first, as it is what proves that a and b hold values before they are read.
    const auto a = partsOf(path), b = partsOf(folder);
    return inside(path, folder) && a->size() == b->size() + 1;
}

// ---- the checks made on the disk, through no link ----

enum class Expect { File, Nothing, Folder };

// path as it is now, opened from the root through no link: what is
// expected there, or why not.
std::error_code looked(const std::filesystem::path &path, Expect expect)
{
    // held lives until the function returns, so the second look at a folder below still happens
    // while the folders on the way are held, where the system allows that. A cleared error means
    // the path is as expected.
    tool::HeldFolders held;
    const tool::LinkFreeFile there = tool::readLinkFree(path, held);
    switch (there.state) {
    // This error and too_many_links are the two that statusOf tells apart, so they must not be
    // swapped for more general ones.
    case tool::LinkFreeFile::State::Linked:
        return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    case tool::LinkFreeFile::State::Failed: return there.error;
    case tool::LinkFreeFile::State::Missing:
        return expect == Expect::Nothing ? std::error_code()
                                         : std::make_error_code(std::errc::no_such_file_or_directory);
    // NotAFile does not say what the thing is, so where a folder is wanted the file system is
    // asked again. Where a file is wanted, the answer is an error in any case.
    case tool::LinkFreeFile::State::NotAFile:
        if (expect == Expect::Folder) {
            std::error_code failed;
            return std::filesystem::is_directory(std::filesystem::symlink_status(path, failed))
                       ? std::error_code()
                       : std::make_error_code(std::errc::not_a_directory);
        }
        return std::make_error_code(expect == Expect::Nothing ? std::errc::file_exists
                                                              : std::errc::is_a_directory);
    case tool::LinkFreeFile::State::File:
        if (expect == Expect::Nothing)
            return std::make_error_code(std::errc::file_exists);
        if (expect == Expect::Folder)
            return std::make_error_code(std::errc::not_a_directory);
        // A second name of the settings file may lie anywhere: the save refuses it, and so does this.
        if (there.names > 1 && lowerName(path) == "veltrane.ini")
            return std::make_error_code(std::errc::too_many_links);
        return {};
    }
    return std::make_error_code(std::errc::invalid_argument);
}

// The deepest folder of path's that is there, looked at through no link:
// where a step's target lies in a folder an earlier step makes.
std::error_code lookedUpTo(const std::filesystem::path &path, const std::filesystem::path &gameFolder)
{
    // For C:\Game\scripts\Veltrane.ini with no scripts folder yet, the loop climbs from
    // C:\Game\scripts to C:\Game. That is not inside itself, so the loop stops and the game folder
    // is what gets checked.
    std::filesystem::path folder = path.parent_path();
    while (inside(folder, gameFolder)) {
        std::error_code failed;
        // symlink_status does not follow a link, so one that leads nowhere still counts as there.
        // The climb stops at it and looked refuses it, instead of passing it by.
        if (std::filesystem::exists(std::filesystem::symlink_status(folder, failed)))
            break;
        folder = folder.parent_path();
    }
    return looked(folder, Expect::Folder);
}

// Call it only with an error that is set: a cleared one would come out as ElevatedRepairStopped,
// not as success.
int statusOf(std::error_code error)
{
    if (error == std::errc::too_many_symbolic_link_levels)
        return ElevatedRepairLinked;
    if (error == std::errc::too_many_links)
        return ElevatedRepairSeveralNames;
    // Gone or unreadable since the plan was read: a step that could not be made, before any was.
    return ElevatedRepairStopped;
}

// What a repair finds before its first step: each file it moves through no
// link and of one name, each target's folder reached through no link.
int lookedBeforeRepair(const RepairPlan &plan)
{
    // For a move, only the folder of the target is looked at, and only once the source has passed.
    // The target's own name is left to the check in elevatedRepairActions just before the move,
    // since an earlier step may still change what lies there.
    for (const RepairStep &step : plan.steps) {
        std::error_code failed;
        if (step.kind == Kind::MakeFolder)
            failed = lookedUpTo(step.path, plan.gameFolder);
        else if (!(failed = looked(step.path, Expect::File)) && step.kind == Kind::Move)
            failed = lookedUpTo(step.target, plan.gameFolder);
        if (failed)
            return statusOf(failed);
    }
    // Callers test this result and stepRefusal's as true or false, so ElevatedRepairDone has to be
    // zero and each refusal something else.
    return ElevatedRepairDone;
}

// Fails without touching the file. runElevatedUndo puts it in place of the steps that create and
// rewrite files, so an undo that tries to write content gets operation_not_permitted.
std::error_code refusedWrite(const std::filesystem::path &, tool::NewFile &)
{
    return std::make_error_code(std::errc::operation_not_permitted);
}

bool readRecordFile(const std::filesystem::path &path, std::string &text)
{
    // Read whole and through no link, as any other file handed over.
    tool::HeldFolders held;
    // A file that is missing, linked, not a plain file or too large gives the same false, with
    // text left as it was; the undo then ends as ElevatedRepairNoHandOver.
    const tool::LinkFreeFile file = tool::readLinkFree(path, held);
    if (file.state != tool::LinkFreeFile::State::File || file.bytes.size() > MostRecordBytes)
        return false;
    text = file.bytes;
    return true;
}

// The result, in a new file of the name the window gave: never over a file
// there, nor through a link on its way.
bool writeResult(const std::filesystem::path &path, const RepairRecord &record)
{
    // rfind with position 0 tests how the name begins. The name is lowered first, so
    // Veltrane-Repair-1.txt passes too. Any error from looked, including a file already there,
    // stops the write.
    if (path.empty() || lowerName(path).rfind("veltrane-repair-", 0) != 0 || looked(path, Expect::Nothing))
        return false;
    return !writeNewFileAt(path, recordText(record), realFileSteps());
}

} // namespace

// Both forms have four arguments in the order parseRepairHandOver reads them: option, starting
// path, then digest or record, then result file. Change the two functions together.
std::vector<std::string> repairHandOverArguments(const RepairHandOver &handOver)
{
    if (handOver.undo)
        return {std::string(ElevatedUndoOption), tool::argumentFromPath(handOver.from),
                tool::argumentFromPath(handOver.record), tool::argumentFromPath(handOver.result)};
    return {std::string(ElevatedRepairOption), tool::argumentFromPath(handOver.from), handOver.digest,
            tool::argumentFromPath(handOver.result)};
}

// There are three answers: nothing for a normal start, a hand-over with wellFormed false when the
// option is there but the rest is not usable, and a complete one. The second must not be taken for
// a normal start, or the window would open with administrator rights.
std::optional<RepairHandOver> parseRepairHandOver(const std::vector<std::string> &arguments)
{
    if (arguments.empty() || (arguments[0] != ElevatedRepairOption && arguments[0] != ElevatedUndoOption))
        return std::nullopt;
    RepairHandOver handOver;
    handOver.undo = arguments[0] == ElevatedUndoOption;
    if (arguments.size() != 4)
        return handOver;
    const std::optional<std::filesystem::path> from = recordPath(arguments[1]);
    const std::optional<std::filesystem::path> result = recordPath(arguments[3]);
    if (!from || !result)
        return handOver;
    // These are filled before the third argument is checked, so a hand-over can carry paths and
    // still be malformed. Only wellFormed tells.
    handOver.from = *from;
    handOver.result = *result;
    if (handOver.undo) {
        const std::optional<std::filesystem::path> record = recordPath(arguments[2]);
        if (!record)
            return handOver;
        handOver.record = *record;
    } else {
        // The digest is compared as text and never used as a path, so it need only be 1 to 200
        // visible ASCII characters, 0x21 to 0x7E.
        if (arguments[2].empty() || arguments[2].size() > 200 ||
            std::any_of(arguments[2].begin(), arguments[2].end(),
                        [](char c) { return c <= ' ' || static_cast<unsigned char>(c) >= 0x7F; }))
            return handOver;
        handOver.digest = arguments[2];
    }
    handOver.wellFormed = true;
    return handOver;
}

// Copies the whole plan, so the game folder stays set, and keeps the remaining steps in their
// order, which the digest depends on.
RepairPlan elevatedPart(const RepairPlan &plan)
{
    RepairPlan part = plan;
    part.steps.clear();
    for (const RepairStep &step : plan.steps)
        if (step.kind != Kind::WineOverride && step.kind != Kind::WineRegistry)
            part.steps.push_back(step);
    return part;
}

// Covers just the steps elevatedPart drops, one sentence for each, so the player learns what is
// left to do by hand. Empty when the plan has no Wine step.
std::string leftOutAsAdministrator(const RepairPlan &plan)
{
    std::string left;
    for (const RepairStep &step : plan.steps)
        if (step.kind == Kind::WineOverride || step.kind == Kind::WineRegistry)
            left += (left.empty() ? "" : " ") +
                    ((step.kind == Kind::WineOverride ? "Wine's settings in " + tool::displayPath(step.path)
                                                      : std::string("Wine's registry")) +
                     " were not changed: the administrator's copy changes only Veltrane's own files. Set the "
                     "override for " +
                     step.dll + " to native, then built-in, in winecfg.");
    return left;
}

std::string planDigest(const RepairPlan &plan)
{
    // Kinds and paths, nothing of the steps' words; each path from the game
    // folder, as the window and the copy may name that folder otherwise (a
    // short name, a mapped drive's network form), and in the letter case
    // Windows ignores.
    std::string text;
    // Goes through elevatedPart itself, so the window may pass its full plan and still get the
    // copy's digest. Moving C:\Game\Veltrane.ini into scripts gives the line "move",
    // "veltrane.ini", "scripts\veltrane.ini", with tabs between. The order of the steps counts as
    // well.
    for (const RepairStep &step : elevatedPart(plan).steps) {
        text += kindWord(step.kind) + "\t" +
                tool::argumentFromPath(step.path.lexically_relative(plan.gameFolder));
        // Only a move has a target worth comparing. Where a recycled file ends up is not known
        // when the plan is made.
        if (step.kind == Kind::Move)
            text += "\t" + tool::argumentFromPath(step.target.lexically_relative(plan.gameFolder));
        text += "\n";
    }
    return tool::versionText(tool::versionOfBytes(lowerCase(text)));
}

// One line for each step between the header and "end". A recycle writes its third field even when
// the place is empty, since parseRecord counts the fields.
std::string recordText(const RepairRecord &record)
{
    std::string text = std::string(RecordHeader) + "\n";
    for (const MadeStep &made : record.made) {
        const RepairStep &step = made.step;
        text += kindWord(step.kind) + "\t" + tool::argumentFromPath(step.path);
        if (step.kind == Kind::Move)
            text += "\t" + tool::argumentFromPath(step.target);
        else if (step.kind == Kind::Recycle)
            text += "\t" + tool::argumentFromPath(made.placed);
        text += "\n";
    }
    return text + "end\n";
}

// All or nothing: one bad line rejects the whole record, so an undo never starts on part of one.
std::optional<RepairRecord> parseRecord(std::string_view text)
{
    if (text.size() > MostRecordBytes)
        return std::nullopt;
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos)
            return std::nullopt; // cut short
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    // The closing "end" catches a record cut off exactly at a line's end, which the newline test
    // above lets through. Two lines are a valid record with no steps; runElevatedUndo refuses that
    // one itself.
    if (lines.size() < 2 || lines.front() != RecordHeader || lines.back() != "end" ||
        lines.size() - 2 > MostSteps)
        return std::nullopt;
    RepairRecord record;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::vector<std::string_view> fields = fieldsOf(lines[i]);
        MadeStep made;
        // Declared inside the loop so that a recycle line with an empty place cannot pick up the
        // path of the line before.
        std::optional<std::filesystem::path> path, other;
        if (fields.size() == 2 && fields[0] == "folder") {
            made.step.kind = Kind::MakeFolder;
        } else if (fields.size() == 3 && fields[0] == "move") {
            made.step.kind = Kind::Move;
            if (!(other = recordPath(fields[2])))
                return std::nullopt;
            made.step.target = *other;
        } else if (fields.size() == 3 && fields[0] == "recycle") {
            made.step.kind = Kind::Recycle;
            // An empty third field leaves other unset and is accepted; a field with text must be a
            // proper path.
            if (!fields[2].empty() && !(other = recordPath(fields[2])))
                return std::nullopt;
            if (other)
                made.placed = *other;
        } else {
            return std::nullopt;
        }
        if (!(path = recordPath(fields[1])))
            return std::nullopt;
        made.step.path = *path;
        record.made.push_back(std::move(made));
    }
    return record;
}

// Judges by names and places alone and does not open the disk; links and missing files are left to
// looked. Returns ElevatedRepairDone when the step is allowed.
int stepRefusal(const MadeStep &made, const std::filesystem::path &gameFolder, bool undo)
{
    const RepairStep &step = made.step;
    switch (step.kind) {
    case Kind::MakeFolder: {
        // Only the loader's folders, right in the game folder.
        const std::string name = lowerName(step.path);
        // C:\Game\scripts passes, C:\Game\scripts\plugins does not.
        return directlyIn(step.path, gameFolder) && (name == "scripts" || name == "plugins")
                   ? ElevatedRepairDone
                   : ElevatedNotVeltranesFiles;
    }
    case Kind::Move:
        // Both ends must lie in the game folder and bear the same name, so a move can change the
        // folder but cannot turn one file into the other.
        return veltranesFile(step.path) && lowerName(step.path) == lowerName(step.target) &&
                       inside(step.path, gameFolder) && inside(step.target, gameFolder)
                   ? ElevatedRepairDone
                   : ElevatedNotVeltranesFiles;
    case Kind::Recycle:
        if (!veltranesFile(step.path) || !inside(step.path, gameFolder))
            return ElevatedNotVeltranesFiles;
        // Given back only from where the Recycle Bin keeps it; an empty place is left there.
        if (undo && !made.placed.empty() &&
            !inside(made.placed, tool::recycleBinFolder(step.path.lexically_normal())))
            return ElevatedNotFromRecycleBin;
        return ElevatedRepairDone;
    // Wine steps never belong to the elevated copy, so one that gets this far is refused like a
    // foreign file.
    case Kind::WineOverride:
    case Kind::WineRegistry: break;
    }
    return ElevatedNotVeltranesFiles;
}

// Wraps each file action in a fresh look at the disk just before it runs, because earlier steps
// and other programs may have changed things since lookedBeforeRepair. The set is taken by value,
// so the caller's own actions stay unwrapped.
RepairActions elevatedRepairActions(RepairActions actions)
{
    // The capture copies the old action before the assignment replaces it. Reading actions.move
    // inside the body instead would make the wrapper call itself.
    actions.move = [move = actions.move](const std::filesystem::path &from, const std::filesystem::path &to) {
        if (std::error_code failed = looked(from, Expect::File))
            return failed;
        if (std::error_code failed = looked(to, Expect::Nothing))
            return failed;
        return move(from, to);
    };
    actions.recycle = [recycle = actions.recycle](const std::filesystem::path &file,
                                                  std::filesystem::path &placed) {
        if (std::error_code failed = looked(file, Expect::File))
            return failed;
        return recycle(file, placed);
    };
    actions.restore = [restore = actions.restore](const std::filesystem::path &placed,
                                                  const std::filesystem::path &original) {
        if (std::error_code failed = looked(placed, Expect::File))
            return failed;
        // The original place must be free, so a file put there since the repair is not overwritten
        // by the one given back.
        if (std::error_code failed = looked(original, Expect::Nothing))
            return failed;
        return restore(placed, original);
    };
    // A folder already there is an error here, not a success: were it counted as made, an undo
    // could try to remove a folder the repair did not create.
    actions.makeFolder = [make = actions.makeFolder](const std::filesystem::path &folder) {
        if (std::error_code failed = looked(folder, Expect::Nothing))
            return failed;
        return make(folder);
    };
    actions.removeFolder = [remove = actions.removeFolder](const std::filesystem::path &folder) {
        if (std::error_code failed = looked(folder, Expect::Folder))
            return failed;
        return remove(folder);
    };
    return actions;
}

int runElevatedRepair(const RepairHandOver &handOver, const RepairActions &actions, RepairOutcome &outcome)
{
    outcome = {};
    if (!handOver.wellFormed || handOver.undo)
        return ElevatedRepairNoHandOver;
    // Read and planned here, as the window does: nothing of the window's but the file's path.
    const WineFacts wine = systemWine();
    const Installation installation = readInstallation(handOver.from, handOver.from, wine);
    if (installation.state == InstallState::NoGame)
        return ElevatedNoGame;
    const RepairPlan plan = elevatedPart(planRepair(installation, wine));
    // The player agreed to the plan the window showed. If the disk has changed since, the fresh
    // plan has another digest and nothing is done; an empty plan ends the same way.
    if (plan.steps.empty() || planDigest(plan) != handOver.digest)
        return ElevatedPlanDiffers;
    // All steps are judged before any is made, so a refusal leaves no half-done repair. The empty
    // place is fine, as it matters only for an undo.
    for (const RepairStep &step : plan.steps)
        if (const int refused = stepRefusal({step, {}, {}}, plan.gameFolder, false))
            return refused;
    if (const int refused = lookedBeforeRepair(plan))
        return refused;
    outcome = carryOutRepair(plan, actions);
    if (outcome.done)
        return ElevatedRepairDone;
    // An empty record after a failure means that no step is left standing, so there is nothing to
    // undo.
    return outcome.record.made.empty() ? ElevatedRepairStopped : ElevatedStepsLeft;
}

int runElevatedUndo(const RepairHandOver &handOver, const RepairActions &actions, RepairOutcome &outcome)
{
    outcome = {};
    if (!handOver.wellFormed || !handOver.undo)
        return ElevatedRepairNoHandOver;
    std::string text;
    if (!readRecordFile(handOver.record, text))
        return ElevatedRepairNoHandOver;
    const std::optional<RepairRecord> record = parseRecord(text);
    // A record without steps is refused, as an undo of nothing would otherwise report success.
    if (!record || record->made.empty())
        return ElevatedRepairNoHandOver;
    // A game there, as the installation's reading finds one: not any folder a caller names.
    const Installation installation = readInstallation(handOver.from, {}, systemWine());
    // The path handed over must be the game folder itself: C:\Game\scripts is refused for a game
    // in C:\Game, as the step checks measure from this folder. The test for missing parts comes
    // first, since two empty results would compare as equal.
    if (installation.state == InstallState::NoGame || !partsOf(installation.gameFolder) ||
        partsOf(installation.gameFolder) != partsOf(handOver.from))
        return ElevatedNoGame;
    for (const MadeStep &made : record->made)
        if (const int refused = stepRefusal(made, installation.gameFolder, true))
            return refused;
    RepairActions taking = actions;
    // Works on a copy of the actions, in which only the two writing steps are blocked; moving,
    // restoring and removing folders stay as given.
    taking.files.create = refusedWrite;
    taking.files.rewrite = refusedWrite;
    outcome = undoRepair(*record, taking);
    // Any undo that does not finish counts as steps left, and outcome.record then goes back to the
    // window.
    return outcome.done ? ElevatedRepairDone : ElevatedStepsLeft;
}

std::optional<int> elevatedRepairExitStatus(const std::vector<std::string> &arguments,
                                            const RepairActions &actions)
{
    const std::optional<RepairHandOver> handOver = parseRepairHandOver(arguments);
    if (!handOver)
        return std::nullopt;
    tool::distrustPlantedLinks();
    RepairOutcome outcome;
    const int status = handOver->undo ? runElevatedUndo(*handOver, actions, outcome)
                                      : runElevatedRepair(*handOver, actions, outcome);
    // What is still made, for the window's Undo: after a repair its steps, after an Undo those left.
    if (status == ElevatedRepairDone || status == ElevatedStepsLeft)
        if (!writeResult(handOver->result, outcome.record))
            return status == ElevatedRepairDone && !handOver->undo ? ElevatedNoRecordWritten : status;
    // The other statuses leave no step made, so they write no result file. A result that cannot be
    // written changes the status only after a finished repair, where the window would otherwise
    // offer an Undo without a record.
    return status;
}

// result is what the window could read of the copy's result file, if anything; handedOver is the
// record it gave for an Undo. The status picks the words, and the record returned tells what a
// further Undo would have to take back.
RepairOutcome outcomeOfElevatedRepair(int status, bool undo, const std::optional<RepairRecord> &result,
                                      const RepairRecord &handedOver)
{
    RepairOutcome outcome;
    const std::string copy = "The administrator's copy of this program ";
    switch (status) {
    case ElevatedRepairDone:
        outcome.done = true;
        // After a finished Undo the record stays empty, as nothing is left to take back.
        if (!undo && result)
            outcome.record = *result;
        return outcome;
    case ElevatedNoRecordWritten:
        outcome.done = true;
        outcome.notUndone.push_back(
            "the record of its steps could not be handed back, so Undo is not offered: "
            "the Recycle Bin's Restore and the steps above undo it by hand.");
        return outcome;
    case ElevatedPlanDiffers:
        outcome.failed = copy +
                         "found the installation other than the plan shown (it changed meanwhile), and "
                         "moved nothing.";
        break;
    case ElevatedNotVeltranesFiles:
        outcome.failed = copy + "moves only Veltrane.asi and Veltrane.ini inside the game folder, and a step "
                                "would have touched another file; it moved nothing.";
        break;
    case ElevatedNotFromRecycleBin:
        outcome.failed = copy + "gives files back only from the Recycle Bin, and was asked to take one from "
                                "elsewhere; it moved nothing.";
        break;
    case ElevatedRepairLinked:
        outcome.failed = copy +
                         "moves no file through a link or junction, and a step's way leads through one; "
                         "it moved nothing.";
        break;
    case ElevatedRepairSeveralNames:
        outcome.failed = copy + "moves no Veltrane.ini with more than one name (hard links, as mod managers "
                                "make), and found one; it moved nothing.";
        break;
    case ElevatedNoGame: outcome.failed = copy + "found no game there, and moved nothing."; break;
    case ElevatedRepairStopped: outcome.failed = copy + "could not make every step."; break;
    case ElevatedStepsLeft:
        if (undo)
            outcome.failed = copy + "could not take every step back.";
        else
            outcome.failed = copy + "could not make every step, nor take back every step it made.";
        break;
    case ElevatedRepairNoHandOver:
        outcome.failed = copy + "could not read what to do, and moved nothing.";
        break;
    // Also catches a copy that ended with a status of its own, as after a crash, so the number is
    // shown.
    default:
        outcome.failed = copy + "ended without making the " + std::string(undo ? "Undo" : "repair") +
                         " (exit status " + std::to_string(status) + ").";
        break;
    }
    // What is still made: what the copy said, else, where it may have left steps, all it was given.
    if (status == ElevatedStepsLeft)
        outcome.record = result ? *result : handedOver;
    else if (undo)
        outcome.record = handedOver;
    // Adds a line for each step still made, naming a moved file by where it lies now and the
    // others by their own path. A refused Undo lists all it was given; a refused repair has an
    // empty record and adds nothing.
    for (const MadeStep &made : outcome.record.made)
        outcome.notUndone.push_back(
            tool::displayPath(made.step.kind == Kind::Move ? made.step.target : made.step.path) +
            (made.step.kind == Kind::MakeFolder ? " stays, made by the repair."
             : made.step.kind == Kind::Recycle  ? " stays in the Recycle Bin."
                                                : " stays where the repair put it."));
    return outcome;
}

} // namespace veltrane
