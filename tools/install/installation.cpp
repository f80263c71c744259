#include "tools/install/installation.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <map>

#include "config/supported_host.h"
#include "tools/system/tool_platform.h"

namespace veltrane {
namespace {

// The names a common ASI loader works under in a 32-bit game.
constexpr std::array<const char *, 26> LoaderNames = {
    "d3d8",      "d3d9",      "d3d10",     "d3d11",       "d3d12",    "dxgi",       "ddraw",
    "dinput",    "dinput8",   "dsound",    "msacm32",     "msvfw32",  "version",    "wininet",
    "winmm",     "winhttp",   "xlive",     "binkw32",     "bink2w32", "vorbisFile", "xinput1_1",
    "xinput1_2", "xinput1_3", "xinput1_4", "xinput9_1_0", "xinputuap"};

// Texts only a loader carries: the 2016 build has no version resource, but
// these are in its bytes; newer builds also say so in their resource and exports.
const std::vector<std::string> LoaderTexts = {"ASI Loader", "This library isn't supported"};
// A text of the module's own, for a copy whose version resource is cut off.
const std::vector<std::string> ModuleTexts = {"Please use v1.4 English nfsc.exe"};
constexpr std::uint64_t SearchedBytes = 16u << 20;
constexpr std::size_t SettingsFileBytes = 1 << 16;
constexpr std::size_t UserRegBytes = 32u << 20;

std::string lower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool endsWith(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string trimmed(std::string text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.back()))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && space(text[start]))
        ++start;
    return text.substr(start);
}

std::string withThousands(std::uint64_t number)
{
    std::string digits = std::to_string(number);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

std::string hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

ReadAt readerOf(const std::filesystem::path &path)
{
    return [path](std::uint64_t offset, std::size_t count, std::string &bytes) {
        std::string why;
        return tool::readFileAt(path, offset, count, bytes, why);
    };
}

PeFile peOf(const tool::FolderEntry &entry)
{
    return readPeFile(entry.size, readerOf(entry.path));
}

bool containsAny(const tool::FolderEntry &entry, const std::vector<std::string> &texts)
{
    return fileContains(entry.size, readerOf(entry.path), texts, SearchedBytes);
}

std::vector<tool::FolderEntry> listed(const std::filesystem::path &folder)
{
    std::string why;
    return tool::listFolder(folder, why);
}

const tool::FolderEntry *named(const std::vector<tool::FolderEntry> &entries, const std::string &name)
{
    for (const tool::FolderEntry &entry : entries)
        if (lower(entry.name) == lower(name))
            return &entry;
    return nullptr;
}

// The path below the game folder as a player on Windows writes it.
std::string shownIn(const std::filesystem::path &game, const std::filesystem::path &file)
{
    const std::filesystem::path relative = file.lexically_relative(game);
    if (relative.empty() || *relative.begin() == "..")
        return tool::displayPath(file);
    std::string shown;
    for (const std::filesystem::path &part : relative)
        shown += (shown.empty() ? "" : "\\") + tool::displayPath(part);
    return shown;
}

// A program of the game's: veltrane-check and veltrane-settings, which
// players keep beside their file, are not.
bool isGameProgram(const tool::FolderEntry &entry)
{
    const std::string name = lower(entry.name);
    return entry.kind == tool::FolderEntry::Kind::File && endsWith(name, ".exe") &&
           name.rfind("veltrane", 0) != 0;
}

// The game's folder holds nfsc.exe or a loader, or another program with
// plug-ins beside it (an .asi, a scripts or plugins folder): a folder of
// some other program with a Veltrane.ini in it is no game.
bool holdsGameFiles(const std::vector<tool::FolderEntry> &entries)
{
    bool program = false, plugins = false;
    for (const tool::FolderEntry &entry : entries) {
        const std::string name = lower(entry.name);
        if (entry.kind == tool::FolderEntry::Kind::Folder) {
            plugins = plugins || name == "scripts" || name == "plugins";
            continue;
        }
        if (entry.kind != tool::FolderEntry::Kind::File)
            continue;
        if (name == SupportedExeName)
            return true;
        for (const char *loader : LoaderNames)
            if (name == lower(loader) + ".dll")
                return true;
        program = program || isGameProgram(entry);
        plugins = plugins || endsWith(name, ".asi");
    }
    return program && plugins;
}

bool isPluginFolder(const std::filesystem::path &folder)
{
    const std::string name = lower(tool::displayPath(folder.filename()));
    return name == "scripts" || name == "plugins";
}

// The folder that holds the game: the one given if it holds the executable
// or a loader, else the one above scripts\ or plugins\ (or a subfolder of one).
std::optional<std::filesystem::path> gameFolderOf(const std::filesystem::path &folder)
{
    if (holdsGameFiles(listed(folder)))
        return folder;
    // Deeper than a subfolder the loader finds no copy, which is worth saying.
    std::filesystem::path above = folder;
    for (int depth = 0; depth < 3 && above.has_relative_path(); ++depth, above = above.parent_path())
        if (isPluginFolder(above))
            return above.parent_path();
    return std::nullopt;
}

// The loader's three settings, the last file that sets one winning.
struct LoaderSettings {
    std::map<std::string, std::pair<long, std::filesystem::path>> values; ///< lower-case key: value, file

    long get(const std::string &key, long fallback) const
    {
        const auto it = values.find(lower(key));
        return it == values.end() ? fallback : it->second.first;
    }
    std::filesystem::path source(const std::string &key) const
    {
        const auto it = values.find(lower(key));
        return it == values.end() ? std::filesystem::path() : it->second.second;
    }
};

void readLoaderSettings(const std::filesystem::path &file, LoaderSettings &settings)
{
    std::string bytes, why;
    if (!tool::readFileAt(file, 0, SettingsFileBytes, bytes, why))
        return;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string line = bytes.substr(at, end - at);
        at = end + 1;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || line.empty() || line[0] == ';' || line[0] == '[')
            continue;
        const std::string key = lower(trimmed(line.substr(0, equals)));
        if (key != "loadplugins" && key != "loadfromscriptsonly" && key != "loadrecursively")
            continue;
        const std::string value = trimmed(line.substr(equals + 1));
        settings.values[key] = {std::atol(value.c_str()), file};
    }
}

