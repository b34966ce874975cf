/*
 * Plays an ally's special as a chain of callbacks on the game's event queue. start() makes the
 * figure and freezes its animation, fxAppear() widens it and then calls the subclass's
 * powerPlay(), and fxDisappear() stretches it until runStreaks() removes it with the last streak.
 * The steps share `npc`, which turns null once the figure is gone, so a callback that reads the
 * figure through it tests it first. The callbacks hold counted references, which keep the special
 * alive between steps. Vadid's blasts can outlast the figure, as they copy what they need when
 * they start.
 */
#include "ent/s/fx/Specials.h"

#include <cmath>
#include <memory>
#include <numbers>

#include "ent/Damage.h"
#include "ent/fx/FxParticles.h"
#include "ent/fx/Invocation.h"
#include "ent/fx/SpriteFx.h"
#include "ent/s/Hero.h"
#include "ent/s/projectiles/AllyShots.h"
#include "ent/z/fx/AllyFx.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "h3d/col/Bounds.h"
#include "h3d/parts/Particles.h"
#include "h3d/scene/Object.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "rt/Reflect.h"

QV_REFLECT(ent::s::fx::AllySpecial, "ent.s.fx.AllySpecial") {}
QV_REFLECT(ent::s::fx::RarizaPower, "ent.s.fx.RarizaPower") {}
QV_REFLECT(ent::s::fx::DezaPower, "ent.s.fx.DezaPower") {}
QV_REFLECT(ent::s::fx::VadidPower, "ent.s.fx.VadidPower") {}

