#include "tools/settings/settings_window.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "tools/settings/elevated_save.h"
#include "tools/settings/settings_ids.h"
#include "tools/settings/settings_open.h"
#include "tools/settings/settings_text.h"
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
    bool moveX, moveY, growX, growY;
    RECT start{}; ///< in client coordinates, as laid out by the template
};

// One window per process: the message loop and the dialog procedure share it.
struct Window {
    SettingsModel *model = nullptr;
    HWND dialog = nullptr;
    HWND tooltips = nullptr;
    int capturingRow = -1; ///< the hotkey row waiting for a key, or -1
    std::wstring note;     ///< what the last action did, shown before the verdict
    std::optional<OneClickFix> fix;
    int asking = 0; ///< boxes open: the file is looked at again once they close
    Stamp seen;     ///< the file on disk when last looked at
    Stamp keptOver; ///< a change on disk the player chose to keep their changes over
    HANDLE folderWatch = INVALID_HANDLE_VALUE;
    SIZE startClient{};
    POINT minimumTrack{};
    std::vector<Anchor> anchors{
        {IDC_PATH, false, false, true, false},      {IDC_OPEN, true, false, false, false},
        {IDC_EDIT_FILE, true, false, false, false}, {IDC_FINDINGS, false, false, true, true},
        {IDC_STATUS, false, true, true, false},     {IDOK, true, true, false, false},
        {IDCANCEL, true, true, false, false},
    };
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
    setText(IDC_FINDINGS, findingsText(model));

