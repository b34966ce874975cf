// The ally summon's 2D timeline: the tint fades in, the black silhouette crosses to the exact
// centre, flashes and leaves, the tint fades out and the screen damage or the tactics hand-back
// runs once, the entities unlock and every callback ends.
#include <gtest/gtest.h>

#include "entity_fixture.h"

#include "ent/Entity.h"
#include "ent/fx/Invocation.h"
#include "ent/fx/TacticsStandIn.h"
#include "game/Game.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Scene.h"
#include "h3d/Vector.h"
#include "hxd/Timer.h"
#include "ui/UI.h"

namespace fx_summon_test {

using entitytest::EntityTest;

TEST_F(EntityTest, SummonTimelineCentresTheSilhouetteAndEndsOnce) {
    Game& g = start();
    struct Row {
        const char* kind;
        int time;
        bool tactics, battle;
    };
    for (Row r : {Row{"Deza", 0, false, false}, Row{"Vadid", 1, false, false}, Row{"Rariza", 0, true, true},
                  Row{"Deza", 0, true, false}}) {
        g.state->currentTime = r.time;
        for (int i = 0; i < 60; i++) g.event->update(1);
        size_t entries = g.event->updateList.size();
        ent::fx::TacticsStandIn battle;
        int ends = 0;
        ent::fx::Invocation::battle = r.battle ? &battle : nullptr;
        auto inv = rt::create<ent::fx::Invocation>(rt::String(r.kind), r.tactics, [&ends] { ends++; });
        EXPECT_TRUE(g.ui->lockEntities);
        double W = g.ui->s2d->width;
        bool centred = false, blackAtStart = false;
        int steps = 0;
        for (; steps < 3000 && g.event->updateList.size() > entries; steps++) {
            hxd::Timer::deltaT = 1.0 / 60;
            g.event->update(1);
            if (auto& s = inv->silhouette) {
                if (s->x < 0 && s->color && s->color->x == 0) blackAtStart = true;
                if (s->x == W / 2) centred = true;
            }
        }
        EXPECT_LT(steps, 3000) << r.kind;
        EXPECT_TRUE(blackAtStart) << r.kind;
        EXPECT_TRUE(centred) << r.kind;
        EXPECT_FALSE(g.ui->lockEntities) << r.kind;
        EXPECT_FALSE(inv->bg->parent) << r.kind;
        EXPECT_TRUE(inv->streaks.empty()) << r.kind;
        EXPECT_TRUE(inv->damaged) << r.kind;
        EXPECT_EQ(ends, r.tactics ? 1 : 0) << r.kind;
    }
    ent::fx::Invocation::battle = nullptr;
    g.state->currentTime = 0;
}

}  // namespace fx_summon_test
