// Stand-in for the platform hero until its game style lands: a fighter at a position, nothing more.
#pragma once

#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"

namespace ent::p {

class Hero : public HeroOf<FighterBase> {
    QV_CLASS(Hero, FighterBase)
public:
    void construct(double x, double y) { FighterBase::construct(EntityKind::hero(), x, y); }
};

}  // namespace ent::p
