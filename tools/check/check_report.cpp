/*
 * Turns the results of the file analysis, the parsed settings and the installation reading into
 * the text a player sees. Prose passes through wrapped, which breaks it to the output width and
 * ends each line it makes, so an extra line feed after it gives a blank line. Findings are worded
 * for "the module" and are renamed to Veltrane just before printing. The settings table does its
 * own reading of the document through intSetting, so a value that cannot be read shows up in its
 * row instead of ending the report.
 */
#include "tools/check/check_report.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "config/config_file.h"
#include "config/settings.h"
#include "tools/ini/ini_text.h"
#include "tools/ini/setting_names.h"
#include "tools/install/install_words.h"
#include "tools/system/console.h"

namespace veltrane {
namespace {

// No stored value holds a line feed, since lines are split at them.
const std::string NotInFile = "\n";

// Plural names for the "... and N more" lines. The switch has no default, so a compiler can warn
// when a new kind is not named here; the return after it serves a value outside the enumeration.
const char *kindName(FindingKind kind)
{
    switch (kind) {
    case FindingKind::UnreadableValue: return "values the module cannot read";
    case FindingKind::UnknownKey: return "unknown keys";
    case FindingKind::UnknownSection: return "unknown sections";
    case FindingKind::WrongSection: return "keys in the wrong section";
    case FindingKind::ShadowedSection: return "ignored sections";
    case FindingKind::DuplicateKey: return "keys given twice";
    case FindingKind::SharedKeyCode: return "keys shared by two actions";
    case FindingKind::KeyCodeOutOfRange: return "key codes no key has";
    case FindingKind::SwitchNotZeroOrOne: return "switches neither 0 nor 1";
    case FindingKind::MusicNotOneOrTwo: return "music choices neither 1 nor 2";
    case FindingKind::TrailingText: return "values with ignored text";
    case FindingKind::Utf16: return "UTF-16 files";
    case FindingKind::EndOfFileByte: return "bytes 0x1A";
    case FindingKind::NulBytes: return "NUL bytes";
    case FindingKind::HugeFile: return "huge files";
    case FindingKind::LongLine: return "long lines";
    case FindingKind::BeforeAnyHeader: return "lines before any section";
    case FindingKind::NoEquals: return "lines without \"=\"";
    case FindingKind::IgnoredLine: return "lines in ignored blocks";
    case FindingKind::UnreachableFolder: return "folders the module cannot read from";
    case FindingKind::EditorLineBreak: return "lines an editor breaks and the module does not";
    case FindingKind::VirtualStoreCopy: return "copies the game reads instead";
    case FindingKind::InterruptedSave: return "files left by an interrupted save";
    }
    return "findings";
}

// A fix that sends the player to the sample says how to get it.
std::string withSampleCommand(std::string fix)
{
    const std::string_view sample = "the Veltrane.ini that comes with Veltrane";
    // Only the first mention is extended, and a fix without this exact wording comes back
    // unchanged. Rewording the phrase in the findings means changing it here too.
    if (const std::size_t at = fix.find(sample); at != std::string::npos)
        fix.insert(at + sample.size(), " (veltrane-check --sample writes it in place of this file and keeps this "
                                       "one beside it)");
    return fix;
}

} // namespace

std::string asVeltrane(std::string text)
{
    // Works inside longer words as well, so "the module's" becomes "Veltrane's". The search goes
    // on from the replaced spot and ends, since each replacement makes the text two characters
    // shorter.
    for (const std::string_view from : {"The module", "the module"})
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
            text.replace(at, from.size(), "Veltrane");
    return text;
}

// Breaks text at spaces into lines of at most width columns, each starting with indent spaces.
// Every line made ends in a line feed, and text that is empty or only spaces gives an empty
// string.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width)
{
    // Each line feed in the text starts a new part two columns deeper than the one before:
    // "a\nb\nc" at indent 0 puts a at column 0, b at 2 and c at 4.
    if (const std::size_t feed = text.find('\n'); feed != std::string_view::npos)
        return wrapped(text.substr(0, feed), indent, width) +
               wrapped(text.substr(feed + 1), indent + 2, width);
    const std::string margin(indent, ' ');
    // At least 1, because the cutting loop below takes room columns off a word each time round and
    // would never end with 0.
    const std::size_t room = width > indent ? width - indent : 1;
    std::string result;
    std::string line = margin;
    std::size_t columns = indent; // characters, so UTF-8 text is never cut inside a character
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t space = text.find(' ', at);
        std::string_view word =
            text.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at);
        at = space == std::string_view::npos ? text.size() : space + 1;
        std::size_t wordColumns = characterCount(word);
        // A path or a long value has no spaces: it is cut where the line ends.
        while (wordColumns > room) {
            // The line begun so far goes out first, so the pieces stay in order. With width 10 and
            // indent 2, room is 8: a word of 20 columns gives two full lines of 8, and the last 4
            // start a line that later words can join.
            if (columns > indent)
                result += line + "\n";
            const std::size_t cut = bytesOfCharacters(word, room);
            result += margin + std::string(word.substr(0, cut)) + "\n";
            line = margin;
            columns = indent;
            word.remove_prefix(cut);
            wordColumns -= room;
        }
        // Two spaces in a row, or one at the start, give an empty word; skipping it shrinks runs
        // of spaces to one.
        if (word.empty())
            continue;
        // The 1 is the space before the word. At width 10, a line of 5 columns still takes a word
        // of 4 (5 + 1 + 4 = 10), while a word of 5 starts the next line.
        if (columns > indent && columns + 1 + wordColumns > width) {
            result += line + "\n";
            line = margin;
            columns = indent;
        }
        if (columns > indent) {
            line += ' ';
            ++columns;
        }
        line += word;
        columns += wordColumns;
    }
    if (columns > indent)
        result += line + "\n";
    return result;
}

