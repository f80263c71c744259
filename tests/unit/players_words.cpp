/*
 * Judges the texts the tools show a player and returns the faults as strings; an empty list means
 * none was found. wordingFaults looks at single lines, and reportWordingFaults undoes the wrapping
 * of a report before handing it on to wordingFaults. shownLines collects the window's texts and
 * the printed report from one model and one installation, and contradictions compares these with
 * the installation's state and with each other. The checks match fixed phrases, so a change of
 * wording in the tools must be followed here.
 */
#include "tests/unit/players_words.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "tools/check/check_report.h"
#include "tools/install/install_words.h"
#include "tools/settings/settings_text.h"

namespace veltrane::test {
namespace {

// What starts a sentence after it.
const char *const Labels[] = {"Fix in Notepad (click Edit in Notepad): ", "Fix: ", "Found: "};

// Gives at least one line: the loop still runs when start equals the size, so empty text gives one
// empty line, and text ending in a line feed gives an empty last one. A carriage return before the
// feed is dropped.
std::vector<std::string> linesOf(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t feed = std::min(text.find('\n', start), text.size());
        std::string line(text.substr(start, feed - start));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = feed + 1;
    }
    return lines;
}

// A line of spaces alone counts as indent in full, so cutting the indent off leaves an empty
// string instead of asking substr for npos, which would throw. Tabs do not count.
std::size_t indentOf(const std::string &line)
{
    return line.find_first_not_of(' ') == std::string::npos ? line.size() : line.find_first_not_of(' ');
}

bool startsWith(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// The line without what it quotes: a file's line may hold any colon.
std::string unquoted(const std::string &line)
{
    std::string kept;
    bool inQuote = false;
    for (const char c : line) {
        if (c == '"')
            inQuote = !inQuote;
        else if (!inQuote)
            kept += c;
    }
    return kept;
}

std::size_t colons(const std::string &line)
{
    // Found: C:\Games counts one: the first colon is followed by a space, the second stands
    // between a letter and a backslash.
    std::size_t count = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != ':')
            continue;
        // C:\Games is a path, not a clause.
        const bool drive = i > 0 && std::isalpha(static_cast<unsigned char>(line[i - 1])) &&
                           i + 1 < line.size() && (line[i + 1] == '\\' || line[i + 1] == '/');
        if (!drive)
            ++count;
    }
    return count;
}