struct Place {
    std::filesystem::path folder;
    enum class Kind { Game, Plugins, PluginSubfolder, TooDeep, Update } kind;
};

// The folders a loader searches, and one level below them where it does
// not: a copy there is named, not loaded.
std::vector<Place> searchedPlaces(const std::filesystem::path &game,
                                  const std::vector<tool::FolderEntry> &top)
{
    std::vector<Place> places{{game, Place::Kind::Game}};
    for (const tool::FolderEntry &entry : top) {
        if (entry.kind != tool::FolderEntry::Kind::Folder)
            continue;
        const std::string name = lower(entry.name);
        if (name == "update")
            places.push_back({entry.path, Place::Kind::Update});
        if (name != "scripts" && name != "plugins")
            continue;
        places.push_back({entry.path, Place::Kind::Plugins});
        for (const tool::FolderEntry &sub : listed(entry.path)) {
            if (sub.kind != tool::FolderEntry::Kind::Folder)
                continue;
            places.push_back({sub.path, Place::Kind::PluginSubfolder});
            for (const tool::FolderEntry &deeper : listed(sub.path))
                if (deeper.kind == tool::FolderEntry::Kind::Folder)
                    places.push_back({deeper.path, Place::Kind::TooDeep});
        }
    }
    return places;
}

bool samePath(const std::filesystem::path &a, const std::filesystem::path &b)
{
    std::error_code failed;
    if (std::filesystem::equivalent(a, b, failed))
        return true;
    return lower(tool::displayPath(a.lexically_normal())) == lower(tool::displayPath(b.lexically_normal()));
}

class Reader {
  public:
    Reader(Installation &result, const WineFacts &wine) : result(result), wine(wine) {}

