#include "tools/settings/window_scaling.h"

#include <algorithm>
#include <string>

#include "tools/settings/settings_ids.h"

namespace veltrane::gui {
namespace {

SIZE frameOf(HWND dialog)
{
    RECT frame, client;
    GetWindowRect(dialog, &frame);
    GetClientRect(dialog, &client);
    return {frame.right - frame.left - client.right, frame.bottom - frame.top - client.bottom};
}

// The lines of text the findings list holds, in pixels of its font.
int findingsTextHeight(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_FINDINGS);
    const int lines = static_cast<int>(SendMessageW(list, EM_GETLINECOUNT, 0, 0));
    HDC context = GetDC(list);
    if (!context)
        return 0;
    const HGDIOBJ before = SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(context, &metrics);
    SelectObject(context, before);
    ReleaseDC(list, context);
    RECT window, client;
    GetWindowRect(list, &window);
    GetClientRect(list, &client);
    return lines * metrics.tmHeight + (window.bottom - window.top - client.bottom) + 4;
}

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

// Measured as the static control draws it: broken at words, no prefixes.
int textHeight(HWND dialog, int id, int width)
{
    HWND status = GetDlgItem(dialog, id);
    const int length = GetWindowTextLengthW(status);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(status, text.data(), length + 1);
    HDC context = GetDC(status);
    if (!context)
        return 0;
    const HGDIOBJ before = SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(status, WM_GETFONT, 0, 0)));
    RECT area{0, 0, width, 0};
    DrawTextW(context, text.c_str(), length, &area, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(context, before);
    ReleaseDC(status, context);
    return area.bottom;
}

void WindowScaling::start(HWND dialog)
{
    RECT units{0, 0, 4, 8};
    MapDialogRect(dialog, &units);
    const int dpi = dpiOf(dialog);
    baseUnits_ = {std::max<int>(1, units.right), std::max<int>(1, units.bottom), dpi, dpi};
}

// The base units as first measured, scaled to the screen now, so that after
// a move to a screen of another scaling no control keeps the old screen's
// size beside rescaled neighbours, and back on the first all is as before.
DialogUnits WindowScaling::unitsNow(HWND dialog) const
{
    DialogUnits units = baseUnits_;
    units.toDpi = dpiOf(dialog);
    return units;
}

void WindowScaling::layOut(HWND dialog, int width, int height)
{
    const DialogUnits units = unitsNow(dialog);
    statusHeight_ = textHeight(dialog, IDC_STATUS, statusWidth(width, units));
    installationHeight_ = textHeight(dialog, IDC_INSTALLATION, placedWidth(IDC_INSTALLATION, width, units));
    const auto placed = layOutWindow(width, height, units, statusHeight_, installationHeight_);
    HDWP moves = BeginDeferWindowPos(static_cast<int>(placed.size()));
    for (const auto &[id, box] : placed)
        if (HWND control = GetDlgItem(dialog, id); control && moves)
            moves = DeferWindowPos(moves, control, nullptr, box.left, box.top, box.width(), box.height(),
                                   SWP_NOZORDER | SWP_NOACTIVATE);
    if (moves)
        EndDeferWindowPos(moves);
}

void WindowScaling::textChanged(HWND dialog)
{
    if (!started())
        return;
    RECT client;
    GetClientRect(dialog, &client);
    const DialogUnits units = unitsNow(dialog);
    const int status = textHeight(dialog, IDC_STATUS, statusWidth(client.right, units));
    const int installation =
        textHeight(dialog, IDC_INSTALLATION, placedWidth(IDC_INSTALLATION, client.right, units));
    if (status == statusHeight_ && installation == installationHeight_)
        return;
    statusHeight_ = status;
    installationHeight_ = installation;
    const POINT track = minimumTrack(dialog);
    RECT frame;
    GetWindowRect(dialog, &frame);
    if (!IsZoomed(dialog) && frame.bottom - frame.top < track.y) {
        // Taller by what the lines need, as far as the screen has room;
        // Windows sends WM_SIZE, which lays it out.
        SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, track.y,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    layOut(dialog, client.right, client.bottom);
    InvalidateRect(dialog, nullptr, TRUE);
}

// Never taller than the screen's work area, down to the smallest client:
// on a short screen the findings give up more of their height.
POINT WindowScaling::minimumTrack(HWND dialog) const
{
    const DialogUnits units = unitsNow(dialog);
    const Size minimum = minimumClient(units, statusHeight_, installationHeight_);
    const Size smallest = smallestClient(units, statusHeight_, installationHeight_);
    const SIZE frame = frameOf(dialog);
    int height = minimum.height + frame.cy;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor))
        height = std::max<int>(std::min<int>(height, monitor.rcWork.bottom - monitor.rcWork.top),
                               smallest.height + frame.cy);
    return {minimum.width + frame.cx, height};
}

// The work area of the window's screen, the window's frame, and the window's
// height once its findings have the room their text needs, as far as that
// work area allows; false when the screen cannot be asked.
static bool roomForFindings(HWND dialog, RECT &work, RECT &frame, int &height)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor))
        return false;
    work = monitor.rcWork;
    RECT findings;
    GetWindowRect(dialog, &frame);
    GetWindowRect(GetDlgItem(dialog, IDC_FINDINGS), &findings);
    height = openingHeight(frame.bottom - frame.top, findings.bottom - findings.top, findingsTextHeight(dialog),
                           work.bottom - work.top);
    return true;
}

void WindowScaling::growForFindings(HWND dialog)
{
    if (sizedByPlayer_ || IsZoomed(dialog) || IsIconic(dialog))
        return;
    RECT work, frame;
    int height = 0;
    if (!roomForFindings(dialog, work, frame, height) || height <= frame.bottom - frame.top)
        return;
    // Grown downwards, and moved up only as far as the screen's bottom needs.
    const int top = std::max<int>(work.top, std::min<int>(frame.top, work.bottom - height));
    SetWindowPos(dialog, nullptr, frame.left, top, frame.right - frame.left, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void WindowScaling::fitToScreen(HWND dialog)
{
    RECT work, frame;
    int height = 0;
    if (!roomForFindings(dialog, work, frame, height))
        return;
    const int workHeight = work.bottom - work.top;
    const int width = std::min<int>(frame.right - frame.left, work.right - work.left);
    const int left = work.left + std::max<int>(0, (work.right - work.left - width) / 2);
    const int top = work.top + std::max<int>(0, (workHeight - height) / 2);
    SetWindowPos(dialog, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace veltrane::gui
