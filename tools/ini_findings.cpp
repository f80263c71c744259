/*
 * Checks the bytes of an ini file against the known settings and words each problem as a finding
 * with a line, a cause and a remedy. One Scan looks at the file as a whole, walks its lines up to
 * the first 0x1A, then judges the values. The walk remembers where each setting first appears, and
 * the value checks point at those places, so the order matters. Values come from the parsed
 * document, line numbers from the raw bytes. Findings are capped per kind, except for unreadable
 * values, and end up sorted by line.
 */
#include "tools/ini_findings.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "config/config_file.h"
#include "config/settings.h"
#include "hotkeys/hotkey_loop.h"
#include "tools/key_names.h"

namespace veltrane {
namespace {

char lowered(char c)
{
    // Only ASCII A to Z change, whatever the locale, so the bytes of UTF-8 letters pass through as
    // they are.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string folded(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), lowered);
    return result;
}

// Matches letter case exactly. A name that differs only in case gives null here and is picked up
// later by the search for the nearest name.
const SettingLookup *settingNamed(std::string_view key)
{
    for (const SettingLookup &lookup : settingLookups)
        if (key == lookup.key)
            return &lookup;
    return nullptr;
}

bool isKeyCode(const SettingLookup &lookup)
{
    return std::string_view(lookup.section) == "KeysConfig";
}
bool isMusic(const SettingLookup &lookup)
{
    return std::string_view(lookup.key) == "MusicToSkip";
}

// The action a key field starts, in the words of the hotkey table.
std::string actionOf(const SettingLookup &lookup)
{
    // The lookup below throws std::out_of_range for a key that is not in this table, and nothing
    // here catches it. A new setting under KeysConfig therefore needs an entry here too.
    static const std::map<std::string_view, const char *> actions = {{"DriftModeKey", "drift mode"},
                                                                     {"DebugCameraKey", "debug camera"},
                                                                     {"HeatDecreaseKey", "heat down"},
                                                                     {"HeatIncreaseKey", "heat up"},
                                                                     {"RainModeKey", "rain"},
                                                                     {"SkipMusicKey", "music skip"},
                                                                     {"FogModeKey", "fog"},
                                                                     {"AutoDriveMode", "auto drive"}};
    return actions.at(lookup.key);
}

std::string keysOf(std::string_view section)
{
    std::string list;
    // The section is compared exactly, so callers must pass the spelling of the settings table,
    // not the one found in the file.
    for (const SettingLookup &lookup : settingLookups)
        if (section == lookup.section)
            list += (list.empty() ? "" : ", ") + std::string(lookup.key);
    return list;
}

std::string keyWithName(std::int32_t code)
{
    return std::to_string(code) + " (" + virtualKeyName(code) + ")";
}

// The first time a setting appears in the block the module reads.
struct Occurrence {
    // Lines count from 1; a finding that belongs to no line carries 0.
    std::size_t line = 0;
    std::string shown;
    std::string value;
    // Tells a line with no "=" from one with nothing after it, as the value is empty in both cases
    // but the advice differs.
    bool hasEquals = false;
};

// A section whose name differs from the one read only in letter case.
struct Shadowed {
    // The first header of this spelling; later headers with the same name add their keys to the
    // same block.
    std::size_t headerLine = 0;
    // A view into the scanned bytes, so it is valid only as long as they are.
    std::string_view header;
    std::vector<std::size_t> keyLines; // the first few
    // Counts past the end of keyLines, so the report can say how many lines it left out.
    std::size_t keyCount = 0;
};

class Scan {
  public:
    // Keeps a view and a reference, not copies: the bytes and the document must both outlive the
    // Scan.
    Scan(std::string_view bytes, const IniDocument &document) : bytes(bytes), document(document) {}

    Analysis run()
    {
        // Must come first, because it sets isUtf16 and scanned, which decide whether and how far
        // the lines are walked.
        checkFile();
        // In UTF-16 the line walk would only misread the bytes, so it is left out. The settings
        // are still checked, but with no remembered lines to point at.
        if (!isUtf16) {
            scanLines();
            reportShadowed();
        }
        checkSettings();
        // Findings without a line have 0 and come first. The sort is stable, so two findings on
        // one line keep the order in which they were added.
        std::stable_sort(result.findings.begin(), result.findings.end(),
                         [](const Finding &a, const Finding &b) { return a.line < b.line; });
        // The findings are moved out, so a Scan is good for one run.
        return std::move(result);
    }

