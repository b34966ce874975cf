/*
 * Sends smoke clouds outwards from an object's position. construct creates all the sprites at once
 * but only schedules their start; each delayed callback adds one cloud to the list, and a shared
 * per-step callback moves the list through step until it is empty. The callbacks hold the object
 * through self, which keeps the list alive as long as they run.
 */
#include "ent/fx/DeathShoot.h"

#include <cmath>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/fx/SpriteFx.h"
#include "game/Game.h"
#include "game/WaitEvent.h"
#include "h3d/impl/RenderContext.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Scene.h"
#include "h3d/shader/AnimatedTexture.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "rt/Reflect.h"

namespace ent::fx {

namespace deathshoot {
namespace {

constexpr double PI = 3.14159265358979323846;

// The cloud model as a kind of its own (a missing model shows the red missing-model box).
EntityKind cloudKind() {
    return modelKind("futur/fx/cloud/cloud.FBX");
}

}  // namespace
}  // namespace deathshoot

QV_REFLECT(ent::fx::DeathShoot, "ent.fx.DeathShoot") {}

EntityKind DeathShoot::smokeKind() { return deathshoot::cloudKind(); }

void DeathShoot::construct(Entity* at) {
    using hxd::Math;
    game = Game::inst.get();
    dir = Math::random() * 2 * deathshoot::PI;
    if (!game || !at || !at->sprite) return;
    auto kind = deathshoot::cloudKind();
    rt::Ref<DeathShoot> self(this);
    for (int k = 0; k < 8; k++) {
        auto s = rt::create<Sprite3d>(kind);
        s->set_x(at->sprite->x);
        s->set_y(at->sprite->y);
        s->set_z(at->sprite->get_z());
        s->set_rotation(Math::random() * 2 * deathshoot::PI);
        game->event->wait(k * 0.01, [self, s] {
            Game* g = self->game;
            // Turned before use: eight turns of 45° cover the full circle from the random first
            // angle.
            self->dir += deathshoot::PI / 4;
            self->started++;
            // In field order: angle, scale from 1.5 to 2.2, speed 0.09, growth from 0.08 to 0.12,
            // vertical speed -0.05.
            self->clouds.push_back(Cloud{s, self->dir, 1.5 + 0.7 * hxd::Math::random(), 0.09,
                                         0.08 + 0.04 * hxd::Math::random(), -0.05});
            // The cloud's texture plays once as a 4 × 4 atlas from the scene's current time.
            double start = 0;
            if (auto* sc = dynamic_cast<h3d::scene::Scene*>(g->s3d.get()); sc && sc->ctx) start = sc->ctx->time;
            for (auto* mesh : s->getMeshes()) {
                if (!mesh->material || !mesh->material->get_texture()) continue;
                auto sh = rt::create<h3d::shader::AnimatedTexture>(mesh->material->get_texture(), 4, 4, 16, 30);
                sh->set_loop(false);
                sh->startTime = start;
                mesh->material->mainPass()->addShader(sh);
                // Cleared only after the shader has taken the texture, which it reads from this
                // same material.
                mesh->material->set_texture(nullptr);
            }
        });
    }
    // Without the test on started, a step before the first cloud would find the list empty and end
    // the burst.
    game->event->waitUntil([self](double dt) { return self->started > 0 && self->step(dt); });
}

bool DeathShoot::step(double dt) {
    if (clouds.empty()) return true;
    for (size_t i = 0; i < clouds.size();) {
        auto& c = clouds[i];
        auto& s = *c.s;
        s.setScale(c.sc);
        s.set_x(s.x + c.sp * std::cos(c.a) * dt);
        s.set_y(s.y + c.sp * std::sin(c.a) * dt);
        s.set_z(s.get_z() + c.dz * dt);
        c.sc += c.dsc * dt;
        // Growth turns negative at the top. The clamp to exactly 2.4 puts the next step below the
        // limit, so the sign does not flip back. From 1.5 at 0.08 a step, the top is reached on
        // step 12.
        if (c.sc >= 2.4) {
            c.dsc = -c.dsc;
            c.sc = 2.4;
        }
        // The power of dt makes the slowdown depend on elapsed time and not on the number of
        // steps.
        c.sp *= std::pow(0.85, dt);
        c.dz *= std::pow(0.92, dt);
        if (c.sc <= 0) {
            s.remove();
            // Comes after s.remove(), since s refers into the erased cloud. The next cloud slides
            // into place i, so i stays.
            clouds.erase(clouds.begin() + std::ptrdiff_t(i));
            continue;
        }
        i++;
    }
    return false;
}

}  // namespace ent::fx
