#include "tools/settings/settings_text.h"

#include <algorithm>
#include <optional>
#include <functional>

#include "tools/ini/ini_text.h"
#include "tools/ini/key_names.h"
#include "tools/install/install_words.h"

namespace veltrane {

// Mnemonics are unique across the window: the rows' letters here, and in
// veltrane-settings.rc the music choices (L, Y, I), Open (O), Edit in
// Notepad (P), Save (S), Close (E), the one-click fix (U) and, in
// repair_flow.cpp, the repair's Put it right (T) and Undo (N). A row's
// letter goes to its Change, which Enter then presses.
const std::array<SettingRow, 8> hotkeyRows{{
    {"RainModeKey", "&Rain on / off", "Rain"},
    {"FogModeKey", "&Fog on / off", "Fog"},
    {"DriftModeKey", "&Drift mode on / off", "Drift mode"},
    {"DebugCameraKey", "Debu&g camera on / off", "Debug camera"},
    {"HeatIncreaseKey", "&Heat level up", "Heat level up"},
    {"HeatDecreaseKey", "Heat level do&wn", "Heat level down"},
    {"SkipMusicKey", "Skip the &music", "Skip the music"},
    {"AutoDriveMode", "&Auto drive on / off", "Auto drive"},
}};

const std::array<SettingRow, 4> switchRows{{
    {"UnlockAllThings", "Unlock all &things", "Unlock all things"},
    {"ShowAllCarsInFE", "Show all &cars in the menus", "Show all cars in the menus"},
    {"SkipNIS", "Skip cutsce&nes", "Skip cutscenes"},
    {"SkipMovie", "Skip mo&vies", "Skip movies"},
}};

namespace {

std::function<std::optional<std::string>(std::int32_t)> layoutNames;

// A key as the player's keyboard labels it where the layout says, else by
// the window's own name.
std::string keyName(std::int32_t code)
{
    if (layoutNames)
        if (std::optional<std::string> name = layoutNames(code))
            return *name;
    return virtualKeyName(code);
}

const SettingRow *rowOf(std::string_view key)
{
    for (const SettingRow &row : hotkeyRows)
        if (key == row.key)
            return &row;
    for (const SettingRow &row : switchRows)
        if (key == row.key)
            return &row;
    return nullptr;
}

std::string withoutMnemonic(std::string label)
{
    if (const std::size_t mark = label.find('&'); mark != std::string::npos)
        label.erase(mark, 1);
    return label;
}

bool isHotkey(const SettingLookup &setting)
{
    return std::string_view(setting.section) == "KeysConfig";
}

bool isMusic(const SettingLookup &setting)
{
    return std::string_view(setting.key) == "MusicToSkip";
}

// "Fog", "Fog and Auto drive", "Fog, Drift mode and Auto drive".
std::string listed(const std::vector<std::string> &names)
{
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return list;
}

// The unreadable value as the window shows it; an empty one says so.
std::string writtenAs(const std::string &text)
{
    return text.empty() ? "no value" : text;
}

// veltrane-check's words for a console, made a player's: the module is
// Veltrane, and the command it may suggest is cut with the words leading to
// it, as this window has a control for every value a command could set.
std::string inPlayersWords(std::string text)
{
    for (const auto &[from, to] : {std::pair<std::string_view, std::string_view>{"The module", "Veltrane"},
                                   {"the module", "Veltrane"}})
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    const std::size_t command = text.find("veltrane-check");
    if (command != std::string::npos) {
        const std::size_t comma = text.rfind(", ", command);
        const std::size_t bracket = text.rfind(" (", command);
        const std::size_t cut = comma == std::string::npos     ? bracket
                                : bracket == std::string::npos ? comma
                                                               : std::max(comma, bracket);
        text.resize(cut == std::string::npos ? command : cut);
        text += ".";
    }
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

std::string capitalised(std::string text)
{
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z')
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
    return text;
}

// The findings of a file no one wrote by hand, whose fix is to start again from the sample.
bool offersSample(FindingKind kind)
{
    return kind == FindingKind::HugeFile || kind == FindingKind::NulBytes || kind == FindingKind::LongLine;
}

const char *const SampleLabel = "&Back to the sample file";

struct Worded {
    std::string what;
    std::string fix;
};

// The findings about a value the window edits, said with the row's name and
// fixed by its control; nothing for the others, which keep their own words.
std::optional<Worded> windowWording(const Finding &finding, const SettingsModel &model)
{
    if (!finding.setting || finding.ignoredBlock)
        return std::nullopt;
    const SettingLookup &setting = *finding.setting;
    const std::string row = rowName(setting.key);
    const std::string control = isHotkey(setting)  ? "click Change on the " + row + " row"
                                : isMusic(setting) ? "pick a choice under \"The music key skips\""
                                                   : "tick or untick " + row;
    const SettingState state = model.setting(setting.key);
    switch (finding.kind) {
    case FindingKind::UnreadableValue: {
        const std::string &value = state.unreadableText;
        std::string what = "Veltrane cannot read " + row +
                           (value.empty() ? " (it has no value)" : " (\"" + value + "\")") +
                           ", so it refuses the file";
        if (finding.suggested)
            what = capitalised(row) + " is written as " + value +
                   ", the name of a key, not its number: Veltrane "
                   "cannot read it, so it refuses the file";
        what += " and none of its hotkeys or switches work.";
        if (const auto fix = oneClickFix(model.analysis()); fix && fix->key == setting.key)
            return Worded{what, "Click \"" + withoutMnemonic(fix->label) + "\" above this list."};
        return Worded{what, control + "."};
    }
    case FindingKind::SharedKeyCode:
        if (!finding.acting || !state.value)
            return std::nullopt;
        // Either row may be the one just changed: the fix names both.
        return Worded{capitalised(row) + " and " + rowName(finding.acting->key) + " are both on " +
                          keyName(*state.value) + ": only " + rowName(finding.acting->key) + " acts.",
                      "Click Change on the " + row + " or the " + rowName(finding.acting->key) +
                          " row and press a key no other hotkey uses."};
    case FindingKind::KeyCodeOutOfRange:
        return Worded{capitalised(row) + " is on " + std::to_string(state.value.value_or(0)) +
                          ", a code no key has, so it never acts.",
                      control + "."};
    case FindingKind::SwitchNotZeroOrOne:
        return Worded{capitalised(row) + " is " + std::to_string(state.value.value_or(0)) +
                          " in the file, and only 1 turns it on, so it stays off.",
                      control + "."};
    case FindingKind::MusicNotOneOrTwo:
        return Worded{
            "The music choice is " + std::to_string(state.value.value_or(0)) +
                " in the file, and only 1 (licensed) and 2 (canyon) mean something, so the music key does "
                "nothing.",
            control + "."};
    default: return std::nullopt;
    }
}

} // namespace

std::string rowName(std::string_view key)
{
    if (const SettingRow *row = rowOf(key))
        return row->shortName;
    return key == "MusicToSkip" ? "the music choice" : std::string(key);
}

std::string hotkeyText(const SettingState &state)
{
    if (!state.value)
        return "unreadable: " + writtenAs(state.unreadableText);
    std::string text = keyName(*state.value) + " (" + std::to_string(*state.value) + ")";
    return state.fromFile ? text : text + ", default";
}

namespace {

struct Sharing {
    const SharedHotkey *group = nullptr;
    std::vector<std::string> others; ///< the other hotkeys on the key, in poll order
};

Sharing sharingOf(const std::vector<SharedHotkey> &shared, std::string_view key)
{
    for (const SharedHotkey &group : shared) {
        Sharing sharing{&group, {}};
        bool mine = false;
        for (const SettingLookup *hotkey : group.hotkeys) {
            if (hotkey->key == key)
                mine = true;
            else
                sharing.others.push_back(rowName(hotkey->key));
        }
        if (mine)
            return sharing;
    }
    return {};
}

} // namespace

std::string sharedMarker(const std::vector<SharedHotkey> &shared, std::string_view key)
{
    const Sharing sharing = sharingOf(shared, key);
    if (!sharing.group)
        return {};
    // Three names at most fit a row; the tooltip and the other rows name the rest.
    const std::string others = sharing.others.size() <= 2 ? listed(sharing.others)
                                                          : std::to_string(sharing.others.size()) + " others";
    return "Shared with " + others + ": " + rowName(sharing.group->hotkeys.front()->key) + " acts";
}

std::string sharedDetail(const std::vector<SharedHotkey> &shared, std::string_view key)
{
    const Sharing sharing = sharingOf(shared, key);
    if (!sharing.group)
        return {};
    const std::string acting = rowName(sharing.group->hotkeys.front()->key);
    return capitalised(rowName(key)) + " shares " + keyName(sharing.group->code) + " with " +
           listed(sharing.others) + ". Veltrane checks " + acting + " first, so only " + acting + " acts.";
}

std::string keyTakenNote(const SettingsModel &model, std::string_view key)
{
    const auto shared = model.sharedHotkeys();
    const Sharing sharing = sharingOf(shared, key);
    if (!sharing.group)
        return {};
    return keyName(sharing.group->code) + " is " + listed(sharing.others) + "'s key too, and only " +
           rowName(sharing.group->hotkeys.front()->key) +
           " acts on it: press Change again for another key, or " + "change " + listed(sharing.others) + ".";
}

void useLayoutKeyNames(std::function<std::optional<std::string>(std::int32_t)> names)
{
    layoutNames = std::move(names);
}

std::string valueNote(const SettingState &state)
{
    if (!state.value)
        return "unreadable: " + writtenAs(state.unreadableText);
    const std::int32_t value = *state.value;
    if (state.kind == SettingKind::Switch && value != 0 && value != 1)
        return std::to_string(value) + " in the file: off";
    if (state.kind == SettingKind::MusicChoice && value != 0 && value != 1 && value != 2)
        return std::to_string(value) + " in the file: the key does nothing";
    return {};
}

std::optional<OneClickFix> oneClickFix(const Analysis &analysis)
{
    for (const Finding &finding : analysis.findings)
        if (finding.kind == FindingKind::UnreadableValue && !finding.ignoredBlock && finding.setting &&
            finding.suggested) {
            const std::int32_t code = *finding.suggested;
            return OneClickFix{finding.setting->key, code,
                               "&Use " + keyName(code) + " (" + std::to_string(code) + ") for " +
                                   rowName(finding.setting->key)};
        }
    for (const Finding &finding : analysis.findings)
        if (offersSample(finding.kind))
            return OneClickFix{{}, 0, SampleLabel, true};
    return std::nullopt;
}

namespace {

// A finding's sentence in lines of at most columns characters, each after
// the indent, so that a line the edit control would break keeps it. A word
// longer than a line (a path) stands alone, for the control to break.
std::string indented(std::string_view text, std::size_t columns)
{
    const std::string indent = "    ";
    if (columns <= indent.size() + 8)
        return indent + std::string(text);
    std::string result = indent;
    std::size_t used = 0;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        const std::size_t length = characterCount(word);
        if (used > 0 && indent.size() + used + 1 + length > columns) {
            result += "\r\n" + indent;
            used = 0;
        }
        if (used > 0) {
            result += ' ';
            ++used;
        }
        result += word;
        used += length;
    }
    return result;
}

} // namespace

std::string findingsText(const SettingsModel &model, std::size_t columns)
{
    const Analysis &analysis = model.analysis();
    if (analysis.findings.empty())
        return "Every line of the file does what it seems.";
    std::string text;
    for (const Finding &finding : analysis.findings) {
        if (!text.empty())
            text += "\r\n";
        // A UTF-16 line read byte by byte is no text a player could
        // recognise, and the finding is about the whole file anyway.
        const bool whole = finding.line == 0 || finding.kind == FindingKind::Utf16;
        text += whole ? std::string("The whole file:")
                      : "Line " + std::to_string(finding.line) + ":" +
                            (finding.shown.empty() ? std::string() : " \"" + finding.shown + "\"");
        std::string what, fix;
        if (const auto worded = windowWording(finding, model)) {
            what = worded->what;
            fix = "Fix: " + asSentence(worded->fix);
        } else {
            what = inPlayersWords(finding.what);
            // Fixes of a line are for a text editor; those of the file as a
            // whole (its folder, its size) are not.
            fix = (whole ? "Fix: " : "Fix in Notepad (click Edit in Notepad): ") +
                  asSentence(inPlayersWords(finding.fix));
            // The sample the finding speaks of is one click away.
            const std::string sample = "start again from the Veltrane.ini that comes with Veltrane";
            if (std::string words = inPlayersWords(finding.fix);
                offersSample(finding.kind) && words.find(sample) != std::string::npos)
                fix = "Fix: " + asSentence(words.replace(words.find(sample), sample.size(),
                                                         "click \"" + withoutMnemonic(SampleLabel) +
                                                             "\" above this list, which keeps the file as it "
                                                             "is now beside it"));
        }
        text += "\r\n" + indented(what, columns) + "\r\n" + indented(fix, columns) + "\r\n";
    }
    std::size_t more = 0;
    for (const std::size_t count : analysis.unlisted)
        more += count;
    if (more)
        text += "\r\n... and " + std::to_string(more) + " more findings of the same kinds, not listed.\r\n";
    return text;
}

std::string installationText(const Installation &installation, std::size_t columns)
{
    if (installation.state == InstallState::NoGame)
        return {};
    std::string text;
    for (const InstallFinding &finding : installation.findings) {
        text += findingHeading(finding) + "\r\n" + indented(finding.what, columns) + "\r\n" +
                indented("Found: " + asSentence(finding.evidence), columns) + "\r\n" +
                indented("Fix: " + asSentence(finding.fix), columns) + "\r\n";
    }
    return text;
}

std::filesystem::path fileToShow(const Installation &installation, const std::filesystem::path &ini)
{
    // A fix with no file of its own (no loader: put one into the game
    // folder) speaks of the game folder, not of a copy in scripts\.
    if (installation.state == InstallState::WillNotLoad && !installation.gameFolder.empty() &&
        !installation.findings.empty() && installation.findings.front().file.empty())
        return installation.gameFolder;
    for (const InstallFinding &finding : installation.findings)
        if (!finding.file.empty())
            return finding.file;
    for (const VeltraneCopy &copy : installation.copies)
        if (copy.loaded)
            return copy.file;
    return ini;
}

std::string sentence(std::string reason)
{
    // A reason given after the file's name ("Veltrane.ini: it is read-only")
    // stands alone here, so "it" is said as what it is.
    if (reason.rfind("it ", 0) == 0)
        reason.replace(0, 2, "the file");
    reason = capitalised(std::move(reason));
    if (!reason.empty() && reason.back() != '.' && reason.back() != '?' && reason.back() != '!')
        reason += '.';
    return reason;
}

std::string findingsList(const SettingsModel &model, const Installation *installation, std::size_t columns)
{
    const std::string around = installation ? installationText(*installation, columns) : std::string();
    if (!model.analysis().findings.empty())
        return around + findingsText(model, columns);
    // Beneath a finding of the installation, "every line does what it seems"
    // would read as if all were well.
    return around + (around.empty() ? findingsText(model, columns) : "The file itself has no findings.");
}

namespace {

// What the file alone says, where it is no more than reads or refuses: a
// file Veltrane does not find, a copy read in its place, one the window
// cannot edit. listedBefore: the installation's findings above the file's.
std::optional<std::string> fileOnlyVerdict(const SettingsModel &model, std::size_t listedBefore)
{
    const Analysis &analysis = model.analysis();
    const auto see = [&](FindingKind kind) -> std::optional<std::string> {
        for (std::size_t at = 0; at < analysis.findings.size(); ++at)
            if (analysis.findings[at].kind == kind)
                return seeFinding(listedBefore + at);
        return std::nullopt;
    };
    if (const auto unreachable = see(FindingKind::UnreachableFolder))
        return "Veltrane would not find this file from its folder and would use every default" + *unreachable +
               ".";
    if (const auto virtualStore = see(FindingKind::VirtualStoreCopy))
        return "The game reads another copy of this file" + *virtualStore +
               ", so the changes made here do not reach it.";
    if (see(FindingKind::Utf16))
        return "This window cannot edit the file, as it is saved as UTF-16 (\"Unicode\"). Save it as "
               "UTF-8 or ANSI in Notepad (Edit in Notepad, then File, Save As), and it opens here again by "
               "itself.";
    return std::nullopt;
}

} // namespace

std::string verdict(const SettingsModel &model)
{
    return verdict(model, Installation{});
}

std::string verdict(const SettingsModel &model, const Installation &installation)
{
    // A file the window cannot edit says so first; else where Veltrane will
    // not load or reads another file, nothing of the file reads as if it would.
    const std::size_t listedBefore =
        installation.state == InstallState::NoGame ? 0 : installation.findings.size();
    const auto said = fileOnlyVerdict(model, listedBefore);
    const auto &findings = model.analysis().findings;
    const bool utf16 = std::any_of(findings.begin(), findings.end(),
                                   [](const Finding &finding) { return finding.kind == FindingKind::Utf16; });
    const bool installationSays =
        installation.state == InstallState::WillNotLoad || installation.checkedFileUnread();
    if (said && (utf16 || !installationSays))
        return *said;
    return fileVerdict(model.refusesToLoad(), model.analysis().total(), installation);
}

std::string statusVerdict(const SettingsModel &model, const Installation *installation, bool goneFromDisk)
{
    if (goneFromDisk) {
        if (installation && installation->state == InstallState::WillNotLoad)
            return "Veltrane will not load in this game" + seeFinding(0) + ", and this file is gone from disk.";
        if (installation && installation->checkedFileUnread())
            return "No copy of Veltrane reads this file" + seeFinding(*installation, UnreadFileTitle) +
                   ", and it is gone from disk.";
        return "The file is gone from disk, so Veltrane uses every default until Save writes it again.";
    }
    // Before the installation is known, nothing is said of whether Veltrane reads the file.
    return installation ? verdict(model, *installation) : verdict(model);
}

std::string folderGoneStatus()
{
    return "The file and its folder are gone from disk, so Save cannot write the file until the folder is back.";
}

std::string sampleQuestion(const std::string &file, const std::string &kept)
{
    return "Put the Veltrane.ini that comes with Veltrane in the place of " + file +
           "?\n\nThe file as it is now is kept as " + kept + ", so nothing of it is lost.";
}

std::string sampleDoneNote(const std::string &kept)
{
    return "Back to the sample file: the file as it was is kept as " + kept + ".";
}

std::string notShownNote(const std::string &shown)
{
    return std::string("Explorer cannot show ").append(shown).append(" because it is gone from disk.");
}

std::string differingSettingsText(const std::vector<std::string> &keys)
{
    if (keys.empty())
        return "Every setting is the same in both; only other lines of the file differ.";
    std::vector<std::string> names;
    for (const std::string &key : keys)
        names.push_back(rowName(key));
    return capitalised(listed(names)) + (keys.size() == 1 ? " differs" : " differ") +
           " between this window and the file on disk.";
}

std::string keptBothNote()
{
    return "Kept both: the changes made here are made again on the file as it is now.";
}

std::string keepBothFailedNote(const std::string &reason)
{
    return std::string("Kept the changes made here, as they could not be made again on the file as it is now. ")
        .append(sentence(reason));
}

} // namespace veltrane
