// Cascading and tiling keep every window at least at its minimum and inside
// the area.
#include <gtest/gtest.h>

#include "vek/shell/arrange.h"

namespace {

using vek::shell::Box;
using vek::shell::Extent;

bool inside(const Box& b, Extent area) { return b.x >= 0 && b.y >= 0 && b.x + b.w <= area.w && b.y + b.h <= area.h; }
bool fits(const Box& b, Extent least) { return b.w >= least.w && b.h >= least.h; }

TEST(Arrange, OneWindowFillsTheAreaWhateverTheArrangement) {
    const Extent area{800, 500};
    const std::vector<Extent> one{{100, 60}};
    EXPECT_EQ(vek::shell::cascaderects(one, area, 24), (std::vector<Box>{{0, 0, 800, 500}}));
    EXPECT_EQ(vek::shell::tilerects(one, area, true), (std::vector<Box>{{0, 0, 800, 500}}));
    EXPECT_EQ(vek::shell::tilerects(one, area, false), (std::vector<Box>{{0, 0, 800, 500}}));
}

TEST(Arrange, CascadedWindowsKeepAUsableSize) {
    const Extent area{800, 500};
    const std::vector<Extent> least(4, Extent{120, 60});
    const std::vector<Box> boxes = vek::shell::cascaderects(least, area, 24);
    ASSERT_EQ(boxes.size(), 4u);
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i], (Box{int(i) * 24, int(i) * 24, 800 - 3 * 24, 500 - 3 * 24}));
        EXPECT_TRUE(inside(boxes[i], area));
    }
}

TEST(Arrange, TheLastCascadedWindowStaysInsideWhenTheStepsRunOut) {
    const Extent area{400, 300};
    const std::vector<Extent> least(12, Extent{200, 150});
    for (const Box& b : vek::shell::cascaderects(least, area, 24)) {
        EXPECT_TRUE(inside(b, area));
        EXPECT_TRUE(fits(b, {200, 150}));
    }
}

// Horizontal tiling: rows one above the other; vertical: columns side by side.
TEST(Arrange, TilesAreStripsAcrossTheArea) {
    const Extent area{900, 600};
    const std::vector<Extent> least(3, Extent{100, 50});
    EXPECT_EQ(vek::shell::tilerects(least, area, true),
              (std::vector<Box>{{0, 0, 900, 200}, {0, 200, 900, 200}, {0, 400, 900, 200}}));
    EXPECT_EQ(vek::shell::tilerects(least, area, false),
              (std::vector<Box>{{0, 0, 300, 600}, {300, 0, 300, 600}, {600, 0, 300, 600}}));
}

// Eight windows, one of them needing a large text (the Registers window), in
// an area too low for eight rows: rows of several windows, the large one
// wide enough.
TEST(Arrange, TilingHonoursEachMinimumWhenTheyFit) {
    const Extent area{1000, 620};
    std::vector<Extent> least(8, Extent{140, 90});
    least[2] = {420, 260};
    for (bool horizontal : {true, false}) {
        const std::vector<Box> boxes = vek::shell::tilerects(least, area, horizontal);
        ASSERT_EQ(boxes.size(), least.size());
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_TRUE(fits(boxes[i], least[i])) << horizontal << " " << i;
            EXPECT_TRUE(inside(boxes[i], area)) << horizontal << " " << i;
            for (size_t j = 0; j < i; ++j) {
                const Box &a = boxes[i], &b = boxes[j];
                const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
                EXPECT_TRUE(apart) << horizontal << " " << i << " overlaps " << j;
            }
        }
    }
}

// Minimums that cannot all fit side by side: the windows overlap but each
// keeps its minimum and stays inside.
TEST(Arrange, TooSmallAnAreaOverlapsButKeepsMinimums) {
    const Extent area{300, 200};
    const std::vector<Extent> least(6, Extent{200, 120});
    for (bool horizontal : {true, false})
        for (const Box& b : vek::shell::tilerects(least, area, horizontal)) {
            EXPECT_TRUE(fits(b, {200, 120}));
            EXPECT_TRUE(inside(b, area));
        }
}

TEST(Arrange, ANewCascadedWindowTakesTheNextPlace) {
    EXPECT_EQ(vek::shell::cascadeslot({300, 200}, {100, 50}, {800, 500}, 2, 24), (Box{48, 48, 300, 200}));
    // too large for the area: the area; too far: moved back inside
    EXPECT_EQ(vek::shell::cascadeslot({900, 600}, {100, 50}, {800, 500}, 0, 24), (Box{0, 0, 800, 500}));
    EXPECT_EQ(vek::shell::cascadeslot({300, 200}, {100, 50}, {800, 500}, 30, 24), (Box{500, 300, 300, 200}));
}

// An area smaller than a window's minimum (a main window made low): the
// window takes its minimum there, at the top left, whatever size it had.
TEST(Arrange, AWindowInAnAreaBelowItsMinimumTakesItsMinimum) {
    const struct {
        Box given;
        Extent least, area;
        Box kept;
    } rows[] = {
        {{0, 0, 1278, 99}, {138, 81}, {1278, 68}, {0, 0, 1278, 81}},
        {{0, 0, 196, 220}, {152, 84}, {196, 68}, {0, 0, 196, 84}},
        {{500, 40, 900, 300}, {200, 150}, {120, 100}, {0, 0, 200, 150}},
        {{30, 20, 100, 60}, {200, 150}, {120, 100}, {0, 0, 200, 150}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(vek::shell::keepinside(row.given, row.least, row.area), row.kept)
            << row.given.x << "," << row.given.y << " " << row.given.w << "x" << row.given.h;
}

}  // namespace
