#include "config/ini_document.h"

#include <algorithm>
#include <cstring>

namespace veltrane {
namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return foldIniCase(x) == foldIniCase(y); });
}

// Cuts the line at its first ";" and then at the last " //".
std::string_view stripComments(std::string_view line)
{
    if (auto semicolon = line.find(';'); semicolon != std::string_view::npos)
        line = line.substr(0, semicolon);
    if (line.size() >= 3) {
        if (auto slashes = line.rfind(" //"); slashes != std::string_view::npos)
            line = line.substr(0, slashes);
    }
    return line;
}

IniSection &sectionNamed(std::map<std::string, IniSection, std::less<>> &sections,
                         std::string_view name)
{
    auto found = sections.find(name);
    if (found == sections.end())
        found = sections.emplace(std::string(name), IniSection{}).first;
    return found->second;
}

} // namespace

std::string_view trimView(std::string_view text, bool left, bool right)
{
    if (text.empty())
        return text;
    while (text.size() >= 3 && text.substr(0, 3) == ByteOrderMark)
        text.remove_prefix(3);
    if (left) {
        std::size_t start = 0;
        while (start < text.size() && isIniSpace(text[start]))
            ++start;
        text.remove_prefix(start);
    }
    if (right) {
        std::size_t end = text.size();
        while (end > 0 && isIniSpace(text[end - 1]))
            --end;
        text = text.substr(0, end);
    }
    return text;
}

std::string &IniDocument::trim(std::string &text, bool left, bool right)
{
    std::string_view view(text);
    std::string_view kept = trimView(view, left, right);
    // kept lies inside text: erase the tail first so the offset stays valid.
    const std::size_t offset = static_cast<std::size_t>(kept.data() - view.data());
    text.erase(offset + kept.size());
    text.erase(0, offset);
    return text;
}

std::string foldedIniName(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), foldIniCase);
    return result;
}

IniLine readIniLine(std::string_view line)
{
    IniLine read;
    line = trimView(stripComments(line), true, true);
    if (line.empty())
        return read;
    if (line.front() == '[' && line.back() == ']') {
        read.kind = IniLine::Kind::Header;
        read.name = trimView(line.substr(1, line.size() - 2), true, true);
        return read;
    }
    read.kind = IniLine::Kind::Key;
    read.name = line;
    if (auto equals = line.find('='); equals != std::string_view::npos) {
        read.hasEquals = true;
        read.name = trimView(line.substr(0, equals), false, true);
        read.value = trimView(line.substr(equals + 1), true, false);
    }
    return read;
}

bool IniDocument::parse(std::stringstream &text)
{
    std::stringbuf &buffer = *text.rdbuf();
    const std::streamsize available = buffer.in_avail();
    if (available == 0)
        return false;
    // getline on a stream in a failed state reads no line at all; on a
    // buffer without input mode (-1) it finds the end at once.
    if (!text.good() || available < 0) {
        text.setstate(available < 0 ? std::ios::eofbit | std::ios::failbit : std::ios::failbit);
        return true;
    }

    // Work on the buffer in place rather than copying each line out with
    // std::getline; the lines and their boundaries are the same.
    const auto position = static_cast<std::size_t>(buffer.pubseekoff(0, std::ios::cur, std::ios::in));
    std::string_view rest = text.view().substr(position);
    IniSection *current = nullptr;
    const bool throwsAtEnd = (text.exceptions() & std::ios::eofbit) != 0;

    while (!rest.empty()) {
        const std::size_t lineFeed = rest.find('\n');
        if (lineFeed == std::string_view::npos && throwsAtEnd) {
            // getline meets the end inside this line and throws before the
            // loop body could store it.
            buffer.pubseekoff(0, std::ios::end, std::ios::in);
            text.setstate(std::ios::eofbit);
            return true;
        }
        const IniLine line = readIniLine(rest.substr(0, lineFeed));
        rest.remove_prefix(lineFeed == std::string_view::npos ? rest.size() : lineFeed + 1);

        if (line.kind == IniLine::Kind::Blank)
            continue;
        if (line.kind == IniLine::Kind::Header) {
            current = &sectionNamed(sections, line.name);
            continue;
        }
        if (!current)
            current = &sectionNamed(sections, "");
        // One walk of the tree: the place found for a new key is its hint.
        const auto place = current->lower_bound(line.name);
        if (place == current->end() || place->first != line.name)
            current->emplace_hint(place, std::string(line.name), std::string(line.value));
    }

    buffer.pubseekoff(0, std::ios::end, std::ios::in);
    text.setstate(std::ios::eofbit | std::ios::failbit);
    return true;
}

std::string IniDocument::get(const std::string &section, const std::string &key,
                             const std::string &defaultValue) const
{
    for (const auto &[name, entries] : sections) {
        if (!equalIgnoringCase(name, section))
            continue;
        auto found = entries.find(key);
        return found != entries.end() ? found->second : defaultValue;
    }
    return defaultValue;
}

} // namespace veltrane
