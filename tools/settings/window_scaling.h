// The settings window's controls at any size and on any screen: the places
// are window_layout's; this is its Win32 side, which measures what the
// places depend on (the dialog's base units, the two lines' texts).
#pragma once

#include "tools/settings/win32.h"
#include "tools/settings/window_layout.h"

namespace veltrane::gui {

/// The window's DPI: that of its screen under per-monitor awareness.
int dpiOf(HWND window);

class WindowScaling {
  public:
    /// Notes the dialog's base units at its first scaling.
    void start(HWND dialog);
    bool started() const { return baseUnits_.baseX != 0; }
    /// The controls at their places for a client area of width x height at
    /// the window's DPI now.
    void layOut(HWND dialog, int width, int height);
    /// After the status line's or the installation line's text changed:
    /// laid out again if one needs another height, the window made taller
    /// if it would no longer fit.
    void textChanged(HWND dialog);
    /// The smallest the window may be made now, frame included.
    POINT minimumTrack(HWND dialog) const;
    /// Tall enough for the findings where the screen has room, never taller
    /// or wider than the work area of its screen, and inside it.
    void fitToScreen(HWND dialog);
    /// Once the installation's findings come: taller for them where the
    /// screen has room, unless the player sized or maximised the window.
    void growForFindings(HWND dialog);
    /// The player sized or moved the window: its height is theirs from now on.
    void sizedByPlayer() { sizedByPlayer_ = true; }

  private:
    DialogUnits unitsNow(HWND dialog) const;
    DialogUnits baseUnits_{0, 0};
    int statusHeight_ = 0;       ///< as last laid out
    int installationHeight_ = 0; ///< as last laid out
    bool sizedByPlayer_ = false;
};

/// The height the text of the static control id needs at width, in its own font.
int textHeight(HWND dialog, int id, int width);

} // namespace veltrane::gui
