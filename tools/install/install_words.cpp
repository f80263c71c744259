#include "tools/install/install_words.h"

#include <cctype>

#include "config/supported_host.h"
#include "tools/install/install_files.h"

namespace veltrane {
namespace {

const char *const SeeFirst = " (see the first finding)";

bool wineUnsure(const Installation &installation)
{
    for (const InstallFinding &finding : installation.findings)
        if (finding.title == "Check that Wine uses the loader")
            return true;
    return false;
}

std::string findingsSay(std::size_t count)
{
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
    return "Note: ";
}

std::string timesWord(std::size_t count)
{
    return count == 1 ? "once" : count == 2 ? "twice" : std::to_string(count) + " times";
}

std::string installationLine(const Installation &installation)
{
    switch (installation.state) {
    case InstallState::NoGame: return "No game in this folder: the file is checked alone.";
    case InstallState::WillNotLoad: {
        std::string title = installation.findings.front().title;
        if (title.rfind("Veltrane", 0) != 0 && title.rfind("Wine", 0) != 0 && title.rfind("ASI", 0) != 0)
            title[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[0])));
        return "Veltrane will not load in this game: " + title + ".";
    }
    case InstallState::LoadsMoreThanOnce:
        return "Veltrane will load " + timesWord(installation.loadedCopies()) +
               " in this game: every hotkey acts once per copy" + SeeFirst + ".";
    case InstallState::Loads: break;
    }
    const VeltraneCopy *copy = nullptr;
    for (const VeltraneCopy &candidate : installation.copies)
        if (candidate.loaded && (!copy || candidate.ini == installation.iniRead))
            copy = &candidate;
    std::string line = "Veltrane will load in this game";
    if (wineUnsure(installation))
        line += " if Wine uses the loader" + std::string(SeeFirst);
    line += ": " + tool::displayPath(installation.exe.filename()) +
            (installation.exeSupported ? " " + std::string(SupportedVersion).substr(0, 3) : std::string()) +
            ", loader " + tool::displayPath(installation.loader.filename());
    if (installation.build)
        line += " (" + buildName(*installation.build) + ")";
    if (copy && installation.checkedFileUnread())
        line += ", but no copy reads this file: " + shownIn(installation.gameFolder, copy->ini) +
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
    if (installation.state == InstallState::WillNotLoad) {
        std::string said = "Veltrane will not load in this game" + std::string(SeeFirst) +
                           ", so this file does nothing yet.";
        if (refuses)
            return said + " Once it loads, it refuses this file: fix the values it cannot read first.";
        if (findings)
            said +=
                " Besides, " + findingsSay(findings) + " where the file will not do what it seems to ask.";
        return said;
    }
    if (installation.checkedFileUnread())
        return "No copy of Veltrane reads this file, so what it sets does nothing" + std::string(SeeFirst) +
               ".";
    std::string said;
    if (refuses)
        said = "Veltrane refuses this file: fix the values it cannot read.";
    else if (findings)
        said = "Veltrane reads this file, but " + findingsSay(findings) +
               " where it will not do what the file seems to ask.";
    else
        said = "Veltrane reads this file, and every line does what it seems.";
    if (installation.state == InstallState::LoadsMoreThanOnce)
        said += " But Veltrane will load " + timesWord(installation.loadedCopies()) + " in this game" +
                SeeFirst + ".";
    return said;
}

} // namespace veltrane
