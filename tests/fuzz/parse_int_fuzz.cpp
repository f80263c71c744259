// Any bytes as an INI value text: the integer reading must agree with the C
// standard's strtol in the base getInt picks, and raise exactly the two
// errors of stoi when there is no number or it leaves the 32-bit range.
#include <cerrno>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "config/config_file.h"

namespace {

enum class Outcome { Value, Invalid, OutOfRange };

struct Result {
    Outcome outcome;
    std::int64_t value = 0;
    bool operator==(const Result &other) const
    {
        return outcome == other.outcome && (outcome != Outcome::Value || value == other.value);
    }
};

void fail(const char *what, std::string_view text, int base)
{
    std::fprintf(stderr, "%s in base %d for \"", what, base);
    for (unsigned char c : text)
        std::fprintf(stderr, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02x", c);
    std::fprintf(stderr, "\"\n");
    std::abort();
}

// isspace in the "C" locale.
bool isCSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int digitOf(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 36;
}

// strtol as C11 7.22.1.4 describes it, then stoi's range check. The subject
// sequence is the longest initial part of the expected form, so in base 16
// "0x" with no hex digit after it reads as the number 0 followed by "x".
Result byTheStandard(std::string_view text, int base)
{
    std::size_t at = 0;
    while (at < text.size() && isCSpace(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    if (base == 16 && at + 2 < text.size() && text[at] == '0' &&
        (text[at + 1] == 'x' || text[at + 1] == 'X') && digitOf(text[at + 2]) < 16)
        at += 2;
    const std::size_t firstDigit = at;
    std::int64_t magnitude = 0;
    for (; at < text.size() && digitOf(text[at]) < base; ++at)
        magnitude = std::min<std::int64_t>(magnitude * base + digitOf(text[at]), std::int64_t{1} << 40);
    if (at == firstDigit)
        return {Outcome::Invalid};
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        return {Outcome::OutOfRange};
    return {Outcome::Value, value};
}

Result byParseInt32(std::string_view text, int base)
{
    try {
        return {Outcome::Value, veltrane::parseInt32(text, base)};
    } catch (const std::invalid_argument &error) {
        if (std::string_view(error.what()) != "invalid stoi argument")
            fail("wrong invalid_argument text", text, base);
        return {Outcome::Invalid};
    } catch (const std::out_of_range &error) {
        if (std::string_view(error.what()) != "stoi argument out of range")
            fail("wrong out_of_range text", text, base);
        return {Outcome::OutOfRange};
    }
}

// The machine's own strtol, up to the first NUL as a C string ends there.
Result byTheCLibrary(const std::string &text, int base)
{
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, base);
    if (end == text.c_str())
        return {Outcome::Invalid};
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return {Outcome::OutOfRange};
    return {Outcome::Value, value};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    std::setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    // The base as getInt picks it: 16 only when the text itself begins with 0x.
    const int base = size >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') ? 16 : 10;

    const Result result = byParseInt32(text, base);
    if (!(result == byTheStandard(text, base)))
        fail("parseInt32 differs from the standard's strtol", text, base);
    // A NUL ends the text for the C library and is no digit or space for
    // parseInt32, so both read the same prefix.
    if (!(byTheCLibrary(text, base) == result))
        fail("the C library's strtol differs", text, base);

    // Base 16 on any text, as a value behind a sign or spaces would need it.
    const Result hex = byParseInt32(text, 16);
    if (!(hex == byTheStandard(text, 16)) || !(byTheCLibrary(text, 16) == hex))
        fail("base 16 differs", text, 16);
    return 0;
}
