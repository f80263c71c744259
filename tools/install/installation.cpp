/*
 * Works out whether Veltrane loads in a game, which copies load and which Veltrane.ini counts.
 * readInstallation finds the game folder, lets Reader fill an Installation, then sorts the
 * findings and derives the state from them. Reader goes from the executable to the loader, replays
 * the loader's rules with runLoader, and matches the copies it finds against what that run loaded
 * or skipped. Its steps share usable, which later steps can only turn off, and run, which is
 * worked out even when no loader works. installationStamp then describes the places collected on
 * the way, so that a change in them can be noticed.
 */
#include "tools/install/installation.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "config/supported_host.h"
#include "tools/install/game_folder.h"
#include "tools/install/install_files.h"
#include "tools/install/install_words.h"
#include "tools/system/console.h"
#include "tools/system/file_version.h"
#include "tools/system/files.h"

namespace veltrane {
namespace {

// A text of the module's own, for a copy whose version resource is cut off.
const std::vector<std::string> ModuleTexts = {"Please use v1.4 English nfsc.exe"};
// Copies looked for below the folders a loader searches, when none is found
// there: enough for any mod layout, bounded against a folder of thousands.
constexpr std::size_t DeepFoldersLooked = 400;

std::string joined(const std::vector<std::string> &names, const std::string &last)
{
    std::string text;
    // The last separator takes the place of the comma before the final name: with " or ", two
    // names give "a or b" and three give "a, b or c". No names give an empty text.
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? last : ", ") + names[i];
    return text;
}

std::string dllNames(const std::vector<std::string> &names)
{
    std::vector<std::string> files;
    for (const std::string &name : names)
        files.push_back(name + ".dll");
    return joined(files, " or ");
}

// Carries out one reading of one game folder. Its caches and sets are never cleared, so a second
// reading needs a new Reader.
class Reader {
  public:
    // Both arguments are kept as references and must outlive the Reader; result is filled in
    // place, findings included.
    Reader(Installation &result, const WineFacts &wine) : result(result), wine(wine) {}

    // The order of steps matters. The loader is run before Wine is asked, so copies can be judged
    // either way; the name is checked once Wine has had its say; and copies are searched for after
    // the run, whose folders and outcome they are matched against.
    void read(const std::filesystem::path &game, const std::filesystem::path &checkedIni)
    {
        result.gameFolder = game;
        result.folders.push_back(game);
        top = listings.of(game);
        const GameExe exe = findGameExe(game, top, result.findings);
        result.exe = exe.file;
        result.exeSupported = exe.supported;
        gameIs64Bit = exe.is64Bit;
        exeName = exe.name();
        const GameLoader loader = findGameLoader(game, top, gameIs64Bit, result.findings);
        result.loader = loader.file;
        result.build = loader.build;
        loaderName = loader.name;
        usable = loader.works;
        runTheLoader();
        // Without an executable the supported name stands in, so the Wine check still has a
        // program name to work with.
        const std::string exeFile =
            result.exe.empty() ? std::string(SupportedExeName) : tool::displayPath(result.exe.filename());
        // The && keeps the Wine check from running when no working loader was found, as its
        // question would then be beside the point.
        usable =
            usable && wineGivesTheLoader(wine, game, exeFile, loaderName, result.loader, result.findings);
        checkName();
        noteUnmeasuredBuild();
        findCopies();
        judgeCopies(checkedIni);
    }

  private:
    struct Found {
        VeltraneCopy copy;
        std::string unreadable; ///< why it cannot be read at all, where that is so
        // Set by place, which must therefore run on every candidate before the sort in findCopies.
        std::size_t order = 0;  ///< its place among the loads
    };

    // Each plug-in's headers are read once, whoever asks: the loader's rules or the search for copies.
    const ReadPe &headersOf(const tool::FolderEntry &entry)
    {
        // The key is the path as listed. References stay valid while more headers are added, since
        // a std::map does not move its elements.
        const auto known = headers.find(entry.path.native());
        if (known != headers.end())
            return known->second;
        return headers.emplace(entry.path.native(), readPe(entry)).first->second;
    }

    void add(InstallSeverity severity, std::string title, std::string what, std::string evidence,
             std::string fix, std::filesystem::path file = {})
    {
        result.findings.push_back({severity, std::move(title), std::move(what), std::move(evidence),
                                   std::move(fix), std::move(file)});
    }

