// The announcement, the achievement strip and the ally banner on a headless game, with the
// fixture's fixed-advance font (5 pixels a character, lines 9 high).
#include <gtest/gtest.h>

#include <string>

#include "game/Game.h"
#include "game/Keys.h"
#include "game/State.h"
#include "game_fixture.h"
#include "h2d/HtmlText.h"
#include "h2d/Scene.h"
#include "h2d/Sprite.h"
#include "ui/Banners.h"
#include "ui/Dialog.h"
#include "ui/UI.h"

namespace banners_test {

using gametest::GameTest;

// g stays null until start() runs, so each test calls it first. The interface is updated directly,
// one unit at a time, with no full frame around it unless a test calls frame().
class BannersTest : public GameTest {
protected:
    Game* g = nullptr;
    void start() { g = &startGame(stateAt("HouseInterior", 0)); }
    void step(int n = 1) {
        for (int i = 0; i < n; i++) g->ui->update(1);
    }
    // The press is raised and cleared by hand around exactly one update; left set, it would still
    // count in the next step() and could close a window opened later.
    void confirm() {
        g->keys->pressed.confirm = true;
        g->ui->update(1);
        g->keys->pressed.confirm = false;
    }
    // Finds the first HtmlText among the direct children only, and gives null if there is none.
    // Callers dereference the result unchecked, so the window must hold one.
    h2d::HtmlText* text(ui::Window& w) {
        for (auto& c : w.cont->children)
            if (auto* t = dynamic_cast<h2d::HtmlText*>(c.get())) return t;
        return nullptr;
    }
};

TEST_F(BannersTest, AnnouncementSizesAndCloses) {
    start();
    int ends = 0;
    auto a = rt::create<ui::Announce>(rt::String("Hello"), [&] { ends++; });
    EXPECT_EQ(a->width, 180);
    EXPECT_EQ(a->height, 50);
    EXPECT_TRUE(g->ui->areEntitiesLocked());
    EXPECT_EQ(a->cont->x, (g->ui->s2d->width - 180) >> 1);
    confirm();
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(a->isRemoved());
    // A 40-character word (200 pixels) is scaled to fit: 180 / 220.
    auto wide = rt::create<ui::Announce>(rt::String(std::string(40, 'w')));
    // The divisor is the 200 pixels of text plus 20, a scale of about 0.818, which draws the word
    // some 164 pixels wide inside the 180 box.
    EXPECT_NEAR(text(*wide)->scaleX, 180.0 / 220, 1e-9);
    wide->remove();
    // Five lines grow the box to their height plus 15, the text centred.
    auto tall = rt::create<ui::Announce>(rt::String("a<br/>b<br/>c<br/>d<br/>e"));
    int th = text(*tall)->get_textHeight();
    // Above 35, the text height plus 15 exceeds the one-line box's 50, so the next check really
    // sees growth.
    EXPECT_GT(th, 35);
    EXPECT_EQ(tall->height, th + 15);
    EXPECT_EQ(text(*tall)->y, (tall->height - th) >> 1);
    // A touch closes it only while the finger is down.
    tall->touched = true;
    step();
    EXPECT_TRUE(tall->isRemoved());
}

TEST_F(BannersTest, AchievementRisesStaysAndSinks) {
    start();
    auto a = rt::create<ui::Achieve>(nullptr, rt::String("Rich"), rt::String("9001 gold"));
    EXPECT_FALSE(a->lockHero);
    EXPECT_TRUE(g->ui->hasAchieve());
    EXPECT_EQ(a->width, g->ui->width);
    // Seven updates reaching 28 make 4 an update. An eighth full step would give 32, but popY is
    // held at 30.
    step(7);
    EXPECT_EQ(a->popY, 28);
    step();
    EXPECT_EQ(a->popY, 30);
    EXPECT_EQ(a->cont->y, g->ui->height - 30);
    // A speech box hurries it away.
    auto d = rt::create<ui::Dialog>(rt::String("Hi"));
    EXPECT_EQ(a->speed, -2);
    // From 30 at speed -2, fifteen updates cover the way down, so sixteen are enough for the
    // removal.
    step(16);
    EXPECT_TRUE(a->isRemoved());
    EXPECT_FALSE(g->ui->hasAchieve());
    d->remove();
}

TEST_F(BannersTest, AllyBannerHeightByParty) {
    start();
    // Emptied so that the party is exactly one member here and two below, whatever stateAt
    // supplied.
    g->state->team.clear();
    g->state->team.push_back({rt::String("Deza"), -1, -1});
    auto one = rt::create<ui::AllyJoin>(rt::String("Deza"), rt::String("Deza joins"));
    EXPECT_EQ(one->height, 22);
    EXPECT_EQ(one->cont->y, g->ui->height - 22 - 5);
    confirm();
    EXPECT_TRUE(one->isRemoved());
    g->state->team.push_back({rt::String("Vadid"), -1, -1});
    auto two = rt::create<ui::AllyJoin>(rt::String("Vadid"), rt::String("Vadid joins"));
    EXPECT_EQ(two->height, 36);
    two->remove();
}

// Counts live objects after two identical cycles. The lambda's own references are gone when it
// returns, so a count higher after the second cycle means some object outlived its window.
TEST_F(BannersTest, LiveObjectsComeBackAfterEachWindow) {
    start();
    auto cycle = [&] {
        auto d = rt::create<ui::Dialog>(rt::String("A line"));
        step(50);
        confirm();
        auto a = rt::create<ui::Announce>(rt::String("News"));
        confirm();
        auto p = rt::create<ui::Achieve>(nullptr, rt::String("T"), rt::String("x"));
        p->skip();
        step(20);
        EXPECT_TRUE(d->isRemoved() && a->isRemoved() && p->isRemoved());
    };
    cycle();  // fills the loader's caches
    for (int i = 0; i < 10; i++) frame();
    long before = rt::Object::liveObjects();
    cycle();
    for (int i = 0; i < 10; i++) frame();
    EXPECT_LE(rt::Object::liveObjects(), before);
}

}  // namespace banners_test