    void read(const std::filesystem::path &game, const std::filesystem::path &checkedIni)
    {
        result.gameFolder = game;
        top = listed(game);
        findExe();
        findLoader();
        findCopies();
        checkCopies(checkedIni);
        checkWine();
    }

  private:
    void add(InstallSeverity severity, std::string title, std::string what, std::string evidence,
             std::string fix, std::filesystem::path file = {})
    {
        result.findings.push_back({severity, std::move(title), std::move(what), std::move(evidence),
                                   std::move(fix), std::move(file)});
    }

    std::string shown(const std::filesystem::path &file) const { return shownIn(result.gameFolder, file); }

    void skipped(const tool::FolderEntry &entry, const std::string &what)
    {
        add(InstallSeverity::Note, "Skipped " + shown(entry.path),
            "The check could not look at " + shown(entry.path) + ", which it would read as " + what + ".",
            entry.kind == tool::FolderEntry::Kind::Folder ? "It is a folder, not a file."
                                                          : "It cannot be read: " + entry.why + ".",
            "if it is meant to be " + what + ", put the real file there.", entry.path);
    }

    void findExe()
    {
        std::vector<const tool::FolderEntry *> programs;
        for (const tool::FolderEntry &entry : top)
            if (isGameProgram(entry))
                programs.push_back(&entry);
        const tool::FolderEntry *exe = named(top, SupportedExeName);
        if (exe && exe->kind != tool::FolderEntry::Kind::File) {
            skipped(*exe, "the game");
            exe = nullptr;
        }
        PeFile pe;
        for (const tool::FolderEntry *program : programs) {
            if (exe)
                break;
            const PeFile candidate = peOf(*program);
            if (candidate.entryPoint == SupportedEntryPoint && candidate.is32Bit())
                exe = program;
        }
        if (!exe && !programs.empty())
            exe = programs.front();
        if (!exe) {
            add(InstallSeverity::WillNotLoad, "No game executable",
                "Veltrane runs only inside the game: with no game here, nothing ever loads it.",
                "No " + std::string(SupportedExeName) + " (nor any other .exe) in " +
                    tool::displayPath(result.gameFolder) + ".",
                "put Veltrane.asi and Veltrane.ini in the folder of " + std::string(SupportedExeName) +
                    ", or in its scripts folder.");
            return;
        }
        pe = peOf(*exe);
        result.exe = exe->path;
        result.exeSupported = pe.pe && pe.is32Bit() && pe.entryPoint == SupportedEntryPoint;
        if (result.exeSupported)
            return;
        std::string found = exe->name + ", " + withThousands(exe->size) + " bytes";
        if (pe.pe)
            found += ", " + machineName(pe) + ", entry point " + hex(pe.entryPoint);
        else
            found += ", " + pe.problem;
        const std::string needed = "version " + std::string(SupportedVersion) + ", " + SupportedExeName +
                                   " of " + withThousands(SupportedExeBytes) +
                                   " bytes, 32-bit, entry point " + hex(SupportedEntryPoint);
        add(InstallSeverity::WillNotLoad, "Not the supported game executable",
            pe.pe && pe.is64Bit()
                ? "Veltrane is 32-bit: a 64-bit program cannot load it at all, so it never runs."
                : "When the game starts, Veltrane shows the box \"This .exe is not supported.\" and then "
                  "does "
                  "nothing: the game runs as if it were not there.",
            found + "; Veltrane needs " + needed + ".",
            "use the game's version " + std::string(SupportedVersion) + " (" + SupportedExeName + " of " +
                withThousands(SupportedExeBytes) + " bytes); another version or language will not do.",
            exe->path);
    }

