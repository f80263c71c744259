#include "tools/model/settings_model.h"

#include <map>
#include <stdexcept>
#include <system_error>

#include "config/config_file.h"
#include "config/settings.h"
#include "tools/ini/ini_text.h"
#include "tools/install/module_folder.h"
#include "tools/system/console.h"
#include "tools/system/file_version.h"
#include "tools/system/module_view.h"
#include "tools/system/safe_replace.h"
#include "tools/system/system_errors.h"

namespace veltrane {
namespace {

// No stored value holds a line feed, since lines are split at them.
const std::string NotInFile = "\n";

const SettingLookup *lookupNamed(std::string_view key)
{
    for (const SettingLookup &lookup : settingLookups)
        if (key == lookup.key)
            return &lookup;
    return nullptr;
}

// "a, b and 2 more", the names of files beside.
std::string namesOf(const std::vector<std::filesystem::path> &files)
{
    std::string names;
    for (std::size_t i = 0; i < files.size() && i < 3; ++i)
        names += (i ? ", " : "") + tool::displayPath(files[i].filename());
    if (files.size() > 3)
        names += " and " + std::to_string(files.size() - 3) + " more";
    return names;
}

// New files a save that never ended left beside the file: the player's to
// look at, since one may hold the only copy of an edit. A copy of a file of
// several names, left by a save cut off while it wrote that file in place,
// comes first: the file may be cut, and the copy is it whole.
std::vector<Finding> interruptedSaveFindings(const std::filesystem::path &path)
{
    std::vector<std::filesystem::path> made, kept;
    for (std::filesystem::path &left : interruptedSavesBeside(path))
        (isOldContentName(left) ? kept : made).push_back(std::move(left));
    std::vector<Finding> found;
    if (!kept.empty()) {
        const bool one = kept.size() == 1;
        const std::string shown = tool::displayPath(path.filename());
        found.push_back(Finding{
            FindingKind::InterruptedSave, 0, "",
            "A save that was cut off while it wrote a file of this folder in place (a file with several "
            "names, such as a mod manager's hard link) left " +
                std::string(one ? "a copy" : "copies") + " of that file as it was before: " + namesOf(kept) +
                ". The file itself may now be cut short or empty, under every name it has.",
            "if " + shown + " is cut short, empty or not what you saved, put " + (one ? "the copy" : "the right copy") +
                " back by copying its content into " + shown +
                " (open both in a text editor, or copy with cp, which keeps its other names; do not move or "
                "rename the copy over it, which would cut those names off), then delete " +
                (one ? "the copy" : "the copies") + "."});
    }
    if (!made.empty()) {
        const bool one = made.size() == 1;
        found.push_back(Finding{
            FindingKind::InterruptedSave, 0, "",
            "A save that was interrupted left " + std::string(one ? "a new file" : "new files") +
                " beside this one: " + namesOf(made) + ". The module never reads " + (one ? "it" : "them") + "; " +
                (one ? "it holds" : "each holds") + " all or part of what a program was saving into a file of this folder.",
            "open " + std::string(one ? "it" : "each") + " in a text editor, copy anything you miss from " +
                (one ? "it" : "them") + " into this file, then delete " + (one ? "it" : "them") + "."});
    }
    return found;
}

SettingKind kindOf(const SettingLookup &lookup)
{
    if (std::string_view(lookup.section) == "KeysConfig")
        return SettingKind::Hotkey;
    return std::string_view(lookup.key) == "MusicToSkip" ? SettingKind::MusicChoice : SettingKind::Switch;
}

} // namespace

bool SettingsModel::load(const std::filesystem::path &path, std::string &error)
{
    return load(path, error, realFileSteps());
}

bool SettingsModel::load(const std::filesystem::path &path, std::string &error, const FileSteps &steps)
{
    std::error_code failed;
    const auto status = std::filesystem::status(path, failed);
    if (status.type() == std::filesystem::file_type::not_found) {
        start(path, {}, false);
        return true;
    }
    const std::string shown = tool::displayPath(path);
    if (failed) {
        error = "Cannot reach " + shown + ": " + tool::errorText(failed) + ".";
        return false;
    }
    if (std::filesystem::is_directory(status)) {
        error = shown + " is not a file but a folder.";
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = shown + " is not a plain file but a pipe (FIFO), socket or device.";
        return false;
    }
    std::string bytes;
    if (const std::error_code unread = steps.read(path, bytes)) {
        error = "Cannot read " + shown + ": " + tool::errorText(unread) + ".";
        return false;
    }
    // The first document comes from the module's own reading of the file
    // where the tools run on Windows; after an edit, from the same rules on
    // bytes. Made before the model keeps its two copies of the bytes, so the
    // text read on Windows never adds to them.
    IniDocument document;
    if (!tool::readAsModule(path, bytes, document))
        document = settingsDocument(bytes);
    start(path, std::move(bytes), true);
    parsed = std::move(document);
    parsedStale = false;
    return true;
}

void SettingsModel::loadBytes(const std::filesystem::path &path, std::string bytes, bool existsOnDisk)
{
    start(path, std::move(bytes), existsOnDisk);
}

void SettingsModel::start(const std::filesystem::path &path, std::string bytes, bool existsOnDisk)
{
    filePath = path;
    current = std::move(bytes);
    // A file not yet on disk holds nothing there: "new from sample" has something to save.
    // One on disk holds what was read, kept once until the first change.
    saved.clear();
    savedIsCurrent = existsOnDisk;
    existedOnDisk = existsOnDisk;
    lastLeftover.clear();
    lastLeftoverHoldsOld = false;
    findPlace();
    changed();
}

void SettingsModel::findPlace()
{
    placeFindings.clear();
    if (auto folder = moduleFolderFinding(filePath))
        placeFindings.push_back(std::move(*folder));
    if (auto copy = virtualStoreFinding(filePath))
        placeFindings.push_back(std::move(*copy));
    for (Finding &left : interruptedSaveFindings(filePath))
        placeFindings.push_back(std::move(left));
}

void SettingsModel::changed()
{
    parsedStale = findingsStale = true;
}

const IniDocument &SettingsModel::parsedNow() const
{
    if (parsedStale) {
        parsed = settingsDocument(current);
        parsedStale = false;
    }
    return parsed;
}

const std::filesystem::path &SettingsModel::path() const
{
    return filePath;
}

bool SettingsModel::existsOnDisk() const
{
    return existedOnDisk;
}

const std::string &SettingsModel::bytes() const
{
    return current;
}

const IniDocument &SettingsModel::document() const
{
    return parsedNow();
}

bool SettingsModel::modified() const
{
    return !savedIsCurrent && current != saved;
}

std::vector<SettingState> SettingsModel::settings() const
{
    std::vector<SettingState> states;
    for (const SettingLookup &lookup : settingLookups)
        states.push_back(setting(lookup.key));
    return states;
}

SettingState SettingsModel::setting(std::string_view key) const
{
    SettingState state;
    state.lookup = lookupNamed(key);
    if (!state.lookup)
        return state;
    const SettingLookup &lookup = *state.lookup;
    state.kind = kindOf(lookup);
    const IniDocument &document = parsedNow();
    const std::string stored = document.get(lookup.section, lookup.key, NotInFile);
    state.fromFile = stored != NotInFile;
    try {
        state.value = intSetting(document, lookup.section, lookup.key, lookup.defaultValue);
    } catch (const std::exception &) {
        state.unreadableText = stored;
    }
    return state;
}

bool SettingsModel::set(std::string_view key, std::int32_t value, std::string &error)
{
    const SettingLookup *lookup = lookupNamed(key);
    if (!lookup) {
        error = "No setting is named \"" + std::string(key) + "\".";
        return false;
    }
    const std::string name = lookup->key;
    switch (kindOf(*lookup)) {
    case SettingKind::Hotkey:
        if (value < 1 || value > 254) {
            error = name + " takes a key code from 1 to 254.";
            return false;
        }
        break;
    case SettingKind::Switch:
        if (value != 0 && value != 1) {
            error = name + " takes 1 (on) or 0 (off).";
            return false;
        }
        break;
    case SettingKind::MusicChoice:
        if (value < 0 || value > 2) {
            error = name + " takes 0 (none), 1 (licensed music) or 2 (canyon music).";
            return false;
        }
        break;
    }
    if (looksLikeUtf16(current)) {
        // Byte-wise edits would break its characters in two.
        error = "The file is saved as UTF-16; save it as ANSI or UTF-8 first.";
        return false;
    }
    EditedLine line;
    std::optional<std::string> edited = applyEdit(current, {lookup, value}, parsedNow(), error, line);
    if (!edited)
        return false;
    // What is on disk moves aside rather than being copied: a 50 MB file is
    // then held twice, never three times.
    if (savedIsCurrent) {
        saved = std::move(current);
        savedIsCurrent = false;
    }
    current = std::move(*edited);
    changed();
    // The document follows the one line that changed rather than reading the whole file again.
    parsedStale = !applyToDocument(parsed, {lookup, value}, line);
    return true;
}

bool SettingsModel::resetToDefault(std::string_view key, std::string &error)
{
    const SettingState state = setting(key);
    if (!state.lookup) {
        error = "No setting is named \"" + std::string(key) + "\".";
        return false;
    }
    // Not in the file: the module already takes the default, and a new line would add nothing.
    if (!state.fromFile)
        return true;
    return set(key, state.lookup->defaultValue, error);
}

std::vector<SharedHotkey> SettingsModel::sharedHotkeys() const
{
    std::vector<SharedHotkey> groups;
    for (const auto field : hotkeysInPollOrder()) {
        const SettingLookup *lookup = nullptr;
        for (const SettingLookup &candidate : settingLookups)
            if (candidate.field == field)
                lookup = &candidate;
        const SettingState state = setting(lookup->key);
        // No key has a code outside 1..254: such hotkeys never act, shared or not.
        if (!state.value || *state.value < 1 || *state.value > 254)
            continue;
        bool joined = false;
        for (SharedHotkey &group : groups)
            if (group.code == *state.value) {
                group.hotkeys.push_back(lookup);
                joined = true;
            }
        if (!joined)
            groups.push_back({*state.value, {lookup}});
    }
    std::erase_if(groups, [](const SharedHotkey &group) { return group.hotkeys.size() < 2; });
    return groups;
}

const Analysis &SettingsModel::analysis() const
{
    if (findingsStale) {
        findings = analyseIni(current, parsedNow());
        findings.findings.insert(findings.findings.begin(), placeFindings.begin(), placeFindings.end());
        findingsStale = false;
    }
    return findings;
}

bool SettingsModel::refusesToLoad() const
{
    return analysis().refusesToLoad;
}

bool SettingsModel::changedOnDisk() const
{
    const std::optional<tool::FileVersion> now = tool::fileVersion(filePath);
    const tool::FileVersion read =
        tool::versionOfBytes(existedOnDisk ? std::optional<std::string_view>(savedBytes()) : std::nullopt);
    if (now) {
        const bool same = tool::sameVersion(*now, read);
        // Told apart by presence, by size, or by the bytes of a small file.
        if (!same || !now->exists || now->contentKnown)
            return !same;
    }
    // Too large for its version to hold its bytes, or not to be looked at: compared byte for byte.
    rereadFailure.clear();
    return !fileHolds(filePath, savedBytes(), &rereadFailure);
}

SaveOutcome SettingsModel::save(const FileSteps &steps, bool overwriteChanged, std::string &error)
{
    return save(steps, overwriteChanged, UnloadableBytes::Refuse, error);
}

SaveOutcome SettingsModel::mayWrite(bool overwriteChanged, UnloadableBytes unloadable,
                                    std::string &error) const
{
    // A file deleted since it was read is not the player's edit: Save writes it again.
    std::error_code failed;
    const bool gone = existedOnDisk && !std::filesystem::exists(filePath, failed) && !failed;
    if (!modified() && !gone)
        return SaveOutcome::NothingToSave;
    if (looksLikeUtf16(current)) {
        error = "The file is saved as UTF-16, which Veltrane cannot read; save it as ANSI or UTF-8 first.";
        return SaveOutcome::NotUtf16Editable;
    }
    if (unloadable == UnloadableBytes::Refuse && refusesToLoad()) {
        error = "Veltrane would refuse this file";
        for (const Finding &finding : analysis().findings)
            if (finding.kind == FindingKind::UnreadableValue && !finding.ignoredBlock) {
                error += ": " + finding.what + " Fix: " + finding.fix;
                break;
            }
        return SaveOutcome::WouldNotLoad;
    }
    if (!overwriteChanged && !gone && changedOnDisk()) {
        error = changedOnDiskReason();
        return SaveOutcome::ChangedOnDisk;
    }
    return SaveOutcome::Saved;
}

std::string SettingsModel::changedOnDiskReason() const
{
    return tool::displayPath(filePath) +
           " changed on disk since it was read; saving would undo those changes";
}

SaveOutcome SettingsModel::save(const FileSteps &steps, bool overwriteChanged, UnloadableBytes unloadable,
                                std::string &error)
{
    // The file on disk is looked at once, at the last moment, not here too.
    if (const SaveOutcome checked = mayWrite(true, unloadable, error); checked != SaveOutcome::Saved)
        return checked;
    ReplaceExtras extras;
    // A file deleted since it was read is not the player's edit: it is written again.
    rereadFailure.clear();
    if (!overwriteChanged)
        extras.stillAsRead = [this] {
            std::error_code failed;
            const bool gone = existedOnDisk && !std::filesystem::exists(filePath, failed) && !failed;
            return gone || !changedOnDisk();
        };
    const SaveOutcome replaced = replaceFileSafely(filePath, current, steps, error, extras);
    lastLeftover = extras.leftover;
    lastLeftoverHoldsOld = extras.oldContentInLeftover;
    if (!lastLeftover.empty()) { // the findings name it from now on
        findPlace();
        findingsStale = true;
    }
    switch (replaced) {
    case SaveOutcome::Saved: break;
    case SaveOutcome::ChangedOnDisk:
        // A file that cannot be read again is not known to have changed:
        // saying so would send the player after other programs.
        if (!rereadFailure.empty()) {
            error = "it could not be read again to make sure no other program changed it meanwhile (" +
                    rereadFailure + ")";
            return SaveOutcome::WriteFailed;
        }
        if (lastLeftover.empty())
            error = changedOnDiskReason();
        return SaveOutcome::ChangedOnDisk;
    default: return replaced;
    }
    markSaved();
    return SaveOutcome::Saved;
}

const std::string &SettingsModel::savedBytes() const
{
    return savedIsCurrent ? current : saved;
}

const std::filesystem::path &SettingsModel::leftover() const
{
    return lastLeftover;
}

bool SettingsModel::leftoverHoldsOldContent() const
{
    return lastLeftoverHoldsOld;
}

void SettingsModel::markSaved()
{
    saved = std::string();
    savedIsCurrent = true;
    existedOnDisk = true;
}

} // namespace veltrane