    std::string shown(const std::filesystem::path &file) const { return shownIn(result.gameFolder, file); }

    std::string shownFolder(const std::filesystem::path &folder) const
    {
        // The game folder relative to itself would come out as a bare dot, so it is named in
        // words; other folders get a trailing backslash to read as folders.
        return folder == result.gameFolder ? "the game folder" : shown(folder) + "\\";
    }

    void runTheLoader()
    {
        // With no loader that works, the copies are judged as the loader
        // players download today would load them: what they would do once it is there.
        LoaderSetup setup;
        setup.game = result.gameFolder;
        setup.top = top;
        // An unknown build is treated as the current one, the same choice checkName makes, so the
        // rules run and the names reported belong together.
        setup.build = result.build.value_or(LoaderBuild::Current);
        setup.is64Bit = gameIs64Bit;
        setup.exeName = exeName;
        // An unusable loader is run under the first name its build accepts; its real name may be
        // empty or the very thing that is wrong.
        setup.loaderName = usable ? loaderName : acceptedNames(setup.build, gameIs64Bit).front();
        setup.listings = &listings;
        // Tells the run which files Windows would load as plug-ins: whole DLLs of the game's
        // width. It goes through headersOf, so the search for copies later reuses what was read
        // here.
        setup.loadable = [this](const tool::FolderEntry &entry) {
            if (entry.kind != tool::FolderEntry::Kind::File)
                return false;
            const PeFile &pe = headersOf(entry).pe;
            return pe.pe && pe.whole && pe.dll && pe.is64Bit() == gameIs64Bit;
        };
        run = runLoader(setup);
        if (run.endsGame) {
            // What it would load under a name it works under, for the copies' sake.
            setup.loaderName = acceptedNames(setup.build, gameIs64Bit).front();
            run = runLoader(setup);
            // The second run used an accepted name and replaced the whole result, so the flag is
            // set again by hand; checkName relies on it to report the bad name.
            run.endsGame = true;
        }
        // The places that decided the outcome, settings files included, go into result.folders so
        // that installationStamp covers them.
        for (const std::filesystem::path &folder : run.searched)
            result.folders.push_back(folder);
        for (const std::filesystem::path &file : run.settingsFiles)
            result.folders.push_back(file);
    }

    void noteUnmeasuredBuild()
    {
        // Nothing is said of the build when the loader is not used at all, since a graver finding
        // is then the one to act on.
        if (!usable || !result.build)
            return;
        if (*result.build == LoaderBuild::Versioned)
            add(InstallSeverity::Note, "A loader build whose rules were not measured",
                "This check says what the loader does by the rules of its newest build; " + loaderName +
                    ".dll may search other folders or read other settings.",
                loaderName + ".dll names itself an ASI loader but is not one of the builds this check knows, so "
                    "it is " + buildName(*result.build) + ".",
                "if Veltrane does not load as this check says, replace the loader with its newest build.",
                result.loader);
    }

    // Under a name its build refuses, the loader ends the game (once Wine gives it the game at all).
    void checkName()
    {
        // When Wine does not give the game this loader, its name is not yet what stands in the
        // way, so that case is left out here.
        if (!usable || !run.endsGame)
            return;
        // From here on the copies are described by what they would do, and findCopies leaves
        // result.loads unset.
        usable = false;
        const LoaderBuild build = result.build.value_or(LoaderBuild::Current);
        const std::vector<std::string> names = acceptedNames(build, gameIs64Bit);
        // dinput8 is preferred wherever the build accepts it; otherwise the first accepted name is
        // proposed.
        const std::string rename =
            std::find(names.begin(), names.end(), "dinput8") != names.end() ? "dinput8" : names.front();
        add(InstallSeverity::WillNotLoad, "The loader does not work as " + loaderName + ".dll",
            "Under this name the loader shows \"This library isn't supported.\" as the game starts, and the "
            "game ends: nothing is loaded.",
            loaderName + ".dll is " + buildName(build) + " of the ASI loader, which works only as " +
                dllNames(names) + ".",
            "rename " + loaderName + ".dll to " + rename + ".dll.", result.loader);
    }

