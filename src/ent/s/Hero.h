// Stand-in for the shoot-em-up hero until its game style lands: a fighter at a position with the
// size the touch pad's drag reads, moved by `teleport`, and the weapon level the HUD shows.
#pragma once

#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"

namespace ent::s {

class Hero : public HeroOf<FighterBase> {
    QV_CLASS(Hero, FighterBase)
public:
    double cx = 0, cymin = 0, cymax = 0;  // half width, and the extents above and below, in tiles
    int32_t weaponLevel = 0;              // 0 to 2; the HUD's weapon gauge shows it

    void construct(double x, double y) { FighterBase::construct(EntityKind::hero(), x, y); }
    void teleport(double x, double y) {
        sprite->set_x(x);
        sprite->set_y(y);
    }
};

}  // namespace ent::s
