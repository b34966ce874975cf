// A soldier of the tactics army shown in the top-down world (`ent.z.monsters.TacticsMob`, the
// "T..." unit kinds): built by the monster factory or by the level script's army placement,
// which gives it a destination. Blows and powers pass through it; on the script special "goDest"
// it marches to its destination and reports back.
#pragma once

#include "ent/z/Mob.h"

namespace ent::z::monsters {

class TacticsMob : public Mob {
    QV_CLASS(TacticsMob, Mob)
public:
    rt::String value;  // the facing letter it was built with: "d", "l", "r" or "u"
    struct Point {
        double x = 0, y = 0;
    };
    Point destination;

    // A null value faces right; an unknown letter faces down.
    void construct(const rt::String& kind, const rt::String& value, double x, double y);
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    bool canPowerHit(const rt::String&) override { return false; }
    bool checkPowerHit(const rt::String&) override { return false; }
    bool canBeHit() override { return false; }
    // The facing angle of a letter.
    static double facing(const rt::String& value);
};

}  // namespace ent::z::monsters
