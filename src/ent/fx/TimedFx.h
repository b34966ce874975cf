// The base of the effect entities that play their kind's "move" once on a 3D model sprite and
// remove themselves at its end (impact and death), keeping full pace while time is stopped.
#pragma once

#include <memory>

#include "ent/Entity.h"

namespace ent::fx {

class TimedFx : public Entity {
    QV_CLASS(TimedFx, Entity)
public:
    ~TimedFx() override;
    void init() override;
    void update(double dt) override;

private:
    // What the sprite's end callback reaches the effect through: emptied as the effect goes, it
    // holds no reference (the game's list owns the effect while it plays).
    std::shared_ptr<TimedFx*> endLink;
};

}  // namespace ent::fx
