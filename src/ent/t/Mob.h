// A tactics troop (`ent.t.Mob`): the player's bought soldiers and every enemy unit. Its side is
// fixed by its kind name, its statistics come from the `monster` row of that name and its weapon
// and move distance from the first `stats` row whose `monster` is that name. The great priest
// ("TGreatPriest") charges a fireball at a cell near the hero and throws it the next phase.
#pragma once

#include "ent/t/Fighter.h"

namespace h2d {
class Anim;
}

namespace ent::t {

class Mob : public Fighter {
    QV_CLASS(Mob, Fighter)
public:
    bool noAggro = false;
    int32_t compteurCharge = 0;
    rt::Ref<h2d::Anim> spawnFireball;

    void construct(const rt::String& name, double x, double y);
    // Frozen until the player's phase ends (`stillFreezing`), then thawing; the duration is not used.
    void freeze(double factor = 1, double duration = 1, rt::Callback<void()> onEnd = nullptr) override;
    void remove() override;

    // Slides the troop one cell away (a blocked diagonal split into its parts); false when it
    // cannot move, and then `pushed` is cleared.
    bool pushedByVadid(logic::tactics::Cell dir);

    void updateMagus(rt::Callback<void()> onDone);
    void reinitFireball();
    // Whether a troop of that name fights on the player's side.
    static bool playerSide(const rt::String& name);
};

}  // namespace ent::t
