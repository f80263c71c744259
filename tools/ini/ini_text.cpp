#include "tools/ini/ini_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "config/settings.h"

namespace veltrane {

bool looksLikeUtf16(std::string_view bytes)
{
    if (bytes.size() >= 2 &&
        ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
        return true;
    // Without its mark: text of mostly ASCII has a zero in every other byte.
    const std::size_t pairs = std::min<std::size_t>(bytes.size(), 4096) / 2;
    if (pairs < 2)
        return false;
    std::size_t evenZeros = 0, oddZeros = 0;
    for (std::size_t i = 0; i < pairs; ++i) {
        evenZeros += bytes[2 * i] == '\0';
        oddZeros += bytes[2 * i + 1] == '\0';
    }
    const auto most = [pairs](std::size_t n) { return n * 10 >= pairs * 4; };
    const auto few = [pairs](std::size_t n) { return n * 10 < pairs; };
    return (most(oddZeros) && few(evenZeros)) || (most(evenZeros) && few(oddZeros));
}

std::string windowsTextContent(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\x1A'));
    std::string text;
    text.reserve(bytes.size());
    // Runs between CRs are copied whole: a byte at a time took a second for 50 MB.
    for (std::size_t from = 0; from < bytes.size();) {
        const std::size_t cr = std::min(bytes.find('\r', from), bytes.size());
        text.append(bytes.substr(from, cr - from));
        if (cr + 1 < bytes.size() && bytes[cr + 1] != '\n')
            text += '\r'; // a lone CR stays; a CR before a line feed goes
        else if (cr + 1 == bytes.size())
            text += '\r';
        from = cr + 1;
    }
    return text;
}

IniDocument moduleDocument(std::string_view bytes)
{
    IniDocument document;
    std::stringstream content(windowsTextContent(bytes));
    document.parse(content);
    return document;
}

namespace {

// The settings' sections and keys, measured once: asked of every line.
struct SettingNames {
    std::array<std::string_view, settingLookups.size()> sections, keys;
};
const SettingNames &settingNames()
{
    static const SettingNames names = [] {
        SettingNames all;
        for (std::size_t i = 0; i < settingLookups.size(); ++i) {
            all.sections[i] = settingLookups[i].section;
            all.keys[i] = settingLookups[i].key;
        }
        return all;
    }();
    return names;
}

bool isSettingsSection(std::string_view name)
{
    for (const std::string_view section : settingNames().sections)
        if (name.size() == section.size() &&
            std::equal(name.begin(), name.end(), section.begin(),
                       [](char a, char b) { return foldIniCase(a) == foldIniCase(b); }))
            return true;
    return false;
}

bool isSettingKey(std::string_view key)
{
    for (const std::string_view name : settingNames().keys)
        if (key == name)
            return true;
    return false;
}

// What IniDocument::parse does with one line, for the settings' part only.
// current is the section the lines now go to, null for one no setting is in.
void readSettingsLine(IniDocument &document, IniSection *&current, std::string_view text)
{
    const IniLine line = readIniLine(text);
    if (line.kind == IniLine::Kind::Header) {
        current = nullptr;
        if (isSettingsSection(line.name)) {
            const auto found = document.sections.find(line.name);
            current = found != document.sections.end()
                          ? &found->second
                          : &document.sections.emplace(std::string(line.name), IniSection{}).first->second;
        }
        return;
    }
    // Keys before any header go to section "", which holds no setting.
    if (line.kind != IniLine::Kind::Key || !current || !isSettingKey(line.name))
        return;
    const auto place = current->lower_bound(line.name);
    if (place == current->end() || place->first != line.name)
        current->emplace_hint(place, std::string(line.name), std::string(line.value));
}

} // namespace

IniDocument settingsDocument(std::string_view bytes)
{
    // windowsTextContent line by line, without the copy: the text ends at
    // the first 0x1A, and a line feed takes the CR before it along.
    bytes = bytes.substr(0, bytes.find('\x1A'));
    IniDocument document;
    IniSection *current = nullptr;
    while (!bytes.empty()) {
        const std::size_t lineFeed = bytes.find('\n');
        std::string_view line = bytes.substr(0, lineFeed);
        bytes.remove_prefix(lineFeed == std::string_view::npos ? bytes.size() : lineFeed + 1);
        if (lineFeed != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        readSettingsLine(document, current, line);
    }
    return document;
}

IniDocument settingsDocumentOfText(std::string_view text)
{
    IniDocument document;
    IniSection *current = nullptr;
    while (!text.empty()) {
        const std::size_t lineFeed = text.find('\n');
        readSettingsLine(document, current, text.substr(0, lineFeed));
        text.remove_prefix(lineFeed == std::string_view::npos ? text.size() : lineFeed + 1);
    }
    return document;
}

namespace {

// The length of the whole UTF-8 character at text[at] when a terminal shows
// it as the character it is; 0 for a byte to escape. Controls, marks that
// turn text around or break lines, and bytes of no whole character could
// rewrite or hide what the player reads.
std::size_t visibleCharacter(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return lead >= 0x20 && lead != 0x7F && lead != '"' && lead != '\\' ? 1 : 0;
    if (lead < 0xC2 || lead > 0xF4)
        return 0;
    const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (at + length > text.size())
        return 0;
    std::uint32_t code = lead & (length == 2 ? 0x1Fu : length == 3 ? 0x0Fu : 0x07u);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3Fu);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool invisible = code < 0xA0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF ||
                           code == 0x061C || code == 0x200E || code == 0x200F ||
                           (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ||
                           code == 0xFEFF;
    return overlong || invisible ? 0 : length;
}

} // namespace

std::string escapedText(std::string_view text, std::size_t longest)
{
    std::string shown;
    std::size_t characters = 0;
    std::size_t at = 0;
    while (at < text.size() && characters < longest) {
        if (const std::size_t length = visibleCharacter(text, at)) {
            shown.append(text.substr(at, length));
            at += length;
            ++characters;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[at]));
        shown += escaped;
        characters += 4;
        ++at;
    }
    if (at < text.size())
        shown += "...";
    return shown;
}

std::string escapedLine(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return escapedText(line, 60);
}

std::string escapedName(std::string_view name)
{
    return escapedText(name, 40);
}

std::size_t characterCount(std::string_view text)
{
    std::size_t count = 0;
    for (const char byte : text)
        count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return count;
}

std::size_t bytesOfCharacters(std::string_view text, std::size_t count)
{
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && seen++ == count)
            break;
    }
    return at;
}

} // namespace veltrane
