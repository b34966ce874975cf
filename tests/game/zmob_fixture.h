// The top-down monsters' and bombs' tests: the entity fixture with the monster rows of the slimes,
// rats and chickens (and a boss), the sounds and pictures they play packed, a seeded random source
// and a 30 × 20 present-era level whose cells a test sets.
#pragma once

#include <string>

#include "entity_fixture.h"

#include "ent/z/Mob.h"
#include "rt/Value.h"

namespace zmobtest {

class ZMobTest : public entitytest::EntityTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The game in the 30 × 20 present-era level "CapitalRunner" (time 0: the 16 × 16 "Pyramid"),
    // every cell free, the hero at (x, y).
    Game& open(double heroX = 2.5, double heroY = 2.5, int time = 1);
    // Sets a cell's collision kind ("Full", "HalfBottom", "NonActiveOnly" ...).
    void cell(Game& g, int x, int y, const char* kind);
    // The database text with the monster rows added.
    static std::string data();
};

// The top-down factory's monster of a kind, as class T (null when it is not one).
template <class T = ent::z::Mob>
rt::Ref<T> make(const char* kind, double x, double y, const rt::Value& v = rt::Value()) {
    auto m = ent::z::Mob::create(rt::String(kind), x, y, v);
    return rt::Ref<T>(dynamic_cast<T*>(m.get()));
}

// `times` frames of a sixtieth: every entity still in the game updated, then the game's queue;
// `animate`: the 2D animations advanced too.
void run(Game& g, int times, bool animate = false);

}  // namespace zmobtest
