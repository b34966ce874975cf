/*
 * Turns the mesh tree under a 3D sprite into a flat list of pieces, gives each one a random speed,
 * spin and opacity, and lets the game's event queue drive them. construct fills the list once and
 * queues a callback; on each tick that callback calls step, which runs move on every piece and
 * drops the faded ones. The callback's references keep both this object and the debris entity
 * alive until the list is empty, and then the entity is removed.
 */
#include "ent/z/fx/BotExplode.h"

#include <cmath>
#include <functional>

#include "ent/Entity.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/WaitEvent.h"
#include "h3d/Vector.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "h3d/shader/BaseMesh.h"
#include "hxd/Math.h"
#include "rt/Reflect.h"

QV_REFLECT(ent::z::fx::BotExplode, "ent.z.fx.BotExplode") {}

namespace ent::z::fx {

void BotExplode::construct(const rt::Ref<Entity>& model, const rt::Ref<Entity>& killer) {
    game = Game::inst.get();
    if (!model) return;
    auto* s3 = dynamic_cast<Sprite3d*>(model->sprite.get());
    model->sprite->set_blendMode(Sprite::BlendMode::AlphaLight);
    model->sprite->set_currentSpeed(0);
    double h = killer ? std::atan2(model->sprite->y - killer->sprite->y, model->sprite->x - killer->sprite->x)
                      : hxd::Math::srand(M_PI);
    double rot = model->get_rotation();
    if (s3 && s3->obj) {
        std::function<void(h3d::scene::Object&)> collect = [&](h3d::scene::Object& o) {
            if (auto* m = o.asMesh()) {
                Piece p;
                p.m = rt::Ref<h3d::scene::Object>(&o);
                double s = hxd::Math::random() * 0.1 + 0.05, e = hxd::Math::srand(0.5);
                // The pieces move in the model's own coordinates, so its rotation is taken off the
                // world heading. With h and rot both at π/2 and no spread, the local angle is 0
                // and the whole speed goes into vx.
                p.vx = s * std::cos(h - rot + e);
                p.vy = s * std::sin(h - rot + e);
                p.vz = hxd::Math::random() * 0.15 + 0.15;
                p.rx = hxd::Math::srand(0.2);
                p.ry = hxd::Math::srand(0.2);
                p.rz = hxd::Math::srand(0.2);
                p.alpha = hxd::Math::random() + 2;
                p.floor = o.name == rt::String("part14") ? 0.1 : 0.05;
                if (m->material && m->material->mainPass()) m->material->mainPass()->set_culling(h3d::mat::Face::None);
                meshes.push_back(p);
            }
            for (auto& c : std::vector<rt::Ref<h3d::scene::Object>>(o.children)) collect(*c);
        };
        collect(*s3->obj);
    }
    if (!game) return;
    rt::Ref<BotExplode> self(this);
    rt::Ref<Entity> keep = model;
    // A model without a 3D object leaves the list empty, so the first tick already removes the
    // entity.
    game->event->waitUntil([self, keep](double dt) {
        if (self->step(dt)) return false;
        keep->remove();
        return true;
    });
}

void BotExplode::move(Piece& p, double& x, double& y, double& z, double dt) {
    p.vz -= dt * 0.01;
    x += p.vx * dt;
    y += p.vy * dt;
    z += p.vz * dt;
    if (z < p.floor) {
        z = p.floor;
        p.vz *= -0.7;
        p.vx *= 0.7;
        p.vy *= 0.7;
        p.rx *= 0.5;
        p.ry *= 0.5;
        p.rz *= 0.5;
    }
}

bool BotExplode::step(double dt) {
    for (size_t i = 0; i < meshes.size();) {
        Piece& p = meshes[i];
        auto& o = *p.m;
        double x = o.x, y = o.y, z = o.z;
        move(p, x, y, z, dt);
        o.setPosition(x, y, z);
        o.rotate(p.rx * dt, p.ry * dt, p.rz * dt);
        // Opacity starts between 2 and 3, and the clamp to 1 below keeps a piece solid until it
        // drops under that. From 2.4 it stays opaque for 560 units of dt, then fades over the last
        // 400.
        p.alpha -= dt * 0.0025;
        if (auto* m = o.asMesh(); m && m->material && m->material->mshader && m->material->mshader->color)
            m->material->mshader->color->w = std::min(1.0, p.alpha);
        if (p.alpha < 0) {
            o.remove();
            // Erasing shifts the next piece into slot i, so the index advances only when nothing
            // was removed.
            meshes.erase(meshes.begin() + long(i));
        } else {
            i++;
        }
    }
    return !meshes.empty();
}

}  // namespace ent::z::fx