namespace ent::s::fx {

namespace specials {
namespace {

constexpr double PI = std::numbers::pi;
constexpr const char* STREAK = "futur/fx/particles/TpPart.FBX";

// Null when the sprite is not a Sprite3d. fxAppear and fxDisappear test this once before queuing
// their steps; the steps themselves rely on that test.
Sprite3d* s3(Entity& e) { return dynamic_cast<Sprite3d*>(e.sprite.get()); }

// Adds the same amount to red, green and blue: 1 turns the sprite fully white, 0 leaves its own
// colours.
void white(Sprite& s, double c) { s.set_colorAdd(rt::create<h3d::Vector>(c, c, c)); }

}  // namespace
}  // namespace specials

using specials::PI;

// ---- what the three share

void AllySpecial::start(Entity* o, int32_t lvl, const Look& look) {
    game = Game::inst.get();
    owner = rt::Ref<Entity>(o);
    level = lvl;
    look_ = look;
    // In this case `npc` stays null, and neither the appearance nor powerPlay() runs.
    if (level == 2) {
        rt::create<ent::fx::Invocation>(rt::String(look.name), false, nullptr);
        return;
    }
    if (!game || !o || !o->sprite) return;
    npc = ent::z::fx::makeFigure(look.name, o->sprite->x, o->sprite->y + look.dy);
    // Current and target rotation are set alike, so no turn is left to make. The heading -PI/2
    // points to smaller y, and the streaks and Rariza's fan follow it.
    npc->targetRotation = -PI / 2;
    npc->set_rotation(-PI / 2);
    Sprite::PlayOptions po;
    po.loop = false;
    po.smooth = false;
    // Speed 0 holds the animation still until powerPlay() sets a speed, so the end callback below
    // cannot come before the power has started.
    po.speed = 0;
    rt::Ref<AllySpecial> self(this);
    // A rising figure gets no end callback: VadidPower::powerPlay() queues the disappearance
    // itself.
    if (!look.rising)
        po.onEnd = [self] { self->game->event->wait(0.4, [self] {
            if (self->npc) self->fxDisappear();
        }); };
    npc->play(rt::String(look.anim), po);
    npc->set_isCollide(false);
    npc->allowGravity = false;
    npc->sprite->set_z(o->sprite->get_z());
    // The pose held during the appearance: with 0.7, an animation of 40 frames waits at frame 28.
    npc->sprite->set_currentFrame(npc->sprite->get_frameCount() * look.frame);
    // The character taken away (its disappearance's end, a level change) is let go: its
    // animation's end holds this special, which would otherwise hold it back.
    game->event->waitUntil([self](double) {
        if (self->npc && !self->npc->isRemoved()) return false;
        self->npc = nullptr;
        return true;
    });
    fxAppear();
    // A rising figure's sound is played by its powerPlay() instead.
    if (!look.rising) {
        rt::String snd(look.sound);
        game->event->wait(0.2, [self, snd] { Sfx::playIfPresent(snd, self->npc.get()); });
    }
}

std::vector<AllySpecial::Streak> AllySpecial::streaks(bool) { return {}; }

// Makes 36 streaks and moves them all in one callback. The list is shared, so streaks born later
// join those already moving. On appearance they run along the figure's heading; on disappearance
// they speed up towards smaller y.
void AllySpecial::runStreaks(std::shared_ptr<std::vector<Streak>> list, bool appear) {
    rt::Ref<AllySpecial> self(this);
    bool rising = look_.rising;
    auto make = [self, list, appear, rising] {
        if (!self->npc) return;
        auto& n = *self->npc->sprite;
        auto s = rt::create<Sprite3d>(ent::fx::modelKind(specials::STREAK));
        s->set_x(n.x + hxd::Math::srand(0.4));
        s->set_y(n.y + hxd::Math::srand(0.4) - (appear ? 0 : 0.5));
        s->set_z(n.get_z());
        // Quarter turns from the two low bits of dir: 0 gives -1 and 3 gives 2, a half turn.
        int h = (n.dir & 3) - 1;
        if (s->obj) s->obj->setRotate(appear ? 0 : PI / 2 * h, 0, n.rotation);
        s->set_scaleY(0.05);
        s->set_scaleX(5);
        specials::white(*s, 1);
        s->set_alpha(0.7);
        Streak st{s, 0, 0};
        if (appear) {
            double v = rising ? hxd::Math::random() * 0.2 + 0.15 : hxd::Math::random() * 0.15 + 0.1;
            st.dx = v * std::cos(n.rotation), st.dy = v * std::sin(n.rotation);
        } else {
            st.dy = hxd::Math::random() * 0.2 + 0.1;
        }
        list->push_back(st);
    };
    // The first streak is made at once, because the callback below takes an empty list as the end
    // and would otherwise stop at its first step.
    make();
    for (int i = 0; i < 35; i++) game->event->wait(hxd::Math::random() * 0.1, make);
    game->event->waitUntil([self, list, appear](double dt) {
        if (list->empty()) {
            // The figure is removed here, when its last streak has faded; fxDisappear() only makes
            // it invisible.
            if (!appear && self->npc) self->npc->remove();
            return true;
        }
        for (size_t i = 0; i < list->size();) {
            auto& st = (*list)[i];
            auto& s = *st.p;
            if (appear) {
                s.set_x(s.x + st.dx * dt);
                s.set_y(s.y + st.dy * dt);
            } else {
                s.set_y(s.y - st.dy * dt);
                st.dy += 0.05 * dt;
            }
            // The loss is drawn anew at each step, so streaks born together go out at different
            // times: from 0.7, after between about 9 and 70 units of dt.
            s.set_alpha(s.get_alpha() - (hxd::Math::random() * 0.07 + 0.01) * dt);
            if (s.get_alpha() <= 0) {
                s.remove();
                list->erase(list->begin() + std::ptrdiff_t(i));
                // The erase has moved the next streak into slot i, so i must not advance.
                continue;
            }
            i++;
        }
        return false;
    });
}

// Widens the figure from scaleX 0 to 1 at 0.1 per unit of dt, about ten units, while its white
// fades in step. Then the power plays, once, since each branch that calls done() also ends the
// callback.
void AllySpecial::fxAppear() {
    auto* s = specials::s3(*npc);
    if (!s) return;
    s->set_scaleX(0);
    s->set_scaleZ(1);
    specials::white(*s, 1);
    rt::Ref<AllySpecial> self(this);
    auto rise = makeCell(0.3);
    bool rising = look_.rising;
    game->event->waitUntil([self, rise, rising](double dt) {
        if (!self->npc) return true;
        auto* s = specials::s3(*self->npc);
        self->appearSteps++;
        auto done = [&] {
            self->powered = true;
            self->powerPlay();
        };
        // The plain appearance slides at a fixed 0.2 per unit of dt, so it covers about 2 in y by
        // the time it is full width.
        if (!rising) {
            if (s->get_scaleX() >= 1) {
                done();
                s->set_scaleX(1);
                s->set_colorAdd(nullptr);
                return true;
            }
            s->set_scaleX(s->get_scaleX() + 0.1 * dt);
            s->set_y(s->y - 0.2 * dt);
            specials::white(*s, 1 - s->get_scaleX());
            return false;
        }
        if (s->get_scaleX() > 1) {
            done();
            s->set_scaleX(1);
            s->set_colorAdd(nullptr);
            return true;
        }
        // The second way to end the climb. From 0.3, at a factor of 0.92 per unit of dt, the speed
        // needs about 22 units to fall below 0.05, while the width passes 1 after about ten. This
        // branch therefore matters when the width lands on exactly 1, which neither the test above
        // nor the growth below acts on.
        if (rise->value < 0.05) {
            done();
            return true;
        }
        if (s->get_scaleX() < 1) s->set_scaleX(s->get_scaleX() + 0.1 * dt);
        s->set_y(s->y - rise->value * dt);
        rise->value *= std::pow(0.92, dt);
        specials::white(*s, 1 - s->get_scaleX());
        return false;
    });
    runStreaks(std::make_shared<std::vector<Streak>>(), true);
}

// Stretches the figure in x and flattens it in y and z. Fading waits until scaleX has passed 1.3,
// about three units of dt after the start, and then takes about ten more.
void AllySpecial::fxDisappear() {
    auto* s = specials::s3(*npc);
    if (!s) return;
    s->set_blendMode(Sprite::BlendMode::Alpha);
    rt::Ref<AllySpecial> self(this);
    game->event->waitUntil([self](double dt) {
        if (!self->npc) return true;
        auto* s = specials::s3(*self->npc);
        if (s->get_alpha() <= 0) return true;
        if (s->get_scaleX() > 1.3) s->set_alpha(s->get_alpha() - 0.1 * dt);
        s->set_scaleX(s->get_scaleX() + 0.1 * dt);
        s->set_scaleY(s->get_scaleY() - 0.1 * dt);
        s->set_scaleZ(s->get_scaleZ() - 0.1 * dt);
        s->set_y(s->y - 0.05 * dt);
        specials::white(*s, 0.4 * s->get_scaleX());
        return false;
    });
    runStreaks(std::make_shared<std::vector<Streak>>(), false);
}

// ---- Rariza

void RarizaPower::construct(Entity* o, int32_t lvl) {
    start(o, lvl, {"Rariza", 0, "special_attack01", 0.7, "sfxBank/powers/rariza.ogg", false});
}

// Nine shards 0.25 rad apart, from 1 rad on one side of -PI/2 to 1 rad on the other. Level 1 adds
// eight in the gaps, from -0.875 to +0.875, which makes 17.
void RarizaPower::powerPlay() {
    bool futur = game->state && game->state->currentTime == 2;
    // Ends the freeze. The slower speed makes the rest of the animation last longer, and so delays
    // the disappearance that its end starts.
    npc->sprite->set_currentSpeed(futur ? 0.6 : 2.0);
    for (int k = -4; k <= 4; k++, shards++) rt::create<projectiles::WRariza>(npc.get(), -PI / 2 + k * 0.25, 0.2);
    if (level != 1) return;
    rt::Ref<RarizaPower> self(this);
    game->event->wait(0.15, [self] {
        if (!self->npc) return;
        for (int k = -4; k <= 3; k++, self->shards++)
            rt::create<projectiles::WRariza>(self->npc.get(), -PI / 2 + 0.125 + k * 0.25, 0.2);
    });
}

// ---- Deza

void DezaPower::construct(Entity* o, int32_t lvl) {
    start(o, lvl, {"Deza", 1, "power", 0.9, "sfxBank/powers/deza.ogg", false});
}

// Five pairs, 0.05 s apart, leave in opposite directions along x, each pair with a lower speed
// than the one before. At level 1 the whole run repeats from 0.25 s, just after the first ends at
// 0.2 s: 20 leaves instead of 10.
void DezaPower::powerPlay() {
    npc->sprite->set_currentSpeed(0.6);
    rt::Ref<DezaPower> self(this);
    static const double SPEEDS[] = {0.45, 0.35, 0.25, 0.15, 0.05};
    for (int rep = 0; rep < (level == 1 ? 2 : 1); rep++)
        for (int w = 0; w < 5; w++) {
            double sp = SPEEDS[w];
            game->event->wait(rep * 0.25 + w * 0.05, [self, sp] {
                if (!self->npc) return;
                for (double h : {0.0, -PI}) {
                    rt::create<projectiles::WDeza>(self->npc.get(), self->level, h, sp);
                    self->leaves++;
                }
            });
        }
}

// ---- Vadid

void VadidPower::construct(Entity* o, int32_t lvl) {
    start(o, lvl, {"Vadid", -4, "power", 0.7, "sfxBank/powers/vadid.ogg", true});
}

// Only the corners count, not the edges or the inside. A box from -1 to 1 on both axes around the
// centre has its corners 1.41 away, so r = 1.4 misses it and r = 1.5 hits.
bool VadidPower::cornerIn(double cx, double cy, double r, double fx, double fy, double x0, double y0, double x1, double y1) {
    for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}})
        if (std::hypot(fx + x - cx, fy + y - cy) < r) return true;
    return false;
}

