// A crystal pillar of the final boss's field (`ent.z.objects.Crystal`, "ZCrystal"): it circles its
// centre (which the boss moves every frame), breaks at the first blow (turning dark and waking one
// to three of the nearest sleeping robots), is relit by the boss after an 80-step blink and goes
// dark for good at the boss's death. It never dies.
#pragma once

#include <vector>

#include "ent/z/Mob.h"

namespace ent::z::objects {

class Crystal : public Mob {
    QV_CLASS(Crystal, Mob)
public:
    double ang = 0, ray = 0;  // orbit angle and radius
    double ox = 0, oy = 0;    // orbit centre
    bool breakable = true;    // intact: the next blow breaks it
    int32_t hits = 0;
    bool lit = true;          // the texture shown: intact (true) or broken

    void construct(double ox, double oy, double ray, double ang, double speed);

    void update(double dt) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void updateState(double) override {}

    // Wakes the sleeping robots at positions `from` to min(draw in 0..max, found) of the nearest
    // first order (as far as they exist); returns how many woke.
    int32_t activateMonsters(int32_t from, int32_t max);
    // The positions woken for a draw: from `from` to min(draw, count), inclusive, within count.
    static std::vector<int32_t> wakePositions(int32_t from, int32_t draw, int32_t count);
    void reactivate();
    void disable();
    void setLit(bool on);
};

}  // namespace ent::z::objects
