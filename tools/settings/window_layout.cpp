/*
 * Computes the pixel rectangle of every control from one table in dialog units, without calling
 * Windows. DialogUnits converts the table's numbers, placeAcross settles the horizontal edges and
 * layOutWindow the vertical ones. The heights of the two text lines are inputs, so a caller first
 * gets their widths from placedWidth or statusWidth, measures the text, and then lays out. The
 * minimum sizes count the same extra heights as the layout, and the two must stay in step or the
 * findings list loses its guaranteed height.
 */
#include "tools/settings/window_layout.h"

#include <algorithm>

#include "tools/settings/settings_ids.h"

namespace veltrane {
namespace {

// Rounded to the nearest pixel, halves away from zero, as MulDiv does.
int mulDiv(int value, int by, int over)
{
    if (over == 0)
        return value;
    // Widened before multiplying so that a large length cannot overflow int. Half the divisor is
    // added away from zero: 5 * 1 / 2 becomes 6 / 2 = 3, and -5 gives -3.
    const long long product = static_cast<long long>(value) * by;
    return static_cast<int>((product + (product >= 0 ? over / 2 : -over / 2)) / over);
}

std::vector<ControlPlace> makePlaces()
{
    using A = Across;
    using D = Down;
    std::vector<ControlPlace> places{
        {IDC_PATH, {7, 8, 457, 17}, A::Stretch, D::Top},
        {IDC_OPEN, {463, 5, 513, 19}, A::FromRight, D::Top},
        // Broken into as many lines as the verdict needs at the width there is.
        {IDC_INSTALLATION, {7, 24, 363, 33}, A::Stretch, D::Grows},
        // Room for one button at the end of the installation's line, which
        // puts the installation right (and undoes that).
        {IDC_REPAIR, {367, 21, 429, 35}, A::FromRight, D::Top},
        {IDC_SHOW_IN_FOLDER, {433, 21, 513, 35}, A::FromRight, D::Top},
        {IDC_HOTKEY_GROUP, {7, 38, 513, 166}, A::Stretch, D::Top, true},
    };
    // Rows are 14 units apart and ids are the base plus the row, so each id range needs eight
    // consecutive values. The last row's text spans 150 to 159 and its buttons 147 to 160, inside
    // the group that ends at 166.
    for (int row = 0; row < 8; ++row) {
        const int text = 52 + 14 * row, button = 49 + 14 * row;
        places.push_back({IDC_HOTKEY_LABEL + row, {14, text, 98, text + 9}, A::Stretch, D::Top});
        places.push_back({IDC_HOTKEY_TEXT + row, {100, text, 184, text + 9}, A::Stretch, D::Top});
        places.push_back({IDC_HOTKEY_CHANGE + row, {186, button, 226, button + 13}, A::FromLeft, D::Top});
        places.push_back({IDC_HOTKEY_DEFAULT + row, {228, button, 268, button + 13}, A::FromLeft, D::Top});
        places.push_back({IDC_HOTKEY_SHARED + row, {272, text, 508, text + 9}, A::Stretch, D::Top});
    }
    const std::vector<ControlPlace> rest{
        {IDC_SWITCH_GROUP, {7, 169, 357, 209}, A::Stretch, D::Top, true},
        {IDC_SWITCH + 0, {14, 181, 182, 191}, A::Stretch, D::Top},
        {IDC_SWITCH + 1, {184, 181, 352, 191}, A::Stretch, D::Top},
        {IDC_SWITCH + 2, {14, 194, 182, 204}, A::Stretch, D::Top},
        {IDC_SWITCH + 3, {184, 194, 352, 204}, A::Stretch, D::Top},
        {IDC_MUSIC_GROUP, {363, 169, 513, 209}, A::Stretch, D::Top, true},
        {IDC_MUSIC_LICENSED, {370, 181, 414, 191}, A::FromLeft, D::Top},
        {IDC_MUSIC_CANYON, {416, 181, 460, 191}, A::FromLeft, D::Top},
        {IDC_MUSIC_NONE, {462, 181, 508, 191}, A::FromLeft, D::Top},
        {IDC_MUSIC_NOTE, {370, 194, 508, 203}, A::Stretch, D::Top},
        {IDC_FINDINGS_LABEL, {7, 217, 157, 226}, A::FromLeft, D::Top},
        {IDC_FIX, {160, 213, 310, 227}, A::FromLeft, D::Top},
        {IDC_EDIT_FILE, {443, 213, 513, 227}, A::FromRight, D::Top},
        {IDC_FINDINGS, {7, 230, 513, 270}, A::Stretch, D::Fill},
        {IDC_STATUS, {7, 275, 403, 293}, A::Stretch, D::Status},
        {IDOK, {409, 277, 459, 291}, A::FromRight, D::Bottom},
        {IDCANCEL, {463, 277, 513, 291}, A::FromRight, D::Bottom},
    };
    places.insert(places.end(), rest.begin(), rest.end());
    return places;
}

// The id must be in the table, as the search result is dereferenced directly. The reference stays
// valid because the table is static.
const ControlPlace &placeOf(int id)
{
    const auto &places = windowPlaces();
    return *std::find_if(places.begin(), places.end(), [&](const ControlPlace &place) { return place.id == id; });
}

// Left and right in pixels at the template's width, then their share of width.
void placeAcross(const ControlPlace &place, const DialogUnits &units, int width, Box &box)
{
    const int templateWidth = units.x(TemplateWidth);
    const int left = units.x(place.units.left), right = units.x(place.units.right);
    // Below the template's width the shares stop shrinking, so controls keep their template places
    // and do not overlap. With one pixel per unit and a width of 1040, shares double: a FromRight
    // button at 463 to 513 lands at 976 to 1026, still 50 wide.
    const auto share = [&](int x) { return mulDiv(x, std::max(width, templateWidth), templateWidth); };
    switch (place.across) {
    case Across::Stretch: box.left = share(left), box.right = share(right); break;
    case Across::FromLeft: box.left = share(left), box.right = box.left + (right - left); break;
    case Across::FromRight: box.right = share(right), box.left = box.right - (right - left); break;
    }
}

// How much taller than the template's a line must be for its text.
int extraFor(int id, const DialogUnits &units, int textHeight)
{
    const Box line = placeOf(id).units;
    // Text shorter than the template's line adds nothing, so a line never shrinks: for 18 pixels
    // of room, a text of 30 gives 12 and a text of 10 gives 0.
    return std::max(0, textHeight - (units.y(line.bottom) - units.y(line.top)));
}

int statusExtra(const DialogUnits &units, int statusHeight) { return extraFor(IDC_STATUS, units, statusHeight); }

} // namespace

// Rounds twice, first to pixels at fromDpi and then to toDpi. With baseX 6, 7 units are 10.5, so
// 11 pixels, and going from 96 to 144 DPI makes that 17.
int DialogUnits::x(int units) const { return mulDiv(mulDiv(units, baseX, 4), toDpi, fromDpi); }
int DialogUnits::y(int units) const { return mulDiv(mulDiv(units, baseY, 8), toDpi, fromDpi); }

const std::vector<ControlPlace> &windowPlaces()
{
    static const std::vector<ControlPlace> places = makePlaces();
    return places;
}

std::vector<Placed> layOutWindow(int width, int height, const DialogUnits &units, int statusHeight,
                                 int installationHeight)
{
    const int extra = statusExtra(units, statusHeight);
    const int below = extraFor(IDC_INSTALLATION, units, installationHeight);
    const int installationBottom = units.y(placeOf(IDC_INSTALLATION).units.bottom);
    // Below the template's height the findings give up their room first;
    // nothing moves up over the controls above them.
    const int fromBottom =
        std::max(height, smallestClient(units, statusHeight, installationHeight).height) - units.y(TemplateHeight);
    std::vector<Placed> placed;
    for (const ControlPlace &place : windowPlaces()) {
        Box box;
        placeAcross(place, units, width, box);
        const int top = units.y(place.units.top), bottom = units.y(place.units.bottom);
        // What lies below a taller installation line moves down by as much.
        const int pushed = top >= installationBottom ? below : 0;
        switch (place.down) {
        case Down::Top: box.top = top + pushed, box.bottom = bottom + pushed; break;
        case Down::Grows: box.top = top, box.bottom = bottom + below; break;
        case Down::Bottom: box.top = top + fromBottom, box.bottom = bottom + fromBottom; break;
        case Down::Status: box.top = top + fromBottom - extra, box.bottom = bottom + fromBottom; break;
        // The top follows the installation line and the bottom stays clear of the taller status
        // line. At one pixel per unit with no extras, the smallest client is 268 high, fromBottom
        // is -28, and the list runs from 230 to 242, its least height of 12.
        case Down::Fill: box.top = top + pushed, box.bottom = bottom + fromBottom - extra; break;
        }
        placed.push_back({place.id, box});
    }
    return placed;
}

int placedWidth(int id, int width, const DialogUnits &units)
{
    // Only the horizontal edges are filled in; the width does not depend on the others.
    Box box;
    placeAcross(placeOf(id), units, width, box);
    return box.width();
}

int statusWidth(int width, const DialogUnits &units) { return placedWidth(IDC_STATUS, width, units); }

namespace {

Size clientWithFindings(const DialogUnits &units, int statusHeight, int installationHeight, int findingsHeight)
{
    const Box findings = placeOf(IDC_FINDINGS).units;
    // What the findings can give up from their template height. At one pixel per unit, 40 less the
    // minimum of 30 leaves 10, so the client may be 286 high instead of 296, plus what the two
    // text lines need.
    const int spare = units.y(findings.bottom) - units.y(findings.top) - units.y(findingsHeight);
    return {units.x(TemplateWidth), units.y(TemplateHeight) - spare + statusExtra(units, statusHeight) +
                                        extraFor(IDC_INSTALLATION, units, installationHeight)};
}

} // namespace

Size minimumClient(const DialogUnits &units, int statusHeight, int installationHeight)
{
    return clientWithFindings(units, statusHeight, installationHeight, MinimumFindingsHeight);
}

Size smallestClient(const DialogUnits &units, int statusHeight, int installationHeight)
{
    return clientWithFindings(units, statusHeight, installationHeight, ScreenFindingsHeight);
}

int openingHeight(int laidOut, int findingsNow, int findingsNeeded, int mostHeight)
{
    // The screen's limit is applied last and wins even over laidOut. With 400 laid out, 60
    // present, 100 needed and at most 420, the sum of 440 is cut to 420.
    return std::min(mostHeight, laidOut + std::max(0, findingsNeeded - findingsNow));
}

int scaledLength(int length, int fromDpi, int toDpi)
{
    // An unknown DPI leaves the length as it is, which also keeps zero from reaching the division.
    if (fromDpi <= 0 || toDpi <= 0 || fromDpi == toDpi)
        return length;
    return mulDiv(length, toDpi, fromDpi);
}

} // namespace veltrane
