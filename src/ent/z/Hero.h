// Stand-in for the top-down hero until its game style lands: a fighter at a position, nothing more.
#pragma once

#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"

namespace ent::z {

class Hero : public HeroOf<FighterBase> {
    QV_CLASS(Hero, FighterBase)
public:
    void construct(double x, double y) { FighterBase::construct(EntityKind::hero(), x, y); }
    // Direction codes 1 up, 4 left, 6 right, 9 down.
    void setDir(int32_t d) { sprite->dir = d; }
};

}  // namespace ent::z
