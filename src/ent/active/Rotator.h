// The gravity rotator (`ent.active.Rotator`) of the 3D levels: a hit (or the power "Deza") turns the
// world a quarter turn between top-down and side-view play. The camera swings overhead, the hero
// tips over and is replaced by the other style's hero, and the level's collision table is
// rewritten for the side view and restored on the way back. It stands on one of four anchors,
// "rotator1" to "rotator4", and `teleport` moves it to the next.
#pragma once

#include <optional>
#include <vector>

#include "ent/active/Active.h"
#include "ent/active/RotatorCollisions.h"

namespace map {
class Trigger;
}

namespace ent::active {

class Rotator : public Active {
    QV_CLASS(Rotator, Active)
public:
    bool colHero = true;
    std::vector<rt::Ref<map::Trigger>> listEmplacement;
    bool changing = false;
    int32_t emplacement = 0;
    // The top-down tables kept while side-view play lasts, with the level they belong to.
    static inline std::optional<rotator::Saved> SAVE;

    void construct(const rt::String& kind, const rt::String& id, const rt::Value& value, double x, double y);
    void activate(bool) override {}
    bool collideWith(Entity* e) override;
    void heroHit() override { switchGravity(); }
    bool powerAction(const rt::String& power, int32_t level, Continuation next) override;
    void update(double dt) override;

    void switchGravity();
    void switchCollisions();
    void teleport();

private:
    void endTurn(double flip);
    void land(double q);
    void respawn();
};

}  // namespace ent::active
