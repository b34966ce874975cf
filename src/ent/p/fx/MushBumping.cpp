/*
 * Spawns a handful of fogless particles at an entity's sprite and moves them by hand from a
 * callback on the game's queue. That callback holds the last reference to the burst, so once it
 * reports that no speck is left and is dropped, the burst is destroyed, which takes the particles
 * out of the scene and lowers the live count.
 */
#include "ent/p/fx/MushBumping.h"

#include <cmath>

#include "ent/Entity.h"
#include "ent/fx/FxParticles.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/WaitEvent.h"
#include "h3d/parts/Particles.h"
#include "hxd/Math.h"
#include "map/Level.h"

namespace ent::p::fx {

namespace mush_bumping_impl {
namespace {

// The burst's group: counted while alive, taken out of the scene when it goes.
struct Burst : rt::Object {
    rt::Ref<h3d::parts::Particles> P;
    ~Burst() override {
        if (P) P->remove();
        MushBumping::live--;
    }
};

}  // namespace
}  // namespace mush_bumping_impl

void MushBumping::construct(Entity& owner) {
    Game* g = Game::inst.get();
    if (!g || !g->event || !g->level || !g->level->root3d || !owner.sprite) return;
    auto b = rt::create<mush_bumping_impl::Burst>();
    live++;
    b->P = ::ent::fx::fxParticles(*g, "futur/objects/mushBumpFly/greenlight02[ALPHA].png");
    Sprite3d::Props noFog;
    noFog.fog = false;
    Sprite3d::initMaterial(*b->P->material, Sprite::BlendMode::Alpha, &noFog);
    double x = owner.sprite->x, y = owner.sprite->y - 0.5, z = owner.sprite->get_z();
    for (int i = 0; i < COUNT; i++) {
        auto* p = b->P->alloc();
        p->x = x;
        p->y = y;
        p->z = z;
        p->size = hxd::Math::random() * 0.5 + 0.1;
        p->fx = hxd::Math::srand(0.1);
        p->fy = hxd::Math::srand(0.1);
    }
    g->event->waitUntil([b](double dt) {
        bool any = false;
        for (auto* p = b->P->head; p;) {
            // The next link is read first, since a faded speck is taken out of the list being
            // walked.
            auto* next = p->next;
            p->x += p->fx * dt;
            p->y += p->fy * dt;
            // Raising 0.95 to the power dt makes the slowing independent of step length: two steps
            // of 0.5 damp as much as one of 1.
            p->fx *= std::pow(0.95, dt);
            p->fy = p->fy * std::pow(0.95, dt) + 0.001 * dt;
            p->a -= 0.02 * dt;
            if (p->a < 0.01) p->remove();
            else any = true;
            p = next;
        }
        return !any;  // the group leaves the scene with the burst
    });
}

}  // namespace ent::p::fx
