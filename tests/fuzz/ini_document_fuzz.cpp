// Any bytes as an INI text: the parser must never crash, and what it stores
// must keep the promises the lookups and the trimming rely on.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "config/ini_document.h"

namespace {

using veltrane::IniDocument;
using veltrane::IniSection;
using veltrane::isIniSpace;
using veltrane::trimView;

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

bool beginsWithSpace(std::string_view s)
{
    return !s.empty() && isIniSpace(s.front());
}
bool endsWithSpace(std::string_view s)
{
    return !s.empty() && isIniSpace(s.back());
}

char foldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string folded(std::string s)
{
    for (char &c : s)
        c = foldCase(c);
    return s;
}

std::string upperCased(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

IniDocument parsed(const std::string &text)
{
    IniDocument document;
    std::stringstream stream(text);
    check(document.parse(stream) == !text.empty(), "parse reports whether there was text");
    return document;
}

// The dialect's rules written the plain way, line by line with std::getline
// and IniDocument::trim on copies; the parser works on views of its buffer.
// Lines read before a stream exception stay in the document.
IniDocument parsedByTheRules(std::stringstream &stream, bool &threw)
{
    IniDocument document;
    std::string line;
    std::string current;
    bool headerSeen = false;
    threw = false;
    try {
        while (std::getline(stream, line)) {
            if (auto semicolon = line.find(';'); semicolon != std::string::npos)
                line.erase(semicolon);
            if (line.size() >= 3)
                if (auto slashes = line.rfind(" //"); slashes != std::string::npos)
                    line.erase(slashes);
            IniDocument::trim(line, true, true);
            if (line.empty())
                continue;
            if (line.front() == '[' && line.back() == ']') {
                std::string name = line.substr(1, line.size() - 2);
                current = IniDocument::trim(name, true, true);
                headerSeen = true;
                document.sections[current];
                continue;
            }
            std::string key = line;
            std::string value;
            if (auto equals = line.find('='); equals != std::string::npos) {
                key = line.substr(0, equals);
                value = line.substr(equals + 1);
                IniDocument::trim(key, false, true);
                IniDocument::trim(value, true, false);
            }
            document.sections[headerSeen ? current : std::string()].emplace(key, value);
        }
    } catch (const std::ios::failure &) {
        threw = true;
    }
    return document;
}

// The text in streams at the corners of their state: parse must do what the
// getline loop does there, exceptions and all.
void checkStreamCorners(const std::string &text)
{
    struct Corner {
        std::ios::openmode mode;
        std::ios::iostate exceptions;
    };
    for (const Corner corner : {Corner{std::ios::in | std::ios::out, std::ios::goodbit},
                                Corner{std::ios::in | std::ios::out, std::ios::eofbit},
                                Corner{std::ios::in | std::ios::out, std::ios::failbit},
                                Corner{std::ios::out, std::ios::goodbit}}) {
        std::stringstream byParse(text, corner.mode), byRules(text, corner.mode);
        byParse.exceptions(corner.exceptions);
        byRules.exceptions(corner.exceptions);
        IniDocument fromParse;
        bool parseThrew = false;
        try {
            fromParse.parse(byParse);
        } catch (const std::ios::failure &) {
            parseThrew = true;
        }
        bool rulesThrew = false;
        const IniDocument fromRules = parsedByTheRules(byRules, rulesThrew);
        check(fromRules.sections == fromParse.sections, "parse follows the line rules");
        // An empty text is the one place parse stops before the loop would throw.
        if (!text.empty() || corner.mode == std::ios::out)
            check(rulesThrew == parseThrew, "parse throws where the getline loop throws");
    }
}

void checkTrimAgrees(std::string_view text)
{
    for (int flags = 0; flags < 4; ++flags) {
        const bool left = flags & 1, right = flags & 2;
        std::string copy(text);
        IniDocument::trim(copy, left, right);
        check(copy == trimView(text, left, right), "trim and trimView agree");
    }
}

void checkStoredText(const IniDocument &document, const std::string &text)
{
    for (const auto &[name, section] : document.sections) {
        check(!beginsWithSpace(name) && !endsWithSpace(name), "section name trimmed");
        check(name.find_first_of(";\n") == std::string::npos, "section name holds no ';' or line feed");
        for (const auto &[key, value] : section) {
            check(!endsWithSpace(key), "key trimmed on the right");
            // The key's own trim drops byte order marks at its front (every trim
            // does), which can uncover a space the line's trim left behind a
            // mark: " \xEF\xBB\xBF k=1" stores the key " k".
            if (beginsWithSpace(key))
                check(text.find(std::string(ByteOrderMark) + key) != std::string::npos,
                      "a key begins with a space only behind a byte order mark");
            check(key.find_first_of(";=\n") == std::string::npos, "key holds no ';', '=' or line feed");
            check(!beginsWithSpace(value) && !endsWithSpace(value), "value trimmed");
            check(value.find_first_of(";\n") == std::string::npos, "value holds no ';' or line feed");
        }
    }
}

void checkLookups(const IniDocument &document)
{
    const std::string missing("\x01missing\x02");
    for (const auto &[name, section] : document.sections) {
        // Lookups take the first section, in map order, that matches ignoring case.
        const IniSection *chosen = nullptr;
        for (const auto &[other, entries] : document.sections)
            if (folded(other) == folded(name)) {
                chosen = &entries;
                break;
            }
        check(chosen != nullptr, "a section matches itself");
        for (const auto &[key, value] : section) {
            const auto found = chosen->find(key);
            const std::string expected = found != chosen->end() ? found->second : missing;
            check(document.get(name, key, missing) == expected, "get returns the chosen section's value");
            check(document.get(upperCased(name), key, missing) == expected, "section case does not matter");
            if (chosen == &section)
                check(document.get(name, key, missing) == value, "get returns the stored value");
        }
        check(document.get(name, missing, "d") == "d" || chosen->count(missing) == 1,
              "missing key gives default");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);

    const IniDocument document = parsed(text);
    checkStoredText(document, text);
    checkLookups(document);
    check(parsed(text).sections == document.sections, "parsing is deterministic");
    checkStreamCorners(text);

    // A second parse of the same text into the same document adds nothing:
    // the first occurrence of every key is already there.
    IniDocument twice = document;
    std::stringstream again(text);
    twice.parse(again);
    check(twice.sections == document.sections, "parsing the same text again changes nothing");

    // Parsing starts at the stream's position, not at the start of its buffer.
    if (size > 0) {
        const std::size_t skip = data[0] % (size + 1);
        std::stringstream stream(text);
        stream.ignore(static_cast<std::streamsize>(skip));
        IniDocument rest;
        rest.parse(stream);
        check(rest.sections == parsed(text.substr(skip)).sections, "parse reads from the stream's position");
    }

    checkTrimAgrees(text);
    checkTrimAgrees(std::string_view(text).substr(0, size / 2));
    return 0;
}