std::string lowerCase(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// Each line is judged by itself and can earn several faults. A sentence wrapped over two lines
// would be reported for its missing full stop, so wrapped text has to go through
// reportWordingFaults.
std::vector<std::string> wordingFaults(std::string_view text)
{
    std::vector<std::string> faults;
    for (const std::string &raw : linesOf(text)) {
        const std::string line = raw.substr(indentOf(raw));
        // This also guarantees that line is not empty, which the calls of back() below rely on.
        if (line.empty() || startsWith(line, "veltrane-check "))
            continue;
        const auto fault = [&](const std::string &what) { faults.push_back(what + ": " + line); };
        if (contains(lowerCase(line), "module"))
            fault("\"module\"");
        if (colons(unquoted(line)) > 1)
            fault("two colons");
        for (const char *label : Labels)
            if (startsWith(line, label)) {
                const std::size_t after = std::string_view(label).size();
                // A file's name keeps its letters.
                const std::string word = line.substr(after, line.find(' ', after) - after);
                // "Fix: delete it." is a fault, "Found: veltrane.ini is old." is not, because the
                // dot marks the word as a file name. With nothing after the label, word is empty
                // and word[0] reads as the null character, which is not lower case.
                if (std::islower(static_cast<unsigned char>(word[0])) &&
                    word.find_first_of(".\\/") == std::string::npos)
                    fault("a sentence starts in lower case");
                break;
            }
        // A heading ends in a colon, or a file's line quoted after "Line 3: ".
        const bool heading = line.back() == ':' || (line.back() == '"' && startsWith(line, "Line "));
        if (!heading && line.back() != '.' && !(line.back() == '"' && line[line.size() - 2] == '.'))
            fault(line.back() == '?' ? "a question" : "no full stop");
    }
    return faults;
}

std::vector<std::string> reportWordingFaults(std::string_view report)
{
    // Wrapped lines keep their indent; a new part (a finding's what, its
    // "Found:", a command) starts at another indent or with its label.
    std::string joined;
    std::string last;
    for (const std::string &line : linesOf(report)) {
        const std::string words = line.substr(indentOf(line));
        // Testing last for emptiness first shields both calls of back(). After "  Fix: move it
        // to", the line "  a shorter path." has the same indent and no label, so it is appended;
        // whatever follows its full stop starts a new part.
        const bool newPart = last.empty() || words.empty() || indentOf(line) != indentOf(last) ||
                             last.back() == '.' || last.back() == ':' || startsWith(words, "Fix") ||
                             startsWith(words, "Found: ") || startsWith(words, "Line ");
        if (newPart) {
            joined += (joined.empty() ? "" : "\n") + line;
            last = line;
        } else {
            joined += " " + words;
            last = line;
        }
    }
    return wordingFaults(joined);
}

ShownLines shownLines(const SettingsModel &model, const Installation &installation)
{
    ShownLines lines;
    lines.installationLine = installationLine(installation);
    lines.status = statusVerdict(model, &installation, false);
    lines.findings = findingsList(model, &installation);
    // Printed from the same model and installation as the window's texts, so a difference that
    // contradictions finds lies in the wording and not in the input.
    std::ostringstream report;
    printInstallation(report, installation);
    printFindings(report, model.analysis());
    printVerdict(report, model.analysis(), installation);
    lines.report = report.str();
    return lines;
}

namespace {

// The window's list as its entries' first lines: a heading stands at the
// left margin, what follows it is indented.
std::vector<std::string> listedFindings(const std::string &list)
{
    // The position in this result is what an ordinal means: second is index 1. Indented details
    // and the two notes named below are left out, since counting them would shift the pointers.
    std::vector<std::string> headings;
    for (std::string line : linesOf(list)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || indentOf(line) > 0 || startsWith(line, "The file itself has no findings") ||
            startsWith(line, "... and "))
            continue;
        headings.push_back(line);
    }
    return headings;
}

std::vector<std::string> pointerFaults(const std::string &lines, const std::string &list)
{
    static const char *const ordinals[] = {"first", "second", "third", "fourth", "fifth"};
    const std::vector<std::string> listed = listedFindings(list);
    std::vector<std::string> found;
    for (std::size_t at = 0; (at = lines.find("(see the ", at)) != std::string::npos; ++at) {
        const std::size_t end = lines.find(" finding)", at);
        // 9 is the length of "(see the ". Without a closing " finding)" the ordinal becomes empty,
        // matches nothing and is reported below.
        const std::string ordinal = lines.substr(at + 9, end == std::string::npos ? 0 : end - at - 9);
        const auto which = std::find(std::begin(ordinals), std::end(ordinals), ordinal);
        // The claim is what stands between the last full stop or line feed and the pointer, so an
        // earlier sentence does not lend its words to it.
        const std::size_t boundary = lines.find_last_of(".\n", at);
        const std::size_t sentenceStart = boundary == std::string::npos ? 0 : boundary + 1;
        const std::string said = lowerCase(lines.substr(sentenceStart, at - sentenceStart));
        // With two headings, third gives index 2, which is not below 2, and is reported. Moving on
        // to the next pointer also keeps listed from being read out of range.
        if (which == std::end(ordinals) || static_cast<std::size_t>(which - ordinals) >= listed.size()) {
            found.push_back("\"" + said + "\" points to a finding the list does not have");
            continue;
        }
        const std::string &heading = listed[static_cast<std::size_t>(which - ordinals)];
        const std::string points = lowerCase(heading);
        const auto expect = [&](bool meant, const char *what) {
            if (!meant)
                found.push_back("\"" + said + "\" points to \"" + heading + "\", not to " + what);
        };
        // The first phrase that matches decides, so a sentence with both the Wine phrase and "will
        // load " is held to the Wine finding. For a loading sentence the words before " in this
        // game" must return in the heading: "veltrane will load twice in this game" asks for "will
        // load twice". said is in lower case, so the phrases sought in it must be too.
        if (contains(said, "will not load"))
            expect(startsWith(heading, "Veltrane will not load: "), "a finding that stops Veltrane");
        else if (contains(said, "no copy of veltrane reads this file"))
            expect(contains(points, "no copy of veltrane reads this file"), "the finding on the file unread");
        else if (contains(said, "if wine uses the loader"))
            expect(contains(points, "check that wine uses the loader"), "the finding about Wine");
        else if (contains(said, "will load "))
            expect(contains(points, said.substr(said.find("will load "), said.find(" in this game") -
                                                                             said.find("will load "))),
                   "the finding on the copies that load");
        else if (contains(said, "would not find this file") || contains(said, "another copy of this file"))
            expect(startsWith(heading, "Line ") || startsWith(heading, "The whole file:"),
                   "the file's own finding");
        else
            found.push_back("a pointer whose line says nothing known: \"" + said + "\"");
    }
    return found;
}

} // namespace

