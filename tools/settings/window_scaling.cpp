#include "tools/settings/window_scaling.h"

#include <algorithm>

#include "tools/settings/settings_ids.h"

namespace veltrane::gui {
namespace {

// The findings list never gets shorter than this, in dialog units.
constexpr int MinimumFindingsHeight = 30;

} // namespace

// The call came with Windows 10 (1607); before it the system's DPI is everyone's.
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

// Maximised or widened, the boxes of the rows widen with the window (the
// shared-key notes taking the room), the music choice keeps to the right.
std::vector<WindowScaling::Anchor> WindowScaling::startAnchors()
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
        {IDC_REPAIR, follow},
        {IDC_FINDINGS, {false, false, true, true}},
        {IDC_STATUS, {false, true, true, false}},
        {IDOK, {true, true, false, false}},
        {IDCANCEL, {true, true, false, false}},
    };
    for (int i = 0; i < 8; ++i)
        anchors.push_back({IDC_HOTKEY_SHARED + i, widen});
    return anchors;
}

void WindowScaling::start(HWND dialog)
{
    RECT client;
    GetClientRect(dialog, &client);
    startClient_ = {client.right, client.bottom};
    startDpi_ = dpiOf(dialog);
    for (Anchor &anchor : anchors_) {
        RECT r;
        GetWindowRect(GetDlgItem(dialog, anchor.id), &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&r), 2);
        anchor.start = {r.left, r.top, r.right, r.bottom};
    }
    RECT frame;
    GetWindowRect(dialog, &frame);
    RECT findings;
    GetWindowRect(GetDlgItem(dialog, IDC_FINDINGS), &findings);
    RECT minimum{0, 0, 0, MinimumFindingsHeight};
    MapDialogRect(dialog, &minimum);
    minimumTrack_ = {frame.right - frame.left,
                     frame.bottom - frame.top -
                         std::max(0L, findings.bottom - findings.top - minimum.bottom)};
}

// The template's places scaled from the first DPI, so that after a move to a
// screen of another scaling no control keeps the old screen's size beside
// rescaled neighbours.
void WindowScaling::layOut(HWND dialog, int width, int height) const
{
    const int dpi = dpiOf(dialog);
    HDWP moves = BeginDeferWindowPos(static_cast<int>(anchors_.size()));
    for (const Anchor &anchor : anchors_) {
        const Box box = anchoredBox(anchor.start, startClient_.cx, startClient_.cy, startDpi_,
                                    anchor.anchoring, width, height, dpi);
        moves = DeferWindowPos(moves, GetDlgItem(dialog, anchor.id), nullptr, box.left, box.top,
                               box.right - box.left, box.bottom - box.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    EndDeferWindowPos(moves);
}

POINT WindowScaling::minimumTrack(int dpi) const
{
    return {scaledLength(minimumTrack_.x, startDpi_, dpi), scaledLength(minimumTrack_.y, startDpi_, dpi)};
}

void WindowScaling::fitToScreen(HWND dialog) const
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const RECT &work = monitor.rcWork;
    RECT frame;
    GetWindowRect(dialog, &frame);
    const int width = std::min<int>(frame.right - frame.left, work.right - work.left);
    const int height = std::max<int>(std::min<int>(frame.bottom - frame.top, work.bottom - work.top),
                                     std::min<int>(minimumTrack_.y, work.bottom - work.top));
    const int left = work.left + std::max<int>(0, (work.right - work.left - width) / 2);
    const int top = work.top + std::max<int>(0, (work.bottom - work.top - height) / 2);
    SetWindowPos(dialog, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace veltrane::gui
