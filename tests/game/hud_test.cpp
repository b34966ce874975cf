// The HUD on a headless game: the window list's rules, the zoom, the gold and life panels, the
// pause, the status slide, the gauges' tables and widths, the digit counter, tips and countdown,
// Fame and the image references of its texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/s/Hero.h"
#include "ent/p/Hero.h"
#include "game/Game.h"
#include "map/Level.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "game_fixture.h"
#include "h2d/Bitmap.h"
#include "h2d/HtmlText.h"
#include "h2d/Interactive.h"
#include "hxd/Event.h"
#include "hxd/Key.h"
#include "h3d/Matrix.h"
#include "h3d/shader/ColorMatrix.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Channel.h"
#include "hxd/snd/Source.h"
#include "rt/Error.h"
#include "rt/Trace.h"
#include "ui/Bar.h"
#include "ui/Menu.h"
#include "ui/UI.h"
#include "ui/Window.h"

namespace hud_test {

using gametest::GameTest;

// A window that counts its updates and can act during one.
class Probe : public ui::Window {
public:
    int updates = 0;
    rt::Callback<void()> onUpdate;
    void update(double dt) override {
        updates++;
        if (onUpdate) onUpdate();
    }
};

// The layer of a child of a layered node: its index against each layer's end.
int layerOf(const h2d::Scene& s, const h2d::Sprite* c) {
    auto it = std::find_if(s.children.begin(), s.children.end(), [c](const rt::Ref<h2d::Sprite>& x) { return x.get() == c; });
    int i = int(it - s.children.begin());
    for (int l = 0; l < s.layerCount; l++)
        if (i < s.layersIndexes[size_t(l)]) return l;
    return -1;
}

TEST(HudZoom, ScreensGiveAtLeast180PixelsHigh) {
    struct Row {
        int w, h, zoom, hudW, hudH;
    };
    // Sizes are rounded up to whole HUD pixels; a screen under 180 high is drawn unzoomed.
    for (Row r : {Row{1334, 750, 4, 334, 188}, Row{2048, 1536, 8, 256, 192}, Row{2436, 1125, 6, 406, 188},
                  Row{1136, 640, 3, 379, 214}, Row{200, 150, 1, 200, 150}}) {
        int z = ui::UI::zoomFor(r.w, r.h);
        EXPECT_EQ(z, r.zoom) << r.w << "x" << r.h;
        EXPECT_EQ((r.w + z - 1) / z, r.hudW);
        EXPECT_EQ((r.h + z - 1) / z, r.hudH);
    }
}

TEST(HudPower, LevelsCapsAndCoolDowns) {
    struct Row {
        double charge;
        int level;
    };
    for (Row r : {Row{0, 0}, Row{59.9, 0}, Row{60, 1}, Row{179, 1}, Row{180, 2}, Row{299, 2}, Row{300.01, 3}, Row{360, 0}})
        EXPECT_EQ(ui::UI::levelForCharge(r.charge), r.level) << r.charge;
    // Maximum charge by unlock index (seconds), the level it reaches, and the unlock sounds met.
    struct Cap {
        int unlock;
        double max;
        int top;
    };
    for (Cap c : {Cap{0, 1, 1}, Cap{1, 3, 2}, Cap{2, 5, 3}, Cap{3, 0, 0}}) {
        EXPECT_EQ(ui::UI::maxCharge(c.unlock), c.max);
        double cap = c.max * 60 + 0.01;
        EXPECT_EQ(c.max ? ui::UI::levelForCharge(cap) : 0, c.top) << c.unlock;
        int changes = 0;
        for (double ch = 1, prev = 0; ch <= cap; prev = ch, ch += 1)
            changes += ui::UI::levelForCharge(ch) != ui::UI::levelForCharge(prev);
        EXPECT_EQ(changes, c.top) << c.unlock;
    }
    EXPECT_EQ(ui::UI::coolDownFor(1), 8);
    EXPECT_EQ(ui::UI::coolDownFor(2), 12);
    EXPECT_EQ(ui::UI::coolDownFor(3), 30);
}

TEST_F(GameTest, HudWindowListRules) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    ui::UI& hud = *g.ui;
    auto a = rt::create<Probe>();
    EXPECT_TRUE(a->lockHero);
    EXPECT_FALSE(a->allowPause);
    ASSERT_EQ(hud.windows.size(), 1u);
    EXPECT_EQ(a->cont->parent, hud.s2d.get());
    EXPECT_TRUE(hud.isLocked());
    EXPECT_FALSE(hud.areEntitiesLocked());
    // onEnd runs once, and a window it opens registers after the old one left.
    int ends = 0;
    rt::Ref<Probe> next;
    a->onEnd = [&] {
        ends++;
        EXPECT_TRUE(std::find(hud.windows.begin(), hud.windows.end(), rt::Ref<ui::Window>(a)) == hud.windows.end());
        next = rt::create<Probe>();
    };
    a->remove();
    a->remove();
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(a->isRemoved());
    ASSERT_EQ(hud.windows.size(), 1u);
    EXPECT_EQ(hud.windows[0], rt::Ref<ui::Window>(next));
    // A window removed by an earlier one's update is still visited in that frame.
    auto later = rt::create<Probe>();
    next->onUpdate = [&] { later->remove(); };
    frame();
    EXPECT_EQ(later->updates, 1);
    frame();
    EXPECT_EQ(later->updates, 1);
    // Paused: only windows that allow it run; one opened while paused does, on layer 2.
    hud.togglePause();
    ASSERT_TRUE(hud.isPaused());
    auto paused = rt::create<Probe>();
    EXPECT_TRUE(paused->allowPause);
    EXPECT_EQ(layerOf(*hud.s2d, paused->cont.get()), 2);
    EXPECT_EQ(layerOf(*hud.s2d, next->cont.get()), 0);
    int before = next->updates;
    frame();
    frame();
    EXPECT_EQ(next->updates, before);
    EXPECT_EQ(paused->updates, 2);
    hud.togglePause();
    frame();
    EXPECT_EQ(next->updates, before + 1);
    // Locks: the HUD's own flag or any window's.
    next->remove();
    paused->remove();
    EXPECT_FALSE(hud.isLocked());
    EXPECT_FALSE(hud.areEntitiesLocked());
    hud.lockEntities = true;
    EXPECT_TRUE(hud.areEntitiesLocked());
    hud.lockEntities = false;
    auto frozen = rt::create<Probe>();
    frozen->lockEntities = true;
    EXPECT_TRUE(hud.areEntitiesLocked());
    frozen->remove();
}

