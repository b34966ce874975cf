// Play-test of the rocks in the real program: in the quarry the rock generator over the lower lane
// drops rocks that bounce down the screen and hurt the hero standing in their way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "ent/z/Hero.h"
#include "ent/z/monsters/Rocks.h"
#include "game/Game.h"
#include "map/Level.h"
#include "play/harness.h"

namespace zrocks_play_test {

using play::Scenario;

namespace {

// The quarry of the present, at its start anchor.
const char* const QUARRY = "cy5:Statey12:currentLevely6:Quarryy11:currentTimei1y11:startAnchory5:starty9:saveIndexzg";

// "<rolling rocks> <nearest rolling rock's distance to the hero> <hero's life>".
std::string rocks() {
    Game* g = Game::inst.get();
    if (!g || !g->hero || !g->level) return "-";
    int n = 0;
    double nearest = 99;
    for (auto& e : g->entities)
        if (auto* r = dynamic_cast<ent::z::monsters::FallingRock*>(e.get()); r && r->owner && !r->isRemoved()) {
            n++;
            nearest = std::min(nearest, std::hypot(r->sprite->x - g->hero->sprite->x, r->sprite->y - g->hero->sprite->y));
        }
    char b[64];
    std::snprintf(b, sizeof b, "%d %.2f %d", n, nearest, g->hero->life);
    return b;
}

}  // namespace

TEST(PlayTestRocks, FallingRocksRollDownTheQuarryAndHurtTheHero) {
    constexpr int FRAMES = 1200;
    Scenario s;
    s.frames(FRAMES).screen(480, 270).inSlot(0, QUARRY).watch("rocks", rocks);
    // Under the generator, in the lower lane, out of the rock creatures' reach.
    s.call(3, [] {
        Game::inst->hero->sprite->set_x(18.5);
        Game::inst->hero->sprite->set_y(8.5);
    });
    s.screenshot(400, "rocks");
    auto r = play::play(s);
    auto& w = r.watches["rocks"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    int most = 0, life0 = -1, hurtNear = -1;
    for (int f = 5; f < FRAMES; f++) {
        int n = 0, life = 0;
        double d = 0;
        ASSERT_EQ(std::sscanf(w[size_t(f)].c_str(), "%d %lf %d", &n, &d, &life), 3) << w[size_t(f)];
        most = std::max(most, n);
        if (life0 < 0) life0 = life;
        // The first wound, with a rolling rock at hand.
        if (life < life0 && hurtNear < 0) {
            int prev = 0;
            double pd = 0;
            std::sscanf(w[size_t(f - 1)].c_str(), "%d %lf %d", &prev, &pd, &life);
            hurtNear = pd < 1.5 ? f : 0;
        }
    }
    EXPECT_GE(most, 1) << "the generator dropped rocks";
    EXPECT_GT(hurtNear, 0) << "a rolling rock hurt the hero: " << r.text();
}

}  // namespace zrocks_play_test
