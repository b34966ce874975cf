// Play-tests of the platform mode in the real program: the hero takes the arena's door down into
// the sample's "Sewers" (a platform level of the past), jumps the lava pit, is hurt on the pikes,
// climbs the ladder, swims across the pool and leaves by the capital's door, driven by key presses
// chosen from what it sees each frame; another run walks into the pit and reaches the game over;
// the hero lands on each kind of scenery that counts as ground and jumps off it by the jump key.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "ent/HeroApi.h"
#include "ent/p/Hero.h"
#include "ent/p/Mob.h"
#include "game/Game.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/harness.h"

namespace platform_play_test {

using play::Scenario;

namespace {

std::string levelWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->level || !g->state) return "-";
    return g->level->id().utf8() + " " + g->level->getClass()->name().utf8();
}

std::string heroWatch() {
    Game* g = Game::inst.get();
    auto* h = g ? dynamic_cast<ent::p::Hero*>(g->hero.get()) : nullptr;
    if (!h) return "-";
    char b[96];
    std::snprintf(b, sizeof b, "%.2f %.2f s%d life %d%s", h->sprite->x, h->sprite->y, int(h->state.kind), h->life,
                  h->underwater ? " water" : "");
    return b;
}

// Keys held by the pilot, pushed as the platform's key events when they change.
struct Pilot {
    bool right = false, up = false, jump = false;
    int jumpFrames = 0;  // how long the jump key is held
    int readFrames = 0;  // frames spent reading windows
};
Pilot pilot;

// One frame of the route through the sewers: right along the floor, a held jump before the pit,
// up the ladder, along the ledge, strokes across the pool, right to the door; lines read.
void steer() {
    Game* g = Game::inst.get();
    auto* h = g ? dynamic_cast<ent::p::Hero*>(g->hero.get()) : nullptr;
    if (!h || !g->level || g->level->id() != rt::String("Sewers")) {
        play::holdKey(pilot.right, false, SDLK_RIGHT);
        play::holdKey(pilot.up, false, SDLK_UP);
        play::holdKey(pilot.jump, false, SDLK_g);
        return;
    }
    // A window by the capital's door (Deza and Vadid waiting) is read: a confirm every eight frames.
    if (g->heroApi && g->heroApi->isLocked()) {
        play::holdKey(pilot.right, false, SDLK_RIGHT);
        play::holdKey(pilot.up, false, SDLK_UP);
        play::holdKey(pilot.jump, ++pilot.readFrames % 8 < 3, SDLK_g);
        return;
    }
    double x = h->sprite->x, y = h->sprite->y;
    using S = ent::p::HeroState;
    bool right = true, up = false, jump = false;
    if (pilot.jumpFrames > 0) {
        pilot.jumpFrames--;
        jump = pilot.jumpFrames > 0;
    } else if (h->state.kind == S::Stand && x > 9.6 && x < 11.5 && y > 17) {
        pilot.jumpFrames = 14;  // the held jump over the pit
        jump = true;
    }
    if (h->state.kind == S::Climb || (x > 26.7 && x < 27.3 && y > 12 && h->state.kind == S::Stand)) {
        right = false;
        up = true;
    }
    if (h->underwater) jump = true;  // strokes keep the hero at the surface
    play::holdKey(pilot.right, right, SDLK_RIGHT);
    play::holdKey(pilot.up, up, SDLK_UP);
    play::holdKey(pilot.jump, jump, SDLK_g);
}

}  // namespace

