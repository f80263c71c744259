#include "tools/install/loader_rules.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "tools/ini/profile_text.h"
#include "tools/install/install_files.h"
#include "tools/system/files.h"

namespace veltrane {
namespace {

constexpr std::size_t SettingsFileBytes = 1u << 20;

// The names the 32-bit 2016 build lists in its refusal box (read from its
// file; that build was not run). The 64-bit one was measured to take dsound only.
const std::vector<std::string> Names2016 = {"d3d8",    "d3d9",   "d3d11",      "winmmbase", "msacm32",
                                            "dinput8", "dsound", "vorbisfile", "ddraw"};
// What newer builds say they work under; the 64-bit build of the current
// source was measured to end the game as xlive (taken out below) and as
// winmmbase (not among them).
const std::vector<std::string> NamesNewer = {
    "d3d8",      "d3d9",      "d3d10",     "d3d11",       "d3d12",    "dxgi",       "ddraw",
    "dinput",    "dinput8",   "dsound",    "msacm32",     "msvfw32",  "version",    "wininet",
    "winmm",     "winhttp",   "xlive",     "binkw32",     "bink2w32", "vorbisfile", "xinput1_1",
    "xinput1_2", "xinput1_3", "xinput1_4", "xinput9_1_0", "xinputuap"};

// Windows lists a folder in the order of its upper-case names, as Wine was
// seen to do ("_first.asi" after "Zeta.asi").
std::string upperCase(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool isPlugin(const tool::FolderEntry &entry)
{
    return entry.kind != tool::FolderEntry::Kind::Folder && endsWith(lowerCase(entry.name), ".asi");
}

class Loading {
  public:
    Loading(const LoaderSetup &setup, LoaderRun &run) : setup(setup), run(run) {}

    const std::vector<tool::FolderEntry> &entriesOf(const std::filesystem::path &folder)
    {
        const auto known = listings.find(folder.native());
        if (known != listings.end())
            return known->second;
        std::vector<tool::FolderEntry> entries = folder == setup.game ? setup.top
                                                 : setup.listings     ? setup.listings->of(folder)
                                                                      : listed(folder);
        std::vector<std::pair<std::string, std::size_t>> order;
        order.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i)
            order.emplace_back(upperCase(entries[i].name), i);
        std::sort(order.begin(), order.end());
        std::vector<tool::FolderEntry> sorted;
        sorted.reserve(entries.size());
        for (const auto &[name, at] : order)
            sorted.push_back(std::move(entries[at]));
        return listings[folder.native()] = std::move(sorted);
    }

    // The folder of that name in folder, in any letter case.
    std::optional<std::filesystem::path> subfolder(const std::filesystem::path &folder,
                                                   const std::string &name)
    {
        const tool::FolderEntry *entry = named(entriesOf(folder), name);
        if (!entry || entry->kind != tool::FolderEntry::Kind::Folder)
            return std::nullopt;
        return entry->path;
    }

    std::string settingsText(const std::filesystem::path &folder, const std::string &name)
    {
        run.settingsFiles.push_back(folder / name);
        const tool::FolderEntry *entry = named(entriesOf(folder), name);
        std::string bytes, why;
        if (!entry || entry->kind != tool::FolderEntry::Kind::File ||
            !tool::readFileAt(entry->path, 0, SettingsFileBytes, bytes, why))
            return {};
        run.settingsFiles.back() = entry->path;
        return profileText(bytes);
    }

    // One [GlobalSets] key of a file, over what earlier files set.
    static void take(const std::string &text, const char *key, const std::filesystem::path &file,
                     LoaderSetting &setting)
    {
        const std::optional<std::string> value = profileString(text, "GlobalSets", key);
        if (value && !value->empty())
            setting = {profileInt(value, setting.value), file};
    }

    void readSettings2016()
    {
        LoaderSettings &settings = run.settings;
        const std::optional<std::filesystem::path> scripts = subfolder(setup.game, "scripts");
        if (!scripts)
            return;
        const std::string global = settingsText(*scripts, "global.ini");
        take(global, "LoadPlugins", run.settingsFiles.back(), settings.loadPlugins);
        take(global, "LoadFromScriptsOnly", run.settingsFiles.back(), settings.scriptsOnly);
        // The game's own settings: its loadplugins wins, its [excludes] name files to skip.
        const std::optional<std::filesystem::path> own = subfolder(*scripts, setup.exeName);
        if (!own)
            return;
        const std::string exclusive = settingsText(*own, "settings.ini");
        const std::optional<std::string> value = profileString(exclusive, "exclusivesets", "loadplugins");
        if (value && !value->empty())
            settings.loadPlugins = {profileInt(value, 1), run.settingsFiles.back()};
        for (const std::string &name : profileKeys(exclusive, "excludes"))
            settings.excluded.push_back(lowerCase(name));
        if (!settings.excluded.empty())
            settings.excludedFrom = run.settingsFiles.back();
    }

    // Newer builds read every one of these files, a later one's key over an earlier one's.
    void readSettingsNewer()
    {
        std::vector<std::pair<std::filesystem::path, std::string>> files = {
            {setup.game, setup.loaderName + ".ini"}, {setup.game, "global.ini"}};
        for (const char *folder : {"scripts", "plugins", "update"})
            if (const auto path = subfolder(setup.game, folder))
                files.emplace_back(*path, "global.ini");
        for (const auto &[folder, name] : files) {
            const std::string text = settingsText(folder, name);
            take(text, "LoadPlugins", run.settingsFiles.back(), run.settings.loadPlugins);
            take(text, "LoadFromScriptsOnly", run.settingsFiles.back(), run.settings.scriptsOnly);
            take(text, "LoadRecursively", run.settingsFiles.back(), run.settings.recursively);
        }
    }

    // Loads every .asi file of folder, as the build loads it.
    void loadFolder(const std::filesystem::path &folder, const char *only = nullptr)
    {
        run.searched.push_back(folder);
        for (const tool::FolderEntry &entry : entriesOf(folder))
            if (isPlugin(entry) && (!only || lowerCase(entry.name) == only))
                load(entry);
    }

    void loadSubfoldersThenFolder(const std::filesystem::path &folder)
    {
        if (run.settings.recursively.value != 0)
            for (const tool::FolderEntry &entry : entriesOf(folder))
                if (entry.kind == tool::FolderEntry::Kind::Folder)
                    loadFolder(entry.path);
        loadFolder(folder);
    }

  private:
    void load(const tool::FolderEntry &entry)
    {
        const std::string name = lowerCase(entry.name);
        const bool byBareName = setup.build == LoaderBuild::Build2016;
        if (byBareName && std::find(run.settings.excluded.begin(), run.settings.excluded.end(), name) !=
                              run.settings.excluded.end()) {
            run.skipped.push_back({entry.path, PluginSkipped::Why::Excluded, {}});
            return;
        }
        // By bare name, a module of that name already in the game is the one
        // asked for, and the game's own folder is searched before this one.
        tool::FolderEntry file = entry;
        if (byBareName) {
            if (const auto earlier = loadedNames.find(name); earlier != loadedNames.end()) {
                run.skipped.push_back({entry.path, PluginSkipped::Why::SameName, earlier->second});
                return;
            }
            if (const tool::FolderEntry *inGame = named(entriesOf(setup.game), entry.name);
                inGame && inGame->kind == tool::FolderEntry::Kind::File)
                file = *inGame;
        }
        // A file reached under two names is one module (as Wine was seen to treat it).
        const std::string identity = identityOf(file);
        if (const auto earlier = loadedFiles.find(identity); earlier != loadedFiles.end()) {
            run.skipped.push_back({entry.path, PluginSkipped::Why::SameFile, earlier->second});
            return;
        }
        if (!setup.loadable || !setup.loadable(file)) {
            run.skipped.push_back({entry.path, PluginSkipped::Why::CannotLoad, file.path});
            return;
        }
        run.loads.push_back({entry.path, file.path});
        loadedNames[name] = file.path;
        loadedFiles[identity] = file.path;
    }

    const LoaderSetup &setup;
    LoaderRun &run;
    std::map<std::filesystem::path::string_type, std::vector<tool::FolderEntry>> listings;
    std::map<std::string, std::filesystem::path> loadedNames;
    std::map<std::string, std::filesystem::path> loadedFiles;
};

} // namespace

const std::vector<std::string> &loader2016Texts()
{
    static const std::vector<std::string> texts = {"ASI Loader", "This library isn't supported"};
    return texts;
}

std::optional<LoaderBuild> loaderBuildOf(const PeFile &pe, bool carries2016Texts)
{
    if (std::find(pe.exports.begin(), pe.exports.end(), "IsUltimateASILoader") != pe.exports.end())
        return LoaderBuild::Current;
    if (pe.fileDescription.find("ASI Loader") != std::string::npos ||
        pe.productName.find("ASI Loader") != std::string::npos)
        return LoaderBuild::Versioned;
    if (carries2016Texts)
        return LoaderBuild::Build2016;
    return std::nullopt;
}

const std::vector<std::string> &loaderNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all = NamesNewer;
        for (const std::string &name : Names2016)
            if (std::find(all.begin(), all.end(), name) == all.end())
                all.push_back(name);
        return all;
    }();
    return names;
}

