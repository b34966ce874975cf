// Play-tests of the doors, carts, pushed blocks and set pieces in the real program: in the sample
// "Mine" the hero boards the cart, steers it east through the mine door to the bridge stop and
// leaves; in the sample "Workings" the hero opens the locked door with the key (the key used up,
// the door still open after a save and a reload), rolls the trunk into the pond, takes the gem to
// the stele (the script's "on_active" sets its flag) and bumps the coin block five times.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/active/Active.h"
#include "ent/active/Doors.h"
#include "ent/active/Pushables.h"
#include "ent/active/Rails.h"
#include "ent/active/SetPieces.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "play/actives_play.h"
#include "play/harness.h"
#include "rt/Error.h"

namespace actives_more_play_test {

using play::Scenario;

namespace {

using playactives::find;
using playactives::get;
using playactives::put;

// The hero's action at an object, with the hero's own lock as its start.
void act(const char* id) {
    get<ent::active::Active>(id)->heroAction([] { Game::inst->heroApi->setLock(true); },
                                             [] { Game::inst->heroApi->setLock(false); });
}

std::string fmt(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

std::string slot(const char* level) {
    std::string l(level);
    return "cy5:Statey12:currentLevely" + std::to_string(l.size()) + ":" + l + "y11:currentTimei1y9:saveIndexzg";
}

}  // namespace

TEST(PlayTestActivesMore, CartRidesThroughTheMineDoorToTheBridgeAndTheHeroLeaves) {
    auto r = play::play(
        Scenario()
            .screen(480, 270)
            .frames(260)
            .inSlot(0, slot("Mine"))
            .call(5, [] {
                put(3.5, 11.9);
                act("cart");
            })
            .keyDown(10, SDLK_RIGHT)
            .keyUp(12, SDLK_RIGHT)
            .keyDown(200, SDLK_RETURN)
            .keyUp(202, SDLK_RETURN)
            .watch("cart", [] {
                auto* c = get<ent::active::MineCart>("cart");
                return fmt(c->sprite->x) + "," + fmt(c->sprite->y) + (c->moving ? " moving" : "") +
                       (c->isActive() ? " ridden" : "");
            })
            .watch("door", [] {
                auto* d = get<ent::active::MineDoor>("mineDoor");
                return std::string(!d->state ? "-" : *d->state == ent::active::StateDoorMine::Open ? "open" : "closed");
            })
            .watch("hero", [] {
                return fmt(Game::inst->hero->sprite->x) + "," + fmt(Game::inst->hero->sprite->y) +
                       (Game::inst->heroApi->isLocked() ? " locked" : "");
            }));
    ASSERT_EQ(r.watches["cart"].size(), 260u) << r.text();
    EXPECT_EQ(r.watches["cart"][8], "3.50,13.00 ridden") << r.text();
    // The door, 4 tiles east, opens for the rider at once; the cart stops before the bridge.
    EXPECT_EQ(r.watches["door"][4], "-");
    EXPECT_EQ(r.watches["door"][8], "open") << r.text();
    EXPECT_EQ(r.watches["door"][199], "open");
    EXPECT_EQ(r.watches["cart"][199], "9.50,12.99 ridden") << r.text();
    EXPECT_EQ(r.watches["hero"][199].substr(0, 4), "9.50");
    // Confirm: the rider steps off east onto the bridge, free; the door closes behind.
    EXPECT_EQ(r.watches["cart"].back(), "9.50,12.99") << r.text();
    EXPECT_EQ(r.watches["hero"][202], "10.30,12.89") << r.text();
    EXPECT_EQ(r.watches["door"].back(), "closed") << r.text();
}

TEST(PlayTestActivesMore, LockedDoorTrunkSteleAndCoinBlock) {
    auto r = play::play(
        Scenario()
            .screen(480, 270)
            .frames(580)
            .inSlot(0, slot("Workings"))
            .call(5, [] {
                Game::inst->logic->quickAddItem(rt::String("VillageKey"));
                put(10.5, 5.2);
                act("door");
            })
            .keyDown(20, SDLK_RETURN)  // the key, the only item of the chooser
            .keyUp(22, SDLK_RETURN)
            .call(60, [] { Game::inst->save(); })
            .call(65, [] {
                auto s = State::read(State::SAVE_NAME + rt::String("0")).value.as<State>();
                if (!s) rt::throwError(rt::Value(rt::String("no save")));
                Game::inst->restart(s);
            })
            .call(120, [] { put(4.0, 5.7); })
            .keyDown(121, SDLK_DOWN)
            .keyUp(200, SDLK_DOWN)
            .call(300, [] { put(14.5, 7.9); })
            .call(320, [] { put(17.5, 7.3); })
            .call(470, [] { put(13.5, 10.3); })
            .watch("door", [] {
                auto* d = get<ent::active::AutoDoor>("door");
                return std::string(d->isCollide ? "locked" : "open") + (d->isActive() ? " stored" : "");
            })
            .watch("key", [] { return Game::inst->logic->hasItem(rt::String("VillageKey")) ? "held" : "-"; })
            .watch("trunk", [] {
                auto* t = get<ent::active::TreeTrunk>("trunk");
                return fmt(t->sprite->y) + (t->isCollide ? "" : " settled");
            })
            .watch("stele", [] {
                auto flag = Game::inst->logic->getFlag(rt::String("steleFilled"));
                return std::string(flag.isTrue() ? "filled" : "-") +
                       (Game::inst->logic->hasItem(rt::String("SewersGem")) ? " gem" : "");
            })
            .watch("gold", [] { return std::to_string(Game::inst->state->gold); }));
    ASSERT_EQ(r.watches["door"].size(), 580u) << r.text();
    EXPECT_EQ(r.watches["door"][4], "locked");
    EXPECT_EQ(r.watches["door"][59], "open stored") << r.text();
    EXPECT_EQ(r.watches["key"][4], "-");
    EXPECT_EQ(r.watches["key"][59], "-") << r.text();
    // Saved and loaded again: the door is built open.
    EXPECT_EQ(r.watches["door"][110], "open stored") << r.text();
    // Pushed down for over 0.7 s the trunk rolls into the pond and settles.
    EXPECT_EQ(r.watches["trunk"][119], "7.00");
    EXPECT_EQ(r.watches["trunk"][299].substr(4), " settled") << r.text();
    // The gem is picked up, carried to the stele and set in; the script's hook sets its flag.
    EXPECT_EQ(r.watches["stele"][310], "- gem") << r.text();
    EXPECT_EQ(r.watches["stele"][465], "filled") << r.text();
    // Under the coin block: five coins.
    int gold0 = std::stoi(r.watches["gold"][469]);
    EXPECT_EQ(std::stoi(r.watches["gold"].back()), gold0 + 5) << r.text();
}

}  // namespace actives_more_play_test
