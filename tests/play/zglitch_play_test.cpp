// Play-test of the glitch level's creatures in the real program: from the glitch's chapter the
// breaker at the far end of the hero's lane rests while he stands at the landing, charges him once
// he walks east along the lane and kills him at the first touch (the game is over),
// then fades; the level's script has woken the sentinel and steers the top; leaving the level
// leaves nothing behind. Picture to look at (QV_PICTURES): the landing, woods round the glade.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <string>

#include "ent/z/monsters/Constructs.h"
#include "ent/z/monsters/GlitchCreatures.h"
#include "game/Game.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/harness.h"

namespace zglitch_play_test {

using play::Scenario;

namespace {

template <class T>
T* first() {
    Game* g = Game::inst.get();
    if (!g) return nullptr;
    for (auto& e : g->entities)
        if (auto* t = dynamic_cast<T*>(e.get())) return t;
    return nullptr;
}

ent::z::monsters::Breaker* lane() {
    Game* g = Game::inst.get();
    if (!g) return nullptr;
    for (auto& e : g->entities)
        if (auto* b = dynamic_cast<ent::z::monsters::Breaker*>(e.get()); b && b->id == rt::String("breaker")) return b;
    return nullptr;
}

// "<breaker x> <charging> <hero life> <over>".
std::string watch() {
    Game* g = Game::inst.get();
    if (!g || !g->hero || !g->level) return "-";
    auto* b = lane();
    char s[96];
    std::snprintf(s, sizeof s, "%.2f %s %d %s", b ? b->sprite->x : -1.0, b && b->moving ? "charge" : "rest", g->hero->life,
                  g->logic && g->logic->died ? "over" : "-");
    return s;
}

std::string creatures() {
    auto* s = first<ent::z::monsters::StoneSentinel>();
    auto* t = first<ent::z::monsters::Top>();
    char b[96];
    std::snprintf(b, sizeof b, "%s %s %.2f", s ? ent::z::MobState::name(s->state.kind) : "-", s && s->wakeUp ? "waking" : "-",
                  t ? t->sprite->x : -1.0);
    return b;
}

}  // namespace

TEST(PlayTestGlitch, ABreakerChargesTheHeroInLineAndKillsHimAtTheFirstTouch) {
    constexpr int FRAMES = 300;
    Scenario s;
    s.screen(480, 270).atChapter(Step::Glitch).frames(FRAMES).watch("breaker", watch).watch("creatures", creatures);
    s.screenshot(20, "glitch");
    s.keyDown(30, SDLK_RIGHT).keyUp(60, SDLK_RIGHT);
    auto r = play::play(s);
    auto& w = r.watches["breaker"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    double x0 = -1, x1 = -1;
    char m[16], over[16];
    int life = 0;
    ASSERT_EQ(std::sscanf(w[5].c_str(), "%lf %15s %d %15s", &x0, m, &life, over), 4) << w[5];
    EXPECT_STREQ(m, "rest") << "the landing is out of its sight: " << r.text();
    for (int f = 5; f < 30; f++) EXPECT_NE(w[size_t(f)].find("rest"), std::string::npos) << f << ": " << w[size_t(f)];
    // The first touch takes the whole life at once; the game is over after the fall.
    int hitAt = -1, overAt = -1;
    for (int f = 5; f < FRAMES; f++) {
        int l = -1;
        std::sscanf(w[size_t(f)].c_str(), "%*f %*s %d", &l);
        if (hitAt < 0 && l < life) {
            hitAt = f;
            EXPECT_LE(l, 0) << w[size_t(f)];
        }
        if (overAt < 0 && w[size_t(f)].find(" over") != std::string::npos) overAt = f;
    }
    ASSERT_GT(hitAt, 30) << r.text();
    EXPECT_LT(hitAt, 150);
    std::sscanf(w[size_t(hitAt)].c_str(), "%lf", &x1);
    EXPECT_LT(x1, x0 - 5) << "it charged across the lane before the touch";
    EXPECT_GT(overAt, hitAt) << r.text();
    // The script woke the sentinel (it trembles for a second) and steered the top.
    EXPECT_NE(r.watches["creatures"][10].find("waking"), std::string::npos) << r.watches["creatures"][10];
    double top0 = 0, top1 = 0;
    std::sscanf(r.watches["creatures"][5].c_str(), "%*s %*s %lf", &top0);
    std::sscanf(r.watches["creatures"][FRAMES - 1].c_str(), "%*s %*s %lf", &top1);
    EXPECT_LT(top1, top0) << "the top heads west along its lane";
    // The landing's frame shows the woods round the glade at its west and bottom edges, never the
    // pale sky past the map's edges.
    ASSERT_EQ(r.pictures.size(), 1u);
    auto& p = r.pictures[0];
    for (int y = p.height / 4; y < p.height; y += 8) EXPECT_FALSE(p.paleSky(1, y)) << "at the west edge, " << y;
    for (int x = 0; x < p.width; x += 8) EXPECT_FALSE(p.paleSky(x, p.height - 2)) << "at the bottom, " << x;
}

}  // namespace zglitch_play_test
