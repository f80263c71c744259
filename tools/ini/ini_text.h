// The bytes of a Veltrane.ini as the module and as a terminal see them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "config/ini_document.h"

namespace veltrane {

/// What the Windows C runtime hands the module of these bytes when it reads
/// them as text: everything before the first byte 0x1A, with CR LF as LF.
std::string windowsTextContent(std::string_view bytes);

/// The document the module makes of these bytes on Windows.
IniDocument moduleDocument(std::string_view bytes);

/// The part of moduleDocument(bytes) that the thirteen settings come from:
/// every section whose name is a setting's section in any letter case (an
/// empty one too), holding the settings' keys only. get() gives on it what it
/// gives on the whole document for every setting, and a section's name is
/// found in it as there, yet lines the module never looks up take no room:
/// the whole document of a file of millions of different keys or sections
/// takes ten times the file.
IniDocument settingsDocument(std::string_view bytes);

/// settingsDocument of text the module has read already (split at line
/// feeds, with nothing cut or translated).
IniDocument settingsDocumentOfText(std::string_view text);

/// Text for a terminal: control bytes, '"', '\\', and every byte that is no
/// whole, visible UTF-8 character (a lone or cut byte, a C1 control, a
/// direction or line-separator mark, a byte order mark) as \xNN; cut after
/// longest characters (an escape counts four) with "..." after, so a cut
/// never splits a character.
std::string escapedText(std::string_view text, std::size_t longest);

/// A line for a terminal: escapedText of it without a final CR, cut after 60.
std::string escapedLine(std::string_view line);

/// A name or value from the file inside a sentence: escapedText, cut after 40.
std::string escapedName(std::string_view name);

/// The characters of UTF-8 text, as a terminal gives each a column (wide
/// characters aside): every byte but the continuation bytes 0x80-0xBF.
std::size_t characterCount(std::string_view text);

/// How many bytes the first count characters of UTF-8 text take.
std::size_t bytesOfCharacters(std::string_view text, std::size_t count);

/// True for UTF-16 text, with or without its byte order mark, in either
/// byte order: mostly ASCII, it has a zero in every other byte.
bool looksLikeUtf16(std::string_view bytes);

} // namespace veltrane
