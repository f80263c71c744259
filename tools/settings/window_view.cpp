// What the settings window shows: every control from the model and the
// installation, set again after each change.
#include <algorithm>

#include "tools/install/install_words.h"
#include "tools/settings/repair_flow.h"
#include "tools/settings/settings_dialog.h"
#include "tools/settings/settings_ids.h"
#include "tools/settings/settings_window.h"
#include "tools/system/module_view.h"

namespace veltrane::gui {
namespace {

bool isUtf16(const Analysis &analysis)
{
    return std::any_of(analysis.findings.begin(), analysis.findings.end(),
                       [](const Finding &finding) { return finding.kind == FindingKind::Utf16; });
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

} // namespace

void setText(int id, const std::string &text)
{
    SetDlgItemTextW(window.dialog, id, widened(text).c_str());
}

// The list below the controls: the installation's findings, then the file's,
// broken for the list's width as it is now.
void showFindings()
{
    window.findingsColumns = findingsColumns();
    setText(IDC_FINDINGS, findingsList(*window.model, window.installationOf.empty() ? nullptr : &window.installation,
                                       window.findingsColumns));
}

void showFindingsIfWidthChanged()
{
    if (window.model && findingsColumns() != window.findingsColumns)
        showFindings();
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

    // The repair only for the installation read for this file.
    const RepairOffer offer = repairOffer(!window.installationOf.empty(), window.plan,
                                          window.undoable ? &*window.undoable : nullptr);
    HWND repairButton = GetDlgItem(window.dialog, IDC_REPAIR);
    if (offer != RepairOffer::None)
        setText(IDC_REPAIR, repairCaption(offer));
    else if (GetFocus() == repairButton)
        SendMessageW(window.dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(window.dialog, IDOK)),
                     TRUE);
    ShowWindow(repairButton, offer != RepairOffer::None ? SW_SHOWNA : SW_HIDE);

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
    if (model.existsOnDisk() && !window.seen.folderExists)
        status += widened(folderGoneStatus());
    else
        status += widened(statusVerdict(model, window.installationOf.empty() ? nullptr : &window.installation,
                                        model.existsOnDisk() && !window.seen.exists));
    // A note that says so already ("Not saved.") is not said twice.
    if (model.modified() && window.note.rfind(L"Not saved", 0) != 0)
        status += L" Not saved yet.";
    SetDlgItemTextW(window.dialog, IDC_STATUS, status.c_str());
    window.scaling.textChanged(window.dialog);
    SetDlgItemTextW(window.dialog, IDC_PATH, model.path().native().c_str());
    const std::wstring title =
        (model.modified() ? L"*" : L"") + model.path().filename().native() + L" - Veltrane settings";
    SetWindowTextW(window.dialog, title.c_str());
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

} // namespace veltrane::gui
