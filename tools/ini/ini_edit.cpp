#include "tools/ini/ini_edit.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>

#include "config/config_file.h"
#include "config/ini_document.h"
#include "tools/ini/ini_text.h"
#include "tools/ini/key_names.h"
#include "tools/ini/setting_names.h"

namespace veltrane {
namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool isKeyCode(const SettingLookup &setting)
{
    return std::string_view(setting.section) == "KeysConfig";
}

// A number as the module reads it, with nothing after it.
std::optional<std::int32_t> wholeNumber(std::string_view text)
{
    try {
        std::size_t used = 0;
        const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        const std::int32_t value = parseInt32(text, hex ? 16 : 10, &used);
        if (used == text.size())
            return value;
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

// One line of the file: where it starts, ends (before its line feed, or at a
// byte 0x1A) and what it is.
struct Line {
    std::size_t start;
    std::size_t end;
    IniLine read;
};

// A line the module stops reading at a byte 0x1A goes on for the player
// up to its line feed: nothing may be put inside it.
bool cutByEndOfFile(std::string_view bytes, const Line &line)
{
    return line.end < bytes.size() && bytes[line.end] != '\n';
}

// bytes with [from, to) replaced by text, made in one allocation.
std::string spliced(std::string_view bytes, std::size_t from, std::string_view text, std::size_t to)
{
    std::string result;
    result.reserve(bytes.size() - (to - from) + text.size());
    result.append(bytes.substr(0, from)).append(text).append(bytes.substr(to));
    return result;
}

// New lines end as most lines of the file do, with CR LF or with LF: never
// with a lone CR, which the module would not see as a line end. A file with
// neither gets Windows line ends.
std::string usualEnding(std::string_view bytes)
{
    std::size_t feeds = 0, windows = 0;
    for (std::size_t at = bytes.find('\n'); at != std::string_view::npos; at = bytes.find('\n', at + 1))
        ++(at > 0 && bytes[at - 1] == '\r' ? windows : feeds);
    return feeds > windows ? "\n" : "\r\n";
}

// What ends a line that has no line feed yet, so that one can follow it: a
// lone CR only lacks its line feed.
std::string endingAfter(std::string_view before, const std::string &ending)
{
    if (before.empty() || before.back() == '\n')
        return "";
    return before.back() == '\r' ? "\n" : ending;
}

// The text after a hotkey's value with the key's name brought up to date
// where the tool or the sample wrote it: a comment that is only a key's name
// ("; F3"), or starts with a key's name and that key's code ("; F3 (0x72):
// rain on/off"), gets the new name and code, whatever the line held before
// (a key name the module could not read, a code edited by hand); the rest
// of the comment stays. Any other comment, even one that starts with a name
// ("; F3 is on my wheel"), is the player's own, and stays as it is.
std::string renamedKeyComment(std::string_view tail, std::int32_t newCode)
{
    std::size_t at = tail.find_first_not_of(" \t");
    if (at == std::string_view::npos)
        return std::string(tail);
    if (tail[at] == ';')
        at += 1;
    else if (tail.substr(at, 2) == "//")
        at += 2;
    else
        return std::string(tail);
    at = std::min(tail.find_first_not_of(" \t", at), tail.size());
    char newForm[16];
    std::snprintf(newForm, sizeof newForm, " (0x%02X)", static_cast<unsigned>(newCode));
    // Longest names first, so that "F10" is never read as "F1".
    std::size_t bestEnd = 0, bestFormEnd = 0;
    for (const auto &[name, code] : namedKeys()) {
        if (tail.substr(at, name.size()) != name || at + name.size() <= bestEnd)
            continue;
        const std::size_t nameEnd = at + name.size();
        // The tool's form: nothing else on the line as an editor shows it.
        const std::string_view after = tail.substr(nameEnd, tail.find('\r', nameEnd) - nameEnd);
        char form[16];
        std::snprintf(form, sizeof form, " (0x%02X)", static_cast<unsigned>(code));
        if (after.find_first_not_of(" \t") == std::string_view::npos)
            bestEnd = bestFormEnd = nameEnd;
        else if (equalIgnoringCase(tail.substr(nameEnd, std::strlen(form)), form)) // the sample's form
            bestEnd = nameEnd, bestFormEnd = nameEnd + std::strlen(form);
    }
    if (!bestEnd)
        return std::string(tail);
    return std::string(tail.substr(0, at)) + virtualKeyName(newCode) +
           (bestFormEnd > bestEnd ? newForm : "") + std::string(tail.substr(bestFormEnd));
}

// The line the module reads for the setting, with its value changed. Only the
// number goes: what follows it that a player reads as a comment or as another
// line ("0 // off for now", a lone CR) stays, as the module ignores it after
// the number. A hotkey's comment gets the new key's name.
std::string editedLine(std::string_view raw, const IniLine &read, const SettingEdit &edit, bool lineGoesOn)
{
    const std::string value = std::to_string(edit.value);
    std::size_t from, to;
    std::string replacement;
    if (read.hasEquals) {
        from = static_cast<std::size_t>(read.value.data() - raw.data());
        const std::size_t valueEnd = from + read.value.size();
        std::size_t stop = valueEnd;
        for (std::size_t i = from; i < valueEnd; ++i)
            if (raw[i] == '\r' || raw.substr(i, 2) == "//") {
                stop = i;
                break;
            }
        to = stop;
        while (to > from && isIniSpace(raw[to - 1]))
            --to;
        replacement = (read.value.empty() && from > 0 && raw[from - 1] == '=' ? " " : "") + value;
        if (to == from && stop < valueEnd)
            replacement += ' '; // "= // note" keeps its note apart from the number
    } else {
        from = to = static_cast<std::size_t>(read.name.data() - raw.data()) + read.name.size();
        replacement = " = " + value;
    }
    const bool hotkey = std::string_view(edit.setting->section) == "KeysConfig";
    std::string tail(raw.substr(to));
    if (hotkey)
        tail = renamedKeyComment(tail, edit.value);
    // A key code's width changes (8, 114): the spaces before the comment keep
    // its column, as in the sample. A switch's 0 or 1 keeps its width.
    const std::size_t spaces = std::min(tail.find_first_not_of(' '), tail.size());
    if (hotkey && spaces > 0 && spaces < tail.size() && tail[spaces] != '\t' && tail[spaces] != '\r') {
        const std::size_t column = to + spaces;
        const std::size_t newEnd = from + replacement.size();
        tail.replace(0, spaces, column > newEnd ? column - newEnd : 1, ' ');
    }
    if (hotkey && tail.find_first_not_of(" \t\r") == std::string::npos && !lineGoesOn)
        tail = " ; " + virtualKeyName(edit.value) + tail;
    return std::string(raw.substr(0, from)) + replacement + tail;
}

} // namespace

std::optional<SettingEdit> parseEditRequest(std::string_view request, std::string &error)
{
    const std::size_t equals = request.find('=');
    if (equals == std::string_view::npos) {
        error = "--set needs KEY=VALUE, such as RainModeKey=F9.";
        return std::nullopt;
    }
    const std::string_view key = trimView(request.substr(0, equals), true, true);
    const std::string_view value = trimView(request.substr(equals + 1), true, true);
    SettingEdit edit;
    for (const SettingLookup &lookup : settingLookups)
        if (equalIgnoringCase(key, lookup.key))
            edit.setting = &lookup;
    if (!edit.setting) {
        std::string section;
        const std::string near = nearestSettingName(key, section);
        error = "No setting is named \"" + escapedName(key) + "\"." +
                (near.empty() ? "" : " Did you mean " + near + "?");
        return std::nullopt;
    }
    const std::string name = edit.setting->key;
    const std::optional<std::int32_t> number = wholeNumber(value);
    if (isKeyCode(*edit.setting)) {
        const std::optional<std::int32_t> code = number ? number : virtualKeyCode(value);
        if (!code || *code < 1 || *code > 254) {
            error = "\"" + escapedName(value) + "\" is no key veltrane-check knows for " + name +
                    ": give a key's name (veltrane-check --keys lists them) or a code from 1 to 254.";
            return std::nullopt;
        }
        edit.value = *code;
        return edit;
    }
    const bool music = name == "MusicToSkip";
    const std::int32_t low = music ? 1 : 0;
    if (!number || *number < low || *number > low + 1) {
        error =
            name + (music ? " takes 1 (licensed music) or 2 (canyon music)." : " takes 1 (on) or 0 (off).");
        return std::nullopt;
    }
    edit.value = *number;
    return edit;
}

std::optional<std::string> applyEdit(std::string_view bytes, const SettingEdit &edit, std::string &error)
{
    return applyEdit(bytes, edit, moduleDocument(bytes), error);
}

std::optional<std::string> applyEdit(std::string_view bytes, const SettingEdit &edit,
                                     const IniDocument &document, std::string &error)
{
    EditedLine changed;
    return applyEdit(bytes, edit, document, error, changed);
}

bool applyToDocument(IniDocument &document, const SettingEdit &edit, const EditedLine &changed)
{
    // The line under a header of its own, ended as in the file: a CR before
    // its line feed goes, as the module's reading of the file drops it.
    const IniDocument alone = moduleDocument("[s]\n" + changed.line + "\n");
    const auto section = alone.sections.find("s");
    if (section == alone.sections.end())
        return false;
    const auto value = section->second.find(edit.setting->key);
    if (value == section->second.end())
        return false;
    document.sections[changed.section][edit.setting->key] = value->second;
    return true;
}

std::optional<std::string> applyEdit(std::string_view bytes, const SettingEdit &edit,
                                     const IniDocument &document, std::string &error, EditedLine &changed)
{
    const SettingLookup &setting = *edit.setting;
    if (looksLikeUtf16(bytes)) {
        // Byte-wise edits would break its characters in two.
        error = "The file is saved as UTF-16; save it as ANSI or UTF-8 first.";
        return std::nullopt;
    }
    const std::size_t readable = std::min(bytes.find('\x1A'), bytes.size());
    std::string section; // the name the module reads, if the file has one
    bool hasSection = false;
    for (const auto &[name, entries] : document.sections)
        if (equalIgnoringCase(name, setting.section)) {
            section = name;
            hasSection = true;
            break;
        }

    // One walk of the lines, keeping only what an insertion needs: a 50 MB
    // file has millions of them.
    std::optional<Line> insertAfter, firstHeader, last;
    bool inSection = false, inFirstBlock = false, blockDone = false;
    for (std::size_t at = 0; at < readable;) {
        const std::size_t feed = std::min(bytes.find('\n', at), readable);
        const Line line{at, feed, readIniLine(bytes.substr(at, feed - at))};
        at = feed + 1;
        last = line;
        if (line.read.kind == IniLine::Kind::Header) {
            if (!firstHeader)
                firstHeader = line;
            inSection = hasSection && line.read.name == section;
            if (inFirstBlock)
                blockDone = true;
            if (inSection && !blockDone && !insertAfter) {
                inFirstBlock = true;
                insertAfter = line;
            } else {
                inFirstBlock = false;
            }
            continue;
        }
        if (line.read.kind != IniLine::Kind::Key || !inSection)
            continue;
        if (inFirstBlock)
            insertAfter = line;
        if (line.read.name != setting.key)
            continue;
        // The line the module reads: change its value, keep everything else.
        const std::string_view raw = bytes.substr(line.start, line.end - line.start);
        const std::size_t lineFeed = std::min(bytes.find('\n', line.end), bytes.size());
        const bool goesOn = cutByEndOfFile(bytes, line) &&
                            bytes.substr(line.end, lineFeed - line.end).find_first_not_of(" \t\r\x1A") !=
                                std::string_view::npos;
        changed = {section, editedLine(raw, line.read, edit, goesOn)};
        return spliced(bytes, line.start, changed.line, line.end);
    }

    const std::string ending = usualEnding(bytes);
    const auto inserted = [&](std::size_t at, const std::string &text) {
        return spliced(bytes, at, text, at);
    };
    std::string newLine = std::string(setting.key) + " = " + std::to_string(edit.value);
    if (std::string_view(setting.section) == "KeysConfig")
        newLine += " ; " + virtualKeyName(edit.value);
    changed = {hasSection ? section : std::string(setting.section), newLine};
    newLine += ending;
    if (insertAfter) {
        const Line &after = *insertAfter;
        if (!cutByEndOfFile(bytes, after)) {
            const std::size_t cut = after.end < bytes.size() ? after.end + 1 : after.end;
            return inserted(cut, endingAfter(bytes.substr(0, cut), ending) + newLine);
        }
        // The block's last line goes on past a byte 0x1A: the new line goes
        // before it, and before its header in a block of its own.
        if (after.read.kind == IniLine::Kind::Key)
            return inserted(after.start, newLine);
        return inserted(after.start, "[" + section + "]" + ending + newLine);
    }
    // No section of that name: make one where the module still reads, at the
    // end, or before the first header when the last line goes on past a byte 0x1A.
    const std::string block = "[" + std::string(setting.section) + "]" + ending + newLine;
    if (!last || !cutByEndOfFile(bytes, *last)) {
        const std::string_view head = bytes.substr(0, readable);
        return inserted(readable, endingAfter(head, ending) + (head.empty() ? "" : ending) + block);
    }
    if (firstHeader)
        return inserted(firstHeader->start, block + ending);
    if (last->read.kind == IniLine::Kind::Blank)
        return inserted(last->start, block);
    error =
        "The file's last line that Veltrane reads holds a Ctrl+Z byte (0x1A) and the file has no [section]: "
        "remove that byte, then set " +
        std::string(setting.key) + " again.";
    return std::nullopt;
}

} // namespace veltrane
