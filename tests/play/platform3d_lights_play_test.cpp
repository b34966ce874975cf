// Play-test of the 3D platform level's lights and mushrooms in the real program, in the futur's
// "WindvalleyClimb" (chapter "WClimb"): a white light follows the hero; a flying mushroom set under
// his feet throws him up with a burst of green light, again at each landing; the red bumper beside
// it glows; his sword wave shows itself only after 0.05 s and its blue glow fades with it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ent/Entity.h"
#include "ent/active/Active.h"
#include "ent/active/MushBump.h"
#include "ent/p/Hero.h"
#include "ent/p/fx/MushBumping.h"
#include "ent/p/projectiles/SlashHero.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "h3d/Vector.h"
#include "h3d/scene/Light.h"
#include "map/Platform3d.h"
#include "play/harness.h"
#include "rt/Array.h"

namespace platform3d_lights_play_test {

using play::Scenario;

namespace {

ent::p::Hero* hero3d() {
    Game* g = Game::inst.get();
    if (!g || !dynamic_cast<map::Platform3d*>(g->level.get())) return nullptr;
    return dynamic_cast<ent::p::Hero*>(g->hero.get());
}

// "pt" when the hero's light follows his model, else "-".
std::string lightWatch() {
    auto* h = hero3d();
    auto* s3 = h ? dynamic_cast<Sprite3d*>(h->sprite.get()) : nullptr;
    if (!h || !h->pt || !s3 || !s3->obj) return "-";
    auto c = h->pt->get_color();
    return h->pt->follow.get() == s3->obj.get() && c && c->x == 2 ? "pt" : "other";
}

// The wave's "visible glow" ("v1 0.85"), or "-" without one.
std::string waveWatch() {
    Game* g = Game::inst.get();
    if (!g) return "-";
    for (auto& e : g->entities)
        if (auto* w = dynamic_cast<ent::p::projectiles::SlashHero*>(e.get()); w && !w->isRemoved()) {
            char b[48];
            auto c = w->light ? w->light->get_color() : nullptr;
            std::snprintf(b, sizeof b, "v%d %.2f", int(w->sprite->get_visible()), c ? c->x : -1.0);
            return b;
        }
    return "-";
}

}  // namespace

TEST(PlayTestPlatform3dLights, LightsMushroomBurstsAndTheWavesLateReveal) {
    constexpr int FRAMES = 280;
    Scenario s;
    s.screen(480, 270).atChapter(Step::WClimb).frames(FRAMES);
    s.watch("light", lightWatch);
    s.watch("wave", waveWatch);
    s.watch("burst", [] { return std::to_string(ent::p::fx::MushBumping::live); });
    s.watch("bumped", [] {
        auto* h = hero3d();
        return h ? std::to_string(int(h->bumped)) + " " + std::to_string(h->sprite->y) : std::string("-");
    });
    // A few steps east, then the sword: the wave.
    s.keyDown(20, SDLK_RIGHT).keyUp(40, SDLK_RIGHT);
    s.keyDown(50, SDLK_f).keyUp(52, SDLK_f);
    // A flying mushroom two tiles up, the hero set on its cap, and the red one on the floor beside.
    s.call(100, [] {
        auto* h = hero3d();
        if (!h) return;
        double x = h->sprite->x, floor = h->sprite->y;
        auto v = rt::create<rt::Anon>();
        v->set(rt::String("d"), rt::Value(0.0));
        v->set(rt::String("t"), rt::Value(0.0));
        auto fly = ent::active::Active::create(rt::String("MushBumpFly"), rt::Value(v), x, floor - 2);
        ent::active::Active::create(rt::String("MushBump"), rt::Value(), x + 2, floor);
        h->sprite->set_y(fly->sprite->y + fly->collideBounds->yMin);
        h->zAcc = 0;
    });
    // Off the mushroom at last, over the floor to the east: no more bounces.
    s.call(200, [] {
        if (auto* h = hero3d()) h->sprite->set_x(h->sprite->x + 6);
    });
    s.screenshot(108, "burst");
    s.screenshot(56, "wave");
    auto r = play::play(s);
    auto& light = r.watches["light"];
    ASSERT_EQ(light.size(), size_t(FRAMES)) << r.text();
    EXPECT_EQ(light[10], "pt") << r.text();
    EXPECT_EQ(light.back(), "pt");
    // The wave: hidden at first, shown three frames (0.05 s) later, its glow fading.
    auto& wave = r.watches["wave"];
    int born = -1, shown = -1;
    for (int f = 50; f < 100; f++) {
        if (born < 0 && wave[size_t(f)] != "-") born = f;
        if (shown < 0 && wave[size_t(f)].rfind("v1", 0) == 0) shown = f;
    }
    ASSERT_GE(born, 0) << "no wave";
    EXPECT_EQ(wave[size_t(born)].rfind("v0", 0), 0u) << wave[size_t(born)];
    EXPECT_GE(shown - born, 2);
    EXPECT_LE(shown - born, 4);
    std::printf("wave born at frame %d (%s), shown at %d (%s)\n", born, wave[size_t(born)].c_str(), shown, wave[size_t(shown)].c_str());
    // The mushroom: thrown up with a burst, which fades away by itself.
    auto& burst = r.watches["burst"];
    int first = -1, gone = -1;
    for (int f = 100; f < FRAMES; f++)
        if (first < 0 && burst[size_t(f)] != "0") first = f;
    for (int f = 200; f < FRAMES; f++)
        if (gone < 0 && burst[size_t(f)] == "0") gone = f;
    ASSERT_GE(first, 0) << r.watches["bumped"][110];
    EXPECT_LE(first, 103);
    EXPECT_EQ(r.watches["bumped"][size_t(first)].rfind("1", 0), 0u) << r.watches["bumped"][size_t(first)];
    EXPECT_NE(burst[size_t(first) + 30], "0") << "the burst ended at once";
    EXPECT_GE(gone, 200) << "the last burst did not fade: " << burst.back();
    std::printf("burst from frame %d, last gone at %d; bounces: %s\n", first, gone, r.watches["bumped"][180].c_str());
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

}  // namespace platform3d_lights_play_test
