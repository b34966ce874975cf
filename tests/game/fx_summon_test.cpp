// The ally summon's 2D timelines. Past: the tint fades in, the black silhouette crosses to the
// exact centre, flashes and leaves, the tint fades out and the screen damage or the tactics
// hand-back runs once, the entities unlock and every callback ends. Present: each ally's rows and
// effects play at their speeds, the freeze holds the second frame once, the summon rises, and the
// same end follows.
#include <gtest/gtest.h>

#include "entity_fixture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ent/Entity.h"
#include "ent/fx/Invocation.h"
#include "game/Game.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/BlendMode.h"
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
    for (Row r : {Row{"Deza", 0, false, false}, Row{"Vadid", 3, false, false}, Row{"Rariza", 0, true, true},
                  Row{"Deza", 0, true, false}}) {
        g.state->currentTime = r.time;
        for (int i = 0; i < 60; i++) g.event->update(1);
        size_t entries = g.event->updateList.size();
        // No tactics battle runs here: a tactics summon still hands back once.
        int ends = 0;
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
    g.state->currentTime = 0;
}

TEST_F(EntityTest, PresentSummonPlaysEachAllysRowsAndEffectsThenEndsOnce) {
    Game& g = start();
    g.state->currentTime = 1;
    using Seen = std::vector<std::pair<size_t, double>>;  // (frames, speed) as they change
    struct Row {
        const char* kind;
        Seen summon, effects;
    };
    const Row rows[] = {
        {"Deza", {{9, 19.5}, {9, 0}, {9, 19.5}, {5, 19.5 * 1.3}}, {{9, 22.5}, {8, 22.5}}},
        {"Vadid", {{5, 15}, {5, 0}, {5, 15}, {2, 22.5}, {5, 33.75}}, {{12, 22.5}}},
        {"Rariza", {{8, 22.5}, {8, 0}, {8, 22.5}, {5, 33.75}}, {{25, 22.5}}},
    };
    // The second round finds every cache filled: each summon then leaves nothing behind.
    for (int round = 0; round < 2; round++) {
        for (const Row& r : rows) {
            for (int i = 0; i < 60; i++) g.event->update(1);
            size_t entries = g.event->updateList.size();
            auto live = rt::Object::liveObjects();
            auto inv = rt::create<ent::fx::Invocation>(rt::String(r.kind), false, nullptr);
            Seen summon, effects;
            // Held until the summon's end, so that an effect made at a freed one's address is
            // not taken for it; let go before the count of live objects.
            std::vector<rt::Ref<h2d::Anim>> effectsSeen;
            double startY = 0, lowestY = 1e9;
            int freezes = 0, steps = 0, firstEffectStep = -1, freezeStep = -1;
            bool frozenBefore = false, loopedBeforeLastRow = false;
            // Between the queue's callbacks only the animations may be running.
            for (; steps < 3000 && (g.event->updateList.size() > entries || inv->summon || !inv->effects.empty()); steps++) {
                hxd::Timer::deltaT = 1.0 / 60;
                g.event->update(1);
                // The HUD's scene advances its animations as it draws.
                if (auto a = inv->summon) {
                    std::pair<size_t, double> now{a->frames.size(), a->speed};
                    if (summon.empty()) startY = a->y;
                    if (summon.empty() || summon.back().first != now.first || std::abs(summon.back().second - now.second) > 1e-9)
                        summon.push_back(now);
                    if (inv->frozen && !frozenBefore) {
                        freezes++;
                        freezeStep = steps;
                        EXPECT_EQ(a->get_currentFrame(), 1) << r.kind;
                    }
                    lowestY = std::min(lowestY, a->y);
                    if (a->frames.size() == 2 && a->loop && !inv->effects.empty()) loopedBeforeLastRow = true;
                    a->advance(1.0 / 60);
                }
                frozenBefore = inv->frozen;
                for (auto e : std::vector<rt::Ref<h2d::Anim>>(inv->effects)) {
                    if (std::find(effectsSeen.begin(), effectsSeen.end(), e) == effectsSeen.end()) {
                        effectsSeen.push_back(e);
                        effects.push_back({e->frames.size(), e->speed});
                        EXPECT_EQ(e->blendMode, h2d::BlendMode::Add);
                        if (firstEffectStep < 0) firstEffectStep = steps;
                    }
                    e->advance(1.0 / 60);
                }
            }
            EXPECT_LT(steps, 3000) << r.kind;
            EXPECT_EQ(freezes, 1) << r.kind;
            EXPECT_EQ(summon, r.summon) << r.kind;
            EXPECT_EQ(effects, r.effects) << r.kind;
            EXPECT_LT(lowestY, startY - 2) << r.kind << " rises";
            // Deza's first bolt comes before the freeze; the others' effects after it.
            if (std::string(r.kind) == "Deza") EXPECT_LE(firstEffectStep, freezeStep);
            else EXPECT_GT(firstEffectStep, freezeStep + 20) << r.kind;
            if (std::string(r.kind) == "Vadid") { EXPECT_TRUE(loopedBeforeLastRow); }
            EXPECT_FALSE(inv->summon) << r.kind;
            EXPECT_TRUE(inv->effects.empty()) << r.kind;
            EXPECT_TRUE(inv->damaged) << r.kind;
            EXPECT_FALSE(g.ui->lockEntities) << r.kind;
            EXPECT_FALSE(inv->bg->parent) << r.kind;
            inv = nullptr;
            effectsSeen.clear();
            for (int i = 0; i < 90; i++) frame();  // the hero's animation and the camera's shake settle
            if (round == 1) { EXPECT_EQ(rt::Object::liveObjects(), live) << r.kind; }
        }
    }
    g.state->currentTime = 0;
}

}  // namespace fx_summon_test