    window.fix = oneClickFix(model.analysis());
    HWND fixButton = GetDlgItem(window.dialog, IDC_FIX);
    if (window.fix)
        setText(IDC_FIX, window.fix->label);
    // The focus never stays on a button that goes away.
    if (!window.fix && GetFocus() == fixButton)
        SendMessageW(window.dialog, WM_NEXTDLGCTL,
                     reinterpret_cast<WPARAM>(GetDlgItem(window.dialog, IDC_FINDINGS)), TRUE);
    ShowWindow(fixButton, window.fix ? SW_SHOWNA : SW_HIDE);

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
    status += widened(verdict(model));
    if (model.modified())
        status += L" Not saved yet.";
    SetDlgItemTextW(window.dialog, IDC_STATUS, status.c_str());
    SetDlgItemTextW(window.dialog, IDC_PATH, model.path().native().c_str());
    const std::wstring title =
        (model.modified() ? L"*" : L"") + model.path().filename().native() + L" - Veltrane settings";
    SetWindowTextW(window.dialog, title.c_str());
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
                    L"Replace it with what this window shows? Its other changes are then lost.",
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
        // A new file the save could not remove is named in error, and is there too.
        ask(L"Not saved: " + widened(error) +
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

// Starts watching the folder of the model's file for changes.
void watchFolder()
{
    if (window.folderWatch != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(window.folderWatch);
    window.folderWatch = FindFirstChangeNotificationW(window.model->path().parent_path().c_str(), FALSE,
                                                      FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE |
                                                          FILE_NOTIFY_CHANGE_LAST_WRITE);
    window.seen = stampOf(window.model->path());
    window.keptOver = {};
}

void load(SettingsModel &&model)
{
    *window.model = std::move(model);
    window.capturingRow = -1;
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
void checkDisk()
{
    if (window.asking || !window.dialog)
        return;
    const Stamp now = stampOf(window.model->path());
    if (now == window.seen)
        return;
    window.seen = now;
    if (now == window.keptOver || !window.model->changedOnDisk())
        return;
    // A file gone from disk is not the player's edit: Save writes it again.
    if (!now.exists) {
        window.note = L"The file is gone from disk; Save writes it again.";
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

void openAnother()
{
    if (!mayLeave())
        return;
    const auto picked = pickIniFile(window.dialog, window.model->path().parent_path());
    if (!picked)
        return;
    SettingsModel other;
    if (openSettingsFile(window.dialog, *picked, other))
        load(std::move(other));
    window.note.clear();
    refresh();
}

// Notepad for what only a text editor can fix; the window then follows the
// file as Notepad saves it.
void editInNotepad()
{
    const std::wstring parameters = L"\"" + window.model->path().native() + L"\"";
    const auto started = reinterpret_cast<INT_PTR>(
        ShellExecuteW(window.dialog, L"open", L"notepad.exe", parameters.c_str(), nullptr, SW_SHOWNORMAL));
    window.note = started > 32 ? L"" : L"Notepad could not be started.";
    refresh();
}

void command(int id)
{
    // Any other control used while a hotkey waits for its key ends the wait.
    const int waiting = window.capturingRow;
    window.capturingRow = -1;
    if (id >= IDC_HOTKEY_CHANGE && id < IDC_HOTKEY_CHANGE + static_cast<int>(hotkeyRows.size())) {
        window.capturingRow = id - IDC_HOTKEY_CHANGE;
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
    } else if (id == IDC_EDIT_FILE) {
        editInNotepad();
    } else if (id == IDOK) {
        save();
    } else if (id == IDCANCEL) {
        if (mayLeave())
            DestroyWindow(window.dialog);
    } else if (id == IDC_OPEN) {
        openAnother();
    } else if (waiting >= 0) {
        refresh();
    }
}

// The key a waiting hotkey takes: the next key pressed anywhere in the
// window, before the dialog manager can use it for Tab, Enter or a mnemonic.
bool takeWaitingKey(const MSG &message)
{
    if (window.capturingRow < 0 || (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) ||
        (message.hwnd != window.dialog && !IsChild(window.dialog, message.hwnd)))
        return false;
    const int row = window.capturingRow;
    window.capturingRow = -1;
    if (message.wParam == VK_ESCAPE) {
        window.note.clear();
        refresh();
    } else {
        setValue(hotkeyRows[static_cast<std::size_t>(row)].key, static_cast<std::int32_t>(message.wParam));
    }
    return true;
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

void layOut(int width, int height)
{
    const int dx = width - window.startClient.cx, dy = height - window.startClient.cy;
    HDWP moves = BeginDeferWindowPos(static_cast<int>(window.anchors.size()));
    for (const Anchor &anchor : window.anchors) {
        const RECT &r = anchor.start;
        moves = DeferWindowPos(moves, GetDlgItem(window.dialog, anchor.id), nullptr,
                               r.left + (anchor.moveX ? dx : 0), r.top + (anchor.moveY ? dy : 0),
                               r.right - r.left + (anchor.growX ? dx : 0),
                               r.bottom - r.top + (anchor.growY ? dy : 0), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    EndDeferWindowPos(moves);
    InvalidateRect(window.dialog, nullptr, TRUE);
}

// Notes where each control starts and how small the window may get: the
// findings list gives up its height down to a few lines, nothing else moves.
void startLayout()
{
    RECT client;
    GetClientRect(window.dialog, &client);
    window.startClient = {client.right, client.bottom};
    for (Anchor &anchor : window.anchors) {
        GetWindowRect(GetDlgItem(window.dialog, anchor.id), &anchor.start);
        MapWindowPoints(nullptr, window.dialog, reinterpret_cast<POINT *>(&anchor.start), 2);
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

INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        window.dialog = dialog;
        for (std::size_t row = 0; row < hotkeyRows.size(); ++row)
            setText(IDC_HOTKEY_LABEL + static_cast<int>(row), hotkeyRows[row].label);
        makeTooltips();
        startLayout();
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
        if (window.minimumTrack.x)
            reinterpret_cast<MINMAXINFO *>(lParam)->ptMinTrackSize = window.minimumTrack;
        return FALSE;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE && window.capturingRow >= 0) {
            window.capturingRow = -1;
            refresh();
        }
        // Back from Notepad or another program: the file may have changed.
        if (LOWORD(wParam) != WA_INACTIVE)
            PostMessageW(dialog, CheckDisk, 0, 0);
        return FALSE;
    case CheckDisk: checkDisk(); return TRUE;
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
            FindNextChangeNotification(window.folderWatch);
            checkDisk();
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                if (window.folderWatch != INVALID_HANDLE_VALUE)
                    FindCloseChangeNotification(window.folderWatch);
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