std::vector<std::string> contradictions(const ShownLines &lines, const Installation &installation)
{
    std::vector<std::string> found;
    // Said as a claim, not within "No copy of Veltrane reads this file".
    const auto says = [](const std::string &text, std::string_view words) {
        // An occurrence right after "of " is passed over and the search goes on, since a real
        // claim may follow later in the same text. Below position 3 there is no room for "of ", so
        // it counts as a claim.
        for (std::size_t at = text.find(words); at != std::string::npos; at = text.find(words, at + 1))
            if (at < 3 || text.compare(at - 3, 3, "of ") != 0)
                return true;
        return false;
    };
    // The report read as one text, whatever its wrapping.
    std::string report = lines.report;
    // A phrase broken over two lines would be missed otherwise: "reads", a line feed and "  this
    // file" become "reads this file". The last check looks for the status line in this flattened
    // text, so it must stand there word for word.
    std::replace(report.begin(), report.end(), '\n', ' ');
    for (std::size_t at = report.find("  "); at != std::string::npos; at = report.find("  "))
        report.erase(at, 1);
    const std::string every =
        lines.installationLine + "\n" + lines.status + "\n" + lines.findings + "\n" + report;

    // One verb for one thing: Veltrane loads into the game, and reads or refuses a file.
    for (const char *other : {"refuse to load", "refuses to load", "will not run", "never runs"})
        if (says(lowerCase(every), other))
            found.push_back(std::string("another verb: \"") + other + "\"");

    const bool willNotLoad = installation.state == InstallState::WillNotLoad;
    // Left false when Veltrane does not load at all, because that state comes first and asks other
    // words of the status line.
    const bool unread = !willNotLoad && installation.checkedFileUnread();
    if (willNotLoad) {
        if (!startsWith(lines.installationLine, "Veltrane will not load"))
            found.push_back("the top line does not say Veltrane will not load");
        if (!says(lines.status, "will not load"))
            found.push_back("the status line does not say Veltrane will not load");
        for (const char *claim : {"Veltrane reads this file,", "Veltrane will load in this game"})
            if (says(every, claim))
                found.push_back(std::string("\"") + claim + "\" where Veltrane will not load");
    }
    if (unread) {
        if (!startsWith(lines.status, "No copy of Veltrane reads this file"))
            found.push_back("the status line does not say that no copy reads the file");
        if (!says(lines.installationLine, "no copy reads this file"))
            found.push_back("the top line does not say that no copy reads the file");
        if (says(every, "Veltrane reads this file,"))
            found.push_back("\"Veltrane reads this file\" where no copy reads it");
    }
    if (installation.state == InstallState::LoadsMoreThanOnce) {
        const std::string times = "will load " + timesWord(installation.loadedCopies());
        if (!says(lines.installationLine, times))
            found.push_back("the top line does not say Veltrane " + times);
        // With the file unread the status line must open with that instead, as checked above, so
        // the count is asked only of the top line.
        if (!unread && !says(lines.status, times))
            found.push_back("the status line does not say Veltrane " + times);
    }
    if (installation.state == InstallState::Loads || installation.state == InstallState::LoadsMoreThanOnce) {
        if (says(every, "will not load in this game"))
            found.push_back("\"will not load\" where Veltrane loads");
    }
    // Beneath a finding of the installation the list never says all is well.
    if (installation.state != InstallState::NoGame && !installation.findings.empty() &&
        says(lines.findings, "Every line of the file does what it seems"))
        found.push_back("the list says every line does what it seems beneath an installation finding");
    // "(see the second finding)" leads to the finding that says what the line says.
    for (const std::string &fault : pointerFaults(lines.installationLine + "\n" + lines.status, lines.findings))
        found.push_back(fault);
    // The check's last word is the window's line beside Save.
    if (!says(report, lines.status))
        found.push_back("the check's verdict is not the window's: " + lines.status);
    return found;
}

} // namespace veltrane::test