  private:
    void add(FindingKind kind, std::size_t line, std::string shown, std::string what, std::string fix)
    {
        const auto index = static_cast<std::size_t>(kind);
        // Past the limit the texts are dropped and only the number grows, which keeps the report
        // short while total still counts the finding.
        if (listed[index] == ListedPerKind) {
            ++result.unlisted[index];
            return;
        }
        ++listed[index];
        result.findings.push_back({kind, line, std::move(shown), std::move(what), std::move(fix)});
    }

    // Whether a finding of this kind would still be listed: suggestions cost
    // more than counting, and a file of a million mistakes lists only a few.
    bool listing(FindingKind kind) const { return listed[static_cast<std::size_t>(kind)] < ListedPerKind; }

    // Counts a finding past the listed ones; true when it was only counted.
    bool counted(FindingKind kind)
    {
        // A true result has already counted the finding. The caller must then return without
        // calling add, which would count it a second time.
        if (listing(kind))
            return false;
        ++result.unlisted[static_cast<std::size_t>(kind)];
        return true;
    }

    // Whether some byte other than whitespace or 0x1A follows at.
    bool textFollows(std::size_t at) const
    {
        for (; at < bytes.size(); ++at)
            if (!isIniSpace(bytes[at]) && bytes[at] != '\x1A')
                return true;
        return false;
    }

    std::size_t lineOf(std::size_t offset) const
    {
        return static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + offset, '\n')) + 1;
    }

    std::string_view lineAt(std::size_t offset) const
    {
        // The search starts one byte before the offset, so an offset that is itself a newline
        // still finds the line it ends. Offset 0 has no byte before it and is handled apart, as
        // the subtraction would wrap around.
        const std::size_t start = bytes.rfind('\n', offset == 0 ? 0 : offset - 1);
        const std::size_t from = (start == std::string_view::npos || offset == 0) ? 0 : start + 1;
        // With no newline ahead, find gives npos, and npos less the start is still at least the
        // length left, so substr stops at the end of the bytes.
        return bytes.substr(from, bytes.find('\n', offset) - from);
    }

    void checkFile();
    void scanLines();
    void keyLine(std::size_t number, std::string_view raw, const IniLine &line);
    void reportShadowed();
    void checkSettings();
    void checkValue(const SettingLookup &lookup, const Occurrence &at, std::int32_t value);
    void checkSharedCodes(const std::map<std::string_view, std::int32_t> &codes);
    void reportUnreadable(const SettingLookup &lookup, const Occurrence *at, bool outOfRange);

    std::string_view bytes;
    const IniDocument &document;
    Analysis result;
    // How many findings of each kind went through add into the list; it never passes
    // ListedPerKind.
    std::array<std::size_t, FindingKinds> listed{};
    bool isUtf16 = false;
    std::size_t scanned = 0; // bytes before the first 0x1A

    enum class SectionState { Unknown, Read, Shadowed };
    bool sawHeader = false;
    // The section name as written decides whether the block is read; its folded form below decides
    // which known section it resembles.
    std::string current;
    std::string currentFold;
    SectionState currentState = SectionState::Unknown;
    std::map<std::string, std::string> readName;       // folded known section -> name the module reads
    std::map<std::string, std::size_t> readHeaderLine; // folded known section -> first header read
    std::map<std::string, Shadowed> shadowed;          // exact name -> its lines
    std::map<std::string_view, Occurrence> first;      // setting -> where the module reads it
};

