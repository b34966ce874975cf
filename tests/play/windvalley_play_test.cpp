// Play-tests of the platform scenery in the real program, in the sample's "WindvalleyClimb" (a
// platform level of the past): the hero breaks the crates with the sword, crosses the gap on
// the rock ledge that shakes and drops, rides the lift over the pit, is shut in by the great door
// the level script closes (the script goes on), and is blown up by the fan; another run is crushed
// by a crate and reaches the game over; a picture of the level with its scenery.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "ent/Damage.h"
#include "ent/p/Hero.h"
#include "ent/p/Mob.h"
#include "ent/p/fx/HybridLaser.h"
#include "ent/p/objects/Lift.h"
#include "ent/p/objects/Props.h"
#include "h2d/Scene.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "map/PlatformLevel.h"
#include "play/harness.h"

namespace windvalley_play_test {

using play::Scenario;

namespace {

ent::p::Hero* heroOf() {
    Game* g = Game::inst.get();
    return g ? dynamic_cast<ent::p::Hero*>(g->hero.get()) : nullptr;
}

bool inClimb() {
    Game* g = Game::inst.get();
    return g && g->level && g->level->id() == rt::String("WindvalleyClimb");
}

std::string heroWatch() {
    auto* h = heroOf();
    if (!h || !inClimb()) return "-";
    char b[128];
    std::snprintf(b, sizeof b, "%.2f %.2f s%d life %d%s", h->sprite->x, h->sprite->y, int(h->state.kind), h->life,
                  h->onLift ? " lift" : "");
    return b;
}

// The scenery alive: crates, lifts (first's x), falling rocks (fall/hide), the door's solidity.
std::string sceneryWatch() {
    Game* g = Game::inst.get();
    if (!g || !inClimb()) return "-";
    int boxes = 0;
    std::string rock = "?", door = "?";
    for (auto& e : g->entities) {
        if (e->isRemoved()) continue;
        if (dynamic_cast<ent::p::objects::Box*>(e.get())) boxes++;
        if (auto* r = dynamic_cast<ent::p::objects::FallingRock*>(e.get()))
            rock = r->hide ? "hidden" : r->fall ? "falling" : r->countDown ? "shaking" : "still";
        if (auto* d = dynamic_cast<ent::p::objects::Door*>(e.get())) door = d->isCollide ? "shut" : "open";
    }
    auto* l = dynamic_cast<map::PlatformLevel*>(g->level.get());
    char b[160];
    std::snprintf(b, sizeof b, "boxes %d rock %s door %s lift %.2f xp %d gold %d flag %d", boxes, rock.c_str(),
                  door.c_str(), l && !l->lift.empty() ? l->lift[0]->sprite->x : -1.0, g->state && g->state->level ? g->state->level->xp : 0,
                  g->state ? g->state->gold : 0,
                  g->logic && g->logic->hasFlag(rt::String("climbDoorClosed")) ? 1 : 0);
    return b;
}

// The run starts in the sewers (a platform level with a hero that jumps) and moves to the climb in
// the past (time 0). On half the desktop's size each way unless the case chose its screen.
Scenario& toClimb(Scenario& s) {
    if (s.screenSize.empty()) s.halfScreen();
    s.atChapter(Step::Sewers).call(5, [] {
        Game::inst->state->currentTime = 0;
        Game::inst->logic->setLevel(rt::String("WindvalleyClimb"), rt::String("start"));
    });
    return s;
}

// Keys held by the pilot, pushed as the platform's key events when they change.
struct Pilot {
    bool right = false, jump = false, attack = false;
    int jumpFrames = 0, attackFrames = 0;
};
Pilot pilot;

// One frame of the route: right along the floor, sword strokes at each crate, a wait for the lift
// at the pit's edge and a ride to its far end, through the door, a jump into the fan's column.
void steer() {
    Game* g = Game::inst.get();
    auto* h = heroOf();
    if (!h || !inClimb()) {
        play::holdKey(pilot.right, false, SDLK_RIGHT);
        play::holdKey(pilot.jump, false, SDLK_g);
        play::holdKey(pilot.attack, false, SDLK_f);
        return;
    }
    double x = h->sprite->x;
    bool right = true, jump = false, attack = false;
    // A crate ahead: strike it.
    for (auto& e : g->entities)
        if (auto* b = dynamic_cast<ent::p::objects::Box*>(e.get()); b && !b->isRemoved() && b->sprite->x > x &&
                                                                    b->sprite->x - x < 2.6)
            right = false, attack = (++pilot.attackFrames / 8) % 2 == 0;
    // The pit: wait at its edge for the lift, ride it to the far side.
    auto* l = dynamic_cast<map::PlatformLevel*>(g->level.get());
    if (l && !l->lift.empty()) {
        auto& lift = *l->lift[0];
        if (x > 18.6 && x < 20 && !(lift.sprite->x < 20.3)) right = false;
        // On the lift itself (past the pit's edge: the shaking ledge before it is a lift too).
        if (h->onLift && x > 18.6 && x < 29 && lift.sprite->x < 26.9) right = false;
    }
    // The fan: a jump into its column from just before it.
    if (pilot.jumpFrames > 0) {
        pilot.jumpFrames--;
        jump = pilot.jumpFrames > 0;
    } else if (x > 35.2 && x < 36 && h->sprite->y > 19) {
        pilot.jumpFrames = 14;
        jump = true;
    }
    play::holdKey(pilot.right, right, SDLK_RIGHT);
    play::holdKey(pilot.jump, jump, SDLK_g);
    play::holdKey(pilot.attack, attack, SDLK_f);
}

}  // namespace

TEST(PlayTestWindvalley, CratesLedgeLiftDoorAndFan) {
    Scenario s;
    const int N = 1500;
    s.screen(480, 270);
    toClimb(s).frames(N).watch("hero", heroWatch).watch("scenery", sceneryWatch);
    for (int f = 10; f < N; f++) s.call(f, steer);
    auto r = play::play(s);
    auto& hero = r.watches["hero"];
    auto& scenery = r.watches["scenery"];
    ASSERT_EQ(hero.size(), size_t(N)) << r.text();
    int broke = -1, shaking = -1, dropped = -1, onLift = -1, across = -1, shut = -1, script = -1, lifted = -1;
    int xp0 = -1, xp = 0, gold0 = -1, gold = 0;
    for (int f = 0; f < N; f++) {
        if (hero[f] == "-") continue;
        double x = 0, y = 0;
        int st = 0, life = 0;
        std::sscanf(hero[f].c_str(), "%lf %lf s%d life %d", &x, &y, &st, &life);
        int boxes = 0, lx = 0, flag = 0;
        char rock[16] = "", door[16] = "";
        double liftX = 0;
        std::sscanf(scenery[f].c_str(), "boxes %d rock %15s door %15s lift %lf xp %d gold %d flag %d", &boxes, rock, door,
                    &liftX, &xp, &gold, &flag);
        (void)lx;
        if (xp0 < 0) xp0 = xp, gold0 = gold;
        if (broke < 0 && boxes == 0) broke = f;
        if (shaking < 0 && std::string(rock) == "shaking") shaking = f;
        if (dropped < 0 && shaking >= 0 && std::string(rock) == "falling") dropped = f;
        if (onLift < 0 && hero[f].find("lift") != std::string::npos && x > 20 && x < 30) onLift = f;
        if (across < 0 && onLift >= 0 && x > 30.5) across = f;
        if (shut < 0 && std::string(door) == "shut") shut = f;
        if (script < 0 && flag) script = f;
        if (lifted < 0 && x > 36 && x < 41 && y < 15.5) lifted = f;
    }
    EXPECT_GE(broke, 0) << "the crates still stand\n" << r.text();
    EXPECT_GT(shaking, broke) << "the ledge never shook\n" << r.text();
    EXPECT_GT(dropped, shaking) << "the ledge never fell\n" << r.text();
    EXPECT_GT(onLift, dropped) << "no ride on the lift\n" << r.text();
    EXPECT_GT(across, onLift) << "the pit was not crossed\n" << r.text();
    EXPECT_GT(shut, across) << "the door was not shut\n" << r.text();
    EXPECT_GE(script, shut) << "the script did not go on after the door\n" << r.text();
    EXPECT_GT(lifted, shut) << "the fan lifted nobody\n" << r.text();
    EXPECT_GT(xp + gold, xp0 + gold0) << "the crates gave nothing\n" << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    std::printf("climb: crates broken %d, ledge shaking %d and falling %d, on the lift %d, across %d, door shut %d, "
                "script on %d, lifted by the fan %d; experience %d -> %d, gold %d -> %d\n",
                broke, shaking, dropped, onLift, across, shut, script, lifted, xp0, xp, gold0, gold);
}

rt::Ref<ent::p::fx::HybridLaser> laser;

// The level drawn on Mesa with its lifts, crates and rocks (with QV_PICTURES set, the picture is
// written for a person to look at).
TEST(PlayTestWindvalley, TheClimbWithItsScenery) {
    Scenario s;
    toClimb(s).frames(150).watch("hero", heroWatch).watch("scenery", sceneryWatch);
    // The crates at their damage stages (one hit, two hits), then the east with the lifts and rocks.
    s.call(20, [] {
        int hits = 1;
        for (auto& e : Game::inst->entities)
            if (auto* b = dynamic_cast<ent::p::objects::Box*>(e.get())) {
                b->life = 10;
                for (int k = 0; k < hits; k++) {
                    b->isBlinking = false;
                    auto hit = rt::create<ent::Damage>(1, b->sprite->x, b->sprite->y);
                    b->hurt(hit.get(), ent::p::Mob::pushWeapon(0));
                }
                hits++;
            }
    });
    s.screenshot(40, "start");
    // Where the rock ledge over the first gap draws: its top left and one cell, in screen pixels.
    s.watch("ledge", [] {
        Game* g = Game::inst.get();
        if (!g || !inClimb()) return std::string("-");
        for (auto& e : g->entities)
            if (auto* r = dynamic_cast<ent::p::objects::FallingRock*>(e.get())) {
                auto* a = r->sprite->anim.get();
                auto* scene = a ? a->getScene() : nullptr;
                if (!scene || scene->width <= 0) continue;
                double k = double(Game::screenWidth()) / scene->width;
                auto at = a->localToGlobal();
                char b[96];
                std::snprintf(b, sizeof b, "%d %d %d", int(at->x * k + 0.5), int(at->y * k + 0.5), int(r->sprite->size * k + 0.5));
                return std::string(b);
            }
        return std::string("-");
    });
    s.call(45, [] { Game::inst->hero->sprite->set_x(50.5), Game::inst->hero->sprite->set_y(14.9); });
    s.screenshot(80, "ledge");
    s.call(85, [] { Game::inst->hero->sprite->set_x(62.5), Game::inst->hero->sprite->set_y(19.9); });
    s.screenshot(120, "east");
    // The final boss's laser in its two layers, over the floor west of the door.
    s.call(125, [] {
        Game* g = Game::inst.get();
        g->hero->sprite->set_x(24.5), g->hero->sprite->set_y(19.9);
        auto boss = ent::p::Mob::create(rt::String("PHybrid"), rt::Value(), 26.0, 19.999);
        boss->scriptLock = true;
        laser = rt::create<ent::p::fx::HybridLaser>(boss.cast<ent::p::Fighter>().get(), nullptr, 26.0, 19.999);
    });
    s.screenshot(140, "laser");
    s.call(145, [] { laser = nullptr; });
    auto r = play::play(s);
    ASSERT_EQ(r.pictures.size(), 4u) << r.text();
    std::printf("%s\n%s\n", r.watches["hero"][40].c_str(), r.watches["scenery"][40].c_str());
    // The ledge still spans the whole gap, two cells wide and one high, flush with the ground: every
    // pixel of it has one of the slab's own colours (its dark outline, its moss and stone), none the
    // sky showing through a smaller, half-transparent stone.
    int lx = 0, ly = 0, cell = 0;
    ASSERT_EQ(std::sscanf(r.watches["ledge"][40].c_str(), "%d %d %d", &lx, &ly, &cell), 3) << r.watches["ledge"][40];
    ASSERT_GT(cell, 6);
    const auto& start = r.pictures[0];
    // A pixel of the slab (14 x 7 level pixels) in the picture.
    auto slab = [&start, lx, ly, cell](int x, int y) { return start.at(lx + (2 * x + 1) * cell / 14, ly + (2 * y + 1) * cell / 14); };
    const std::set<uint32_t> own{0x24160CFFu, 0x5C8A3CFFu, 0xD0D0D8FFu, 0x9A9AA4FFu, 0x6A6A74FFu};
    int foreign = 0;
    for (int y = 0; y < 7; y++)
        for (int x = 0; x < 14; x++) foreign += own.count(slab(x, y)) == 0;
    EXPECT_EQ(foreign, 0) << "pixels of the ledge not of its colours (the sky through it, a blend)";
    for (auto [x, y] : {std::pair{0, 0}, std::pair{13, 0}, std::pair{0, 6}, std::pair{13, 6}, std::pair{7, 3}})
        EXPECT_EQ(slab(x, y), 0x24160CFFu) << "the ledge's outline at " << x << "," << y;
    EXPECT_EQ(slab(3, 1), 0x5C8A3CFFu) << "the ledge's moss";
    EXPECT_EQ(slab(5, 4), 0x9A9AA4FFu) << "the ledge's stone";
    // The view ends at the level's last row, where the pits' killing cells lie: the sky goes on down
    // each pit to the screen's bottom (a dark pit tile there read as a black band under the level).
    for (const auto& p : r.pictures) {
        int dark = 0;
        for (int y = p.height - 3; y < p.height; y++)
            for (int x = 0; x < p.width; x++) {
                uint32_t c = p.at(x, y);
                dark += (c >> 24) < 48 && (c >> 16 & 0xFF) < 48 && (c >> 8 & 0xFF) < 48;
            }
        EXPECT_EQ(dark, 0) << p.label << ": dark pixels along the screen's bottom";
    }
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

}  // namespace windvalley_play_test

namespace windvalley_play_test {

// A crate dropped over the hero crushes him: the game over follows.
TEST(PlayTestWindvalley, CrushedByACrateReachesTheGameOver) {
    Scenario s;
    s.screen(480, 270);
    toClimb(s).frames(400).watch("hero", heroWatch).watch("over", [] {
        Game* g = Game::inst.get();
        return std::string(g && g->logic && g->logic->died ? "over" : "-");
    });
    s.call(30, [] {
        auto* h = Game::inst->hero.get();
        ent::p::Mob::create(rt::String("PBox"), rt::Value(), h->sprite->x, h->sprite->y - 4);
    });
    auto r = play::play(s);
    auto& over = r.watches["over"];
    ASSERT_EQ(over.size(), 400u) << r.text();
    EXPECT_EQ(over[25], "-") << r.text();
    EXPECT_EQ(over.back(), "over") << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

}  // namespace windvalley_play_test

namespace windvalley_play_test {

// Twice from the sewers into the climb and back, each time leaving with the lifts moving, the rock
// ledge shaking, a stalactite falling, the door closing and the gate sliding: back in the sewers,
// the second time holds no more objects and entities than the first.
TEST(PlayTestWindvalley, LeavingTwiceLeavesTheObjectsAsBefore) {
    constexpr int CYCLE = 260, FRAMES = 10 + 2 * CYCLE;
    Scenario s;
    s.screen(480, 270).atChapter(Step::Sewers).frames(FRAMES);
    s.watch("level", [] {
        Game* g = Game::inst.get();
        return g && g->level ? g->level->id().utf8() : std::string("-");
    });
    s.watch("objects", [] {
        return std::to_string(play::liveObjects()) + " " + std::to_string(ent::Entity::liveCount());
    });
    for (int k = 0; k < 2; k++) {
        int b = 10 + k * CYCLE;
        s.call(b, [] { Game::inst->logic->setLevel(rt::String("WindvalleyClimb"), rt::String("start")); });
        s.call(b + 60, [] {
            Game* g = Game::inst.get();
            // The hero on the ledge's rock, a stalactite over him, the door and the gate on the move.
            g->hero->sprite->set_x(16.0);
            rt::create<ent::p::objects::Stalactite>(10.0, 3.0, 0.0);
            for (auto& e : g->entities) {
                if (auto* d = dynamic_cast<ent::p::objects::Door*>(e.get())) d->close(false);
                if (auto* gate = dynamic_cast<ent::p::objects::SewerGate*>(e.get()))
                    gate->scriptSpecial(rt::String("open"), rt::Value(), nullptr);
            }
        });
        s.call(b + 75, [] { Game::inst->logic->setLevel(rt::String("Sewers"), rt::String("start")); });
    }
    auto r = play::play(s);
    auto& level = r.watches["level"];
    auto& w = r.watches["objects"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    auto settled = [&](int from) {
        long objects = -1, entities = -1;
        for (int f = from; f < from + 30; f++) {
            if (level[size_t(f)] != "Sewers") return "not in the sewers at " + std::to_string(f);
            long o = 0, e = 0;
            if (std::sscanf(w[size_t(f)].c_str(), "%ld %ld", &o, &e) != 2) return "no count at " + std::to_string(f);
            if (objects < 0 || o < objects) objects = o;
            if (entities < 0 || e < entities) entities = e;
        }
        return std::to_string(objects) + " objects, " + std::to_string(entities) + " entities";
    };
    for (int k = 0; k < 2; k++) EXPECT_EQ(level[size_t(10 + k * CYCLE + 40)], "WindvalleyClimb") << k << r.text();
    std::string first = settled(10 + CYCLE - 40), second = settled(10 + 2 * CYCLE - 40);
    long o1 = -1, e1 = -1, o2 = -1, e2 = -1;
    ASSERT_EQ(std::sscanf(first.c_str(), "%ld objects, %ld", &o1, &e1), 2) << first;
    ASSERT_EQ(std::sscanf(second.c_str(), "%ld objects, %ld", &o2, &e2), 2) << second;
    EXPECT_LE(o2, o1) << r.text();
    EXPECT_LE(e2, e1) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    std::printf("back in the sewers: %s, then %s\n", first.c_str(), second.c_str());
}

}  // namespace windvalley_play_test