void printFindings(std::ostream &out, const Analysis &analysis)
{
    for (const Finding &finding : analysis.findings) {
        if (finding.line == 0) {
            out << "The whole file:\n";
        } else {
            // The line a player's editor shows; the module's own count where lone CRs make them differ.
            std::string where = "Line " + std::to_string(finding.line);
            if (finding.moduleLine != 0 && finding.moduleLine != finding.line)
                where += " (line " + std::to_string(finding.moduleLine) + " for Veltrane)";
            where += finding.ignoredBlock ? ", in an ignored block:" : ":";
            // The quoted text is never wrapped, so it reads as it stands in the finding: it shares
            // the line with its place if both fit in OutputColumns, and otherwise gets a line of
            // its own.
            const std::string quote = "\"" + finding.shown + "\"";
            if (finding.shown.empty())
                out << where << "\n";
            else if (characterCount(where) + 1 + characterCount(quote) <= OutputColumns)
                out << where << " " << quote << "\n";
            else
                out << where << "\n  " << quote << "\n";
        }
        // asVeltrane runs before withSampleCommand, which looks for a phrase that already says
        // Veltrane.
        out << wrapped(asVeltrane(finding.what), 2)
            << wrapped("Fix: " + asSentence(withSampleCommand(asVeltrane(finding.fix))), 2);
    }
    // Findings that were counted but not listed, one line per kind. The index is cast to
    // FindingKind, so the kinds must run from 0 without gaps.
    for (std::size_t kind = 0; kind < FindingKinds; ++kind)
        if (const std::size_t more = analysis.unlisted[kind])
            out << wrapped("... and " + std::to_string(more) + " more " +
                               asVeltrane(kindName(static_cast<FindingKind>(kind))) + ", not listed.",
                           0);
}

