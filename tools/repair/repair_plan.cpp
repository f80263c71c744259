#include "tools/repair/repair_plan.h"

#include <algorithm>
#include <ctime>

#include "tools/install/install_files.h"
#include "tools/install/wine_overrides.h"
#include "tools/system/console.h"
#include "tools/system/files.h"

namespace veltrane {
namespace {

constexpr std::size_t UserRegBytes = 32u << 20;

// Findings a move of the copy into scripts\ puts right.
bool aboutPlacement(const std::string &title)
{
    return title == "Veltrane is in a folder the loader does not search" ||
           title == "Veltrane lies too deep" || title == "The loader does not look in the game folder";
}

bool aboutWine(const std::string &title)
{
    return title.rfind("Wine loads its own", 0) == 0 || title == "Check that Wine uses the loader";
}

// A copy the loader would run once it lies where it looks: a whole 32-bit DLL
// left out only for its place.
bool onlyMisplaced(const VeltraneCopy &copy)
{
    const bool placement = copy.notLoaded.rfind("the loader does not look in", 0) == 0 ||
                           copy.notLoaded.rfind("LoadFromScriptsOnly", 0) == 0;
    return placement && copy.pe.pe && copy.pe.whole && copy.pe.dll && !copy.pe.is64Bit();
}

bool isFile(const std::filesystem::path &path)
{
    return tool::examinePath(path).kind == tool::PathTarget::Kind::File;
}

class Planner {
  public:
    Planner(const Installation &installation, RepairPlan &plan) : in(installation), plan(plan) {}

    bool planCopies()
    {
        const VeltraneCopy *keep = copyToKeep();
        if (!keep)
            return false;
        const std::filesystem::path from = keep->file.parent_path();
        std::filesystem::path folder = from;
        bool makeFolder = false;
        if (!keep->loaded) {
            const std::vector<tool::FolderEntry> top = listed(in.gameFolder);
            const tool::FolderEntry *scripts = named(top, "scripts");
            if (scripts && scripts->kind != tool::FolderEntry::Kind::Folder)
                return false; // a file named scripts: no folder can be made there
            folder = scripts ? scripts->path : in.gameFolder / "scripts";
            makeFolder = !scripts;
        }
        const std::filesystem::path ini = folder / "Veltrane.ini";
        const std::filesystem::path settings = settingsToKeep(*keep);
        // Every other copy goes, then every Veltrane.ini only they read.
        for (const VeltraneCopy &copy : in.copies)
            if (&copy != keep)
                recycle(copy.file, copy.loaded ? "it runs as well, so every hotkey would act once more"
                                               : "it does not load: " + copy.notLoaded);
        for (const VeltraneCopy &copy : in.copies)
            if (copy.iniExists && copy.ini != settings && copy.ini != ini)
                recycle(copy.ini, "no copy will read it");
        if (!settings.empty() && settings != ini && isFile(ini))
            recycle(ini, shown(settings) + " takes its place");
        if (makeFolder)
            add({RepairStep::Kind::MakeFolder,
                 folder,
                 {},
                 {},
                 {},
                 "Make the folder " + shown(folder) + "\\, where the loader looks."});
        if (folder != from)
            add({RepairStep::Kind::Move,
                 keep->file,
                 folder / keep->file.filename(),
                 {},
                 {},
                 "Move " + keep->shown + " into " + shown(folder) + "\\, where the loader looks."});
        if (!settings.empty() && settings != ini)
            add({RepairStep::Kind::Move,
                 settings,
                 ini,
                 {},
                 {},
                 "Move " + shown(settings) + " to " + shown(ini) +
                     ", beside the copy that runs, so that "
                     "Veltrane reads the settings in it."});
        return folder != from;
    }