    void findLoader()
    {
        std::vector<std::string> notLoaders;
        std::filesystem::path wide;
        for (const char *name : LoaderNames) {
            const tool::FolderEntry *entry = named(top, std::string(name) + ".dll");
            if (!entry)
                continue;
            if (entry->kind != tool::FolderEntry::Kind::File) {
                skipped(*entry, "a plug-in loader");
                continue;
            }
            const PeFile pe = peOf(*entry);
            const bool recognised = pe.pe && (pe.fileDescription.find("ASI Loader") != std::string::npos ||
                                              std::find(pe.exports.begin(), pe.exports.end(),
                                                        "IsUltimateASILoader") != pe.exports.end() ||
                                              containsAny(*entry, LoaderTexts));
            if (!recognised) {
                notLoaders.push_back(entry->name);
                continue;
            }
            if (pe.is32Bit() && pe.whole) {
                if (result.loader.empty()) {
                    result.loader = entry->path;
                    loaderName = name;
                }
            } else if (wide.empty()) {
                wide = entry->path;
                wideWhy = pe.whole ? machineName(pe) : pe.problem;
            }
        }
        readSettings();
        if (!result.loader.empty())
            return;
        if (!wide.empty()) {
            add(InstallSeverity::WillNotLoad, "The ASI loader is not a 32-bit DLL",
                "The game is 32-bit and cannot use this loader, so no plug-in, Veltrane included, is loaded.",
                "Found " + shown(wide) + ", an ASI loader: " + wideWhy + ".",
                "replace it with the 32-bit (x86) build of the ASI loader, as dinput8.dll.", wide);
            return;
        }
        std::string evidence =
            "No ASI loader in " + tool::displayPath(result.gameFolder) +
            " under any name the loader works under (such as dinput8.dll, d3d9.dll or dsound.dll).";
        for (const std::string &name : notLoaders)
            evidence += " " + name + " is there, but it is no ASI loader.";
        add(InstallSeverity::WillNotLoad, "No ASI loader",
            "Nothing loads .asi plug-ins into this game, so Veltrane never runs.", evidence,
            "put the 32-bit ASI loader into the game folder as dinput8.dll.");
    }

    void readSettings()
    {
        if (!loaderName.empty())
            readLoaderSettings(result.gameFolder / (loaderName + ".ini"), settings);
        readLoaderSettings(result.gameFolder / "global.ini", settings);
        for (const char *folder : {"scripts", "plugins"})
            if (const tool::FolderEntry *entry = named(top, folder)) {
                const std::vector<tool::FolderEntry> entries = listed(entry->path);
                if (const tool::FolderEntry *ini = named(entries, "global.ini"))
                    readLoaderSettings(ini->path, settings);
            }
    }

    void findCopies()
    {
        for (const Place &place : searchedPlaces(result.gameFolder, top)) {
            result.folders.push_back(place.folder);
            const std::vector<tool::FolderEntry> entries = listed(place.folder);
            for (const tool::FolderEntry &entry : entries) {
                const std::string name = lower(entry.name);
                if (!endsWith(name, ".asi"))
                    continue;
                const bool namedLikeIt = name.rfind("veltrane", 0) == 0;
                if (entry.kind != tool::FolderEntry::Kind::File) {
                    if (namedLikeIt)
                        skipped(entry, "Veltrane");
                    continue;
                }
                VeltraneCopy copy;
                copy.file = entry.path;
                copy.shown = shown(entry.path);
                copy.pe = peOf(entry);
                const bool recognised =
                    copy.pe.productName == "Veltrane" || (copy.pe.pe && containsAny(entry, ModuleTexts));
                // A file cut short may have lost what would tell: its name is all there is.
                if (!recognised && !(namedLikeIt && !(copy.pe.pe && copy.pe.whole)))
                    continue;
                copy.ini = place.folder / "Veltrane.ini";
                const tool::FolderEntry *ini = named(entries, "Veltrane.ini");
                copy.iniExists = ini && ini->kind == tool::FolderEntry::Kind::File;
                if (ini)
                    copy.ini = ini->path;
                copy.loaded = loads(place, copy);
                result.copies.push_back(std::move(copy));
            }
        }
    }