TEST(PlayTestPlatform, ThroughTheSewersFromTheArenaDoorToTheCapitalDoor) {
    Scenario s;
    s.screen(480, 270).atChapter(Step::Col).frames(1500).watch("level", levelWatch).watch("hero", heroWatch);
    // The hero brought to the arena's door down to the sewers.
    s.call(20, [] { Game::inst->hero->sprite->set_x(19.5), Game::inst->hero->sprite->set_y(7.5); });
    for (int f = 21; f < 1500; f++) s.call(f, steer);
    auto r = play::play(s);
    auto& level = r.watches["level"];
    auto& hero = r.watches["hero"];
    ASSERT_EQ(level.size(), 1500u) << r.text();
    int in = -1, out = -1, hurt = -1, climbed = -1, swam = -1, jumped = -1;
    for (int f = 0; f < 1500; f++) {
        if (in < 0 && level[f] == "Sewers map.PlatformLevel") in = f;
        if (in >= 0 && out < 0 && level[f] != "Sewers map.PlatformLevel") out = f;
        if (in >= 0 && out < 0) {
            double x = 0, y = 0;
            int st = 0, life = 0;
            std::sscanf(hero[f].c_str(), "%lf %lf s%d life %d", &x, &y, &st, &life);
            if (jumped < 0 && x > 15) jumped = f;
            if (hurt < 0 && st == int(ent::p::HeroState::Hurt)) hurt = f;
            if (climbed < 0 && y < 11.5 && x > 27) climbed = f;
            if (swam < 0 && hero[f].find("water") != std::string::npos) swam = f;
        }
    }
    ASSERT_GE(in, 0) << r.text();
    EXPECT_GT(jumped, in) << "the pit was not crossed\n" << r.text();
    EXPECT_GT(hurt, jumped) << "no pike hit\n" << r.text();
    EXPECT_GT(climbed, hurt) << "the ladder was not climbed\n" << r.text();
    EXPECT_GT(swam, climbed) << "no swim\n" << r.text();
    ASSERT_GT(out, swam) << "the far door was not reached\n" << r.text();
    EXPECT_EQ(level[out].substr(0, 7), "Capital") << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    std::printf("sewers: in at %d, across the pit %d, hurt %d, up the ladder %d, in the water %d, out at %d (%s) "
                "after %s\n",
                in, jumped, hurt, climbed, swam, out, level[out].c_str(), hero[out - 1].c_str());
}

