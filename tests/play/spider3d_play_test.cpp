// Play-test of the spider in the 3D platform level (the futur's "WindvalleyClimb", chapter "WClimb"):
// hanging from the level's top on its yarn model, it drops to the end of its thread and climbs back,
// the yarn stretched to its length all the while; the hero walking in under it makes it let go (the
// yarn shrinks by 0.9 a step), and the hero's sword kills it, which takes the yarn away with it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "ent/Drop.h"
#include "ent/Entity.h"
#include "ent/p/Hero.h"
#include "ent/p/Mob.h"
#include "ent/p/monsters/Spider.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Sprite3d.h"
#include "map/Platform3d.h"
#include "play/harness.h"

namespace spider3d_play_test {

using play::Scenario;

namespace {

ent::p::Hero* heroOf() {
    Game* g = Game::inst.get();
    if (!g || !dynamic_cast<map::Platform3d*>(g->level.get())) return nullptr;
    return dynamic_cast<ent::p::Hero*>(g->hero.get());
}

ent::p::monsters::Spider* spiderOf() {
    Game* g = Game::inst.get();
    if (!g) return nullptr;
    for (auto& e : g->entities)
        if (auto* s = dynamic_cast<ent::p::monsters::Spider*>(e.get()); s && !s->isRemoved()) return s;
    return nullptr;
}

// The spider's yarn, held apart from the spider (a 3D sprite, no entity) to see it go.
rt::Ref<Sprite3d> yarn;

void key(int32_t sym, bool want) {
    static std::map<int32_t, bool> down;
    if (down[sym] == want) return;
    down[sym] = want;
    play::pushKey(want, sym);
}

}  // namespace

TEST(PlayTestSpider3d, ItsYarnFollowsItsThreadShrinksWhenItDropsAndLeavesWithIt) {
    constexpr int FRAMES = 1500, SPAWN = 40, WALK = 420;
    Scenario s;
    s.screen(480, 270).atChapter(Step::WClimb).frames(FRAMES);
    // Live entities less the drops lying in the level (the spider's experience).
    s.watch("live", [] {
        ent::Entity::releaseRemoved();
        int drops = 0;
        if (Game* g = Game::inst.get())
            for (auto& e : g->entities) drops += dynamic_cast<ent::Drop*>(e.get()) && !e->isRemoved();
        return std::to_string(int(ent::Entity::liveCount()) - drops);
    });
    // "state y yarn-scale", "gone" once it is dead and removed, "-" before it.
    s.watch("spider", [] {
        auto* sp = spiderOf();
        if (!sp) return std::string(!yarn ? "-" : yarn->isRemoved() ? "gone" : "yarn left");
        char b[96];
        std::snprintf(b, sizeof b, "%d %.3f %.4f %d", int(sp->state), sp->sprite->y, sp->threadScale(),
                      sp->yarn && !sp->yarn->isRemoved() ? 1 : 0);
        return std::string(b);
    });
    s.watch("hero", [] {
        auto* h = heroOf();
        return h ? std::to_string(h->sprite->x) : std::string("-");
    });
    s.call(5, [] { GameProps::Props->set("godMode", true); });
    // The spider hangs four tiles ahead of the hero, under the level's top. (Its thread's top is a
    // whole number of tiles above its spawn point, its box 1.2 tall below it: from a spawn point on a
    // tile's edge, the box would reach into the ceiling's row and the spider never move.)
    s.call(SPAWN, [] {
        auto* h = heroOf();
        ASSERT_NE(h, nullptr);
        auto m = ent::p::Mob::create(rt::String("PSpider"), rt::Value(), h->sprite->x + 4, 10.5);
        auto* sp = dynamic_cast<ent::p::monsters::Spider*>(m.get());
        ASSERT_NE(sp, nullptr);
        yarn = sp->yarn;
    });
    s.screenshot(190, "spider-low");
    // Once it has been down and back a while: the hero walks in under it, then strikes it with the
    // sword until it dies, facing it.
    for (int f = WALK; f < FRAMES - 60; f++)
        s.call(f, [f] {
            auto* h = heroOf();
            auto* sp = spiderOf();
            if (!h || !sp) {
                key(SDLK_RIGHT, false), key(SDLK_LEFT, false), key(SDLK_f, false);
                return;
            }
            double d = sp->sprite->x - h->sprite->x;
            bool hanging = sp->state == ent::p::MobState::Stand || sp->state == ent::p::MobState::Patrol;
            key(SDLK_RIGHT, hanging ? d > 0.3 : d > 1.2);
            key(SDLK_LEFT, !hanging && d < -1.2);
            key(SDLK_f, !hanging && std::abs(d) < 2 && f % 12 < 3);
        });
    s.screenshot(580, "spider-drops");
    s.call(FRAMES - 2, [] { yarn = nullptr; });
    auto r = play::play(s);
    auto& w = r.watches["spider"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    ASSERT_NE(w[SPAWN], "-") << r.text();
    // Hanging: the yarn shown and stretched with the spider, longer at its lowest than at its top.
    double topY = 1e9, lowY = -1e9, topScale = 0, lowScale = 0;
    int dropAt = -1;
    for (int f = SPAWN; f < FRAMES; f++) {
        int st = 0, shown = 0;
        double y = 0, sc = 0;
        if (std::sscanf(w[size_t(f)].c_str(), "%d %lf %lf %d", &st, &y, &sc, &shown) != 4) break;
        bool hanging = st == int(ent::p::MobState::Stand) || st == int(ent::p::MobState::Patrol);
        if (!hanging) {
            if (dropAt < 0) dropAt = f;
            continue;
        }
        EXPECT_EQ(shown, 1) << f;
        if (y < topY) topY = y, topScale = sc;
        if (y > lowY) lowY = y, lowScale = sc;
    }
    EXPECT_GT(lowY, topY + 5) << "it never went down its thread\n" << r.text();
    EXPECT_GT(topScale, 0) << r.text();
    EXPECT_GT(lowScale, topScale * 2) << r.text();
    // Let go by the hero walking in under it: from then on the yarn shrinks by 0.9 a step.
    ASSERT_GE(dropAt, WALK) << "it never let go\n" << r.text();
    double before = 0, after = 0;
    int st = 0, shown = 0;
    double y = 0;
    ASSERT_EQ(std::sscanf(w[size_t(dropAt)].c_str(), "%d %lf %lf %d", &st, &y, &before, &shown), 4);
    ASSERT_EQ(std::sscanf(w[size_t(dropAt + 5)].c_str(), "%d %lf %lf %d", &st, &y, &after, &shown), 4) << r.text();
    EXPECT_NEAR(after / before, std::pow(0.9, 5), 0.02) << w[size_t(dropAt)] << " -> " << w[size_t(dropAt + 5)];
    // Killed by the sword: the spider and its yarn are gone.
    int goneAt = -1;
    for (int f = dropAt; f < FRAMES && goneAt < 0; f++)
        if (w[size_t(f)] == "gone") goneAt = f;
    ASSERT_GT(goneAt, dropAt) << "the sword did not kill it\n" << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    // The live count before it came and once its death's effects are over (drops aside): its death
    // burst, its yarn and itself all gone.
    EXPECT_EQ(r.watches["live"][FRAMES - 1], r.watches["live"][SPAWN - 1]) << r.text();
    std::printf("spider: top %.2f (yarn %.3f), lowest %.2f (yarn %.3f), let go at %d, dead at %d; live %s before, %s "
                "after\n",
                topY, topScale, lowY, lowScale, dropAt, goneAt, r.watches["live"][SPAWN - 1].c_str(),
                r.watches["live"][FRAMES - 1].c_str());
}

}  // namespace spider3d_play_test
