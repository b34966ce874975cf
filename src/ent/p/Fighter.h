// The platform fighter base (`ent.p.Fighter`): gravity on the vertical axis, the upward move that
// passes walls while the hero's collision is off, the deadly ("Kill") and harmful ("Pike") cells,
// the short white flash of a hit and the script special "gravity". The platform hero, the platform
// monsters and objects stand on it.
#pragma once

#include <vector>

#include "ent/FighterBase.h"
#include "ent/p/Projectile.h"
#include "map/CollideKind.h"

namespace ent::p {

class Fighter : public FighterBase {
    QV_CLASS(Fighter, FighterBase)
public:
    double attackDelay = 0;  // may go below 0; the hero attacks only below 0
    bool moveLock = false;
    double speed = 0.05;
    bool hasGravity = true;
    bool underwater = false;
    double blinkTime = 0;  // left of the hit flash, in unscaled sixtieths
    double zAcc = 0;       // vertical speed, positive downwards
    std::vector<rt::Ref<Projectile>> weapons;  // live projectiles this fighter launched

    void construct(const EntityKind& kind, double x, double y);

    bool move(double dx, double dy) override;
    void update(double dt) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void blink() override;
    // ---- virtual operation added
    virtual void updateZ(double dt);

    bool isPike(double x, double y);
    bool isStalactite(double x, double y);
    bool isKillTag(double x, double y);

    // The gravity of a step: 0.015 under water, 0.012 in 3D, 0.025 in 2D.
    double gravity() const;
    // The settings record's debug flags: "collide" (true when unset) and "godMode" (false when unset).
    static bool collides();
    static bool godMode();

protected:
    void releaseCallbacks() override;
    // Kind of the cell holding (x, y), truncated towards zero.
    map::CollideKind kindAt(double x, double y, bool extra = false) const;
};

}  // namespace ent::p
