// What the ASI loader does in a game folder, by its build, as it was
// measured to do: which of its names it works under, which of its settings
// files it reads, and which .asi files it loads, in which order, from where.
// Builds differ in each, so the installation is judged by the build found.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/install/pe_file.h"
#include "tools/system/files.h"

namespace veltrane {

/// The builds of the ASI loader, told apart by what their files carry.
enum class LoaderBuild {
    Build2016, ///< no version resource, the texts "ASI Loader" and "This library isn't supported"
    Versioned, ///< a version resource but no IsUltimateASILoader export (2017 to 2023): rules not measured
    Current,   ///< exports IsUltimateASILoader (since late 2023)
};

/// The build of a DLL whose headers are pe, or nothing when it is no ASI
/// loader; carries2016Texts: the file holds the 2016 build's texts.
std::optional<LoaderBuild> loaderBuildOf(const PeFile &pe, bool carries2016Texts);

/// The texts that tell the 2016 build, which has no version resource.
const std::vector<std::string> &loader2016Texts();

/// Every name (without ".dll") some build of the loader works under.
const std::vector<std::string> &loaderNames();

/// The names (without ".dll") a build of that width works under; under any
/// other it shows "This library isn't supported." and ends the game.
std::vector<std::string> acceptedNames(LoaderBuild build, bool is64Bit);

/// A build in players' words: "the 2016 build".
std::string buildName(LoaderBuild build);

/// One setting of the loader: its value, and the file that set it (empty
/// where the default holds).
struct LoaderSetting {
    long value = 0;
    std::filesystem::path from;
};

/// The loader's settings as its build reads them.
struct LoaderSettings {
    LoaderSetting loadPlugins{1, {}};
    LoaderSetting scriptsOnly{0, {}};  ///< LoadFromScriptsOnly: not the game folder
    LoaderSetting recursively{1, {}};  ///< LoadRecursively: one level of subfolders (newer builds)
    std::vector<std::string> excluded; ///< file names the 2016 build skips ([excludes])
    std::filesystem::path excludedFrom;
};

/// One plug-in the loader loads: the file it listed, and the file that runs,
/// which differ where a load by bare name finds another file of that name.
struct PluginLoad {
    std::filesystem::path listed;
    std::filesystem::path loaded;
};

/// Why a listed .asi file of a searched folder did not load.
struct PluginSkipped {
    std::filesystem::path listed;
    enum class Why { Excluded, SameName, SameFile, CannotLoad } why = Why::CannotLoad;
    std::filesystem::path other; ///< for SameName and SameFile, the file that runs in its place
};

class Listings;

/// The game folder as the loader meets it.
struct LoaderSetup {
    std::filesystem::path game;
    std::vector<tool::FolderEntry> top; ///< the game folder's entries
    LoaderBuild build = LoaderBuild::Build2016;
    bool is64Bit = false;
    std::string loaderName; ///< its file name without ".dll", as it lies in the game folder
    std::string exeName;    ///< the game's file name without ".exe"
    /// True when the system would load this file into the game (a whole DLL of the game's width).
    std::function<bool(const tool::FolderEntry &)> loadable;
    Listings *listings = nullptr; ///< folders already listed, shared; null: the loader lists its own
};

/// What the loader does there.
struct LoaderRun {
    bool endsGame = false; ///< refuses its name: a box, then the game ends, nothing loaded
    LoaderSettings settings;
    std::vector<PluginLoad> loads; ///< in order
    std::vector<PluginSkipped> skipped;
    std::vector<std::filesystem::path> searched;      ///< every folder it lists, in order
    std::vector<std::filesystem::path> settingsFiles; ///< every settings file it reads, there or not
};

/// Runs the loader's rules over the folder; never throws but for memory.
LoaderRun runLoader(const LoaderSetup &setup);

} // namespace veltrane