TEST_F(GameTest, HudGoldCapAndPanel) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    auto hasGoldAch = [&] {
        for (auto& a : g.state->ach)
            if (a.n == rt::String("gold")) return true;
        return false;
    };
    struct Row {
        int gold, shown;
        bool ach;
    };
    for (Row r : {Row{9000, 9000, false}, Row{9001, 9001, true}, Row{12000, 9999, true}}) {
        g.state->ach.clear();
        g.state->gold = r.gold;
        frame();
        EXPECT_EQ(g.state->gold, r.shown);
        EXPECT_EQ(g.ui->gold->value, r.shown);
        EXPECT_EQ(hasGoldAch(), r.ach) << r.gold;
    }
    // In for 300 frames after the last change, easing towards 32 pixels from the right edge.
    EXPECT_TRUE(g.ui->hasGoldBar());
    for (int i = 0; i < 100; i++) frame();
    EXPECT_NEAR(g.ui->goldBg->x, g.ui->width - 32, 0.5);
    for (int i = 0; i < 200; i++) frame();
    EXPECT_FALSE(g.ui->hasGoldBar());
    for (int i = 0; i < 20; i++) frame();
    EXPECT_EQ(g.ui->goldBg->x, g.ui->width + 32);
    g.ui->showGold = true;
    frame();
    EXPECT_TRUE(g.ui->hasGoldBar());
}

