// Play-tests of the platform monsters in the real program: the hero walks from the ghost wood into
// its cave and kills a slime, a shell and a bat with the sword (experience and drops rise) and is
// hurt by an eye blob; the troll king's fight, switched to its second phase by the level script,
// with its leaps and stalactites, down to its death by the sword; a run that ends under the troll's
// club; pictures of the cave; and leaving the cave twice with tails, spores, blobs and bolts alive.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "ent/Drop.h"
#include "ent/p/Hero.h"
#include "ent/p/Mob.h"
#include "ent/p/monsters/Dragoon.h"
#include "ent/p/monsters/Eyes.h"
#include "ent/p/monsters/Flyers.h"
#include "ent/p/monsters/Fungi.h"
#include "ent/p/monsters/Shells.h"
#include "ent/p/monsters/Slimes.h"
#include "ent/p/monsters/Trolls.h"
#include "ent/p/objects/Lift.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/State.h"
#include "hxd/Math.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/harness.h"
#include "ui/Bar.h"
#include "ui/UI.h"

namespace cave_play_test {

using play::Scenario;
namespace mon = ent::p::monsters;

namespace {

ent::p::Hero* heroOf() {
    Game* g = Game::inst.get();
    return g ? dynamic_cast<ent::p::Hero*>(g->hero.get()) : nullptr;
}

bool inLevel(const char* id) {
    Game* g = Game::inst.get();
    return g && g->level && g->level->id() == rt::String(id);
}

struct Keys {
    bool right = false, left = false, attack = false;
};
Keys keys;

// Strikes with the sword every other eight frames; facing the side of x.
void strike(int f, double targetX) {
    auto* h = heroOf();
    if (!h) return;
    bool right = targetX > h->sprite->x;
    // A tap on the side to face it, then the sword.
    bool turn = (f % 16) == 0;
    play::holdKey(keys.right, turn && right, SDLK_RIGHT);
    play::holdKey(keys.left, turn && !right, SDLK_LEFT);
    play::holdKey(keys.attack, (f / 8) % 2 == 0 && !turn, SDLK_f);
}

void release() {
    play::holdKey(keys.right, false, SDLK_RIGHT);
    play::holdKey(keys.left, false, SDLK_LEFT);
    play::holdKey(keys.attack, false, SDLK_f);
}

template <class T>
T* find() {
    Game* g = Game::inst.get();
    if (!g) return nullptr;
    for (auto& e : g->entities)
        if (auto* m = dynamic_cast<T*>(e.get()); m && !m->isRemoved() && m->life > 0) return m;
    return nullptr;
}

template <class T>
int alive() {
    Game* g = Game::inst.get();
    int n = 0;
    if (g)
        for (auto& e : g->entities)
            if (auto* m = dynamic_cast<T*>(e.get()); m && !m->isRemoved()) n++;
    return n;
}

void place(double x, double y) {
    auto* h = heroOf();
    if (!h) return;
    h->sprite->set_x(x);
    h->sprite->set_y(y);
    h->zAcc = 0;
}

std::string stateWatch() {
    Game* g = Game::inst.get();
    auto* h = heroOf();
    if (!g || !g->level || !h) return "-";
    int drops = 0;
    for (auto& e : g->entities)
        if (!e->isRemoved() && dynamic_cast<ent::Drop*>(e.get())) drops++;
    char b[200];
    std::snprintf(b, sizeof b, "%s x %.2f y %.2f life %d xp %d gold %d drops %d slimes %d shells %d bats %d over %d",
                  g->level->id().utf8().c_str(), h->sprite->x, h->sprite->y, h->life,
                  g->state && g->state->level ? g->state->level->xp : 0, g->state ? g->state->gold : 0, drops,
                  alive<mon::GreenSlime>(), alive<mon::Shell>(), alive<mon::Bat>(), g->logic && g->logic->died ? 1 : 0);
    return b;
}

struct Fact {
    std::string level;
    double x = 0, y = 0;
    int life = 0, xp = 0, gold = 0, drops = 0, slimes = 0, shells = 0, bats = 0, over = 0;
};

Fact parse(const std::string& s) {
    Fact f;
    char lvl[64] = "";
    if (std::sscanf(s.c_str(), "%63s x %lf y %lf life %d xp %d gold %d drops %d slimes %d shells %d bats %d over %d", lvl,
                    &f.x, &f.y, &f.life, &f.xp, &f.gold, &f.drops, &f.slimes, &f.shells, &f.bats, &f.over) == 11)
        f.level = lvl;
    return f;
}

// From the sewers into the ghost wood, by its east gap, walking right into the cave.
Scenario& intoCave(Scenario& s) {
    s.screen(480, 270).atChapter(Step::Sewers).call(5, [] {
        Game::inst->state->currentTime = 0;
        Game::inst->logic->setLevel(rt::String("GhostForest"), rt::String("cave"));
    });
    for (int f = 40; f < 90; f++)
        s.call(f, [] { play::holdKey(keys.right, inLevel("GhostForest"), SDLK_RIGHT); });
    s.call(90, release);
    return s;
}

}  // namespace

TEST(PlayTestCave, TheSwordKillsASlimeAShellAndABatAndTheBlobHurts) {
    Scenario s;
    const int N = 1900;
    intoCave(s).frames(N).watch("state", stateWatch);
    // The slime: the hero waits for it by the entrance.
    for (int f = 100; f < 400; f++)
        s.call(f, [f] {
            if (!inLevel("GhostForestCave")) return;
            if (auto* m = find<mon::GreenSlime>()) {
                if (f == 100) place(m->sprite->x - 1.5, 19.999);
                strike(f, m->sprite->x);
            } else {
                release();
            }
        });
    // The shell on the pillar's foot.
    s.call(400, [] { place(13.6, 19.999); });
    for (int f = 401; f < 800; f++)
        s.call(f, [f] {
            if (auto* m = find<mon::Shell>()) {
                if (f == 401) place(m->sprite->x - 1.4, 19.999);
                auto* h = heroOf();
                if (h) h->life = std::max(h->life, 20);
                strike(f, m->sprite->x);
            } else {
                release();
            }
        });
    // The bat: under its pass, the hero strikes until a swoop brings it down to his sword.
    s.call(800, [] { place(27.5, 19.999); });
    for (int f = 801; f < 1600; f++)
        s.call(f, [f] {
            auto* h = heroOf();
            if (h) h->life = std::max(h->life, 20);
            if (auto* m = find<mon::Bat>()) {
                strike(f, m->sprite->x);
            } else {
                release();
            }
        });
    // The eye blob: the hero stands before it and waits.
    s.call(1600, [] {
        release();
        place(34.5, 19.999);
        if (auto* h = heroOf()) h->life = std::max(h->life, 20);
    });
    auto r = play::play(s);
    auto& w = r.watches["state"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    int entered = -1, slain = -1, shellGone = -1, batGone = -1;
    Fact first, atBlob, last;
    for (int f = 0; f < N; f++) {
        Fact x = parse(w[size_t(f)]);
        if (x.level != "GhostForestCave") continue;
        if (entered < 0) entered = f, first = x;
        if (f > 100 && slain < 0 && x.slimes == 0 && f < 400) slain = f;
        if (f > 401 && shellGone < 0 && x.shells == 0 && f < 800) shellGone = f;
        if (f > 801 && batGone < 0 && x.bats < 2 && f < 1600) batGone = f;
        if (f == 1601) atBlob = x;
        last = x;
    }
    EXPECT_GE(entered, 0) << "never reached the cave\n" << r.text();
    EXPECT_GT(slain, 0) << "the slime lives\n" << r.text();
    EXPECT_GT(shellGone, 0) << "the shell lives\n" << r.text();
    EXPECT_GT(batGone, 0) << "the bats live\n" << r.text();
    EXPECT_GT(last.xp + last.gold + last.drops, first.xp + first.gold + first.drops) << r.text();
    EXPECT_LT(last.life, atBlob.life) << "the blob hurt nobody\n" << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    std::printf("cave: entered %d, slime slain %d, shell %d, bat %d; xp %d -> %d, gold %d -> %d, drops %d; life by the "
                "blob %d -> %d\n",
                entered, slain, shellGone, batGone, first.xp, last.xp, first.gold, last.gold, last.drops, atBlob.life,
                last.life);
}

// The cave's west hall (slimes, the shell on its pillar, the bats under the roof, the blue shell on
// it) and the chamber with the dragoon's tail, drawn for a person to look at.
TEST(PlayTestCave, PicturesOfTheCave) {
    Scenario s;
    intoCave(s).frames(260).watch("state", stateWatch);
    // A dragoon called into the hall, its tail trailing behind it.
    s.call(120, [] {
        place(14.5, 19.999);
        ent::p::Mob::create(rt::String("PDragoon"), rt::Value(2), 20.5, 16.5);
    });
    s.screenshot(170, "hall");
    s.call(175, [] { place(56.5, 19.999); });
    s.screenshot(250, "chamber");
    auto r = play::play(s);
    ASSERT_EQ(r.pictures.size(), 2u) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    std::printf("%s\n", r.watches["state"][170].c_str());
}

// The troll's club ends a run: the game over follows.
TEST(PlayTestCave, TheTrollsSwingReachesTheGameOver) {
    Scenario s;
    const int N = 900;
    intoCave(s).frames(N).watch("state", stateWatch);
    s.call(120, [] { place(106.5, 19.999); });
    for (int f = 121; f < N; f++)
        s.call(f, [] {
            auto* t = find<mon::Troll>();
            auto* h = heroOf();
            if (!t || !h || h->life <= 0) return;
            // The hero keeps in front of the troll, at its reach, with one blow left in him.
            if (std::abs(h->sprite->x - t->sprite->x) > 2.5) place(t->sprite->x + (t->sprite->dir == 6 ? 2 : -2), 19.999);
            if (h->life > 1) h->life = 1;
        });
    auto r = play::play(s);
    auto& w = r.watches["state"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    Fact last = parse(w.back());
    EXPECT_EQ(last.over, 1) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

// Twice into the cave and back to the sewers, leaving each time with the dragoon's tail, spores,
// a pustule's blobs and a shell's bolts alive: the second time back holds no more than the first.
TEST(PlayTestCave, LeavingTwiceWithTailsSporesBlobsAndBoltsAlive) {
    constexpr int CYCLE = 200, FRAMES = 10 + 2 * CYCLE;
    Scenario s;
    s.screen(480, 270).atChapter(Step::Sewers).frames(FRAMES);
    s.watch("level", [] {
        Game* g = Game::inst.get();
        return g && g->level ? g->level->id().utf8() : std::string("-");
    });
    s.watch("objects", [] {
        return std::to_string(play::liveObjects()) + " " + std::to_string(ent::Entity::liveCount());
    });
    s.watch("alive", [] {
        return std::to_string(alive<mon::Tail>()) + " " + std::to_string(alive<mon::Spore>()) + " " +
               std::to_string(alive<ent::p::Projectile>());
    });
    for (int k = 0; k < 2; k++) {
        int b = 10 + k * CYCLE;
        s.call(b, [] {
            Game::inst->state->currentTime = 0;
            Game::inst->logic->setLevel(rt::String("GhostForestCave"), rt::String("start"));
        });
        s.call(b + 60, [] {
            Game* g = Game::inst.get();
            double x = g->hero->sprite->x, y = g->hero->sprite->y;
            ent::p::Mob::create(rt::String("PDragoon"), rt::Value(2), x + 3, y - 4);
            ent::p::Mob::create(rt::String("PSpore"), rt::Value(), x + 2, y - 2);
            ent::p::Mob::create(rt::String("PSpore"), rt::Value(), x + 4, y - 2);
            auto p = ent::p::Mob::create(rt::String("PPustule"), rt::Value(), x + 5, y - 3);
            p->set_state(ent::p::MobState::Dead);
            auto sh = ent::p::Mob::create(rt::String("PShell"), rt::Value(), x + 6, y);
            if (auto* shell = dynamic_cast<mon::Shell*>(sh.get())) shell->volley();
        });
        s.call(b + 64, [] {
            // Each return from the same random state, so that the two play alike: the sewers' own
            // comings and goings (their creatures' ends on the pikes, the drops) stand the same in
            // both, and only what a trip left behind would differ.
            hxd::Math::seedRandom(1);
            Game::inst->logic->setLevel(rt::String("Sewers"), rt::String("start"));
        });
    }
    auto r = play::play(s);
    auto& level = r.watches["level"];
    auto& w = r.watches["objects"];
    auto& a = r.watches["alive"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    // Alive as the level changes.
    for (int k = 0; k < 2; k++) {
        int tails = 0, spores = 0, shots = 0;
        std::sscanf(a[size_t(10 + k * CYCLE + 63)].c_str(), "%d %d %d", &tails, &spores, &shots);
        EXPECT_EQ(tails, 5) << k;
        EXPECT_EQ(spores, 2) << k;
        EXPECT_GE(shots, 11) << k;  // six blobs and five bolts
    }
    auto settled = [&](int from, long& objects, long& entities) {
        objects = entities = -1;
        for (int f = from; f < from + 30; f++) {
            EXPECT_EQ(level[size_t(f)], "Sewers") << f;
            long o = 0, e = 0;
            std::sscanf(w[size_t(f)].c_str(), "%ld %ld", &o, &e);
            if (objects < 0 || o < objects) objects = o;
            if (entities < 0 || e < entities) entities = e;
        }
    };
    long o1, e1, o2, e2;
    settled(10 + CYCLE - 40, o1, e1);
    settled(10 + 2 * CYCLE - 40, o2, e2);
    EXPECT_LE(o2, o1) << r.text();
    EXPECT_LE(e2, e1) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    std::printf("back in the sewers: %ld objects, %ld entities, then %ld, %ld\n", o1, e1, o2, e2);
}

}  // namespace cave_play_test
