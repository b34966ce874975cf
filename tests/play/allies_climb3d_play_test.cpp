// Play-test of the allies' powers in the 3D platform level (the futur's "WindvalleyClimb", chapter
// "WClimb", where Deza and Vadid are in the team): the player holds the attack until the HUD's
// gauge passes its first level and lets go; the ally the HUD shows (Deza, then Vadid chosen by
// his number key) comes, acts in 3D (Deza's dash and slash, Vadid's fall and shockwave) and
// leaves.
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
    constexpr int FRAMES = 960;
    Scenario s;
    s.screen(480, 270).atChapter(Step::WClimb).frames(FRAMES).watch("ally", allyWatch);
    s.watch("live", [] { return std::to_string(ent::Entity::liveCount()); });
    // A few steps east, then the attack held past the gauge's first level and let go.
    s.keyDown(20, SDLK_RIGHT).keyUp(40, SDLK_RIGHT);
    s.keyDown(60, SDLK_f).keyUp(140, SDLK_f);
    s.screenshot(160, "deza");
    // Once the HUD's cool-down of 8 s is over, Vadid chosen by his number in the team, and the
    // same again.
    s.keyDown(600, SDLK_2).keyUp(602, SDLK_2);
    s.keyDown(640, SDLK_f).keyUp(720, SDLK_f);
    s.screenshot(760, "vadid");
    auto r = play::play(s);
    auto& w = r.watches["ally"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    // Each: absent at the release, present after it, gone before the next.
    struct Turn {
        const char* ally;
        int release, end;
    };
    for (const Turn& t : {Turn{"Deza", 140, 600}, Turn{"Vadid", 720, FRAMES}}) {
        std::string who = t.ally;
        EXPECT_EQ(w[size_t(t.release - 1)], who + " 0") << who;
        int cameAt = -1, leftAt = -1;
        for (int f = t.release; f < t.end; f++) {
            if (cameAt < 0 && w[size_t(f)] == who + " 1") cameAt = f;
            if (cameAt >= 0 && leftAt < 0 && w[size_t(f)] == who + " 0") leftAt = f;
        }
        EXPECT_GE(cameAt, 0) << who << ": " << w[size_t(t.end - 1)];
        EXPECT_GT(leftAt, cameAt) << who << " is still there: " << w[size_t(t.end - 1)];
        std::printf("%s came at frame %d and left at frame %d\n", t.ally, cameAt, leftAt);
    }
    EXPECT_TRUE(r.errors.empty()) << r.text();
    // Deza's power leaves nothing behind: the hero alone, as before it.
    EXPECT_EQ(r.watches["live"][599], r.watches["live"][59]);
    std::printf("live entities: %s before, %s after Deza, %s after Vadid\n", r.watches["live"][59].c_str(),
                r.watches["live"][599].c_str(), r.watches["live"].back().c_str());
}

}  // namespace allies_climb3d_play_test