void Scan::checkFile()
{
    if (bytes.size() > HugeFileBytes) {
        char size[32];
        std::snprintf(size, sizeof size, "%.1f MB", static_cast<double>(bytes.size()) / (1024.0 * 1024.0));
        add(FindingKind::HugeFile, 0, "",
            std::string("The file is ") + size +
                "; a Veltrane.ini written by hand is a few KB. The module reads all of it at every start of "
                "the game.",
            "check that this is the right file, or start again from the sample Veltrane.ini.");
    }
    if (looksLikeUtf16(bytes)) {
        isUtf16 = true;
        add(FindingKind::Utf16, 1, escapedLine(lineAt(0)),
            "The file is saved as UTF-16 (\"Unicode\" in Notepad). The module reads it byte by byte, finds "
            "no setting in it and uses every default.",
            "save it again as ANSI or UTF-8 (in Notepad: Save As, Encoding).");
        return;
    }
    // find gives npos when there is no 0x1A, and the minimum turns that into the full size.
    scanned = std::min(bytes.find('\x1A'), bytes.size());
    // A 0x1A with nothing but whitespace or more such bytes after it hides no setting, so it gets
    // no finding.
    if (scanned < bytes.size() && textFollows(scanned + 1)) {
        const std::size_t line = lineOf(scanned);
        const std::size_t lineEnd = bytes.find('\n', scanned);
        const bool restOfLine =
            lineEnd == std::string_view::npos
                ? textFollows(scanned + 1)
                : !trimView(bytes.substr(scanned + 1, lineEnd - scanned - 1), true, true).empty();
        const std::size_t unseen = restOfLine ? line : line + 1;
        add(FindingKind::EndOfFileByte, line, escapedLine(lineAt(scanned)),
            "This line holds the byte 0x1A (Ctrl+Z). On Windows the module stops reading the file there: it "
            "never sees " +
                std::string(restOfLine ? "the rest of this line and " : "") + "anything from line " +
                std::to_string(unseen) + " on.",
            "remove that byte (it shows as a small arrow or box in some editors).");
    }
    // Only the part before the 0x1A is searched and counted, as a NUL behind it is never reached.
    const std::size_t nul = bytes.substr(0, scanned).find('\0');
    if (nul != std::string_view::npos) {
        const auto count =
            std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(scanned), '\0');
        add(FindingKind::NulBytes, lineOf(nul), escapedLine(lineAt(nul)),
            "This line holds a NUL byte (" + std::to_string(count) +
                " in the file). A file written by hand has none: the module takes it as an ordinary "
                "character, so a key holding one matches no setting and a number stops at it.",
            "save the file as plain text, or start again from the sample Veltrane.ini.");
    }
}

