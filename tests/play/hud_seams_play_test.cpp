// Play-tests of where the HUD meets the touch pad and the heroes, in the real program: the pause
// menu closed by touch gives the game its stick and attack button back, and the loading picture
// hides the pad; an announcement in the mine closed with the attack button lays no bomb; an empty
// air meter hurts the hero through the rules' damage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "ent/FighterBase.h"
#include "ent/p/Hero.h"
#include "ent/z/Hero.h"
#include "ent/z/fx/Bomb.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/Keys.h"
#include "game/State.h"
#include "h2d/Graphics.h"
#include "h2d/Scene.h"
#include "map/Level.h"
#include "play/harness.h"
#include "ui/Bar.h"
#include "ui/Banners.h"
#include "ui/UI.h"

namespace hud_seams_play_test {

using play::Scenario;

namespace {

Input* pad() { return Game::inst && Game::inst->input ? Game::inst->input.get() : nullptr; }

std::string fmt(double a, double b) {
    char s[64];
    std::snprintf(s, sizeof s, "%.3f %.3f", a, b);
    return s;
}

// Where the game's controls are as it starts: the HUD's size in HUD pixels and the attack
// button's centre as a fraction of the window.
struct Layout {
    double hudW = 0, hudH = 0, attackX = -1, attackY = -1;
};
Layout layout(const std::string& slot = "") {
    Scenario s;
    s.screen(480, 270).frames(3)
        .watch("hud", [] { return fmt(Game::inst->ui->width, Game::inst->ui->height); })
        .watch("attack", [] {
            Input* p = pad();
            if (!p || !p->attackButton->display) return std::string("none");
            return fmt(p->attackButton->display->x / p->s2d->width, p->attackButton->display->y / p->s2d->height);
        });
    if (!slot.empty()) s.inSlot(0, slot);
    auto r = play::play(s);
    Layout l;
    if (r.watches["hud"].empty()) return l;
    std::sscanf(r.watches["hud"].back().c_str(), "%lf %lf", &l.hudW, &l.hudH);
    std::sscanf(r.watches["attack"].back().c_str(), "%lf %lf", &l.attackX, &l.attackY);
    return l;
}

// What the touch pad shows: its state, the stick's base and the attack button.
std::string padShown() {
    Input* p = pad();
    if (!p) return "none";
    std::string s = p->currentState == InputState::MENU ? "menu" : p->currentState == InputState::EXPLORATION ? "explore" : "other";
    if (p->pad && p->pad->visible) s += " stick";
    if (p->attackButton->display && p->attackButton->display->visible) s += " attack";
    if (p->hideEverything) s += " hidden";
    return s;
}

// A slot in the mine, at its start anchor, present era.
const char* const MINE = "cy5:Statey12:currentLevely4:Miney11:currentTimei1y11:startAnchory5:starty9:saveIndexzg";

}  // namespace

// The pause opened and closed with fingers (the status panel's menu button, then the menu's back
// button): the pad goes to the menu's layout and back to the game's, whose stick walks the hero
// and whose attack button attacks. The loading picture hides the pad and gives it back.
TEST(PlayTestHudSeams, ThePauseClosedGivesTheStickAndAttackButtonBack) {
    Layout l = layout();
    ASSERT_GT(l.hudW, 0);
    ASSERT_GE(l.attackX, 0);
    auto hud = [&](double x, double y) { return std::pair<float, float>(float(x / l.hudW), float(y / l.hudH)); };
    auto [mx, my] = hud(20, 15);  // the status panel: its menu button
    auto [bx, by] = hud(10, 14);  // the menu's back button, top left
    float ax = float(l.attackX), ay = float(l.attackY);
    Scenario s;
    s.screen(480, 270).frames(64)
        .fingerDown(6, mx, my, 2)
        .fingerUp(7, mx, my, 2)
        .fingerDown(14, bx, by, 3)
        .fingerUp(15, bx, by, 3)
        .fingerDown(20, ax, ay, 4)
        .fingerUp(22, ax, ay, 4)
        .fingerDown(30, 0.15f, 0.8f, 5)
        .fingerMove(31, 0.25f, 0.8f, 5)
        .fingerUp(50, 0.25f, 0.8f, 5)
        .call(54, [] { Game::inst->ui->enableLoading(true); })
        .call(58, [] { Game::inst->ui->enableLoading(false); })
        .watch("paused", [] { return std::string(Game::inst->ui->isPaused() ? "paused" : "-"); })
        .watch("pad", padShown)
        .watch("attack", [] { return std::string(Game::inst->keys->pressed.attack ? "attack" : "-"); })
        .watch("x", [] {
            char b[32];
            std::snprintf(b, sizeof b, "%.3f", Game::inst->hero->sprite->x);
            return std::string(b);
        });
    auto r = play::play(s);
    auto& paused = r.watches["paused"];
    auto& shown = r.watches["pad"];
    ASSERT_EQ(paused.size(), 64u) << r.text();
    EXPECT_EQ(shown[5], "explore stick attack");
    EXPECT_EQ(paused[8], "paused");
    EXPECT_EQ(shown[8], "menu");
    EXPECT_EQ(paused[16], "-");
    EXPECT_EQ(shown[16], "explore stick attack");
    EXPECT_EQ(r.watches["attack"][20], "attack");
    double x0 = std::stod(r.watches["x"][29]), x1 = std::stod(r.watches["x"][49]);
    EXPECT_GT(x1, x0 + 0.2) << "the stick walks the hero right";
    EXPECT_EQ(shown[55], "explore stick attack hidden");
    EXPECT_EQ(shown[59], "explore stick attack");
}

// In the mine with bombs, the attack button laid a bomb when it closed an announcement: the
// hero's hold timer is preset, so that press lays nothing; a press after it lays one.
TEST(PlayTestHudSeams, TheAttackButtonClosingAnAnnouncementInTheMineLaysNoBomb) {
    Layout l = layout(MINE);
    ASSERT_GE(l.attackX, 0);
    float ax = float(l.attackX), ay = float(l.attackY);
    auto bombs = [] {
        int n = 0;
        for (auto& e : Game::inst->entities)
            if (dynamic_cast<ent::z::fx::Bomb*>(e.get())) n++;
        return std::to_string(n);
    };
    auto r = play::play(Scenario()
                            .screen(480, 270)
                            .frames(40)
                            .inSlot(0, MINE)
                            .call(3,
                                  [] {
                                      Game& g = *Game::inst;
                                      g.state->equip = {rt::String("Sword")};
                                      g.state->inventory.push_back(InventoryEntry{rt::String("Bombs"), 3});
                                      rt::create<ui::Announce>(rt::String("Mind the rails"), nullptr);
                                  })
                            .fingerDown(8, ax, ay, 2)
                            .fingerUp(11, ax, ay, 2)
                            .fingerDown(24, ax, ay, 3)
                            .fingerUp(27, ax, ay, 3)
                            .watch("windows", [] { return std::to_string(Game::inst->ui->windows.size()); })
                            .watch("bombs", bombs));
    auto& w = r.watches["windows"];
    ASSERT_EQ(w.size(), 40u) << r.text();
    EXPECT_EQ(w[5], "1");
    EXPECT_EQ(w[9], "0");  // the press closed the box
    EXPECT_EQ(r.watches["bombs"][20], "0") << r.text();
    EXPECT_EQ(r.watches["bombs"][30], "1");  // the next short press lays one
}

// Under water with the air meter empty, the hero is hurt every two seconds by a damage of 20
// through the rules: the easy mode's factor 0.7 takes 14 life a hit, not a flat 20. The hero
// that can be under water is the platform one, put in place as the rotator does.
// A platform hero held under water: its cells are made water before each of its updates (the
// top-down level it stands in has none).
class DrowningHero : public ent::p::Hero {
public:
    void update(double dt) override {
        // Its cell and the ones around it, so that a knock-back never leaves the water between updates.
        if (game && game->level)
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++)
                    game->level->setExtraCollide(rt::truncToInt(sprite->x) + dx, rt::truncToInt(sprite->y) + dy,
                                                 rt::String("UnderWater"));
        Hero::update(dt);
    }
};

