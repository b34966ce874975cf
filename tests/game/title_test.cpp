// The title screen's rules that need no screen: the layout's zoom, the selection moves of the
// menu loop, the play-time format, the review prompt and the hidden codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/Class.h"
#include "ui/Title.h"
#include "ui/TitleCodes.h"
#include "ui/TouchLayout.h"

namespace title_test {

// The zoom rule: the least zoom under 200 lines, one less when that leaves under 160, fewer while
// under 280 columns, more while over 480; a side that is not a multiple grows to the next one.
TEST(Title, ZoomForTheBackBuffer) {
    struct Case {
        int w, h, z, bw, bh, sw, sh;
    };
    const Case cases[] = {
        {2436, 1125, 6, 2436, 1128, 406, 188},
        {2048, 1536, 7, 2051, 1540, 293, 220},
        {1334, 750, 4, 1336, 752, 334, 188},
        {1920, 1080, 6, 1920, 1080, 320, 180},
        {960, 540, 3, 960, 540, 320, 180},
        {4000, 300, 9, 4005, 306, 445, 34},
        {320, 180, 1, 320, 180, 320, 180},
    };
    for (auto& c : cases) {
        auto z = ui::Title::zoomFor(c.w, c.h);
        EXPECT_EQ(z.z, c.z) << c.w << "x" << c.h;
        EXPECT_EQ(z.bufferW, c.bw) << c.w << "x" << c.h;
        EXPECT_EQ(z.bufferH, c.bh) << c.w << "x" << c.h;
        // The 2D scene is fixed at twice these.
        EXPECT_EQ(z.sceneW, c.sw) << c.w << "x" << c.h;
        EXPECT_EQ(z.sceneH, c.sh) << c.w << "x" << c.h;
    }
}

// The selection never wraps; lines that cannot be chosen are passed over; at an end it walks back
// to the nearest line that can be chosen.
TEST(Title, MenuSelectionMoves) {
    struct Case {
        std::vector<bool> ok;
        int from, d, to;
    };
    const Case cases[] = {
        {{true, true, true}, 0, -1, 0},          // up on the first stays
        {{true, true, true}, 2, 1, 2},           // down on the last stays
        {{true, false, true}, 0, 1, 2},          // a grey line is passed over
        {{true, false, true}, 2, -1, 0},
        {{false, true, true, false}, 1, -1, 1},  // a leading grey line is never reached
        {{true, true, false, false}, 1, 1, 1},   // nor trailing ones
        {{true, true, true, true}, 1, 1, 2},
    };
    for (auto& c : cases) EXPECT_EQ(ui::Title::moveChoice(c.ok, c.from, c.d), c.to) << c.from << " " << c.d;
}

TEST(Title, PlayTimeFormat) {
    const std::pair<double, const char*> cases[] = {{0, "0:00"},        {59, "0:59"},         {125, "2:05"},
                                                    {3600, "1:00:00"},  {3725, "1:02:05"},    {36000, "10:00:00"},
                                                    {599.9, "9:59"},    {4199, "1:09:59"}};
    for (auto& [s, text] : cases) EXPECT_EQ(ui::Title::fmtTime(s).utf8(), text) << s;
}

// The first prompt after 2400 s of play when never asked; later ones 5400 s after the last.
TEST(Title, ReviewPromptDue) {
    struct Case {
        double t, r;
        bool due;
    };
    const Case cases[] = {{2399, 0, false}, {2400, 0, true},     {5000, 2400, false},
                          {7799, 2400, false}, {7800, 2400, true}, {5400, 0, true}};
    for (auto& c : cases) EXPECT_EQ(ui::Title::rateMeDue(c.t, c.r), c.due) << c.t << " " << c.r;
}

// A code matches only as the whole record since it was last emptied: a wrong mark spoils it until
// the record is emptied; the debug button stays shown once the debug code matched (the title
// keeps it), the repair button only while its code is the record.
TEST(Title, HiddenCodesMatchAsAWhole) {
    namespace c = ui::title_codes;
    auto t = rt::createEmpty<ui::Title>();
    auto enter = [&](auto& code) {
        for (auto* m : code) t->pushDebugMark(m);
    };
    EXPECT_EQ(t->debugSequenceText().utf8(), "[]");
    enter(c::DEBUG_TOUCH);
    EXPECT_EQ(t->debugSequenceText().utf8(), c::textOf(c::DEBUG_TOUCH));
    EXPECT_TRUE(t->isDebugActivated());
    t->pushDebugMark(c::TOP);
    EXPECT_FALSE(t->isDebugActivated());
    t->clearDebugSequence();
    t->pushDebugMark(c::RIGHT);  // a wrong first mark
    enter(c::DEBUG_TOUCH);
    EXPECT_FALSE(t->isDebugActivated());
    t->clearDebugSequence();
    enter(c::DEBUG_PAD);
    EXPECT_TRUE(t->isDebugActivated());
    t->clearDebugSequence();
    enter(c::REPAIR);
    EXPECT_TRUE(t->showSaveRepair());
    EXPECT_FALSE(t->isDebugActivated());
    t->pushDebugMark(c::LEFT);
    EXPECT_FALSE(t->showSaveRepair());
    // The codes' forms: eight zone marks, eight pad marks, nine zone marks.
    for (auto* m : c::DEBUG_TOUCH) EXPECT_TRUE(m == c::TOP || m == c::LEFT || m == c::RIGHT);
    for (auto* m : c::DEBUG_PAD) EXPECT_TRUE(m == c::ATTACK || m == c::MENU);
    for (auto* m : c::REPAIR) EXPECT_TRUE(m == c::TOP || m == c::LEFT || m == c::RIGHT);
}

// Chapter choices of the debug menu and the repair tool wrap at both ends: below 0 to the last
// chapter (59, not 58), above 59 to 0.
TEST(Title, ChapterChoicesWrap) {
    const std::pair<int, int> cases[] = {{-1, 59}, {0, 0}, {58, 58}, {59, 59}, {60, 0}};
    for (auto& [in, out] : cases) EXPECT_EQ(ui::Title::wrapChapter(in), out) << in;
}

// The control geometry and its inverse: a control placed from its profile and read back gives
// the profile again (on a wide and on a tall screen).
TEST(TouchLayout, GeometryAndItsInverse) {
    namespace t = ui::touch_layout;
    struct Case {
        double W, H, x, y, d;
    };
    const Case cases[] = {{640, 360, 80, 70, 20}, {1334, 750, 10, 50, 33}, {360, 640, 50, 90, 12}};
    for (auto& c : cases) {
        double size = t::sizeOf(c.H, c.d), cx = t::centreX(c.W, c.H, c.x, c.d), cy = t::centreY(c.H, c.y);
        EXPECT_DOUBLE_EQ(size, c.H * c.d / 100);
        EXPECT_DOUBLE_EQ(cx, c.W * c.x / 100 + (c.W - c.H) * c.d / 200);
        double d = t::diameterOf(c.H, size);
        EXPECT_NEAR(d, c.d, 1e-9);
        EXPECT_NEAR(t::positionX(c.W, c.H, cx, d), c.x, 1e-9);
        EXPECT_NEAR(t::positionY(c.H, cy), c.y, 1e-9);
    }
}

// Drags with synthetic fingers: held in the area, refused on a blocked axis (touching counts),
// sliding along a neighbour on the free axis; pinches held to 10-40 % of the height.
TEST(TouchLayout, DragSlideAndPinch) {
    namespace t = ui::touch_layout;
    const t::Rect area{0, 0, 640, 360};
    const std::vector<t::Rect> wall = {{300, 100, 340, 300}};  // a neighbour
    struct Case {
        double x, y, cx, cy, ex, ey;
    };
    const Case cases[] = {
        {100, 100, 150, 120, 150, 120},   // free move
        {100, 100, -50, 500, 20, 320},    // held inside the area (the rectangle is 40 x 80)
        {200, 200, 280, 200, 200, 200},   // would touch the neighbour: refused
        {200, 200, 279, 200, 279, 200},   // just clear of it
        {200, 200, 290, 220, 200, 220},   // diagonal along it: y still moves
        {320, 40, 330, 60, 330, 40},      // above it: x moves, y would overlap
    };
    for (auto& c : cases) {
        auto [x, y] = t::drag(c.x, c.y, 40, 80, c.cx, c.cy, area, wall);
        EXPECT_DOUBLE_EQ(x, c.ex) << c.cx << "," << c.cy;
        EXPECT_DOUBLE_EQ(y, c.ey) << c.cx << "," << c.cy;
    }
    EXPECT_DOUBLE_EQ(t::pinch(72, 50, 50, 360), 72);
    EXPECT_DOUBLE_EQ(t::pinch(72, 50, 86, 360), 79.2);    // 10 % of the height further: 10 % larger
    EXPECT_DOUBLE_EQ(t::pinch(72, 50, 1000, 360), 144);   // at most 40 %
    EXPECT_DOUBLE_EQ(t::pinch(72, 50, -1000, 360), 36);   // at least 10 %
}

}  // namespace title_test
