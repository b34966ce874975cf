// Play-test of the troll king's fight in the real program, in the sample's "TrollHall": the king
// throws rocks from the hall's floor until the hero walks in; the level script then switches him
// to his second phase, he leaps to a perch (the camera shakes, stalactites fall) and dies to the
// sword after his ten flashes, the boss bar at 0 and the script going on.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "ent/p/Hero.h"
#include "ent/p/monsters/Trolls.h"
#include "ent/p/objects/Lift.h"
#include "game/Game.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/harness.h"
#include "ui/Bar.h"
#include "ui/UI.h"

namespace troll_hall_play_test {

using play::Scenario;
namespace mon = ent::p::monsters;

namespace {

ent::p::Hero* heroOf() {
    Game* g = Game::inst.get();
    return g ? dynamic_cast<ent::p::Hero*>(g->hero.get()) : nullptr;
}

mon::KingTroll* kingOf() {
    Game* g = Game::inst.get();
    if (!g || !g->level || g->level->id() != rt::String("TrollHall")) return nullptr;
    for (auto& e : g->entities)
        if (auto* k = dynamic_cast<mon::KingTroll*>(e.get()); k && !k->isRemoved()) return k;
    return nullptr;
}

bool held[3] = {false, false, false};
void key(int i, bool want, int32_t sym) {
    if (held[i] == want) return;
    held[i] = want;
    play::pushKey(want, sym);
}

std::string watch() {
    Game* g = Game::inst.get();
    auto* h = heroOf();
    if (!g || !g->level || !h || g->level->id() != rt::String("TrollHall")) return "-";
    auto* k = kingOf();
    int stalactites = 0;
    for (auto& e : g->entities)
        if (!e->isRemoved() && dynamic_cast<ent::p::objects::Stalactite*>(e.get())) stalactites++;
    double bar = g->ui && g->ui->bossBar ? g->ui->bossBar->value : -1;
    char b[200];
    std::snprintf(b, sizeof b, "hero %.2f life %d king %d phase %d state %d life %d x %.2f y %.2f stal %d bar %.3f flags %d%d",
                  h->sprite->x, h->life, k ? 1 : 0, k ? k->phase : -1, k ? int(k->state) : -1, k ? k->life : -1,
                  k ? k->sprite->x : 0.0, k ? k->sprite->y : 0.0, stalactites, bar,
                  g->logic->hasFlag(rt::String("kingPhase1")) ? 1 : 0, g->logic->hasFlag(rt::String("kingDead")) ? 1 : 0);
    return b;
}

}  // namespace

TEST(PlayTestTrollHall, TheScriptStartsThePhaseTheKingLeapsAndDiesToTheSword) {
    Scenario s;
    const int N = 1400;
    s.screen(480, 270).atChapter(Step::Sewers).frames(N).watch("hall", watch);
    s.call(5, [] {
        Game::inst->state->currentTime = 0;
        Game::inst->logic->setLevel(rt::String("TrollHall"), rt::String("start"));
    });
    // The hero waits at the corridor's end while the king throws from the floor, then walks in
    // (his stay is over by then: his first move in the second phase is a leap); his rolling rocks
    // hurt, so the hero is kept alive as it walks.
    for (int f = 560; f < 760; f++)
        s.call(f, [] {
            auto* k = kingOf();
            if (auto* h = heroOf()) h->life = std::max(h->life, 30);
            key(0, k && k->phase == 0, SDLK_RIGHT);
        });
    // Once he has landed on a perch, the hero goes up to him and strikes; his life is cut to a few
    // blows so that the run stays short.
    for (int f = 760; f < N; f++)
        s.call(f, [f] {
            auto* k = kingOf();
            auto* h = heroOf();
            if (!k || !h || k->state == ent::p::MobState::Dead) {
                key(0, false, SDLK_RIGHT);
                key(1, false, SDLK_LEFT);
                key(2, false, SDLK_f);
                return;
            }
            if (k->state == ent::p::MobState::Jump) return;
            if (k->life > 4) k->life = 4;
            h->life = std::max(h->life, 30);
            double side = k->sprite->x < 535 ? 2.2 : -2.2;
            if (std::abs(h->sprite->x - (k->sprite->x + side)) > 0.5 || std::abs(h->sprite->y - k->sprite->y) > 0.5) {
                h->sprite->set_x(k->sprite->x + side);
                h->sprite->set_y(k->sprite->y);
                h->zAcc = 0;
            }
            bool turn = f % 16 == 0;
            key(0, turn && side < 0, SDLK_RIGHT);
            key(1, turn && side > 0, SDLK_LEFT);
            key(2, (f / 8) % 2 == 0 && !turn, SDLK_f);
        });
    auto r = play::play(s);
    auto& w = r.watches["hall"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    int inHall = -1, phase1 = -1, leap = -1, stal = -1, dead = -1, gone = -1, script = -1;
    double lastBar = -1;
    for (int f = 0; f < N; f++) {
        const std::string& x = w[size_t(f)];
        if (x == "-") continue;
        if (inHall < 0) inHall = f;
        int king = 0, phase = 0, state = 0, life = 0, stalactites = 0, p1 = 0, kd = 0, hlife = 0;
        double hx = 0, kx = 0, ky = 0, bar = 0;
        std::sscanf(x.c_str(), "hero %lf life %d king %d phase %d state %d life %d x %lf y %lf stal %d bar %lf flags %1d%1d", &hx,
                    &hlife, &king, &phase, &state, &life, &kx, &ky, &stalactites, &bar, &p1, &kd);
        if (phase1 < 0 && phase == 1 && p1) phase1 = f;
        if (leap < 0 && state == int(ent::p::MobState::Jump)) leap = f;
        if (stal < 0 && stalactites > 0) stal = f;
        if (dead < 0 && state == int(ent::p::MobState::Dead)) dead = f;
        // The bar follows the life at the HUD's next update: its lowest while he flashes.
        if (dead >= 0 && bar >= 0 && (lastBar < 0 || bar < lastBar)) lastBar = bar;
        if (gone < 0 && dead >= 0 && !king) gone = f;
        if (script < 0 && kd) script = f;
    }
    EXPECT_GE(inHall, 0) << r.text();
    EXPECT_GT(phase1, inHall) << "the script never switched the phase\n" << r.text();
    EXPECT_GE(leap, phase1) << "no leap\n" << r.text();
    EXPECT_GT(stal, leap) << "no stalactite\n" << r.text();
    EXPECT_GT(dead, leap) << "the king lives\n" << r.text();
    EXPECT_GT(gone, dead + 100) << "removed before his ten flashes\n" << r.text();
    EXPECT_GE(script, gone) << "the script did not go on\n" << r.text();
    EXPECT_EQ(lastBar, 0.0) << "the boss bar as he fell\n" << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    std::printf("hall: in %d, phase 1 %d, leap %d, stalactites %d, dead %d, removed %d, script on %d, bar %.2f\n", inHall,
                phase1, leap, stal, dead, gone, script, lastBar);
}

}  // namespace troll_hall_play_test
