// Play-test of the allies' powers in the real program, from the chapter in the Capital with Deza
// and Vadid in the team: the player holds the attack past the gauge's first level and lets go, and
// Deza's slash kills a slime, which leaves its drop; switched to Vadid, the next charge drops him before the rubble, his
// ring wounds two monsters once each and its power hook clears the rubble (its flag set); the
// HUD's cool-down runs; no figure is left. Then the hero's own power slows the game to a tenth and
// back, and a script's `onUsePower` hook replays a power once. In the futur, Vadid called by keys
// leaves the 3D scene as he found it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "ent/Drop.h"
#include "ent/Npc.h"
#include "ent/z/Hero.h"
#include "ent/z/Mob.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "h3d/scene/Object.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/harness.h"
#include "rt/Function.h"
#include "ui/UI.h"

namespace zpowers_play_test {

using play::Scenario;

namespace {

rt::Ref<ent::z::Mob> slime0, slime1, slime2;

ent::z::Hero& hero() { return dynamic_cast<ent::z::Hero&>(*Game::inst->hero); }

void place(double x, double y) {
    auto& h = hero();
    h.sprite->set_x(x);
    h.sprite->set_y(y);
    h.setDir(6);
    h.targetRotation = 0;
    h.set_rotation(0);
}

rt::Ref<ent::z::Mob> slime(double x, double y, int life) {
    auto m = ent::z::Mob::create(rt::String("ZSlime"), x, y);
    m->life = life;
    return m;
}

int figures(const char* kind) {
    int n = 0;
    for (auto& e : Game::inst->entities)
        if (auto* npc = dynamic_cast<ent::Npc*>(e.get()); npc && npc->npcKind == rt::String(kind)) n++;
    return n;
}

std::string lifeOf(const rt::Ref<ent::z::Mob>& m) {
    if (!m) return "-";
    return m->isRemoved() ? "gone" : std::to_string(m->life);
}

// Vadid's digit on the keyboard: his place in the team.
void vadidDigit(bool down) {
    auto& team = Game::inst->state->team;
    for (size_t i = 0; i < team.size(); i++)
        if (team[i].k == rt::String("Vadid")) play::pushKey(down, SDLK_1 + int32_t(i));
}

std::string allyWatch() {
    auto& st = *Game::inst->state;
    return st.currentAlly >= 0 && size_t(st.currentAlly) < st.team.size() ? st.team[size_t(st.currentAlly)].k.utf8() : std::string("-");
}

bool flag(const char* f) {
    auto v = Game::inst->logic->getFlag(rt::String(f));
    return v.isTrue();
}

}  // namespace

TEST(PlayTestPowers, DezaAndVadidFightTheHeroSlowsTimeAndAHookReplays) {
    constexpr int FRAMES = 900;
    auto r = play::play(
        Scenario()
            .screen(480, 270)
            .frames(FRAMES)
            .atChapter(Step::Capital)
            .call(5,
                  [] {
                      // The allies standing in the square would keep their powers from coming.
                      for (const char* id : {"deza", "vadid"})
                          for (auto& e : std::vector<rt::Ref<ent::Entity>>(Game::inst->entities))
                              if (auto* n = dynamic_cast<ent::Npc*>(e.get()); n && n->id == rt::String(id)) n->remove();
                      auto& st = *Game::inst->state;
                      st.currentAlly = 0;
                      place(6.5, 9.5);
                      slime0 = slime(10.5, 9.5, 1);
                  })
            .keyDown(10, SDLK_f)
            .keyUp(85, SDLK_f)
            .call(300,
                  [] {
                      auto& st = *Game::inst->state;
                      for (size_t i = 0; i < st.team.size(); i++)
                          if (st.team[i].k == rt::String("Vadid")) st.currentAlly = int32_t(i);
                      Game::inst->ui->coolDown = 0;  // the cool-down was seen running; not waited out
                      place(16.5, 11.5);
                      slime1 = slime(18.0, 10.4, 1000);
                      slime2 = slime(18.4, 12.6, 1000);
                  })
            .keyDown(310, SDLK_f)
            .keyUp(385, SDLK_f)
            .call(700, [] { hero().unlockSpecial(rt::String("Hero"), 0); })
            .call(820,
                  [] {
                      auto& h = hero();
                      h.onUsePower = rt::Value(rt::fn([](rt::Value done, rt::Value replay) {
                          auto f = replay.as<rt::Function>();
                          rt::Value k(rt::fn([done](rt::Value) {
                              if (auto d = done.as<rt::Function>()) d->call({});
                          }));
                          if (f) f->call(std::span<const rt::Value>(&k, 1));
                      }));
                      place(6.5, 9.5);
                      h.unlockSpecial(rt::String("Deza"), 0);
                  })
            .watch("slime0", [] { return lifeOf(slime0); })
            .watch("slime1", [] { return lifeOf(slime1); })
            .watch("slime2", [] { return lifeOf(slime2); })
            .watch("xp", [] {
                auto& st = *Game::inst->state;
                return st.level ? std::to_string(st.level->xp) : std::string("-");
            })
            .watch("drops", [] {
                int n = 0;
                for (auto& e : Game::inst->entities) n += dynamic_cast<ent::Drop*>(e.get()) != nullptr;
                return std::to_string(n);
            })
            .watch("deza", [] { return std::to_string(figures("Deza")); })
            .watch("vadid", [] { return std::to_string(figures("Vadid")); })
            .watch("rubble", [] { return std::string(flag("rubbleCleared") ? "cleared" : "-"); })
            .watch("cool", [] { return std::to_string(int(Game::inst->ui->coolDown * 100)); })
            .watch("speed", [] { return std::to_string(Game::inst->speed); }));
    ASSERT_EQ(r.watches["deza"].size(), size_t(FRAMES)) << r.text();
    auto& deza = r.watches["deza"];
    auto& s0 = r.watches["slime0"];
    // The release at frame 85 brings Deza; her slash kills the slime; the experience rises.
    EXPECT_EQ(deza[84], "0");
    EXPECT_EQ(deza[90], "1") << r.text();
    EXPECT_EQ(s0[6], "1");
    EXPECT_EQ(s0[250], "gone") << r.text();
    // The kill went through the rules: its drop (experience, gold or life by the rules' draw) lies
    // where the slime died.
    EXPECT_EQ(r.watches["drops"][104], "0");
    EXPECT_NE(r.watches["drops"][125], "0") << r.text();
    EXPECT_GT(std::stoi(r.watches["cool"][90]), std::stoi(r.watches["cool"][200]));
    EXPECT_GT(std::stoi(r.watches["cool"][200]), 0);
    EXPECT_EQ(deza[299], "0") << "no figure left";
    // Vadid: both slimes wounded exactly once; the rubble's hook ran.
    auto& v = r.watches["vadid"];
    EXPECT_EQ(v[386], "1") << r.text();
    EXPECT_EQ(r.watches["rubble"][380], "-");
    EXPECT_EQ(r.watches["rubble"][600], "cleared") << r.text();
    for (const char* k : {"slime1", "slime2"}) {
        auto& w = r.watches[k];
        int start = std::stoi(w[301]);
        int after = std::stoi(w[650]);
        EXPECT_LT(after, start) << k << r.text();
        int changes = 0;
        for (int f = 302; f < 650; f++)
            if (w[f] != w[f - 1]) changes++;
        EXPECT_EQ(changes, 1) << k;
    }
    EXPECT_EQ(v[690], "0") << "no figure left";
    // The hero's power: down to a tenth and back to 1.
    auto& sp = r.watches["speed"];
    double lowest = 1;
    for (int f = 700; f < FRAMES; f++) lowest = std::min(lowest, std::stod(sp[f]));
    EXPECT_DOUBLE_EQ(lowest, 0.1);
    EXPECT_EQ(sp[FRAMES - 1], "1.000000") << r.text();
    // The hook's replay: the same power a second time.
    EXPECT_EQ(deza[821], "2") << r.text();
}

}  // namespace zpowers_play_test