void Scan::scanLines()
{
    // Of several spellings of one section, the first that the document yields is the one taken as
    // read. This must be known before the walk, which measures each header against it.
    for (const std::string_view known : {"KeysConfig", "Gameplay"})
        for (const auto &[name, entries] : document.sections)
            if (folded(name) == folded(known)) {
                readName[folded(known)] = name;
                break;
            }

    // The walk ends where the module stops reading, so lines behind a 0x1A give no findings of
    // their own.
    std::string_view rest = bytes.substr(0, scanned);
    bool reportedLong = false;
    // The loop ends when nothing is left, so a final newline does not make an extra empty line. A
    // last line without a newline is still read, since substr takes npos as the rest.
    for (std::size_t number = 1; !rest.empty(); ++number) {
        const std::size_t lineFeed = rest.find('\n');
        const std::string_view raw = rest.substr(0, lineFeed);
        rest.remove_prefix(lineFeed == std::string_view::npos ? rest.size() : lineFeed + 1);

        // One such line is enough to doubt the file, so later ones are not reported.
        if (raw.size() > LongLineBytes && !reportedLong) {
            reportedLong = true;
            add(FindingKind::LongLine, number, escapedLine(raw),
                "This line is " + std::to_string(raw.size()) +
                    " bytes long; no setting needs more than a few. The file is surely not one written by "
                    "hand.",
                "check that this is the right file, or start again from the sample Veltrane.ini.");
        }
        const IniLine line = readIniLine(raw);
        if (line.kind == IniLine::Kind::Header) {
            sawHeader = true;
            current = std::string(line.name);
            currentFold = folded(current);
            const std::string &fold = currentFold;
            if (fold != "keysconfig" && fold != "gameplay") {
                // Set before the early continue below, because the keys under this header must be
                // skipped even when the header itself is only counted.
                currentState = SectionState::Unknown;
                if (counted(FindingKind::UnknownSection))
                    continue;
                // The cost of a distance grows with the length of the name, so a name over 40
                // bytes gets 99, which is far beyond the limit of 3.
                const std::size_t toKeys = fold.size() > 40 ? 99 : editDistance(fold, "keysconfig");
                const std::size_t toGameplay = fold.size() > 40 ? 99 : editDistance(fold, "gameplay");
                // Works both ways, for names that begin with "keys" and for names that are a
                // beginning of "keysconfig". [Key] is 7 edits away from KeysConfig, yet it is
                // recognised here.
                const bool keysPrefix = !fold.empty() && (fold.starts_with("keys") ||
                                                          std::string_view("keysconfig").starts_with(fold));
                const bool gamePrefix = !fold.empty() && (fold.starts_with("game") ||
                                                          std::string_view("gameplay").starts_with(fold));
                const bool near = std::min(toKeys, toGameplay) <= 3 || keysPrefix || gamePrefix;
                // A matching beginning decides first, then the smaller distance, with a tie going
                // to KeysConfig. [Gamplay] has neither beginning, but it is one edit from
                // Gameplay, so that is the guess.
                const char *guess =
                    (keysPrefix || (!gamePrefix && toKeys <= toGameplay)) ? "[KeysConfig]" : "[Gameplay]";
                add(FindingKind::UnknownSection, number, escapedLine(raw),
                    "The module reads only the sections [KeysConfig] and [Gameplay]; every line under [" +
                        current + "] is ignored.",
                    near ? std::string("did you mean ") + guess + "?"
                         : "move its lines under [KeysConfig] or [Gameplay].");
                continue;
            }
            // When the document gave no spelling for this section, the first header met in the
            // walk becomes the one that later spellings are compared with.
            if (!readName.count(fold))
                readName[fold] = current;
            currentState = readName[fold] == current ? SectionState::Read : SectionState::Shadowed;
            if (currentState == SectionState::Read)
                readHeaderLine.emplace(fold, number);
            else if (!shadowed.count(current))
                shadowed[current] = {number, raw, {}, 0};
            continue;
        }
        if (line.kind == IniLine::Kind::Key)
            keyLine(number, raw, line);
    }
}

