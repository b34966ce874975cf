// The tactics projectile's stand-in: an instant hit.
#include "ent/t/Projectile.h"

#include "ent/t/Fighter.h"
#include "game/Game.h"
#include "ui/UI.h"

namespace ent::t {

void Projectile::launch(const rt::Ref<Entity>& target, const rt::Ref<Fighter>& shooter, rt::Callback<void()> onDone,
                        double, double) {
    Game* g = shooter->game;
    auto* unit = target ? dynamic_cast<Fighter*>(target.get()) : nullptr;
    if (unit && !unit->isRemoved() && unit->life > 0) unit->tHurt(shooter.get());
    if (g && g->ui) g->ui->playFame(std::move(onDone), 0.5);
}

}  // namespace ent::t