    // Whether the loader, as set, would load a copy from its place.
    bool loads(const Place &place, VeltraneCopy &copy)
    {
        if (!copy.pe.pe || !copy.pe.whole) {
            add(InstallSeverity::WillNotLoad, "A damaged Veltrane.asi",
                "This copy cannot be loaded: Windows refuses a DLL that is cut short.",
                copy.shown + ": " + withThousands(copy.pe.size) + " bytes; " + copy.pe.problem + ".",
                "download Veltrane again and put its Veltrane.asi in place of this one (an antivirus or a "
                "broken "
                "download may have cut it).",
                copy.file);
            return false;
        }
        if (!copy.pe.is32Bit() || !copy.pe.dll) {
            add(InstallSeverity::WillNotLoad, "Not the 32-bit Veltrane.asi",
                "The game is 32-bit: it cannot load this copy, so it never runs.",
                copy.shown + " is " + (copy.pe.dll ? "a " + machineName(copy.pe) + " DLL" : "no DLL") + ".",
                "download Veltrane again and use the Veltrane.asi of its release (32-bit).", copy.file);
            return false;
        }
        if (place.kind == Place::Kind::Game && settings.get("LoadFromScriptsOnly", 0) == 1) {
            add(InstallSeverity::WillNotLoad, "The loader does not look in the game folder",
                "The loader loads plug-ins from scripts\\ and plugins\\ only, so " + copy.shown +
                    " never runs.",
                "LoadFromScriptsOnly=1 in " + shown(settings.source("LoadFromScriptsOnly")) + ".",
                "move Veltrane.asi and Veltrane.ini into the scripts folder, or set LoadFromScriptsOnly=0 "
                "in " +
                    shown(settings.source("LoadFromScriptsOnly")) + ".",
                copy.file);
            return false;
        }
        if (place.kind == Place::Kind::TooDeep && settings.get("LoadRecursively", 0) != 1) {
            add(InstallSeverity::WillNotLoad, "Veltrane lies too deep",
                "The loader looks in scripts\\ and plugins\\ and their direct subfolders only, so " +
                    copy.shown + " never runs.",
                copy.shown + " is two folders down.",
                "move Veltrane.asi and Veltrane.ini into " + shown(place.folder.parent_path().parent_path()) +
                    ".",
                copy.file);
            return false;
        }
        return true;
    }

