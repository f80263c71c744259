#include "tools/model/settings_model.h"

#include <map>
#include <stdexcept>
#include <system_error>

#include "config/config_file.h"
#include "config/settings.h"
#include "tools/ini/ini_text.h"
#include "tools/install/module_folder.h"
#include "tools/system/safe_replace.h"
#include "tools/system/tool_platform.h"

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

SettingKind kindOf(const SettingLookup &lookup)
{
    if (std::string_view(lookup.section) == "KeysConfig")
        return SettingKind::Hotkey;
    return std::string_view(lookup.key) == "MusicToSkip" ? SettingKind::MusicChoice : SettingKind::Switch;
}

} // namespace

bool SettingsModel::load(const std::filesystem::path &path, std::string &error)
{
    std::error_code failed;
    const auto status = std::filesystem::status(path, failed);
    if (status.type() == std::filesystem::file_type::not_found) {
        start(path, {}, false);
        return true;
    }
    const std::string shown = tool::displayPath(path);
    if (failed) {
        error = "Cannot reach " + shown + ": " + failed.message() + ".";
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = shown + " is not a file (a folder of that name?).";
        return false;
    }
    std::string bytes;
    if (!readFileBytes(path, bytes)) {
        error = "Cannot read " + shown + " (is it open in another program?).";
        return false;
    }
    // The first document comes from the module's own reading of the file
    // where the tools run on Windows; after an edit, from the same rules on bytes.
    IniDocument document;
    if (!tool::readAsModule(path, bytes, document)) {
        error = "Cannot read " + shown + " as text.";
        return false;
    }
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
    saved = existsOnDisk ? current : std::string();
    existedOnDisk = existsOnDisk;
    placeFindings.clear();
    if (auto folder = moduleFolderFinding(path))
        placeFindings.push_back(std::move(*folder));
    if (auto copy = virtualStoreFinding(path))
        placeFindings.push_back(std::move(*copy));
    changed();
}

void SettingsModel::changed()
{
    parsedStale = findingsStale = true;
}

const IniDocument &SettingsModel::parsedNow() const
{
    if (parsedStale) {
        parsed = moduleDocument(current);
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
    return current != saved;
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
    std::optional<std::string> edited = applyEdit(current, {lookup, value}, error);
    if (!edited)
        return false;
    current = std::move(*edited);
    changed();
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
    std::error_code failed;
    const bool exists = std::filesystem::exists(filePath, failed);
    if (exists != existedOnDisk)
        return true;
    if (!exists)
        return false;
    std::string onDisk;
    if (std::filesystem::file_size(filePath, failed) != saved.size() || failed)
        return true;
    return !readFileBytes(filePath, onDisk) || onDisk != saved;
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
        error = "The module would refuse to load this file";
        for (const Finding &finding : analysis().findings)
            if (finding.kind == FindingKind::UnreadableValue && !finding.ignoredBlock) {
                error += ": " + finding.what + " Fix: " + finding.fix;
                break;
            }
        return SaveOutcome::WouldNotLoad;
    }
    if (!overwriteChanged && !gone && changedOnDisk()) {
        error = tool::displayPath(filePath) +
                " changed on disk since it was read; saving would undo those changes.";
        return SaveOutcome::ChangedOnDisk;
    }
    return SaveOutcome::Saved;
}

SaveOutcome SettingsModel::save(const FileSteps &steps, bool overwriteChanged, UnloadableBytes unloadable,
                                std::string &error)
{
    if (const SaveOutcome checked = mayWrite(overwriteChanged, unloadable, error);
        checked != SaveOutcome::Saved)
        return checked;
    switch (replaceFileSafely(filePath, current, steps, error)) {
    case ReplaceOutcome::Replaced: break;
    case ReplaceOutcome::ReadOnly: return SaveOutcome::ReadOnly;
    case ReplaceOutcome::AccessDenied: return SaveOutcome::NeedsAdministrator;
    case ReplaceOutcome::Failed: return SaveOutcome::WriteFailed;
    }
    markSaved();
    return SaveOutcome::Saved;
}

const std::string &SettingsModel::savedBytes() const
{
    return saved;
}

void SettingsModel::markSaved()
{
    saved = current;
    existedOnDisk = true;
}

} // namespace veltrane
