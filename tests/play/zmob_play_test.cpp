// Play-tests of the top-down monsters and bombs in the real program, in the sample level "Mine" of
// the present era: the hero lays a bomb with a short press of the attack button and walks off; the
// flame kills a rat and leaves the hero whole; the hero's sword strikes a slime down, it splits
// into three tiny slimes that fly out, and the kill's experience reaches the hero.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "ent/FighterBase.h"
#include "ent/MonsterSlot.h"
#include "ent/z/Hero.h"
#include "ent/z/Mob.h"
#include "ent/z/fx/Bomb.h"
#include "ent/z/monsters/Rat.h"
#include "ent/z/monsters/Slime.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/State.h"
#include "h2d/Anim.h"
#include "h2d/Layers.h"
#include "h2d/SpriteBatch.h"
#include "map/Level.h"
#include "play/harness.h"

namespace zmob_play_test {

using play::Scenario;

namespace {

// A slot in the mine, at its start anchor, present era.
const char* const MINE = "cy5:Statey12:currentLevely4:Miney11:currentTimei1y11:startAnchory5:starty9:saveIndexzg";

std::string fmt(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

// The first living monster of that kind key.
rt::Ref<ent::z::Mob> find(const char* kind) {
    for (auto& f : Game::inst->fighters)
        if (auto* m = dynamic_cast<ent::z::Mob*>(f.get()); m && m->kindKey() == rt::String(kind)) return rt::Ref<ent::z::Mob>(m);
    return nullptr;
}

int count(const char* kind) {
    int n = 0;
    for (auto& f : Game::inst->fighters)
        if (auto* m = dynamic_cast<ent::z::Mob*>(f.get()); m && m->kindKey() == rt::String(kind)) n++;
    return n;
}

std::string heroFacts() {
    Game& g = *Game::inst;
    if (!g.hero || !g.state) return "-";
    return "life " + std::to_string(g.hero->life) + " xp " + std::to_string(g.state->level ? g.state->level->xp : 0);
}

// The level's spawn points woken for good, wherever the camera is.
void wakeAll() {
    auto list = Game::inst->entities;
    for (auto& e : list)
        if (auto* slot = dynamic_cast<ent::MonsterSlot*>(e.get())) slot->wakeup(false);
}

// The hero holds a sword in slot 0, and bombs when asked (in the mine the attack button then lays
// bombs instead of swinging), as the chapters will give them.
void arm(bool bombs) {
    Game& g = *Game::inst;
    g.state->equip = {rt::String("Sword")};
    if (bombs) g.state->inventory.push_back(InventoryEntry{rt::String("Bombs"), 1});
}

struct Kept {
    rt::Ref<ent::z::Mob> rat;
};
Kept& kept() {
    static Kept k;
    return k;
}

// The animations and sprite batches in the level's layer above the heroes.
std::string overLayer() {
    Game& g = *Game::inst;
    if (!g.level) return "0";
    auto& root = *g.level->root2d;
    int layer = Const::LAYER_HERO + 1;
    if (layer >= int(root.layersIndexes.size())) return "0";
    int from = layer == 0 ? 0 : root.layersIndexes[size_t(layer - 1)], to = root.layersIndexes[size_t(layer)];
    int n = 0;
    for (int i = from; i < to; i++) {
        auto* c = root.getChildAt(i).get();
        if (dynamic_cast<h2d::Anim*>(c) || dynamic_cast<h2d::SpriteBatch*>(c)) n++;
    }
    return std::to_string(n);
}

}  // namespace

TEST(PlayTestZMob, ABombLaidInTheMineKillsARat) {
    auto r = play::play(
        Scenario()
            .screen(480, 270)
            .frames(200)
            .inSlot(0, MINE)
            .call(3, [] {
                wakeAll();
                arm(true);
            })
            .call(5,
                  [] {
                      // The hero comes up to the rat's row, three cells left of it.
                      Game& g = *Game::inst;
                      kept().rat = find("ZRat");
                      auto& rat = *kept().rat;
                      g.hero->sprite->set_x(std::floor(rat.sprite->x) - 2.5);
                      g.hero->sprite->set_y(std::floor(rat.sprite->y) + 0.9);
                  })
            // A short press of the attack button lays a bomb on his cell; he walks away left.
            .keyDown(6, SDLK_f)
            .keyUp(10, SDLK_f)
            .keyDown(12, SDLK_LEFT)
            .keyUp(90, SDLK_LEFT)
            // Just before the fuse ends the rat stands two cells right of the bomb, on its arm.
            .call(124,
                  [] {
                      for (auto& e : Game::inst->entities)
                          if (auto* b = dynamic_cast<ent::z::fx::Bomb*>(e.get())) {
                              auto& rat = *kept().rat;
                              rat.sprite->set_x(std::floor(b->sprite->x) + 2.5);
                              rat.sprite->set_y(std::floor(b->sprite->y) + 0.9);
                              rat.set_state(ent::z::MobState::Stand);
                          }
                  })
            .watch("rats", [] { return std::to_string(count("ZRat")); })
            .watch("bomb",
                   [] {
                       for (auto& e : Game::inst->entities)
                           if (auto* b = dynamic_cast<ent::z::fx::Bomb*>(e.get()))
                               return b->exploded() ? std::string("exploded") : "fuse " + fmt(b->time);
                       return std::string("none");
                   })
            .watch("hero", heroFacts)
            // What plays above the heroes: the dead rat's puff (or a burst of its pieces).
            .watch("over", overLayer)
            .screenshot(150, "death"));
    ASSERT_EQ(r.watches["rats"].size(), 200u) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    auto& over = r.watches["over"];
    int most = 0;
    for (int i = 126; i < 200; i++) most = std::max(most, std::stoi(over[i]));
    EXPECT_GT(most, std::stoi(over[120])) << r.text();  // the rat's death effect showed
    EXPECT_EQ(over[199], over[120]) << r.text();        // and ended
    auto& bomb = r.watches["bomb"];
    EXPECT_EQ(bomb[9], "none");
    EXPECT_EQ(bomb[11].substr(0, 4), "fuse");  // laid when the button is released
    EXPECT_EQ(bomb[125].substr(0, 4), "fuse");  // 2 seconds of fuse
    int exploded = -1;
    for (int i = 0; i < 200; i++)
        if (bomb[i] == "exploded") {
            exploded = i;
            break;
        }
    EXPECT_GE(exploded, 128);
    EXPECT_LE(exploded, 135);
    EXPECT_EQ(bomb[199], "none");  // removed once its flames played
    auto& rats = r.watches["rats"];
    EXPECT_EQ(rats[2], "0");  // asleep in its spawn point
    EXPECT_EQ(rats[5], "1");
    EXPECT_EQ(rats[199], "0") << r.text();
    // The hero stood out of the flames: his life is whole.
    EXPECT_EQ(r.watches["hero"][199], r.watches["hero"][4]) << r.text();
    std::printf("hero after the bomb: %s\n", r.watches["hero"][199].c_str());
}

TEST(PlayTestZMob, ASlimeStruckDownSplitsIntoThreeTinySlimes) {
    auto r = play::play(
        Scenario()
            .screen(480, 270)
            .frames(160)
            .inSlot(0, MINE)
            .call(3, [] {
                wakeAll();
                arm(false);
            })
            .call(5,
                  [] {
                      // The hero faces the slime from its left, a step away; one blow is enough.
                      Game& g = *Game::inst;
                      auto s = find("ZSlime");
                      s->life = 1;
                      g.hero->sprite->set_x(s->sprite->x - 0.9);
                      g.hero->sprite->set_y(s->sprite->y);
                      dynamic_cast<ent::z::Hero&>(*g.hero).setDir(6);
                  })
            // The sword.
            .keyDown(6, SDLK_f)
            .keyUp(9, SDLK_f)
            // The hero walks over what the kill left.
            .call(90,
                  [] {
                      Game& g = *Game::inst;
                      for (auto& e : g.entities)
                          if (e->kind.tag == ent::EntityKind::EDrop) {
                              g.hero->sprite->set_x(e->sprite->x);
                              g.hero->sprite->set_y(e->sprite->y);
                          }
                  })
            .watch("slimes", [] { return std::to_string(count("ZSlime")) + " " + std::to_string(count("ZTinySlime")); })
            .watch("tiny",
                   [] {
                       std::string s;
                       for (auto& f : Game::inst->fighters)
                           if (auto* t = dynamic_cast<ent::z::monsters::TinySlime*>(f.get()))
                               s += std::string(ent::z::MobState::name(t->stateKind())) + " ";
                       return s;
                   })
            .watch("hero", heroFacts));
    ASSERT_EQ(r.watches["slimes"].size(), 160u) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    auto& s = r.watches["slimes"];
    EXPECT_EQ(s[4], "1 0");
    int split = -1;
    for (int i = 5; i < 160 && split < 0; i++)
        if (s[i] == "0 3") split = i;
    ASSERT_GT(split, 5) << r.text();  // after the knock-back
    ASSERT_LT(split, 60) << r.text();
    EXPECT_EQ(s[159], "0 3");
    auto& t = r.watches["tiny"];
    EXPECT_EQ(t[split], "Start Start Start ");  // flying out
    EXPECT_EQ(t[split + 40].find("Start"), std::string::npos) << t[split + 40];  // come to a stop
    // The experience of the kill rises once the hero takes it.
    auto& h = r.watches["hero"];
    std::printf("hero before and after: %s / %s\n", h[4].c_str(), h[159].c_str());
    EXPECT_NE(h[159], h[4]) << r.text();
}

}  // namespace zmob_play_test