    bool planWine(const WineFacts &wine)
    {
        // Inside Wine the registry is the running wineserver's, which writes
        // user.reg over: only a prefix looked at from outside is changed so.
        if (wine.underWine || in.loader.empty())
            return false;
        const std::string game = tool::displayPath(in.gameFolder);
        const std::size_t drive = game.find("drive_c");
        if (drive == std::string::npos)
            return false;
        const std::filesystem::path userReg = std::filesystem::path(game.substr(0, drive)) / "user.reg";
        std::string text, why;
        if (!tool::readFileAt(userReg, 0, UserRegBytes, text, why))
            return false;
        const std::string dll = tool::displayPath(in.loader.stem());
        const std::string exe =
            in.exe.empty() ? std::string("nfsc.exe") : tool::displayPath(in.exe.filename());
        if (const auto value = userRegOverride(text, exe, dll); value && loadsNativeFirst(*value))
            return false;
        add({RepairStep::Kind::WineOverride,
             userReg,
             {},
             dll,
             exe,
             "Set Wine's DLL override for " + dll + " to \"native, builtin\" in " +
                 tool::displayPath(userReg) +
                 ", so that Wine gives the game the loader: the one change outside Veltrane's files, to this "
                 "Wine prefix's settings (close the game and every program of this prefix first)."});
        return true;
    }

    // Run under Wine inside the game's prefix: the override goes into the
    // registry the running wineserver keeps, where the reader found it (the
    // game's own key first), else into DllOverrides for every program.
    bool planWineRegistry(const WineFacts &wine)
    {
        if (!wine.underWine || !wine.registryValue || in.loader.empty() ||
            std::none_of(in.findings.begin(), in.findings.end(),
                         [](const InstallFinding &finding) { return aboutWine(finding.title); }))
            return false;
        // Reached through the drive of the Linux file system, the game may lie in
        // another prefix, whose registry is not this one's.
        if (lowerCase(tool::displayPath(in.gameFolder)).find("drive_c") != std::string::npos)
            return false;
        const std::string dll = lowerCase(tool::displayPath(in.loader.stem()));
        // Wine's environment comes before its registry: no registry value changes what it says.
        if (wine.environment && environmentOverride(*wine.environment, dll))
            return false;
        const std::string exe = in.exe.empty() ? std::string("nfsc.exe") : tool::displayPath(in.exe.filename());
        const std::optional<RegistryOverride> found = registryOverride(wine.registryValue, exe, dll);
        if (found && loadsNativeFirst(found->value))
            return false;
        const std::string key = found ? found->key : std::string("Software\\Wine\\DllOverrides");
        const std::string name = found ? found->name : dll;
        RepairStep step{RepairStep::Kind::WineRegistry,
                        {},
                        {},
                        dll,
                        exe,
                        "Set Wine's DLL override for " + dll + " to \"native, builtin\" in this Wine prefix's "
                        "registry (HKEY_CURRENT_USER\\" + key + "), so that Wine gives the game the loader from its "
                        "next start: the one change outside Veltrane's files."};
        step.registryKey = key;
        step.registryName = name;
        add(std::move(step));
        return true;
    }

  private:
    std::string shown(const std::filesystem::path &file) const { return shownIn(in.gameFolder, file); }

    void add(RepairStep step) { plan.steps.push_back(std::move(step)); }

    void recycle(const std::filesystem::path &file, const std::string &why)
    {
        for (const RepairStep &step : plan.steps)
            if (step.kind == RepairStep::Kind::Recycle && step.path == file)
                return;
        add({RepairStep::Kind::Recycle,
             file,
             {},
             {},
             {},
             "Move " + shown(file) + " to the Recycle Bin: " + why + "."});
    }

    // The copy that runs, and the one to keep of several: the one that reads
    // the file checked (the verdict's choice); with none loading, the copy
    // most worth moving where the loader looks.
    const VeltraneCopy *copyToKeep() const
    {
        // As the verdict chooses: the copy reading the file checked, else
        // one with its Veltrane.ini, and of copies alike the release's name.
        const auto worth = [&](const VeltraneCopy &copy) {
            return (!in.checkedIni.empty() && copy.ini == in.checkedIni ? 4 : 0) + (copy.iniExists ? 2 : 0) +
                   (lowerCase(tool::displayPath(copy.file.filename())) == "veltrane.asi" ? 1 : 0);
        };
        const VeltraneCopy *keep = nullptr;
        for (const VeltraneCopy &copy : in.copies)
            if (copy.loaded && (!keep || worth(copy) > worth(*keep)))
                keep = &copy;
        if (keep)
            return keep;
        for (const VeltraneCopy &copy : in.copies)
            if (onlyMisplaced(copy) && (!keep || worth(copy) > worth(*keep)))
                keep = &copy;
        return keep;
    }