TEST_F(GameTest, HudLowLifeWarningInterval) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    g.state->level->life = 20;
    int maxLife = g.state->get_maxLife();
    auto warnings = [&](double ratio, int frames) {
        g.heroApi->set_life(int(std::lround(maxLife * ratio)));
        g.ui->lowLifeTimer = 0;
        frame();
        int n = 0;
        for (int i = 1; i < frames; i++) {
            double t = g.ui->lowLifeTimer;
            frame();
            n += g.ui->lowLifeTimer < t;
        }
        return n;
    };
    EXPECT_EQ(warnings(0.10, 181), 4);  // every 0.75 s
    EXPECT_EQ(warnings(0.25, 181), 0);  // a quarter is no warning
    EXPECT_EQ(g.ui->lowLifeTimer, 0);
    EXPECT_EQ(g.ui->life->fg->tile->y, 122);  // ... but the low fill
    EXPECT_EQ(warnings(0.20, 181), 3);  // every 1 s
    // Paused: silent, reset, the heart opaque.
    g.ui->togglePause();
    frame();
    EXPECT_EQ(g.ui->lowLifeTimer, 0);
    EXPECT_EQ(g.ui->life->iconBmp->alpha, 1);
    g.ui->togglePause();
}

TEST_F(GameTest, HudPauseMutesAndRestoresEachChannel) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    std::vector<rt::Ref<hxd::snd::Channel>> chans;
    for (double v : {0.3, 0.7}) {
        auto e = rt::create<ent::Entity>(ent::EntityKind::fromValue(rt::Value(ent::EntityKind::make(ent::EntityKind::ENull))), 1.0, 1.0);
        auto c = rt::createEmpty<hxd::snd::Channel>();
        c->volume = v;
        e->channels.push_back(c);
        chans.push_back(c);
    }
    g.ui->togglePause();
    ASSERT_TRUE(g.ui->isPaused());
    EXPECT_EQ(chans[0]->volume, 0);
    EXPECT_EQ(chans[1]->volume, 0);
    EXPECT_FALSE(g.ui->statusBg->visible);
    // The menu's lock keeps the pause.
    auto* menu = dynamic_cast<ui::Menu*>(g.ui->pause->win.get());
    ASSERT_TRUE(menu);
    menu->lock = true;
    g.ui->togglePause();
    EXPECT_TRUE(g.ui->isPaused());
    menu->lock = false;
    g.ui->togglePause();
    EXPECT_FALSE(g.ui->isPaused());
    EXPECT_EQ(chans[0]->volume, 0.3);
    EXPECT_EQ(chans[1]->volume, 0.7);
    EXPECT_TRUE(g.ui->statusBg->visible);
    EXPECT_TRUE(g.ui->windows.empty());
}

TEST_F(GameTest, HudStatusSlideSurvivesASecondHide) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    ui::UI& hud = *g.ui;
    double x0 = hud.statusBg->x;
    hud.showStatus(false);
    for (int i = 0; i < 10; i++) frame();
    hud.showStatus(false);  // a second hide before any show: the shown places stay recorded
    for (int i = 0; i < 60; i++) frame();
    EXPECT_EQ(hud.statusBg->x, -80);
    hud.showStatus(true);
    for (int i = 0; i < 60; i++) frame();
    EXPECT_EQ(hud.statusBg->x, x0);
    EXPECT_TRUE(hud.oldPos.empty());
    // Hide, then show before the hide is done: back to the same places.
    hud.showStatus(false);
    for (int i = 0; i < 3; i++) frame();
    hud.showStatus(true);
    for (int i = 0; i < 60; i++) frame();
    EXPECT_EQ(hud.statusBg->x, x0);
}

// A hide ends by itself once the panel is out, the menu icon with it at the panel's edge; one at
// once leaves nothing running; either way a show brings every element back.
TEST_F(GameTest, HudStatusHideEndsAndHidesAtOnce) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    ui::UI& hud = *g.ui;
    ASSERT_TRUE(hud.energyBar);
    for (int i = 0; i < 60; i++) frame();  // the level's own start steps end
    size_t queue = g.event->updateList.size();
    double x0 = hud.statusBg->x, icon0 = hud.menuIcon->x, gauge0 = hud.energyBar->root->x;
    double iconOut = -80 + (icon0 - x0);  // the icon keeps to the panel's right edge
    auto expectOut = [&](const char* how) {
        EXPECT_EQ(hud.statusBg->x, -80) << how;
        EXPECT_EQ(hud.energyBar->root->x, -80) << how;
        EXPECT_EQ(hud.menuIcon->x, iconOut) << how;
        EXPECT_EQ(g.event->updateList.size(), queue) << how;
    };
    auto expectIn = [&](const char* how) {
        EXPECT_EQ(hud.statusBg->x, x0) << how;
        EXPECT_EQ(hud.energyBar->root->x, gauge0) << how;
        EXPECT_EQ(hud.menuIcon->x, icon0) << how;
        EXPECT_EQ(g.event->updateList.size(), queue) << how;
    };
    hud.showStatus(false);
    for (int i = 0; i < 60; i++) frame();
    expectOut("slid out");
    hud.showStatus(true);
    for (int i = 0; i < 60; i++) frame();
    expectIn("slid back");
    hud.hideStatusAtOnce();
    expectOut("at once");
    frame();
    expectOut("at once, a frame later");
    // Twice, as two quests in a row do: the shown places stay recorded.
    hud.hideStatusAtOnce();
    hud.showStatus(true);
    for (int i = 0; i < 60; i++) frame();
    expectIn("back after at once");
    // At once while a slide is under way: the slide stops.
    hud.showStatus(false);
    frame();
    hud.hideStatusAtOnce();
    frame();
    expectOut("at once over a slide");
    hud.showStatus(true);
    for (int i = 0; i < 60; i++) frame();
    expectIn("back after both");
}

