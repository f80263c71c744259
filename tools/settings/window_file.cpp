// How the settings window follows its file and the installation around it:
// a change on disk loaded or asked about, a file gone, another file shown.
#include "tools/model/sample_restart.h"
#include "tools/settings/keep_both.h"
#include "tools/settings/settings_dialog.h"
#include "tools/settings/settings_open.h"
#include "tools/settings/settings_window.h"
#include "tools/system/console.h"

namespace veltrane::gui {
namespace {

void load(SettingsModel &&model)
{
    // Another file's installation is not this one's: nothing is said of it until it is read.
    if (model.path() != window.installationOf) {
        window.installation = Installation{};
        window.installationOf.clear();
    }
    *window.model = std::move(model);
    followInstallation();
    endWait();
    watchFolder();
}

// Reads the file again; false, with the reason shown, when it cannot be read.
bool reload()
{
    SettingsModel fresh;
    std::string error;
    if (!fresh.load(window.model->path(), error)) {
        window.note = L"The file changed on disk and cannot be read now: " + widened(error);
        return false;
    }
    load(std::move(fresh));
    return true;
}

// The window's changes made again on the file as it is now, as
// veltrane-check --set makes them; false, with the reason, when one cannot be.
bool keepBothNow()
{
    SettingsModel onDisk;
    std::string error;
    if (!onDisk.load(window.model->path(), error) || !keepBoth(*window.model, onDisk, error)) {
        window.note = widened(keepBothFailedNote(error));
        return false;
    }
    window.note = widened(keptBothNote());
    load(std::move(onDisk));
    return true;
}

} // namespace

// Starts following the model's file, as it is on disk now.
void watchFolder()
{
    window.watch.start(window.model->path());
    window.seen = stampOf(window.model->path());
    window.keptOver = {};
}

// Reads the installation around the model's file again on its own thread,
// unless a look at the folders it was read from finds them as they were
// (the look costs a few folder listings; a read opens every program and
// plug-in there). One read at a time: one asked for meanwhile follows it.
void followInstallation()
{
    if (window.readingInstallation) {
        window.readInstallationAgain = true;
        return;
    }
    window.readingInstallation =
        startInstallationRead(window.dialog, InstallationReadDone, window.model->path(), window.installation,
                              window.installationOf, window.installationFrom);
}

// What the thread read: taken where it is still the window's file, and
// nothing was read since that it would undo (a repair's own read, made
// meanwhile: the read asked for then follows).
void installationRead(std::unique_ptr<InstallationRead> read)
{
    window.readingInstallation = false;
    if (read->changed && read->file == window.model->path() && !window.readInstallationAgain) {
        window.installation = std::move(read->installation);
        window.installationOf = read->file;
        window.installationFrom = std::move(read->stamp);
        window.plan = planRepair(window.installation, systemWine());
        refresh();
        // Its findings come first in the list, and are read in full where the screen has room.
        window.scaling.growForFindings(window.dialog);
    }
    if (window.readInstallationAgain || read->file != window.model->path()) {
        window.readInstallationAgain = false;
        followInstallation();
    }
}

// The findings always match the file: a change on disk is loaded at once
// when nothing here is unsaved, and asked about otherwise (once per change).
void checkFile()
{
    if (window.asking || !window.dialog)
        return;
    const FileStamp now = stampOf(window.model->path());
    // The folder may be back (the stick put in again), or the file gone.
    window.watch.follow(now);
    if (now == window.seen)
        return;
    // The line beside Save says whether the file and its folder are there.
    const bool cameOrWent = now.exists != window.seen.exists || now.folderExists != window.seen.folderExists;
    window.seen = now;
    // A missing file's stamp is the empty one, which keptOver also is when nothing was kept over.
    if ((now.exists && now == window.keptOver) || !window.model->changedOnDisk()) {
        if (cameOrWent)
            refresh();
        return;
    }
    // A file gone from disk is not the player's edit: Save writes it again.
    if (!now.exists) {
        window.note.clear(); // the status line says it
    } else if (!window.model->modified()) {
        if (reload())
            window.note = L"Loaded again: the file changed on disk.";
    } else {
        switch (askAboutChange()) {
        case ChangeChoice::LoadTheirs:
            if (reload())
                window.note = L"Loaded again: the file changed on disk; the changes made here are gone.";
            break;
        case ChangeChoice::KeepBoth:
            // What could not be made again stays as it is here, the note saying why.
            if (!keepBothNow())
                window.keptOver = now;
            break;
        case ChangeChoice::KeepMine:
            window.keptOver = now;
            window.note = L"Kept the changes made here; the file on disk differs.";
            break;
        }
    }
    refresh();
}

// Back in the window (from Explorer, Notepad or a box): the file, and the
// installation around it as it is now (a copy deleted, a loader put in).
// The installation is looked at here only, not at each change in the
// file's folder, which another program may be busy changing (a game's log,
// Explorer deleting): a listing then is work for nothing, and may get in
// that program's way.
void checkDisk()
{
    if (window.asking || !window.dialog)
        return;
    followInstallation();
    checkFile();
}

// The window's file moved by a repair (or its Undo), saved before it: the
// window opens it where it is now. False, with the reason, when it cannot.
bool followMovedFile(const std::filesystem::path &to, std::string &error)
{
    SettingsModel moved;
    if (!moved.load(to, error))
        return false;
    load(std::move(moved));
    return true;
}

// Made on this thread where the window must show what a change of its own
// made before anything else happens (a repair), not a moment later.
void readInstallationNow()
{
    const WineFacts wine = systemWine();
    window.installation = readInstallation(window.model->path(), window.model->path(), wine);
    window.installationOf = window.model->path();
    window.installationFrom = installationReadStamp(window.installation, wine);
    window.plan = planRepair(window.installation, wine);
    // A read on its way began before this one: what it brings is older.
    if (window.readingInstallation)
        window.readInstallationAgain = true;
}

// Shows another file in the window (its findings, or why it cannot be read).
void showFile(const std::filesystem::path &path)
{
    SettingsModel other;
    if (openSettingsFile(window.dialog, path, other))
        load(std::move(other));
    window.note.clear();
    refresh();
}

// The file no one wrote by hand back to the sample, once the player said
// yes to the question naming where the file as it is now is kept.
void backToSample()
{
    const std::filesystem::path &path = window.model->path();
    const std::filesystem::path kept = keptCopyPath(path, [](const std::filesystem::path &name) {
        std::error_code looked;
        return std::filesystem::exists(name, looked) || looked;
    });
    std::string question = sampleQuestion(tool::displayPath(path), tool::displayPath(kept));
    if (window.model->modified())
        question += " The changes made here are not kept.";
    if (ask(widened(question), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    std::string error;
    SettingsModel fresh;
    if (!startAgainFromSample(path, kept, realFileSteps(), error)) {
        window.note = L"The file is as it was, as the sample could not be written. " + widened(sentence(error));
    } else if (!fresh.load(path, error)) {
        window.note = widened(sentence(error));
    } else {
        load(std::move(fresh));
        window.note = widened(sampleDoneNote(tool::displayPath(kept)));
    }
    refresh();
}

} // namespace veltrane::gui
