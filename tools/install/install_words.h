// The installation in the words both programs show: one set for the
// installation (will load, will not load, will load twice) and one for the
// file (reads it, refuses it), so that no line of the check or the window
// says otherwise than another.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/install/installation.h"

namespace veltrane {

/// What comes before a finding's title: "Veltrane will not load: ",
/// "Not as it seems: " or "Worth knowing: ".
std::string severityWords(InstallSeverity severity);

/// A finding's first line, one sentence: "Veltrane will not load: no ASI
/// loader."
std::string findingHeading(const InstallFinding &finding);

/// text as a sentence of its own: capitalised (unless it starts with a
/// file's name), ending in a full stop. What follows "Found: " and "Fix: "
/// is one.
std::string asSentence(std::string text);

/// " (see the first finding)", " (see the second finding)", …: the finding
/// at index of the list both programs show, the installation's first.
std::string seeFinding(std::size_t index);

/// The same for the installation's finding whose title starts with titleStart.
std::string seeFinding(const Installation &installation, std::string_view titleStart);

/// "once", "twice", "3 times".
std::string timesWord(std::size_t count);

/// One sentence on whether Veltrane loads here: the top of a report or the
/// window, and the check's last line.
std::string installationLine(const Installation &installation);

/// The sentence on the file checked, given what the file alone says (refuses:
/// Veltrane refuses it; findings: how many findings of the file's) and the
/// installation around it: never that Veltrane reads a file no copy reads,
/// nor that every line does what it seems while Veltrane loads twice; with
/// no game around it, only what the file says.
std::string fileVerdict(bool refuses, std::size_t findings, const Installation &installation);

} // namespace veltrane
