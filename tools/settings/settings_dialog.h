// The settings window's one dialog, shared by the files that make it up:
// what it shows (window_view), the file it follows (window_file), the
// questions it asks (window_questions) and its commands and message loop
// (settings_window). One window per process.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "tools/install/installation.h"
#include "tools/model/settings_model.h"
#include "tools/repair/repair_run.h"
#include "tools/settings/folder_watch.h"
#include "tools/settings/installation_read.h"
#include "tools/settings/key_capture.h"
#include "tools/settings/save_flow.h"
#include "tools/settings/settings_text.h"
#include "tools/settings/win32.h"
#include "tools/settings/window_scaling.h"

namespace veltrane::gui {

// Sent to the dialog to look at the file on disk once nothing else is going on.
constexpr UINT CheckDisk = WM_APP + 1;
// Sent to the dialog once Windows has scaled it to another screen's DPI.
constexpr UINT LayOutAgain = WM_APP + 2;
// Sent by the thread that read the installation, with what it read.
constexpr UINT InstallationReadDone = WM_APP + 3;

struct Window {
    SettingsModel *model = nullptr;
    HWND dialog = nullptr;
    HWND tooltips = nullptr;
    int capturingRow = -1; ///< the hotkey row waiting for a key, or -1
    KeyCapture capture;    ///< its wait, and the release of the key it took
    std::wstring note;     ///< what the last action did, shown before the verdict
    std::optional<OneClickFix> fix;
    // The installation around the file, read again when another file is
    // loaded or what it was read from changes.
    Installation installation;
    std::filesystem::path installationOf; ///< the file it was read for; empty before the first read
    std::string installationFrom;         ///< installationStamp when it was read
    bool readingInstallation = false;     ///< a read is on its way
    bool readInstallationAgain = false;   ///< asked for meanwhile: read again when it comes
    RepairPlan plan;                      ///< the repair of the installation read, if it has steps
    /// The last repair, while Undo can take it back: until the window closes or another repair.
    std::optional<RepairRecord> undoable;
    /// undoable was made by the copy with administrator rights: its Undo goes there at once, as the
    /// window's own would be refused (and its record holds no bytes to write a recycled file back from).
    bool undoAsAdministrator = false;
    std::size_t findingsColumns = 0;      ///< the width the findings were last broken for
    // The VirtualStore copy the game reads, offered when there is no fix.
    std::optional<std::filesystem::path> copy;
    int asking = 0;     ///< boxes open: the file is looked at again once they close
    FileStamp seen;     ///< the file on disk when last looked at
    FileStamp keptOver; ///< a change on disk the player chose to keep their changes over
    FolderWatch watch;
    WindowScaling scaling;
};
extern Window window;

// window_view.cpp
void setText(int id, const std::string &text);
void makeTooltips();
/// The findings broken for the list's width as it is now.
void showFindings();
/// Breaks the findings again if the list's width changed.
void showFindingsIfWidthChanged();
/// Every control after a change.
void refresh();

// window_questions.cpp
/// A box with buttons; the file is looked at again once it is gone.
int ask(const std::wstring &text, UINT buttons);
enum class ChangeChoice { LoadTheirs, KeepBoth, KeepMine };
/// Changes here not saved yet, and the file changed on disk: which of the two stays, or both.
ChangeChoice askAboutChange();
/// Save's questions, asked over the dialog.
SaveQuestions saveQuestions();
/// A yes-or-no question before the repair or its Undo; true for yes.
bool askToRepair(const std::string &question);
/// Tells how a repair or its Undo ended, when it did not go as asked.
void tellRepairFailed(const std::string &note);

// window_file.cpp
/// Starts following the model's file, as it is on disk now.
void watchFolder();
void followInstallation();
void installationRead(std::unique_ptr<InstallationRead> read);
void checkFile();
void checkDisk();
/// Shows another file in the window (its findings, or why it cannot be read).
void showFile(const std::filesystem::path &path);
/// The file back to the sample, after asking, the file as it is kept beside it.
void backToSample();
/// Opens the window's file where a repair moved it; false, with the reason, when it cannot.
bool followMovedFile(const std::filesystem::path &to, std::string &error);
/// The installation around the window's file read now, on this thread, with its repair.
void readInstallationNow();

// window_repair.cpp
/// Put it right, or Undo after it: asked, made, and the installation read again.
void repairOrUndo();

// settings_window.cpp
/// Save, with its questions; true when the file on disk now holds what the window shows.
bool save();
/// A hotkey row no longer waits for its key.
void endWait();

} // namespace veltrane::gui
