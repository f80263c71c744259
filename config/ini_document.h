// The INI text as sections of key/value byte strings, in the module's own
// small dialect: lines split at line feeds, ";" and the last " //" start
// comments, "[name]" headers, keys before the first header in section "",
// the first occurrence of a key wins. Nothing is ever rejected.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <string_view>

namespace veltrane {

/// Keys to values of one section; ordered by unsigned byte comparison.
using IniSection = std::map<std::string, std::string, std::less<>>;

/// A parsed INI text.
class IniDocument {
public:
    /// Section name to section; exact bytes, so "Gameplay" and "gameplay" are two.
    std::map<std::string, IniSection, std::less<>> sections;

    /// Reads every line from the stream's position to its end and adds it to
    /// the document, as a std::getline loop would. Returns false, reading
    /// nothing, when in_avail() is 0; true otherwise (a buffer without input
    /// mode gives -1: nothing is read, as getline reads nothing there). With
    /// exceptions(eofbit) the stream throws at the end, before storing a last
    /// line that has no line feed. Allocation failure propagates.
    bool parse(std::stringstream &text);

    /// A copy of the value of key in the first section (in byte order) whose
    /// name equals section ignoring ASCII case, or a copy of defaultValue when
    /// there is no such section or it lacks key. Keys match exactly; a
    /// present key with an empty value gives "".
    std::string get(const std::string &section, const std::string &key,
                    const std::string &defaultValue) const;

    /// Removes any UTF-8 byte order marks at the front (always), then leading
    /// and/or trailing whitespace (space, \t, \n, \v, \f, \r). Returns text.
    static std::string &trim(std::string &text, bool left, bool right);
};

/// True for the six whitespace bytes of the dialect; never for 0x80..0xFF.
constexpr bool isIniSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/// How section names are matched: 'A'..'Z' fold to 'a'..'z', every other byte stays.
constexpr char foldIniCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

/// text with every byte folded by foldIniCase, for code that must match
/// section names as get does.
std::string foldedIniName(std::string_view text);

/// trim on a view: the same rules, without touching any string.
std::string_view trimView(std::string_view text, bool left, bool right);

/// One line as the parser sees it; the views point into the line given.
struct IniLine {
    enum class Kind { Blank, Header, Key };
    Kind kind = Kind::Blank;
    std::string_view name;  ///< the section of a header, the key of a key line
    std::string_view value; ///< the value of a key line; empty without "="
    bool hasEquals = false; ///< a key line without "=" still stores its key
};

/// Reads one line (without its line feed) by the dialect's rules. Shared by
/// the parser and by tools that must agree with it line for line.
IniLine readIniLine(std::string_view line);

} // namespace veltrane
