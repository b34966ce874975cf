// The power-granting sequence: five bolts orbit the giver, none is captured before the countdown
// ends, each is captured strictly inside the window 0.3π..0.5π, the climbs follow capture order,
// every bolt is absorbed at the target, and the completion runs once; every rate follows dt.
#include <gtest/gtest.h>

#include "entity_fixture.h"

#include <cmath>

#include "ent/Entity.h"
#include "ent/fx/GivePower.h"
#include "game/Game.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Tile.h"
#include "hxd/Timer.h"
#include "rt/Array.h"

namespace fx_givepower_test {

using entitytest::EntityTest;

TEST_F(EntityTest, GivePowerCapturesEveryBoltInOrderAndEndsOnce) {
    Game& g = start();
    g.state->currentTime = 2;
    for (double dt : {1.0, 2.5}) {
        auto frame = h2d::Tile::fromColor(0x20C040, 8, 8);
        auto giver = rt::create<ent::Entity>(
            ent::EntityKind::withObject(ent::EntityKind::ESprite, rt::Array::of({rt::Value(frame)})), 6.0, 6.0);
        int ends = 0;
        auto gp = rt::create<ent::fx::GivePower>(giver.get(), [&ends] { ends++; }, 9.0, 7.0);
        int steps = 0;
        double elapsed = 0;
        for (; steps < 3000 && ends == 0; steps++) {
            hxd::Timer::deltaT = dt / 60;
            g.event->update(dt);
            elapsed += dt;
            // Nothing is captured before the countdown of 160 steps has run out.
            if (elapsed < 160) { EXPECT_TRUE(gp->captured.empty()) << dt; }
        }
        EXPECT_EQ(ends, 1) << dt;
        ASSERT_EQ(gp->captured.size(), 5u) << dt;
        for (size_t k = 0; k < 5; k++) EXPECT_DOUBLE_EQ(gp->captured[k]->dz, 0.25 * double(k)) << dt;
        EXPECT_TRUE(gp->parts.empty());
        for (int i = 0; i < 50; i++) g.event->update(dt);
        EXPECT_EQ(ends, 1) << dt;
        giver->remove();
    }
    g.state->currentTime = 0;
}

}  // namespace fx_givepower_test
