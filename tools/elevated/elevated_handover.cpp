#include "tools/elevated/elevated_handover.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "tools/elevated/whole_ini.h"
#include "tools/ini/ini_text.h"
#include "tools/system/console.h"
#include "tools/system/link_free_path.h"
#include "tools/system/system_errors.h"

namespace veltrane {

std::vector<std::string> handOverArguments(const HandOver &handOver)
{
    return {std::string(ElevatedSaveOption), tool::argumentFromPath(handOver.bytesFile),
            tool::versionText(handOver.newBytes), tool::argumentFromPath(handOver.target),
            tool::versionText(handOver.readFromTarget)};
}

std::optional<HandOver> parseHandOver(const std::vector<std::string> &arguments)
{
    if (arguments.empty() || arguments[0] != ElevatedSaveOption)
        return std::nullopt;
    HandOver handOver;
    if (arguments.size() != 5)
        return handOver;
    const std::optional<tool::FileVersion> newBytes = tool::parseVersion(arguments[2]);
    const std::optional<tool::FileVersion> read = tool::parseVersion(arguments[4]);
    // Bytes are told by their hash: a version without one would let any bytes of the size through.
    const auto hashed = [](const std::optional<tool::FileVersion> &version) {
        return version && (!version->exists || version->contentKnown);
    };
    if (!hashed(newBytes) || !newBytes->exists || !hashed(read) || arguments[1].empty() || arguments[3].empty())
        return handOver;
    handOver.bytesFile = tool::pathFromArgument(arguments[1]);
    handOver.newBytes = *newBytes;
    handOver.target = tool::pathFromArgument(arguments[3]);
    handOver.readFromTarget = *read;
    return handOver;
}

std::string commandLineOf(const std::vector<std::string> &arguments)
{
    std::string line;
    for (const std::string &argument : arguments) {
        if (!line.empty())
            line += ' ';
        if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
            line += argument;
            continue;
        }
        // Backslashes count only before a quote: there they are doubled, and a quote gets one of its own.
        line += '"';
        std::size_t backslashes = 0;
        for (const char c : argument) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        line.append(backslashes * 2, '\\');
        line += '"';
    }
    return line;
}

namespace {

// Only the file the window is for: with administrator rights a copy started
// by any program of the player's must not become a way to write anything.
bool namedVeltraneIni(const std::filesystem::path &target)
{
    // Compared in the system's own characters: a name that is no text (a
    // lone UTF-16 half) is simply another name, not a reason to end.
    const std::filesystem::path::string_type name = target.filename().native();
    const std::string_view wanted = "veltrane.ini";
    return name.size() == wanted.size() &&
           std::equal(name.begin(), name.end(), wanted.begin(), [](auto a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<decltype(a)>(a - 'A' + 'a') : a) ==
                      static_cast<decltype(a)>(b);
           });
}

// The names of the files an unfinished save left beside target, as " (~vt...)";
// nothing when none is found (the folder cannot be listed).
std::string leftoversBeside(const std::filesystem::path &target)
{
    std::string names;
    for (const std::filesystem::path &left : interruptedSavesBeside(target))
        names += (names.empty() ? " (" : ", ") + tool::displayPath(left.filename());
    return names.empty() ? names : names + ")";
}

} // namespace

int runElevatedSave(const HandOver &handOver, const FileSteps &steps)
{
    if (handOver.target.empty())
        return ElevatedNoHandOver;
    if (!namedVeltraneIni(handOver.target))
        return ElevatedNotVeltraneIni;
    std::string bytes;
    if (!readFileBytes(handOver.bytesFile, bytes))
        return ElevatedNoHandOver;
    if (!tool::sameVersion(tool::versionOfBytes(bytes), handOver.newBytes))
        return ElevatedBytesChanged;
    // The window checked the same; checked again here, as the window's word is all the arguments carry.
    SettingsModel written;
    written.loadBytes(handOver.target, bytes, true);
    if (looksLikeUtf16(bytes) || written.refusesToLoad())
        return ElevatedWouldNotLoad;
    if (notWholeIni(bytes))
        return ElevatedNotWholeIni;
    // What is there, seen by this copy itself: through no link, junction or
    // other name, with every folder on the way held where the system allows.
    tool::HeldFolders held;
    const tool::LinkFreeFile there = tool::readLinkFree(handOver.target, held);
    switch (there.state) {
    case tool::LinkFreeFile::State::Linked: return ElevatedLinked;
    case tool::LinkFreeFile::State::NotAFile: return ElevatedFailed;
    case tool::LinkFreeFile::State::Failed:
        if (there.error == std::errc::invalid_argument)
            return ElevatedNoHandOver;
        return tool::isAccessDenied(there.error) ? ElevatedDenied : ElevatedFailed;
    case tool::LinkFreeFile::State::File:
        if (there.names > 1)
            return ElevatedSeveralNames;
        break;
    case tool::LinkFreeFile::State::Missing: break;
    }
    const tool::FileVersion found =
        tool::versionOfBytes(there.state == tool::LinkFreeFile::State::File
                                 ? std::optional<std::string_view>(there.bytes)
                                 : std::nullopt);
    // The window asked about a file as it read it; anything since is someone else's work.
    if (!tool::sameVersion(found, handOver.readFromTarget))
        return ElevatedChangedOnDisk;
    std::string error;
    // Looked at again the same way right before the move, with other saves held off.
    ReplaceExtras extras;
    extras.onlyThePathItself = true;
    extras.stillAsRead = [&] {
        tool::HeldFolders again;
        const tool::LinkFreeFile now = tool::readLinkFree(handOver.target, again);
        if (now.state != there.state)
            return false;
        return now.state == tool::LinkFreeFile::State::Missing ||
               (now.state == tool::LinkFreeFile::State::File && now.names == 1 &&
                now.identity == there.identity && now.bytes == there.bytes);
    };
    const SaveOutcome outcome = replaceFileSafely(handOver.target, bytes, steps, error, extras);
    // The exit status is all the window learns: a file left beside the target is said in it.
    if (extras.oldContentInLeftover)
        return ElevatedOldContentAside;
    if (outcome != SaveOutcome::Saved && !extras.leftover.empty())
        return ElevatedFailedLeftover;
    switch (outcome) {
    case SaveOutcome::Saved: return ElevatedSaved;
    case SaveOutcome::ReadOnly: return ElevatedReadOnly;
    case SaveOutcome::NeedsAdministrator: return ElevatedDenied;
    case SaveOutcome::ChangedOnDisk: return ElevatedChangedOnDisk;
    case SaveOutcome::InUse: return ElevatedInUse;
    default: return ElevatedFailed; // a replace ends in none of the model's own refusals
    }
}

