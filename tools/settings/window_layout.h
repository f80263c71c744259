// Where every control of the settings window goes at any size and scaling:
// apart from Win32, so that a table of sizes and scalings tests it natively.
// The places are the dialog template's, in dialog units; this table, not the
// template, is what the window shows once it is laid out.
#pragma once

#include <vector>

namespace veltrane {

/// A rectangle in pixels of the window's client area (or in dialog units in the table).
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Box &other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
};

/// How a control's edges follow the window's width. The rows, the groups
/// and the lines keep their share of the width, so a maximised window is
/// used across; buttons keep their width.
enum class Across {
    Stretch,   ///< both edges keep their share of the width
    FromLeft,  ///< the left edge keeps its share, the width stays
    FromRight, ///< the right edge keeps its share, the width stays
};

/// How a control follows the window's height: the findings list takes what
/// is free, the line beside Save the lines its text needs.
enum class Down {
    Top,    ///< stays where the template has it, below a taller installation line moved down by as much
    Grows,  ///< as Top, and grows downwards to the height its text needs
    Bottom, ///< keeps its distance to the bottom edge
    Status, ///< as Bottom, and grows upwards to the height its text needs
    Fill,   ///< from its place in the template down to above the status line
};

struct ControlPlace {
    int id;
    Box units; ///< in the template's dialog units
    Across across;
    Down down;
    bool group = false; ///< a group's frame, drawn around the controls inside it
};

/// Every control of the window, in the template's order. A control the
/// window does not have (yet) is passed over where it is placed.
const std::vector<ControlPlace> &windowPlaces();

/// The template's client area, in dialog units.
constexpr int TemplateWidth = 520, TemplateHeight = 296;
/// The findings list gives up its height down to this, in dialog units; on
/// a screen too short even for that, down to ScreenFindingsHeight.
constexpr int MinimumFindingsHeight = 30, ScreenFindingsHeight = 12;

/// Dialog units to pixels: the dialog's base units as measured at fromDpi,
/// on a screen of toDpi (the font scales with it).
struct DialogUnits {
    int baseX = 4, baseY = 8; ///< pixels for 4 horizontal, 8 vertical dialog units
    int fromDpi = 96, toDpi = 96;
    int x(int units) const;
    int y(int units) const;
};

struct Placed {
    int id;
    Box box;
};

/// Every control's place in a client area of width x height, the status
/// line given statusHeight pixels at least and the installation's line
/// installationHeight (the heights their texts need).
std::vector<Placed> layOutWindow(int width, int height, const DialogUnits &units, int statusHeight,
                                 int installationHeight = 0);

/// The width of control id in a client area width pixels wide: what a line's
/// text is measured against before the heights are known.
int placedWidth(int id, int width, const DialogUnits &units);
/// The status line's.
int statusWidth(int width, const DialogUnits &units);

struct Size {
    int width = 0, height = 0;
};
/// The smallest client area that still fits every control whole, with a
/// status line statusHeight high and the installation's installationHeight.
Size minimumClient(const DialogUnits &units, int statusHeight, int installationHeight = 0);
/// The same with the findings at ScreenFindingsHeight: the least a screen
/// shorter than the minimum gets.
Size smallestClient(const DialogUnits &units, int statusHeight, int installationHeight = 0);

/// The client height to open at: tall enough for findingsNeeded pixels of
/// findings where the screen has room (at most mostHeight), never shorter
/// than laidOut unless the screen is.
int openingHeight(int laidOut, int findingsNow, int findingsNeeded, int mostHeight);

/// A length laid out at fromDpi, at toDpi.
int scaledLength(int length, int fromDpi, int toDpi);

} // namespace veltrane
