/*
 * Wraps common sprite, animation and sound calls for the shooter's entities; the mesh helpers do
 * nothing on an entity whose sprite is not a Sprite3d.
 */
#include "ent/s/ShootKit.h"

#include "game/Game.h"
#include "game/Sfx.h"
#include "game/Sprite3d.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Texture.h"
#include "h3d/scene/Mesh.h"
#include "hxd/Res.h"
#include "hxd/res/Any.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"

namespace ent::s::kit {

void meshTexture(Entity& e, const char* path) {
    auto* s = dynamic_cast<Sprite3d*>(e.sprite.get());
    rt::String p(path);
    // Checked before loading, so a missing picture leaves the model's present textures in place.
    if (!s || !s->obj || !hxd::Res::get_loader()->exists(p)) return;
    auto tex = hxd::Res::load(p)->toTexture().as<h3d::mat::Texture>();
    for (auto* m : s->getMeshes())
        if (m->material) m->material->set_texture(tex);
}

void meshRotate(Entity& e, double rx, double ry, double rz) {
    auto* s = dynamic_cast<Sprite3d*>(e.sprite.get());
    if (!s) return;
    for (auto* m : s->getMeshes()) m->setRotate(rx, ry, rz);
}

void play(Entity& e, const char* name, std::optional<bool> loop, std::optional<double> speed, rt::Callback<void()> onEnd,
          std::optional<bool> smooth) {
    Sprite::PlayOptions o;
    o.loop = loop;
    o.speed = speed;
    o.onEnd = std::move(onEnd);
    o.smooth = smooth;
    e.play(rt::String(name), o);
}

void atFrame(Entity& e, double fraction, rt::Callback<void()> fire) {
    Entity* self = &e;
    // The test is strict: with a fraction of 0.5 and 20 frames, frame 10 still waits and the first
    // poll beyond it fires, once. Frame and count are read anew at each poll, so if another
    // animation starts meanwhile, the wait applies to that one.
    e.event->waitUntil([self, fraction, fire](double) {
        if (self->sprite->get_currentFrame() <= fraction * self->sprite->get_frameCount()) return false;
        fire();
        return true;
    });
}

void sound(Entity* e, const char* path) { Sfx::playIfPresent(rt::String(path), e); }

double levelWidth(const Entity& e) { return e.game && e.game->level ? double(e.game->level->width) : 0; }

}  // namespace ent::s::kit
