// Play-test of the forest puzzle's futur (3D) variant in the real program: the creatures show
// their models (the puzzle's own culled by a radius of 5, the hidden blue mushroom flattened and in its own blue
// texture, the bushes in the level's leaves); Deza's push wakes the dragon, which walks east on
// its four legs and goes back to sleep against the blocker, and after the level is left and
// entered again it stands where it stopped; Vadid's bounce on the red mushroom squashes it and
// swaps nothing (the colours swap only in the 2D eras); the grey squirrel and the angry spore
// mushroom have their models too. Leaving twice leaves the same count. Picture to look at
// (QV_PICTURES): the wood in 3D, at the start and against the west wall, whose west and bottom
// edges show the woods and the hedge round it, never the sky past the map.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "ent/z/Hero.h"
#include "ent/z/Mob.h"
#include "ent/z/monsters/Bush.h"
#include "ent/z/sylves/SDragon.h"
#include "ent/z/sylves/SEvil.h"
#include "ent/z/sylves/SMob.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h3d/Vector.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Texture.h"
#include "h3d/scene/Mesh.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/harness.h"

namespace zforest_futur_play_test {

using play::Scenario;
using namespace ent::z::sylves;

namespace {

ent::z::Hero& hero() { return dynamic_cast<ent::z::Hero&>(*Game::inst->hero); }

void place(double x, double y, int dir) { play::placeHero(x, y, dir); }

// The first living monster of that kind.
ent::z::Mob* mob(const char* kind) {
    if (!Game::inst) return nullptr;
    for (auto& e : Game::inst->entities)
        if (auto* m = dynamic_cast<ent::z::Mob*>(e.get()); m && !e->isRemoved() && e->kind.name == rt::String(kind)) return m;
    return nullptr;
}

std::string fmt(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

// What a creature's 3D sprite shows: "<model file> ray <r> scale <s> z <sz> <animation>" and
// "box" when the model is missing (the placeholder is tinted red).
std::string looks(const char* kind) {
    auto* m = mob(kind);
    if (!m) return "-";
    auto* s3 = dynamic_cast<Sprite3d*>(m->sprite.get());
    if (!s3) return "2D";
    bool box = s3->globalColor && s3->globalColor->y < 0.5;
    return (box ? std::string("box") : s3->modelPath.utf8()) + " ray " + fmt(s3->ray) + " scale " + fmt(s3->get_scaleX()) +
           " z " + fmt(s3->get_scaleZ()) + " " + s3->get_currentAnim().utf8();
}

// Whether a creature's meshes draw with the texture of that path.
bool wears(const char* kind, const char* path) {
    auto* m = mob(kind);
    auto* s3 = m ? dynamic_cast<Sprite3d*>(m->sprite.get()) : nullptr;
    if (!s3) return false;
    auto t = Sprite3d::loadTexture(rt::String(""), rt::String(path));
    auto meshes = s3->getMeshes();
    if (meshes.empty() || !t) return false;
    for (auto* mesh : meshes)
        if (!mesh->material || mesh->material->get_texture().get() != t.get()) return false;
    return true;
}

const int32_t DRAGON_UID = 17 + 5 * 1024;  // placed at (17.5, 4.9), taken as (17.5, 5.3), snapped to (17.5, 5)

std::string dragonFacts() {
    for (auto& e : Game::inst->entities)
        if (auto* d = dynamic_cast<SDragon*>(e.get()); d && !e->isRemoved() && d->uid == DRAGON_UID) {
            auto& dr = Game::inst->sylvesState->dr;
            std::string stored = dr && dr->has(DRAGON_UID) ? std::to_string(dr->get(DRAGON_UID).toInt()) : "none";
            return fmt(d->sprite->x) + " " + fmt(d->sprite->y) + " " + d->sprite->get_currentAnim().utf8() + (d->moving ? " run" : "") +
                   " dr " + stored;
        }
    return "-";
}

std::string levelWatch() {
    auto* g = Game::inst.get();
    return g && g->level && g->state && g->state->currentTime ? g->level->id().utf8() + " " + std::to_string(*g->state->currentTime) : "-";
}

// The live objects by kind over the frames where the test compares the counts (60 to 90 frames into
// the first stay in the Foreland from frame `from`, 100 to 130 into the second), empty elsewhere:
// what names the kind when the counts differ.
struct ComparedKinds {
    int from;
    int frame = 0, stay = 0, since = -1;
    std::string operator()() {
        bool in = frame++ >= from && levelWatch().rfind("Foreland", 0) == 0;
        if (!in) {
            since = -1;
            return "";
        }
        if (since < 0) stay++;
        since++;
        bool compared = (stay == 1 && since >= 60 && since < 90) || (stay == 2 && since >= 100 && since < 130);
        return compared ? play::liveObjectKinds() : "";
    }
};

int firstFrame(const std::vector<std::string>& w, const std::string& part, int from = 0) {
    for (size_t f = size_t(std::max(from, 0)); f < w.size(); f++)
        if (w[f].find(part) != std::string::npos) return int(f);
    return -1;
}

}  // namespace

TEST(PlayTestForestFutur, ModelsDezasPushVadidsBounceAndLeavingTwice) {
    constexpr int FRAMES = 1700, PUSH = 80, BACK = 600, BOUNCE = 760, OUT = 1000;
    Scenario s;
    s.screen(480, 270)
        .frames(FRAMES)
        .atChapter(Step::Sylves)
        .call(5,
              [] {
                  // The time switch's jump: the same wood, in the futur; the save keeps the visit's
                  // record, as the switch leaves it.
                  auto& g = *Game::inst;
                  g.state->currentTime = 2;
                  g.changeLevel();
              })
        .call(10, [] {
            auto& g = *Game::inst;
            if (g.sylvesState) g.state->sylves = *g.sylvesState;
            // The switch keeps the present's place, which the futur's map does not match; the
            // picture is taken from its way in.
            place(22.5, 13.9, 1);
        })
        .screenshot(60, "sylves-futur")
        // Against the west wall, where the camera shows the wood past it.
        .call(62, [] { place(13.5, 8.0, 4); })
        .screenshot(PUSH - 4, "sylves-west")
        // West of the dragon, Deza pushes it east.
        .call(PUSH - 2, [] { place(14.0, 3.5, 6); })
        .call(PUSH, [] { hero().unlockSpecial(rt::String("Deza"), 1); })
        // Out by the south way and back in.
        .call(BACK, [] { place(22.9, 14.0, 9); })
        .keyDown(BACK + 1, SDLK_DOWN)
        .keyUp(BACK + 60, SDLK_DOWN)
        .call(BACK + 100, [] { Game::inst->logic->setLevel(rt::String("SylvesForest"), rt::String("start")); })
        // Before the red mushroom, Vadid's bounce.
        .call(BOUNCE - 2, [] {
            if (auto* m = mob("SMushRed")) place(m->sprite->x, m->sprite->y + 2.0, 1);
        })
        .call(BOUNCE, [] { hero().unlockSpecial(rt::String("Vadid"), 0); })
        // Out, in, out again.
        .call(OUT, [] { place(22.9, 14.0, 9); })
        .keyDown(OUT + 1, SDLK_DOWN)
        .keyUp(OUT + 60, SDLK_DOWN)
        .call(OUT + 200, [] { Game::inst->logic->setLevel(rt::String("SylvesForest"), rt::String("start")); })
        .call(OUT + 300, [] { place(22.9, 14.0, 9); })
        .keyDown(OUT + 301, SDLK_DOWN)
        .keyUp(OUT + 360, SDLK_DOWN)
        .watch("level", levelWatch)
        // The objects made from here on are listed, for the kinds behind a difference in the counts.
        .call(OUT, [] { rt::Object::setTracking(true); })
        .watch("objects", [] { return std::to_string(play::liveObjects()) + " " + std::to_string(ent::Entity::liveCount()); })
        .watch("kinds", ComparedKinds{OUT})
        .watch("dragon", dragonFacts)
        .watch("mush", [] {
            auto& st = Game::inst->sylvesState;
            return std::string(st && st->mush ? "blue " : "red ") + looks("SMushRed");
        })
        .watch("textures", [] {
            return std::string(wears("SMushBlue", "futur/monsters/Mush/texture2.jpg") ? "blue " : "") +
                   (wears("ZBush", "futur/fx/bushcut/texture3.jpg") ? "bush" : "");
        });
    for (const char* k : {"SDragon", "SRunner", "SBlocker", "SEvil", "SMushBlue", "SMushRed", "ZBush", "ZSquirrel2", "ZMushroom2"})
        s.watch(k, [k] { return looks(k); });
    auto r = play::play(s);
    auto& level = r.watches["level"];
    ASSERT_EQ(level.size(), size_t(FRAMES)) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    ASSERT_EQ(level[50], "SylvesForest 2") << r.text();
    ASSERT_EQ(r.pictures.size(), 2u);
    for (auto& p : r.pictures) {
        for (int y = p.height / 4; y < p.height; y += 8) {
            EXPECT_FALSE(p.paleSky(1, y)) << p.label << " at the west edge, " << y;
            EXPECT_FALSE(p.paleSky(p.width - 2, y)) << p.label << " at the east edge, " << y;
        }
        for (int x = 0; x < p.width; x += 8) EXPECT_FALSE(p.paleSky(x, p.height - 2)) << p.label << " at the bottom, " << x;
    }
    // Every creature has its model; the puzzle's own (the blocker aside) are culled by a radius of 5.
    for (const char* k : {"SDragon", "SRunner", "SBlocker", "SEvil", "SMushBlue", "SMushRed", "ZBush", "ZSquirrel2", "ZMushroom2"}) {
        const std::string& w = r.watches[k][50];
        std::printf("%s: %s\n", k, w.c_str());
        EXPECT_EQ(w.rfind("futur/", 0), 0u) << k << ": " << w;
    }
    for (const char* k : {"SDragon", "SRunner", "SEvil", "SMushBlue", "SMushRed"})
        EXPECT_NE(r.watches[k][50].find(" ray 5.00 "), std::string::npos) << k << ": " << r.watches[k][50];
    EXPECT_NE(r.watches["SDragon"][50].find("scale 0.90 z 0.90 sleep"), std::string::npos) << r.watches["SDragon"][50];
    EXPECT_NE(r.watches["SRunner"][50].find("scale 1.50 z 1.50 sleep"), std::string::npos) << r.watches["SRunner"][50];
    EXPECT_NE(r.watches["SEvil"][50].find("scale 1.10 z 1.10 sleep"), std::string::npos) << r.watches["SEvil"][50];
    EXPECT_NE(r.watches["SBlocker"][50].find(" sleep"), std::string::npos) << r.watches["SBlocker"][50];
    // The red mushroom stands (the visit's record starts with red); the blue one lies flattened.
    EXPECT_NE(r.watches["SMushRed"][50].find("scale 1.30 z 1.30 sleep"), std::string::npos) << r.watches["SMushRed"][50];
    EXPECT_NE(r.watches["SMushBlue"][50].find("scale 1.30 z 0.10"), std::string::npos) << r.watches["SMushBlue"][50];
    EXPECT_EQ(r.watches["textures"][50], "blue bush");
    // Deza's push: the dragon wakes, walks east, and sleeps again where the blocker stops it; its
    // place is stored with the futur's 1.5 tiles added to y.
    auto& d = r.watches["dragon"];
    std::printf("dragon: %s -> %s -> %s\n", d[PUSH - 1].c_str(), d[PUSH + 60].c_str(), d[BACK - 1].c_str());
    EXPECT_EQ(d[PUSH - 1].rfind("17.50 3.50 sleep dr none", 0), 0u) << d[PUSH - 1];
    int woke = firstFrame(d, "wakeup", PUSH);
    int walked = firstFrame(d, "move_right run", PUSH);
    int slept = walked < 0 ? -1 : firstFrame(d, " sleep dr ", walked);
    ASSERT_GE(woke, 0) << r.text();
    ASSERT_GT(walked, woke) << r.text();
    ASSERT_GT(slept, walked) << r.text();
    double x = 0, y = 0;
    int stored = 0;
    ASSERT_EQ(std::sscanf(d[BACK - 1].c_str(), "%lf %lf sleep dr %d", &x, &y, &stored), 3) << d[BACK - 1];
    EXPECT_GT(x, 18.0);
    EXPECT_EQ(y, 3.5);
    EXPECT_EQ(stored, int(std::lround(4 * x)) + 65536 * int(std::lround(4 * (y + 1.5))));
    // Left and entered again: it stands where it stopped.
    int back = firstFrame(level, "SylvesForest", BACK + 100);
    ASSERT_GE(back, 0) << r.text();
    EXPECT_EQ(d[size_t(back + 5)].rfind(d[BACK - 1].substr(0, 10), 0), 0u) << d[size_t(back + 5)] << " / " << d[BACK - 1];
    // Vadid's bounce squashes the red mushroom, which sleeps again; the colours stay.
    auto& mush = r.watches["mush"];
    EXPECT_EQ(mush[BOUNCE - 1].rfind("red ", 0), 0u) << mush[BOUNCE - 1];
    int smashed = firstFrame(mush, " smashed", BOUNCE);
    ASSERT_GE(smashed, 0) << r.text();
    int again = firstFrame(mush, " sleep", smashed);
    ASSERT_GE(again, 0) << r.text();
    EXPECT_EQ(mush[size_t(again)].rfind("red ", 0), 0u) << mush[size_t(again)];
    // Out, in, out: the second stay in the Foreland holds as many entities as the first.
    int out1 = firstFrame(level, "Foreland", OUT);
    int in2 = firstFrame(level, "SylvesForest", out1);
    int out2 = firstFrame(level, "Foreland", in2);
    ASSERT_GE(out1, 0) << r.text();
    ASSERT_GE(in2, 0) << r.text();
    ASSERT_GE(out2, 0) << r.text();
    ASSERT_LT(out2 + 130, FRAMES);
    auto least = [&](int from) {
        long o = -1, e = -1;
        int at = from;
        for (int f = from; f < from + 30; f++) {
            long a = 0, b = 0;
            std::sscanf(r.watches["objects"][size_t(f)].c_str(), "%ld %ld", &a, &b);
            if (o < 0 || a < o) o = a, at = f;
            if (e < 0 || b < e) e = b;
        }
        return std::tuple<long, long, int>(o, e, at);
    };
    auto [o1, e1, f1] = least(out1 + 60);
    auto [o2, e2, f2] = least(out2 + 100);
    std::printf("in the Foreland after the first stay: %ld objects, %ld entities; after the second: %ld, %ld\n", o1, e1, o2, e2);
    EXPECT_EQ(e2, e1);
    EXPECT_LE(o2, o1) << "more of: " << play::kindsDifference(r.watches["kinds"][size_t(f1)], r.watches["kinds"][size_t(f2)]);
}

}  // namespace zforest_futur_play_test