    // A Veltrane copy among the .asi files of folder, each read once.
    void copiesIn(const std::filesystem::path &folder)
    {
        // findCopies reaches the same folder by several ways, such as by its name and again
        // through run.searched. The set lets the first visit through and ends the others at once.
        if (!lookedIn.insert(folder).second)
            return;
        for (const tool::FolderEntry &entry : listings.of(folder)) {
            const std::string name = lowerCase(entry.name);
            if (!endsWith(name, ".asi"))
                continue;
            const bool namedLikeIt = name.rfind("veltrane", 0) == 0;
            // A folder or an entry of another kind cannot be read as a plug-in. It earns a note if
            // its name starts like Veltrane's and is passed over silently if not.
            if (entry.kind != tool::FolderEntry::Kind::File) {
                if (namedLikeIt)
                    result.findings.push_back(skippedFinding(result.gameFolder, entry, "Veltrane"));
                continue;
            }
            const ReadPe &read = headersOf(entry);
            // The product name settles it cheaply. The text search, which may read up to 16 MB, is
            // left for programs or DLLs without a product name, so other mods that name themselves
            // are not searched.
            const bool recognised =
                read.pe.productName == "Veltrane" ||
                (read.pe.pe && read.pe.productName.empty() && carriesText(entry, read, ModuleTexts));
            // A file cut short may have lost what would tell: its name is all there is.
            if (!recognised && !(namedLikeIt && !(read.pe.pe && read.pe.whole)))
                continue;
            if (!identities.insert(identityOf(entry)).second)
                continue; // one file, however many names reach it
            VeltraneCopy copy;
            copy.file = entry.path;
            copy.shown = shown(entry.path);
            copy.pe = read.pe;
            // order is left at 0 here and gets its real value in place.
            found.push_back({std::move(copy), read.unreadable});
        }
    }

    void findCopies()
    {
        // Where any build looks, and one level below scripts\, plugins\ and update\.
        copiesIn(result.gameFolder);
        // named matches in any letter case, so Scripts and scripts are the same folder here even
        // on a file system that tells them apart.
        for (const char *name : {"scripts", "plugins", "update", "modloader"})
            if (const tool::FolderEntry *folder = named(top, name);
                folder && folder->kind == tool::FolderEntry::Kind::Folder) {
                copiesIn(folder->path);
                for (const tool::FolderEntry &sub : listings.of(folder->path))
                    if (sub.kind == tool::FolderEntry::Kind::Folder)
                        copiesIn(sub.path);
            }
        // Adds what the run really searched, such as a folder named in no list here; folders
        // already visited return at once.
        for (const std::filesystem::path &folder : run.searched)
            copiesIn(folder);
        if (found.empty())
            copiesDeeper();
        {
            // Taken once before the loop: lookedIn is a set without repeats, so what the loop adds
            // need not be checked against itself.
            const std::set<std::filesystem::path> known(result.folders.begin(), result.folders.end());
            for (const std::filesystem::path &folder : lookedIn)
                if (!known.count(folder))
                    result.folders.push_back(folder);
        }
        for (Found &candidate : found)
            place(candidate);
        // Loaded copies come first, in the order they load. The rest all share one higher number,
        // and the stable sort keeps them in the order they were found.
        std::stable_sort(found.begin(), found.end(),
                         [](const Found &a, const Found &b) { return a.order < b.order; });
        // The copies are moved out of found, so whatever needs a candidate's unreadable text, as
        // cannotLoad does, has to be done in place before this.
        for (Found &candidate : found)
            result.copies.push_back(std::move(candidate.copy));
        // The loads of a run that only shows what would happen are not passed on as facts; each
        // copy's loaded flag is still set from that run.
        if (usable)
            result.loads = run.loads;
        result.loaderWorks = usable;
    }

    // Copies a player put too deep, when none is where a loader looks.
    void copiesDeeper()
    {
        std::size_t looked = 0;
        for (const char *name : {"scripts", "plugins", "update"})
            if (const tool::FolderEntry *folder = named(top, name);
                folder && folder->kind == tool::FolderEntry::Kind::Folder)
                for (const tool::FolderEntry &sub : listings.of(folder->path))
                    if (sub.kind == tool::FolderEntry::Kind::Folder)
                        for (const tool::FolderEntry &deeper : listings.of(sub.path))
                            if (deeper.kind == tool::FolderEntry::Kind::Folder &&
                                looked++ < DeepFoldersLooked)
                                copiesIn(deeper.path);
    }