// The tests run from the widest reason to the narrowest, and each one returns, so a line gets at
// most one finding here. The first good line of a setting gets none: it is stored, and its value
// is judged later by checkSettings.
void Scan::keyLine(std::size_t number, std::string_view raw, const IniLine &line)
{
    const SettingLookup *setting = settingNamed(line.name);
    if (!sawHeader) {
        if (counted(FindingKind::BeforeAnyHeader))
            return;
        add(FindingKind::BeforeAnyHeader, number, escapedLine(raw),
            "This line comes before any [section] header, so the module never reads it.",
            setting
                ? "move it under [" + std::string(setting->section) + "]."
                : std::string("move it under [KeysConfig] or [Gameplay], or make it a comment with \";\"."));
        return;
    }
    if (currentState == SectionState::Unknown)
        return; // told once, at the header
    const std::string &fold = currentFold;
    if (currentState == SectionState::Shadowed) {
        // The entry already exists, because scanLines made it before it set the state to Shadowed.
        Shadowed &block = shadowed[current];
        // Eight line numbers are kept for the message; further keys only raise the count.
        if (block.keyLines.size() < 8)
            block.keyLines.push_back(number);
        ++block.keyCount;
        return;
    }
    // Compared in folded form, so a setting under [keysconfig] counts as being in its own section
    // when that is the spelling read.
    if (setting && folded(setting->section) != fold) {
        if (counted(FindingKind::WrongSection))
            return;
        add(FindingKind::WrongSection, number, escapedLine(raw),
            std::string(setting->key) + " belongs under [" + setting->section +
                "]; the module never looks for it under [" + current + "], so this line is ignored.",
            "move this line under [" + std::string(setting->section) + "].");
        return;
    }
    if (setting) {
        // Inserts an empty entry only if the setting has none yet, and the entry is filled at
        // once. For a later line the entry still holds the first one, whose number goes into the
        // message.
        const auto [place, isFirst] = first.try_emplace(setting->key);
        if (isFirst) {
            place->second = {number, escapedLine(raw), std::string(line.value), line.hasEquals};
            return;
        }
        if (counted(FindingKind::DuplicateKey))
            return;
        add(FindingKind::DuplicateKey, number, escapedLine(raw),
            std::string(setting->key) + " is set twice in [" + current +
                "]: the module takes the first (line " + std::to_string(place->second.line) +
                ") and ignores this one.",
            "remove one of the two lines.");
        return;
    }
    // Must come before the test for "=", or a broken header would be explained as a key without a
    // value.
    if (!line.name.empty() && line.name.front() == '[') {
        if (counted(FindingKind::UnknownKey))
            return;
        add(FindingKind::UnknownKey, number, escapedLine(raw),
            "This is no section header: a header stands alone on its line, in square brackets. The module "
            "ignores the line, and the lines below still belong to [" +
                current + "].",
            "put the header on a line of its own, with any comment after a \";\".");
        return;
    }
    // Only unknown names get this far. A known setting without "=" was stored above, and
    // reportUnreadable explains it if its value cannot be read.
    if (!line.hasEquals) {
        if (counted(FindingKind::NoEquals))
            return;
        add(FindingKind::NoEquals, number, escapedLine(raw),
            "This line has no \"=\": the module takes it all as the name of a key it does not know, and "
            "ignores it.",
            "write it as NAME = VALUE, or put \";\" in front to make it a comment.");
        return;
    }
    if (counted(FindingKind::UnknownKey))
        return;
    std::string nearSection;
    // Comes after the count test, because it measures the name against the whole settings table.
    // It fills nearSection only when it finds a name.
    const std::string near = nearestSettingName(line.name, nearSection);
    // The fallback advice when no name is near. keysOf wants the table's spelling, so the section
    // as written is mapped to one of the two fixed names.
    std::string fix = "the keys of [" + current + "] are " +
                      keysOf(readName[fold] == current && fold == "gameplay" ? "Gameplay" : "KeysConfig") +
                      ".";
    // Equal folded names mean that only letter case is wrong: "driftmodekey" gets the exact
    // spelling DriftModeKey instead of a question.
    if (!near.empty() && folded(near) == folded(line.name))
        fix = "key names must match letter case exactly: write " + near + ".";
    else if (!near.empty())
        fix = "did you mean " + near + (folded(nearSection) == fold ? "" : ", under [" + nearSection + "]") +
              "?";
    add(FindingKind::UnknownKey, number, escapedLine(raw),
        "The module knows no key named " + std::string(line.name) + " and ignores this line.", fix);
}

void Scan::reportShadowed()
{
    for (const auto &[name, block] : shadowed) {
        // A header with no keys under it loses nothing, so it is passed over.
        if (block.keyLines.empty())
            continue;
        const std::string fold = folded(name);
        // The name is present, as a block is called shadowed only after comparison with it.
        const std::string &read = readName[fold];
        std::string lines;
        for (std::size_t i = 0; i < block.keyLines.size(); ++i)
            lines += (i ? ", " : "") + std::to_string(block.keyLines[i]);
        // With 10 keys the message lists 8 lines and adds "and 2 more".
        if (block.keyCount > block.keyLines.size())
            lines += " and " + std::to_string(block.keyCount - block.keyLines.size()) + " more";
        // The spelling that is read may have no header among the scanned lines; the message then
        // leaves the line number out.
        const auto header = readHeaderLine.find(fold);
        add(FindingKind::ShadowedSection, block.headerLine, escapedLine(block.header),
            "[" + name + "] and [" + read + "] differ only in letter case. The module reads only [" + read +
                "]" +
                (header != readHeaderLine.end() ? " (line " + std::to_string(header->second) + ")" : "") +
                " and ignores this block: line" + (block.keyCount > 1 ? "s " : " ") + lines +
                (block.keyCount > 1 ? " are" : " is") + " never read.",
            "merge the two into one [" + read + "] section.");
    }
}

