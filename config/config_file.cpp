/*
 * Works out where the settings file lies and turns its text values into 32-bit integers. A query
 * goes from getInt to intSetting, which fetches the text and picks the base, then to parseInt32,
 * which turns a refusal by readInt32 into an exception. readInt32 alone examines digits and
 * ranges, so the throwing and non-throwing readers accept the same texts.
 */
#include "config/config_file.h"

#include <stdexcept>

namespace veltrane {
namespace {

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Larger than either supported base, so any other character ends the digit loop.
    return 99;
}

bool beginsWithHexPrefix(std::string_view text)
{
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

} // namespace

std::string ConfigFile::resolvePath(std::string_view fileName, std::string_view modulePath)
{
    if (fileName.empty()) {
        // Without a dot, rfind gives npos and substr keeps the whole path, so ".ini" is simply
        // appended.
        const std::size_t dot = modulePath.rfind('.');
        return std::string(modulePath.substr(0, dot)) + ".ini";
    }
    if (fileName.find(':') != std::string_view::npos)
        return std::string(fileName);
    const std::size_t slash = modulePath.rfind('\\');
    const std::string_view directory =
        slash == std::string_view::npos ? std::string_view() : modulePath.substr(0, slash + 1);
    return std::string(directory) + std::string(fileName);
}

std::int32_t parseInt32(std::string_view text, int base, std::size_t *read)
{
    IntRefusal refused = IntRefusal::NoDigit;
    const std::optional<std::int32_t> value = readInt32(text, base, read, &refused);
    if (value)
        return *value;
    if (refused == IntRefusal::NoDigit)
        throw std::invalid_argument("invalid stoi argument");
    throw std::out_of_range("stoi argument out of range");
}

std::optional<std::int32_t> readInt32(std::string_view text, int base, std::size_t *read, IntRefusal *refused)
{
    std::size_t at = 0;
    while (at < text.size() && isIniSpace(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    // strtol takes "0x" as a prefix only when a hex digit follows; otherwise
    // the subject is just the "0".
    if (base == 16 && beginsWithHexPrefix(text.substr(at)) && at + 2 < text.size() &&
        digitValue(text[at + 2]) < 16)
        at += 2;

    constexpr std::uint64_t Limit = 0x80000000u;
    std::uint64_t magnitude = 0;
    bool anyDigit = false;
    // For base 16, "0x4B" has its prefix skipped and gives 4 * 16 + 11 = 75; "0xG" keeps it, reads
    // the "0" and stops at "x".
    for (; at < text.size() && digitValue(text[at]) < base; ++at) {
        anyDigit = true;
        // Saturate just past the limit so long digit runs cannot overflow.
        if (magnitude <= Limit)
            magnitude = magnitude * static_cast<std::uint64_t>(base) +
                        static_cast<std::uint64_t>(digitValue(text[at]));
    }
    if (!anyDigit) {
        if (refused)
            *refused = IntRefusal::NoDigit;
        return std::nullopt;
    }
    // Set before the range test, so an out-of-range number still reports its length; with no
    // digit, read is left untouched.
    if (read)
        *read = at;
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is refused.
    if (magnitude > (negative ? Limit : Limit - 1)) {
        if (refused)
            *refused = IntRefusal::OutOfRange;
        return std::nullopt;
    }
    // Negating in 64 bits keeps the lowest value, whose magnitude does not fit in 32 signed bits,
    // from overflowing.
    const auto value = static_cast<std::int64_t>(magnitude);
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::int32_t ConfigFile::getInt(const std::string &section, const std::string &key,
                                std::int32_t defaultValue) const
{
    return intSetting(document, section, key, defaultValue);
}

std::int32_t intSetting(const IniDocument &document, const std::string &section, const std::string &key,
                        std::int32_t defaultValue)
{
    // The default travels as decimal text and is parsed back unchanged, so a missing key needs no
    // separate path.
    const std::string text = document.get(section, key, std::to_string(defaultValue));
    // The prefix is looked for at the very first character, so "-0x10" is read in base 10 and
    // gives 0.
    return parseInt32(text, beginsWithHexPrefix(text) ? 16 : 10);
}

} // namespace veltrane