TEST_F(GameTest, HudAirMeter) {
    // Under water is the side-view hero's state: a platform level.
    Game& g = startGame(stateAt("PWalls", 0));
    auto* hero = dynamic_cast<ent::p::Hero*>(g.heroApi);
    ASSERT_TRUE(hero);
    // The hero is under water when its cell's overlay is water: the whole room flooded, then dry.
    auto flood = [&g](const char* kind) {
        for (int y = 0; y < g.level->height; y++)
            for (int x = 0; x < g.level->width; x++) g.level->setExtraCollide(x, y, rt::String(kind));
    };
    flood("UnderWater");
    for (int i = 0; i < 500; i++) frame();
    EXPECT_NEAR(g.ui->airBar.charge, 0.5, 1e-9);
    EXPECT_TRUE(g.ui->airBar.root->visible);
    flood("No");
    frame();  // the refill runs on the game's queue from the next frame
    for (int i = 0; i < 49; i++) frame();
    EXPECT_LT(g.ui->airBar.charge, 1);
    frame();
    EXPECT_NEAR(g.ui->airBar.charge, 1, 1e-9);
    for (int i = 0; i < 10; i++) frame();
    EXPECT_EQ(g.ui->airBar.root->alpha, 1);  // stays one second
    for (int i = 0; i < 25; i++) frame();
    EXPECT_FALSE(g.ui->airBar.root->visible);  // faded within 20 frames
}

// The shoot-em-up weapon gauge follows the hero's weapon level: none at 0, the level's icon at 1
// and 2, the last icon kept above.
TEST_F(GameTest, HudShootGaugeByWeaponLevel) {
    // The shoot-em-up levels are 3D: the mode and its hero set over a 2D level.
    Game& g = startGame(stateAt("HouseInterior", 0));
    g.mode = Game::Shooter;
    auto hero = rt::create<ent::s::Hero>(2.0, 2.0);
    g.hero = hero;
    g.heroApi = hero.get();
    struct Row {
        int32_t level;
        bool shown;
        ui::Icon::Kind icon;
    };
    for (Row r : {Row{0, false, ui::Icon::Shoot1}, Row{2, true, ui::Icon::Shoot2}, Row{1, true, ui::Icon::Shoot1},
                  Row{2, true, ui::Icon::Shoot2}, Row{3, true, ui::Icon::Shoot2}, Row{0, false, ui::Icon::Shoot2}}) {
        hero->weaponLevel = r.level;
        g.ui->updateShoot();
        EXPECT_EQ(g.ui->shootBar->visible, r.shown) << r.level;
        ASSERT_TRUE(g.ui->shootBar->icon) << r.level;
        EXPECT_EQ(g.ui->shootBar->icon->kind, r.icon) << r.level;
    }
}

