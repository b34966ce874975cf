/*
 * Shows a one-shot animation as an entity that removes itself. init picks a 2D or 3D sprite by the
 * period and ties the animation's end to the entity through endLink; update catches the 3D case
 * where no such end would come.
 */
#include "ent/fx/BushCut.h"

#include "ent/fx/Pace.h"
#include "game/Game.h"
#include "h3d/mat/Texture.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::fx {

QV_REFLECT(ent::fx::BushCut, "ent.fx.BushCut") {}

void BushCut::construct(const EntityKind& k, double x, double y) {
    Entity::construct(k, x, y);
    targetRotation = 0;
    set_rotation(0);
}

rt::String BushCut::textureFor(const rt::String& levelId) {
    if (levelId == rt::String("GhostForest")) return rt::String("futur/objects/bush01/texture2.jpg");
    if (levelId == rt::String("SylvesForest")) return rt::String("futur/fx/bushcut/texture3.jpg");
    return rt::String();
}

void BushCut::init() {
    Game* g = Game::inst.get();
    bool futur = g && g->state && g->state->currentTime == 2;
    if (futur)
        sprite = rt::create<Sprite3d>(kind);
    else
        sprite = rt::create<Sprite>(kind);
    Sprite::PlayOptions o;
    o.loop = false;
    // Goes through the link, as a callback holding the entity would keep entity and sprite alive
    // together.
    o.onEnd = endLink.removal(*this);
    sprite->play(rt::String("move"), o);
    if (futur) {
        sprite->set_blendMode(Sprite::BlendMode::AlphaLight);
        rt::String tex = g->level ? textureFor(g->level->id()) : rt::String();
        // An empty path or a texture that fails to load leaves the model as it is.
        if (!tex.empty())
            if (auto t = Sprite3d::loadTexture(rt::String(""), tex)) static_cast<Sprite3d&>(*sprite).setTexture(t);
    }
}

void BushCut::update(double dt) {
    // A 3D kind without a model animation would never end: it leaves at its first step.
    if (dynamic_cast<Sprite3d*>(sprite.get()) && !playsModelAnim(*sprite)) {
        // Returns before Entity::update, so nothing more runs on the removed entity.
        remove();
        return;
    }
    Entity::update(dt);
}

}  // namespace ent::fx
