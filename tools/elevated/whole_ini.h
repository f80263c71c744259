// Which bytes the save with administrator rights writes: only a
// Veltrane.ini that the module's dialect reads whole, line by line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace veltrane {

/// The most the save with administrator rights writes: the sample is a few
/// kilobytes, and no file of settings needs a thousand times more.
inline constexpr std::size_t WholeIniMaxBytes = 1 << 20;

/// Why bytes are not wholly a Veltrane.ini, in a sentence without its final
/// period; nothing when they are. Whole means: at most WholeIniMaxBytes; no
/// control byte but tab and the line ends (CR only before LF, so no editor
/// shows a line the module does not read); and every line, as the module
/// splits and reads it, is blank or a comment, a section's name in brackets
/// (letters, digits, spaces, "_", "-", "."), or a setting "Name = value"
/// under a section, its name of letters, digits, "_", "-" and ".". Text of
/// another kind, a script's commands among them, is none of these. It is no
/// proof against every reader (cmd.exe runs a line that starts with ";"):
/// what keeps the save to Veltrane.ini is its path; this keeps the bytes to
/// what that file is for.
std::optional<std::string> notWholeIni(std::string_view bytes);

} // namespace veltrane