TEST(PlayTestPlatform, IntoThePitReachesTheGameOver) {
    Scenario s;
    s.screen(480, 270).atChapter(Step::Sewers).frames(600).watch("level", levelWatch).watch("hero", heroWatch).watch("over", [] {
        Game* g = Game::inst.get();
        return std::string(g && g->logic && g->logic->died ? "over" : "-");
    });
    s.keyDown(30, SDLK_RIGHT);
    auto r = play::play(s);
    auto& over = r.watches["over"];
    ASSERT_EQ(over.size(), 600u) << r.text();
    EXPECT_EQ(r.watches["level"][40], "Sewers map.PlatformLevel") << r.text();
    EXPECT_EQ(over.back(), "over") << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

namespace {

// A person crossing the sewers' first screen with Right held: on the floor, his front a tile or
// so before the edge of what the screen shows ahead (the lava's or the pikes' cells), jump, held
// as for the lava; decisions a dozen frames apart at least. `lead`: how far before the edge.
struct FirstScreen {
    double lead = 1.0;
    int frame = 0, next = 0, releaseAt = -1, decisions = 0, closest = 1000, last = -1000;
    bool right = false, jump = false;
    void operator()() {
        frame++;
        if (frame == releaseAt) play::holdKey(jump, false, SDLK_g);
        Game* g = Game::inst.get();
        auto* h = g ? dynamic_cast<ent::p::Hero*>(g->hero.get()) : nullptr;
        if (!h || !g->level || frame < next || h->state.kind != ent::p::HeroState::Stand) return;
        auto decide = [&] {
            decisions++;
            closest = std::min(closest, frame - last);
            last = frame;
            next = frame + 12;
        };
        if (!right) {
            play::holdKey(right, true, SDLK_RIGHT);
            return decide();
        }
        // The first hazard's cell ahead on the floor row, within two tiles of the hero's front.
        double front = h->sprite->x + h->hitBounds->xMax;
        int row = int(h->sprite->y - 0.5);
        for (int c = int(front); c <= int(front) + 2; c++) {
            rt::String k = g->level->getCollide(c, row + 1), here = g->level->getCollide(c, row);
            bool hazard = k == rt::String("Kill") || here == rt::String("Pike");
            if (!hazard) continue;
            if (c - front > lead) return;
            play::holdKey(jump, true, SDLK_g);
            releaseAt = frame + 20;
            return decide();
        }
    }
};

}  // namespace

// The sewers' first screen asks a new comer only for ordinary jumps: Right held, the jump held as
// for the lava pit, taken off a tile and a half, one tile or half a tile before the pikes, clears
// them; no blow of the pikes (each takes some 60 % of a hero's life),
// and on to the ladder. (The ledge once reached over the pikes' far cells: a held jump struck its
// corner and fell onto them.) Its monsters are all there when he comes: none ends on the pikes by
// itself (the rat ran onto them within three seconds and died, its coin left on them where no
// standing hero draws it and a jump passes too high).
TEST(PlayTestPlatform, TheSewersFirstScreenIsCrossedWithHeldJumps) {
    for (double lead : {1.5, 1.0, 0.5}) {
        SCOPED_TRACE("taking off " + std::to_string(lead) + " tile before the edge");
        Scenario s;
        constexpr int FRAMES = 330;
        s.screen(1280, 720).atChapter(Step::Sewers).frames(FRAMES).watch("hero", heroWatch).watch("monsters", [] {
            std::string out;
            if (Game* g = Game::inst.get())
                for (auto& e : g->entities)
                    if (auto* m = dynamic_cast<ent::p::Mob*>(e.get()); m && !m->isRemoved() && m->life > 0)
                        out += (out.empty() ? "" : " ") + m->kind.name.utf8();
            return out;
        });
        auto person = std::make_shared<FirstScreen>();
        person->lead = lead;
        s.watch("pace", [person] { return std::to_string(person->decisions) + " " + std::to_string(person->closest); });
        for (int f = 30; f < FRAMES; f++) s.call(f, [person] { (*person)(); });
        auto r = play::play(s);
        auto& hero = r.watches["hero"];
        ASSERT_EQ(hero.size(), size_t(FRAMES)) << r.text();
        int full = -1, ladder = -1, worst = 0;
        for (int f = 30; f < FRAMES; f++) {
            double x = 0, y = 0;
            int st = 0, life = 0, before = 0;
            std::sscanf(hero[size_t(f)].c_str(), "%lf %lf s%d life %d", &x, &y, &st, &life);
            std::sscanf(hero[size_t(f - 1)].c_str(), "%*f %*f s%*d life %d", &before);
            if (full < 0) full = life;
            worst = std::max(worst, before - life);
            if (ladder < 0 && x > 25.5 && y > 17.5) ladder = f;
        }
        EXPECT_LT(worst, 10) << "a pike's blow";
        EXPECT_GT(ladder, 0) << "the ladder's foot not reached: " << hero.back();
        // Each monster, once on the screen (a spawn point wakes as the view comes near), stays
        // there until the hero reaches the ladder: he has struck none.
        auto& monsters = r.watches["monsters"];
        for (int f = 0; f + 1 < (ladder > 0 ? ladder : FRAMES); f++) {
            const std::string &now = monsters[size_t(f)], next = " " + monsters[size_t(f + 1)] + " ";
            for (size_t at = 0; at < now.size();) {
                size_t end = std::min(now.find(' ', at), now.size());
                EXPECT_NE(next.find(" " + now.substr(at, end - at) + " "), std::string::npos)
                    << now.substr(at, end - at) << " gone at frame " << f + 1 << ", the hero at " << hero[size_t(f + 1)];
                at = end + 1;
            }
        }
        int decisions = 0, closest = 0;
        std::sscanf(r.watches["pace"].back().c_str(), "%d %d", &decisions, &closest);
        EXPECT_GE(decisions, 3);
        EXPECT_GE(closest, 12);
        EXPECT_TRUE(r.errors.empty()) << r.text();
    }
}

// The sewers drawn on Mesa with the hero in mid-jump and its sword wave in front of it (with
// QV_PICTURES set, the picture is written for a person to look at).
TEST(PlayTestPlatform, SewersWithTheHeroMidJumpAndItsWave) {
    Scenario s;
    s.screen(480, 270).atChapter(Step::Sewers).frames(70).watch("hero", heroWatch).watch("waves", [] {
        Game* g = Game::inst.get();
        auto* h = g ? dynamic_cast<ent::p::Hero*>(g->hero.get()) : nullptr;
        return h ? std::to_string(h->weapons.size()) : std::string("-");
    });
    s.keyDown(40, SDLK_RIGHT).keyDown(50, SDLK_g).keyDown(58, SDLK_f).keyUp(60, SDLK_f).screenshot(62);
    auto r = play::play(s);
    ASSERT_EQ(r.pictures.size(), 1u) << r.text();
    EXPECT_EQ(r.watches["waves"][62], "1") << r.text();
    double x = 0, y = 0;
    int st = -1;
    std::sscanf(r.watches["hero"][62].c_str(), "%lf %lf s%d", &x, &y, &st);
    EXPECT_EQ(st, int(ent::p::HeroState::Attack)) << r.text();  // attacking in the air
    EXPECT_LT(y, 17.0) << r.text();                               // off the floor
    // The level is drawn: the picture is not one colour.
    auto& p = r.pictures[0];
    int differ = 0;
    for (int i = 0; i < p.width; i += 7) differ += p.at(i, p.height / 2) != p.at(0, p.height / 2);
    EXPECT_GT(differ, 10);
    // The lava lies in a recess of the sewer's wall: no black band of the pit's tile over it.
    int black = 0;
    for (int y = 70; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            uint32_t c = p.at(x, y);
            black += (c >> 24) < 40 && (c >> 16 & 0xFF) < 40 && (c >> 8 & 0xFF) < 40;
        }
    EXPECT_LT(black, 100);
}

// The hero dropped over a crate, a big crate, a rock, a big rock, a sewer gate or a risen totem in
// "WindvalleyClimb" lands on its top, standing and unhurt, and the jump key takes him up off it.
TEST(PlayTestPlatform, LandsOnCratesRocksGatesAndTheTotemAndJumpsOff) {
    constexpr int PUT = 10, JUMP = 70, FRAMES = 95;
    constexpr double X = 4.5, FLOOR = 20;
    struct Case {
        const char* kind;
        double dropY;  // where the hero is let go, above the thing (the totem rises under him)
    };
    const Case cases[] = {{"PBox", 16}, {"PBigBox", 15}, {"PRock", 16}, {"PBigRock", 14}, {"PSewerGrid", 13}, {"PTotem", 16}};
    for (const Case& c : cases) {
        Scenario s;
        s.screen(480, 270).option("--level").option("WindvalleyClimb").frames(FRAMES).watch("hero", heroWatch);
        s.call(PUT, [c] {
            ent::p::Mob::create(rt::String(c.kind), rt::Value(), X, FLOOR);
            // The new game's hero has not learnt to jump yet.
            auto& flags = Game::inst->state->heroFlags;
            flags = flags.value_or(0) | 1 << int(EntityFlag::FCanJump);
            Game::inst->hero->sprite->set_x(X);
            Game::inst->hero->sprite->set_y(c.dropY);
        });
        s.keyDown(JUMP, SDLK_g).keyUp(JUMP + 12, SDLK_g);
        auto r = play::play(s);
        auto& hero = r.watches["hero"];
        ASSERT_EQ(hero.size(), size_t(FRAMES)) << c.kind << "\n" << r.text();
        double x = 0, y = 0, top = 0;
        int st = -1, life = 0, life0 = 0;
        std::sscanf(hero[PUT - 1].c_str(), "%lf %lf s%d life %d", &x, &y, &st, &life0);
        ASSERT_EQ(std::sscanf(hero[JUMP - 1].c_str(), "%lf %lf s%d life %d", &x, &top, &st, &life), 4) << c.kind;
        EXPECT_EQ(st, int(ent::p::HeroState::Stand)) << c.kind << " not standing: " << hero[JUMP - 1];
        EXPECT_LT(top, FLOOR - 0.5) << c.kind << ": on the floor, not on the thing";
        EXPECT_EQ(life, life0) << c.kind << " hurt the hero";
        double highest = top;
        for (int f = JUMP; f < FRAMES; f++) {
            std::sscanf(hero[size_t(f)].c_str(), "%lf %lf", &x, &y);
            highest = std::min(highest, y);
        }
        EXPECT_LT(highest, top - 1) << c.kind << ": no jump off it (" << hero[JUMP - 1] << ")";
        EXPECT_TRUE(r.errors.empty()) << c.kind << "\n" << r.text();
    }
}

}  // namespace platform_play_test
