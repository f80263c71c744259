/*
 * Finds the folder that holds the game, the executable in it and the plug-in loader beside it, and
 * words a finding for whatever would keep Veltrane from loading. gameFolderOf settles the folder;
 * findGameExe and findGameLoader then work on a listing of it and append to the caller's findings.
 * The loader search needs the game's width, which the executable search reports, so the executable
 * comes first. Both searches return what they learnt even when they fail, so a caller must look at
 * supported and works.
 */
#include "tools/install/game_folder.h"

#include <algorithm>

#include "config/supported_host.h"
#include "tools/install/install_files.h"
#include "tools/system/console.h"
#include "tools/system/files.h"

namespace veltrane {
namespace {

// A program of the game's: veltrane-check and veltrane-settings, which
// players keep beside their file, are not.
bool isGameProgram(const tool::FolderEntry &entry)
{
    const std::string name = lowerCase(entry.name);
    // rfind from position 0 can match only at the start, so this drops names that begin with
    // "veltrane", in any letter case.
    return entry.kind == tool::FolderEntry::Kind::File && endsWith(name, ".exe") &&
           name.rfind("veltrane", 0) != 0;
}

bool isLoaderName(const std::string &fileName)
{
    const std::string name = lowerCase(fileName);
    // The two ends come from separate calls, so loaderNames must hand out the same list each time.
    return std::any_of(loaderNames().begin(), loaderNames().end(),
                       [&](const std::string &loader) { return name == loader + ".dll"; });
}

bool isSupportedExe(const tool::FolderEntry &entry)
{
    if (!isGameProgram(entry))
        return false;
    // Reads the file, which is why the test of the name comes first.
    const PeFile pe = readPe(entry).pe;
    return pe.pe && pe.is32Bit() && pe.entryPoint == SupportedEntryPoint;
}

// The game's folder holds the game: nfsc.exe or an executable of its header,
// or a loader. Plug-ins beside another program make a game folder only where
// no folder above claims them.
bool holdsTheGame(const std::vector<tool::FolderEntry> &entries)
{
    for (const tool::FolderEntry &entry : entries) {
        if (entry.kind != tool::FolderEntry::Kind::File)
            continue;
        // The two name tests come first because they need no reading. A file called nfsc.exe is
        // enough here, even if its header is of another version.
        if (lowerCase(entry.name) == SupportedExeName || isLoaderName(entry.name) || isSupportedExe(entry))
            return true;
    }
    return false;
}

bool holdsProgramWithPlugins(const std::vector<tool::FolderEntry> &entries)
{
    bool program = false, plugins = false;
    for (const tool::FolderEntry &entry : entries) {
        const std::string name = lowerCase(entry.name);
        if (entry.kind == tool::FolderEntry::Kind::Folder)
            plugins = plugins || name == "scripts" || name == "plugins";
        else if (entry.kind == tool::FolderEntry::Kind::File)
            program = program || isGameProgram(entry) || isLoaderName(entry.name);
        plugins = plugins || (entry.kind == tool::FolderEntry::Kind::File && endsWith(name, ".asi"));
    }
    return program && plugins;
}

bool isPluginFolder(const std::filesystem::path &folder)
{
    const std::string name = lowerCase(tool::displayPath(folder.filename()));
    // "update" counts here, when walking up, but is no sign of plug-ins in
    // holdsProgramWithPlugins.
    return name == "scripts" || name == "plugins" || name == "update";
}

} // namespace

std::string GameExe::name() const
{
    // Without a file the supported name stands in, so there is still something to print. The
    // ending is cut in any letter case: GAME.EXE gives GAME.
    const std::string named = file.empty() ? SupportedExeName : tool::displayPath(file.filename());
    return endsWith(lowerCase(named), ".exe") ? named.substr(0, named.size() - 4) : named;
}

InstallFinding skippedFinding(const std::filesystem::path &game, const tool::FolderEntry &entry,
                              const std::string &what)
{
    const std::string shown = shownIn(game, entry.path);
    return {InstallSeverity::Note,
            "Skipped " + shown,
            "The check could not look at " + shown + ", which it would read as " + what + ".",
            entry.kind == tool::FolderEntry::Kind::Folder ? "It is a folder, not a file."
                                                          : "It cannot be read (" + entry.why + ").",
            "if it is meant to be " + what + ", put the real file there.",
            entry.path};
}

// Tries four answers from the strongest to the weakest: a parent of a plug-in folder that holds
// the game, the folder itself holding it, that parent without the game, and last a program with
// plug-ins. Nothing is returned when all four fail.
std::optional<std::filesystem::path> gameFolderOf(const std::filesystem::path &folder)
{
    std::optional<std::filesystem::path> above;
    std::filesystem::path walk = folder;
    // Looks at the folder and at most two above it: from game/scripts/a/b the third step meets
    // scripts, and game is the answer. The path test ends the walk at a root, which is its own
    // parent.
    for (int depth = 0; depth < 3 && walk.has_relative_path(); ++depth, walk = walk.parent_path())
        if (isPluginFolder(walk)) {
            above = walk.parent_path();
            break;
        }
    if (above && holdsTheGame(listed(*above)))
        return above;
    const std::vector<tool::FolderEntry> here = listed(folder);
    if (holdsTheGame(here))
        return folder;
    // Must come before the last test, or a scripts folder holding a tool and an .asi file would be
    // taken for the game's folder.
    if (above)
        return above;
    if (holdsProgramWithPlugins(here))
        return folder;
    return std::nullopt;
}

GameExe findGameExe(const std::filesystem::path &game, const std::vector<tool::FolderEntry> &top,
                    std::vector<InstallFinding> &findings)
{
    GameExe found;
    std::vector<const tool::FolderEntry *> programs;
    for (const tool::FolderEntry &entry : top)
        if (isGameProgram(entry))
            programs.push_back(&entry);
    const tool::FolderEntry *exe = named(top, SupportedExeName);
    // A folder or an unreadable entry of that name is noted and then treated as absent, so another
    // program may still be chosen.
    if (exe && exe->kind != tool::FolderEntry::Kind::File) {
        findings.push_back(skippedFinding(game, *exe, "the game"));
        exe = nullptr;
    }
    // Any executable with the supported header is the game under another name.
    if (!exe || !isSupportedExe(*exe))
        for (const tool::FolderEntry *program : programs)
            if (isSupportedExe(*program)) {
                // The header outranks the name: an nfsc.exe of another version gives way to a
                // supported program beside it, and stays only when there is none.
                exe = program;
                break;
            }
    // Any program will do here, so that the finding below can say what was found instead of the
    // game.
    if (!exe && !programs.empty())
        exe = programs.front();
    if (!exe) {
        findings.push_back({InstallSeverity::WillNotLoad,
                            "No game executable",
                            "Veltrane runs only inside the game: with no game here, nothing ever loads it.",
                            "No " + std::string(SupportedExeName) + " (nor any other .exe) in " +
                                tool::displayPath(game) + ".",
                            "put Veltrane.asi and Veltrane.ini in the folder of " +
                                std::string(SupportedExeName) + ", or in its scripts folder.",
                            {}});
        return found;
    }
    const ReadPe read = readPe(*exe);
    const PeFile &pe = read.pe;
    found.file = exe->path;
    // Stays false for a file that is no program at all, so a search for the loader based on it
    // expects 32 bits.
    found.is64Bit = pe.pe && pe.is64Bit();
    found.supported = pe.pe && pe.is32Bit() && pe.entryPoint == SupportedEntryPoint;
    if (found.supported)
        return found;
    // Players compare sizes and bitness; where the program starts is for a debugger.
    std::string what = exe->name + " is " + withThousands(exe->size) + " bytes";
    if (pe.pe)
        what += " and " + machineName(pe) + ", but it is another version";
    else
        what += ", and " + pe.problem;
    const std::string needed = "version " + std::string(SupportedVersion) + ", the 32-bit " + SupportedExeName +
                               " of " + withThousands(SupportedExeBytes) + " bytes";
    findings.push_back(
        {InstallSeverity::WillNotLoad, "Not the supported game executable",
         found.is64Bit
             ? "Veltrane is 32-bit, and a 64-bit program cannot load it at all."
             : "When the game starts, Veltrane shows the box \"This .exe is not supported.\" and then "
               "does nothing, so the game runs as if it were not there.",
         what + ", and Veltrane needs " + needed + ".",
         "use the game's version " + std::string(SupportedVersion) + " (" + SupportedExeName + " of " +
             withThousands(SupportedExeBytes) + " bytes); another version or language will not do.",
         exe->path});
    return found;
}

// Looks at the files under the names a loader can have, picks the one that suits the game best,
// then reports the first thing wrong with it. works is set only after all the tests have passed.
GameLoader findGameLoader(const std::filesystem::path &game, const std::vector<tool::FolderEntry> &top,
                          bool gameIs64Bit, std::vector<InstallFinding> &findings)
{
    GameLoader loader;
    std::vector<std::string> notLoaders;
    const tool::FolderEntry *found = nullptr;
    ReadPe foundPe;
    for (const std::string &name : loaderNames()) {
        const tool::FolderEntry *entry = named(top, name + ".dll");
        if (!entry)
            continue;
        if (entry->kind != tool::FolderEntry::Kind::File) {
            findings.push_back(skippedFinding(game, *entry, "a plug-in loader"));
            continue;
        }
        ReadPe read = readPe(*entry);
        // The text search runs only on a file that could be read, as the left side of the && stops
        // it otherwise.
        std::optional<LoaderBuild> build =
            loaderBuildOf(read.pe, read.unreadable.empty() && carriesText(*entry, read, loader2016Texts()));
        if (!build) {
            // An unreadable file may be a loader all the same: its name is all there is.
            if (read.unreadable.empty() && read.pe.pe && read.pe.whole) {
                // Only a whole, readable DLL can be ruled out as a loader. It is remembered, so
                // that the finding can say why this file does not count.
                notLoaders.push_back(entry->name);
                continue;
            }
        }
        // Of several, the one the game takes: a whole DLL of its width first.
        const bool fits = read.pe.pe && read.pe.whole && read.pe.is64Bit() == gameIs64Bit;
        // The first candidate is held until one that fits comes along, and a fitting one is never
        // replaced. For a 32-bit game, a 64-bit dinput8.dll met first gives way to a 32-bit
        // d3d9.dll.
        if (!found || (fits && !(foundPe.pe.pe && foundPe.pe.whole && foundPe.pe.is64Bit() == gameIs64Bit))) {
            found = entry;
            foundPe = read;
            // May be empty, when an unreadable or damaged file was taken by its name alone.
            loader.build = build;
        }
    }
    if (!found) {
        std::string evidence = "No ASI loader in " + tool::displayPath(game) +
                               " under any name the loader works under (such as dinput8.dll, d3d9.dll or "
                               "dsound.dll).";
        for (const std::string &name : notLoaders)
            evidence += " " + name + " is there, but it is no ASI loader.";
        findings.push_back({InstallSeverity::WillNotLoad,
                            "No ASI loader",
                            "Nothing loads .asi plug-ins into this game, so Veltrane never loads.",
                            evidence,
                            "put the 32-bit ASI loader into the game folder as dinput8.dll.",
                            {}});
        return loader;
    }
    // Filled in before the tests below, so a loader that fails them is still known by file and
    // name.
    loader.file = found->path;
    // Cuts the four characters of ".dll", which the entry has because it was looked up with that
    // ending.
    loader.name = found->name.substr(0, found->name.size() - 4);
    const PeFile &pe = foundPe.pe;
    // The order matters: an unreadable file tells nothing about its contents, and the width means
    // something only once the file is known to be a whole DLL.
    if (!foundPe.unreadable.empty()) {
        findings.push_back(
            {InstallSeverity::WillNotLoad, "The ASI loader cannot be read",
             "Windows cannot load a DLL it may not read, so no plug-in, Veltrane included, is loaded.",
             found->name + " cannot be read (" + foundPe.unreadable + ").",
             "give your user permission to read " + found->name +
                 " (its Properties, Security), or put the "
                 "loader there again.",
             found->path});
        return loader;
    }
    if (!pe.pe || !pe.whole) {
        findings.push_back(
            {InstallSeverity::WillNotLoad, "The ASI loader is damaged",
             "Windows refuses a DLL that is cut short or no DLL at all, so no plug-in, Veltrane included, is "
             "loaded.",
             found->name + " is " + withThousands(pe.size) + " bytes, and " + pe.problem + ".",
             "put the ASI loader there again from its download (an antivirus or a broken download may have "
             "cut it).",
             found->path});
        return loader;
    }
    if (pe.is64Bit() != gameIs64Bit) {
        findings.push_back({InstallSeverity::WillNotLoad, std::string("The ASI loader is ") + machineName(pe),
                            std::string("The game is ") + (gameIs64Bit ? "64-bit" : "32-bit") +
                                " and cannot use this loader, so no plug-in, Veltrane included, is loaded.",
                            found->name + " is an ASI loader built " + machineName(pe) + ".",
                            std::string("replace it with the ") +
                                (gameIs64Bit ? "64-bit (x64)" : "32-bit (x86)") + " build of the ASI loader.",
                            found->path});
        return loader;
    }
    loader.works = true;
    return loader;
}

} // namespace veltrane