    // Gives the path as the folder lists it, with the letter case on disk, or the expected path
    // when nothing is there. A folder of that name gives its path too, but exists stays false.
    std::filesystem::path iniBeside(const std::filesystem::path &file, bool &exists)
    {
        const tool::FolderEntry *ini = named(listings.of(file.parent_path()), "Veltrane.ini");
        exists = ini && ini->kind == tool::FolderEntry::Kind::File;
        return ini ? ini->path : file.parent_path() / "Veltrane.ini";
    }

    // Whether and why a copy loads, by what the loader did with its file.
    void place(Found &candidate)
    {
        VeltraneCopy &copy = candidate.copy;
        const auto same = [](const std::filesystem::path &a, const std::filesystem::path &b) {
            return a == b;
        };
        // Compared with the file that was really loaded, not the one listed: Windows may have
        // picked this copy when the loader asked for another of the same name.
        for (std::size_t i = 0; i < run.loads.size(); ++i)
            if (same(run.loads[i].loaded, copy.file)) {
                copy.loaded = true;
                candidate.order = i;
                copy.ini = iniBeside(copy.file, copy.iniExists);
                return;
            }
        // One past any place among the loads: with two loads they hold 0 and 1, and every copy
        // left out gets 3.
        candidate.order = run.loads.size() + 1;
        copy.ini = iniBeside(copy.file, copy.iniExists);
        const std::string file = copy.shown;
        // The loader did list this copy, but the file loaded for it was another one. The loop
        // above has already returned if this copy itself was loaded.
        for (const PluginLoad &load : run.loads)
            if (same(load.listed, copy.file)) {
                copy.notLoaded = "the loader loads it by its name alone, and Windows finds " +
                                 shown(load.loaded) + " of the same name first";
                return;
            }
        // The run's own reason comes before any guess from the folder or the settings, which is
        // why those are tried last.
        for (const PluginSkipped &skip : run.skipped) {
            if (!same(skip.listed, copy.file))
                continue;
            switch (skip.why) {
            case PluginSkipped::Why::Excluded:
                copy.notLoaded = "its name is under [excludes] in " + shown(run.settings.excludedFrom);
                break;
            case PluginSkipped::Why::SameName:
                copy.notLoaded = "the loader loads it by its name alone, and " + shown(skip.other) +
                                 " of the same name is loaded already";
                break;
            case PluginSkipped::Why::SameFile:
                copy.notLoaded = "it is the same file as " + shown(skip.other) + ", loaded already";
                break;
            case PluginSkipped::Why::CannotLoad: copy.notLoaded = cannotLoad(candidate); break;
            }
            return;
        }
        const std::filesystem::path folder = copy.file.parent_path();
        const bool searched =
            std::find(run.searched.begin(), run.searched.end(), folder) != run.searched.end();
        if (searched) // listed but neither loaded nor skipped: not a plug-in file to the loader
            copy.notLoaded = cannotLoad(candidate);
        else if (run.settings.loadPlugins.value == 0 && result.build)
            copy.notLoaded = "LoadPlugins=0 in " + shown(run.settings.loadPlugins.from);
        else if (folder == result.gameFolder && run.settings.scriptsOnly.value != 0)
            copy.notLoaded = "LoadFromScriptsOnly=" + std::to_string(run.settings.scriptsOnly.value) +
                             " in " + shown(run.settings.scriptsOnly.from) +
                             ", so the loader does not look in the game folder";
        else
            copy.notLoaded = "the loader does not look in " + shownFolder(folder);
    }

    // The reasons are tried from the most basic up: unreadable, damaged, a program, and what
    // remains is put down to the width. whyNoneLoads recognises the "it cannot be read" at the
    // start, so the two texts must change together.
    std::string cannotLoad(const Found &candidate) const
    {
        const PeFile &pe = candidate.copy.pe;
        if (!candidate.unreadable.empty())
            return "it cannot be read (" + candidate.unreadable + ")";
        if (!pe.pe || !pe.whole)
            return pe.problem;
        if (!pe.dll)
            return "it is a program, not a DLL";
        return "it is a " + machineName(pe) + " DLL, and the game is " + (gameIs64Bit ? "64-bit" : "32-bit");
    }

