// Another program's settings file read as Windows' profile functions
// (GetPrivateProfileString, GetPrivateProfileInt) read it: the ASI loader
// reads its own settings through them, and the tools must read them alike to
// say what the loader will do.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane {

/// The text of a settings file as the profile functions see it, in UTF-8: a
/// UTF-16 file (with its byte order mark, either order) decoded, a UTF-8 byte
/// order mark dropped, anything else as it is.
std::string profileText(std::string_view bytes);

/// The value of key in section of the text: section and key in any letter
/// case, the first such key winning (later ones are never seen), blanks
/// around it dropped, one pair of quotes around it taken off. Nothing when
/// the key is not there, or stands above any section.
std::optional<std::string> profileString(std::string_view text, std::string_view section,
                                         std::string_view key);

/// The keys of every section of that name, in order, as a section that
/// lists names rather than settings holds them (a line "name" or "name=").
std::vector<std::string> profileKeys(std::string_view text, std::string_view section);

/// The number a value gives as GetPrivateProfileInt reads it: blanks, a sign,
/// then digits after an optional 0x, 0o or 0b, up to the first other
/// character ("12 minutes" is 12, "0x1" is 1, "one" is 0). A missing or empty
/// value gives fallback, as measured under Wine for an empty one.
long profileInt(const std::optional<std::string> &value, long fallback);

} // namespace veltrane
