// What veltrane-check prints: findings as plain sentences and the settings
// table, both within 80 columns.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "config/ini_document.h"
#include "tools/ini/ini_findings.h"
#include "tools/install/installation.h"

namespace veltrane {

/// Width the output keeps to, so a default terminal never wraps it.
inline constexpr std::size_t OutputColumns = 80;

/// The findings' words for the module made the name players know it by:
/// "the module uses 0" is "Veltrane uses 0".
std::string asVeltrane(std::string text);

/// text broken at spaces into lines of at most width columns, each after
/// indent spaces; a word longer than a line stands alone. After a line feed
/// the rest goes two columns further in, so a command stands on its own.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width = OutputColumns);

/// Every finding, numbered lines first, and a count of the ones not listed.
void printFindings(std::ostream &out, const Analysis &analysis);

/// The thirteen settings as the module reads them from the document, with
/// each one's meaning and whether it came from the file; unreadable values
/// are named instead.
void printSettings(std::ostream &out, const IniDocument &document);

/// The installation's findings, before the file's: each with what happens
/// in the game, what was found and the fix; one line when there is no game.
void printInstallation(std::ostream &out, const Installation &installation);

/// The closing verdict, in line with the exit status.
void printVerdict(std::ostream &out, const Analysis &analysis, const Installation &installation);

} // namespace veltrane