    void checkCopies(const std::filesystem::path &checkedIni)
    {
        if (result.copies.empty()) {
            add(InstallSeverity::WillNotLoad, "No Veltrane.asi",
                "Without the module nothing happens in the game; an antivirus may have removed it.",
                "No Veltrane module among the .asi files of " + tool::displayPath(result.gameFolder) +
                    ", scripts\\, plugins\\ and their subfolders.",
                "download Veltrane again, put Veltrane.asi into the scripts folder, and let the antivirus "
                "keep it.");
            return;
        }
        if (settings.get("LoadPlugins", 1) == 0 && !result.loader.empty()) {
            for (VeltraneCopy &copy : result.copies)
                copy.loaded = false;
            add(InstallSeverity::WillNotLoad, "The loader is set to load no plug-ins",
                "The loader is there but loads nothing, so Veltrane never runs.",
                "LoadPlugins=0 in " + shown(settings.source("LoadPlugins")) + ".",
                "set LoadPlugins=1 in " + shown(settings.source("LoadPlugins")) + ".",
                settings.source("LoadPlugins"));
            return;
        }
        std::vector<const VeltraneCopy *> loaded;
        for (const VeltraneCopy &copy : result.copies)
            if (copy.loaded)
                loaded.push_back(&copy);
        if (loaded.empty())
            return;
        // The copy to keep: the one that reads the file checked, else one with
        // its Veltrane.ini beside it (the settings the player set), and of
        // copies alike the one under the release's own name.
        const auto worth = [&](const VeltraneCopy *copy) {
            return (!checkedIni.empty() && samePath(copy->ini, checkedIni) ? 4 : 0) +
                   (copy->iniExists ? 2 : 0) +
                   (lower(tool::displayPath(copy->file.filename())) == "veltrane.asi" ? 1 : 0);
        };
        const VeltraneCopy *keep = loaded.front();
        for (const VeltraneCopy *copy : loaded)
            if (worth(copy) > worth(keep))
                keep = copy;
        result.iniRead = keep->ini;
        if (loaded.size() > 1) {
            std::string names;
            for (const VeltraneCopy *copy : loaded)
                names += (names.empty() ? "" : ", ") + copy->shown;
            const bool runs = result.exeSupported && !result.loader.empty();
            add(InstallSeverity::Misleads,
                "Veltrane is " + std::string(runs ? "" : "set to be ") + "loaded " +
                    std::to_string(loaded.size()) + " times",
                std::string(runs ? "Each" : "Once Veltrane runs, each") +
                    " copy runs its own hotkeys, so every hotkey acts once per copy: a switch such as Rain "
                    "turns on and straight off again, which looks as if the keys did nothing.",
                "Copies the loader " + std::string(runs ? "loads" : "would load") + ": " + names + ".",
                "keep one: delete every copy but " + keep->shown + " (or move them out of the game folder).",
                (keep == loaded.front() ? loaded[1] : loaded.front())->file);
        }
        bool read = checkedIni.empty();
        for (const VeltraneCopy *copy : loaded)
            read = read || samePath(copy->ini, checkedIni);
        if (!read)
            add(InstallSeverity::Misleads, "No copy of Veltrane reads this file",
                "Veltrane reads the Veltrane.ini beside it, not this one: what this file sets does nothing.",
                keep->shown + " reads " + shown(keep->ini) + ", not " + shown(checkedIni) + ".",
                "make your changes in " + shown(keep->ini) + " (or move this file there).", checkedIni);
        for (const VeltraneCopy *copy : loaded)
            if (!copy->iniExists && (read && !samePath(copy->ini, checkedIni)))
                add(InstallSeverity::Note, "A copy without its Veltrane.ini",
                    copy->shown + " runs on every default setting.",
                    "No Veltrane.ini beside " + copy->shown + ".",
                    "put a Veltrane.ini beside it if it is to use other settings.", copy->file);
    }

    void checkWine()
    {
        if (result.loader.empty())
            return;
        const std::string exe =
            result.exe.empty() ? SupportedExeName : tool::displayPath(result.exe.filename());
        std::optional<std::string> override;
        std::string where;
        if (wine.underWine) {
            if (wine.environment)
                if ((override = environmentOverride(*wine.environment, loaderName)))
                    where = "WINEDLLOVERRIDES";
            if (!override && wine.registry && (override = wine.registry(exe, loaderName)))
                where = "the registry's DllOverrides";
        } else {
            const std::string path = tool::displayPath(result.gameFolder);
            const std::size_t drive = path.find("drive_c");
            if (drive == std::string::npos)
                return;
            const std::filesystem::path userReg = std::filesystem::path(path.substr(0, drive)) / "user.reg";
            std::string text, why;
            if (!tool::readFileAt(userReg, 0, UserRegBytes, text, why)) {
                add(InstallSeverity::Note, "Wine's settings not read",
                    "This game folder lies in a Wine prefix, whose settings say whether Wine loads the "
                    "loader.",
                    "Cannot read " + tool::displayPath(userReg) + ": " + why + ".",
                    "check that the game starts with WINEDLLOVERRIDES=\"" + loaderName + "=n,b\".");
                return;
            }
            if ((override = userRegOverride(text, exe, loaderName)))
                where = tool::displayPath(userReg);
        }
        if (override && loadsNativeFirst(*override))
            return;
        const std::string dll = loaderName + ".dll";
        add(InstallSeverity::WillNotLoad, "Wine loads its own " + dll,
            "Wine (or Proton) uses its own " + dll +
                " in place of the loader's unless told otherwise, so the "
                "loader, and Veltrane with it, never runs.",
            override
                ? where + " sets " + loaderName + " to \"" + *override + "\", which loads Wine's own first."
                : "No DLL override for " + loaderName + " in the environment or the prefix's registry.",
            "add the launch option WINEDLLOVERRIDES=\"" + loaderName +
                "=n,b\" %command% (Steam: the game's Properties, Launch Options), or in winecfg's Libraries "
                "add " +
                loaderName + " as \"native, builtin\".",
            result.loader);
    }