TEST_F(GameTest, HudGaugeFillsAndDigits) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    auto bar = [&](ui::BarKind k) { return rt::create<ui::Bar>(k, rt::Ref<h2d::Sprite>(g.ui->s2d)); };
    auto life = bar(ui::BarKind::Life);
    life->set_value(0.01);
    EXPECT_EQ(life->fg->tile->width, 1);
    auto lifeT = bar(ui::BarKind::LifeT);
    EXPECT_EQ(lifeT->fg->tile->width, 42);
    auto reboss = bar(ui::BarKind::RebossLife);
    reboss->set_value(0.75);
    EXPECT_EQ(reboss->fg->tile->width, 56);
    EXPECT_EQ(reboss->ufg->tile->width, 112);
    reboss->set_value(0.25);
    EXPECT_EQ(reboss->fg->tile->width, 0);
    EXPECT_EQ(reboss->ufg->tile->width, 56);
    auto boss = bar(ui::BarKind::BossLife);
    EXPECT_FALSE(boss->ufg);
    EXPECT_EQ(boss->fg->tile->y, 251);
    // The life number is green only at a full gauge, when the text changes.
    life->set_value(1);
    life->set_text(rt::String("12"));
    EXPECT_EQ(life->bigNum->value, 12);
    EXPECT_NEAR(life->bigNum->number[0]->color->y, 206 / 255., 1e-9);
    life->set_value(0.5);
    life->set_text(rt::String("x"));
    EXPECT_EQ(life->bigNum->value, 0);
    EXPECT_EQ(life->bigNum->number[0]->color->y, 1);
    // The digit counter: 1 is narrower, digits overlap by one pixel.
    auto n = rt::create<ui::BigNumber>(110, rt::Ref<h2d::Sprite>(g.ui->s2d));
    auto xs = [&] {
        std::vector<double> v;
        for (auto& b : n->number) v.push_back(b->x);
        return v;
    };
    EXPECT_EQ(xs(), (std::vector<double>{0, 3, 6}));
    n->set_align(rt::String("right"));
    EXPECT_EQ(xs(), (std::vector<double>{-10, -7, -4}));
    n->set_value(-5);
    EXPECT_EQ(n->number.size(), 1u);
    EXPECT_THROW(n->set_align(rt::String("middle")), rt::Error);
}

// A saved life or gold of 2^31-1 (a hand-edited or damaged save) fills the gauges to full: the
// fill never goes past the gauge, below it, or through NaN.
TEST_F(GameTest, HudGaugesHoldSavedExtremes) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    g.heroApi->set_life(2147483647);
    g.state->gold = 2147483647;
    frame();
    EXPECT_EQ(g.ui->life->fg->tile->width, 35);
    EXPECT_EQ(g.ui->gold->value, 9999);
    struct Row {
        double v;
        int life, reboss, rebossUpper;  // fill widths in pixels
    };
    auto reboss = rt::create<ui::Bar>(ui::BarKind::RebossLife, rt::Ref<h2d::Sprite>(g.ui->s2d));
    for (Row r : {Row{1e300, 35, 112, 112}, Row{2147483647.0 / 30, 35, 112, 112}, Row{-1e300, 0, 0, 0},
                  Row{std::nan(""), 0, 0, 0}}) {
        g.ui->life->set_value(r.v);
        EXPECT_EQ(g.ui->life->fg->tile->width, r.life) << r.v;
        reboss->set_value(r.v);
        EXPECT_EQ(reboss->fg->tile->width, r.reboss) << r.v;
        EXPECT_EQ(reboss->ufg->tile->width, r.rebossUpper) << r.v;
    }
}

TEST_F(GameTest, HudCountdownEndsAndCallsBack) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    int ends = 0;
    g.ui->startTimer([&] { ends++; }, 1.5);
    frame();
    ASSERT_TRUE(g.ui->curTip);
    EXPECT_EQ(g.ui->curTip->text.utf8(), "01:29");  // 1.5 minutes less one frame
    auto tip = g.ui->curTip;
    for (int i = 0; i < 60 * 89; i++) frame();
    EXPECT_EQ(tip->text.utf8(), "00:00");
    EXPECT_EQ(g.ui->goldBg->y, 24);  // the gold panel sits under it
    EXPECT_EQ(ends, 0);
    for (int i = 0; i < 60 && !ends; i++) frame();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(g.ui->curTip);
    EXPECT_FALSE(g.ui->currentTimer);
    for (int i = 0; i < 5; i++) frame();
    EXPECT_EQ(ends, 1);
    // A tip ends a countdown without its callback; an unknown kind fails.
    g.ui->startTimer([&] { ends++; }, 0.01);
    g.ui->setTip(rt::String("Find the key"), rt::String("child"));
    for (int i = 0; i < 120; i++) frame();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(g.ui->curTip->text.utf8(), "Find the key");
    EXPECT_THROW(g.ui->setTip(rt::String("?"), rt::String("nope")), rt::Error);
}

