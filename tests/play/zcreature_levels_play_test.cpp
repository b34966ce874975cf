// Play-tests of two creature levels walked through by keys in the real program. The mountain pass
// (past): from the chapter's start the hero walks east along the road past a creeper, a shell (a
// blow turns it over) and the mole, who wake and come at him, then back west into the forest; he
// comes in again and goes out again, and the second time in the forest holds as many entities as
// the first. The fish pond
// (futur, 3D): from the Foreland's east path the hero walks in round the bank to the sluice, whose
// line is read and which drains the pond; he leaves and comes back and leaves again, with the same
// count. Pictures (QV_PICTURES): the pond along the way.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ent/Entity.h"
#include "ent/HeroApi.h"
#include "ent/MonsterSlot.h"
#include "ent/z/Mob.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "map/ZLevel3d.h"
#include "play/harness.h"
#include "play/walk_arrow.h"

namespace zcreature_levels_play {

using play::Scenario;
using ent::z::Mob;
using ent::z::MobState;

namespace {

// ---- a small pilot: legs of a route, flown one frame at a time by held keys

// The keys the pilot holds, pushed as key events when they change.
play::HeldKeys held;

using Dir = play::HeldKeys::Dir;
using enum play::HeldKeys::Dir;

void holdDir(Dir d) { held.holdDir(d); }

Game* game() { return Game::inst.get(); }

bool heroHeld() { return game() && game()->heroApi && game()->heroApi->isLocked(); }

bool inLevel(const char* id) {
    Game* g = game();
    return g && g->level && g->hero && g->level->id() == rt::String(id);
}

// A leg: called each frame with the frames since it began; true once done. A leg that has not
// ended after `limit` frames ends anyway (a monster in the way), so the route goes on.
using Leg = std::function<bool(int)>;
struct Route {
    std::vector<Leg> legs;
    size_t at = 0;
    int t = 0;
};
Route route;

void pilot() {
    if (route.at >= route.legs.size()) {
        holdDir(NONE);
        play::holdKey(held.act, false, SDLK_g);
        play::holdKey(held.attack, false, SDLK_f);
        return;
    }
    if (route.legs[route.at](route.t++)) {
        holdDir(NONE);
        route.at++;
        route.t = 0;
    }
}

// Lines read by the action key (a tap every eight frames) while a window holds the hero.
bool readWhileHeld(int t) {
    if (!heroHeld()) {
        play::holdKey(held.act, false, SDLK_g);
        play::holdKey(held.space, false, SDLK_SPACE);
        return false;
    }
    holdDir(NONE);
    // The action key reads a line; a greeting's box closes on the space bar.
    play::holdKey(held.act, t % 16 < 3, SDLK_g);
    play::holdKey(held.space, t % 16 >= 8 && t % 16 < 11, SDLK_SPACE);
    return true;
}

// Walks to (x, y) in cells, along x first (y first when asked).
Leg walkTo(double x, double y, bool yFirst = false, int limit = 400) {
    return [=](int t) {
        Game* g = game();
        if (t > limit) return true;
        if (!g || !g->hero || !g->level || readWhileHeld(t)) return false;
        Dir d = walk_arrow::towards(x - g->hero->sprite->x, y - g->hero->sprite->y, yFirst, 0.2);
        if (d == NONE) return true;
        holdDir(d);
        return false;
    };
}

// Walks towards `d` keeping to the lane (y for a way east or west) until `done`.
Leg walkThrough(Dir d, double lane, std::function<bool()> done) {
    return [=](int t) {
        if (done()) return true;
        Game* g = game();
        if (!g || !g->hero || !g->level || readWhileHeld(t)) {
            holdDir(NONE);
            return false;
        }
        bool across = d == LEFT || d == RIGHT;
        double off = lane - (across ? g->hero->sprite->y : g->hero->sprite->x);
        if (std::abs(off) > 0.3)
            holdDir(across ? (off < 0 ? UP : DOWN) : (off < 0 ? LEFT : RIGHT));
        else
            holdDir(d);
        return false;
    };
}

// Walks up to the monster of that id and strikes it with the sword until `done` (or the limit).
Leg strike(const char* id, std::function<bool()> done, int limit = 300);

// Stands still (reading what holds the hero) for `n` frames.
Leg waitFrames(int n) {
    return [n](int t) {
        holdDir(NONE);
        readWhileHeld(t);
        return t >= n;
    };
}

std::string levelId() { return game() && game()->level ? game()->level->id().utf8() : "-"; }

// The monster the level placed under that id (null once gone).
rt::Ref<Mob> byId(const char* id) {
    if (!game()) return nullptr;
    for (auto& e : game()->entities)
        if (auto* slot = dynamic_cast<ent::MonsterSlot*>(e.get()); slot && slot->id == rt::String(id)) {
            auto* m = dynamic_cast<Mob*>(slot->monster.get());
            return m && !m->isRemoved() ? rt::Ref<Mob>(m) : nullptr;
        }
    return nullptr;
}

// "<state> <distance to the hero in hundredths>", "-" once gone.
std::string meet(const char* id) {
    auto m = byId(id);
    if (!m || !game()->hero) return "-";
    double d = std::hypot(m->sprite->x - game()->hero->sprite->x, m->sprite->y - game()->hero->sprite->y);
    return std::string(MobState::name(m->state.kind)) + " " + std::to_string(int(d * 100)) + " " + m->sprite->get_currentAnim().utf8();
}

Leg strike(const char* id, std::function<bool()> done, int limit) {
    return [=](int t) {
        if (done() || t > limit) {
            play::holdKey(held.attack, false, SDLK_f);
            return true;
        }
        Game* g = game();
        auto m = byId(id);
        if (!g || !g->hero || !m || readWhileHeld(t)) {
            holdDir(NONE);
            return false;
        }
        double dx = m->sprite->x - g->hero->sprite->x, dy = m->sprite->y - g->hero->sprite->y;
        Dir toward = std::abs(dx) > std::abs(dy) ? (dx < 0 ? LEFT : RIGHT) : (dy < 0 ? UP : DOWN);
        if (std::hypot(dx, dy) > 1.1) {
            play::holdKey(held.attack, false, SDLK_f);
            holdDir(toward);
            return false;
        }
        // Close: a short step towards it to face it, then the blade.
        int p = t % 12;
        holdDir(p < 2 ? toward : NONE);
        play::holdKey(held.attack, p >= 4 && p < 7, SDLK_f);
        return false;
    };
}

std::string counts() { return std::to_string(play::liveObjects()) + " " + std::to_string(ent::Entity::liveCount()); }

// What a monster's watch says of it: whether it came within `reach` tiles of the hero and, while
// so near, left its calm states (Stand, Patrol, Start) or was gone (a creeper that blew up).
struct Met {
    bool near = false, roused = false;
};
Met metOf(const std::vector<std::string>& w, const std::vector<std::string>& level, const char* in, double reach) {
    Met m;
    for (size_t f = 0; f < w.size(); f++) {
        if (level[f] != in) continue;
        char st[32] = {};
        int d = 0;
        if (std::sscanf(w[f].c_str(), "%31s %d", st, &d) == 2) {
            if (d > reach * 100) continue;
            m.near = true;
            std::string s = st;
            if ((s != "Stand" && s != "Patrol" && s != "Start") || w[f].find("everse") != std::string::npos) m.roused = true;
        } else if (w[f] == "-" && m.near) {
            m.roused = true;
        }
    }
    return m;
}

// The least counts over 30 frames in `in` from `from` (effects come and go meanwhile).
bool settledCounts(const std::vector<std::string>& level, const std::vector<std::string>& w, const char* in, int from,
                   long& objects, long& entities) {
    objects = entities = -1;
    for (int f = from; f < from + 30 && f < int(w.size()); f++) {
        if (level[size_t(f)] != in) return false;
        long o = 0, e = 0;
        if (std::sscanf(w[size_t(f)].c_str(), "%ld %ld", &o, &e) != 2) return false;
        if (objects < 0 || o < objects) objects = o;
        if (entities < 0 || e < entities) entities = e;
    }
    return objects >= 0;
}

int firstFrame(const std::vector<std::string>& w, const std::string& value, int from = 0) {
    for (size_t f = size_t(std::max(from, 0)); f < w.size(); f++)
        if (w[f] == value) return int(f);
    return -1;
}

void fly(Scenario& s, int from, int to) {
    for (int f = from; f < to; f++) s.call(f, pilot);
}

}  // namespace

TEST(PlayTestCreatureLevels, MountainPassCreepersMolesAndShellsComeAtTheHeroAndLeavingTwiceLeavesTheSameCount) {
    constexpr int FRAMES = 2600;
    Scenario s;
    s.screen(480, 270).frames(FRAMES).atChapter(Step::MPass).call(4, [] {
        route = Route();
        // A hardy hero: the pass's monsters may bite as often as they like.
        game()->hero->life = 200;
        route.legs = {
            // East along the road: the west creeper, the shell on the road, the mole below it.
            walkTo(2.5, 6.5, true), walkTo(4.5, 6.5),
            // A blow turns the shell over onto its back.
            strike("shell2", [] {
                auto m = byId("shell2");
                return m && m->sprite->get_currentAnim().indexOf(rt::String("everse")) >= 0;
            }),
            walkTo(8.5, 6.5), walkTo(8.5, 7.6, true, 120), waitFrames(90),
            // On east to the other shell and creeper.
            walkTo(12.5, 6.5, true), walkTo(14.5, 6.5, false, 200), waitFrames(90),
            // Back west into the forest.
            walkTo(2.5, 5.5, true, 600), walkThrough(LEFT, 5.5, [] { return inLevel("Forest"); }), waitFrames(60),
            // In again (the forest's east road is held by its own story here: the way back is
            // taken as a door would), and out again by keys.
            [](int t) {
                if (t == 0) Game::inst->logic->setLevel(rt::String("MountainPass"), rt::String("start"));
                return t > 5 && inLevel("MountainPass");
            },
            waitFrames(30), walkTo(3.5, 6.4, false, 120),
            walkThrough(LEFT, 6.4, [] { return inLevel("Forest"); })};
    });
    fly(s, 5, FRAMES);
    // Pictures: the west creeper and the shell, then the mole, as the hero meets them.
    s.screenshot(150, "pass-west").screenshot(400, "pass-mole");
    s.watch("level", levelId).watch("objects", counts).watch("leg", [] { return std::to_string(route.at); });
    s.watch("hero", [] {
        if (!game() || !game()->hero) return std::string("-");
        char b[64];
        std::snprintf(b, sizeof b, "%.2f %.2f life %d", game()->hero->sprite->x, game()->hero->sprite->y, game()->hero->life);
        return std::string(b);
    });
    const char* const ids[] = {"creeper2", "creeper1", "mole1", "shell2", "shell1"};
    for (const char* id : ids) s.watch(id, [id] { return meet(id); });
    auto r = play::play(s);
    auto& level = r.watches["level"];
    ASSERT_EQ(level.size(), size_t(FRAMES)) << r.text();
    EXPECT_EQ(level[6], "MountainPass");
    EXPECT_TRUE(r.errors.empty()) << r.text();
    // The route as flown, every 100 frames.
    std::string trace;
    for (size_t f = 0; f < level.size(); f += 100) trace += std::to_string(f) + ":" + r.watches["leg"][f] + "@" + r.watches["hero"][f] + " ";
    std::printf("route: %s\n", trace.c_str());
    // Each family came within reach of the hero and came at him (or blew up).
    for (const char* id : ids) {
        Met m = metOf(r.watches[id], level, "MountainPass", 3.5);
        std::printf("%s: near %d roused %d\n", id, m.near, m.roused);
    }
    for (const char* id : {"creeper2", "mole1", "shell2"}) {
        Met m = metOf(r.watches[id], level, "MountainPass", 3.5);
        EXPECT_TRUE(m.near) << id << "\n" << trace;
        EXPECT_TRUE(m.roused) << id << "\n" << trace;
    }
    // Out, in, out: the second stay in the forest holds no more entities than the first, and no
    // more objects (the first visit filled the caches).
    int out1 = firstFrame(level, "Forest");
    ASSERT_GE(out1, 0) << trace;
    int in2 = firstFrame(level, "MountainPass", out1);
    ASSERT_GE(in2, 0) << trace;
    int out2 = firstFrame(level, "Forest", in2);
    ASSERT_GE(out2, 0) << trace;
    ASSERT_LT(out2 + 130, FRAMES) << trace;
    long o1 = 0, e1 = 0, o2 = 0, e2 = 0;
    ASSERT_TRUE(settledCounts(level, r.watches["objects"], "Forest", out1 + 20, o1, e1)) << trace;
    ASSERT_TRUE(settledCounts(level, r.watches["objects"], "Forest", out2 + 100, o2, e2)) << trace;
    std::printf("in the forest after the first stay: %ld objects, %ld entities; after the second: %ld, %ld\n", o1, e1, o2, e2);
    EXPECT_EQ(e2, e1);
    EXPECT_LE(o2, o1);
}

namespace {

// The Foreland of the futur, on its east path by the way to the pond.
const char* const FORELAND_POND =
    "cy5:Statey12:currentLevely8:Forelandy11:currentTimei2y11:startAnchory4:pondy9:saveIndexzg";

// The pond's fish: how many, how many jumping (Stand), how many in the air, the nearest's distance
// to the hero in hundredths.
std::string fish() {
    Game* g = game();
    if (!g || !g->hero || !g->level) return "-";
    int n = 0, jumping = 0, air = 0, nearest = -1;
    for (auto& e : g->entities) {
        auto* m = dynamic_cast<Mob*>(e.get());
        if (!m || m->isRemoved() || m->kindKey() != rt::String("ZJumpingFish")) continue;
        n++;
        jumping += m->state.kind == MobState::Stand;
        air += m->sprite->get_z() > g->level->getHeight(m->sprite->x, m->sprite->y, m->sprite->get_z()) + 0.3;
        int d = int(100 * std::hypot(m->sprite->x - g->hero->sprite->x, m->sprite->y - g->hero->sprite->y));
        if (nearest < 0 || d < nearest) nearest = d;
    }
    return std::to_string(n) + " " + std::to_string(jumping) + " " + std::to_string(air) + " " + std::to_string(nearest);
}

std::string water() {
    auto* l = game() ? dynamic_cast<map::ZLevel3d*>(game()->level.get()) : nullptr;
    if (!l) return "-";
    char b[16];
    std::snprintf(b, sizeof b, "%.2f", l->getWaterLevel());
    return b;
}


}  // namespace

TEST(PlayTestCreatureLevels, FishPondSluiceDrainsThePondAndLeavingTwiceLeavesTheSameCount) {
    constexpr int FRAMES = 2200;
    Scenario s;
    s.screen(480, 270).frames(FRAMES).inSlot(0, FORELAND_POND).call(4, [] {
        route = Route();
        route.legs = {
            // East out of the Foreland into the pond's meadow.
            walkThrough(RIGHT, 7.5, [] { return inLevel("FishPond"); }), waitFrames(20),
            // Round the north bank to the sluice: its line is read, the water runs out.
            walkTo(12.5, 7.5, true), walkTo(19.5, 7.5), waitFrames(40), walkTo(19.5, 8.6, true, 60),
            // The hero watches the fish from the bank.
            waitFrames(240),
            // Back west to the Foreland, in again and out again.
            walkTo(12.5, 8.5, false, 300), walkTo(12.5, 11.5, true, 200), walkThrough(LEFT, 11.5, [] { return inLevel("Foreland"); }),
            waitFrames(60), walkThrough(RIGHT, 7.5, [] { return inLevel("FishPond"); }), waitFrames(30),
            walkThrough(LEFT, 11.5, [] { return inLevel("Foreland"); })};
    });
    fly(s, 5, FRAMES);
    s.watch("level", levelId).watch("objects", counts).watch("leg", [] { return std::to_string(route.at); });
    s.watch("fish", fish).watch("water", water);
    s.watch("entities", [] {
        std::string out;
        if (game())
            for (auto& e : game()->entities) out += e->getClass()->name().utf8() + " ";
        return out;
    });

    s.watch("hero", [] {
        if (!game() || !game()->hero) return std::string("-");
        char b[64];
        std::snprintf(b, sizeof b, "%.2f %.2f life %d", game()->hero->sprite->x, game()->hero->sprite->y, game()->hero->life);
        return std::string(b);
    });
    // Pictures along the way: the drained pond with its fish in the air before the hero on the bank.
    for (int f = 300; f < 1200; f += 150) s.screenshot(f, "fishpond-" + std::to_string(f));
    // and the hero by the door west, the second time in.
    s.screenshot(930, "fishpond-door");
    auto r = play::play(s);
    auto& level = r.watches["level"];
    ASSERT_EQ(level.size(), size_t(FRAMES)) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    std::string trace;
    for (size_t f = 0; f < level.size(); f += 100)
        trace += std::to_string(f) + ":" + level[f] + "/" + r.watches["leg"][f] + "@" + r.watches["hero"][f] + " w" +
                 r.watches["water"][f] + " f" + r.watches["fish"][f] + "\n";
    std::printf("route:\n%s", trace.c_str());
    int in1 = firstFrame(level, "FishPond");
    ASSERT_GE(in1, 0) << trace;
    // Every picture in the pond shows the level at the frame's west edge, down the column from
    // under the far horizon (the sky over the north edge) to the bottom: grass, earth and trees,
    // never the pale sky past the map's west edge (the wood west of the door fills the camera's
    // view from there).
    int pondPictures = 0;
    for (auto& p : r.pictures) {
        if (level[size_t(p.frame)] != "FishPond") continue;
        pondPictures++;
        for (int y = p.height / 4; y < p.height; y += p.height / 27) {
            EXPECT_FALSE(p.paleSky(1, y))
                << p.label << " at 1," << y << ": " << std::hex << p.at(1, y) << std::dec << " (the sky past the map)";
        }
    }
    EXPECT_GE(pondPictures, 5) << trace;
    // The sluice drains the pond: the water falls to 0.3.
    int drained = -1;
    for (size_t i = size_t(in1); i < level.size() && drained < 0; i++)
        if (r.watches["water"][i] == "0.30") drained = int(i);
    ASSERT_GE(drained, 0) << trace;
    EXPECT_EQ(level[size_t(drained)], "FishPond");
    // The pond's four fish live: they glide at entry, and jump on the mud once it is drained.
    std::printf("fish (count, jumping, in the air, nearest): %s at entry, %s once drained\n", r.watches["fish"][size_t(in1 + 1)].c_str(),
                r.watches["fish"][size_t(drained)].c_str());
    EXPECT_EQ(r.watches["fish"][size_t(in1 + 30)].substr(0, 4), "4 0 ") << trace;
    EXPECT_EQ(r.watches["fish"][size_t(drained + 60)].substr(0, 4), "4 4 ") << trace;
    // Out, in, out: the second stay in the Foreland holds as many entities as the first.
    int out1 = firstFrame(level, "Foreland", in1);
    ASSERT_GE(out1, 0) << trace;
    int in2 = firstFrame(level, "FishPond", out1);
    ASSERT_GE(in2, 0) << trace;
    int out2 = firstFrame(level, "Foreland", in2);
    ASSERT_GE(out2, 0) << trace;
    ASSERT_LT(out2 + 130, FRAMES) << trace;
    long o1 = 0, e1 = 0, o2 = 0, e2 = 0;
    // (the second time long after arriving: what the pond's last moments left plays out first)
    ASSERT_LT(out2 + 430, FRAMES) << trace;
    ASSERT_TRUE(settledCounts(level, r.watches["objects"], "Foreland", out1 + 30, o1, e1)) << trace;
    ASSERT_TRUE(settledCounts(level, r.watches["objects"], "Foreland", out2 + 400, o2, e2)) << trace;
    std::printf("in the Foreland after the first stay: %ld objects, %ld entities; after the second: %ld, %ld\n", o1, e1, o2, e2);
    std::printf("entities after the first stay: %s\nafter the second: %s\n", r.watches["entities"][size_t(out1 + 30)].c_str(),
                r.watches["entities"][size_t(out2 + 400)].c_str());
    EXPECT_EQ(e2, e1);
    EXPECT_LE(o2, o1);
}

}  // namespace zcreature_levels_play