    Installation &result;
    const WineFacts &wine;
    std::vector<tool::FolderEntry> top;
    LoaderSettings settings;
    std::string loaderName;
    std::string wideWhy;
};

} // namespace

std::size_t Installation::loadedCopies() const
{
    return static_cast<std::size_t>(
        std::count_if(copies.begin(), copies.end(), [](const VeltraneCopy &copy) { return copy.loaded; }));
}

WineFacts systemWine()
{
    WineFacts facts;
    facts.underWine = tool::runningUnderWine();
    if (facts.underWine)
        facts.environment = tool::environmentVariable("WINEDLLOVERRIDES");
    facts.registry = tool::wineRegistryOverride;
    return facts;
}

Installation readInstallation(const std::filesystem::path &start, const std::filesystem::path &checkedIni,
                              const WineFacts &wine)
{
    Installation result;
    std::error_code failed;
    std::filesystem::path given = std::filesystem::absolute(start, failed).lexically_normal();
    if (given.has_filename() == false)
        given = given.parent_path();
    const bool folder = tool::examinePath(given).kind == tool::PathTarget::Kind::Folder;
    const std::filesystem::path looked = folder ? given : given.parent_path();
    result.folders.push_back(looked);
    const std::optional<std::filesystem::path> game = gameFolderOf(looked);
    if (!game) {
        result.gameFolder = looked;
        result.findings.push_back(
            {InstallSeverity::Note,
             "No game here",
             "This checks the file alone: whether Veltrane reads it depends on where Veltrane.asi lies.",
             tool::displayPath(looked) + " holds no game executable and no ASI loader, and is no scripts or "
                                         "plugins folder of a game.",
             "to check the installation, check the Veltrane.ini in the game's folder or its scripts folder.",
             {}});
        return result;
    }
    const std::filesystem::path ini =
        checkedIni.empty() ? checkedIni : std::filesystem::absolute(checkedIni, failed).lexically_normal();
    result.checkedIni = ini;
    Reader(result, wine).read(*game, ini);
    std::stable_sort(
        result.findings.begin(), result.findings.end(),
        [](const InstallFinding &a, const InstallFinding &b) { return a.severity < b.severity; });
    const bool willNotLoad =
        std::any_of(result.findings.begin(), result.findings.end(),
                    [](const InstallFinding &f) { return f.severity == InstallSeverity::WillNotLoad; });
    result.state = willNotLoad                 ? InstallState::WillNotLoad
                   : result.loadedCopies() > 1 ? InstallState::LoadsMoreThanOnce
                                               : InstallState::Loads;
    return result;
}

std::filesystem::path iniInFolder(const std::filesystem::path &folder)
{
    const Installation installation = readInstallation(folder, {}, WineFacts{});
    return installation.iniRead.empty() ? folder / "Veltrane.ini" : installation.iniRead;
}

std::string installationStamp(const Installation &installation)
{
    // Programs, DLLs and plug-ins by size; of the INIs, the loader's settings
    // by size and the others (Veltrane's) by name alone, as only their
    // presence counts; folders by name, as a new one may hold a copy.
    const auto bySize = [](const std::string &name) {
        if (endsWith(name, ".exe") || endsWith(name, ".dll") || endsWith(name, ".asi") ||
            name == "global.ini")
            return true;
        return std::any_of(LoaderNames.begin(), LoaderNames.end(),
                           [&](const char *loader) { return name == lower(loader) + ".ini"; });
    };
    std::string stamp;
    for (const std::filesystem::path &folder : installation.folders) {
        stamp += tool::displayPath(folder) + '\n';
        for (const tool::FolderEntry &entry : listed(folder)) {
            const std::string name = lower(entry.name);
            if (entry.kind != tool::FolderEntry::Kind::File)
                stamp += name + (entry.kind == tool::FolderEntry::Kind::Folder ? " folder\n" : " other\n");
            else if (bySize(name))
                stamp += name + ' ' + std::to_string(entry.size) + '\n';
            else if (endsWith(name, ".ini"))
                stamp += name + '\n';
        }
    }
    return stamp;
}

