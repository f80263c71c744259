#include "tools/settings/window_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace veltrane {

void PrintTo(const Box &box, std::ostream *out)
{
    *out << "{" << box.left << ", " << box.top << ", " << box.right << ", " << box.bottom << "}";
}

namespace {

// The template first laid out at 150 % (144 DPI) in a client area of
// 1170 x 666: a button at the right edge, the findings list growing both ways.
constexpr int StartWidth = 1170, StartHeight = 666, StartDpi = 144;
const Box button{1041, 12, 1154, 44};
const Box findings{16, 481, 1154, 607};
const Box rowNote{612, 81, 1143, 101};

struct LayoutCase {
    const char *name;
    Box start;
    Anchoring anchoring;
    int width, height, dpi;
    Box expected;
};

class WindowLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(WindowLayout, PlacesTheControlForTheSizeAndScaling)
{
    const LayoutCase &c = GetParam();
    EXPECT_EQ(anchoredBox(c.start, StartWidth, StartHeight, StartDpi, c.anchoring, c.width, c.height, c.dpi),
              c.expected);
}

const Anchoring follow{true, false, false, false}, bothWays{false, false, true, true},
    widen{false, false, true, false};

const LayoutCase layoutCases[] = {
    {"as_laid_out", button, follow, StartWidth, StartHeight, StartDpi, button},
    {"wider_at_150_the_button_follows_the_edge",
     button,
     follow,
     StartWidth + 200,
     StartHeight,
     StartDpi,
     {1241, 12, 1354, 44}},
    {"wider_at_150_the_row_note_widens",
     rowNote,
     widen,
     StartWidth + 200,
     StartHeight,
     StartDpi,
     {612, 81, 1343, 101}},
    // Moved to a 100 % screen: Windows gives the client two thirds of the
    // size; every place scales by the same two thirds, nothing keeps 150 %.
    {"moved_to_100_the_button_scales", button, follow, 780, 444, 96, {694, 8, 769, 29}},
    {"moved_to_100_the_findings_scale", findings, bothWays, 780, 444, 96, {11, 321, 769, 405}},
    {"moved_to_100_and_maximised", findings, bothWays, 1366, 700, 96, {11, 321, 1355, 661}},
    {"moved_to_200", button, follow, 1560, 888, 192, {1388, 16, 1539, 59}},
};
INSTANTIATE_TEST_SUITE_P(Scalings, WindowLayout, testing::ValuesIn(layoutCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Two scalings in one run: back on the first screen, every control is
// where it started, to the pixel.
TEST(WindowLayoutRoundTrip, BackOnTheFirstScreenEveryPlaceIsAsBefore)
{
    for (const Box &start : {button, findings, rowNote}) {
        const Box away = anchoredBox(start, StartWidth, StartHeight, StartDpi, bothWays, 780, 444, 96);
        const Box back = anchoredBox(start, StartWidth, StartHeight, StartDpi, bothWays, StartWidth,
                                     StartHeight, StartDpi);
        EXPECT_NE(away, start);
        EXPECT_EQ(back, start);
    }
    EXPECT_EQ(scaledLength(3, 144, 96), 2);
    EXPECT_EQ(scaledLength(-3, 144, 96), -2);
    EXPECT_EQ(scaledLength(100, 0, 96), 100);
}

} // namespace
} // namespace veltrane
