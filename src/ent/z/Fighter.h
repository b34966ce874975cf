// The top-down fighter base (`ent.z.Fighter`): what the top-down hero and monsters share on top of
// the fighter base: a speed, a move lock, an attack cool-down and facing, kept both as a four-way
// direction code for 2D sheets and as a target angle that 3D models turn towards.
#pragma once

#include <optional>

#include "ent/FighterBase.h"
#include "rt/Array.h"

namespace ent::z {

class Fighter : public FighterBase {
    QV_CLASS(Fighter, FighterBase)
public:
    double attackDelay = 0;  // cool-down in frame units
    bool moveLock = false;
    double speed = 0;  // tiles per frame unit at full input
    double rotationVar = 0;  // how much the 3D turn rate grows with the remaining angle
    double rotationSpeed = 0;
    rt::Ref<rt::Array> weapons;

    void construct(const EntityKind& kind, double x, double y);

    // Turns (in 3D, eases) towards the target angle, then the fighter base's update.
    void update(double dt) override;
    // ---- virtual operation added
    // Facing from a movement vector: the axis it moves along, or on a diagonal the current code
    // unless the diagonal points away from it.
    virtual void updateDir(double dx, double dy);

    // The target angle towards an entity, or a point when both coordinates are given.
    void orientTo(Entity* target, std::optional<double> x = std::nullopt, std::optional<double> y = std::nullopt);
    // Faces a direction code at once.
    void setDir(int32_t d);

    // The angle of a direction code (screen y grows downwards).
    static double angleOfDir(int32_t d);
    // The code `updateDir` gives for a vector when facing `current`.
    static int32_t dirForMove(int32_t current, double dx, double dy);
    // Angle difference brought into (-pi, pi].
    static double wrapAngle(double a);
};

}  // namespace ent::z