std::vector<std::string> acceptedNames(LoaderBuild build, bool is64Bit)
{
    if (build == LoaderBuild::Build2016)
        return is64Bit ? std::vector<std::string>{"dsound"} : Names2016;
    // xlive was measured to end the game in 64-bit; a 32-bit build is held to the same.
    (void)is64Bit;
    std::vector<std::string> names = NamesNewer;
    names.erase(std::remove(names.begin(), names.end(), "xlive"), names.end());
    return names;
}

std::string buildName(LoaderBuild build)
{
    switch (build) {
    case LoaderBuild::Build2016: return "the 2016 build";
    case LoaderBuild::Versioned: return "a build of 2017 to 2023";
    case LoaderBuild::Current: break;
    }
    return "a build of late 2023 or newer";
}

LoaderRun runLoader(const LoaderSetup &setup)
{
    LoaderRun run;
    const std::vector<std::string> names = acceptedNames(setup.build, setup.is64Bit);
    if (std::find(names.begin(), names.end(), lowerCase(setup.loaderName)) == names.end()) {
        run.endsGame = true;
        return run;
    }
    Loading loading(setup, run);
    const auto modLoader = [&] {
        if (const auto folder = loading.subfolder(setup.game, "modloader"))
            loading.loadFolder(*folder, "modloader.asi");
    };
    if (setup.build == LoaderBuild::Build2016) {
        loading.readSettings2016();
        const bool general = run.settings.loadPlugins.value != 0;
        // Its 32-bit build loads the mod loader first (so its source says; not run).
        if (!setup.is64Bit)
            modLoader();
        if (general && run.settings.scriptsOnly.value == 0)
            loading.loadFolder(setup.game);
        // The game's own subfolders load even where its settings turn the rest off.
        for (const char *name : {"scripts", "plugins"})
            if (const auto folder = loading.subfolder(setup.game, name)) {
                if (general)
                    loading.loadFolder(*folder);
                if (const auto own = loading.subfolder(*folder, setup.exeName))
                    loading.loadFolder(*own);
            }
        return run;
    }
    loading.readSettingsNewer();
    if (run.settings.loadPlugins.value == 0)
        return run;
    modLoader();
    if (run.settings.scriptsOnly.value == 0)
        loading.loadFolder(setup.game);
    for (const char *name : {"scripts", "plugins", "update"})
        if (const auto folder = loading.subfolder(setup.game, name))
            loading.loadSubfoldersThenFolder(*folder);
    return run;
}

} // namespace veltrane
