// Play-tests of the top-down monsters and bombs in the real program, in the sample level "Mine" of
// the present era: a bomb laid beside a rat goes off after its fuse and its flame kills the rat;
// a slime struck down splits into three tiny slimes that fly out, and the kill's experience
// reaches the hero.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ent/FighterBase.h"
#include "ent/MonsterSlot.h"
#include "ent/z/Mob.h"
#include "ent/z/fx/Bomb.h"
#include "ent/z/monsters/Rat.h"
#include "ent/z/monsters/Slime.h"
#include "game/Game.h"
#include "game/State.h"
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

struct Kept {
    rt::Ref<ent::z::Mob> rat;
};
Kept& kept() {
    static Kept k;
    return k;
}

}  // namespace

TEST(PlayTestZMob, ABombLaidInTheMineKillsARat) {
    auto r = play::play(
        Scenario()
            .frames(200)
            .inSlot(0, MINE)
            .call(3, wakeAll)
            .call(5,
                  [] {
                      Game& g = *Game::inst;
                      // The hero walks up to the rat's row; the bomb goes on the tile beside him.
                      kept().rat = find("ZRat");
                      auto& rat = *kept().rat;
                      g.hero->sprite->set_x(rat.sprite->x - 3);
                      g.hero->sprite->set_y(rat.sprite->y);
                      ent::z::fx::Bomb::putBomb(g.hero.get(), std::floor(rat.sprite->x) - 1, std::floor(rat.sprite->y));
                  })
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
            .watch("hero", heroFacts));
    ASSERT_EQ(r.watches["rats"].size(), 200u) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    auto& bomb = r.watches["bomb"];
    EXPECT_EQ(bomb[4], "none");
    EXPECT_EQ(bomb[6].substr(0, 4), "fuse");
    EXPECT_EQ(bomb[120].substr(0, 4), "fuse");  // 2 seconds of fuse
    int exploded = -1;
    for (int i = 0; i < 200; i++)
        if (bomb[i] == "exploded") {
            exploded = i;
            break;
        }
    EXPECT_GE(exploded, 125);
    EXPECT_LE(exploded, 130);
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
            .frames(160)
            .inSlot(0, MINE)
            .call(3, wakeAll)
            .call(5,
                  [] {
                      Game& g = *Game::inst;
                      auto s = find("ZSlime");
                      g.hero->sprite->set_x(s->sprite->x - 0.8);
                      g.hero->sprite->set_y(s->sprite->y);
                      s->life = 1;
                      s->hurt(g.hero.get(), ent::Entity::defaultWeapon(0.3));
                  })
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
    EXPECT_LT(split, 60);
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