    // The settings the copy kept is to read: the file the player checked,
    // else its own, else one a copy that goes had beside it.
    std::filesystem::path settingsToKeep(const VeltraneCopy &keep) const
    {
        if (!in.checkedIni.empty() && isFile(in.checkedIni))
            return in.checkedIni;
        if (keep.iniExists)
            return keep.ini;
        for (const VeltraneCopy &copy : in.copies)
            if (copy.iniExists)
                return copy.ini;
        return {};
    }

    const Installation &in;
    RepairPlan &plan;
};

} // namespace

bool RepairPlan::changesOutsideVeltrane() const
{
    return std::any_of(steps.begin(), steps.end(), [](const RepairStep &step) {
        return step.kind == RepairStep::Kind::WineOverride || step.kind == RepairStep::Kind::WineRegistry;
    });
}

RepairPlan planRepair(const Installation &installation, const WineFacts &wine)
{
    RepairPlan plan;
    plan.gameFolder = installation.gameFolder;
    if (installation.state == InstallState::NoGame)
        return plan;
    Planner planner(installation, plan);
    const bool moved = planner.planCopies();
    const bool wineSet = planner.planWine(wine) || planner.planWineRegistry(wine);
    for (const InstallFinding &finding : installation.findings) {
        const bool handled =
            (moved && aboutPlacement(finding.title)) || (wineSet && aboutWine(finding.title));
        if (!handled && (finding.severity == InstallSeverity::WillNotLoad || aboutWine(finding.title)))
            plan.told.push_back(finding.title + ": " + finding.fix);
    }
    return plan;
}

namespace {

std::string lineAt(const std::string &text, std::size_t at, std::size_t &end)
{
    end = text.find('\n', at);
    if (end == std::string::npos)
        end = text.size();
    return text.substr(at, end - at);
}

// The name of a value line ("dinput8"="builtin"), as Wine compares it.
std::string valueName(const std::string &line)
{
    const std::string trimmed = trimmedText(line);
    const std::size_t equals = trimmed.find("\"=\"");
    if (trimmed.size() < 5 || trimmed[0] != '"' || equals == std::string::npos)
        return {};
    return overrideName(trimmed.substr(1, equals - 1));
}

} // namespace

std::string withNativeOverride(const std::string &userReg, const std::string &exe, const std::string &dll)
{
    const std::string perExe = "[software\\\\wine\\\\appdefaults\\\\" + lowerCase(exe) + "\\\\dlloverrides]";
    const std::string global = "[software\\\\wine\\\\dlloverrides]";
    const std::string name = overrideName(dll);
    const std::string newline = userReg.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    const std::string value = "\"" + dll + "\"=\"native,builtin\"";
    // Where each section's lines end, and the line naming dll in it.
    std::size_t globalEnd = std::string::npos, globalLine = std::string::npos, ownLine = std::string::npos;
    std::string section;
    for (std::size_t at = 0, end = 0; at < userReg.size(); at = end + 1) {
        const std::string line = lineAt(userReg, at, end);
        const std::string trimmed = trimmedText(line);
        if (!trimmed.empty() && trimmed[0] == '[') {
            section = lowerCase(trimmed.substr(0, trimmed.find(']') + 1));
            if (section == global)
                globalEnd = std::min(end + 1, userReg.size());
            continue;
        }
        if (section == global && !trimmed.empty())
            globalEnd = std::min(end + 1, userReg.size());
        if (valueName(line) == name) {
            if (section == perExe)
                ownLine = at;
            else if (section == global)
                globalLine = at;
        }
    }
    const std::size_t replace = ownLine != std::string::npos ? ownLine : globalLine;
    if (replace != std::string::npos) {
        std::size_t end = 0;
        const std::string old = lineAt(userReg, replace, end);
        const bool cr = !old.empty() && old.back() == '\r';
        return userReg.substr(0, replace) + value + (cr ? "\r" : "") + userReg.substr(end);
    }
    if (globalEnd != std::string::npos) {
        // A last line without its line end gets one before the new line.
        const bool cut = globalEnd == userReg.size() && !userReg.empty() && userReg.back() != '\n';
        return userReg.substr(0, globalEnd) + (cut ? newline : std::string()) + value + newline +
               userReg.substr(globalEnd);
    }
    std::string text = userReg;
    if (!text.empty() && text.back() != '\n')
        text += newline;
    return text + newline + "[Software\\\\Wine\\\\DllOverrides] " + std::to_string(std::time(nullptr)) +
           newline + value + newline;
}

} // namespace veltrane
