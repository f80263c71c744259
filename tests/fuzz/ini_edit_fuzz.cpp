// Any bytes as a player's Veltrane.ini, any setting, any value: applyEdit
// either refuses, saying why, or gives bytes in which the module reads the new
// value, reads the other twelve settings as before, and finds every byte
// outside the edited line (or the added lines) where it was.
//
// Input: byte 0 picks the setting (its low bits) and how the value is made:
// with bit 7 clear, byte 1 gives a value the tools accept for that setting and
// the file starts at byte 2; with bit 7 set, bytes 1-4 are any 32-bit value
// and the file starts at byte 5. The same input is also read as a typed
// request (KEY=VALUE) up to its first line feed, with the file after it.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "config/config_file.h"
#include "config/ini_document.h"
#include "config/settings.h"
#include "tools/ini/ini_edit.h"
#include "tools/ini/ini_text.h"

namespace {

using namespace veltrane;

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "contract broken: %s\n", what);
        std::abort();
    }
}

// What the module makes of one setting: its value, or which error refuses the file.
struct Reading {
    std::int32_t value = 0;
    int error = 0; // 0 none, 1 not a number, 2 out of range
    bool operator==(const Reading &other) const { return value == other.value && error == other.error; }
};

Reading readingOf(const IniDocument &document, const SettingLookup &lookup)
{
    try {
        return {intSetting(document, lookup.section, lookup.key, lookup.defaultValue), 0};
    } catch (const std::out_of_range &) {
        return {0, 2};
    } catch (const std::invalid_argument &) {
        return {0, 1};
    }
}

std::size_t countOf(std::string_view text, char byte)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), byte));
}

// Every CR in added text is half of a CR LF, or text that starts with a LF
// completes a CR the file ended with.
bool noLoneCr(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            return false;
    return true;
}

// Whole lines added at offset at of before: at a line start (or at the end,
// completing the last line), ending in a line feed, with no lone CR.
bool addsWholeLines(std::string_view before, std::size_t at, std::string_view added)
{
    if (added.empty() || added.back() != '\n' || !noLoneCr(added))
        return false;
    if (at == 0 || before[at - 1] == '\n')
        return true;
    // The file's last line had no line feed: the added text gives it one.
    return at == before.size() && (added.front() == '\n' || added.substr(0, 2) == "\r\n");
}

bool sameLetters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The line of text holding offset at: from after the line feed before it up
// to its own line feed (or the end).
std::string_view lineAround(std::string_view text, std::size_t at)
{
    const std::size_t start = at == 0 ? 0 : text.rfind('\n', at - 1) + 1; // npos + 1 is 0
    const std::size_t feed = std::min(text.find('\n', at), text.size());
    return text.substr(start, feed - start);
}

// The section the module puts the line at offset at in: the last header
// before it, "" when none.
std::string_view sectionAt(std::string_view text, std::size_t at)
{
    std::string_view section;
    for (std::size_t start = 0; start < at;) {
        const std::size_t feed = std::min(text.find('\n', start), text.size());
        const IniLine line = readIniLine(text.substr(start, feed - start));
        if (line.kind == IniLine::Kind::Header && feed < at)
            section = line.name;
        start = feed + 1;
    }
    return section;
}

// The two shapes the edit may refuse, by the words its reason must hold: text
// in UTF-16, or no header before the first byte 0x1A, which cuts a line that
// is not blank (no new section can go before a header, nor after that line).
const char *refusalShape(std::string_view bytes)
{
    if (looksLikeUtf16(bytes))
        return "UTF-16";
    const std::size_t stop = bytes.find('\x1A');
    if (stop == std::string_view::npos || stop == 0 || bytes[stop - 1] == '\n')
        return nullptr;
    const std::size_t lastStart = bytes.rfind('\n', stop - 1) + 1; // npos + 1 is 0
    if (readIniLine(bytes.substr(lastStart, stop - lastStart)).kind == IniLine::Kind::Blank)
        return nullptr;
    for (std::size_t start = 0; start < stop;) {
        const std::size_t feed = std::min(bytes.find('\n', start), stop);
        const IniLine line = readIniLine(bytes.substr(start, feed - start));
        // A key line before any header is in no section: it does not count.
        if (line.kind == IniLine::Kind::Header)
            return nullptr;
        start = feed + 1;
    }
    return "Ctrl+Z byte (0x1A)";
}

// Text added by the edit: blank lines, at most the setting's header, and
// exactly one line for the setting.
void checkAddedLines(std::string_view added, const SettingLookup &setting)
{
    int keys = 0, headers = 0;
    for (std::size_t start = 0; start < added.size();) {
        const std::size_t feed = std::min(added.find('\n', start), added.size());
        const IniLine line = readIniLine(added.substr(start, feed - start));
        if (line.kind == IniLine::Kind::Header) {
            check(sameLetters(line.name, setting.section), "an added header is the setting's section");
            ++headers;
        } else if (line.kind == IniLine::Kind::Key) {
            check(line.name == setting.key, "an added line is the setting's");
            ++keys;
        }
        start = feed + 1;
    }
    check(keys == 1 && headers <= 1, "one line added, with its header at most");
}

