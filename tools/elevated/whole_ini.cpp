/*
 * Checks the size first, then walks the bytes once, line by line, and stops at the first line that
 * breaks a rule, so the reason returned names the earliest one. Each line passes two tests: its
 * raw bytes, then what readIniLine makes of it.
 */
#include "tools/elevated/whole_ini.h"

#include <algorithm>

#include "config/ini_document.h"

namespace veltrane {
namespace {

bool nameCharacter(char c, bool spaces)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || (spaces && c == ' ');
}

bool isName(std::string_view name, bool spaces)
{
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [&](char c) { return nameCharacter(c, spaces); });
}

std::string atLine(std::size_t number)
{
    return "line " + std::to_string(number);
}

} // namespace

std::optional<std::string> notWholeIni(std::string_view bytes)
{
    if (bytes.size() > WholeIniMaxBytes)
        return "it holds " + std::to_string(bytes.size()) + " bytes, more than the " +
               std::to_string(WholeIniMaxBytes) + " a Veltrane.ini may have";
    std::size_t number = 1;
    bool inSection = false;
    // The <= gives the empty text after a final line feed a pass of its own: "a\n" has lines at 0
    // and 2. With no line feed left, end is bytes.size(), at becomes one more, and the loop ends.
    for (std::size_t at = 0; at <= bytes.size();) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos)
            end = bytes.size();
        const std::string_view line = bytes.substr(at, end - at);
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto byte = static_cast<unsigned char>(line[i]);
            // A CR that is the file's last byte also ends its line; end < bytes.size() is what
            // proves that a line feed follows it.
            const bool lineEnd = byte == '\r' && i + 1 == line.size() && end < bytes.size();
            if ((byte < 0x20 && byte != '\t' && !lineEnd) || byte == 0x7F)
                return atLine(number) + " holds a control character (byte " + std::to_string(byte) +
                       "), which no Veltrane.ini has";
        }
        const IniLine read = readIniLine(line);
        switch (read.kind) {
        case IniLine::Kind::Blank: break;
        case IniLine::Kind::Header:
            if (!isName(read.name, true))
                return atLine(number) +
                       " is no section's name: use letters, digits, spaces, \"_\", \"-\" and \".\"";
            inSection = true;
            break;
        case IniLine::Kind::Key:
            // readIniLine also gives plain text without "=" as a Key, so the kind alone does not
            // make a line a setting.
            if (!read.hasEquals || !isName(read.name, false))
                return atLine(number) + " is neither blank, a comment, a section's name in brackets nor a "
                                        "setting (Name = value)";
            if (!inSection)
                return atLine(number) + " is a setting before any section, which Veltrane never reads";
            break;
        }
        at = end + 1;
        ++number;
    }
    return std::nullopt;
}

} // namespace veltrane
