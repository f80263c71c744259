/*
 * Turns a finished Installation into the sentences a player is shown. Findings are pointed to by
 * their place in installation.findings, so that list must be in its final order, the gravest
 * first, before these functions run. seeFinding looks a finding up by the start of its title,
 * which ties the titles written where findings are made to the text searched for here.
 * installationLine speaks of the game and fileVerdict of the one file checked.
 */
#include "tools/install/install_words.h"

#include <algorithm>
#include <cctype>

#include "config/supported_host.h"
#include "tools/install/install_files.h"
#include "tools/system/console.h"

namespace veltrane {
namespace {

// The text must match the start of the title that the check gives several loaded copies, such as
// "Veltrane will load twice"; both build it with timesWord, so the two agree for any count.
std::string seeTimesFinding(const Installation &installation)
{
    return seeFinding(installation, "Veltrane will load " + timesWord(installation.loadedCopies()));
}

bool wineUnsure(const Installation &installation)
{
    for (const InstallFinding &finding : installation.findings)
        if (finding.title == WineCheckTitle)
            return true;
    return false;
}

std::string findingsSay(std::size_t count)
{
    // The verb changes with the noun: "1 finding says", "2 findings say", and 0 takes the plural.
    return std::to_string(count) + (count == 1 ? " finding says" : " findings say");
}

} // namespace

std::string severityWords(InstallSeverity severity)
{
    switch (severity) {
    case InstallSeverity::WillNotLoad: return "Veltrane will not load: ";
    case InstallSeverity::Misleads: return "Not as it seems: ";
    case InstallSeverity::Note: break;
    }
    return "Worth knowing: ";
}

namespace {

// A title read on after a colon: "No ASI loader" is "no ASI loader", but
// names (Veltrane, Wine, ASI, a file's) keep their letters.
std::string continuing(std::string title)
{
    const std::string first = title.substr(0, title.find(' '));
    // A plain word is a capital followed by small letters alone, so "No" and "The" are lowered
    // while "LoadPlugins" and "DLL" are not. A single letter fails the length test, which is why
    // "A" is allowed for separately below.
    const bool plainWord = first.size() > 1 && std::isupper(static_cast<unsigned char>(first[0])) &&
                           std::all_of(first.begin() + 1, first.end(),
                                       [](char c) { return std::islower(static_cast<unsigned char>(c)); });
    const bool name = first == "Veltrane" || first == "Wine" || first == "Windows";
    if ((plainWord && !name) || first == "A")
        title[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[0])));
    return title;
}

} // namespace

std::string findingHeading(const InstallFinding &finding)
{
    // The severity words end in a colon, so the title is lowered to read on from them, and
    // asSentence adds the full stop last.
    return asSentence(severityWords(finding.severity) + continuing(finding.title));
}

std::string asSentence(std::string text)
{
    // A file's name keeps its letters: "nfsc.exe is ...", "scripts\Veltrane.asi ...".
    const std::string first = text.substr(0, text.find(' '));
    // A dot or a slash in the first word marks it as a file's name or path; capitalising it would
    // show a name that is not the one on disk.
    const bool fileName = first.find_first_of(".\\/") != std::string::npos;
    if (!fileName && !text.empty() && text.front() >= 'a' && text.front() <= 'z')
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
    // A command after a line feed is typed as it stands: its sentence ends before it.
    if (!text.empty() && text.back() != '.' && text.find('\n') == std::string::npos)
        text += '.';
    return text;
}

std::string seeFinding(std::size_t index)
{
    static const char *const ordinals[] = {"first", "second", "third", "fourth", "fifth",
                                           "sixth", "seventh", "eighth", "ninth", "tenth"};
    // The index counts from 0 and the words from 1: 0 gives "first", 9 gives "tenth", and 10 falls
    // through to "finding 11".
    if (index < sizeof ordinals / sizeof *ordinals)
        return std::string(" (see the ") + ordinals[index] + " finding)";
    return " (see finding " + std::to_string(index + 1) + ")";
}

std::string seeFinding(const Installation &installation, std::string_view titleStart)
{
    // Counted, not assumed: several findings of one severity can come before it.
    for (std::size_t at = 0; at < installation.findings.size(); ++at)
        if (installation.findings[at].title.rfind(titleStart, 0) == 0)
            return seeFinding(at);
    // With no such title the reader is sent to the first finding, so a title changed in one place
    // shows up as a wrong pointer, not as an error.
    return seeFinding(0);
}