TEST_F(GameTest, HudFameCountsInBatchesOfFive) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    g.state->tacticsTroups = Troops{};
    g.ui->nbFameEnAttente = 12;
    size_t queued = g.event->updateList.size();
    g.ui->addFame();
    EXPECT_EQ(g.ui->nbFameEnAttente, 0);
    EXPECT_EQ(g.state->tacticsTroups->Fame, 12);
    EXPECT_EQ(g.ui->fame->value, 12);
    EXPECT_EQ(g.event->updateList.size(), queued + 3);  // three shakes: 5, 5 and 2
}

TEST_F(GameTest, HudImageReferences) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    ui::UI& hud = *g.ui;
    auto gold = hud.loadImage(rt::String("gold"));
    auto ico = hud.loadImage(rt::String("ico/Gold"));
    ASSERT_TRUE(gold && ico);
    EXPECT_EQ(gold->y, 199);
    EXPECT_EQ(ico->y, 199);
    EXPECT_EQ(ico->dx, 1);
    EXPECT_EQ(ico->dy, 1);
    EXPECT_EQ(hud.loadImage(rt::String("level"))->y, 227);
    EXPECT_FALSE(hud.loadImage(rt::String("other/thing")));
    EXPECT_TRUE(hud.loadImage(rt::String("res/ui/loading.png")));
    // A text naming a missing picture shows none and says which.
    std::vector<std::string> traces;
    rt::setTraceHandler([&](const rt::String& v, const rt::TracePos&) { traces.push_back(v.utf8()); });
    EXPECT_FALSE(hud.loadImage(rt::String("res/ui/none.png")));
    rt::setTraceHandler(nullptr);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_NE(traces[0].find("ui/none.png"), std::string::npos);
    // Icons in front of texts.
    auto fame = hud.getIcon(ui::Icon(ui::Icon::Fame));
    EXPECT_EQ(fame->tile->x, 136);
    EXPECT_EQ(fame->x, -9);
    EXPECT_EQ(fame->y, 1);
    auto t = hud.getText(rt::String("hi"));
    EXPECT_EQ(t->textColor, 0x4B3129);
    ASSERT_TRUE(t->dropShadow);
    EXPECT_EQ(t->dropShadow->color, 0xD4B898);
}

}  // namespace hud_test