std::optional<int> elevatedSaveExitStatus(const std::vector<std::string> &arguments, const FileSteps &steps)
{
    const std::optional<HandOver> handOver = parseHandOver(arguments);
    if (!handOver)
        return std::nullopt;
    // Before any file is opened; a Windows that refuses it is no reason not to save, as every
    // path is opened link-free anyway.
    tool::distrustPlantedLinks();
    return runElevatedSave(*handOver, steps);
}

SaveOutcome outcomeOfElevatedSave(std::uint32_t status, const std::filesystem::path &target,
                                  std::string &error)
{
    const std::string shown = tool::displayPath(target);
    switch (status) {
    case ElevatedSaved: return SaveOutcome::Saved;
    case ElevatedChangedOnDisk:
        error = shown + " changed on disk since it was read; the administrator's copy did not save over it.";
        return SaveOutcome::ChangedOnDisk;
    case ElevatedReadOnly:
        error = shown + " is read-only; to let it change, clear \"Read-only\" in its Properties.";
        return SaveOutcome::ReadOnly;
    case ElevatedDenied:
        error = "Even with administrator rights the system denied access to " + shown +
                ". It may be open in another program (the game, an editor): close it and save again. Or its "
                "own permissions lock it: in its Properties, under Security, give your account Modify, then "
                "save again.";
        return SaveOutcome::NeedsAdministrator;
    case ElevatedInUse:
        // In the words of a save without administrator rights.
        error = tool::displayPath(target.filename()) +
                " is open in another program (the game?): close it and save again.";
        return SaveOutcome::InUse;
    case ElevatedNotVeltraneIni:
        error = "The administrator's copy of this program saves only files named Veltrane.ini, and " + shown +
                " is not one; nothing was written.";
        return SaveOutcome::WriteFailed;
    case ElevatedWouldNotLoad:
        error = "The administrator's copy of this program found that Veltrane would refuse to load what it "
                "was given; nothing was written.";
        return SaveOutcome::WouldNotLoad;
    case ElevatedNoHandOver:
        error = "The administrator's copy of this program could not read what to save.";
        return SaveOutcome::WriteFailed;
    case ElevatedFailedLeftover:
        error = "The administrator's copy of this program could not save " + shown +
                ", and could not remove the new file it made beside it" + leftoversBeside(target) +
                ": delete it.";
        return SaveOutcome::WriteFailed;
    case ElevatedOldContentAside:
        error = "The administrator's copy of this program could not write " + shown +
                " in place, nor put its old content back: the file is not as it was, and its old content is "
                "in the file beside it" +
                leftoversBeside(target) + ".";
        return SaveOutcome::WriteFailed;
    case ElevatedLinked:
        error =
            "The administrator's copy of this program does not save through a link or junction, and the way "
            "to " +
            shown + " leads through one; nothing was written. Open the file where it really is.";
        return SaveOutcome::WriteFailed;
    case ElevatedSeveralNames:
        error = "The administrator's copy of this program does not save a file with more than one name (hard "
                "links, as mod managers make), and " +
                shown + " has several; nothing was written.";
        return SaveOutcome::WriteFailed;
    case ElevatedNotWholeIni:
        error =
            "The administrator's copy of this program saves only text that is wholly a Veltrane.ini, and was "
            "given other text; nothing was written.";
        return SaveOutcome::WriteFailed;
    case ElevatedBytesChanged:
        error = "What this window handed to the administrator's copy was changed by another program before "
                "it was saved; nothing was written.";
        return SaveOutcome::WriteFailed;
    default:
        error = "The administrator's copy of this program could not save " + shown + " (exit status " +
                std::to_string(status) + "); the file is as it was.";
        return SaveOutcome::WriteFailed;
    }
}

} // namespace veltrane
