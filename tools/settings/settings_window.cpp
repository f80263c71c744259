#include "tools/settings/settings_window.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "tools/elevated/elevated_save.h"
#include "tools/install/install_words.h"
#include "tools/settings/installation_read.h"
#include "tools/settings/key_capture.h"
#include "tools/settings/settings_ids.h"
#include "tools/settings/settings_open.h"
#include "tools/settings/settings_text.h"
#include "tools/settings/window_layout.h"
#include "tools/system/safe_replace.h"

namespace veltrane::gui {
namespace {

// Sent to the dialog to look at the file on disk once nothing else is going on.
constexpr UINT CheckDisk = WM_APP + 1;
// The findings list never gets shorter than this, in dialog units.
constexpr int MinimumFindingsHeight = 30;

// What the window knows of the file on disk, to tell a change from none
// without reading it.
struct Stamp {
    bool exists = false;
    ULONGLONG size = 0;
    FILETIME written{};
    bool operator==(const Stamp &other) const
    {
        return exists == other.exists && size == other.size && CompareFileTime(&written, &other.written) == 0;
    }
};

Stamp stampOf(const std::filesystem::path &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return {};
    return {true, (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow, data.ftLastWriteTime};
}

// A control that follows the window's right or bottom edge, or grows with it.
struct Anchor {
    int id;
    Anchoring anchoring;
    Box start{}; ///< in client coordinates, as laid out by the template at the first scaling
};

// Sent to the dialog once Windows has scaled it to another screen's DPI.
constexpr UINT LayOutAgain = WM_APP + 2;
// Sent by the thread that read the installation, with what it read.
constexpr UINT InstallationReadDone = WM_APP + 3;

// Maximised or widened, the boxes of the rows widen with the window (the
// shared-key notes taking the room), the music choice keeps to the right.
std::vector<Anchor> startAnchors()
{
    const Anchoring follow{true, false, false, false}, widen{false, false, true, false};
    std::vector<Anchor> anchors{
        {IDC_PATH, widen},
        {IDC_OPEN, follow},
        {IDC_HOTKEY_GROUP, widen},
        {IDC_SWITCH_GROUP, widen},
        {IDC_MUSIC_GROUP, follow},
        {IDC_MUSIC_LICENSED, follow},
        {IDC_MUSIC_CANYON, follow},
        {IDC_MUSIC_NONE, follow},
        {IDC_MUSIC_NOTE, follow},
        {IDC_EDIT_FILE, follow},
        {IDC_INSTALLATION, widen},
        {IDC_SHOW_IN_FOLDER, follow},
        {IDC_FINDINGS, {false, false, true, true}},
        {IDC_STATUS, {false, true, true, false}},
        {IDOK, {true, true, false, false}},
        {IDCANCEL, {true, true, false, false}},
    };
    for (int i = 0; i < 8; ++i)
        anchors.push_back({IDC_HOTKEY_SHARED + i, widen});
    return anchors;
}

// The window's DPI: that of its screen under per-monitor awareness. The
// call came with Windows 10 (1607); before it the system's DPI is everyone's.
int dpiOf(HWND window)
{
    using GetDpi = UINT(WINAPI *)(HWND);
    static const auto getDpi = reinterpret_cast<GetDpi>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpi)
        if (const UINT dpi = getDpi(window))
            return static_cast<int>(dpi);
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

// One window per process: the message loop and the dialog procedure share it.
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
    std::size_t findingsColumns = 0;      ///< the width the findings were last broken for
    // The VirtualStore copy the game reads, offered when there is no fix.
    std::optional<std::filesystem::path> copy;
    int asking = 0; ///< boxes open: the file is looked at again once they close
    Stamp seen;     ///< the file on disk when last looked at
    Stamp keptOver; ///< a change on disk the player chose to keep their changes over
    HANDLE folderWatch = INVALID_HANDLE_VALUE;
    std::filesystem::path watchedFolder; ///< where the file really lies, links followed
    SIZE startClient{};
    int startDpi = 96;    ///< the scaling the template was first laid out at
    POINT minimumTrack{}; ///< at startDpi
    std::vector<Anchor> anchors = startAnchors();
};
Window window;

bool isUtf16(const Analysis &analysis)
{
    return std::any_of(analysis.findings.begin(), analysis.findings.end(),
                       [](const Finding &finding) { return finding.kind == FindingKind::Utf16; });
}

void setText(int id, const std::string &text)
{
    SetDlgItemTextW(window.dialog, id, widened(text).c_str());
}

void setTooltip(int id, const std::string &text)
{
    std::wstring wide = widened(text);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = window.dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(window.dialog, id));
    tool.lpszText = wide.data();
    SendMessageW(window.tooltips, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// How many characters of the list's font fit on one of its lines, a little
// short of the average so that a line of wide letters still fits: the
// findings are broken there, each line indented, before the edit control
// would break them without.
std::size_t findingsColumns()
{
    HWND list = GetDlgItem(window.dialog, IDC_FINDINGS);
    RECT area;
    HDC context = GetDC(list);
    if (!context || !GetClientRect(list, &area)) {
        if (context)
            ReleaseDC(list, context);
        return 0;
    }
    const HGDIOBJ before =
        SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
    const wchar_t sample[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    SIZE extent{};
    GetTextExtentPoint32W(context, sample, 52, &extent);
    SelectObject(context, before);
    ReleaseDC(list, context);
    const LONG margins =
        LOWORD(SendMessageW(list, EM_GETMARGINS, 0, 0)) + HIWORD(SendMessageW(list, EM_GETMARGINS, 0, 0));
    const LONG width = area.right - area.left - margins;
    if (extent.cx <= 0 || width <= 0)
        return 0;
    return static_cast<std::size_t>(width * 52 / extent.cx * 9 / 10);
}

// The list below the controls: the installation's findings, then the file's,
// broken for the list's width as it is now.
void showFindings()
{
    window.findingsColumns = findingsColumns();
    setText(IDC_FINDINGS, findingsList(*window.model, window.installationOf.empty() ? nullptr : &window.installation,
                                       window.findingsColumns));
}

void refresh()
{
    const SettingsModel &model = *window.model;
    const auto shared = model.sharedHotkeys();
    for (std::size_t row = 0; row < hotkeyRows.size(); ++row) {
        const int i = static_cast<int>(row);
        const bool capturing = window.capturingRow == i;
        setText(IDC_HOTKEY_TEXT + i,
                capturing ? "press a key (Esc: keep)" : hotkeyText(model.setting(hotkeyRows[row].key)));
        setText(IDC_HOTKEY_SHARED + i, sharedMarker(shared, hotkeyRows[row].key));
        setTooltip(IDC_HOTKEY_SHARED + i, sharedDetail(shared, hotkeyRows[row].key));
    }
    for (std::size_t row = 0; row < switchRows.size(); ++row) {
        const SettingState state = model.setting(switchRows[row].key);
        const std::string note = valueNote(state);
        const int id = IDC_SWITCH + static_cast<int>(row);
        setText(id, std::string(switchRows[row].label) + (note.empty() ? "" : "  (" + note + ")"));
        CheckDlgButton(window.dialog, id, state.value == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    const SettingState music = model.setting("MusicToSkip");
    CheckDlgButton(window.dialog, IDC_MUSIC_LICENSED, music.value == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(window.dialog, IDC_MUSIC_CANYON, music.value == 2 ? BST_CHECKED : BST_UNCHECKED);
    // Any readable value but 1 and 2 makes the music key do nothing.
    CheckDlgButton(window.dialog, IDC_MUSIC_NONE,
                   music.value && *music.value != 1 && *music.value != 2 ? BST_CHECKED : BST_UNCHECKED);
    setText(IDC_MUSIC_NOTE, valueNote(music));
    showFindings();
    setText(IDC_INSTALLATION, window.installationOf.empty() ? "Looking at the installation around the file..."
                                                            : installationLine(window.installation));

    window.fix = oneClickFix(model.analysis());
    // Where the game reads a VirtualStore copy, the same button opens that copy.
    const auto &findings = model.analysis().findings;
    window.copy.reset();
    if (!window.fix && std::any_of(findings.begin(), findings.end(), [](const Finding &finding) {
            return finding.kind == FindingKind::VirtualStoreCopy;
        }))
        window.copy = tool::virtualStoreCopy(model.path());
    HWND fixButton = GetDlgItem(window.dialog, IDC_FIX);
    if (window.fix)
        setText(IDC_FIX, window.fix->label);
    else if (window.copy)
        setText(IDC_FIX, "&Use the copy the game reads");
    // The focus never stays on a button that goes away; after a fix the next
    // step is to save (the findings list would take it with all its text selected).
    if (!window.fix && !window.copy && GetFocus() == fixButton)
        SendMessageW(window.dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(window.dialog, IDOK)),
                     TRUE);
    ShowWindow(fixButton, window.fix || window.copy ? SW_SHOWNA : SW_HIDE);

    // A UTF-16 file is shown but not edited: the edit would lose its text.
    const bool editable = !isUtf16(model.analysis());
    for (int i = 0; i < static_cast<int>(hotkeyRows.size()); ++i) {
        EnableWindow(GetDlgItem(window.dialog, IDC_HOTKEY_CHANGE + i), editable);
        EnableWindow(GetDlgItem(window.dialog, IDC_HOTKEY_DEFAULT + i), editable);
    }
    for (int id : {IDC_SWITCH, IDC_SWITCH + 1, IDC_SWITCH + 2, IDC_SWITCH + 3, IDC_MUSIC_LICENSED,
                   IDC_MUSIC_CANYON, IDC_MUSIC_NONE, IDOK})
        EnableWindow(GetDlgItem(window.dialog, id), editable);

    std::wstring status = window.note;
    if (!status.empty())
        status += L" ";
    // Deleted behind the window's back: no verdict on a file the game cannot read.
    status += widened(statusVerdict(model, window.installationOf.empty() ? nullptr : &window.installation,
                                    model.existsOnDisk() && !window.seen.exists));
    // A note that says so already ("Not saved.") is not said twice.
    if (model.modified() && window.note.rfind(L"Not saved", 0) != 0)
        status += L" Not saved yet.";
    SetDlgItemTextW(window.dialog, IDC_STATUS, status.c_str());
    SetDlgItemTextW(window.dialog, IDC_PATH, model.path().native().c_str());
    const std::wstring title =
        (model.modified() ? L"*" : L"") + model.path().filename().native() + L" - Veltrane settings";
    SetWindowTextW(window.dialog, title.c_str());
}

// A hotkey row no longer waits for its key.
void endWait()
{
    window.capturingRow = -1;
    window.capture.stop();
}

void showResult(bool done, const std::string &error)
{
    window.note = done ? L"" : widened(error);
    refresh();
}

void setValue(const std::string &key, std::int32_t value)
{
    std::string error;
    showResult(window.model->set(key, value, error), error);
}

// The file on disk is looked at again once the box is gone: a change made
// while it was open (or the activation it gives back) must not be missed.
int ask(const std::wstring &text, UINT buttons)
{
    ++window.asking;
    const int answer = MessageBoxW(window.dialog, text.c_str(), L"Veltrane settings", buttons);
    --window.asking;
    PostMessageW(window.dialog, CheckDisk, 0, 0);
    return answer;
}

std::wstring fileName()
{
    return window.model->path().filename().native();
}

// A question with command links, one per choice; the first is the default.
// Cancel (or Esc) gives cancelled.
int askChoice(const wchar_t *instruction, const std::wstring &content,
              const std::vector<TASKDIALOG_BUTTON> &choices, int cancelled, bool cancelButton)
{
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = window.dialog;
    config.dwFlags = TDF_USE_COMMAND_LINKS | TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = cancelButton ? TDCBF_CANCEL_BUTTON : 0;
    config.pszWindowTitle = L"Veltrane settings";
    config.pszMainInstruction = instruction;
    config.pszContent = content.c_str();
    config.cButtons = static_cast<UINT>(choices.size());
    config.pButtons = choices.data();
    config.nDefaultButton = choices.front().nButtonID;
    int pressed = cancelled;
    ++window.asking;
    if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr)))
        pressed = cancelled;
    --window.asking;
    PostMessageW(window.dialog, CheckDisk, 0, 0);
    return std::any_of(choices.begin(), choices.end(),
                       [&](const TASKDIALOG_BUTTON &choice) { return choice.nButtonID == pressed; })
               ? pressed
               : cancelled;
}

constexpr int LoadTheirs = 201;
constexpr int KeepMine = 202;
constexpr int AsAdministrator = 301;

// Changes here not saved yet, and the file changed on disk: the player says
// which of the two stays.
int askAboutChange()
{
    return askChoice(L"The file has changed on disk",
                     fileName() + L" has changed on disk, by another program or by hand, and this window has "
                                  L"changes that are not saved yet.",
                     {{LoadTheirs, L"&Load the file as it is now\nThe changes made here are lost"},
                      {KeepMine, L"&Keep the changes made here\nSave then asks before it replaces the file"}},
                     KeepMine, false);
}

// Windows refused the write for lack of rights: the same save, made by this
// program started as administrator, if the player wants it.
bool askForAdministrator()
{
    return askChoice(L"Saving here needs administrator rights",
                     L"Windows lets only an administrator change the files in " +
                         window.model->path().parent_path().native() +
                         L". This is usual for a game installed under Program Files.",
                     {{AsAdministrator, L"&Save as administrator\nWindows asks for an administrator's "
                                        L"permission, then the same changes are saved"}},
                     IDCANCEL, true) == AsAdministrator;
}

// True when the file on disk now holds what the window shows.
bool save()
{
    SettingsModel &model = *window.model;
    std::string error;
    SaveOutcome outcome = model.save(realFileSteps(), false, error);
    bool overwrite = false;
    if (outcome == SaveOutcome::ChangedOnDisk) {
        if (ask(fileName() +
                    L" has changed on disk since it was opened here, by another program or by hand.\n\n"
                    L"Replace it with what this window shows? The changes made to it outside this window are "
                    L"then lost.",
                MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES) {
            overwrite = true;
            outcome = model.save(realFileSteps(), true, error);
        } else { // the player has just chosen the changes made here
            window.seen = window.keptOver = stampOf(model.path());
        }
    }
    const bool offered = outcome == SaveOutcome::NeedsAdministrator;
    if (offered && askForAdministrator()) {
        // The elevated copy's write is this save, not a change to ask about.
        ++window.asking;
        outcome = saveAsAdministrator(window.dialog, model, error, overwrite);
        --window.asking;
    } else if (offered) {
        error.clear();
    }
    switch (outcome) {
    case SaveOutcome::Saved:
    case SaveOutcome::NothingToSave:
        window.note = outcome == SaveOutcome::Saved ? L"Saved." : L"Nothing to save.";
        window.seen = stampOf(model.path());
        refresh();
        return true;
    case SaveOutcome::ChangedOnDisk:
        // The administrator's copy found the file changed after all.
        if (offered)
            ask(L"Not saved: " + widened(error), MB_OK | MB_ICONWARNING);
        window.note = L"Not saved.";
        break;
    case SaveOutcome::WouldNotLoad:
        ask(L"Not saved: Veltrane would refuse to load this file and none of its settings would work, so "
            L"change "
            L"each value marked \"unreadable\" first (the list of findings names its row).",
            MB_OK | MB_ICONERROR);
        window.note = L"Not saved.";
        break;
    case SaveOutcome::NotUtf16Editable:
        ask(L"Not saved: this file is saved as UTF-16 (\"Unicode\"), which this window cannot edit without "
            L"losing "
            L"text, so open it with Edit in Notepad and save it with the encoding UTF-8 or ANSI.",
            MB_OK | MB_ICONERROR);
        window.note = L"Not saved.";
        break;
    case SaveOutcome::NeedsAdministrator:
        // Declined: the offer said it all.
        if (error.empty()) {
            window.note = L"Not saved: the folder needs administrator rights.";
            break;
        }
        [[fallthrough]];
    case SaveOutcome::WriteFailed:
    case SaveOutcome::ReadOnly:
    case SaveOutcome::InUse:
        // The reason is a sentence of its own: "Not saved: it is read-only: ..." read as a riddle.
        // A new file the save could not remove is named in error, and is there too.
        ask(L"Not saved. " + widened(sentence(error)) +
                (model.leftover().empty() ? L"\n\nThe file is as it was."
                                          : L"\n\nThe file itself is as it was, but not its folder."),
            MB_OK | MB_ICONERROR);
        window.note = L"Not saved.";
        break;
    case SaveOutcome::ElevationCancelled:
        window.note = L"Not saved: the administrator's permission was not given.";
        break;
    }
    refresh();
    return false;
}

// True when the window may let go of the model: saved, dropped or unchanged.
bool mayLeave()
{
    if (!window.model->modified())
        return true;
    switch (ask(L"Save the changes to " + fileName() + L"?", MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return save();
    case IDNO: return true;
    default: return false;
    }
}

void stopWatch()
{
    if (window.folderWatch != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(window.folderWatch);
    window.folderWatch = INVALID_HANDLE_VALUE;
}

// Watches the folder the model's file is really in: a link is followed, as
// the file changes where it lies. Nothing when that folder is gone.
void startWatch()
{
    stopWatch();
    const tool::PathTarget named = tool::examinePath(window.model->path());
    window.watchedFolder =
        (named.kind == tool::PathTarget::Kind::File ? named.file : window.model->path()).parent_path();
    window.folderWatch = FindFirstChangeNotificationW(window.watchedFolder.c_str(), FALSE,
                                                      FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE |
                                                          FILE_NOTIFY_CHANGE_LAST_WRITE);
}

// Starts following the model's file, as it is on disk now.
void watchFolder()
{
    startWatch();
    window.seen = stampOf(window.model->path());
    window.keptOver = {};
}

// After a signal of the watch: a folder that went away (a USB stick pulled,
// a share dropped) leaves a handle signalled for good, so the watch stops
// rather than spin; a look at the file follows either way.
void rearmWatch()
{
    if (!FindNextChangeNotification(window.folderWatch) ||
        GetFileAttributesW(window.watchedFolder.c_str()) == INVALID_FILE_ATTRIBUTES)
        stopWatch();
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

// What the thread read: taken where it is still the window's file.
void installationRead(std::unique_ptr<InstallationRead> read)
{
    window.readingInstallation = false;
    if (read->changed && read->file == window.model->path()) {
        window.installation = std::move(read->installation);
        window.installationOf = read->file;
        window.installationFrom = std::move(read->stamp);
        refresh();
    }
    if (window.readInstallationAgain || read->file != window.model->path()) {
        window.readInstallationAgain = false;
        followInstallation();
    }
}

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

// The findings always match the file: a change on disk is loaded at once
// when nothing here is unsaved, and asked about otherwise (once per change).
void checkFile()
{
    if (window.asking || !window.dialog)
        return;
    // The folder may be back (the stick put in again): follow it again.
    if (window.folderWatch == INVALID_HANDLE_VALUE)
        startWatch();
    const Stamp now = stampOf(window.model->path());
    if (now == window.seen)
        return;
    window.seen = now;
    // A missing file's stamp is the empty one, which keptOver also is when nothing was kept over.
    if ((now.exists && now == window.keptOver) || !window.model->changedOnDisk())
        return;
    // A file gone from disk is not the player's edit: Save writes it again.
    if (!now.exists) {
        window.note.clear(); // the status line says it
    } else if (!window.model->modified()) {
        if (reload())
            window.note = L"Loaded again: the file changed on disk.";
    } else if (askAboutChange() == LoadTheirs) {
        if (reload())
            window.note = L"Loaded again: the file changed on disk; the changes made here are gone.";
    } else {
        window.keptOver = now;
        window.note = L"Kept the changes made here; the file on disk differs.";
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

// Shows another file in the window (its findings, or why it cannot be read).
void showFile(const std::filesystem::path &path)
{
    SettingsModel other;
    if (openSettingsFile(window.dialog, path, other))
        load(std::move(other));
    window.note.clear();
    refresh();
}

void openAnother()
{
    if (!mayLeave())
        return;
    if (const auto picked = pickIniFile(window.dialog, window.model->path().parent_path()))
        showFile(*picked);
}

// Notepad for what only a text editor can fix; the window then follows the
// file as Notepad saves it.
void editInNotepad()
{
    const std::wstring parameters = L"\"" + window.model->path().native() + L"\"";
    // By its full path: a bare name is looked for in the current folder too.
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    const std::wstring notepad =
        (length && length < MAX_PATH ? std::wstring(folder) : L"C:\\Windows") + L"\\notepad.exe";
    const auto started = reinterpret_cast<INT_PTR>(
        ShellExecuteW(window.dialog, L"open", notepad.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL));
    window.note = started > 32 ? L"" : L"Notepad could not be started.";
    refresh();
}

void command(int id)
{
    // Any other control used while a hotkey waits for its key ends the wait.
    const int waiting = window.capturingRow;
    endWait();
    if (id >= IDC_HOTKEY_CHANGE && id < IDC_HOTKEY_CHANGE + static_cast<int>(hotkeyRows.size())) {
        window.capturingRow = id - IDC_HOTKEY_CHANGE;
        window.capture.start();
        window.note.clear();
        refresh();
    } else if (id >= IDC_HOTKEY_DEFAULT && id < IDC_HOTKEY_DEFAULT + static_cast<int>(hotkeyRows.size())) {
        std::string error;
        showResult(window.model->resetToDefault(hotkeyRows[id - IDC_HOTKEY_DEFAULT].key, error), error);
    } else if (id >= IDC_SWITCH && id < IDC_SWITCH + static_cast<int>(switchRows.size())) {
        setValue(switchRows[id - IDC_SWITCH].key,
                 IsDlgButtonChecked(window.dialog, id) == BST_CHECKED ? 1 : 0);
    } else if (id == IDC_MUSIC_LICENSED || id == IDC_MUSIC_CANYON || id == IDC_MUSIC_NONE) {
        setValue("MusicToSkip", id == IDC_MUSIC_LICENSED ? 1 : id == IDC_MUSIC_CANYON ? 2 : 0);
    } else if (id == IDC_FIX && window.fix) {
        setValue(window.fix->key, window.fix->value);
    } else if (id == IDC_FIX && window.copy) {
        if (mayLeave())
            showFile(*window.copy);
    } else if (id == IDC_EDIT_FILE) {
        editInNotepad();
    } else if (id == IDOK) {
        save();
    } else if (id == IDCANCEL) {
        if (mayLeave())
            DestroyWindow(window.dialog);
    } else if (id == IDC_OPEN) {
        openAnother();
    } else if (id == IDC_SHOW_IN_FOLDER) {
        // Only shows: no button of the window moves or deletes the player's files.
        tool::showInFolder(fileToShow(window.installation, window.model->path()));
    } else if (waiting >= 0) {
        refresh();
    }
}

// A keyboard message as the key capture reads it; the key under the scan
// code comes from the player's layout, left and right told apart.
KeyMessage keyMessageOf(const MSG &message)
{
    const auto flags = static_cast<std::uint32_t>(message.lParam);
    const UINT scan = (flags >> 16) & 0xFF;
    const UINT extended = (flags & (1u << 24)) ? 0xE000 : 0;
    const auto physical =
        static_cast<std::int32_t>(scan ? MapVirtualKeyW(scan | extended, MAPVK_VSC_TO_VK_EX) : 0);
    return {message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN,
            static_cast<std::int32_t>(message.wParam), flags, physical};
}

// The key a waiting hotkey takes: the next key pressed anywhere in the
// window, before the dialog manager can use it for Tab, Enter or a
// mnemonic, and its release, before Alt or F10 can open menu mode.
bool takeWaitingKey(const MSG &message)
{
    const UINT kind = message.message;
    if ((kind != WM_KEYDOWN && kind != WM_SYSKEYDOWN && kind != WM_KEYUP && kind != WM_SYSKEYUP) ||
        (message.hwnd != window.dialog && !IsChild(window.dialog, message.hwnd)))
        return false;
    const KeyMessage key = keyMessageOf(message);
    if (!window.capture.wants(key))
        return false;
    const int row = window.capturingRow;
    const CaptureDecision decision = window.capture.feed(key);
    if (decision.cancelled) {
        window.capturingRow = -1;
        window.note.clear();
        refresh();
    } else if (decision.taken && row >= 0) {
        window.capturingRow = -1;
        const std::string setting = hotkeyRows[static_cast<std::size_t>(row)].key;
        std::string error;
        const bool done = window.model->set(setting, *decision.taken, error);
        // Said now, at the press, while the player still knows which row it was.
        window.note = widened(done ? keyTakenNote(*window.model, setting) : error);
        refresh();
    }
    return decision.consumed;
}

bool isPushButton(HWND control)
{
    wchar_t className[16] = {};
    GetClassNameW(control, className, 16);
    const LONG_PTR type = GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
    return lstrcmpiW(className, L"Button") == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

// Enter presses the focused button, as everywhere in Windows, and saves
// from anywhere else (a tick box, a music choice, the findings).
bool takeEnter(const MSG &message)
{
    if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN || !IsChild(window.dialog, message.hwnd))
        return false;
    HWND focused = GetFocus();
    command(IsChild(window.dialog, focused) && isPushButton(focused) ? GetDlgCtrlID(focused) : IDOK);
    return true;
}

// The controls at their places for a client area of width x height at the
// window's DPI now: the template's places scaled from the first DPI, so
// that after a move to a screen of another scaling no control keeps the
// old screen's size beside rescaled neighbours.
void layOut(int width, int height)
{
    const int dpi = dpiOf(window.dialog);
    HDWP moves = BeginDeferWindowPos(static_cast<int>(window.anchors.size()));
    for (const Anchor &anchor : window.anchors) {
        const Box box = anchoredBox(anchor.start, window.startClient.cx, window.startClient.cy,
                                    window.startDpi, anchor.anchoring, width, height, dpi);
        moves = DeferWindowPos(moves, GetDlgItem(window.dialog, anchor.id), nullptr, box.left, box.top,
                               box.right - box.left, box.bottom - box.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    EndDeferWindowPos(moves);
    // Wider or narrower, the findings are broken again for the list's new width.
    if (window.model && findingsColumns() != window.findingsColumns)
        showFindings();
    InvalidateRect(window.dialog, nullptr, TRUE);
}

// Notes where each control starts and how small the window may get: the
// findings list gives up its height down to a few lines, nothing else moves.
void startLayout()
{
    RECT client;
    GetClientRect(window.dialog, &client);
    window.startClient = {client.right, client.bottom};
    window.startDpi = dpiOf(window.dialog);
    for (Anchor &anchor : window.anchors) {
        RECT r;
        GetWindowRect(GetDlgItem(window.dialog, anchor.id), &r);
        MapWindowPoints(nullptr, window.dialog, reinterpret_cast<POINT *>(&r), 2);
        anchor.start = {r.left, r.top, r.right, r.bottom};
    }
    RECT frame;
    GetWindowRect(window.dialog, &frame);
    RECT findings;
    GetWindowRect(GetDlgItem(window.dialog, IDC_FINDINGS), &findings);
    RECT minimum{0, 0, 0, MinimumFindingsHeight};
    MapDialogRect(window.dialog, &minimum);
    window.minimumTrack = {frame.right - frame.left,
                           frame.bottom - frame.top -
                               std::max(0L, findings.bottom - findings.top - minimum.bottom)};
}

// Never taller or wider than the work area of its screen, and inside it.
void fitToScreen()
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(window.dialog, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const RECT &work = monitor.rcWork;
    RECT frame;
    GetWindowRect(window.dialog, &frame);
    const int width = std::min<int>(frame.right - frame.left, work.right - work.left);
    const int height = std::max<int>(std::min<int>(frame.bottom - frame.top, work.bottom - work.top),
                                     std::min<int>(window.minimumTrack.y, work.bottom - work.top));
    const int left = work.left + std::max<int>(0, (work.right - work.left - width) / 2);
    const int top = work.top + std::max<int>(0, (work.bottom - work.top - height) / 2);
    SetWindowPos(window.dialog, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void makeTooltips()
{
    window.tooltips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0,
                                      0, 0, window.dialog, nullptr, nullptr, nullptr);
    SendMessageW(window.tooltips, TTM_SETMAXTIPWIDTH, 0, 400);
    for (int i = 0; i < static_cast<int>(hotkeyRows.size()); ++i) {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window.dialog;
        tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(window.dialog, IDC_HOTKEY_SHARED + i));
        tool.lpszText = const_cast<wchar_t *>(L"");
        SendMessageW(window.tooltips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

// The label of a punctuation key in the player's keyboard layout: the
// character it types unshifted, in upper case as keyboards print it ("Ä"
// for the key a US keyboard labels "'"). Other keys keep the window's names.
std::optional<std::string> layoutKeyName(std::int32_t code)
{
    const bool punctuation = (code >= 0xBA && code <= 0xC0) || (code >= 0xDB && code <= 0xDF) || code == 0xE2;
    if (!punctuation)
        return std::nullopt;
    // The top bit marks a dead key (^ on a German keyboard): still its label.
    const UINT typed = MapVirtualKeyW(static_cast<UINT>(code), MAPVK_VK_TO_CHAR) & 0x7FFFFFFF;
    if (typed < 0x21 || typed > 0xFFFF)
        return std::nullopt;
    wchar_t label[2] = {static_cast<wchar_t>(typed), L'\0'};
    CharUpperW(label);
    char bytes[8] = {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, label, 1, bytes, sizeof bytes, nullptr, nullptr);
    return size > 0 ? std::optional<std::string>(std::string(bytes, static_cast<std::size_t>(size)))
                    : std::nullopt;
}

INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        window.dialog = dialog;
        for (std::size_t row = 0; row < hotkeyRows.size(); ++row)
            setText(IDC_HOTKEY_LABEL + static_cast<int>(row), hotkeyRows[row].label);
        makeTooltips();
        startLayout();
        followInstallation();
        watchFolder();
        refresh();
        // The first hotkey's Change, not Open..., has the focus: a player
        // comes to change a key far more often than to change files.
        SetFocus(GetDlgItem(dialog, IDC_HOTKEY_CHANGE));
        return FALSE;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED)
            command(LOWORD(wParam));
        return TRUE;
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED && window.startClient.cx)
            layOut(LOWORD(lParam), HIWORD(lParam));
        return FALSE;
    case WM_GETMINMAXINFO:
        if (window.minimumTrack.x) {
            const int dpi = dpiOf(dialog);
            reinterpret_cast<MINMAXINFO *>(lParam)->ptMinTrackSize = {
                scaledLength(window.minimumTrack.x, window.startDpi, dpi),
                scaledLength(window.minimumTrack.y, window.startDpi, dpi)};
        }
        return FALSE;
    case WM_DPICHANGED: {
        // The size Windows suggests for the new screen, taken here too in case
        // the dialog manager does not; it scales the dialog's font and
        // controls, and the anchored controls are placed again after that.
        const RECT *suggested = reinterpret_cast<const RECT *>(lParam);
        SetWindowPos(dialog, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        PostMessageW(dialog, LayOutAgain, 0, 0);
        return FALSE;
    }
    case LayOutAgain: {
        RECT client;
        GetClientRect(dialog, &client);
        if (window.startClient.cx)
            layOut(client.right, client.bottom);
        return TRUE;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE && window.capturingRow >= 0) {
            endWait();
            refresh();
        }
        // Back from Notepad or another program: the file may have changed.
        if (LOWORD(wParam) != WA_INACTIVE)
            PostMessageW(dialog, CheckDisk, 0, 0);
        return FALSE;
    case CheckDisk: checkDisk(); return TRUE;
    case InstallationReadDone:
        installationRead(std::unique_ptr<InstallationRead>(reinterpret_cast<InstallationRead *>(lParam)));
        return TRUE;
    case WM_CLOSE: command(IDCANCEL); return TRUE;
    case WM_DESTROY: PostQuitMessage(0); return TRUE;
    default: return FALSE;
    }
}

} // namespace

std::wstring widened(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(size, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

int runSettingsWindow(HINSTANCE instance, SettingsModel &model)
{
    window.model = &model;
    useLayoutKeyNames(layoutKeyName);
    if (!CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_SETTINGS), nullptr, dialogProcedure, 0))
        return 1;
    fitToScreen();
    ShowWindow(window.dialog, SW_SHOW);
    for (;;) {
        // Woken by a message or by a change in the file's folder.
        const DWORD handles = window.folderWatch != INVALID_HANDLE_VALUE ? 1 : 0;
        const DWORD woken = MsgWaitForMultipleObjectsEx(handles, &window.folderWatch, INFINITE, QS_ALLINPUT,
                                                        MWMO_INPUTAVAILABLE);
        if (handles && woken == WAIT_OBJECT_0) {
            rearmWatch();
            checkFile();
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                stopWatch();
                return 0;
            }
            if (takeWaitingKey(message) || takeEnter(message) || IsDialogMessageW(window.dialog, &message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

} // namespace veltrane::gui
