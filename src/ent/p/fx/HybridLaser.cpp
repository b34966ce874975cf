/*
 * Draws a laser that shoots out to both sides of its owner as two overlaid layers of sprites, and
 * hurts the hero on contact. Each layer runs its own callback on the game's event queue: `grow`
 * lengthens the beams until `end` becomes true, then hands over to `close`, which moves the starts
 * outwards and finally removes the sprites. A third callback flips the shared `alpha` for the
 * flicker and stops the sound at the end. Layer 0 alone does the hit test, so the two layers don't
 * count `hitWait` down twice.
 */
#include "ent/p/fx/HybridLaser.h"

#include <cmath>

#include "ent/p/Hero.h"
#include "game/Game.h"
#include "game/WaitEvent.h"
#include "h2d/Tile.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Any.h"
#include "map/Level.h"
#include "rt/Array.h"
#include "rt/Reflect.h"

namespace ent::p::fx {

QV_REFLECT(ent::p::fx::HybridLaser, "ent.p.fx.HybridLaser") {
    b.field("hitWait", &HybridLaser::hitWait);
    b.field("alpha", &HybridLaser::alpha);
    b.field("end", &HybridLaser::end);
}

namespace hybrid_laser {
namespace {

// The fallback of 16 also keeps the division in `grow` away from zero.
double cellOf(Game* g) { return g && g->level && g->level->cellSize > 0 ? g->level->cellSize : 16; }

}  // namespace
}  // namespace hybrid_laser
using namespace hybrid_laser;

void HybridLaser::construct(Fighter* o, rt::Ref<hxd::snd::Channel> channel, double x, double y) {
    game = Game::inst.get();
    owner = rt::Ref<Fighter>(o);
    end = false;
    alpha = 0.8;
    hitWait = 0;
    laser1(x, y);
    laser2(x, y);
    if (!game) return;
    // The callbacks hold a strong reference, so the laser lives at least until they have finished.
    rt::Ref<HybridLaser> self(this);
    auto t = std::make_shared<double>(0);
    game->event->waitUntil([self, channel, t](double dt) {
        if (self->end) {
            if (channel) channel->stop();
            return true;
        }
        // Flips `alpha` between 0.8 and 0, every fourth step at dt 1. The counter is on the heap
        // because the callback must keep it from one call to the next.
        if (*t > 3) {
            *t = 0;
            self->alpha = 0.8 - self->alpha;
        }
        *t += dt;
        return false;
    });
}

void HybridLaser::laser1(double x, double y) { build(0, x, y); }
void HybridLaser::laser2(double x, double y) { build(1, x, y); }

void HybridLaser::build(int index, double x, double y) {
    auto img = hxd::Res::load(rt::String("past/fx/hybridLaser.png"))->toTile().as<h2d::Tile>();
    int ox = index * 32;
    // The tile's origin is its left edge at mid-height, so scaling a piece in x stretches it away
    // from its start, and a negative scale mirrors it to the left. Beams begin at scale 0 and so
    // have no width yet.
    auto piece = [&](std::initializer_list<std::pair<int, int>> cells, double px, double scale) {
        auto frames = rt::create<rt::Array>();
        for (auto [cx, cy] : cells) frames->push(rt::Value(img->sub(ox + cx, cy, 16, 16, 0, -8)));
        auto s = rt::create<Sprite>(EntityKind::withObject(EntityKind::ESprite, frames));
        s->play(rt::String("move"));
        s->set_x(px);
        s->set_y(y - 1);
        s->set_scaleX(scale);
        return s;
    };
    Layer& l = layers[index];
    l.beginR = piece({{0, 0}}, x + 1, 1);
    l.beginL = piece({{0, 0}}, x - 1, -1);
    l.headR = piece({{0, 16}, {16, 16}}, x + 1, 1);
    l.headL = piece({{0, 16}, {16, 16}}, x - 1, -1);
    l.beamR = piece({{16, 0}}, x + 1, 0);
    l.beamL = piece({{16, 0}}, x - 1, 0);
    l.length = 0;
    if (index == 0) beginR = l.beginR, beginL = l.beginL;
    else beginR2 = l.beginR, beginL2 = l.beginL;
    if (!game) return;
    rt::Ref<HybridLaser> self(this);
    game->event->waitUntil([self, index](double dt) { return self->grow(index, dt); });
}

void HybridLaser::place(Layer& l, int index) {
    double by = owner ? owner->sprite->y : l.beginR->y + 1;
    double r = hxd::Math::random();
    // Layer 0 stays between 0.8 and 1, while layer 1 jumps between 0 to 0.2 and 0.8 to 1 as
    // `alpha` flips, which gives the flicker.
    double a = index == 0 ? 0.8 + 0.2 * r : (0.8 - alpha) + 0.2 * r;
    for (auto* s : {&l.beginR, &l.beginL, &l.headR, &l.headL, &l.beamR, &l.beamL}) {
        (*s)->set_y(by - 1);
        (*s)->set_alpha(a);
    }
}

bool HybridLaser::grow(int index, double dt) {
    Layer& l = layers[index];
    if (end) {
        // `close` is queued as a new callback, and returning true ends this one, so just one of
        // the two drives the layer.
        rt::Ref<HybridLaser> self(this);
        game->event->waitUntil([self, index](double d) { return self->close(index, d); });
        return true;
    }
    double u = 16 / cellOf(game);
    double bx = owner ? owner->sprite->x : l.beginR->x - 1;
    // With a still owner, 16-pixel cells and dt 1, the length after n steps is 1.5n - 1, so the
    // heads stop after 21 steps at 30.5. The length comes from the right side and is mirrored to
    // the left.
    if (l.length < 30) {
        l.headR->set_x(l.headR->x + 1.5 * dt);
        l.headL->set_x(l.headL->x - 1.5 * dt);
    }
    l.length = (l.headR->x - (bx + 2)) / u;
    l.beamR->set_scaleX(l.length);
    l.beamL->set_scaleX(-l.length);
    l.beamR->set_x(l.beginR->x + u);
    l.beamL->set_x(l.beginL->x - u);
    l.beginR->set_x(bx + 1);
    l.beginL->set_x(bx - 1);
    place(l, index);
    if (index == 0) hitTest(dt);
    return false;
}

bool HybridLaser::close(int index, double dt) {
    Layer& l = layers[index];
    // The left start leaving the level at x 0 ends both sides together. From x 29 at dt 1 it
    // reaches -1 after 20 steps, and the next call removes the sprites.
    if (l.beginL->x < 0) {
        for (auto* s : {&l.beginR, &l.beginL, &l.headR, &l.headL, &l.beamR, &l.beamL}) (*s)->remove();
        l.gone = true;
        return true;
    }
    l.beginR->set_x(l.beginR->x + 1.5 * dt);
    l.beginL->set_x(l.beginL->x - 1.5 * dt);
    l.beamR->set_x(l.beginR->x + 1);
    l.beamL->set_x(l.beginL->x - 1);
    l.length = l.headR->x - (l.beginR->x + 1);
    l.beamR->set_scaleX(l.length);
    l.beamL->set_scaleX(-l.length);
    place(l, index);
    if (index == 0) hitTest(dt);
    return false;
}

void HybridLaser::hitTest(double dt) {
    if (hitWait < 0 && game && game->hero && owner) {
        Entity* h = game->hero.get();
        double hx = h->sprite->x;
        bool below = h->sprite->y > owner->sprite->y - 1;
        // While the laser grows, the starts sit 1 either side of the owner, so the gap is a single
        // point. It widens as `close` moves them apart, and a hero inside it is spared.
        bool inGap = hx >= beginL->x + 1 && hx <= beginR->x - 1;
        if (below && !inGap) {
            auto* ph = dynamic_cast<Hero*>(h);
            if (!ph || ph->state.kind != HeroState::Hurt) {
                rt::Ref<FighterBase> hero = game->hero;
                hero->hurt(owner.get(), owner->W ? owner->W : Entity::defaultWeapon());
            }
            if (ph) ph->zAcc = -0.3;
            // The wait restarts even when a hero already in `Hurt` took no damage. Since it must
            // fall below 0, the very first call can't strike.
            hitWait = 60;
        }
    }
    hitWait -= dt;
}

}  // namespace ent::p::fx
