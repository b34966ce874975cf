/*
 * Spawns, moves and fades the parts of a wake kept in one of two stores: a batch with the list P,
 * or a particle system whose own linked list is the only record. construct fills either S or S3,
 * and the later methods branch on S. addPart gives a part its speed, angle and life, update spends
 * them, and remove hands the remaining updates to the game's queue until liveParts reaches zero.
 */
#include "ent/fx/SillageBoat.h"

#include <cmath>

#include "ent/Entity.h"
#include "ent/fx/FxParticles.h"
#include "ent/fx/Part.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "h2d/Layers.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "h3d/parts/Particles.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "map/ZLevel3d.h"
#include "rt/Reflect.h"
#include "game/WaitEvent.h"

namespace ent::fx {

namespace sillage {
namespace {

constexpr double PI = 3.14159265358979323846;

// A missing game, state or time counts as period 0, which takes the 2D path.
int32_t period(const Game* g) { return g && g->state && g->state->currentTime ? *g->state->currentTime : 0; }

// The random offset of a new part: within 0.07 it stays, beyond it goes to the edge of the square.
double offset() {
    double o = hxd::Math::srand(0.2);
    return std::abs(o) > 0.07 ? (o < 0 ? -0.2 : 0.2) : o;
}

}  // namespace
}  // namespace sillage

QV_REFLECT(ent::fx::SillageBoat, "ent.fx.SillageBoat") {
    b.method("addPart", &SillageBoat::addPart);
    b.method("update", &SillageBoat::update);
    b.method("remove", &SillageBoat::remove);
}

void SillageBoat::construct(Entity* rider) {
    game = Game::inst.get();
    e = rider;
    if (sillage::period(game) != 2) {
        tile = h2d::Tile::fromColor(sillage::period(game) == 3 ? 0x809050 : 0xB0F3FF);
        S = rt::create<h2d::SpriteBatch>(tile);
        if (game && game->level) game->level->root2d->addChildAt(S, Const::LAYER_HERO);
    } else {
        // Period 2 can only be read from an existing game, so the dereference holds.
        S3 = fxParticles(*game, "futur/fx/particles/snow01.png", true);
    }
}

void SillageBoat::addPart() {
    using hxd::Math;
    if (removed || !e || !e->sprite) return;
    auto& s = *e->sprite;
    double ox = sillage::offset(), oy = sillage::offset();
    // The exact comparison works because offset returns the literal 0.2 or -0.2 for outer parts.
    // One axis is enough: (0.05, -0.2) is an edge part.
    bool edge = std::abs(ox) == 0.2 || std::abs(oy) == 0.2;
    double life, speed, spread;
    if (S) {
        int32_t t = sillage::period(game);
        double c = game->level ? game->level->cellSize : 16;
        auto el = S->alloc(tile);
        el->x = (s.x + ox) * c;
        el->y = (s.y - (t == 1 ? 0.3 : 0.1) + oy) * c;
        if (t != 3) el->r += Math::srand(0.2);
        // dir holds the row in its upper bits and the column in the lower two, each less one: 6
        // gives x 1, y 0 and angle 0, while 9 gives x 0, y 1 and angle pi/2.
        double f = std::atan2(double((s.dir >> 2) - 1), double((s.dir & 3) - 1));
        if (edge) {
            life = 10 + 20 * Math::random();
            speed = 0.2 + Math::srand(0.03);
            spread = 0.6;
        } else {
            speed = 0.01 + 0.05 * Math::random();
            life = 25 + 30 * Math::random();
            spread = 0.9;
        }
        // The spread turns the part away from the heading to a random side: 0.6 is 108 degrees, so
        // edge parts leave sideways, and 0.9 is 162 degrees, so the slower inner ones trail almost
        // straight back.
        double a = Math::random() < 0.5 ? f + sillage::PI * spread : f - sillage::PI * spread;
        P.push_back(rt::create<Part>(el, speed, a, life));
        return;
    }
    auto* p = S3->alloc();
    p->x = s.x + ox;
    p->y = s.y + oy;
    auto* l3 = dynamic_cast<map::ZLevel3d*>(game->level.get());
    p->z = s.get_z() - (l3 ? l3->getWaterLevel() : 0) - 0.1;
    p->size = 0.05 + 0.05 * Math::random();
    p->r += Math::srand(0.2);
    double f = e->get_rotation();
    if (edge) {
        life = 10 + 20 * Math::random();
        speed = 0.02 + Math::srand(0.003);
        spread = 0.6;
    } else {
        speed = 0.001 + 0.005 * Math::random();
        life = 25 + 30 * Math::random();
        spread = 0.9;
    }
    // These fields hold speed, angle and remaining life, not a velocity; update passes them to age
    // in those roles.
    p->fx = speed;
    p->fy = Math::random() < 0.5 ? f + sillage::PI * spread : f - sillage::PI * spread;
    p->fz = life;
}

void SillageBoat::update(double dt) {
    using hxd::Math;
    // One part's motion and ageing; false once it has faded out.
    auto age = [dt](double& x, double& y, double& r, double& a, double& sp, double ang, double& lt, bool drift) {
        x += std::cos(ang) * sp * dt;
        y += std::sin(ang) * sp * dt;
        if (drift) r += Math::srand(0.05) * dt;
        // The power of dt keeps the slowdown the same for short and long frames.
        sp *= std::pow(0.97, dt);
        lt -= dt;
        if (lt > 0) {
            // About one call in ten picks a new alpha between 0.5 and 1, which makes the part
            // flicker while its life lasts.
            if (Math::random() < 0.1) a = 0.5 + 0.5 * Math::random();
        } else if (lt < 0) {
            a -= 0.2 * Math::random() * dt;
            if (a <= 0) return false;
        }
        return true;
    };
    if (S) {
        bool drift = sillage::period(game) != 3;
        for (size_t i = 0; i < P.size();) {
            auto& q = *P[i];
            auto& el = *q.p;
            if (age(el.x, el.y, el.r, el.a, q.sp, q.a, q.lt, drift)) {
                i++;
                continue;
            }
            el.remove();
            // The index stays, since the next part has moved into this slot.
            P.erase(P.begin() + std::ptrdiff_t(i));
        }
        return;
    }
    for (auto* p = S3->head; p;) {
        // The link is read before p can be removed from the list.
        auto* next = p->next;
        if (!age(p->x, p->y, p->r, p->a, p->fx, p->fy, p->fz, true)) p->remove();
        p = next;
    }
}

void SillageBoat::remove() {
    // A second wait would age the parts twice per pass.
    if (removed) return;
    removed = true;
    // The captured reference keeps the wake alive until its last part has faded.
    rt::Ref<SillageBoat> self(this);
    if (!game) return;
    game->event->waitUntil([self](double dt) {
        if (self->liveParts() > 0) {
            self->update(dt);
            return false;
        }
        if (self->S) self->S->h2d::Sprite::remove();
        if (self->S3) self->S3->remove();
        return true;
    });
}

int32_t SillageBoat::liveParts() const {
    if (S) return int32_t(P.size());
    int32_t n = 0;
    if (S3)
        for (auto* p = S3->head; p; p = p->next) n++;
    return n;
}

}  // namespace ent::fx