    // The places the loader looks, by its rules, for a copy it does not find.
    std::string searchedPlaces() const
    {
        const std::string &exe = exeName;
        // Build2016 looks in subfolders named after the executable; any other build, or none
        // known, is described by the rule of folders directly in the three.
        if (result.build == LoaderBuild::Build2016)
            return "the game folder, scripts\\, plugins\\, scripts\\" + exe + "\\ and plugins\\" + exe + "\\";
        return "the game folder, scripts\\, plugins\\, update\\ and the folders directly in those three";
    }

    // Turns the placed copies into findings. No copy at all, or none that loads, ends with one
    // grave finding; otherwise it picks the copy to keep, sets iniRead, and reports extra copies,
    // an unread file, missing INIs and copies left out.
    void judgeCopies(const std::filesystem::path &checkedIni)
    {
        if (result.copies.empty()) {
            add(InstallSeverity::WillNotLoad, "No Veltrane.asi",
                "Without Veltrane.asi nothing happens in the game, and an antivirus may have removed it.",
                "No Veltrane.asi in " + tool::displayPath(result.gameFolder) +
                    ", its scripts and plugins folders or the folders in them.",
                "download Veltrane again, put Veltrane.asi into the scripts folder, and let the antivirus "
                "keep it.");
            return;
        }
        std::vector<const VeltraneCopy *> loaded;
        for (const VeltraneCopy &copy : result.copies)
            if (copy.loaded)
                loaded.push_back(&copy);
        // loaded also holds copies that would load once the loader works, so the wording has to
        // follow usable.
        const std::string verb = usable ? "loads" : "would load";
        if (loaded.empty()) {
            whyNoneLoads();
            return;
        }
        // The copy to keep: the one that reads the file checked, else one with
        // its Veltrane.ini beside it (the settings the player set), and of
        // copies alike the one under the release's own name.
        const auto worth = [&](const VeltraneCopy *copy) {
            // Each weight exceeds the sum of those below it, so a lower ground never outvotes a
            // higher one: a renamed copy that reads the checked file scores at least 4, while
            // Veltrane.asi with another INI scores 2 + 1 = 3.
            return (!checkedIni.empty() && copy->ini == checkedIni ? 4 : 0) + (copy->iniExists ? 2 : 0) +
                   (lowerCase(tool::displayPath(copy->file.filename())) == "veltrane.asi" ? 1 : 0);
        };
        const VeltraneCopy *keep = loaded.front();
        for (const VeltraneCopy *copy : loaded)
            if (worth(copy) > worth(keep))
                keep = copy;
        result.iniRead = keep->ini;
        if (loaded.size() > 1) {
            std::vector<std::string> names;
            for (const VeltraneCopy *copy : loaded)
                names.push_back(copy->shown);
            // The usable title is looked up by its start in install_words.cpp, so its words must
            // stay in step with seeTimesFinding. The file attached is one of the copies to delete,
            // never the one to keep.
            add(InstallSeverity::Misleads,
                usable ? "Veltrane will load " + timesWord(loaded.size())
                       : "Veltrane would load " + timesWord(loaded.size()) + " once the loader works",
                std::string(usable ? "Each" : "Once the loader works, each") +
                    " copy runs its own hotkeys, so every hotkey acts once per copy and Rain turns on and "
                    "straight off again, which looks as if the keys did nothing.",
                "The loader " + verb + " " + joined(names, " and ") + ".",
                "keep " + keep->shown + " and delete the other copies (or move them out of the game folder).",
                (keep == loaded.front() ? loaded[1] : loaded.front())->file);
        }
        // With no file to check this starts true, so the finding on an unread file cannot arise.
        bool read = checkedIni.empty();
        for (const VeltraneCopy *copy : loaded)
            read = read || copy->ini == checkedIni;
        // The title is the shared constant because checkedFileUnread and fileVerdict recognise
        // this case by it and by nothing else.
        if (!read)
            add(InstallSeverity::Misleads, UnreadFileTitle,
                "Veltrane reads the Veltrane.ini beside the copy that loads, not this one, so what this file "
                "sets does nothing.",
                keep->shown + " reads " + shown(keep->ini) + (keep->iniExists ? "" : " (not there yet)") +
                    ", not " + shown(checkedIni) + ".",
                "make your changes in " + shown(keep->ini) + " (or move this file there).", checkedIni);
        for (const VeltraneCopy *copy : loaded)
            if (!copy->iniExists && read && copy->ini != checkedIni)
                add(InstallSeverity::Note, "A copy without its Veltrane.ini",
                    copy->shown + " runs on every default setting.",
                    "No Veltrane.ini beside " + copy->shown + ".",
                    "put a Veltrane.ini beside it if it is to use other settings.", copy->file);
        // A copy left out is worth a note; with a Veltrane.ini of its own that
        // no loaded copy reads, a player may well be editing that one.
        for (const VeltraneCopy &copy : result.copies) {
            if (copy.loaded)
                continue;
            // Two copies in one folder share a Veltrane.ini: if one of them loads, that file is
            // read, so the other copy is worth a note and no more.
            const bool ownIni = copy.iniExists &&
                                std::none_of(loaded.begin(), loaded.end(),
                                             [&](const VeltraneCopy *runs) { return runs->ini == copy.ini; });
            add(ownIni ? InstallSeverity::Misleads : InstallSeverity::Note,
                copy.shown + " does not load",
                "The loader leaves it out, so " +
                    (ownIni ? "the Veltrane.ini beside it, " + shown(copy.ini) + ", changes nothing"
                            : std::string("it changes nothing")) +
                    (loaded.size() == 1 ? ", and only " + keep->shown + " loads." : std::string(".")),
                copy.shown + " does not load because " + copy.notLoaded + ".",
                ownIni ? "make your changes in " + shown(keep->ini) + ", and delete " + copy.shown +
                             " with its Veltrane.ini (or move them out of the game folder)."
                       : "delete it, or move it out of the game folder, so that no one edits the wrong "
                         "Veltrane.ini.",
                copy.file);
        }
    }