std::string timesWord(std::size_t count)
{
    return count == 1 ? "once" : count == 2 ? "twice" : std::to_string(count) + " times";
}

std::string installationLine(const Installation &installation)
{
    switch (installation.state) {
    case InstallState::NoGame: return "No game is in this folder, so the file is checked alone.";
    case InstallState::WillNotLoad:
        // front() needs at least one finding. This state is set when a finding of that severity
        // exists, and the sort has put the gravest first.
        return "Veltrane will not load in this game: " + continuing(installation.findings.front().title) +
               ".";
    case InstallState::LoadsMoreThanOnce:
        return "Veltrane will load " + timesWord(installation.loadedCopies()) +
               " in this game: every hotkey acts once per copy" + seeTimesFinding(installation) + ".";
    case InstallState::Loads: break;
    }
    const VeltraneCopy *copy = nullptr;
    // The first loaded copy is a fallback; a loaded copy that reads iniRead replaces it, so the
    // line names the copy whose settings count.
    for (const VeltraneCopy &candidate : installation.copies)
        if (candidate.loaded && (!copy || candidate.ini == installation.iniRead))
            copy = &candidate;
    std::string line = "Veltrane will load in this game";
    if (wineUnsure(installation))
        line += " if Wine uses the loader" + seeFinding(installation, WineCheckTitle);
    line += ": " + tool::displayPath(installation.exe.filename()) +
            (installation.exeSupported ? " " + std::string(SupportedVersion).substr(0, 3) : std::string()) +
            ", loader " + tool::displayPath(installation.loader.filename());
    if (installation.build)
        line += " (" + buildName(*installation.build) + ")";
    // An unread file must be handled first: otherwise the line would name another Veltrane.ini
    // without telling the player that the one checked is passed over.
    if (copy && installation.checkedFileUnread())
        line += ", but no copy reads this file, as " + shownIn(installation.gameFolder, copy->ini) +
                " is read by " + copy->shown;
    else if (copy)
        line += ", " +
                (!installation.checkedIni.empty() && copy->ini == installation.checkedIni
                     ? std::string("this file")
                     : shownIn(installation.gameFolder, copy->ini)) +
                " read by " + copy->shown;
    return line + ".";
}

std::string fileVerdict(bool refuses, std::size_t findings, const Installation &installation)
{
    // This comes before the other cases because a file's own merits mean nothing while Veltrane
    // does not load; refusals and findings are added as things to deal with afterwards.
    if (installation.state == InstallState::WillNotLoad) {
        // The findings that stop Veltrane come first.
        std::string said = "Veltrane will not load in this game" + seeFinding(0) +
                           ", so this file does nothing yet.";
        if (refuses)
            return said +
                   " Once it loads, it will refuse this file until the values it cannot read are fixed.";
        if (findings)
            said +=
                " Besides, " + findingsSay(findings) + " where the file will not do what it seems to ask.";
        return said;
    }
    if (installation.checkedFileUnread())
        return "No copy of Veltrane reads this file, so what it sets does nothing" +
               seeFinding(installation, UnreadFileTitle) + ".";
    std::string said;
    // With no game around the file, whether Veltrane reads it is not known:
    // only what the file says is.
    const bool alone = installation.state == InstallState::NoGame;
    // A refusal outranks the findings, whose count is then left out of the sentence. It is worded
    // the same with or without a game around the file.
    if (refuses)
        said = "Veltrane refuses this file until the values it cannot read are fixed.";
    else if (alone && findings)
        said = findingsSay(findings) + " where the file will not do what it seems to ask.";
    else if (alone)
        said = "Every line of the file does what it seems.";
    else if (findings)
        said = "Veltrane reads this file, but " + findingsSay(findings) +
               " where it will not do what the file seems to ask.";
    else
        said = "Veltrane reads this file, and every line of it does what it seems.";
    // Added to whichever sentence was chosen, so that a file without findings is not reported as
    // fully working while several copies act on each key.
    if (installation.state == InstallState::LoadsMoreThanOnce)
        said += " But Veltrane will load " + timesWord(installation.loadedCopies()) + " in this game" +
                seeTimesFinding(installation) + ".";
    return said;
}

} // namespace veltrane
