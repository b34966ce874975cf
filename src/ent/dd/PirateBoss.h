// The brawler's pirate boss (`ent.dd.PirateBoss`): walks to the hero and punches, hops away,
// charges across the screen and, when the charge reaches the hero, grabs him, leaps and slams him
// down. Struck from behind, or running into a wall, it is stunned; three strikes in quick
// succession knock it down. Its life shows on the HUD's boss bar.
#pragma once

#include "ent/dd/Mob.h"

namespace ent::dd {

class PirateBoss : public Mob {
    QV_CLASS(PirateBoss, Mob)
public:
    double acc = 0;
    double hitTime = 0;  // the program's clock at the first strike of the current series, seconds
    int32_t conseqHits = 0;
    double lockAttack = 0;
    int32_t curDir = 0;

    // The clock of the strike series; the program's clock unless a test sets its own.
    static inline double (*clock)() = nullptr;

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void setAnimOptions(const rt::String& name, Sprite::PlayOptions& options) override;
    bool canBeHit() override;
    void ddHurt(Entity* attacker, int32_t hits, double pushBack = 0, bool fall = false) override;
    void set_state(MobState s) override;
    // The grab and slam.
    void catchHero();
    // The difficulty of the progress record; absent counts as 0.
    int32_t difficulty() const;

private:
    void layBoxes();
    void hop(MobState prev);
    void patrolStep(double dt);
    void chargeStep(double dt);
};

}  // namespace ent::dd
