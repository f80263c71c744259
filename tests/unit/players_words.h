// The rules every text a player reads keeps, and the lines of both programs
// for one file in one installation, for the tests to hold them to those rules
// and to each other.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/install/installation.h"
#include "tools/model/settings_model.h"

namespace veltrane::test {

/// What breaks the players' words in text, one entry a fault, each naming
/// its line: "module", two colons on a line (a drive's colon and quoted text
/// aside), a lower-case letter where a sentence starts after a label
/// ("Fix: ", "Found: "), a sentence without its full stop. Lines are split
/// at line feeds; a line that ends in ':' or a quote heads what follows.
std::vector<std::string> wordingFaults(std::string_view text);

/// The same for the check's report, whose sentences are wrapped at 80
/// columns: a line is read on where the next keeps its indent.
std::vector<std::string> reportWordingFaults(std::string_view report);

/// Every line the window and the check show for model's file in
/// installation, each program's in its own part.
struct ShownLines {
    std::string installationLine; ///< the window's top line
    std::string status;           ///< the window's line beside Save
    std::string findings;         ///< the window's list
    std::string report;           ///< the check's installation, findings and verdict
};
ShownLines shownLines(const SettingsModel &model, const Installation &installation);

/// Where two of those lines disagree on the one verdict: whether Veltrane
/// loads, how many times, whether it reads the file; and the one verb for
/// each. Empty when they agree.
std::vector<std::string> contradictions(const ShownLines &lines, const Installation &installation);

} // namespace veltrane::test
