/*
 * Shows one death effect that removes itself, and keeps no state: construct picks flat frames or a
 * 3D model by the current period, starts the animation and returns. A missing game or state takes
 * the flat path.
 */
#include "ent/fx/Puff.h"

#include "ent/EntityKind.h"
#include "ent/fx/Pace.h"
#include "ent/fx/SpriteFx.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "rt/Reflect.h"

namespace ent::fx {

QV_REFLECT(ent::fx::Puff, "ent.fx.Puff") {}

void Puff::construct(std::optional<bool> big, std::optional<double> scale, std::optional<bool> effectModel, double x,
                     double y, double z) {
    Game* g = Game::inst.get();
    bool futur = g && g->state && g->state->currentTime == 2;
    if (!futur) {
        // Only big, x and y count here; playFrames removes the sprite at its end or when the level
        // changes.
        playFrames(squareFrames(big.value_or(false) ? "present/fx/deadPuff2.png" : "present/fx/deadPuff.png"), x, y, true,
                   2.0);
        return;
    }
    rt::Ref<Sprite3d> s;
    if (effectModel.value_or(true)) {
        s = rt::create<Sprite3d>(EntityKind::of(FxKind::FxDeath));
    } else {
        s = rt::create<Sprite3d>(modelKind("futur/fx/death01/Model03.FBX"));
    }
    Sprite::PlayOptions o;
    o.loop = false;
    // The handler's reference keeps the sprite while it plays; endOnce stops the animation holding
    // that handler, which breaks the cycle.
    rt::Ref<Sprite> keep = s;
    o.onEnd = [keep] { endOnce(*keep); };
    s->play(effectModel.value_or(true) ? rt::String("move") : rt::String(""), o);
    s->set_x(x);
    s->set_y(y);
    s->set_z(z);
    s->setScale(scale.value_or(1.0));
    // A model without an animation to play would stay for good: it goes at once.
    if (!playsModelAnim(*s)) endOnce(*s);
}

}  // namespace ent::fx
