// Play-tests of the entity model in the real program on the sample adventure's first level: a
// character patrolling a two-trigger chain turns at the end of the first trigger and never walks into
// the hero; a spawn point's monster wakes when it comes near the camera and sleeps when far and off
// screen; a touch zone on the HUD takes one call per new finger of the platform's touch events.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ent/FighterBase.h"
#include "ent/MonsterSlot.h"
#include "ent/Npc.h"
#include "game/Action.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "h2d/Scene.h"
#include "hxd/SceneEvents.h"
#include "play/harness.h"
#include "ui/UI.h"
#include "rt/Array.h"

namespace entity_play_test {

using play::Scenario;

namespace {

// What the scenario made, kept in the program's process.
struct Made {
    rt::Ref<ent::Npc> walker;
    rt::Ref<ent::MonsterSlot> slot;
    rt::Ref<ent::Entity> touched;
    int touches = 0;
};
Made& made() {
    static Made m;
    return m;
}

rt::Ref<map::Trigger> patrol(int x, int y, int w, int h, Direction d) {
    auto a = ActionBuilder::build(
        rt::Array::of({rt::Value(int(Action::Patrol)), rt::Array::of({rt::Value(int(d))}), rt::Value(), rt::Value()}));
    return rt::create<map::Trigger>(x, y, w, h, a);
}

std::string fmt(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

}  // namespace

TEST(PlayTestEntity, PatrolSpawnPointAndTouchZone) {
    auto r = play::play(
        Scenario()
            .screen(480, 270)
            .frames(260)
            .call(3,
                  [] {
                      Game& g = *Game::inst;
                      // The chain: right along row 4, then up the column at x 10, clear of the
                      // trees and walls. The hero stands in the way of the way back. The level's
                      // own characters step aside: the machinist stands on the path.
                      for (auto& e : g.entities)
                          if (dynamic_cast<ent::Npc*>(e.get())) e->sprite->set_y(12.5);
                      g.level->triggers.push_back(patrol(5, 3, 6, 2, Direction::Right));
                      g.level->triggers.push_back(patrol(10, 2, 1, 3, Direction::Up));
                      made().walker = rt::create<ent::Npc>(rt::String("Machinist"), rt::String("walker"), rt::String(),
                                                           5.5, 4.5);
                      made().walker->sprite->set_globalSpeed(4);
                      // A spawn point far from the camera, brought near and sent away below.
                      made().slot = rt::create<ent::MonsterSlot>(rt::String("ZRat"), rt::String("rat9"), rt::Value(),
                                                                 g.scroll->x + 60, g.scroll->y);
                      // A touch zone standing on the level's bottom row, wide and tall enough for the
                      // fingers near the top of the window.
                      made().touched = rt::create<ent::Entity>(ent::EntityKind::plain(ent::EntityKind::ENull), 10.0, 11.9);
                      // The HUD stand-in's scene takes no events by itself; the HUD's will.
                      g.sevents->addScene(g.ui->s2d.get());
                      made().touched->addTouch(10000, 10000, [](rt::Ref<ent::Entity>) { made().touches++; });
                  })
            .call(60, [] { made().slot->sprite->set_x(Game::inst->scroll->x + 3); })
            .call(120,
                  [] {
                      auto& s = *made().slot;
                      s.sprite->set_x(Game::inst->scroll->x + 60);
                      if (s.monster) s.monster->sprite->set_x(Game::inst->scroll->x + 60);
                  })
            .fingerDown(200, 0.5f, 0.02f, 1)
            .fingerMove(202, 0.6f, 0.02f, 1)
            .fingerDown(204, 0.3f, 0.03f, 2)
            .fingerUp(206, 0.6f, 0.02f, 1)
            .fingerUp(207, 0.3f, 0.03f, 2)
            .fingerDown(210, 0.5f, 0.02f, 1)
            .watch("walker",
                   [] {
                       auto& w = made().walker;
                       return w ? fmt(w->sprite->x) + "," + fmt(w->sprite->y) : std::string("-");
                   })
            .watch("heroInside",
                   [] {
                       auto& w = made().walker;
                       return w && Game::inst->hero && w->collide(Game::inst->hero.get()) ? "yes" : "no";
                   })
            .watch("monster", [] { return made().slot && made().slot->monster ? "awake" : "asleep"; })
            .watch("touches", [] { return std::to_string(made().touches); }));
    ASSERT_EQ(r.watches["walker"].size(), 260u) << r.text();
    auto& w = r.watches["walker"];
    // Along the first trigger to its right end (x 10.5), then up the second.
    int turned = -1;
    for (int i = 4; i < 260; i++)
        if (w[i] == "10.50,4.50") {
            turned = i;
            break;
        }
    ASSERT_GE(turned, 0) << r.text();
    EXPECT_EQ(w[turned + 3].substr(0, 5), "10.50");
    EXPECT_LT(std::stod(w[turned + 3].substr(6)), 4.5);
    for (auto& s : r.watches["heroInside"]) EXPECT_EQ(s, "no");
    auto& m = r.watches["monster"];
    EXPECT_EQ(m[50], "asleep");
    EXPECT_EQ(m[61], "awake");
    EXPECT_EQ(m[119], "awake");
    EXPECT_EQ(m[122], "asleep");
    auto& t = r.watches["touches"];
    EXPECT_EQ(t[199], "0");
    EXPECT_EQ(t[200], "1");
    EXPECT_EQ(t[203], "1");  // the same finger moving
    EXPECT_EQ(t[204], "2");  // a second finger
    EXPECT_EQ(t[209], "2");
    EXPECT_EQ(t[210], "3");  // the first finger again, after its release
}

}  // namespace entity_play_test
