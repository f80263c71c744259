/*
 * Reads settings text by the rules of the Windows profile functions. profileText comes first and
 * turns the raw bytes into UTF-8; profileString and profileKeys then work on that text, and
 * profileInt takes what profileString returns. Both lookups go through eachKey, which splits lines
 * and follows sections, while their callbacks decide whether to stop. Nothing is kept between
 * calls, so each lookup walks the text from its start.
 */
#include "tools/ini/profile_text.h"

#include <cctype>
#include <cstdint>

namespace veltrane {
namespace {

// The carriage return counts as blank, so trimming a line also takes off the CR of a CR LF ending.
bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Compares byte by byte. The casts to unsigned char are needed because std::tolower is undefined
// for negative values other than EOF, which bytes from 0x80 up become where char is signed.
bool sameLetters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Writes one code point in one to four bytes, the lead byte telling the length and each further
// byte carrying six bits: 0xE9 becomes C3 A9.
void appendUtf8(std::string &out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Expects the bytes after the byte order mark. An odd last byte makes no unit and is dropped.
std::string fromUtf16(std::string_view bytes, bool bigEndian)
{
    std::string text;
    const auto unit = [&](std::size_t at) {
        const auto lo = static_cast<std::uint8_t>(bytes[at + (bigEndian ? 1 : 0)]);
        const auto hi = static_cast<std::uint8_t>(bytes[at + (bigEndian ? 0 : 1)]);
        return static_cast<std::uint32_t>(lo | hi << 8);
    };
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        std::uint32_t code = unit(at);
        if (code >= 0xD800 && code < 0xDC00 && at + 3 < bytes.size()) {
            const std::uint32_t low = unit(at + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // A high and a low surrogate join into one code point: D83D DE00 gives 0x10000 +
                // 0xF400 + 0x200 = 0x1F600. The extra step past the low unit keeps it from being
                // written again on its own.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                at += 2;
            }
        }
        appendUtf8(text, code);
    }
    return text;
}

// Calls each(key, value or npos-free view, hasValue) for every key line of
// the sections named section, in order, until each returns true.
template <typename Each> void eachKey(std::string_view text, std::string_view section, Each each)
{
    // Starts false, so keys above the first header are passed over.
    bool inSection = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = trimmed(text.substr(at, end - at));
        // Moved on before the branches below, since they leave through continue and would
        // otherwise read the same line again.
        at = end + 1;
        if (!line.empty() && line.front() == '[') {
            const std::size_t close = line.find(']');
            // For "[abc]" the bracket is at 4, so the name is 3 characters from position 1.
            // Without a closing bracket the rest of the line is the name.
            inSection = sameLetters(
                trimmed(line.substr(1, close == std::string_view::npos ? line.npos : close - 1)), section);
            continue;
        }
        if (!inSection || line.empty() || line.front() == ';')
            continue;
        // Without "=" the whole line is the key, because substr takes npos as "to the end", and
        // the value is empty.
        const std::size_t equals = line.find('=');
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : trimmed(line.substr(equals + 1));
        if (each(trimmed(line.substr(0, equals)), value))
            return;
    }
}

} // namespace

std::string profileText(std::string_view bytes)
{
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        return fromUtf16(bytes.substr(2), false);
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF')
        return fromUtf16(bytes.substr(2), true);
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return std::string(bytes.substr(3));
    return std::string(bytes);
}

std::optional<std::string> profileString(std::string_view text, std::string_view section,
                                         std::string_view key)
{
    std::optional<std::string> found;
    eachKey(text, section, [&](std::string_view name, std::string_view value) {
        if (!sameLetters(name, key))
            return false;
        // The size test keeps a lone quote character as the value. One matching pair goes, so a
        // value quoted twice keeps its inner quotes.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        found = std::string(value);
        return true;
    });
    return found;
}

std::vector<std::string> profileKeys(std::string_view text, std::string_view section)
{
    std::vector<std::string> keys;
    eachKey(text, section, [&](std::string_view name, std::string_view) {
        if (!name.empty())
            keys.emplace_back(name);
        // Returning false keeps the walk going, through later sections of the same name too.
        // Repeated keys are kept.
        return false;
    });
    return keys;
}

long profileInt(const std::optional<std::string> &value, long fallback)
{
    if (!value || value->empty())
        return fallback;
    std::string_view text = *value;
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    unsigned base = 10;
    // A leading zero alone does not change the base: "012" is 12, while "0o12" is 10.
    if (text.size() >= 2 && text[0] == '0') {
        const char mark = static_cast<char>(std::tolower(static_cast<unsigned char>(text[1])));
        base = mark == 'x' ? 16 : mark == 'o' ? 8 : mark == 'b' ? 2 : 10;
        if (base != 10)
            text.remove_prefix(2);
    }
    // The profile functions return an unsigned 32-bit number: it wraps.
    std::uint32_t number = 0;
    // A character that is no digit of the base ends the number: 99 is above each base, and "0b12"
    // stops at the 2 and gives 1.
    for (const char c : text) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : std::isxdigit(static_cast<unsigned char>(c))
                              ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                              : 99;
        if (digit >= static_cast<int>(base))
            break;
        number = number * base + static_cast<std::uint32_t>(digit);
    }
    if (negative)
        number = 0u - number;
    // Going through 32 bits gives the same result where long is wider: "4294967295" comes out as
    // -1.
    return static_cast<long>(static_cast<std::int32_t>(number));
}

} // namespace veltrane