void Scan::checkSettings()
{
    // Holds each key code that could be read, whether or not the file has a line for it, so that a
    // key nobody wrote down can still be found to clash with one that was.
    std::map<std::string_view, std::int32_t> codes;
    for (const SettingLookup &lookup : settingLookups) {
        const auto found = first.find(lookup.key);
        const Occurrence *at = found != first.end() ? &found->second : nullptr;
        std::int32_t value = 0;
        try {
            // The exception type alone tells a number out of range from text that is no number.
            // After either, the setting has no value, so it is left out of codes and of the value
            // checks.
            value = intSetting(document, lookup.section, lookup.key, lookup.defaultValue);
        } catch (const std::out_of_range &) {
            reportUnreadable(lookup, at, true);
            continue;
        } catch (const std::invalid_argument &) {
            reportUnreadable(lookup, at, false);
            continue;
        }
        if (isKeyCode(lookup))
            codes[lookup.key] = value;
        // The value checks quote the line, so a setting with no line in the walk skips them.
        if (at)
            checkValue(lookup, *at, value);
    }
    checkSharedCodes(codes);
}

// Adds its finding directly, past the limit per kind, because one such value stops the whole
// module. The list stays short all the same, as checkSettings calls this at most once for each
// setting.
void Scan::reportUnreadable(const SettingLookup &lookup, const Occurrence *at, bool outOfRange)
{
    result.refusesToLoad = true;
    const std::string key = lookup.key;
    std::string fix = "write a number after the \"=\".";
    if (isKeyCode(lookup))
        fix = "write a key code, such as " + keyWithName(lookup.defaultValue) +
              ", or run:\nveltrane-check --set " + key + "=" + virtualKeyName(lookup.defaultValue);
    else if (isMusic(lookup))
        fix = "write 1 (licensed music) or 2 (canyon music).";
    else
        fix = "write 1 to turn it on, or 0 to leave it off.";

    std::string what;
    const std::string value = at ? at->value : std::string();
    // Tested before the empty value: a line without "=" may have an empty value too, and would
    // otherwise get the vaguer text.
    if (at && !at->hasEquals) {
        what = "This line has no \"=\", so the module stores " + key + " with an empty value, cannot read it";
    } else if (value.empty()) {
        what = key + " has no value: the module cannot read it";
    } else if (outOfRange) {
        what = "The number is too large for the module (it takes -2147483648 to 2147483647), so it cannot "
               "read it";
    } else if (const auto code = virtualKeyCode(value); code && isKeyCode(lookup)) {
        // The user's own word can go back into the command, because virtualKeyCode has just
        // recognised it as a key name.
        what = "\"" + value + "\" is the name of a key, not a number: the module cannot read it";
        fix = "write " + key + " = " + keyWithName(*code) + ", or run:\nveltrane-check --set " + key + "=" +
              value;
    } else {
        what = "\"" + escapedLine(value) + "\" is not a number: the module cannot read it";
    }
    what += " and refuses to load. None of its hotkeys or switches will work.";
    // Without a line to show, the text has to name the section and the key itself.
    if (at)
        result.findings.push_back({FindingKind::UnreadableValue, at->line, at->shown, what, fix});
    else
        result.findings.push_back({FindingKind::UnreadableValue,
                                   0,
                                   {},
                                   "[" + std::string(lookup.section) + "] " + key + ": " + what,
                                   fix});
}