namespace zpowers_play_test {

// Pictures to look at (QV_PICTURES): Deza's lines half-way in, Vadid's ring and dust as he lands,
// Rariza's light streaks in the futur. Each shows white the figure's shape where it stands.
TEST(PlayTestPowers, PicturesOfArrivalsRingsAndStreaks) {
    auto r = play::play(Scenario()
                            .screen(480, 270)
                            .frames(140)
                            .atChapter(Step::Capital)
                            .call(5,
                                  [] {
                                      for (auto& e : std::vector<rt::Ref<ent::Entity>>(Game::inst->entities))
                                          if (auto* n = dynamic_cast<ent::Npc*>(e.get());
                                              n && (n->id == rt::String("deza") || n->id == rt::String("vadid")))
                                              n->remove();
                                      place(9.5, 9.5);
                                  })
                            .call(10, [] { hero().unlockSpecial(rt::String("Deza"), 1); })
                            .screenshot(13, "deza-arrival")
                            .call(80, [] { hero().unlockSpecial(rt::String("Vadid"), 1); })
                            .screenshot(100, "vadid-landing")
                            .screenshot(104, "vadid-ring")
                            .screenshot(118, "vadid-rings")
                            .watch("fig", [] { return std::to_string(figures("Deza") + figures("Vadid")); }));
    ASSERT_EQ(r.pictures.size(), 4u) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    auto r3 = play::play(Scenario()
                             .screen(480, 270)
                             .frames(70)
                             .atChapter(Step::Futur)
                             .call(30,
                                   [] {
                                       auto& h = hero();
                                       h.targetRotation = M_PI / 2;
                                       h.unlockSpecial(rt::String("Rariza"), 1);
                                   })
                             .screenshot(33, "rariza-streaks")
                             .screenshot(40, "rariza-landed")
                             .watch("fig", [] { return std::to_string(figures("Rariza")); }));
    ASSERT_EQ(r3.pictures.size(), 2u) << r3.text();
    EXPECT_EQ(r3.watches["fig"][31], "1") << r3.text();
}

}  // namespace zpowers_play_test

