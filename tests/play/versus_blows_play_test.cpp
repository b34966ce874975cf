// Play-test of the versus match as a plain player plays it, from chapter SF: the hero talks to the
// prophet, then walks at his opponent and presses the sword key again and again. His blows take
// the opponent's life (his bar falls in the first round), and the two fighters face each other:
// each model's front (where its own camera stands, before its face) points at the other.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "ent/sf/Hero.h"
#include "ent/sf/Prophet.h"
#include "ent/sf/State.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "h2d/Bitmap.h"
#include "h2d/Tile.h"
#include "h3d/Matrix.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/Skin.h"
#include "logic/StreetFighter.h"
#include "play/harness.h"
#include "play/style_watch.h"

namespace versus_blows_play_test {

using play::Scenario;

namespace {

logic::StreetFighter* match() { return style_watch::windowOf<logic::StreetFighter>(); }

// The x of the way from the fighter's model to its camera (before its face), in the world.
double frontX(ent::Entity& e) {
    auto* s3 = dynamic_cast<Sprite3d*>(e.sprite.get());
    if (!s3 || !s3->obj) return 0;
    auto cam = s3->obj->getObjectByName(rt::String("Cam"));
    if (!cam) return 0;
    return cam->getAbsPos()->_41 - s3->obj->getAbsPos()->_41;
}

// "<hero life> <opponent life> <hero x> <opponent x> <hero front x> <opponent front x> <KO 1/0>
// <opponent's bar, pixels drawn>" while the match runs, "none" before.
std::string matchWatch() {
    auto* m = match();
    if (!m || !m->hero || !m->mob) return "none";
    int bar = m->mBar.over && m->mBar.over->tile ? m->mBar.over->tile->width : -1;
    char b[128];
    std::snprintf(b, sizeof b, "%d %d %.2f %.2f %.2f %.2f %d %d", m->hero->life, m->mob->life, m->hero->sprite->x, m->mob->sprite->x,
                  frontX(*m->hero), frontX(*m->mob), m->isKO ? 1 : 0, bar);
    return b;
}

// How far the fighter's hand bone `bone` reaches ahead of its body (towards its front) and rises
// over its feet, in world units, "-1 -1" without one.
std::array<double, 2> handReach(ent::Entity& e, const char* bone) {
    auto* s3 = dynamic_cast<Sprite3d*>(e.sprite.get());
    if (!s3 || !s3->obj) return {-1, -1};
    // A skin's joint node may be made by the look-up itself: hold it while it is read.
    auto node = s3->obj->getObjectByName(rt::String(bone));
    auto* j = dynamic_cast<h3d::scene::Joint*>(node.get());
    if (!j || !j->skin || j->index < 0 || size_t(j->index) >= j->skin->currentAbsPose.size() ||
        !j->skin->currentAbsPose[size_t(j->index)])
        return {-1, -1};
    const h3d::Matrix& hand = *j->skin->currentAbsPose[size_t(j->index)];
    const h3d::Matrix& body = *s3->obj->getAbsPos();
    double ahead = (hand._41 - body._41) * (frontX(e) < 0 ? -1 : 1);
    return {ahead, hand._43 - body._43};
}

// The hero's animation and both hands' reach and rise: "<anim> <ahead1> <up1> <ahead2> <up2>".
std::string handsWatch() {
    auto* m = match();
    if (!m || !m->hero) return "none";
    auto a = handReach(*m->hero, "Bone_weapon_hand01"), b = handReach(*m->hero, "Bone_weapon_hand02");
    char d[128];
    std::snprintf(d, sizeof d, "%s %.2f %.2f %.2f %.2f", m->hero->sprite->get_currentAnim().utf8().c_str(), a[0], a[1], b[0], b[1]);
    return d;
}

// To the prophet, three tiles east of the landing, talk to him and close the pause menu the match
// opens with.
void toTheMatch(Scenario& s) {
    s.keyDown(20, SDLK_RIGHT).keyUp(50, SDLK_RIGHT);
    for (int f = 60; f < 120; f += 15) s.keyDown(f, SDLK_g).keyUp(f + 3, SDLK_g);
    s.keyDown(170, SDLK_ESCAPE).keyUp(172, SDLK_ESCAPE);
}

}  // namespace

// The hero throws his fireball with both arms pushed out ahead of him at chest height, and
// stands with them at his sides.
TEST(PlayTestVersusBlows, TheFireballIsThrownWithBothArmsAhead) {
    constexpr int FRAMES = 260;
    Scenario s;
    s.screen(640, 360).atChapter(Step::SF).seed(7).frames(FRAMES).watch("hands", handsWatch);
    toTheMatch(s);
    s.call(215, [] {
        if (auto* m = match(); m && m->hero) m->hero->set_state(ent::sf::State::Hadoken);
    });
    s.screenshot(232, "throw");
    auto r = play::play(s);
    ASSERT_TRUE(r.errors.empty()) << r.text();
    auto& w = r.watches["hands"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    double standing = -1;
    int throwFrames = 0, thrown = 0;
    for (int f = 180; f < FRAMES; f++) {
        char anim[32] = "";
        double a1 = 0, u1 = 0, a2 = 0, u2 = 0;
        if (std::sscanf(w[size_t(f)].c_str(), "%31s %lf %lf %lf %lf", anim, &a1, &u1, &a2, &u2) != 5) continue;
        std::string name = anim;
        // Both hands together: the nearer of the two, and the lower.
        double reach = std::min(a1, a2), up = std::min(u1, u2);
        // Ahead by more than half an arm and raised to the chest (the hands hang at 0.8) at once.
        if (name == "hadoken") throwFrames++, thrown += reach > 0.4 && up > 1.05;
        if (name == "stand") standing = std::max(standing, std::max(a1, a2));
    }
    ASSERT_GT(throwFrames, 5) << w[216];
    EXPECT_GT(thrown, 10) << "arms not pushed out in the throw: " << w[232];
    ASSERT_GE(standing, -0.5) << "no stand seen: " << w[200];
    EXPECT_LT(standing, 0.3) << "standing, the hands hang at the sides";
}

TEST(PlayTestVersusBlows, ThePlayersBlowsTakeTheOpponentsLifeAndTheFightersFaceEachOther) {
    constexpr int FRAMES = 560;
    Scenario s;
    s.screen(640, 360).atChapter(Step::SF).seed(7).frames(FRAMES).watch("match", matchWatch);
    toTheMatch(s);
    // Then at him: the arrow towards him while he is far, the sword key pressed every fifth of a
    // second once close.
    auto keys = std::make_shared<play::HeldKeys>();
    auto sword = std::make_shared<bool>(false);
    for (int f = 200; f < FRAMES; f++)
        s.call(f, [keys, sword, f] {
            auto* m = match();
            if (!m || !m->hero || !m->mob || m->isKO) {
                keys->holdDir(play::HeldKeys::NONE);
                play::holdKey(*sword, false, SDLK_f);
                return;
            }
            double d = m->mob->sprite->x - m->hero->sprite->x;
            keys->holdDir(std::abs(d) > 1.1 ? (d > 0 ? play::HeldKeys::RIGHT : play::HeldKeys::LEFT) : play::HeldKeys::NONE);
            play::holdKey(*sword, std::abs(d) <= 1.6 && f % 12 < 3, SDLK_f);
        });
    s.screenshot(FRAMES - 1, "blows");
    auto r = play::play(s);
    ASSERT_TRUE(r.errors.empty()) << r.text();
    auto& w = r.watches["match"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    int first = -1, fullLife = 0, lowest = 1 << 30, facing = 0, apart = 0, fullBar = 0, shortestBar = 1 << 30;
    for (int f = 0; f < FRAMES; f++) {
        int hl = 0, ml = 0, ko = 0, bar = 0;
        double hx = 0, mx = 0, hf = 0, mf = 0;
        if (std::sscanf(w[size_t(f)].c_str(), "%d %d %lf %lf %lf %lf %d %d", &hl, &ml, &hx, &mx, &hf, &mf, &ko, &bar) != 8) continue;
        if (first < 0) first = f, fullLife = ml;
        lowest = std::min(lowest, ml);
        fullBar = std::max(fullBar, bar), shortestBar = std::min(shortestBar, bar);
        if (std::abs(mx - hx) < 0.3) continue;
        apart++;
        // Each front points at the other fighter.
        bool heroFaces = hf * (mx - hx) > 0, mobFaces = mf * (hx - mx) > 0;
        facing += heroFaces && mobFaces;
        if (!heroFaces || !mobFaces) ADD_FAILURE() << "frame " << f << ": " << w[size_t(f)];
        if (!heroFaces || !mobFaces) break;
    }
    ASSERT_GE(first, 0) << "no match: " << r.text();
    EXPECT_GT(apart, 100);
    EXPECT_EQ(facing, apart);
    EXPECT_LT(lowest, fullLife) << "the blows took none of the opponent's life: " << w[FRAMES - 1];
    // His bar shows it: shorter by the share of his life taken.
    EXPECT_LE(shortestBar, fullBar - fullBar * (fullLife - lowest) / fullLife + 1) << w[FRAMES - 1];
    EXPECT_LT(shortestBar, fullBar) << w[FRAMES - 1];
}

}  // namespace versus_blows_play_test
