#include "tools/settings/settings_window.h"

#include <algorithm>

#include "tools/settings/settings_dialog.h"
#include "tools/settings/settings_ids.h"
#include "tools/settings/settings_open.h"
#include "tools/settings/window_keys.h"
#include "tools/system/console.h"
#include "tools/system/files.h"
#include "tools/system/safe_replace.h"
#include "tools/system/utf16.h"

namespace veltrane::gui {

Window window;

void endWait()
{
    window.capturingRow = -1;
    window.capture.stop();
}

// True when the file on disk now holds what the window shows.
bool save()
{
    const SaveResult result = saveAsked(*window.model, realFileSteps(), saveQuestions());
    if (result.keptOverChange) // the player has just chosen the changes made here
        window.seen = window.keptOver = stampOf(window.model->path());
    if (result.saved)
        window.seen = stampOf(window.model->path());
    window.note = widened(result.note);
    refresh();
    return result.saved;
}

namespace {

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

// True when the window may let go of the model: saved, dropped or unchanged.
bool mayLeave()
{
    if (!window.model->modified())
        return true;
    switch (ask(L"Save the changes to " + window.model->path().filename().native() + L"?",
                MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return save();
    case IDNO: return true;
    default: return false;
    }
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

// The hotkey row whose Change, name, key or shared-key note is id: a click
// anywhere on a row starts its wait, as players click where they read. -1
// for any other control, or a row that cannot be changed now (a UTF-16 file).
int clickedRow(int id)
{
    const int rows = static_cast<int>(hotkeyRows.size());
    for (const int first : {IDC_HOTKEY_CHANGE, IDC_HOTKEY_LABEL, IDC_HOTKEY_TEXT, IDC_HOTKEY_SHARED})
        if (id >= first && id < first + rows)
            return IsWindowEnabled(GetDlgItem(window.dialog, IDC_HOTKEY_CHANGE + id - first)) ? id - first
                                                                                              : -1;
    return -1;
}

void command(int id)
{
    // Any other control used while a hotkey waits for its key ends the wait.
    const int waiting = window.capturingRow;
    endWait();
    if (const int row = clickedRow(id); row >= 0) {
        // Clicked on its name or key, the row's Change takes the focus, as if it had been clicked.
        if (id != IDC_HOTKEY_CHANGE + row)
            SendMessageW(window.dialog, WM_NEXTDLGCTL,
                         reinterpret_cast<WPARAM>(GetDlgItem(window.dialog, IDC_HOTKEY_CHANGE + row)), TRUE);
        window.capturingRow = row;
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
    } else if (id == IDC_FIX && window.fix && window.fix->sample) {
        backToSample();
    } else if (id == IDC_FIX && window.fix) {
        setValue(window.fix->key, window.fix->value);
    } else if (id == IDC_FIX && window.copy) {
        if (mayLeave())
            showFile(*window.copy);
    } else if (id == IDC_REPAIR) {
        repairOrUndo();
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
        const std::filesystem::path shown = fileToShow(window.installation, window.model->path());
        std::error_code failed;
        if (!std::filesystem::exists(shown, failed))
            window.note = widened(notShownNote(tool::displayPath(shown)));
        else
            window.note = tool::showInFolder(shown) ? L"" : L"Explorer could not be started.";
        refresh();
    } else if (waiting >= 0) {
        refresh();
    }
}

// The key a waiting hotkey takes: the next key pressed anywhere in the
// window, before the dialog manager can use it for Tab, Enter or a
// mnemonic, and its release, before Alt or F10 can open menu mode.
bool takeWaitingKey(const MSG &message)
{
    if (!isKeyMessage(message) || (message.hwnd != window.dialog && !IsChild(window.dialog, message.hwnd)))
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

// The controls at their places for the client area now, and the findings
// broken again for the list's new width.
void layOut(int width, int height)
{
    window.scaling.layOut(window.dialog, width, height);
    showFindingsIfWidthChanged();
    InvalidateRect(window.dialog, nullptr, TRUE);
}

INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        window.dialog = dialog;
        for (std::size_t row = 0; row < hotkeyRows.size(); ++row)
            setText(IDC_HOTKEY_LABEL + static_cast<int>(row), hotkeyRows[row].label);
        makeTooltips();
        window.scaling.start(dialog);
        followInstallation();
        watchFolder();
        refresh();
        // The first hotkey's Change, not Open..., has the focus: a player
        // comes to change a key far more often than to change files.
        SetFocus(GetDlgItem(dialog, IDC_HOTKEY_CHANGE));
        return FALSE;
    case WM_COMMAND:
        // BN_CLICKED, and STN_CLICKED of a row's texts, which is the same code.
        if (HIWORD(wParam) == BN_CLICKED)
            command(LOWORD(wParam));
        return TRUE;
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED && window.scaling.started())
            layOut(LOWORD(lParam), HIWORD(lParam));
        return FALSE;
    case WM_EXITSIZEMOVE: window.scaling.sizedByPlayer(); return FALSE;
    case WM_GETMINMAXINFO:
        if (window.scaling.started())
            reinterpret_cast<MINMAXINFO *>(lParam)->ptMinTrackSize =
                window.scaling.minimumTrack(dialog);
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
        if (window.scaling.started())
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
    return tool::wideFromUtf8(text);
}

int runSettingsWindow(HINSTANCE instance, SettingsModel &model)
{
    window.model = &model;
    useLayoutKeyNames(layoutKeyName);
    if (!CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_SETTINGS), nullptr, dialogProcedure, 0))
        return 1;
    window.scaling.fitToScreen(window.dialog);
    ShowWindow(window.dialog, SW_SHOW);
    ULONGLONG lastLook = GetTickCount64();
    for (;;) {
        // Woken by a message or by a change in the file's folder or of the
        // folder itself. With the file not in its folder (or no folder), a
        // look once a second sees it come back, which no notification of a
        // folder that may be gone (a USB stick pulled) can be relied on to
        // tell: counted by the clock, since messages (a mouse moved over the
        // window) would keep a wait from ever timing out.
        const DWORD handles = window.watch.count();
        const bool looking = !window.watch.watchingFile() || !window.seen.exists;
        const ULONGLONG since = GetTickCount64() - lastLook;
        const DWORD wait = !looking ? INFINITE : since >= 1000 ? 0 : static_cast<DWORD>(1000 - since);
        const DWORD woken = MsgWaitForMultipleObjectsEx(handles, window.watch.handles(), wait, QS_ALLINPUT,
                                                        MWMO_INPUTAVAILABLE);
        if (woken < WAIT_OBJECT_0 + handles) {
            window.watch.rearm(woken - WAIT_OBJECT_0); // a look at the file follows either way
            checkFile();
            lastLook = GetTickCount64();
        } else if (looking && GetTickCount64() - lastLook >= 1000) {
            checkFile();
            lastLook = GetTickCount64();
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                window.watch.stop();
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
