#include "tools/settings/window_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "tools/settings/settings_ids.h"

namespace veltrane {

void PrintTo(const Box &box, std::ostream *out)
{
    *out << "{" << box.left << ", " << box.top << ", " << box.right << ", " << box.bottom << "}";
}

namespace {

// The dialog's base units as Segoe UI 9 gives them at 100 %, 125 % and 150 %,
// and 125 % measured on a 100 % screen then moved to one of 150 %.
struct Scaling {
    const char *name;
    DialogUnits units;
};
const Scaling scalings[] = {
    {"at100", {6, 15, 96, 96}},
    {"at125", {8, 19, 120, 120}},
    {"at150", {9, 23, 144, 144}},
    {"moved_from100_to150", {6, 15, 96, 144}},
};

bool isGroup(int id)
{
    const auto &places = windowPlaces();
    return std::any_of(places.begin(), places.end(),
                       [&](const ControlPlace &place) { return place.id == id && place.group; });
}

bool contains(const Box &outer, const Box &inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool overlap(const Box &a, const Box &b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

Box boxOf(const std::vector<Placed> &placed, int id)
{
    return std::find_if(placed.begin(), placed.end(), [&](const Placed &p) { return p.id == id; })->box;
}

// Every control inside the client area, none on another but a group's
// frame around whole ones, the status line as high as its text needs and
// the findings list never shorter than its minimum.
void expectLaidOut(const std::vector<Placed> &placed, int width, int height, const DialogUnits &units,
                   int statusHeight, int installationHeight, int findingsHeight = MinimumFindingsHeight)
{
    const Box client{0, 0, width, height};
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const auto &[id, box] = placed[i];
        EXPECT_GT(box.width(), 0) << id;
        EXPECT_GT(box.height(), 0) << id;
        EXPECT_TRUE(contains(client, box)) << "control " << id << " " << testing::PrintToString(box);
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            const auto &[otherId, other] = placed[j];
            const bool framed = (isGroup(id) && contains(box, other)) || (isGroup(otherId) && contains(other, box));
            EXPECT_TRUE(framed || !overlap(box, other))
                << "controls " << id << " " << testing::PrintToString(box) << " and " << otherId << " "
                << testing::PrintToString(other);
        }
    }
    EXPECT_GE(boxOf(placed, IDC_STATUS).height(), statusHeight);
    EXPECT_EQ(boxOf(placed, IDC_STATUS).width(), statusWidth(width, units));
    EXPECT_GE(boxOf(placed, IDC_INSTALLATION).height(), installationHeight);
    EXPECT_EQ(boxOf(placed, IDC_INSTALLATION).width(), placedWidth(IDC_INSTALLATION, width, units));
    EXPECT_GE(boxOf(placed, IDC_FINDINGS).height(), units.y(findingsHeight));
}

// Sizes x scalings x the status line's lines x the installation line's: at
// the minimum, as laid out, and maximised on the screens players have,
// nothing is cut or covered.
TEST(WindowLayout, EveryControlFitsAtEverySizeAndScaling)
{
    for (const Scaling &scaling : scalings)
        for (const int installationLines : {1, 3}) {
        const DialogUnits &units = scaling.units;
        const int lineHeight = units.y(8);
        const int installationHeight = installationLines * lineHeight;
        for (const int lines : {1, 2, 3, 6}) {
            const int statusHeight = lines * lineHeight;
            const Size minimum = minimumClient(units, statusHeight, installationHeight);
            const Size sizes[] = {minimum,
                                  {units.x(TemplateWidth), std::max(minimum.height, units.y(TemplateHeight))},
                                  {std::max(minimum.width, 1366), std::max(minimum.height, 700)},
                                  {std::max(minimum.width, 1920), std::max(minimum.height, 1000)},
                                  {std::max(minimum.width, 2560), minimum.height}};
            for (const Size &size : sizes) {
                SCOPED_TRACE(std::string(scaling.name) + " " + std::to_string(lines) + " lines, " +
                             std::to_string(installationLines) + " at the top, " + std::to_string(size.width) +
                             "x" + std::to_string(size.height));
                expectLaidOut(layOutWindow(size.width, size.height, units, statusHeight, installationHeight),
                              size.width, size.height, units, statusHeight, installationHeight);
            }
            // A screen shorter than the minimum: the findings give up more, nothing is cut.
            const Size smallest = smallestClient(units, statusHeight, installationHeight);
            SCOPED_TRACE(std::string(scaling.name) + " " + std::to_string(lines) + " lines, " +
                         std::to_string(installationLines) + " at the top, below the minimum");
            EXPECT_LT(smallest.height, minimum.height);
            expectLaidOut(layOutWindow(smallest.width, smallest.height, units, statusHeight, installationHeight),
                          smallest.width, smallest.height, units, statusHeight, installationHeight,
                          ScreenFindingsHeight);
        }
    }
}

// The installation's line grows downwards for a verdict that needs more
// lines; the buttons at its end stay, what lies below moves down, and the
// findings give the height up.
TEST(WindowLayout, TheInstallationLineTakesTheLinesItNeeds)
{
    const DialogUnits units{8, 19, 120, 120};
    const int width = 1100, height = 900, line = 16;
    const auto one = layOutWindow(width, height, units, 19, line);
    const auto three = layOutWindow(width, height, units, 19, 3 * line);
    const int grown = boxOf(three, IDC_INSTALLATION).height() - boxOf(one, IDC_INSTALLATION).height();
    EXPECT_EQ(boxOf(three, IDC_INSTALLATION).height(), 3 * line);
    EXPECT_EQ(boxOf(three, IDC_INSTALLATION).top, boxOf(one, IDC_INSTALLATION).top);
    EXPECT_EQ(boxOf(three, IDC_REPAIR), boxOf(one, IDC_REPAIR));
    EXPECT_EQ(boxOf(three, IDC_SHOW_IN_FOLDER), boxOf(one, IDC_SHOW_IN_FOLDER));
    for (const int id : {IDC_HOTKEY_GROUP, IDC_HOTKEY_CHANGE + 7, IDC_SWITCH_GROUP, IDC_FIX})
        EXPECT_EQ(boxOf(three, id).top - boxOf(one, id).top, grown) << id;
    EXPECT_EQ(boxOf(one, IDC_FINDINGS).height() - boxOf(three, IDC_FINDINGS).height(), grown);
    EXPECT_EQ(boxOf(three, IDOK), boxOf(one, IDOK));
    EXPECT_EQ(minimumClient(units, 19, 3 * line).height - minimumClient(units, 19, line).height, grown);
}

// The line beside Save grows upwards into the findings' room, never over
// the buttons or past the bottom; the minimum grows with it.
TEST(WindowLayout, TheStatusLineTakesTheLinesItNeeds)
{
    const DialogUnits units{8, 19, 120, 120};
    const int width = 1100, height = 900;
    const auto two = layOutWindow(width, height, units, 2 * 19), five = layOutWindow(width, height, units, 5 * 19);
    EXPECT_EQ(boxOf(five, IDC_STATUS).height(), 5 * 19);
    EXPECT_EQ(boxOf(five, IDC_STATUS).bottom, boxOf(two, IDC_STATUS).bottom);
    EXPECT_EQ(boxOf(two, IDC_FINDINGS).bottom - boxOf(five, IDC_FINDINGS).bottom,
              boxOf(five, IDC_STATUS).height() - boxOf(two, IDC_STATUS).height());
    EXPECT_EQ(boxOf(five, IDOK), boxOf(two, IDOK));
    EXPECT_EQ(minimumClient(units, 5 * 19).height - minimumClient(units, 2 * 19).height,
              5 * 19 - units.y(18));
}

// Taller, the findings take all the height gained; wider, the rows keep
// their share of the width, so a maximised window is used across.
TEST(WindowLayout, FindingsTakeTheHeightAndRowsTheWidth)
{
    const DialogUnits units{9, 23, 144, 144};
    const int width = units.x(TemplateWidth), height = units.y(TemplateHeight);
    const auto opened = layOutWindow(width, height, units, 0);
    const auto taller = layOutWindow(width, height + 250, units, 0);
    EXPECT_EQ(boxOf(taller, IDC_FINDINGS).height(), boxOf(opened, IDC_FINDINGS).height() + 250);
    EXPECT_EQ(boxOf(taller, IDC_HOTKEY_CHANGE), boxOf(opened, IDC_HOTKEY_CHANGE));

    const auto maximised = layOutWindow(1920, 1000, units, 0);
    const Box change = boxOf(maximised, IDC_HOTKEY_DEFAULT + 7), note = boxOf(maximised, IDC_HOTKEY_SHARED + 7);
    EXPECT_GT(change.right, 1920 * 2 / 5);
    EXPECT_EQ(change.width(), boxOf(opened, IDC_HOTKEY_DEFAULT + 7).width());
    EXPECT_GT(note.right, 1920 * 9 / 10);
    EXPECT_GT(boxOf(maximised, IDC_HOTKEY_TEXT).width(), boxOf(opened, IDC_HOTKEY_TEXT).width());
    // The buttons at the right end stay there, beside the slot kept for one more.
    EXPECT_EQ(boxOf(maximised, IDC_SHOW_IN_FOLDER).right, boxOf(maximised, IDC_HOTKEY_GROUP).right);
    EXPECT_LE(boxOf(maximised, IDC_INSTALLATION).right, boxOf(maximised, IDC_REPAIR).left);
    EXPECT_LE(boxOf(maximised, IDC_REPAIR).right, boxOf(maximised, IDC_SHOW_IN_FOLDER).left);
}

// Moved to another screen and back, every control is where it was, to the pixel.
TEST(WindowLayout, BackOnTheFirstScreenEveryPlaceIsAsBefore)
{
    const DialogUnits first{8, 19, 120, 120}, away{8, 19, 120, 96};
    const int width = first.x(TemplateWidth) + 100, height = first.y(TemplateHeight) + 50;
    const auto before = layOutWindow(width, height, first, 40);
    const auto there = layOutWindow(scaledLength(width, 120, 96), scaledLength(height, 120, 96), away, 32);
    const auto back = layOutWindow(width, height, first, 40);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_NE(there[i].box, before[i].box) << before[i].id;
        EXPECT_EQ(back[i].box, before[i].box) << before[i].id;
    }
    EXPECT_EQ(scaledLength(3, 144, 96), 2);
    EXPECT_EQ(scaledLength(-3, 144, 96), -2);
    EXPECT_EQ(scaledLength(100, 0, 96), 100);
}

// The window opens tall enough for its findings where the screen has room.
TEST(WindowLayout, OpensTallEnoughForTheFindings)
{
    struct Case {
        int laidOut, findingsNow, findingsNeeded, most, expected;
    } cases[] = {
        {600, 90, 400, 850, 850}, // 250 px free: all of them, up to the screen
        {600, 90, 200, 850, 710}, // what the findings need, no more
        {600, 90, 60, 850, 600},  // a short list: as laid out
        {600, 90, 400, 560, 560}, // a screen smaller than the window: cut to it
    };
    for (const Case &c : cases)
        EXPECT_EQ(openingHeight(c.laidOut, c.findingsNow, c.findingsNeeded, c.most), c.expected)
            << c.laidOut << " " << c.findingsNeeded << " " << c.most;
}

} // namespace
} // namespace veltrane