    // No copy loads: the reason of the copy most like the release's.
    void whyNoneLoads()
    {
        // The first copy is the fallback; the first one named Veltrane.asi in any letter case
        // takes its place, so one finding speaks for all copies.
        const VeltraneCopy *copy = &result.copies.front();
        for (const VeltraneCopy &candidate : result.copies)
            if (lowerCase(tool::displayPath(candidate.file.filename())) == "veltrane.asi") {
                copy = &candidate;
                break;
            }
        const PeFile &pe = copy->pe;
        const std::string evidence = copy->shown + " does not load because " + copy->notLoaded + ".";
        // The branches go by the copy's headers and by how its notLoaded text begins, as written
        // in place and cannotLoad. A changed wording there would slip through to the last branch
        // and give the player the wrong fix. The headers are tried before the settings, because
        // changing a setting would not help a file that cannot load.
        if (copy->notLoaded.rfind("it cannot be read", 0) == 0) {
            add(InstallSeverity::WillNotLoad, "Veltrane.asi cannot be read",
                "Windows cannot load a file it may not read, so Veltrane never loads.", evidence,
                "give your user permission to read " + copy->shown +
                    " (its Properties, Security), or put it "
                    "there again from the download.",
                copy->file);
        } else if (!pe.pe || !pe.whole) {
            add(InstallSeverity::WillNotLoad,
                pe.pe || pe.size > 0 ? "A damaged Veltrane.asi" : "An empty Veltrane.asi",
                "Windows refuses a DLL that is cut short or no DLL at all, so Veltrane never loads.",
                copy->shown + " is " + withThousands(pe.size) + " bytes, and " + pe.problem + ".",
                "download Veltrane again and put its Veltrane.asi in place of this one (an antivirus or a "
                "broken "
                "download may have cut it).",
                copy->file);
        } else if (!pe.dll || pe.is64Bit() != gameIs64Bit) {
            // Reached by a whole file alone, so what is left to object to is that it is a program
            // or of another width than the game.
            add(InstallSeverity::WillNotLoad, "Not the 32-bit Veltrane.asi",
                "The game is 32-bit and cannot load this copy, so Veltrane never loads.", evidence,
                "download Veltrane again and use the Veltrane.asi of its release (32-bit).", copy->file);
        } else if (copy->notLoaded.rfind("LoadPlugins=0", 0) == 0) {
            add(InstallSeverity::WillNotLoad, "The loader is set to load no plug-ins",
                "The loader is there but loads nothing from this folder, so Veltrane never loads.", evidence,
                "set LoadPlugins=1 in " + shown(run.settings.loadPlugins.from) + ".",
                run.settings.loadPlugins.from);
        } else if (copy->notLoaded.rfind("LoadFromScriptsOnly", 0) == 0) {
            add(InstallSeverity::WillNotLoad, "The loader does not look in the game folder",
                "The loader loads plug-ins from its plug-in folders only, so " + copy->shown + " never loads.",
                evidence,
                "move Veltrane.asi and Veltrane.ini into the scripts folder, or set LoadFromScriptsOnly=0 "
                "in " +
                    shown(run.settings.scriptsOnly.from) + ".",
                copy->file);
        } else if (copy->notLoaded.rfind("its name is under [excludes]", 0) == 0) {
            add(InstallSeverity::WillNotLoad, "The loader is set to skip Veltrane",
                "The loader's settings for this game name Veltrane.asi as a file to leave out, so Veltrane "
                "never loads.",
                evidence,
                "remove the line " + tool::displayPath(copy->file.filename()) + " under [excludes] in " +
                    shown(run.settings.excludedFrom) + ".",
                run.settings.excludedFrom);
        } else {
            // Too deep means more than two folders below the game: scripts\a\Veltrane.asi is not,
            // as its third parent is the game folder, while scripts\a\b\Veltrane.asi is.
            const bool deep = copy->file.parent_path().parent_path().parent_path() != result.gameFolder &&
                              copy->file.parent_path().parent_path() != result.gameFolder &&
                              copy->file.parent_path() != result.gameFolder;
            add(InstallSeverity::WillNotLoad,
                deep ? "Veltrane lies too deep" : "Veltrane is in a folder the loader does not search",
                "The loader" + std::string(result.build ? " (" + buildName(*result.build) + ")" : "") +
                    " looks for plug-ins in " + searchedPlaces() + " only, so " + copy->shown +
                    " never loads.",
                evidence, "move Veltrane.asi and Veltrane.ini into the scripts folder.", copy->file);
        }
    }

