// A laboratory robot (`ent.l.Mob`): its figures from its monster row, the wandering around its
// starting place, the choice of a victim when its bar is full, the confusion that turns it on
// another robot once, and its death (a burst; the Mother Brain's long flash that strikes every
// other robot).
#pragma once

#include "ent/l/Fighter.h"

#include "h2d/Anim.h"

namespace ent::l {

class Mob : public Fighter {
    QV_CLASS(Mob, Fighter)
public:
    struct Position {
        double x = 0, y = 0;
    };
    rt::Ref<h2d::Anim> cursor;
    Position FirstPosition;
    double vx = 0, vy = 0;
    double waiting = 0;
    bool isConfuse = false;
    rt::Ref<h2d::Anim> iconeConfuse;
    bool dead = false;

    void construct(const rt::String& kindName, double x, double y);
    void update(double dt) override;
    void remove() override;
    void die() override;

    // The fighters a robot would strike now, in order: other robots when confused, else the allies.
    std::vector<rt::Ref<Fighter>> candidates();
    void chooseAction();
    void becomeConfuse();
    bool wanders() const;
};

}  // namespace ent::l
