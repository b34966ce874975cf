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
    // The end of its animation removes it. The sprite's callback reaches it through this link,
    // not a reference: the sprite belongs to the effect, and an animation that never ends (a
    // level left before it does, a held model) would keep the effect and its sprite alive for good.
    std::shared_ptr<TimedFx*> endLink;
};

}  // namespace ent::fx
