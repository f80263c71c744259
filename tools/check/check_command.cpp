#include "tools/check/check_command.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "tools/check/check_report.h"
#include "tools/ini/ini_findings.h"
#include "tools/ini/ini_text.h"
#include "tools/ini/key_names.h"
#include "tools/install/install_words.h"
#include "tools/install/installation.h"
#include "tools/model/settings_model.h"
#include "tools/model/sample_restart.h"
#include "tools/system/console.h"
#include "tools/system/files.h"
#include "tools/system/module_view.h"
#include "tools/system/save_hold.h"
#include "tools/system/system_errors.h"

namespace veltrane {
namespace {

const char *const Usage = "usage: veltrane-check [--set KEY=VALUE]... [PATH]\n"
                          "       veltrane-check --fix [--yes] [PATH]\n"
                          "       veltrane-check --sample [PATH]\n"
                          "       veltrane-check --keys\n"
                          "Checks a Veltrane.ini the way Veltrane reads it: names every line Veltrane\n"
                          "will ignore, read differently or refuse, then shows the settings\n"
                          "it will use. First it checks the installation around the file: the game,\n"
                          "the ASI loader and every copy of Veltrane.asi. PATH may also be the game\n"
                          "folder (then the Veltrane.ini that Veltrane reads there is checked). Without\n"
                          "PATH it checks the Veltrane.ini beside veltrane-check on Windows, in the\n"
                          "current folder elsewhere.\n"
                          "\n"
                          "  --set KEY=VALUE  change one setting in the file, then check it. VALUE is a\n"
                          "                   key's name (F9, Page Up) or code for the hotkeys, 0 or 1\n"
                          "                   for the switches, 1 or 2 for MusicToSkip. Every other\n"
                          "                   byte of the file stays as it was. May be given often.\n"
                          "  --fix            put the installation right: shows each step (a move of\n"
                          "                   Veltrane's own files: a copy where the loader looks, every\n"
                          "                   other copy to the Recycle Bin, the Veltrane.ini you edit\n"
                          "                   beside the copy that runs), asks, does it, then checks\n"
                          "                   again. A step that fails takes back the steps before it.\n"
                          "                   To undo, restore the files from the Recycle Bin and move\n"
                          "                   the moved ones back, as the steps name them.\n"
                          "  --yes            with --fix: do it without asking\n"
                          "  --sample         start again from the Veltrane.ini that comes with\n"
                          "                   Veltrane: writes it in place of the file, then checks it.\n"
                          "                   The file as it was is kept beside it as Veltrane.ini.old\n"
                          "                   (or .old2, .old3, ... where that name is taken).\n"
                          "  --keys           list the key names --set knows, with their codes\n"
                          "  --version        show the version of veltrane-check\n"
                          "  --help           show this text\n"
                          "\n"
                          "Exit status: 0 Veltrane will load, reads the file, and every line does\n"
                          "what it seems; 1 Veltrane will not load in this game (no loader, not the\n"
                          "supported game, no whole 32-bit Veltrane.asi where the loader looks) or\n"
                          "refuses this file; 3 it will load, but something does not do what it\n"
                          "seems: in the file, the file cannot be read, Veltrane cannot read the file\n"
                          "from its folder, no copy of Veltrane reads it, or Veltrane will load more\n"
                          "than once; 2 a wrong command line, --set could not change the file (which\n"
                          "is then left as it was), or the output could not be written; 4 --set\n"
                          "or --sample changed the file, but the output could not be written.\n";

bool hasExtension(const std::filesystem::path &path, const char *wanted)
{
    std::string extension = tool::displayPath(path.extension());
    for (char &c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == wanted;
}

void printKeys(std::ostream &out)
{
    const auto keys = namedKeys();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        char cell[40];
        std::snprintf(cell, sizeof cell, "%-19s%3d", keys[i].first.c_str(), static_cast<int>(keys[i].second));
        out << cell << ((i % 3 == 2 || i + 1 == keys.size()) ? "\n" : "    ");
    }
    out << wrapped("A number is taken as a code, so for the digit keys write 48 to 57.", 0);
}

int usageError(std::ostream &out, const std::string &message)
{
    out << wrapped(message, 0) << "Run veltrane-check --help for how to use it.\n";
    return UsageError;
}

// Saves that found the file changed by another save start again from it:
// a few rounds, then the edits are refused with the reason.
constexpr int EditRounds = 5;

// The command was right; the file could not take it.
int refused(std::ostream &out, const std::string &message)
{
    out << wrapped(message, 0);
    return UsageError;
}

// Reads the file into model and makes the edits there, or says why not.
int loadAndEdit(std::ostream &out, SettingsModel &model, const std::filesystem::path &path,
                const std::vector<SettingEdit> &edits, const FileSteps &steps)
{
    std::string why;
    if (!model.load(path, why, steps))
        return refused(out, why + " Nothing was written.");
    if (looksLikeUtf16(model.bytes()))
        return refused(out, "The file is saved as UTF-16; save it as ANSI or UTF-8 first. Nothing was written.");
    for (const SettingEdit &edit : edits)
        if (!model.set(edit.setting->key, edit.value, why))
            return usageError(out, why + " Nothing was written.");
    return LoadsCleanly;
}

int applyEdits(std::ostream &out, SettingsModel &model, const std::filesystem::path &path,
               const std::vector<SettingEdit> &edits, const FileSteps &steps, bool &changed)
{
    std::string why;
    const std::string shown = tool::displayPath(path);
    // Held from before the first read to the end: no other save reads or
    // writes the file between this one's read and its write, whatever name
    // it takes to the file.
    tool::SaveLock hold;
    if (const std::error_code failed = holdForSaving(path, steps, hold, why)) {
        // A file no save could take says so in its own words (a folder, a pipe, no read permission).
        std::string unread;
        if (failed != std::errc::device_or_resource_busy && !model.load(path, unread, steps))
            return refused(out, unread + " Nothing was written.");
        return refused(out, "Cannot change " + shown + ": " + why + ". The file was left as it was.");
    }
    const FileSteps held = underHold(steps);
    SaveOutcome saved = SaveOutcome::ChangedOnDisk;
    bool existed = false;
    // A program that takes no hold (an editor) may still save meanwhile: its
    // save is kept, and the edits are made again on what it wrote.
    for (int round = 0; round < EditRounds && saved == SaveOutcome::ChangedOnDisk; ++round) {
        if (const int status = loadAndEdit(out, model, path, edits, held); status != LoadsCleanly)
            return status;
        existed = model.existsOnDisk();
        // The check that follows says when the module still refuses the file.
        saved = model.save(held, false, UnloadableBytes::Write, why);
    }
    if (saved != SaveOutcome::Saved && saved != SaveOutcome::NothingToSave) {
        std::string message =
            "Cannot " + std::string(existed ? "change " : "make ") + shown + ": " + why + ".";
        if (model.leftoverHoldsOldContent())
            message += " The file is not as it was: copy its old content back from the file named above.";
        else if (!model.leftover().empty())
            message += existed ? " The file itself is unchanged, but the new file beside it stays." : "";
        else
            message += existed ? " The file was left as it was." : " Nothing was written.";
        if (saved == SaveOutcome::ChangedOnDisk)
            message += " Other programs saved it " + std::to_string(EditRounds) +
                       " times while this one tried to: run the command again when they are done.";
        if (saved == SaveOutcome::NeedsAdministrator && tool::administratorMayHelp())
            message +=
                " To change it, run veltrane-check from an administrator console: right-click Command "
                "Prompt (or Terminal), choose \"Run as administrator\", and give the same command there.";
        return refused(out, message);
    }
    changed = saved == SaveOutcome::Saved;
    if (!existed)
        out << wrapped("Made " + shown + ", as there was no such file.", 0);
    for (const SettingEdit &edit : edits)
        out << "Set " << edit.setting->key << " = " << edit.value
            << (std::string_view(edit.setting->section) == "KeysConfig"
                    ? " (" + virtualKeyName(edit.value) + ")"
                    : std::string())
            << "\n";
    return LoadsCleanly;
}

} // namespace

int statusAfterReport(int status, bool written, bool changedFile)
{
    if (written)
        return status;
    return changedFile ? ChangedButNotReported : UsageError;
}

int exitStatusWith(int status, const Installation &installation)
{
    if (installation.state == InstallState::WillNotLoad || status == RefusesToLoad)
        return RefusesToLoad;
    const bool misleads =
        std::any_of(installation.findings.begin(), installation.findings.end(),
                    [](const InstallFinding &f) { return f.severity == InstallSeverity::Misleads; });
    return misleads || installation.state == InstallState::LoadsMoreThanOnce ? LoadsWithFindings : status;
}

namespace {

// The check of the file in model, as read or just saved.
int check(std::ostream &out, const SettingsModel &model, const Installation &installation)
{
    const std::string shown = tool::displayPath(model.path());
    if (!model.existsOnDisk()) {
        // The path on a line of its own: wrapping never splits the sentence after it.
        out << wrapped("No file Veltrane could read at " + shown + ".", 0)
            << wrapped("Veltrane will use every default.", 0);
        printSettings(out, IniDocument());
        return LoadsCleanly;
    }
    out << wrapped("Checking " + shown, 0) << "\n";
    const Analysis &analysis = model.analysis();
    if (!analysis.findings.empty()) {
        printFindings(out, analysis);
        out << "\n";
    }
    // From a folder it cannot read from, the module finds no file: the
    // table shows what it will then use, not what the file would give.
    const bool unreachable =
        std::any_of(analysis.findings.begin(), analysis.findings.end(),
                    [](const Finding &f) { return f.kind == FindingKind::UnreachableFolder; });
    if (unreachable) {
        out << wrapped("The settings Veltrane will use: every default, as it will not find this file from "
                       "its folder (above).",
                       0);
        printSettings(out, IniDocument());
    } else {
        // Where Windows shows the game a VirtualStore copy, this file's values are not what it plays with.
        const bool copy =
            std::any_of(analysis.findings.begin(), analysis.findings.end(),
                        [](const Finding &f) { return f.kind == FindingKind::VirtualStoreCopy; });
        out << (copy ? wrapped("The settings of this file; the game reads the copy named above instead:", 0)
                     : "The settings Veltrane will use:\n");
        printSettings(out, model.document());
    }
    out << "\n";
    printVerdict(out, analysis, installation);
    return analysis.refusesToLoad ? RefusesToLoad : analysis.total() ? LoadsWithFindings : LoadsCleanly;
}

// A file that is there but cannot be read is no missing file: what the
// module then does depends on whether the game can read it.
int unreadable(std::ostream &out, const std::string &why)
{
    out << wrapped(why, 0)
        << wrapped("If the game cannot read it either, Veltrane uses every default and none of the file's "
                   "settings.",
                   0)
        << wrapped(
               "Fix: make it a plain file that can be read (give it read permission, or close the program "
               "that holds it), then check again.",
               0);
    return LoadsWithFindings;
}

} // namespace

int runCheckTool(const std::vector<std::string> &arguments, std::ostream &out, const FileSteps &steps)
{
    bool changed = false;
    return runCheckTool(arguments, out, steps, FixHooks{}, changed);
}

int runCheckTool(const std::vector<std::string> &arguments, std::ostream &out, const FileSteps &steps,
                 const FixHooks &fixHooks, bool &changedFile)
{
    changedFile = false;
    std::vector<SettingEdit> edits;
    std::optional<std::string> given;
    bool fix = false, yes = false, sample = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (argument == "--help" || argument == "-h" || argument == "/?") {
            out << Usage;
            return LoadsCleanly;
        }
        if (argument == "--version") {
            out << "veltrane-check " << VELTRANE_VERSION << "\n";
            return LoadsCleanly;
        }
        if (argument == "--keys") {
            printKeys(out);
            return LoadsCleanly;
        }
        if (argument == "--set" || argument.rfind("--set=", 0) == 0) {
            if (argument == "--set" && i + 1 == arguments.size())
                return usageError(out, "--set needs KEY=VALUE after it, such as --set RainModeKey=F9.");
            const std::string request = argument == "--set" ? arguments[++i] : argument.substr(6);
            std::string why;
            const std::optional<SettingEdit> edit = parseEditRequest(request, why);
            if (!edit)
                return usageError(out, why + " Nothing was written.");
            edits.push_back(*edit);
            continue;
        }
        if (argument == "--sample") {
            sample = true;
            continue;
        }
        if (argument == "--fix" || argument == "--yes") {
            (argument == "--fix" ? fix : yes) = true;
            continue;
        }
        if (argument.size() > 1 && argument[0] == '-' && argument[1] == '-')
            return usageError(out, "There is no option " + argument + ".");
        if (given)
            return usageError(out, "Give one file to check, not two.");
        given = argument;
    }
    if (yes && !fix)
        return usageError(out, "--yes goes with --fix, which it lets act without asking.");
    if (fix && !edits.empty())
        return usageError(out, "Give --fix or --set, not both: put the installation right first, then set.");
    if (sample && (fix || !edits.empty()))
        return usageError(out, "Give --sample alone: it writes the whole file, which --fix and --set then change.");
    const std::filesystem::path argument = given ? tool::pathFromArgument(*given) : tool::defaultIniPath();
    // A game folder or a Veltrane.asi stands for the file Veltrane reads there.
    std::filesystem::path path = argument;
    Installation installation;
    // A folder named like the file is no game folder: the check says it is no file.
    if (tool::examinePath(argument).kind == tool::PathTarget::Kind::Folder &&
        !hasExtension(argument, ".ini")) {
        installation = readInstallation(argument, {}, systemWine());
        path = installation.iniRead.empty() ? argument / "Veltrane.ini" : installation.iniRead;
    } else {
        if (hasExtension(argument, ".asi"))
            path = argument.parent_path() / "Veltrane.ini";
        installation = readInstallation(argument, path, systemWine());
    }
    // --fix shows the installation before its plan, and again only once it changed.
    if (!fix || repairFirst(out, installation, path, yes, fixHooks))
        printInstallation(out, installation);
    // The installation's say on the status, and its one line at the end.
    const auto withInstallation = [&](int status) {
        status = exitStatusWith(status, installation);
        if (installation.state != InstallState::NoGame)
            out << wrapped(installationLine(installation), 0);
        return status;
    };
    if (sample) {
        const std::filesystem::path kept = keptCopyPath(path, [](const std::filesystem::path &name) {
            std::error_code looked;
            return std::filesystem::exists(name, looked) || looked;
        });
        const bool existed = std::filesystem::exists(path);
        std::string why;
        if (!startAgainFromSample(path, kept, steps, why))
            return refused(out, "The sample was not written, and the file was left as it was. " + asSentence(why));
        changedFile = true;
        out << wrapped("Wrote the Veltrane.ini that comes with Veltrane to " + tool::displayPath(path) +
                           (existed ? "; the file as it was is kept as " + tool::displayPath(kept) + "." : "."),
                       0)
            << "\n";
    }
    SettingsModel model;
    // The check after --set is of the bytes just saved, in the same model: the file is read once.
    if (!edits.empty()) {
        if (const int status = applyEdits(out, model, path, edits, steps, changedFile); status != LoadsCleanly)
            return status;
        out << "\n";
        return withInstallation(check(out, model, installation));
    }
    std::string why;
    bool loaded = false;
    {
        // A save still running is waited for, so the check reads the file
        // whole (one written in place is cut until it ends) and never takes
        // its new file for one an interrupted save left. A check goes on
        // without the hold.
        tool::SaveLock hold;
        holdForSaving(path, steps, hold, why);
        loaded = model.load(path, why, steps);
    }
    if (!loaded)
        return withInstallation(unreadable(out, why));
    return withInstallation(check(out, model, installation));
}

} // namespace veltrane