void VadidPower::powerPlay() {
    npc->sprite->set_currentSpeed(2.0);
    rt::Ref<VadidPower> self(this);
    game->event->wait(0.4, [self] {
        if (self->npc) self->fxDisappear();
    });
    Sfx::playIfPresent(rt::String("sfxBank/powers/vadid.ogg"), npc.get());
    powerFx3D(1.25, npc->sprite->x, npc->sprite->y);
    if (level != 1) return;
    // The ring of level 1: five headings 72 degrees apart from a random start, each blast 3 to
    // 3.25 from the figure.
    double h = hxd::Math::srand(PI);
    auto angles = std::make_shared<std::vector<double>>();
    for (int k = 0; k < 5; k++) angles->push_back(h + k * 2 * PI / 5);
    for (int k = 0; k < 5; k++)
        game->event->wait(hxd::Math::random() * 0.15 + 0.05, [self, angles] {
            // Takes a random heading out of the list, so no two blasts share one. Five callbacks
            // draw from five headings, so the list is never empty here; the min keeps the index
            // inside should the product reach the size.
            size_t i = std::min(angles->size() - 1, size_t(hxd::Math::random() * double(angles->size())));
            double a = (*angles)[i];
            angles->erase(angles->begin() + std::ptrdiff_t(i));
            double d = 3 + hxd::Math::random() * 0.25;
            if (!self->npc) return;
            self->powerFx3D(0.8, self->npc->sprite->x + d * std::cos(a), self->npc->sprite->y + d * std::sin(a));
        });
}