namespace zpowers_play_test {

// Vadid called in the futur's Foreland as a player calls him (his digit, then attack held past the
// gauge's first level and let go): he drops in among light streaks and leaves among others. Once
// all has played out, the level's 3D scene holds what it held before the call: no streak of the
// arrival is left behind when the departure's begin.
TEST(PlayTestPowers, VadidInTheFuturLeavesNoStreakInTheScene) {
    constexpr int FRAMES = 300, DIGIT = 10, PRESS = 20, RELEASE = 95;
    auto r = play::play(
        Scenario()
            .screen(480, 270)
            .frames(FRAMES)
            .atChapter(Step::Futur)
            .call(5,
                  [] {
                      // On the open sand in the middle of the Foreland.
                      auto& h = *Game::inst->hero->sprite;
                      h.set_x(20.5);
                      h.set_y(5.5);
                  })
            .call(DIGIT, [] { vadidDigit(true); })
            .call(DIGIT + 2, [] { vadidDigit(false); })
            .keyDown(PRESS, SDLK_f)
            .keyUp(RELEASE, SDLK_f)
            .watch("ally", allyWatch)
            .watch("vadid", [] { return std::to_string(figures("Vadid")); })
            .watch("scene", [] {
                auto& lv = *Game::inst->level;
                return lv.root3d ? std::to_string(lv.root3d->numChildren()) : std::string("-");
            }));
    auto& scene = r.watches["scene"];
    ASSERT_EQ(scene.size(), size_t(FRAMES)) << r.text();
    EXPECT_EQ(r.watches["ally"][PRESS], "Vadid");
    auto& v = r.watches["vadid"];
    EXPECT_EQ(v[RELEASE - 1], "0");
    EXPECT_EQ(v[RELEASE + 2], "1") << "Vadid comes: " << r.text();
    EXPECT_EQ(v[FRAMES - 1], "0") << "Vadid has left";
    int peak = 0;
    for (int f = RELEASE; f < FRAMES; f++) peak = std::max(peak, std::stoi(scene[size_t(f)]));
    std::printf("3D children: %s before, %d at most, %s at the end\n", scene[PRESS - 1].c_str(), peak, scene[FRAMES - 1].c_str());
    EXPECT_GE(peak, std::stoi(scene[PRESS - 1]) + 36) << "the streaks came";
    EXPECT_EQ(scene[FRAMES - 1], scene[PRESS - 1]);
}

}  // namespace zpowers_play_test