void checkEdit(std::string_view before, const SettingLookup &setting, std::int32_t value)
{
    std::string error;
    const std::optional<std::string> edited = applyEdit(before, {&setting, value}, error);
    const char *shape = refusalShape(before);
    if (!edited) {
        check(shape != nullptr, "the edit refuses only UTF-16 and a Ctrl+Z line with no header");
        check(error.find(shape) != std::string::npos, "a refusal gives its reason");
        return;
    }
    check(shape == nullptr, "the edit refuses UTF-16 and a Ctrl+Z line with no header");
    const std::string_view after = *edited;

    const IniDocument was = moduleDocument(before);
    const IniDocument now = moduleDocument(after);
    // The tools keep their document after an edit by reading the edited line
    // alone: it must be the module's reading of the whole edited file.
    IniDocument followed = was;
    EditedLine changed;
    check(applyEdit(before, {&setting, value}, was, error, changed) == edited,
          "an edit gives the same bytes twice");
    check(applyToDocument(followed, {&setting, value}, changed) && followed.sections == now.sections,
          "the document followed from the edited line is the module's reading of the edited file");
    for (const SettingLookup &lookup : settingLookups) {
        if (&lookup == &setting)
            check(readingOf(now, lookup) == Reading{value, 0}, "the module reads the new value");
        else
            check(readingOf(now, lookup) == readingOf(was, lookup), "the other twelve settings stay");
    }

    // The bytes: one changed stretch, inside one of the module's lines and
    // before any byte 0x1A, or whole lines added.
    const std::size_t n = before.size(), m = after.size();
    std::size_t prefix = 0;
    while (prefix < n && prefix < m && before[prefix] == after[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < n && suffix < m && before[n - 1 - suffix] == after[m - 1 - suffix])
        ++suffix;
    const std::size_t readable = std::min(before.find('\x1A'), n);
    const std::size_t tail = std::min({suffix, n - prefix, m - prefix});
    const std::string_view oldPart = before.substr(prefix, n - tail - prefix);
    const std::string_view newPart = after.substr(prefix, m - tail - prefix);
    if (oldPart.empty() && newPart.empty())
        return; // the setting had that value already
    if (oldPart.find('\n') == std::string_view::npos && newPart.find('\n') == std::string_view::npos) {
        check(n - tail <= readable, "nothing from the first byte 0x1A on changes");
        check(countOf(oldPart, '\r') == countOf(newPart, '\r'), "an edited line gains or loses no CR");
        const IniLine line = readIniLine(lineAround(before.substr(0, readable), prefix));
        check(line.kind == IniLine::Kind::Key && line.name == setting.key &&
                  sameLetters(sectionAt(before, prefix), setting.section),
              "only the setting's own line changes");
        return;
    }
    check(oldPart.empty() && m > n, "bytes outside the edited line stay");
    // Added text can be read at any offset between the two matches.
    const std::size_t added = m - n;
    const std::size_t lowest = n - std::min(suffix, n);
    bool found = false;
    std::size_t at = lowest;
    for (; at <= prefix && !found; ++at)
        found = at <= readable && addsWholeLines(before, at, after.substr(at, added));
    check(found, "added text is whole lines, added where the module reads, splitting none");
    checkAddedLines(after.substr(at - 1, added), setting);
}

// A typed request is accepted only within the setting's range, and then
// edits the file as any value does.
void checkRequest(std::string_view typed, std::optional<std::string_view> file)
{
    const std::string request(typed);
    std::string error;
    if (const auto edit = parseEditRequest(request, error)) {
        const bool hotkey = std::string_view(edit->setting->section) == "KeysConfig";
        const bool music = std::string_view(edit->setting->key) == "MusicToSkip";
        check(hotkey ? edit->value >= 1 && edit->value <= 254
                     : edit->value >= (music ? 1 : 0) && edit->value <= (music ? 2 : 1),
              "a request is accepted only within its range");
        if (file)
            checkEdit(*file, *edit->setting, edit->value);
    } else {
        check(!error.empty(), "a refused request says why");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const SettingLookup &setting = settingLookups[(data[0] & 0x7F) % settingLookups.size()];
    std::int32_t value = 0;
    std::size_t header = 2;
    if (data[0] & 0x80) {
        if (size < 5)
            return 0;
        std::uint32_t raw = 0;
        std::memcpy(&raw, data + 1, sizeof raw);
        value = static_cast<std::int32_t>(raw);
        header = 5;
    } else if (std::string_view(setting.section) == "KeysConfig") {
        value = 1 + data[1] % 254;
    } else {
        value = data[1] % (std::string_view(setting.key) == "MusicToSkip" ? 3 : 2);
    }
    checkEdit(std::string_view(reinterpret_cast<const char *>(data) + header, size - header), setting, value);

    // The request as a player types it: the first 40 bytes; and, when a line
    // feed ends one before that, the request before it, carried through to
    // the file after it as --set does.
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    checkRequest(input.substr(0, 40), {});
    const std::size_t feed = input.substr(0, 40).find('\n');
    if (feed != std::string_view::npos)
        checkRequest(input.substr(0, feed), input.substr(feed + 1));
    return 0;
}