// Starts one blast with two callbacks, one for damage and one for debris. It reads `npc` directly,
// so the caller must make sure the figure is still there.
void VadidPower::powerFx3D(double scale, double x, double y) {
    blasts++;
    ent::FxKind fk = ent::FxKind::FxVadidPower;
    auto blast = rt::create<Sprite3d>(EntityKind::of(fk));
    blast->set_x(x);
    blast->set_y(y);
    blast->set_z(npc->sprite->get_z());
    blast->setScale(scale);
    blast->set_rotation(-PI / 4);
    // The one-slot holder: emptied when the blast's animation ends.
    auto holder = std::make_shared<rt::Ref<Sprite3d>>(blast);
    Sprite::PlayOptions po;
    po.loop = false;
    // Emptying the holder is the signal both callbacks below wait for: the damage stops, and the
    // debris may end once its last particle is gone.
    po.onEnd = [holder] {
        if (*holder) (*holder)->remove();
        *holder = nullptr;
    };
    blast->play(rt::String(""), po);
    if (game->scroll) game->scroll->shake(npc, 0.25, 0.7);
    // Lets a blast hurt each fighter once, however many steps it stays in reach. Each blast has
    // its own list, so overlapping blasts can each hit the same fighter.
    auto hitList = std::make_shared<std::vector<FighterBase*>>();
    double cx = blast->x, cy = blast->y;
    rt::Ref<VadidPower> self(this);
    Game* g = game;
    // The damage comes from where the character stands, also once it has gone.
    rt::Ref<Sprite> who = npc->sprite;
    int32_t lvl = level;
    g->event->waitUntil([who, lvl, holder, hitList, cx, cy, scale, g](double) {
        if (!*holder) return true;
        auto& b = **holder;
        // Damage is dealt only during the first 60 percent of the animation.
        if (b.get_currentFrame() > 0.6 * b.get_frameCount()) return true;
        auto bounds = b.getBounds();
        // The reach follows the blast's current height: 4 high at scale 1.25 gives 1.75. Without
        // bounds it is 0, and the strict test in cornerIn then hits nothing.
        double R = bounds ? scale * (bounds->zMax - bounds->zMin) * 0.35 : 0;
        // A copy, so that a change to the game's list during hurt() cannot upset the loop.
        auto list = g->fighters;
        for (auto& f : list) {
            if (!f || f->isRemoved() || dynamic_cast<Hero*>(f.get())) continue;
            if (std::find(hitList->begin(), hitList->end(), f.get()) != hitList->end()) continue;
            auto& hb = *f->hitBounds;
            if (!cornerIn(cx, cy, R, f->sprite->x, f->sprite->y, hb.xMin, hb.yMin, hb.xMax, hb.yMax)) continue;
            auto w = Entity::defaultWeapon(0.7);
            w->set(rt::String("damageFactor"), rt::Value(4.0));
            auto by = rt::create<PowerDamage>(rt::String("Vadid"), lvl, who->x, who->y);
            f->hurt(by.get(), w);
            hitList->push_back(f.get());
        }
        return false;
    });
    // The debris: one particle system of 100.
    auto P = ent::fx::fxParticles(*g, "futur/fx/menossp01/part01.png", true);
    // Three headings shared by about half of the particles, which fly 1.7 times faster and within
    // 0.05 rad of one of them. The others spread evenly all round.
    double rays[3];
    for (double& r : rays) r = PI * hxd::Math::srand(1);
    for (int i = 0; i < 100; i++) {
        auto* p = P->alloc();
        double u = hxd::Math::random();
        // The particle's own fields carry its motion here: fx is the speed along the ground, fy
        // the heading in radians, fz the vertical speed.
        p->fx = hxd::Math::random() * 0.25 * scale + 0.02;
        p->fy = 2 * PI * hxd::Math::random();
        p->fz = hxd::Math::random() * 0.15;
        if (hxd::Math::random() < 0.5) {
            p->fx *= 1.7;
            p->fy = rays[std::min(2, int(hxd::Math::random() * 3))] + hxd::Math::srand(0.05);
        }
        p->x = blast->x + 0.2 * u * std::cos(p->fy);
        p->y = blast->y + 0.2 * u * std::sin(p->fy);
        p->z = blast->get_z() + hxd::Math::random() * 0.5;
        p->size = hxd::Math::random() * 0.4 + 0.2;
    }
    rt::Ref<map::Level> at = g->level;
    g->event->waitUntil([holder, P, g, at](double dt) {
        if (!*holder && !P->head) {
            P->remove();
            return true;
        }
        for (auto* p = P->head; p;) {
            // Read before the particle can be removed below.
            auto* next = p->next;
            p->x += p->fx * std::cos(p->fy) * dt;
            p->y += p->fx * std::sin(p->fy) * dt;
            p->z += p->fz * dt;
            // The ground is asked for only while the game is still in the level where the blast
            // began; after a change it counts as 0.
            double gh = g->level == at && at ? at->getHeight(p->x, p->y, p->z) : 0;
            if (p->z < gh) {
                // Set just above the ground and sent back at half speed: a fall of -0.2 becomes a
                // rise of 0.1.
                p->z = gh + 0.01;
                p->fz = -0.5 * p->fz;
            }
            p->fz -= 0.01 * dt;
            p->fx *= std::pow(0.95, dt);
            p->size *= std::pow(0.95, dt);
            p->r -= 0.01 * dt, p->g -= 0.01 * dt, p->b -= 0.01 * dt;
            // Fading starts only once a particle has shrunk below 0.1: a size of 0.6 takes about
            // 35 units of dt, 0.2 about 14.
            if (p->size < 0.1) {
                p->a -= 0.08 * dt;
                if (p->a <= 0) p->remove();
            }
            p = next;
        }
        return false;
    });
}

}  // namespace ent::s::fx
