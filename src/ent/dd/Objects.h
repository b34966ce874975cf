// The brawler's small classes: the breakable box (`ent.dd.Box`, the monster kind "BBox"), the
// throwing star (`ent.dd.Shuriken`, thrown by Lee) and the screen-change arrow (`ent.dd.NextIcon`)
// that a level script shows on the HUD once a screen is cleared.
#pragma once

#include "ent/dd/Mob.h"

namespace ent::dd {

class Box : public Mob {
    QV_CLASS(Box, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
    void init() override;
    // A fighter knocked down into the box breaks it.
    bool collideWith(Entity* other) override;
    // The striker's hits alone: never pushed, never knocked down.
    void ddHurt(Entity* attacker, int32_t hits, double pushBack = 0, bool fall = false) override;
    // Replaces the monster's entry work: breaking and the chips of a strike, no animation.
    void set_state(MobState s) override;
};

class Shuriken : public Fighter {
    QV_CLASS(Shuriken, Fighter)
public:
    double zAcc = 0;
    double speed = 0;
    bool hitHero = false;

    void construct(double x, double y);
    void update(double dt) override;
};

class NextIcon : public rt::Object {
    QV_CLASS(NextIcon, rt::Object)
public:
    // The container's place on the HUD for a direction ("down", "left", "up", anything else
    // right) on a HUD of that size, and the arrow's own offset and turn inside it.
    struct Place {
        double x, y, arrowX, arrowY, rotation, scaleX;
    };
    static Place placeOf(const rt::String& direction, int32_t hudWidth, int32_t hudHeight, int32_t frameWidth);

    void construct(const rt::Value& direction = rt::Value());
};

}  // namespace ent::dd
