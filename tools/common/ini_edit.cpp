/*
 * Turns a typed KEY=VALUE into a SettingEdit and splices it into the bytes of an INI file, working
 * on strings alone and leaving the saving to its caller. parseEditRequest comes first: applyEdit
 * follows edit.setting without a null check and writes the value without testing its range again.
 * applyEdit looks at the file in two ways, as the parsed document to learn which section name
 * counts, and as lines with byte offsets so that everything around the change can be copied
 * unaltered.
 */
#include "tools/common/ini_edit.h"

#include "config/config_file.h"
#include "config/ini_document.h"
#include "tools/common/ini_text.h"
#include "tools/common/key_names.h"
#include "tools/common/setting_names.h"

namespace veltrane {
namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // std::tolower is only defined for values of unsigned char and EOF, so bytes above 0x7F must
    // be cast before the call.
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
        // used receives how far the number reached: in "12x" it stops short of the text's length,
        // so the text is refused. The prefix picks the base, which makes "0x78" and "120" the same
        // value.
        std::size_t used = 0;
        const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        const std::int32_t value = parseInt32(text, hex ? 16 : 10, &used);
        if (used == text.size())
            return value;
    } catch (const std::exception &) {
    }
    // Both failures end here: a parse that threw and a number with text left after it.
    return std::nullopt;
}

std::string valueText(const SettingEdit &edit)
{
    return std::to_string(edit.value);
}

// One line of the file: where it starts, ends (before its line feed) and what it is.
struct Line {
    // Offsets count from the start of the file's bytes, and read holds views into those same
    // bytes, which must therefore outlive the line.
    std::size_t start;
    std::size_t end;
    IniLine read;
};

} // namespace

std::optional<SettingEdit> parseEditRequest(std::string_view request, std::string &error)
{
    // The first '=' divides the request; a later one stays in the value.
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
        error = "No setting is named \"" + std::string(key) + "\"." +
                (near.empty() ? "" : " Did you mean " + near + "?");
        return std::nullopt;
    }
    const std::string name = edit.setting->key;
    const std::optional<std::int32_t> number = wholeNumber(value);
    if (isKeyCode(*edit.setting)) {
        // A number wins over a key name, so "9" means code 9 and not the key labelled 9.
        const std::optional<std::int32_t> code = number ? number : virtualKeyCode(value);
        if (!code || *code < 1 || *code > 254) {
            error = "\"" + std::string(value) + "\" is no key veltrane-check knows for " + name +
                    ": give a key's name (veltrane-check --keys lists them) or a code from 1 to 254.";
            return std::nullopt;
        }
        edit.value = *code;
        return edit;
    }
    const bool music = name == "MusicToSkip";
    // The two allowed values are low and low + 1: 1 and 2 for MusicToSkip, 0 and 1 for the
    // switches.
    const std::int32_t low = music ? 1 : 0;
    if (!number || *number < low || *number > low + 1) {
        error =
            name + (music ? " takes 1 (licensed music) or 2 (canyon music)." : " takes 1 (on) or 0 (off).");
        return std::nullopt;
    }
    edit.value = *number;
    return edit;
}

