// The fire guardian's sequence in a 3D period: ten bolts on rings 1.0 to 1.9 stacked 0.4 apart,
// none released before the guardian has faded, every bolt captured once and stacked above the
// ally in capture order, the lights and particles gone at the end, the completion called once;
// at a slower frame rate (a larger step) the course is the same; the script waits for it.
#include <gtest/gtest.h>

#include "entity_fixture.h"

#include <cmath>
#include <set>

#include "ent/Entity.h"
#include "ent/fx/IggritPower.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h3d/parts/Particles.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/Object.h"
#include "hxd/Math.h"
#include "logic/Script.h"
#include "logic/ScriptEntity.h"
#include "map/Level.h"
#include "rt/Function.h"

namespace fx_iggrit_test {

using entitytest::EntityTest;

TEST_F(EntityTest, FireGuardianStacksEveryBoltOnTheAllyThenEndsOnce) {
    Game& g = start();
    g.state->currentTime = 2;
    auto& level = heights(g);
    level.height = [](double x, double) { return x < 6 ? 0.5 : 0.0; };  // the ally stands on a step
    level.root3d = rt::create<h3d::scene::Object>();
    const double pi = 3.14159265358979323846;
    for (double dt : {1.0, 2.5}) {
        hxd::Math::seedRandom(11);
        auto ally = rt::create<ent::Entity>(ent::EntityKind::npc(rt::String("Vadid")), 4.0, 9.0);
        auto guardian = rt::create<ent::Entity>(ent::EntityKind::npc(rt::String("Still")), 8.0, 5.0);
        ASSERT_DOUBLE_EQ(ally->sprite->get_z(), 0.5);
        auto ah = rt::create<logic::ScriptEntity>(ally, nullptr);
        auto gh = rt::create<logic::ScriptEntity>(guardian, nullptr);
        int ends = 0;
        auto seq = rt::create<ent::fx::IggritPower>(ah, gh, [&ends] { ends++; });
        double elapsed = 0;
        auto run = [&](double until) {
            for (; elapsed < until; elapsed += dt) step(g, dt);
        };
        run(31);
        ASSERT_EQ(seq->parts.size(), 10u) << dt;
        // An evenly divided ring in random order; radii and heights grow in creation order.
        std::set<long> angles;
        for (size_t i = 0; i < 10; i++) {
            auto& b = *seq->parts[i];
            angles.insert(std::lround(b.ang * 10 / (2 * pi)));
            EXPECT_NEAR(b.ray, 1.0 + 0.1 * double(i), 1e-9);
            EXPECT_NEAR(b.oz, 1.0 + 0.4 * double(i), 1e-9);
        }
        EXPECT_EQ(angles.size(), 10u);
        EXPECT_EQ(seq->lights.size(), 10u);
        // No bolt leaves the guardian while it stands; all are released when it goes.
        int steps = 0;
        while (seq->invoc && steps < 3000) {
            for (auto& b : seq->parts) EXPECT_LT(b->phase, 2) << dt;
            step(g, dt);
            steps++;
        }
        ASSERT_FALSE(seq->invoc) << dt;
        EXPECT_TRUE(guardian->isRemoved());
        for (auto& b : seq->parts) {
            EXPECT_EQ(b->phase, 2);
            EXPECT_TRUE(b->flashed);
            EXPECT_GE(b->sp, 0.15);
            EXPECT_LT(b->sp, 0.2 + 1e-9);
        }
        std::vector<rt::Ref<ent::fx::IggritPower::PPart>> all = seq->parts;
        while (ends == 0 && steps < 6000) {
            step(g, dt);
            steps++;
        }
        EXPECT_EQ(ends, 1) << dt;
        ASSERT_EQ(seq->captured.size(), 10u) << dt;
        for (size_t k = 0; k < 10; k++)
            EXPECT_NEAR(seq->captured[k]->oz + seq->captured[k]->dz, 0.5 + 0.1 + 0.2 * double(k), 1e-9) << dt;
        EXPECT_TRUE(seq->parts.empty());
        EXPECT_TRUE(seq->lights.empty());
        for (auto& b : all) EXPECT_FALSE(b->light->parent);
        for (int i = 0; i < 200; i++) step(g, dt);
        EXPECT_EQ(ends, 1) << dt;
        EXPECT_EQ(seq->P->head, nullptr);  // the collapse flashes have faded too
        ally->remove();
    }
    g.state->currentTime = 0;
}

// The script's getInvocFX for the fire guardian's ally waits for the sequence, which removes the
// guardian, then goes on.
TEST_F(EntityTest, ScriptFireGuardianSceneEndsRemovesTheGuardianAndResumes) {
    Game& g = start();
    g.state->currentTime = 2;
    g.level->root3d = rt::create<h3d::scene::Object>();
    auto ally = rt::create<ent::Entity>(ent::EntityKind::npc(rt::String("Vadid")), 4.0, 9.0);
    auto guardian = rt::create<ent::Entity>(ent::EntityKind::npc(rt::String("Still")), 8.0, 5.0);
    auto cut = rt::create<logic::Script>(rt::String("cut"), rt::String("extra/rtc/cut.js"));
    cut->load(rt::String("function main() { getInvocFX(getEntities('ENpc(Vadid)')[0], getEntities('ENpc(Still)')[0]);"
                         " log('after'); }"));
    std::vector<std::string> log;
    cut->bindSync(rt::String("log"), rt::fn([&log](rt::Value v) { log.push_back(v.toString().utf8()); }));
    bool done = false;
    cut->call(rt::String("main"), {}, [&done] { done = true; });
    step(g, 1, 60);
    EXPECT_TRUE(log.empty());  // waiting for the sequence
    EXPECT_FALSE(guardian->isRemoved());
    for (int n = 0; n < 3000 && !done; n++) step(g);
    EXPECT_TRUE(done);
    EXPECT_EQ(log, std::vector<std::string>{"after"});
    EXPECT_TRUE(guardian->isRemoved());
    cut->dispose();
    ally->remove();
    g.state->currentTime = 0;
}

}  // namespace fx_iggrit_test
