// Play-tests of the platform bosses in the real program: Cherry's entrance and chase on the
// sample's "CapitalRunner"; the final boss on foot in "PFinalBoss" from its chapter's slot, its
// transformation and the hand-over to "SFinalBoss", where its flying form loses head, mouth, chest
// and corpse and dies into the level script's ending; and a hero who loses all life up there.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "ent/Damage.h"
#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "ent/p/Hero.h"
#include "ent/p/monsters/Armor.h"
#include "ent/p/monsters/Cherry.h"
#include "ent/p/monsters/Hybrid.h"
#include "ent/p/monsters/HybridShoot.h"
#include "game/Game.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/harness.h"
#include "play/platform_look.h"
#include "ui/Bar.h"
#include "ui/SelectMenu.h"
#include "ui/UI.h"

namespace platform_bosses_play_test {

using play::Scenario;
namespace mon = ent::p::monsters;

namespace {

using platform_look::find;
using platform_look::flag;
using platform_look::levelId;

ent::p::Hero* heroOf() { return platform_look::hero(); }

// Keys held down, pressed and released only on a change.
void key(int32_t sym, bool want) {
    static std::map<int32_t, bool> down;
    if (down[sym] == want) return;
    down[sym] = want;
    play::pushKey(want, sym);
}

bool held = false;
void right(bool want) {
    if (held == want) return;
    held = want;
    play::pushKey(want, SDLK_RIGHT);
}

// A blow of the hero's weapon on the monster, as its hit test would deliver it.
void strike(ent::p::Mob& m, int damage) {
    auto* h = heroOf();
    if (!h || !m.canBeHit()) return;
    auto d = rt::create<ent::Damage>(damage, h->sprite->x, h->sprite->y - 1);
    m.hurt(d.get(), h->W);
}

}  // namespace

TEST(PlayTestPlatformBosses, CherryEntranceFillsTheBarAndHerChaseLeavesAtTheRightEdge) {
    Scenario s;
    const int N = 500;
    s.screen(480, 270).atChapter(Step::Sewers).frames(N).watch("roof", [] {
        Game* g = Game::inst.get();
        auto* h = heroOf();
        if (levelId() != "CapitalRunner" || !h) return std::string("-");
        auto* c = find<mon::Cherry>();
        double bar = g->ui && g->ui->bossBar ? g->ui->bossBar->value : -1;
        char b[200];
        std::snprintf(b, sizeof b, "hero %.2f cherry %d state %d life %d x %.2f bar %.3f flags %d%d%d", h->sprite->x,
                      c ? 1 : 0, c ? int(c->state) : -1, c ? c->life : -1, c ? c->sprite->x : 0.0, bar,
                      flag("cherryFight"), flag("cherryChase"), flag("cherryDown"));
        return std::string(b);
    });
    s.call(5, [] {
        Game::inst->state->currentTime = 1;
        Game::inst->logic->setLevel(rt::String("CapitalRunner"), rt::String("start"));
    });
    for (int f = 30; f < N; f++)
        s.call(f, [f] {
            auto* h = heroOf();
            if (levelId() != "CapitalRunner" || !h) return;
            h->life = std::max(h->life, 30);
            // Onto the roof, where the script starts her entrance; once she fights, on east past her
            // and off the roof by the hero's own walk, jumps and strokes.
            bool run = flag("cherryFight") && !flag("cherryChase");
            right(h->sprite->x < 10 || run);
            auto* c = find<mon::Cherry>();
            double d = run && c ? c->sprite->x - h->sprite->x : 99;
            key(SDLK_f, d > 0 && d < 6 && f % 12 < 3);
            key(SDLK_SPACE, d > -1 && d < 2.5 && f % 12 >= 6 && f % 12 < 9);
        });
    auto r = play::play(s);
    auto& w = r.watches["roof"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    int entrance = -1, full = -1, chase = -1, gone = -1;
    bool died = false;
    for (int f = 0; f < N; f++) {
        const std::string& x = w[size_t(f)];
        if (x == "-") continue;
        int cherry = 0, state = 0, life = 0, fight = 0, ch = 0, down = 0;
        double hx = 0, cx = 0, bar = 0;
        std::sscanf(x.c_str(), "hero %lf cherry %d state %d life %d x %lf bar %lf flags %1d%1d%1d", &hx, &cherry, &state,
                    &life, &cx, &bar, &fight, &ch, &down);
        if (entrance < 0 && state == int(ent::p::MobState::Start)) entrance = f;
        if (full < 0 && fight) full = f;
        if (full == f) {
            EXPECT_EQ(life, 3800) << x;  // the sample row's life
        }
        if (chase < 0 && state == int(ent::p::MobState::Special)) chase = f;
        if (gone < 0 && chase >= 0 && !cherry) gone = f;
        died = died || down;
    }
    EXPECT_GE(entrance, 0) << r.text();
    EXPECT_GT(full, entrance) << "the entrance never resumed the script\n" << r.text();
    EXPECT_GT(chase, full) << r.text();
    EXPECT_GT(gone, chase) << "she never left\n" << r.text();
    EXPECT_FALSE(died) << "leaving the view is no death";
    EXPECT_TRUE(r.errors.empty()) << r.text();
    std::printf("roof: entrance %d, full %d, chase %d, gone %d\n", entrance, full, chase, gone);
}

// The final fight from a chapter's slot: from the shaft, until the sky has started; from the sky,
// until the ending's level.
void finalFight(Step chapter, int N) {
    const bool shaft = chapter == Step::PBoss;
    Scenario s;
    // Entities alive beyond the game's list: none kept by the fight once a level is left.
    s.watch("kept", [] {
        Game* g = Game::inst.get();
        if (!g) return std::string("-");
        return levelId() + " " + std::to_string(long(ent::Entity::liveCount()) - long(g->entities.size()));
    });
    s.screen(480, 270).atChapter(chapter).frames(N).watch("boss", [] {
        Game* g = Game::inst.get();
        // The ending's level is a top-down one: any hero.
        ent::FighterBase* h = g ? g->hero.get() : nullptr;
        if (!g || !h || !g->level) return std::string("-");
        auto* ground = find<mon::Hybrid>();
        auto* flying = find<mon::HybridShoot>();
        char b[260];
        std::snprintf(b, sizeof b, "%s hero %.2f %.2f life %d ground %d %d flying %d %d armour %.2f speed %.2f die %d flags %d%d",
                      levelId().c_str(), h->sprite->x, h->sprite->y, h->life, ground ? int(ground->state) : -1,
                      ground ? ground->life : -1, flying ? int(flying->state) : -1, flying ? int(flying->isArmored) : -1,
                      flying ? flying->getArmorValue() : -1.0, g->speed, g->canHeroDie ? 1 : 0, flag("groundBossDown"),
                      flag("finalBossDown"));
        return std::string(b);
    });
    // The transformation half way (body, flash, pieces flying in), and the chest's beam.
    if (shaft)
        for (int f : {400, 440, 520}) s.screenshot(f, "transformation" + std::to_string(f));
    else
        for (int f : {300, 360, 420, 480}) s.screenshot(f, "beam" + std::to_string(f));
    static int beamFrame;
    beamFrame = -1;
    for (int f = 30; f < N; f++)
        s.call(f, [f] {
            auto* h = heroOf();
            if (!h) return;
            // The hero is kept from harm so that its life is the one carried over.
            h->isBlinking = true;
            if (levelId() == "PFinalBoss") {
                // The sword: the hero stands beside the boss, facing it, and swings; the boss's life
                // is cut to a few blows so that the run stays short.
                auto* b = find<mon::Hybrid>();
                if (!b || b->state == ent::p::MobState::Dead) {
                    key(SDLK_f, false);
                    return;
                }
                b->life = std::min(b->life, 3);
                if (b->state != ent::p::MobState::Stand || !b->sprite->get_visible()) return;
                double side = b->sprite->x > 24 ? -1.2 : 1.2;
                h->sprite->set_x(b->sprite->x + side);
                h->sprite->set_y(b->sprite->y);
                h->zAcc = 0;
                h->targetRotation = side < 0 ? 0 : M_PI;
                key(side < 0 ? SDLK_RIGHT : SDLK_LEFT, f % 16 == 0);
                key(SDLK_f, (f / 6) % 2 == 0 && f % 16 != 0);
                return;
            }
            key(SDLK_f, false);
            auto* b = find<mon::HybridShoot>();
            if (levelId() != "SFinalBoss" || !b || f % 15) return;
            if (beamFrame < 0 && b->beams > 0) beamFrame = f;
            for (auto* p : {b->head.get(), b->mouth.get(), b->chest.get(), b->corpse.get()})
                if (p && !p->dead) {
                    // The chest is left to fire its first beam for a while.
                    if (p == b->chest.get() && (beamFrame < 0 || f < beamFrame + 150)) return;
                    strike(*p, 100000);
                    return;
                }
            strike(*b, 100000);
        });
    auto r = play::play(s);
    auto& w = r.watches["boss"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    int groundDead = -1, inSky = -1, unarmoured = -1, ending = -1;
    double lastLife = -1;
    for (int f = 0; f < N; f++) {
        const std::string& x = w[size_t(f)];
        if (x == "-") continue;
        char lvl[64] = {};
        double hx = 0, hy = 0, armour = 0, speed = 0;
        int life = 0, gs = 0, gl = 0, fs = 0, fa = 0, die = 0, gd = 0, fd = 0;
        std::sscanf(x.c_str(), "%63s hero %lf %lf life %d ground %d %d flying %d %d armour %lf speed %lf die %d flags %1d%1d", lvl,
                    &hx, &hy, &life, &gs, &gl, &fs, &fa, &armour, &speed, &die, &gd, &fd);
        std::string level = lvl;
        if (level == "PFinalBoss") {
            if (groundDead < 0 && gs == int(ent::p::MobState::Dead)) groundDead = f;
            lastLife = life;
        }
        if (level == "SFinalBoss" && inSky < 0) {
            inSky = f;
            if (!shaft) continue;
            EXPECT_NEAR(hx, 11, 0.3) << x;
            EXPECT_NEAR(hy, 8, 0.3) << x;
            EXPECT_EQ(life, int(lastLife)) << "the life it had";
            EXPECT_EQ(speed, 1);
            EXPECT_EQ(die, 0) << "the hero cannot die up there";
            EXPECT_EQ(armour, 1) << x;
        }
        if (level == "SFinalBoss" && unarmoured < 0 && fa == 0) unarmoured = f;
        // The script's ending: the first village (its flags are that level's own).
        if (level == "FirstVillage" && inSky >= 0 && ending < 0) {
            ending = f;
            EXPECT_EQ(die, 1) << "the hero can die again";
        }
    }
    // The count of entities outside the list, as the shaft started, in the sky and in the village.
    auto& kept = r.watches["kept"];
    ASSERT_EQ(kept.size(), size_t(N));
    std::string start = kept[40].substr(kept[40].find(' ') + 1);
    if (shaft) {
        // The shaft fills the view to its right edge, where the boss transforms: no flat band of the
        // level's background past the map.
        ASSERT_EQ(r.pictures.size(), 3u);
        for (auto& p : r.pictures) {
            std::set<uint32_t> colours;
            for (int y = 40; y < 240; y += 4)
                for (int x = 440; x < 480; x += 4) colours.insert(p.at(x, y));
            EXPECT_GT(colours.size(), 8u) << p.label;
        }
        EXPECT_GE(groundDead, 0) << r.text();
        EXPECT_GT(inSky, groundDead + 400) << "the transformation plays first\n" << r.text();
        ASSERT_GT(inSky, 0);
        ASSERT_LT(inSky + 30, N);
        EXPECT_EQ(kept[size_t(inSky + 30)], "SFinalBoss " + start) << "after the hand-over";
    } else {
        EXPECT_GT(unarmoured, inSky) << r.text();
        EXPECT_GT(ending, unarmoured) << "no ending\n" << r.text();
        ASSERT_GT(ending, 0);
        ASSERT_LT(ending + 30, N);
        EXPECT_EQ(kept[size_t(ending + 30)], "FirstVillage " + start) << "after leaving the sky";
    }
    EXPECT_TRUE(r.errors.empty()) << r.text();
    std::printf("final: ground dead %d, sky %d, unarmoured %d, ending %d\n", groundDead, inSky, unarmoured, ending);
}

TEST(PlayTestPlatformBosses, TheGroundBossFallsToTheSwordTransformsAndHandsOverToTheSky) { finalFight(Step::PBoss, 830); }

TEST(PlayTestPlatformBosses, TheFlyingBossLosesItsArmourAndDiesIntoTheEnding) { finalFight(Step::SBoss, 620); }

}  // namespace platform_bosses_play_test

namespace platform_bosses_play_test {

// The flying hero's death sequence ends in the game-over menu; here the game then leaves the sky,
// and the flag the hand-over cleared comes back.
TEST(PlayTestPlatformBosses, AHeroWhoLosesAllLifeInTheSkyDiesAndCanDieAgain) {
    Scenario s;
    const int N = 700;
    s.screen(480, 270).atChapter(Step::SBoss).frames(N).watch("sky", [] {
        Game* g = Game::inst.get();
        ent::FighterBase* h = g ? g->hero.get() : nullptr;
        if (!g || !h || !g->level) return std::string("-");
        auto* ph = heroOf();
        char b[160];
        std::snprintf(b, sizeof b, "%s life %d die %d dead %d", levelId().c_str(), h->life, g->canHeroDie ? 1 : 0,
                      ph && ph->state.kind == ent::p::HeroState::Dead ? 1 : 0);
        return std::string(b);
    });
    s.watch("menu", [] {
        Game* g = Game::inst.get();
        if (!g || !g->ui) return std::string("-");
        for (auto& w : g->ui->windows)
            if (dynamic_cast<ui::SelectMenu*>(w.get())) return std::string("menu");
        return std::string("none");
    });
    // The hand-over's flag as the ground boss leaves it, then blows until no life is left.
    s.call(40, [] { Game::inst->canHeroDie = false; });
    for (int f = 60; f < 400; f += 10)
        s.call(f, [] {
            auto* h = heroOf();
            if (levelId() != "SFinalBoss" || !h || h->life <= 0) return;
            h->isBlinking = false;
            auto d = rt::create<ent::Damage>(1000, h->sprite->x + 1, h->sprite->y - 1);
            h->hurt(d.get(), ent::Entity::defaultWeapon());
        });
    s.call(600, [] {
        Game::inst->state->currentTime = 1;
        Game::inst->logic->setLevel(rt::String("CapitalRunner"), rt::String("start"));
    });
    auto r = play::play(s);
    auto& w = r.watches["sky"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    int dead = -1, left = -1;
    for (int f = 0; f < N; f++) {
        const std::string& x = w[size_t(f)];
        char lvl[64] = {};
        int life = 0, die = 0, hd = 0;
        if (std::sscanf(x.c_str(), "%63s life %d die %d dead %d", lvl, &life, &die, &hd) != 4) continue;
        if (dead < 0 && std::string(lvl) == "SFinalBoss" && life <= 0 && hd) dead = f;
        if (dead >= 0 && left < 0 && std::string(lvl) != "SFinalBoss") {
            left = f;
            EXPECT_EQ(die, 1) << "the hero can die again\n" << x;
        }
    }
    EXPECT_GE(dead, 0) << r.text();
    EXPECT_GT(left, dead) << "the game did not go on after the death\n" << r.text();
    // The game-over menu comes after the death, in the sky.
    int menu = -1;
    auto& m = r.watches["menu"];
    for (int f = std::max(dead, 0); f < N && f < int(m.size()) && menu < 0; f++)
        if (m[size_t(f)] == "menu" && w[size_t(f)].rfind("SFinalBoss", 0) == 0) menu = f;
    EXPECT_GT(menu, dead) << "no game-over menu in the sky\n" << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    std::printf("sky: dead %d, game-over menu %d, left %d\n", dead, menu, left);
}

}  // namespace platform_bosses_play_test