std::string installationLine(const Installation &installation)
{
    switch (installation.state) {
    case InstallState::NoGame: return "No game in this folder: the file is checked alone.";
    case InstallState::WillNotLoad: {
        std::string title = installation.findings.front().title;
        if (title.rfind("Veltrane", 0) != 0 && title.rfind("Wine", 0) != 0)
            title[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[0])));
        return "Veltrane will not load in this game: " + title + ".";
    }
    case InstallState::LoadsMoreThanOnce:
        return "Veltrane loads " + std::to_string(installation.loadedCopies()) +
               " times in this game: every hotkey acts once per copy.";
    case InstallState::Loads: break;
    }
    const VeltraneCopy *copy = nullptr;
    for (const VeltraneCopy &candidate : installation.copies)
        if (candidate.loaded)
            copy = &candidate;
    std::string line = "Veltrane will load in this game: " + tool::displayPath(installation.exe.filename()) +
                       " " + (installation.exeSupported ? std::string(SupportedVersion).substr(0, 3) : "") +
                       ", loader " + tool::displayPath(installation.loader.filename());
    if (copy)
        line += ", " +
                (!installation.checkedIni.empty() && samePath(copy->ini, installation.checkedIni)
                     ? std::string("this file")
                     : shownIn(installation.gameFolder, copy->ini)) +
                " read by " + copy->shown;
    return line + ".";
}

bool loadsNativeFirst(const std::string &value)
{
    const std::string first = lower(trimmed(value.substr(0, value.find(','))));
    return first == "n" || first == "native";
}

std::optional<std::string> environmentOverride(const std::string &variable, const std::string &dll)
{
    std::size_t at = 0;
    while (at <= variable.size()) {
        std::size_t end = variable.find(';', at);
        if (end == std::string::npos)
            end = variable.size();
        const std::string entry = variable.substr(at, end - at);
        at = end + 1;
        const std::size_t equals = entry.find('=');
        const std::string names = entry.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : entry.substr(equals + 1);
        std::size_t from = 0;
        while (from <= names.size()) {
            std::size_t comma = names.find(',', from);
            if (comma == std::string::npos)
                comma = names.size();
            std::string name = lower(trimmed(names.substr(from, comma - from)));
            if (!name.empty() && name[0] == '*')
                name.erase(0, 1);
            if (name == lower(dll))
                return value;
            from = comma + 1;
        }
    }
    return std::nullopt;
}

std::optional<std::string> userRegOverride(const std::string &userReg, const std::string &exe,
                                           const std::string &dll)
{
    const std::string perExe = "[software\\\\wine\\\\appdefaults\\\\" + lower(exe) + "\\\\dlloverrides]";
    const std::string global = "[software\\\\wine\\\\dlloverrides]";
    std::optional<std::string> own, prefix;
    std::string section;
    std::size_t at = 0;
    while (at < userReg.size()) {
        std::size_t end = userReg.find('\n', at);
        if (end == std::string::npos)
            end = userReg.size();
        const std::string line = trimmed(userReg.substr(at, end - at));
        at = end + 1;
        if (!line.empty() && line[0] == '[') {
            section = lower(line.substr(0, line.find(']') + 1));
            continue;
        }
        if (section != perExe && section != global)
            continue;
        // "dinput8"="native,builtin", or "*dinput8"=...
        const std::size_t equals = line.find("\"=\"");
        if (line.size() < 5 || line[0] != '"' || equals == std::string::npos || line.back() != '"')
            continue;
        std::string name = lower(line.substr(1, equals - 1));
        if (!name.empty() && name[0] == '*')
            name.erase(0, 1);
        if (name != lower(dll))
            continue;
        (section == perExe ? own : prefix) = line.substr(equals + 3, line.size() - equals - 4);
    }
    return own ? own : prefix;
}

} // namespace veltrane
