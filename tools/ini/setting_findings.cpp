/*
 * Checks the settings a scan has gathered and turns what is wrong with their values into findings
 * with a line, an explanation and a remedy. readHotkeyCodes has to run before checkSettings and
 * reportIgnoredSettings, since the shared-code checks of both compare against the readCodes it
 * fills. checkSettings follows the values the module reads, and reportIgnoredSettings puts lines
 * the module passes over through the same value checks. Both use first to find the line a setting
 * is read from. Functions that add findings note the list's size beforehand, so that they can tag
 * or mark just what they added.
 */
#include <algorithm>
#include <stdexcept>

#include "config/config_file.h"
#include "config/settings.h"
#include "tools/ini/ini_scan.h"
#include "tools/ini/key_names.h"
#include "tools/ini/setting_names.h"

namespace veltrane::scan {
namespace {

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
    // at() throws for a key that is not listed, so this may be called for hotkey settings only,
    // and a new hotkey needs its entry here.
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

// The place of the setting's field in the order the module checks its hotkeys; of two keys on one
// code, the lower index acts. A field that is not in the order gives the order's size, behind the
// rest.
std::size_t pollIndex(const SettingLookup &lookup)
{
    const auto order = hotkeysInPollOrder();
    return static_cast<std::size_t>(std::find(order.begin(), order.end(), lookup.field) - order.begin());
}

// The number the module reads of a value, in the base it chooses; nullopt,
// with the reason in refused, where it cannot read one.
std::optional<std::int32_t> numberOf(std::string_view value, std::size_t *used = nullptr,
                                     IntRefusal *refused = nullptr)
{
    // The prefix counts at the very start of the value only, so a sign before "0x" leaves the base
    // at 10.
    const bool hex = value.size() >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
    return readInt32(value, hex ? 16 : 10, used, refused);
}

// The finding a number the module reads gives when it means nothing for the setting.
std::optional<FindingKind> outOfRangeKind(const SettingLookup &lookup, std::int32_t value)
{
    // The order of the tests sorts the settings into three groups: hotkeys take 1 to 254, the
    // music setting 1 or 2, and whatever is left is a switch taking 0 or 1. nullopt means the
    // value has a meaning.
    if (isKeyCode(lookup))
        return value < 1 || value > 254 ? std::optional(FindingKind::KeyCodeOutOfRange) : std::nullopt;
    if (isMusic(lookup))
        return value != 1 && value != 2 ? std::optional(FindingKind::MusicNotOneOrTwo) : std::nullopt;
    return value != 0 && value != 1 ? std::optional(FindingKind::SwitchNotZeroOrOne) : std::nullopt;
}

// For example "120 (F9)".
std::string keyWithName(std::int32_t code)
{
    return std::to_string(code) + " (" + virtualKeyName(code) + ")";
}

// Names what the findings made since from are about, for front ends that
// word them their own way.
void tagSince(std::vector<Finding> &findings, std::size_t from, const SettingLookup &setting,
              const SettingLookup *acting = nullptr, std::optional<std::int32_t> suggested = std::nullopt)
{
    // Starting at from copes with a caller that added no finding, one or several. The three fields
    // are overwritten, so from must not reach back over findings tagged for something else. The
    // addresses are kept, so setting and acting have to outlive the findings and cannot be local
    // copies.
    for (std::size_t i = from; i < findings.size(); ++i) {
        findings[i].setting = &setting;
        findings[i].acting = acting;
        findings[i].suggested = suggested;
    }
}

} // namespace

// Collects the codes for the shared-code checks. A hotkey whose value cannot be read gets no
// entry, and those checks then pass it over.
void Scan::readHotkeyCodes()
{
    for (const SettingLookup &lookup : settingLookups) {
        if (!isKeyCode(lookup))
            continue;
        try {
            readCodes[lookup.key] = intSetting(document, lookup.section, lookup.key, lookup.defaultValue);
        } catch (const std::out_of_range &) {
        } catch (const std::invalid_argument &) {
        }
    }
}

void Scan::checkSettings()
{
    for (const SettingLookup &lookup : settingLookups) {
        const auto found = first.find(lookup.key);
        // Null when no line for this setting was recorded.
        const Occurrence *at = found != first.end() ? &found->second : nullptr;
        std::int32_t value = 0;
        try {
            value = intSetting(document, lookup.section, lookup.key, lookup.defaultValue);
        } catch (const std::out_of_range &) {
            // The two exceptions lead to different explanations, a number too large or text that
            // is no number. The continue keeps checkValue from seeing a value that was not read.
            reportUnreadable(lookup, at, true);
            continue;
        } catch (const std::invalid_argument &) {
            reportUnreadable(lookup, at, false);
            continue;
        }
        // Without a line there is nothing to point at, so a value that came from the default is
        // not checked.
        if (at)
            checkValue(lookup, *at, value);
    }
    checkSharedCodes(readCodes);
}

// Explains a value that cannot be read. at may be null for a setting the module reads and finds no
// line for, but with ignored set it must point to the line, as it is then used without a test.
void Scan::reportUnreadable(const SettingLookup &lookup, const Occurrence *at, bool outOfRange, bool ignored)
{
    // The thirteen the module reads are always listed; an ignored block may hold any number.
    if (ignored && counted(FindingKind::UnreadableValue))
        return;
    // Once true it stays true: a later ignored line cannot take the refusal back.
    result.refusesToLoad = result.refusesToLoad || !ignored;
    const std::size_t from = result.findings.size();
    std::optional<std::int32_t> suggested;
    const std::string key = lookup.key;
    // This text is replaced in each of the three branches below, and once more when the value
    // turns out to be a key's name.
    std::string fix = "write a number after the \"=\".";
    if (isKeyCode(lookup))
        fix = "write a key code, such as " + keyWithName(lookup.defaultValue) +
              ", or run the command below.\nveltrane-check --set " + key + "=" + virtualKeyName(lookup.defaultValue);
    else if (isMusic(lookup))
        fix = "write 1 (licensed music) or 2 (canyon music).";
    else
        fix = "write 1 to turn it on, or 0 to leave it off.";

    std::string what;
    const std::string value = at ? at->value : std::string();
    // The order of these cases matters. A line without "=" is told apart before the empty value,
    // which would otherwise hide the real cause, and the key-name test comes ahead of the general
    // wording that fits any text.
    if (at && !at->hasEquals) {
        what = "This line has no \"=\", so the module stores " + key + " with an empty value, cannot read it";
    } else if (value.empty()) {
        what = key + " has no value: the module cannot read it";
    } else if (outOfRange) {
        what = "The number is too large for the module (it takes -2147483648 to 2147483647), so it cannot "
               "read it";
    } else if (const auto code = virtualKeyCode(value); code && isKeyCode(lookup)) {
        // With "F9" as the value of a hotkey, the finding names code 120, the remedy offers both
        // the number and a --set command with F9, and suggested carries 120 for front ends. A
        // switch or the music setting does not get here even if its value is a key's name.
        what = "\"" + escapedName(value) + "\" is the name of a key (code " + std::to_string(*code) +
               "), not a number: the module cannot read it";
        suggested = code;
        const std::string request = key + "=" + escapedName(value);
        // A name with a space, such as "Page Up", needs the whole request in quotes to reach the
        // command as one argument.
        fix = "write its code instead, " + key + " = " + std::to_string(*code) +
              ", or run the command below.\nveltrane-check --set " +
              (value.find(' ') == std::string::npos ? request : "\"" + request + "\"");
    } else {
        what = "\"" + escapedName(value) + "\" is not a number: the module cannot read it";
    }
    what += ignored ? " and would refuse the file, were this block read."
                    : " and refuses the file, so none of its hotkeys or switches work.";
    if (ignored)
        add(FindingKind::UnreadableValue, at->line, at->shown, what, fix);
    else if (at)
        result.findings.push_back({FindingKind::UnreadableValue, at->line, at->shown, what, fix});
    else
        result.findings.push_back({FindingKind::UnreadableValue,
                                   0,
                                   {},
                                   "[" + std::string(lookup.section) + "] " + key + ": " + what,
                                   fix});
    tagSince(result.findings, from, lookup, nullptr, suggested);
}

// Takes a value already read and adds up to two findings. The tests do not exclude each other:
// "300 x" for a hotkey has both trailing text and a code out of range. Used for lines the module
// reads and for ignored ones alike.
void Scan::checkValue(const SettingLookup &lookup, const Occurrence &at, std::int32_t value)
{
    const std::string key = lookup.key;
    const std::size_t from = result.findings.size();
    std::size_t used = at.value.size();
    // The number is known already; this second reading is for used, the place where the rest
    // begins. In "12 minutes" that is 2, and the rest is " minutes".
    numberOf(at.value, &used);
    if (used < at.value.size())
        add(FindingKind::TrailingText, at.line, at.shown,
            "The module reads " + key + " as " + std::to_string(value) + " and ignores the rest, \"" +
                escapedName(at.value.substr(used)) + "\".",
            "remove the extra text, or put it after a \";\" as a comment.");
    const std::optional<FindingKind> outOfRange = outOfRangeKind(lookup, value);
    if (outOfRange == FindingKind::KeyCodeOutOfRange)
        add(FindingKind::KeyCodeOutOfRange, at.line, at.shown,
            "No keyboard key has the code " + std::to_string(value) + " (codes go from 1 to 254), so the " +
                actionOf(lookup) + " key never acts.",
            "write a key code from 1 to 254, or run the command below.\nveltrane-check --set " + key + "=" +
                virtualKeyName(lookup.defaultValue));
    else if (outOfRange == FindingKind::MusicNotOneOrTwo)
        add(FindingKind::MusicNotOneOrTwo, at.line, at.shown,
            "MusicToSkip is " + std::to_string(value) +
                ": only 1 (licensed music) and 2 (canyon music) mean something, so the music key does "
                "nothing.",
            "write 1 or 2.");
    else if (outOfRange == FindingKind::SwitchNotZeroOrOne)
        add(FindingKind::SwitchNotZeroOrOne, at.line, at.shown,
            key + " is " + std::to_string(value) +
                ": only exactly 1 turns it on, so the module leaves it off.",
            "write 1 for on, or 0 for off.");
    tagSince(result.findings, from, lookup);
}

// Goes through the hotkeys in the order the module checks them, so whatever is in earlier is
// checked before the current one and wins the key. Hotkeys without an entry in codes take no part.
void Scan::checkSharedCodes(const std::map<std::string_view, std::int32_t> &codes)
{
    std::vector<const SettingLookup *> earlier;
    for (const auto field : hotkeysInPollOrder()) {
        const SettingLookup *lookup = nullptr;
        // Each field in the polling order must have its entry in settingLookups, since the pointer
        // is used right after this loop.
        for (const SettingLookup &candidate : settingLookups)
            if (candidate.field == field)
                lookup = &candidate;
        const auto code = codes.find(lookup->key);
        if (code == codes.end())
            continue;
        for (const SettingLookup *before : earlier) {
            const auto other = codes.find(before->key);
            // Codes outside 1 to 254 start no action, so two equal ones are no clash; checkValue
            // covers them where they stand on a line.
            if (other == codes.end() || other->second != code->second || code->second < 1 ||
                code->second > 254)
                continue;
            const auto mine = first.find(lookup->key);
            const auto theirs = first.find(before->key);
            const Occurrence *at = mine != first.end()     ? &mine->second
                                   : theirs != first.end() ? &theirs->second
                                                           : nullptr;
            const std::string key = lookup->key;
            std::string fix = "give " + key + " a key of its own";
            // The default is offered only when no hotkey in codes uses it. Otherwise following the
            // advice would make a new clash, or keep this one when the shared code is the default
            // itself.
            bool defaultFree = true;
            for (const auto &[name, used] : codes)
                defaultFree = defaultFree && used != lookup->defaultValue;
            fix += defaultFree ? ", for instance with the command below.\nveltrane-check --set " + key + "=" +
                                     virtualKeyName(lookup->defaultValue)
                               : std::string(" (veltrane-check --keys lists the names).");
            const std::string what = key + " and " + before->key + " both use " + keyWithName(code->second) +
                                     ". The module checks the " + actionOf(*before) + " key first, so the " +
                                     actionOf(*lookup) + " key never acts.";
            const std::size_t from = result.findings.size();
            add(FindingKind::SharedKeyCode, at ? at->line : 0, at ? at->shown : "", what, fix);
            tagSince(result.findings, from, *lookup, before);
            // One finding per losing key is enough: three keys on one code give two findings, both
            // naming the first of the three.
            break;
        }
        earlier.push_back(lookup);
    }
}

// The half sentence that tells what counts in place of an ignored line. The value is read afresh,
// and its origin is given as a line when first knows the key, else as the default.
std::string Scan::usedInstead(const SettingLookup &lookup) const
{
    const auto read = first.find(lookup.key);
    try {
        const std::int32_t value = intSetting(document, lookup.section, lookup.key, lookup.defaultValue);
        return "the module uses " + std::to_string(value) + ", " + valueMeaning(lookup, value) +
               (read != first.end() ? ", from line " + std::to_string(editorLine(read->second.line))
                                    : ", the default");
    } catch (const std::exception &) {
        return "the module reads line " + std::to_string(editorLine(read->second.line)) +
               " instead, and cannot read its value";
    }
}

void Scan::reportIgnoredSettings()
{
    for (const IgnoredSetting &kept : ignoredSettings) {
        // The kept raw text is split again here. Its name must be that of a setting, as the result
        // of settingNamed is used without a test.
        const IniLine line = readIniLine(kept.raw);
        reportIgnoredLine(kept.number, kept.raw, line, *settingNamed(line.name));
    }
    // Added on top of what the totals hold, so a second run would count these again.
    for (std::size_t kind = 0; kind < FindingKinds; ++kind)
        result.unlisted[kind] += ignoredCounted[kind];
}

// Tells which kinds of finding an ignored line gives, 0 or 1 of each, without building a text. It
// follows the same tests as reportIgnoredLine and the functions that calls, so a change there has
// to be made here too. For a hotkey with the value "300 x" it sets IgnoredLine, TrailingText and
// KeyCodeOutOfRange.
FindingCounts Scan::ignoredLineGives(const SettingLookup &lookup, std::string_view value) const
{
    FindingCounts gives{};
    const auto one = [&gives](FindingKind kind) { gives[static_cast<std::size_t>(kind)] = 1; };
    one(FindingKind::IgnoredLine);
    std::size_t used = 0;
    const std::optional<std::int32_t> number = numberOf(value, &used);
    if (!number) {
        one(FindingKind::UnreadableValue);
        // Without a number there is nothing to hold against a range or another key.
        return gives;
    }
    if (used < value.size())
        one(FindingKind::TrailingText);
    if (const std::optional<FindingKind> outOfRange = outOfRangeKind(lookup, *number))
        one(*outOfRange);
    if (sharingCode(lookup, *number))
        one(FindingKind::SharedKeyCode);
    return gives;
}

void Scan::reportIgnoredLine(std::size_t number, std::string_view raw, const IniLine &line,
                             const SettingLookup &lookup)
{
    const std::string key = lookup.key;
    // The folded section name is the key under which readHeaderLine and readName keep the block
    // the module does read.
    const std::string fold = foldedIniName(lookup.section);
    const Occurrence at{number, escapedLine(raw), std::string(line.value), line.hasEquals};
    const std::size_t from = result.findings.size();
    // When counted says yes, the longer texts below are not built, but the value checks after this
    // block still run.
    if (!counted(FindingKind::IgnoredLine)) {
        const auto header = readHeaderLine.find(fold);
        std::string readBlock = "[" + escapedName(readName[fold]) + "]";
        if (header != readHeaderLine.end())
            readBlock += " (line " + std::to_string(editorLine(header->second)) + ")";
        add(FindingKind::IgnoredLine, at.line, at.shown,
            key + (at.hasEquals ? " = " + escapedName(at.value) : std::string()) +
                " is never read: " + usedInstead(lookup) + ".",
            first.count(lookup.key) ? "keep the one " + key + " line you mean, under " + readBlock + "."
                                    : "move this line under " + readBlock + ".");
    }
    // The line gets what any line gets, so merging the blocks brings nothing new.
    IntRefusal refused = IntRefusal::NoDigit;
    if (const std::optional<std::int32_t> value = numberOf(at.value, nullptr, &refused)) {
        checkValue(lookup, at, *value);
        checkIgnoredSharedCode(lookup, at, *value);
    } else {
        reportUnreadable(lookup, &at, refused == IntRefusal::OutOfRange, true);
    }
    // Comes last so that it takes in what the calls above added, not just the finding about the
    // ignored line.
    markIgnored(from);
}

// Finds another hotkey that already has this code among those the module reads, or null. The
// search follows settingLookups, not the polling order, so the caller has to work out which of the
// two acts.
const SettingLookup *Scan::sharingCode(const SettingLookup &lookup, std::int32_t value) const
{
    if (!isKeyCode(lookup) || value < 1 || value > 254)
        return nullptr;
    for (const SettingLookup &other : settingLookups) {
        const auto code = readCodes.find(other.key);
        // Compares addresses to leave out the setting itself, so lookup must be the entry in
        // settingLookups and not a copy. A copy would be found to clash with itself.
        if (&other != &lookup && code != readCodes.end() && code->second == value)
            return &other;
    }
    return nullptr;
}

void Scan::checkIgnoredSharedCode(const SettingLookup &lookup, const Occurrence &at, std::int32_t value)
{
    const SettingLookup *other = sharingCode(lookup, value);
    if (!other)
        return;
    // Here either key may be the one checked first, as the match was not made in polling order.
    // The sentence and the acting setting given to tagSince both depend on this.
    const bool mineFirst = pollIndex(lookup) < pollIndex(*other);
    const std::size_t from = result.findings.size();
    add(FindingKind::SharedKeyCode, at.line, at.shown,
        std::string(lookup.key) + " here and " + other->key + " both use " + keyWithName(value) +
            ". Merged, the module would check the " + actionOf(mineFirst ? lookup : *other) +
            " key first, so the " + actionOf(mineFirst ? *other : lookup) + " key would never act.",
        "give " + std::string(lookup.key) + " a key of its own (veltrane-check --keys lists the names).");
    // acting is the key that would win after a merge, while setting stays the one on the ignored
    // line, even when these are the same.
    tagSince(result.findings, from, lookup, mineFirst ? &lookup : other);
}

} // namespace veltrane::scan
