#include "tools/settings/settings_text.h"

#include <algorithm>

#include "tools/common/key_names.h"

namespace veltrane {

const std::array<SettingRow, 8> hotkeyRows{{
    {"RainModeKey", "&Rain on / off", "Rain"},
    {"FogModeKey", "&Fog on / off", "Fog"},
    {"DriftModeKey", "&Drift mode on / off", "Drift mode"},
    {"DebugCameraKey", "Debu&g camera on / off", "Debug camera"},
    {"HeatIncreaseKey", "Heat level &up", "Heat up"},
    {"HeatDecreaseKey", "Heat level do&wn", "Heat down"},
    {"SkipMusicKey", "Skip the &music", "Skip music"},
    {"AutoDriveMode", "&Auto drive on / off", "Auto drive"},
}};

const std::array<SettingRow, 4> switchRows{{
    {"UnlockAllThings", "Unlock all &things", "UnlockAllThings"},
    {"ShowAllCarsInFE", "Show all &cars in the menus", "ShowAllCarsInFE"},
    {"SkipNIS", "Skip cutsce&nes", "SkipNIS"},
    {"SkipMovie", "Skip m&ovies", "SkipMovie"},
}};

namespace {

std::string_view shortName(const SettingLookup *hotkey)
{
    for (const SettingRow &row : hotkeyRows)
        if (hotkey && std::string_view(row.key) == hotkey->key)
            return row.shortName;
    return hotkey ? hotkey->key : "";
}

// veltrane-check's texts may break a long command onto a line of its own.
std::string indented(const std::string &text)
{
    std::string result;
    for (const char c : text)
        result += c == '\n' ? std::string("\r\n    ") : std::string(1, c);
    return result;
}

} // namespace

std::string hotkeyText(const SettingState &state)
{
    if (!state.value)
        return "unreadable: " + state.unreadableText;
    std::string text = virtualKeyName(*state.value) + " (" + std::to_string(*state.value) + ")";
    return state.fromFile ? text : text + ", default";
}

std::string sharedMarker(const std::vector<SharedHotkey> &shared, std::string_view key)
{
    for (const SharedHotkey &group : shared) {
        const auto self = std::find_if(group.hotkeys.begin(), group.hotkeys.end(),
                                       [&](const SettingLookup *hotkey) { return hotkey->key == key; });
        if (self == group.hotkeys.end())
            continue;
        std::string others;
        for (const SettingLookup *hotkey : group.hotkeys)
            if (hotkey != *self)
                others += (others.empty() ? "" : ", ") + std::string(shortName(hotkey));
        if (self == group.hotkeys.begin())
            return "Same key as " + others + ": this one acts";
        return "Same key as " + others + ": only " + std::string(shortName(group.hotkeys.front())) + " acts";
    }
    return {};
}

std::string valueNote(const SettingState &state)
{
    if (!state.value)
        return "unreadable: " + state.unreadableText;
    const std::int32_t value = *state.value;
    if (state.kind == SettingKind::Switch && value != 0 && value != 1)
        return std::to_string(value) + " in the file: off";
    if (state.kind == SettingKind::MusicChoice && value != 0 && value != 1 && value != 2)
        return std::to_string(value) + " in the file: the key does nothing";
    return {};
}

std::string findingsText(const Analysis &analysis)
{
    if (analysis.findings.empty())
        return "No findings: every line does what it seems.";
    std::string text;
    for (const Finding &finding : analysis.findings) {
        if (!text.empty())
            text += "\r\n";
        if (finding.line == 0)
            text += "The whole file:";
        else
            text += "Line " + std::to_string(finding.line) + ":" +
                    (finding.shown.empty() ? "" : " \"" + finding.shown + "\"");
        text += "\r\n    " + indented(finding.what) + "\r\n    Fix: " + indented(finding.fix) + "\r\n";
        // The fixes are veltrane-check's, for Notepad or a console; this
        // window has a control for every value the module reads.
        if (finding.kind == FindingKind::UnreadableValue && !finding.ignoredBlock)
            text += "    Or here: Change or Default on its row, its tick box or a music choice.\r\n";
    }
    std::size_t more = 0;
    for (const std::size_t count : analysis.unlisted)
        more += count;
    if (more)
        text += "\r\n... and " + std::to_string(more) + " more findings of the same kinds, not listed.\r\n";
    return text;
}

std::string verdict(const SettingsModel &model)
{
    const Analysis &analysis = model.analysis();
    const auto found = [&](FindingKind kind) {
        return std::any_of(analysis.findings.begin(), analysis.findings.end(),
                           [&](const Finding &finding) { return finding.kind == kind; });
    };
    if (found(FindingKind::UnreachableFolder))
        return "Veltrane would not find this file from its folder and would use every default: see the first "
               "finding.";
    if (found(FindingKind::Utf16))
        return "Saved as UTF-16 (\"Unicode\"): this window cannot edit it. Save it as UTF-8 or ANSI in "
               "Notepad, "
               "then open it again.";
    if (model.refusesToLoad())
        return "Veltrane will refuse to load this file: change or reset each unreadable value before saving.";
    if (const std::size_t count = analysis.total())
        return "Veltrane loads this file; " + std::to_string(count) +
               (count == 1 ? " finding says" : " findings say") +
               " where it will not do what the file seems to ask.";
    return "Veltrane loads this file, and every line does what it seems.";
}

} // namespace veltrane
