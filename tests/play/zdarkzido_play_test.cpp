// Play-test of the dark doubles in the real program and the sample "DarkArena" (futur, 3D): a
// double sets off for the rotator, strikes it and the arena turns to its platform form; the hero's
// blow on the rotator turns it back, the doubles following each turn; a blow wounds a double at
// full alpha, and the one right after it, on the faded double, does nothing. Picture to look at
// (QV_PICTURES): the arena at the start, woods round its floor.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ent/active/Rotator.h"
#include "ent/z/monsters/DarkZido.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "map/Level.h"
#include "play/harness.h"

namespace zdarkzido_play_test {

using ent::z::MobState;
using ent::z::monsters::DarkZido;
using play::Scenario;

namespace {

std::string slot() {
    auto s = rt::create<State>();
    s->currentLevel = rt::String("DarkArena");
    s->currentTime = 2;
    s->startAnchor = rt::String("start");
    s->saveIndex = 0;
    s->equip = {rt::String("Sword")};
    return s->serializeWithoutPrevSave().utf8();
}

template <class T>
T* byId(const char* id) {
    if (!Game::inst) return nullptr;
    for (auto& f : Game::inst->fighters)
        if (f->id == rt::String(id) && !f->isRemoved()) return dynamic_cast<T*>(f.get());
    return nullptr;
}

ent::active::Rotator* rotator() {
    if (!Game::inst) return nullptr;
    for (auto& e : Game::inst->entities)
        if (auto* r = dynamic_cast<ent::active::Rotator*>(e.get())) return r;
    return nullptr;
}

// A blow of the hero's on the first double, through the hit protocol's gate.
void blow() {
    auto* d = byId<DarkZido>("double1");
    auto* g = Game::inst.get();
    if (!d || !g || !g->hero) return;
    if (d->canBeHit()) d->hurt(g->hero.get(), g->hero->W ? g->hero->W : ent::Entity::defaultWeapon());
}

}  // namespace

TEST(PlayTestDarkDouble, TheDoubleTurnsTheArenaAndItsAlphaGatesTheBlows) {
    constexpr int FRAMES = 900;
    Scenario s;
    s.screen(320, 180).inSlot(0, slot()).frames(FRAMES);
    s.screenshot(20, "darkarena");
    s.call(10, [] {
        // The first double sets off for the rotator at once; the second keeps to the hero.
        if (auto* d = byId<DarkZido>("double1")) d->timerChangeMod = 2;
        if (auto* d = byId<DarkZido>("double2")) d->timerChangeMod = 100000;
    });
    // Once the arena stands in its platform form, the hero's blow on the rotator turns it back.
    for (int f = 20; f < 700; f += 10)
        s.call(f, [] {
            auto* r = rotator();
            static bool struck = false;
            if (r && Game::inst->forcePlatform && !r->changing && !struck) {
                struck = true;
                r->switchGravity();
            }
        });
    s.call(800, blow).call(801, blow);
    s.watch("mode", [] {
        auto* r = rotator();
        return std::string(Game::inst && Game::inst->forcePlatform ? "platform" : "top-down") +
               (r && r->changing ? " turning" : "");
    });
    s.watch("double1", [] {
        auto* d = byId<DarkZido>("double1");
        if (!d) return std::string("-");
        char b[96];
        std::snprintf(b, sizeof b, "%s%s alpha %.2f timer %.0f", MobState::name(d->state.kind),
                      d->willOfChangeMode ? " rotator" : "", d->sprite->get_alpha(), d->timerChangeMod);
        return std::string(b);
    });
    s.watch("container", [] {
        auto* c = byId<ent::z::monsters::DarkZidoContainer>("doubles");
        auto* a = byId<DarkZido>("double1");
        auto* b = byId<DarkZido>("double2");
        if (!c || !a || !b) return std::string("-");
        return std::to_string(c->life) + " = " + std::to_string(a->life) + " + " + std::to_string(b->life);
    });
    auto r = play::play(s);
    auto& mw = r.watches["mode"];
    auto& dw = r.watches["double1"];
    ASSERT_EQ(mw.size(), size_t(FRAMES)) << r.text();
    int platform = -1, back = -1, stood = -1;
    for (int f = 0; f < FRAMES; f++) {
        if (platform < 0 && mw[size_t(f)] == "platform") platform = f;
        if (platform >= 0 && back < 0 && mw[size_t(f)] == "top-down") back = f;
    }
    std::printf("platform at %d (%s), back at %d (%s)\n", platform, platform >= 0 ? dw[size_t(platform)].c_str() : "",
                back, back >= 0 ? dw[size_t(back)].c_str() : "");
    ASSERT_GE(platform, 0) << r.text();
    ASSERT_GT(back, platform) << r.text();
    // Each turn stops the double for a second in Stand; back in top-down form it waits 400 to 799.
    for (int f = platform - 60; f < platform; f++)
        if (dw[size_t(f)].rfind("Stand", 0) == 0) stood = f;
    EXPECT_GE(stood, 0) << "the double did not follow the turn";
    // The return starts with the hero's blow on the rotator: the double stands, its countdown at
    // 400 to 799 again.
    int ret = -1;
    double timer = 0;
    for (int f = platform; f < back && ret < 0; f++) {
        auto at = dw[size_t(f)].find("timer ");
        if (at != std::string::npos && std::sscanf(dw[size_t(f)].c_str() + at + 6, "%lf", &timer) == 1 && timer > 0) ret = f;
    }
    ASSERT_GE(ret, 0) << r.text();
    EXPECT_EQ(dw[size_t(ret)].rfind("Stand", 0), 0u) << dw[size_t(ret)];
    EXPECT_GE(timer, 399);
    EXPECT_LT(timer, 800);
    auto& cw = r.watches["container"];
    int a = 0, b = 0, c = 0;
    ASSERT_EQ(std::sscanf(cw.back().c_str(), "%d = %d + %d", &c, &a, &b), 3) << cw.back();
    EXPECT_EQ(c, a + b);
    // The blows at 800 and 801: the first wounds the whole double and fades it, the second does
    // nothing to the faded one.
    int l799 = 0, l800 = 0, l801 = 0;
    ASSERT_EQ(std::sscanf(cw[799].c_str(), "%*d = %d", &l799), 1);
    ASSERT_EQ(std::sscanf(cw[800].c_str(), "%*d = %d", &l800), 1);
    ASSERT_EQ(std::sscanf(cw[801].c_str(), "%*d = %d", &l801), 1);
    EXPECT_LT(l800, l799);
    EXPECT_EQ(l801, l800);
    EXPECT_NE(dw[800].find("alpha 0.25"), std::string::npos) << dw[800];
    // The start's frame, by the floor's south-west corner, shows the woods at its west and bottom
    // edges, never the pale sky past the map's edges.
    ASSERT_EQ(r.pictures.size(), 1u);
    auto& p = r.pictures[0];
    for (int y = p.height / 4; y < p.height; y += 8) EXPECT_FALSE(p.paleSky(1, y)) << "at the west edge, " << y;
    for (int x = 0; x < p.width; x += 8) EXPECT_FALSE(p.paleSky(x, p.height - 2)) << "at the bottom, " << x;
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

}  // namespace zdarkzido_play_test
