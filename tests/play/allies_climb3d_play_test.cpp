// Play-test of the allies' powers in the 3D platform level (the futur's "WindvalleyClimb", chapter
// "WClimb", where Deza and Vadid are in the team): the player holds the attack until the HUD's
// gauge passes its first level and lets go; the ally the HUD shows (Deza, then Vadid chosen by
// his number key) comes, acts in 3D (Deza's dash and slash, Vadid's fall and shockwave) and
// leaves.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "ent/Entity.h"
#include "ent/Npc.h"
#include "ent/p/Hero.h"
#include "ent/p/Mob.h"
#include "ent/p/monsters/Shells.h"
#include "game/Game.h"
#include "game/State.h"
#include "map/Platform3d.h"
#include "play/harness.h"
#include "ui/UI.h"

namespace allies_climb3d_play_test {

using play::Scenario;

namespace {

// "<ally chosen in the HUD> <its figures in the level>", or "-" outside the 3D climb.
std::string allyWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->state || !dynamic_cast<map::Platform3d*>(g->level.get()) || !dynamic_cast<ent::p::Hero*>(g->hero.get()))
        return "-";
    auto& st = *g->state;
    if (st.currentAlly < 0 || size_t(st.currentAlly) >= st.team.size()) return "none";
    rt::String ally = st.team[size_t(st.currentAlly)].k;
    int n = 0;
    for (auto& e : g->entities)
        if (auto* npc = dynamic_cast<ent::Npc*>(e.get()); npc && !npc->isRemoved() && npc->npcKind == ally) n++;
    return ally.utf8() + " " + std::to_string(n);
}

// The first live monster of that kind, or null.
ent::p::Mob* mobOf(const char* key) {
    Game* g = Game::inst.get();
    if (!g) return nullptr;
    for (auto& e : g->entities)
        if (auto* m = dynamic_cast<ent::p::Mob*>(e.get()); m && !m->isRemoved() && m->kind.name == rt::String(key)) return m;
    return nullptr;
}

// A monster that keeps still (its own moves stopped) with life to spare.
ent::p::Mob* still(const char* key, double x) {
    auto m = ent::p::Mob::create(rt::String(key), rt::Value(), x, 19.99);
    auto* mob = dynamic_cast<ent::p::Mob*>(m.get());
    if (!mob) return nullptr;
    mob->scriptLock = true;
    mob->life = 100000;
    return mob;
}

void placeHero(double x) {
    auto* h = dynamic_cast<ent::p::Hero*>(Game::inst->hero.get());
    h->sprite->set_x(x);
    h->sprite->set_y(19.99);
    h->lastLR = 6;
    h->sprite->set_dir(6);
}

}  // namespace

