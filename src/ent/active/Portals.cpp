// Light pillars and portals.
#include "ent/active/Portals.h"

#include <algorithm>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "h3d/shader/AnimatedTexture.h"
#include "h3d/shader/PointLight.h"
#include "h3d/shader/Texture.h"
#include "hxd/Math.h"
#include "map/fx/Env.h"
#include "rt/Array.h"
#include "rt/Class.h"
#include "rt/Reflect.h"

namespace ent::active {

QV_REFLECT(ent::active::LightPilar, "ent.active.LightPilar") {
    b.field("flame", &LightPilar::flame);
    b.field("pt", &LightPilar::pt);
}
QV_REFLECT(ent::active::Portal, "ent.active.Portal") {}

// ---- light pillar

LightPilar::LightPilar() = default;
LightPilar::~LightPilar() = default;

void LightPilar::construct(const rt::String& kind, const rt::String& id_, bool on, double x, double y) {
    Active::construct(kind, x, y, id_);
    persist = false;
    auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
    // Null for a 2D sprite or a model without this part. The pillar then has no light, but still
    // switches and tells its script.
    flame = s3 && s3->obj ? s3->obj->getObjectByName(rt::String("flame01")) : nullptr;
    if (flame) {
        // The flame plays its picture's cells (4 x 4, 20 a second, from a moment of its own) and
        // burns by itself: it takes no light.
        if (auto* mesh = dynamic_cast<h3d::scene::Mesh*>(flame.get()); mesh && mesh->material) {
            h3d::mat::Material& m = *mesh->material;
            // The plain texture shader would draw the whole sheet, so the animated one takes its
            // place.
            if (m.textureShader) m.mainPass()->removeShader(m.textureShader);
            auto anim = rt::create<h3d::shader::AnimatedTexture>(m.get_texture(), 4, 4, 16, 20);
            anim->startTime += hxd::Math::random() * 10;
            m.mainPass()->addShader(anim);
            m.mainPass()->enableLights = false;
        }
        boundsFromSprite();
        // The light is a child of the flame, so its height of 1.8 is measured from there.
        pt = rt::create<h3d::scene::PointLight>(flame);
        pt->z = 1.8;
        pt->set_posChanged(true);
        // Four times a warm white, well above the usual limit of 1: the red part is 254 / 255 * 4
        // = 3.98.
        if (auto c = pt->get_color()) c->set(254.0 / 255 * 4, 228.0 / 255 * 4, 149.0 / 255 * 4, 1);
        if (pt->pshader && pt->pshader->params) pt->pshader->params->set(1, 1, 0.5, 1);
    }
    // Comes after the light is built, so that the starting state also reaches its visibility and
    // the environment's list.
    activate(on);
    sprite->set_y(sprite->y - 0.5);
}

bool LightPilar::listed() const {
    // False also means that there is no list at all, which is why `activate` checks for one again
    // before adding to it.
    if (!game || !game->env || !game->env->dynamicAmbient) return false;
    for (auto& v : game->env->dynamicAmbient->items)
        if (v.object() == this) return true;
    return false;
}

void LightPilar::unlist() {
    if (!game || !game->env || !game->env->dynamicAmbient) return;
    auto& items = game->env->dynamicAmbient->items;
    // Drops each entry that points to this pillar; when there is none, nothing changes.
    items.erase(std::remove_if(items.begin(), items.end(), [this](const rt::Value& v) { return v.object() == this; }),
                items.end());
}

void LightPilar::activate(bool a) {
    // Read before the state is written, as the script is told only of a real change. The light and
    // the list are brought in line on every call, even when the state stays the same.
    bool was = isActive();
    setActive(a);
    if (pt) {
        pt->set_visible(a);
        // Listed once at most: a pillar switched on twice and off once would keep lighting dark.
        if (a && !listed() && game && game->env && game->env->dynamicAmbient)
            game->env->dynamicAmbient->push(rt::Value(rt::Ref<rt::Object>(this)));
        if (!a) unlist();
    }
    if (a != was && script) script([] {});
}

bool LightPilar::heroAction(rt::Callback<void()>, rt::Callback<void()>) { return false; }

void LightPilar::remove() {
    Active::remove();
    // The list holds a counted reference, so a pillar left in it would stay alive and go on
    // counting as a light.
    unlist();
}

void LightPilar::releaseCallbacks() {
    Active::releaseCallbacks();
    // Repeated here for a pillar that is released without having been removed; a second call does
    // no harm.
    unlist();
    pt = nullptr;
    flame = nullptr;
}

// ---- portal

void Portal::construct(const rt::String& kind, const rt::String& id_, const rt::Value& value, double x, double y) {
    Active::construct(kind, x, y, id_, value);
    set_isCollide(false);
    if (era() == RestrictTime::Futur) {
        sprite->set_blendMode(Sprite::BlendMode::Add);
        initBounds(2, 0.5, 2, 0.5, true);
    } else {
        initBounds(0.2, 0.2, 0.2, 0.2);
        // Both edges move by the same amount, so the box keeps its size and only shifts up by half
        // a tile.
        collideBounds->yMin -= 0.5;
        collideBounds->yMax -= 0.5;
    }
}

void Portal::update(double dt) {
    Active::update(dt);
    // The lock check is what ends the repeated calls: a script that should run once per visit has
    // to lock the hero or move him away.
    if (!game || !game->hero || !game->heroApi || game->heroApi->isLocked()) return;
    if (game->hero->collide(this) && script) script([] {});
}

void Portal::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name != rt::String("appear")) {
        Active::scriptSpecial(name, args, onEnd);
        return;
    }
    // A 2D portal fades its sprite's colour the same way.
    if (auto c = sprite->get_color()) c->set(0, 0, 0, 1);
    auto q = makeCell(0.0);
    rt::Ref<Portal> self(this);
    event->waitUntil([self, q, onEnd](double dt) {
        // Takes 100 units of dt. The clamp lets the value end at exactly 1, so the last colour
        // written is the full one before `onEnd` runs.
        q->value = std::min(1.0, q->value + dt * 0.01);
        if (auto c = self->sprite->get_color()) c->set(q->value, q->value, q->value, 1);
        if (q->value < 1) return false;
        if (onEnd) onEnd();
        return true;
    });
}

}  // namespace ent::active