std::string applyEdit(std::string_view bytes, const SettingEdit &edit)
{
    const SettingLookup &setting = *edit.setting;
    // Without a byte 0x1A find gives npos, and the minimum is then the whole size. What lies from
    // readable onwards is carried over but never searched for settings.
    const std::size_t readable = std::min(bytes.find('\x1A'), bytes.size());
    const IniDocument document = moduleDocument(bytes);
    std::string section; // the name the module reads, if the file has one
    bool hasSection = false;
    for (const auto &[name, entries] : document.sections)
        if (equalIgnoringCase(name, setting.section)) {
            // Kept as the document spells it, because the headers below are compared with this
            // name exactly.
            section = name;
            hasSection = true;
            break;
        }

    std::vector<Line> lines;
    // A line's end leaves out the line feed but keeps a carriage return before it. Text after the
    // last feed still makes a line; a file ending in a feed gets no extra empty one.
    for (std::size_t at = 0; at < readable;) {
        const std::size_t feed = std::min(bytes.find('\n', at), readable);
        lines.push_back({at, feed, readIniLine(bytes.substr(at, feed - at))});
        at = feed + 1;
    }
    // New lines end as the file's first line does; a file without one gets CR LF.
    std::string ending = "\r\n";
    if (const std::size_t feed = bytes.find('\n'); feed < readable)
        ending = feed > 0 && bytes[feed - 1] == '\r' ? "\r\n" : "\n";

    const std::string value = valueText(edit);
    const std::string comment = isKeyCode(setting) ? "; " + virtualKeyName(edit.value) : "";
    // inSection holds in every block with the section's name, so an existing key is found in a
    // repeated block too. inFirstBlock holds only in the first, the one place a new key may go.
    // insertAfter equal to lines.size() means no such block was seen.
    bool inSection = false, inFirstBlock = false, blockDone = false;
    std::size_t insertAfter = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line &line = lines[i];
        if (line.read.kind == IniLine::Kind::Header) {
            inSection = hasSection && line.read.name == section;
            if (inFirstBlock)
                blockDone = true;
            if (inSection && !blockDone && insertAfter == lines.size()) {
                inFirstBlock = true;
                insertAfter = i;
            } else {
                inFirstBlock = false;
            }
            continue;
        }
        if (line.read.kind != IniLine::Kind::Key || !inSection)
            continue;
        // Following the last key, not the last line, puts a new setting before any blank lines or
        // comments that close the block.
        if (inFirstBlock)
            insertAfter = i;
        if (line.read.name != setting.key)
            continue;
        // The line the module reads: change its value, keep everything else.
        const std::string_view raw = bytes.substr(line.start, line.end - line.start);
        std::size_t from, to;
        std::string replacement;
        if (line.read.hasEquals) {
            // The value's view points into raw, so subtracting the pointers gives its column: in
            // "RainModeKey=118 ; F7" from is 12 and to is 15.
            from = static_cast<std::size_t>(line.read.value.data() - raw.data());
            to = from + line.read.value.size();
            replacement = (line.read.value.empty() && from > 0 && raw[from - 1] == '=' ? " " : "") + value;
        } else {
            // A key without '=' has no value to replace, so from equals to and the text is
            // inserted right after the name.
            from = to = static_cast<std::size_t>(line.read.name.data() - raw.data()) + line.read.name.size();
            replacement = " = " + value;
        }
        std::string tail(raw.substr(to));
        // Switches have no comment of their own, so their tail stays as it was, carriage return
        // included.
        if (!comment.empty()) {
            // After the value the line holds only spaces and a comment, which
            // named the old key: the new name takes the old comment's column.
            const bool carriageReturn = !tail.empty() && tail.back() == '\r';
            // The carriage return is skipped as well, or it would pass for an old comment on a
            // line that has none.
            const std::size_t oldComment = tail.find_first_not_of(" \t\r");
            const std::size_t newEnd = from + replacement.size();
            const std::size_t column = oldComment == std::string::npos ? 0 : to + oldComment;
            // Changing "RainModeKey=118 ; F7" to 9 ends the value at column 13, so three spaces
            // keep the comment at column 16. A value that reaches the old column still gets one
            // space.
            tail = std::string(column > newEnd ? column - newEnd : 1, ' ') + comment +
                   (carriageReturn ? "\r" : "");
        }
        std::string result(bytes.substr(0, line.start));
        result += std::string(raw.substr(0, from)) + replacement + tail;
        result += bytes.substr(line.end);
        return result;
    }

    const std::string newLine =
        std::string(setting.key) + " = " + value + (comment.empty() ? "" : " " + comment);
    if (insertAfter < lines.size()) {
        const Line &after = lines[insertAfter];
        // The last line may stop at the end of the file or at a byte 0x1A. It then needs an ending
        // first, or the new setting would run on from it.
        const bool hasFeed = after.end < bytes.size() && bytes[after.end] == '\n';
        const std::size_t cut = hasFeed ? after.end + 1 : after.end;
        return std::string(bytes.substr(0, cut)) + (hasFeed ? "" : ending) + newLine + ending +
               std::string(bytes.substr(cut));
    }
    // No section of that name: make one where the module still reads.
    std::string head(bytes.substr(0, readable));
    // The first ending closes an unfinished last line, the second leaves a blank line before the
    // header. An empty file gets neither.
    if (!head.empty() && head.back() != '\n')
        head += ending;
    if (!head.empty())
        head += ending;
    // The section goes in ahead of a byte 0x1A, since the module reads nothing after it.
    return head + "[" + setting.section + "]" + ending + newLine + ending +
           std::string(bytes.substr(readable));
}

} // namespace veltrane