    Installation &result;
    const WineFacts &wine;
    // The game folder's own listing, kept as a copy and used both for the loader's run and to find
    // scripts, plugins and the like.
    std::vector<tool::FolderEntry> top;
    std::string loaderName;
    std::string exeName; ///< the game's file name without ".exe"
    bool gameIs64Bit = false;
    bool usable = false; ///< a loader is there that the game gets and that works under its name
    // The run last made. While usable is false it tells what would happen, not what does.
    LoaderRun run;
    std::vector<Found> found;
    std::set<std::filesystem::path> lookedIn;
    // Keeps one file reached by two names, such as a hard link, from being counted as two copies.
    // Identities are added for recognised copies only.
    std::set<std::string> identities;
    std::map<std::filesystem::path::string_type, ReadPe> headers;
    Listings listings;
};

} // namespace

std::size_t Installation::loadedCopies() const
{
    // Counts copies that would load once the loader works as well, so the number alone does not
    // say that the game gets any.
    return static_cast<std::size_t>(
        std::count_if(copies.begin(), copies.end(), [](const VeltraneCopy &copy) { return copy.loaded; }));
}

bool Installation::checkedFileUnread() const
{
    // The title is the mark of this case; no separate flag is kept that could disagree with the
    // findings.
    return std::any_of(findings.begin(), findings.end(), [](const InstallFinding &finding) {
        return finding.title == UnreadFileTitle;
    });
}

