// Stand-in for the platform hero until its game style lands: a fighter at a position, with the
// few members the world's objects set on it (a mushroom bumper's bounce: `bumped`, `zAcc` and the
// state `Jump`, which it reports through `isJumping`).
#pragma once

#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"

namespace ent::p {

enum class HeroState { Stand, Jump };

class Hero : public HeroOf<FighterBase> {
    QV_CLASS(Hero, FighterBase)
public:
    bool bumped = false;  // the current jump came from a mushroom bumper
    double zAcc = 0;      // vertical acceleration, negative upwards
    HeroState state = HeroState::Stand;

    void construct(double x, double y) { FighterBase::construct(EntityKind::hero(), x, y); }
    void set_state(HeroState s) { state = s; }
    bool isJumping() const override { return state == HeroState::Jump; }
};

}  // namespace ent::p
