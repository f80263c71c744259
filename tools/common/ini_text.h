// The bytes of a Veltrane.ini as the module and as a terminal see them.
#pragma once

#include <string>
#include <string_view>

#include "config/ini_document.h"

namespace veltrane {

/// What the Windows C runtime hands the module of these bytes when it reads
/// them as text: everything before the first byte 0x1A, with CR LF as LF.
std::string windowsTextContent(std::string_view bytes);

/// The document the module makes of these bytes on Windows.
IniDocument moduleDocument(std::string_view bytes);

/// A line for a terminal: control bytes, '"' and '\' as \xNN, a final CR
/// dropped, cut after 60 columns with "..." after.
std::string escapedLine(std::string_view line);

/// True for UTF-16 text, with or without its byte order mark, in either
/// byte order: mostly ASCII, it has a zero in every other byte.
bool looksLikeUtf16(std::string_view bytes);

} // namespace veltrane
