#include "tools/settings/settings_window.h"

#include <algorithm>

#include "tools/common/safe_replace.h"
#include "tools/settings/settings_ids.h"
#include "tools/settings/settings_open.h"
#include "tools/settings/settings_text.h"

namespace veltrane::gui {
namespace {

// One window per process: the message loop and the dialog procedure share it.
struct Window {
    SettingsModel *model = nullptr;
    HWND dialog = nullptr;
    int capturingRow = -1; ///< the hotkey row waiting for a key, or -1
    std::wstring note;     ///< what the last action did, shown before the verdict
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
    setText(IDC_FINDINGS, findingsText(model.analysis()));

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

void setValue(const char *key, std::int32_t value)
{
    std::string error;
    showResult(window.model->set(key, value, error), error);
}

int ask(const std::wstring &text, UINT buttons)
{
    return MessageBoxW(window.dialog, text.c_str(), L"Veltrane settings", buttons);
}

// True when the file on disk now holds what the window shows.
bool save()
{
    SettingsModel &model = *window.model;
    std::string error;
    SaveOutcome outcome = model.save(realFileSteps(), false, error);
    if (outcome == SaveOutcome::ChangedOnDisk &&
        ask(model.path().filename().native() +
                L" has changed on disk since it was opened here, by another program or by hand.\n\n"
                L"Replace it with what this window shows? Its other changes are then lost.",
            MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES)
        outcome = model.save(realFileSteps(), true, error);
    switch (outcome) {
    case SaveOutcome::Saved:
    case SaveOutcome::NothingToSave:
        window.note = outcome == SaveOutcome::Saved ? L"Saved." : L"Nothing to save.";
        refresh();
        return true;
    case SaveOutcome::ChangedOnDisk: window.note = L"Not saved."; break;
    case SaveOutcome::WouldNotLoad:
        ask(L"Not saved: Veltrane would refuse to load this file, and then none of its settings would "
            L"work.\n\nChange or reset each value marked \"unreadable\" first; the list of findings says "
            L"which line holds it." +
                (error.empty() ? L"" : L"\n\n" + widened(error)),
            MB_OK | MB_ICONERROR);
        window.note = L"Not saved.";
        break;
    case SaveOutcome::NotUtf16Editable:
        ask(L"Not saved: this file is saved as UTF-16 (\"Unicode\"), which this window cannot edit "
            L"without losing text. Open it in Notepad and save it with the encoding UTF-8 or ANSI.",
            MB_OK | MB_ICONERROR);
        window.note = L"Not saved.";
        break;
    case SaveOutcome::WriteFailed:
    case SaveOutcome::ReadOnly:
    case SaveOutcome::NeedsAdministrator:
    case SaveOutcome::ElevationCancelled:
        ask(L"Not saved: " + widened(error) + L"\n\nThe file is as it was.", MB_OK | MB_ICONERROR);
        window.note = L"Not saved.";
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
    const auto picked = pickIniFile(window.dialog, window.model->path().parent_path());
    if (!picked)
        return;
    SettingsModel other;
    if (openSettingsFile(window.dialog, *picked, other))
        *window.model = std::move(other);
    window.note.clear();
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

// Enter saves wherever the focus is, but on Open... and Close: the dialog
// manager would press the focused button instead, and the focus is mostly on
// a hotkey's Change.
bool takeEnter(const MSG &message)
{
    if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN || !IsChild(window.dialog, message.hwnd))
        return false;
    const int focused = GetDlgCtrlID(GetFocus());
    if (focused == IDCANCEL || focused == IDC_OPEN)
        return false;
    command(IDOK);
    return true;
}

INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        window.dialog = dialog;
        for (std::size_t row = 0; row < hotkeyRows.size(); ++row)
            setText(IDC_HOTKEY_LABEL + static_cast<int>(row), hotkeyRows[row].label);
        refresh();
        // The first hotkey's Change, not Open..., has the focus: a player
        // comes to change a key far more often than to change files.
        SetFocus(GetDlgItem(dialog, IDC_HOTKEY_CHANGE));
        return FALSE;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED)
            command(LOWORD(wParam));
        return TRUE;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE && window.capturingRow >= 0) {
            window.capturingRow = -1;
            refresh();
        }
        return FALSE;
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
    ShowWindow(window.dialog, SW_SHOW);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (takeWaitingKey(message) || takeEnter(message) || IsDialogMessageW(window.dialog, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

} // namespace veltrane::gui
