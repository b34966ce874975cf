// The time switch (`ent.active.TimeSwitch`): a floor pad that moves the hero between the two time
// periods its value names. Stepping fully onto it whitens the hero and pixelates the picture; at
// the peak the same level is rebuilt in the other period with the hero on the same spot and the
// game is saved quietly, then the effect runs back out.
#pragma once

#include <optional>

#include "ent/active/Active.h"

namespace ent::active {

class TimeSwitch : public Active {
    QV_CLASS(TimeSwitch, Active)
public:
    std::optional<bool> heroWalk;
    std::optional<int32_t> timeTarget;
    std::optional<bool> waitOut;

    void construct(const rt::String& kind, const rt::String& id, const rt::Value& value, double x, double y);
    void update(double dt) override;

    // The period a value leads to from the era named `era` ("Past", "Present", "Futur"); none when
    // the value names neither end.
    static std::optional<int32_t> targetOf(const rt::Value& v, const rt::String& era);
    // Starts the change on the game's queue; it goes on across the level change.
    static void startChange(Game* game, int32_t target, Entity* from);
};

}  // namespace ent::active