Installation readInstallation(const std::filesystem::path &start, const std::filesystem::path &checkedIni,
                              const WineFacts &wine)
{
    Installation result;
    std::error_code failed;
    // The overload with an error code is used so that a failure does not throw.
    std::filesystem::path given = std::filesystem::absolute(start, failed).lexically_normal();
    // A path ending in a separator keeps an empty file name after normalising, and its parent is
    // the same folder without the separator. Skipping this would make one folder compare as two
    // different paths.
    if (given.has_filename() == false)
        given = given.parent_path();
    const bool folder = tool::examinePath(given).kind == tool::PathTarget::Kind::Folder;
    // Whatever is not a folder counts as a file, even one that does not exist, and its parent is
    // looked at.
    const std::filesystem::path looked = folder ? given : given.parent_path();
    const std::optional<std::filesystem::path> game = gameFolderOf(looked);
    if (!game) {
        result.gameFolder = looked;
        // The folder is recorded even without a game, so the stamp changes when an executable or a
        // loader is put there later.
        result.folders.push_back(looked);
        result.findings.push_back(
            {InstallSeverity::Note,
             "No game here",
             "This checks the file alone, since whether Veltrane reads it depends on where Veltrane.asi lies.",
             tool::displayPath(looked) + " holds no game executable and no ASI loader, and is no scripts or "
                                         "plugins folder of a game.",
             "to check the installation, check the Veltrane.ini beside Veltrane.asi in the game's folder or "
             "its "
             "scripts folder.",
             {}});
        return result;
    }
    // Made absolute and normal like the start path, because the copies' INIs are compared with it
    // by plain path equality. An empty path stays empty, as it means that no file is checked.
    const std::filesystem::path ini =
        checkedIni.empty() ? checkedIni : std::filesystem::absolute(checkedIni, failed).lexically_normal();
    result.checkedIni = ini;
    Reader(result, wine).read(*game, ini);
    // Of findings equally grave, the Wine check, a "may", comes after those
    // that are sure, which the verdict's lines point to.
    std::stable_sort(result.findings.begin(), result.findings.end(),
                     [](const InstallFinding &a, const InstallFinding &b) {
                         const bool aMay = a.title == WineCheckTitle, bMay = b.title == WineCheckTitle;
                         // Severity goes by the order of the enum, WillNotLoad first. Within one
                         // severity the Wine check sinks below the others, and the stable sort
                         // keeps those in the order they were added.
                         return a.severity != b.severity ? a.severity < b.severity : !aMay && bMay;
                     });
    const bool willNotLoad =
        std::any_of(result.findings.begin(), result.findings.end(),
                    [](const InstallFinding &f) { return f.severity == InstallSeverity::WillNotLoad; });
    // A grave finding outranks the number of copies, since with no loader that works the copies
    // marked as loaded are only those that would load.
    result.state = willNotLoad                 ? InstallState::WillNotLoad
                   : result.loadedCopies() > 1 ? InstallState::LoadsMoreThanOnce
                                               : InstallState::Loads;
    return result;
}

// Asks without a checked file and with default Wine facts. iniRead stays empty when there is no
// game or no copy would load, and the folder's own Veltrane.ini is then the answer, whether it
// exists or not.
std::filesystem::path iniInFolder(const std::filesystem::path &folder)
{
    const Installation installation = readInstallation(folder, {}, WineFacts{});
    return installation.iniRead.empty() ? folder / "Veltrane.ini" : installation.iniRead;
}

std::string installationStamp(const Installation &installation)
{
    // Programs, DLLs and plug-ins by the size their listing tells at no cost
    // (a crowded folder's files are never opened for it); the loader's
    // settings files by their version, bytes and all (small, and one changed
    // digit changes the verdict); Veltrane's INIs by name alone, as only their
    // presence counts; folders by name, as a new one may hold a copy.
    std::string stamp;
    // The list mixes folders with the loader's settings files; the .ini ending tells them apart,
    // so an entry with that ending is stamped as a file and not listed.
    for (const std::filesystem::path &place : installation.folders) {
        stamp += tool::displayPath(place) + '\n';
        if (endsWith(lowerCase(tool::displayPath(place.filename())), ".ini")) {
            const std::optional<tool::FileVersion> version = tool::fileVersion(place);
            // A file whose version cannot be had still leaves a line, so the stamp changes once it
            // can be read.
            stamp += (version ? tool::versionText(*version) : std::string("unreadable")) + '\n';
            continue;
        }
        // Listed afresh and not through a Listings, which would repeat what it saw the first time
        // and hide a change.
        for (const tool::FolderEntry &entry : listed(place)) {
            const std::string name = lowerCase(entry.name);
            // A folder named x.asi is written as "x.asi folder", so it cannot be taken for a
            // plug-in of that name, whose line ends in its size. Files with other endings, such as
            // a .txt, leave no line and do not change the stamp.
            if (entry.kind != tool::FolderEntry::Kind::File)
                stamp += name + (entry.kind == tool::FolderEntry::Kind::Folder ? " folder\n" : " other\n");
            else if (endsWith(name, ".exe") || endsWith(name, ".dll") || endsWith(name, ".asi"))
                stamp += name + ' ' + std::to_string(entry.size) + '\n';
            else if (endsWith(name, ".ini"))
                stamp += name + '\n';
        }
    }
    return stamp;
}

} // namespace veltrane