TEST(PlayTestAlliesClimb3d, TheChosenAllyComesActsAndLeavesIn3D) {
    constexpr int FRAMES = 960;
    Scenario s;
    s.screen(480, 270).atChapter(Step::WClimb).frames(FRAMES).watch("ally", allyWatch);
    s.watch("live", [] { return std::to_string(ent::Entity::liveCount()); });
    // A few steps east, then the attack held past the gauge's first level and let go.
    s.keyDown(20, SDLK_RIGHT).keyUp(40, SDLK_RIGHT);
    s.keyDown(60, SDLK_f).keyUp(140, SDLK_f);
    s.screenshot(160, "deza");
    // Once the HUD's cool-down of 8 s is over, Vadid chosen by his number in the team, and the
    // same again.
    s.keyDown(600, SDLK_2).keyUp(602, SDLK_2);
    s.keyDown(640, SDLK_f).keyUp(720, SDLK_f);
    s.screenshot(760, "vadid");
    auto r = play::play(s);
    auto& w = r.watches["ally"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    // Each: absent at the release, present after it, gone before the next.
    struct Turn {
        const char* ally;
        int release, end;
    };
    for (const Turn& t : {Turn{"Deza", 140, 600}, Turn{"Vadid", 720, FRAMES}}) {
        std::string who = t.ally;
        EXPECT_EQ(w[size_t(t.release - 1)], who + " 0") << who;
        int cameAt = -1, leftAt = -1;
        for (int f = t.release; f < t.end; f++) {
            if (cameAt < 0 && w[size_t(f)] == who + " 1") cameAt = f;
            if (cameAt >= 0 && leftAt < 0 && w[size_t(f)] == who + " 0") leftAt = f;
        }
        EXPECT_GE(cameAt, 0) << who << ": " << w[size_t(t.end - 1)];
        EXPECT_GT(leftAt, cameAt) << who << " is still there: " << w[size_t(t.end - 1)];
        std::printf("%s came at frame %d and left at frame %d\n", t.ally, cameAt, leftAt);
    }
    EXPECT_TRUE(r.errors.empty()) << r.text();
    // Neither power leaves anything behind: the hero alone, as before them.
    EXPECT_EQ(r.watches["live"][599], r.watches["live"][59]);
    EXPECT_EQ(r.watches["live"].back(), r.watches["live"][59]) << r.text();
    std::printf("live entities: %s before, %s after Deza, %s after Vadid\n", r.watches["live"][59].c_str(),
                r.watches["live"][599].c_str(), r.watches["live"].back().c_str());
}

// Vadid's 3D shockwave among monsters that keep still: a blue shell five tiles from him is turned
// over ("impact": on its back, life untouched) instead of hurt; a rat beside the wave is hurt and
// knocked up and away from a point below the wave through the open air; after the HUD's cool-down,
// a second fall by the rock ledge knocks a rat into the ledge's wall, where the refused move ends
// its flight. Both waves leave the level's live count as it was before Vadid came.
TEST(PlayTestAlliesClimb3d, VadidsShockwaveTurnsTheShellAndKnocksMonstersBackUntilAWall) {
    constexpr int FRAMES = 1100, FIRST = 140, SECOND = 720;
    Scenario s;
    s.screen(480, 270).atChapter(Step::WClimb).frames(FRAMES).watch("ally", allyWatch);
    s.watch("live", [] {
        ent::Entity::releaseRemoved();
        return std::to_string(ent::Entity::liveCount());
    });
    s.watch("shell", [] {
        auto* m = mobOf("PBlueShell");
        auto* b = dynamic_cast<ent::p::monsters::BlueShell*>(m);
        if (!b) return std::string("-");
        char t[64];
        std::snprintf(t, sizeof t, "%d %d %d", int(b->state), b->back ? 1 : 0, b->life);
        return std::string(t);
    });
    s.watch("rat", [] {
        auto* m = mobOf("PRat");
        if (!m) return std::string("-");
        char t[64];
        std::snprintf(t, sizeof t, "%.3f %.3f %d", m->sprite->x, m->sprite->y, m->life);
        return std::string(t);
    });
    // Vadid chosen by his number; the hero two tiles west of where Vadid lands, facing east.
    s.keyDown(10, SDLK_2).keyUp(12, SDLK_2);
    s.call(20, [] {
        placeHero(20.5);
        still("PBlueShell", 17.5);
        still("PRat", 23.4);
    });
    s.keyDown(60, SDLK_f).keyUp(FIRST, SDLK_f);
    s.screenshot(FIRST + 40, "vadid-shockwave");
    // By the ledge (its west wall at x 28): the rat against it, the first one gone.
    s.call(SECOND - 100, [] {
        if (auto* m = mobOf("PRat")) m->remove();
        placeHero(24.5);
        still("PRat", 27.4);
    });
    s.keyDown(SECOND - 80, SDLK_f).keyUp(SECOND, SDLK_f);
    auto r = play::play(s);
    auto& rat = r.watches["rat"];
    auto& shell = r.watches["shell"];
    ASSERT_EQ(rat.size(), size_t(FRAMES)) << r.text();
    auto ratAt = [&](int f, double& x, double& y, int& life) {
        return std::sscanf(rat[size_t(f)].c_str(), "%lf %lf %d", &x, &y, &life) == 3;
    };
    // The shell: on its back by the quake, its life untouched.
    int turned = -1;
    for (int f = FIRST; f < SECOND - 100 && turned < 0; f++)
        if (shell[size_t(f)].substr(0, shell[size_t(f)].find(' ')) == std::to_string(int(ent::p::MobState::Special)))
            turned = f;
    EXPECT_GT(turned, FIRST) << "no impact\n" << r.text();
    if (turned > 0) {
        EXPECT_EQ(shell[size_t(turned)], std::to_string(int(ent::p::MobState::Special)) + " 1 100000");
    }
    // Each rat: hurt, then its flight. In the open it goes up and more than a tile and a half east;
    // against the wall it stays out of it, hardly moved.
    struct Flight {
        int from, to;
        double x0, y0, maxDx, minY;
        int life;
    };
    auto flight = [&](int from, int to) {
        Flight fl{from, to, 0, 0, -1e9, 1e9, 0};
        EXPECT_TRUE(ratAt(from, fl.x0, fl.y0, fl.life)) << rat[size_t(from)];
        for (int f = from; f < to; f++) {
            double x = 0, y = 0;
            int life = 0;
            if (!ratAt(f, x, y, life)) continue;
            fl.maxDx = std::max(fl.maxDx, x - fl.x0);
            fl.minY = std::min(fl.minY, y);
            fl.life = life;
        }
        return fl;
    };
    Flight open = flight(FIRST - 5, SECOND - 101), wall = flight(SECOND - 5, FRAMES);
    EXPECT_LT(open.life, 100000) << r.text();
    EXPECT_GT(open.life, 0);
    EXPECT_GT(open.maxDx, 1.5) << r.text();
    EXPECT_LT(open.minY, open.y0 - 0.5) << r.text();
    EXPECT_LT(wall.life, 100000) << r.text();
    EXPECT_GT(wall.life, 0);
    EXPECT_LT(wall.maxDx, 0.6) << r.text();
    EXPECT_LT(wall.x0 + wall.maxDx, 28) << r.text();
    // Vadid came and left both times, and nothing of his waves stays alive: the count before the
    // second wave is the count once it is over.
    EXPECT_NE(r.watches["ally"][FIRST + 30], "Vadid 0") << r.text();
    EXPECT_EQ(r.watches["ally"][SECOND - 1], "Vadid 0");
    EXPECT_EQ(r.watches["ally"][FRAMES - 1], "Vadid 0");
    EXPECT_EQ(r.watches["live"][FRAMES - 1], r.watches["live"][SECOND - 1]) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    std::printf("shell turned at %d; open flight %.2f east, %.2f up; wall flight %.2f east; live %s -> %s\n", turned,
                open.maxDx, open.y0 - open.minY, wall.maxDx, r.watches["live"][SECOND - 1].c_str(),
                r.watches["live"][FRAMES - 1].c_str());
}

}  // namespace allies_climb3d_play_test

