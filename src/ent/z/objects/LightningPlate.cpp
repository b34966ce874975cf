/*
 * Drives the glow of a floor sign from the hero's distance. Each update sets `power` from glowFor,
 * holds it for a while once he moves off, then lowers it, and the sprite's alpha chases that value
 * plus a small sine shimmer. `active` does not affect the glow; it only decides whether a sign
 * that has gone dark stays or removes itself and empties its cell in the room's grid.
 */
#include "ent/z/objects/LightningPlate.h"

#include <algorithm>
#include <cmath>

#include "ent/FighterBase.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/scene/Object.h"
#include "h3d/shader/UVDelta.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "map/ZFinalBoss.h"
#include "rt/Reflect.h"

QV_REFLECT(ent::z::objects::LightningPlate, "ent.z.objects.LightningPlate") {
    b.field("cooldown", &ent::z::objects::LightningPlate::cooldown);
    b.field("power", &ent::z::objects::LightningPlate::power);
    b.field("active", &ent::z::objects::LightningPlate::active);
    b.field("cpt", &ent::z::objects::LightningPlate::cpt);
    b.method("activate", &ent::z::objects::LightningPlate::activate);
}

namespace ent::z::objects {

namespace {

EntityKind signKind() {
    auto* loader = hxd::Res::get_loader().get();
    rt::String p("futur/maps/finalboss/sign.FBX");
    rt::Ref<rt::Object> model;
    if (loader && loader->exists(p)) model = loader->load(p);
    return EntityKind::withObject(EntityKind::ESprite3D, model);
}

// A whole number from 0 to 3, used for quarter turns and for quarter offsets in the texture: draws
// 1 and 3 shift it by 0.25 and 0.75.
int32_t draw4() { return std::min(3, int32_t(hxd::Math::random() * 4)); }

}  // namespace

void LightningPlate::construct(double x, double y) {
    // A random starting phase keeps neighbouring signs from shimmering in step.
    cpt = hxd::Math::random() * M_PI;
    active = true;
    cooldown = power = 0;
    Entity::construct(signKind(), x, y);
    if (game && game->level) sprite->set_z(game->level->getHeight(x, y, 0));
    set_rotation(draw4() * M_PI / 2);
    targetRotation = get_rotation();
    // One of the 16 variants of the sign's texture.
    if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get())) {
        if (s3->obj) {
            std::vector<rt::Ref<h3d::mat::Material>> mats;
            s3->obj->getMaterials(mats);
            double a = draw4() / 4.0, b = draw4() / 4.0;
            // A sign a tenth of a unit high lies on the floor: its shadow would fall under itself.
            for (auto& m : mats) {
                if (m->mainPass()) m->mainPass()->addShader(rt::create<h3d::shader::UVDelta>(a, b));
                m->set_castShadows(false);
            }
        }
        s3->ray = 0;
    }
    sprite->set_alpha(0);
}

void LightningPlate::activate() {
    if (active) return;
    active = true;
    sprite->add();
}

void LightningPlate::update(double dt) {
    if (sprite->isRemoved()) return;
    Entity::update(dt);
    double d2 = 0;
    if (game && game->hero) {
        double dx = game->hero->sprite->x - sprite->x, dy = game->hero->sprite->y - sprite->y;
        d2 = dx * dx + dy * dy;
    }
    cooldown -= dt;
    double f = glowFor(d2), rate;
    // Beyond a squared distance of 5 the target is negative and can no longer win, as power never
    // drops below 0. While it wins, cooldown is put back to 20; afterwards a full glow takes 100
    // more steps to run out.
    if (power <= f) {
        power = f;
        cooldown = 20;
        rate = 0.2;
    } else {
        rate = 0.1;
        if (cooldown < 0) power = std::max(0.0, power - 0.01 * dt);
    }
    double a = sprite->get_alpha();
    // Alpha covers a share of the gap per step, 0.2 while the glow is held up and 0.1 otherwise,
    // so signs light faster than they fade.
    sprite->set_alpha(a + rate * (power + 0.15 * std::sin(cpt) - a) * dt);
    cpt += 0.05 * dt;
    // With power at 0 the target still swings between -0.15 and 0.15, so a retired sign may linger
    // until the sine dips.
    if (sprite->get_alpha() < 0.01 && !active) {
        // Held because clearing the grid cell below may drop the last other reference while this
        // method still runs.
        rt::Ref<LightningPlate> keep(this);
        remove();
        if (auto* room = game ? dynamic_cast<map::ZFinalBoss*>(game->level.get()) : nullptr) {
            int64_t key = int64_t(std::floor(sprite->x)) + int64_t(std::floor(sprite->y)) * room->width;
            // The cell is emptied only if it still holds this sign, so another one placed there is
            // left alone.
            if (key >= 0 && size_t(key) < room->plates.size() && room->plates[size_t(key)].get() == this)
                room->plates[size_t(key)] = nullptr;
        }
    }
}

}  // namespace ent::z::objects