namespace hud_test {

TEST(HudTouch, AFingerPushesOnce) {
    auto area = rt::create<h2d::Interactive>(10.0, 10.0);
    int pushes = 0, releases = 0;
    ui::UI::fingerRule(*area, [&] { pushes++; }, [&] { releases++; });
    auto ev = [](hxd::EventKind k, int64_t finger) {
        auto e = rt::create<hxd::Event>(k, 1.0, 1.0);
        e->fingerId = finger;
        return e;
    };
    area->onPush(ev(hxd::EventKind::EPush, -1));  // no finger: ignored
    area->onPush(ev(hxd::EventKind::EPush, 3));
    area->onPush(ev(hxd::EventKind::EPush, 3));  // the same finger again
    area->onRelease(ev(hxd::EventKind::ERelease, 4));  // another finger's release
    EXPECT_EQ(pushes, 1);
    EXPECT_EQ(releases, 0);
    area->onRelease(ev(hxd::EventKind::ERelease, 3));
    area->onPush(ev(hxd::EventKind::EPush, 3));
    EXPECT_EQ(pushes, 2);
    EXPECT_EQ(releases, 1);
}

// Holding the attack charges the current ally's power up to its unlock's cap, one sound per level
// reached; the release calls it and starts the level's cool-down. The hero glows from half a
// second of charge until the release.
TEST_F(GameTest, HudPowerChargesGlowsAndCoolsDown) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    ui::UI& hud = *g.ui;
    g.state->equip = {rt::String("Sword")};
    g.state->team = {TeamMember{rt::String("Deza")}};
    g.state->teamPersist.emplace();
    auto attack = [](bool down) {
        auto e = rt::create<hxd::Event>(down ? hxd::EventKind::EKeyDown : hxd::EventKind::EKeyUp);
        e->keyCode = 'F';
        hxd::Key::onEvent(e);
    };
    struct Row {
        int unlock, frames;
        double charge;
        int level, sounds;
        double coolDown;
    };
    for (Row r : {Row{0, 120, 60.01, 1, 1, 8}, Row{1, 100, 100, 1, 1, 8}, Row{1, 240, 180.01, 2, 2, 12},
                  Row{2, 330, 300.01, 3, 3, 30}, Row{2, 40, 40, 0, 0, 0}, Row{7, 60, 0.01, 0, 0, 0}}) {
        SCOPED_TRACE(r.unlock * 1000 + r.frames);
        (*g.state->teamPersist)[rt::String("Deza")].unlock = r.unlock;
        hud.coolDown = 0;
        hud.unlockSounds = 0;
        frame();
        attack(true);
        bool glowSeen = false, glowEarly = false;
        for (int i = 0; i < r.frames; i++) {
            frame();
            auto& sh = hud.energyBar->shader;
            bool lit = sh && sh->matrix && (sh->matrix->_11 != 1 || sh->matrix->_41 != 0);
            if (lit) (hud.energyBar->charge < 30 ? glowEarly : glowSeen) = true;
        }
        EXPECT_NEAR(hud.energyBar->charge, r.charge, 1e-9);
        EXPECT_EQ(hud.energyBar->num->visible, r.level != 0);
        EXPECT_EQ(hud.unlockSounds, r.sounds);
        EXPECT_FALSE(glowEarly);
        EXPECT_EQ(glowSeen, r.charge >= 30);
        EXPECT_EQ(bool(hud.energyBar->shader), r.charge > 0);
        attack(false);
        frame();
        EXPECT_EQ(hud.energyBar->charge, 0);
        EXPECT_FALSE(hud.energyBar->shader);
        EXPECT_EQ(hud.coolDown, r.coolDown);
        // The released power's figure stands in the level until its animation ends, which the
        // fixture's frames do not draw: taken away, so the next row may charge.
        bool called = false;
        for (auto& e : std::vector<rt::Ref<ent::Entity>>(g.entities))
            if (e->kind.tag == ent::EntityKind::ENpc && e->kind.name == rt::String("Deza")) {
                called = true;
                e->remove();
            }
        EXPECT_EQ(called, r.level == 1 || r.level == 2);  // the third level summons, with no figure
    }
    // Cooling down: no charge, the icon grey, only the cool-down segment drawn.
    (*g.state->teamPersist)[rt::String("Deza")].unlock = 2;
    hud.coolDown = hud.coolMax = 8;
    attack(true);
    for (int i = 0; i < 66; i++) frame();
    EXPECT_EQ(hud.energyBar->charge, 0);
    EXPECT_TRUE(hud.energyBar->ico->get_colorMatrix());
    EXPECT_EQ(hud.energyBar->fg[3]->tile->width, 28);  // 6.9 s of 8 left
    // The ally standing in the level blocks the power too, until it leaves.
    hud.coolDown = 0;
    auto deza = rt::create<ent::Entity>(ent::EntityKind::npc(rt::String("Deza")), 1.0, 1.0);
    for (int i = 0; i < 30; i++) frame();
    EXPECT_EQ(hud.energyBar->charge, 0);
    EXPECT_TRUE(hud.energyBar->ico->get_colorMatrix());
    deza->remove();
    frame();
    frame();
    EXPECT_GT(hud.energyBar->charge, 0);
    EXPECT_FALSE(hud.energyBar->ico->get_colorMatrix());
    // A hurt hero loses the charge while the attack stays held, and charges again from 0.
    hud.cancelCharge();
    EXPECT_EQ(hud.energyBar->charge, 0);
    frame();
    EXPECT_EQ(hud.energyBar->charge, 1);
    attack(false);
    frame();
    // The end of a cool-down flashes the hero: a copy of its frame over it, gone after 10 frames.
    auto& anim = g.hero->sprite->anim;
    ASSERT_TRUE(anim);
    size_t children = anim->children.size();
    hud.coolDown = hud.coolMax = 0.01;
    frame();
    EXPECT_EQ(hud.coolDown, 0);
    EXPECT_EQ(anim->children.size(), children + 1);
    for (int i = 0; i < 11; i++) frame();
    EXPECT_EQ(anim->children.size(), children);
}

}  // namespace hud_test