// An empty document gives the table of defaults, which is how the check shows a missing or
// unreachable file.
void printSettings(std::ostream &out, const IniDocument &document)
{
    const char *currentSection = "";
    Settings read;
    bool allRead = true;
    for (const SettingLookup &lookup : settingLookups) {
        // A heading is printed whenever the section changes, so settingLookups must keep the
        // settings of one section together.
        if (std::string_view(currentSection) != lookup.section) {
            currentSection = lookup.section;
            out << "[" << currentSection << "]\n";
        }
        // The fallback tells an absent key from one that is there: a value in the file that equals
        // the default still shows "(from file)".
        const std::string raw = document.get(lookup.section, lookup.key, NotInFile);
        // Built as a string: a value's UTF-8 must never be cut inside a character.
        std::string row = "  " + std::string(lookup.key);
        // Pads the name to 18 columns: "RainModeKey" with its two leading spaces is 13 long and
        // gets 5 more. The test keeps the unsigned subtraction from wrapping round on a longer
        // name.
        row.append(row.size() < 18 ? 18 - row.size() : 0, ' ');
        try {
            const std::int32_t value = intSetting(document, lookup.section, lookup.key, lookup.defaultValue);
            read.*lookup.field = value;
            // With a meaning of up to 28 bytes the cells take 56 bytes. A meaning must stay within
            // 67 for the line feed and the closing NUL to fit.
            char cells[96];
            std::snprintf(cells, sizeof cells, " = %-11d %-28s %s\n", static_cast<int>(value),
                          valueMeaning(lookup, value).c_str(),
                          raw == NotInFile ? "(default)" : "(from file)");
            row += cells;
        } catch (const std::exception &error) {
            // One unreadable value costs only its own row; the loop goes on to the other settings.
            allRead = false;
            row += " cannot be read: \"" + escapedText(raw, 20) + "\" (" +
                   (dynamic_cast<const std::out_of_range *>(&error) ? "too large" : "not a number") + ")\n";
        }
        out << row;
    }
    // The field of an unreadable value was never filled in, so the music line would rest on
    // incomplete settings.
    if (!allRead)
        return;
    const std::int32_t choice = musicSkipChoiceFor(read.MusicToSkip);
    out << "The music key skips: "
        << (choice == 1   ? "the licensed music"
            : choice == 2 ? "the canyon music"
                          : "nothing")
        << "\n";
}

void printInstallation(std::ostream &out, const Installation &installation)
{
    if (installation.state == InstallState::NoGame) {
        // Relies on the NoGame state coming with at least one finding, as front() of an empty
        // vector is undefined.
        const InstallFinding &none = installation.findings.front();
        out << wrapped(asSentence(none.title) + " " + none.evidence + " " + none.what, 0) << "\n";
        return;
    }
    out << wrapped("The installation in " + tool::displayPath(installation.gameFolder) + ":", 0);
    for (const InstallFinding &finding : installation.findings) {
        out << wrapped(findingHeading(finding), 0) << wrapped(finding.what, 2)
            << wrapped("Found: " + asSentence(finding.evidence), 2)
            << wrapped("Fix: " + asSentence(finding.fix), 2);
    }
    out << wrapped(installationLine(installation), 0) << "\n";
}

void printVerdict(std::ostream &out, const Analysis &analysis, const Installation &installation)
{
    // Looks only at the listed findings, not at those merely counted in unlisted.
    const auto found = [&](FindingKind kind) {
        return std::any_of(analysis.findings.begin(), analysis.findings.end(),
                           [&](const Finding &finding) { return finding.kind == kind; });
    };
    // What the file says matters only where Veltrane reads it; where it will
    // not load, or reads another file, that is the verdict, as above.
    const bool installationSays =
        installation.state == InstallState::WillNotLoad || installation.checkedFileUnread();
    // The order decides which single verdict is given: the installation first, then an unreachable
    // folder, then a VirtualStore copy, and the file's own contents only when none of these
    // applies.
    if (installationSays)
        out << wrapped(fileVerdict(analysis.refusesToLoad, analysis.total(), installation), 0);
    else if (found(FindingKind::UnreachableFolder))
        out << wrapped("Veltrane will not find this file from its folder and uses every default (above).", 0);
    else if (found(FindingKind::VirtualStoreCopy))
        out << wrapped("The game reads the copy named above, not this file: check or edit that copy, or "
                       "delete it (above).",
                       0);
    else
        out << wrapped(fileVerdict(analysis.refusesToLoad, analysis.total(), installation), 0);
}

} // namespace veltrane