TEST(PlayTestHudSeams, AnEmptyAirMeterHurtsTheHeroThroughTheRules) {
    auto r = play::play(Scenario()
                            .screen(480, 270)
                            .frames(140)
                            .call(3,
                                  [] {
                                      Game& g = *Game::inst;
                                      g.state->gameMode = 0;
                                      // Only the air hurts here: the level's monsters go.
                                      std::vector<rt::Ref<ent::Entity>> mobs;
                                      for (auto& e : g.entities)
                                          if (e->kind.tag == ent::EntityKind::ESlot || e->kind.tag == ent::EntityKind::EMob)
                                              mobs.push_back(e);
                                      for (auto& e : mobs) e->remove();
                                      rt::Ref<ent::FighterBase> old = g.hero;
                                      old->remove();
                                      // Away from the yard's doors: each hit knocks the hero back
                                      // and, without gravity, it drifts on.
                                      auto h = rt::create<DrowningHero>(12.5, 0.5);
                                      h->life = 100;
                                      h->hasGravity = false;
                                      g.hero = h;
                                      g.heroApi = h.get();
                                      g.ui->airBar.charge = 0;
                                  })
                            .watch("life", [] { return std::to_string(Game::inst->heroApi->get_life()); }));

    auto& life = r.watches["life"];
    ASSERT_EQ(life.size(), 140u) << r.text();
    int first = -1;
    for (int i = 3; i < 140; i++)
        if (life[i] != "100") {
            first = i;
            break;
        }
    ASSERT_GE(first, 3) << r.text();
    EXPECT_LE(first, 4);
    EXPECT_EQ(life[first], "86");
    EXPECT_EQ(life[first + 119], "86");
    EXPECT_EQ(life[first + 120], "72");  // the next hit two seconds later
}

}  // namespace hud_seams_play_test
