// Play-test of an ally's power in the 3D platform level (the futur's "WindvalleyClimb", chapter
// "WClimb", where Deza and Vadid are in the team): the player holds the attack until the HUD's
// gauge passes its first level and lets go; the ally the HUD shows comes, acts in 3D and leaves.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ent/Entity.h"
#include "ent/Npc.h"
#include "ent/p/Hero.h"
#include "game/Game.h"
#include "game/State.h"
#include "map/Platform3d.h"
#include "play/harness.h"
#include "ui/UI.h"

namespace allies_climb3d_play_test {

using play::Scenario;

namespace {

// "<ally chosen in the HUD> <its figures in the level>", or "-" outside the 3D climb.
std::string allyWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->state || !dynamic_cast<map::Platform3d*>(g->level.get()) || !dynamic_cast<ent::p::Hero*>(g->hero.get()))
        return "-";
    auto& st = *g->state;
    if (st.currentAlly < 0 || size_t(st.currentAlly) >= st.team.size()) return "none";
    rt::String ally = st.team[size_t(st.currentAlly)].k;
    int n = 0;
    for (auto& e : g->entities)
        if (auto* npc = dynamic_cast<ent::Npc*>(e.get()); npc && !npc->isRemoved() && npc->npcKind == ally) n++;
    return ally.utf8() + " " + std::to_string(n);
}

}  // namespace

TEST(PlayTestAlliesClimb3d, TheChosenAllyComesActsAndLeavesIn3D) {
    constexpr int FRAMES = 420;
    Scenario s;
    s.screen(480, 270).atChapter(Step::WClimb).frames(FRAMES).watch("ally", allyWatch);
    s.watch("live", [] { return std::to_string(ent::Entity::liveCount()); });
    // A few steps east, then the attack held past the gauge's first level and let go.
    s.keyDown(20, SDLK_RIGHT).keyUp(40, SDLK_RIGHT);
    s.keyDown(60, SDLK_f).keyUp(140, SDLK_f);
    s.screenshot(160, "power");
    auto r = play::play(s);
    auto& w = r.watches["ally"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    std::string ally = w[59].substr(0, w[59].find(' '));
    ASSERT_TRUE(ally == "Deza" || ally == "Vadid") << w[59];
    EXPECT_EQ(w[139], ally + " 0");
    bool came = false;
    int cameAt = -1, leftAt = -1;
    for (int f = 140; f < FRAMES; f++) {
        if (!came && w[size_t(f)] == ally + " 1") came = true, cameAt = f;
        if (came && leftAt < 0 && w[size_t(f)] == ally + " 0") leftAt = f;
    }
    EXPECT_TRUE(came) << w[FRAMES - 1];
    EXPECT_GT(leftAt, cameAt) << "the ally is still there: " << w[FRAMES - 1];
    EXPECT_TRUE(r.errors.empty()) << r.text();
    std::printf("%s came at frame %d and left at frame %d; live entities %s then %s\n", ally.c_str(), cameAt, leftAt,
                r.watches["live"][139].c_str(), r.watches["live"].back().c_str());
}

}  // namespace allies_climb3d_play_test