void Scan::checkValue(const SettingLookup &lookup, const Occurrence &at, std::int32_t value)
{
    const std::string key = lookup.key;
    std::size_t used = at.value.size();
    // Without base 16, a value such as 0x41 would stop after the 0, and "x41" would be reported as
    // extra text.
    const bool hex = at.value.size() >= 2 && at.value[0] == '0' && (at.value[1] == 'x' || at.value[1] == 'X');
    // Called only for the place where the number ends, since the value is already known. For
    // "12abc" used becomes 2 and the rest is "abc".
    parseInt32(at.value, hex ? 16 : 10, &used);
    if (used < at.value.size())
        add(FindingKind::TrailingText, at.line, at.shown,
            "The module reads " + key + " as " + std::to_string(value) + " and ignores the rest, \"" +
                escapedLine(at.value.substr(used)) + "\".",
            "remove the extra text, or put it after a \";\" as a comment.");
    if (isKeyCode(lookup)) {
        // A setting may get this finding besides the one for extra text. Codes outside the range
        // are left out of the check for shared keys, as such a key never acts anyway.
        if (value < 1 || value > 254)
            add(FindingKind::KeyCodeOutOfRange, at.line, at.shown,
                "No keyboard key has the code " + std::to_string(value) +
                    " (codes go from 1 to 254), so the " + actionOf(lookup) + " key never acts.",
                "write a key code from 1 to 254, or run:\nveltrane-check --set " + key + "=" +
                    virtualKeyName(lookup.defaultValue));
    } else if (isMusic(lookup)) {
        if (value != 1 && value != 2)
            add(FindingKind::MusicNotOneOrTwo, at.line, at.shown,
                "MusicToSkip is " + std::to_string(value) +
                    ": only 1 (licensed music) and 2 (canyon music) mean something, so the music key does "
                    "nothing.",
                "write 1 or 2.");
    } else if (value != 0 && value != 1) {
        // Any other number means off, just as 0 does, so 2 does not turn a switch on.
        add(FindingKind::SwitchNotZeroOrOne, at.line, at.shown,
            key + " is " + std::to_string(value) +
                ": only exactly 1 turns it on, so the module leaves it off.",
            "write 1 for on, or 0 for off.");
    }
}

// Goes through the hotkeys in the order they are polled and compares each with those before it,
// because the earlier one wins. If three keys share a code, the second and the third each get a
// finding that names the first.
void Scan::checkSharedCodes(const std::map<std::string_view, std::int32_t> &codes)
{
    std::vector<const SettingLookup *> earlier;
    for (const auto field : hotkeysInPollOrder()) {
        const SettingLookup *lookup = nullptr;
        // Each polled field needs an entry in the settings table, since lookup is used right after
        // this loop.
        for (const SettingLookup &candidate : settingLookups)
            if (candidate.field == field)
                lookup = &candidate;
        const auto code = codes.find(lookup->key);
        // A key whose value could not be read has its own finding and no code to compare.
        if (code == codes.end())
            continue;
        for (const SettingLookup *before : earlier) {
            const auto other = codes.find(before->key);
            if (other == codes.end() || other->second != code->second || code->second < 1 ||
                code->second > 254)
                continue;
            const auto mine = first.find(lookup->key);
            const auto theirs = first.find(before->key);
            // Points at the line of the key that loses, then at the line of the winner, and at no
            // line when neither is in the file.
            const Occurrence *at = mine != first.end()     ? &mine->second
                                   : theirs != first.end() ? &theirs->second
                                                           : nullptr;
            const std::string key = lookup->key;
            std::string fix = "give " + key + " a key of its own";
            // The default is offered only if no key uses it now. The key itself is in codes too,
            // so one that clashes while at its default is not told to take that same default
            // again.
            bool defaultFree = true;
            for (const auto &[name, used] : codes)
                defaultFree = defaultFree && used != lookup->defaultValue;
            fix += defaultFree ? ", for instance with\nveltrane-check --set " + key + "=" +
                                     virtualKeyName(lookup->defaultValue)
                               : std::string(" (veltrane-check --keys lists the names).");
            const std::string what = key + " and " + before->key + " both use " + keyWithName(code->second) +
                                     ". The module checks the " + actionOf(*before) + " key first, so the " +
                                     actionOf(*lookup) + " key never acts.";
            add(FindingKind::SharedKeyCode, at ? at->line : 0, at ? at->shown : "", what, fix);
            // The first match is the key that wins, so further matches would add nothing.
            break;
        }
        // Added after the comparison, so a key never meets itself.
        earlier.push_back(lookup);
    }
}

} // namespace

std::size_t Analysis::total() const
{
    // Listed and merely counted findings together, so the number can be larger than the list.
    std::size_t count = findings.size();
    for (std::size_t more : unlisted)
        count += more;
    return count;
}

// Both arguments must come from the same file, or the values judged would not belong to the lines
// quoted. They need to live only for the length of this call.
Analysis analyseIni(std::string_view bytes, const IniDocument &asModuleReads)
{
    return Scan(bytes, asModuleReads).run();
}

} // namespace veltrane
