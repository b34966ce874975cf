/*
 * Runs the sequence as small step functions queued on game->event, each returning true when its
 * part is over. construct waits 0.5 and calls setFx, which creates the bolts and starts
 * boltUpdater and glow side by side, with fade following later. They hand over through shared
 * fields: fade clears invoc, which ends glow, and sets the bolts to phase 2, which releases them;
 * boltUpdater takes an empty parts list as the sign to clear the lights and call getPower. setFx
 * must therefore fill parts before it starts boltUpdater.
 */
#include "ent/fx/IggritPower.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/PackPictures.h"
#include "ent/fx/FxParticles.h"
#include "ent/fx/GuardianPower.h"
#include "ent/fx/Pace.h"
#include "ent/fx/SpriteFx.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/WaitEvent.h"
#include "h3d/Vector.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/parts/Particles.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/Mesh.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Channel.h"
#include "logic/ScriptEntity.h"
#include "map/Level.h"
#include "map/ZLevel3d.h"
#include "map/fx/DeformShader.h"
#include "rt/Reflect.h"

namespace ent::fx {

namespace iggrit_power {
namespace {

constexpr double PI = 3.14159265358979323846;

// A sound of the sequence; a pack without it plays nothing.
rt::Ref<hxd::snd::Channel> sound(const char* path, Entity* on, bool loop = false) {
    return Sfx::playIfPresent(rt::String(path), on, 1.0, loop);
}

// Gives null both for an empty handle and for one that holds no entity, so callers need a single
// test.
Entity* entityOf(const rt::Ref<logic::ScriptEntity>& h) { return h && h->e ? h->e.get() : nullptr; }

double planar(const h3d::parts::Particle& p, double ox, double oy) { return std::hypot(p.x - ox, p.y - oy); }

void place(IggritPower::PPart& b, double r) {
    b.p->x = b.ox + r * std::cos(b.ang);
    b.p->y = b.oy + r * std::sin(b.ang);
}

}  // namespace
}  // namespace iggrit_power

QV_REFLECT(ent::fx::IggritPower, "ent.fx.IggritPower") {}

IggritPower::IggritPower() = default;
IggritPower::~IggritPower() = default;

void IggritPower::construct(rt::Ref<logic::ScriptEntity> a, rt::Ref<logic::ScriptEntity> g, rt::Callback<void()> end) {
    game = Game::inst.get();
    ally = std::move(a);
    invoc = std::move(g);
    onEnd = std::move(end);
    ray = 1.0;
    rt::Ref<IggritPower> self(this);
    game->event->wait(0.5, [self] { self->setFx(); });
}

// Deals evenly spaced angles out in random order, while the index sets delay and height: the bolt
// with i = 3 sets off 0.45 after the first and 1.2 above it.
void IggritPower::setFx() {
    using namespace iggrit_power;
    parts.clear();
    P = fxParticles(*game, "futur/fx/getPower/iggrit[ALPHA].png");
    std::vector<double> angles;
    for (int k = 0; k < BOLTS; k++) angles.push_back(2 * PI * k / BOLTS);
    for (int i = 0; i < BOLTS; i++) {
        // Drawing from the angles still left uses none twice. With ten left, a draw of 0.37 takes
        // index 3, which is 0.6π; the min keeps the index in range should the product round up to
        // the size.
        size_t at = std::min(size_t(hxd::Math::random() * double(angles.size())), angles.size() - 1);
        double a = angles[at];
        angles.erase(angles.begin() + long(at));
        newBolt(a, 0.15 * i, 0.4 * i);
    }
    chan = sound("sfxBank/powers/invoc_feu_boltTurn.wav", nullptr, true);
    boltUpdater();
    glow();
    rt::Ref<IggritPower> self(this);
    // After the wait the glow's amplitude climbs from 0.3 by 0.025 a step, so about 48 more steps
    // pass before it exceeds 1.5 and fade starts. glow reads A_ as it runs and brightens
    // meanwhile.
    game->event->wait(4, [self] {
        self->game->event->waitUntil([self](double dt) {
            self->A_ += 0.025 * dt;
            if (self->A_ <= 1.5) return false;
            sound("sfxBank/powers/invoc_feu_disappear.wav", entityOf(self->invoc));
            self->fade();
            return true;
        });
    });
}

// Puts the bolt in parts at once and leaves only its flight for after the delay; otherwise
// boltUpdater would find the list empty and end the sequence before a bolt had appeared. Without a
// guardian nothing is added, and that early end is what happens.
void IggritPower::newBolt(double ang, double delay, double rise) {
    Entity* g = iggrit_power::entityOf(invoc);
    if (!g) return;
    auto b = rt::create<PPart>();
    b->p = P->alloc();
    auto& s = *g->sprite;
    b->ox = s.x;
    b->oy = s.y;
    b->oz = s.get_z() + 1 + rise;
    // Each bolt takes the current radius and widens it for the next: 1.0, 1.1, up to 1.9 for the
    // tenth.
    b->ray = ray;
    ray += 0.1;
    b->ang = ang;
    b->size = 1.5;
    b->p->size = 0;
    b->p->x = b->ox;
    b->p->y = b->oy;
    b->p->z = b->oz;
    b->light = addMobileLight(b);
    activeLight(b->light);
    parts.push_back(b);
    rt::Ref<IggritPower> self(this);
    game->event->wait(delay, [self, b] {
        iggrit_power::sound("sfxBank/powers/invoc_feu_boltAppear.wav", iggrit_power::entityOf(self->invoc));
        // Flies the bolt out along a fixed angle, covering 15% of the remaining distance a step: a
        // ring at 1.0 is within 0.05 after about 19 steps. boltUpdater skips phase 0, so the two
        // never move the same bolt; setting phase 1 hands it over.
        self->game->event->waitUntil([self, b](double dt) {
            auto& p = *b->p;
            double d = iggrit_power::planar(p, b->ox, b->oy);
            iggrit_power::place(*b, d + (b->ray - d) * 0.15 * dt);
            p.size += (b->size - p.size) * 0.05 * dt;
            if (std::abs(b->ray - d) >= 0.05) return false;
            self->newFlash(b->p);
            b->flashed = true;
            b->phase = 1;
            double top = 0.15 + 0.05 * hxd::Math::random();
            self->game->event->waitUntil([b, top](double dt) {
                // The exact comparison works because min ends by storing top itself.
                if (b->sp == top) return true;
                b->sp = std::min(top, b->sp + 0.002 * dt);
                return false;
            });
            return true;
        });
    });
}

// Grows by a tenth of factor a step, so full size takes about ten steps whatever the factor. The
// alpha then falls by 0.1 a step while growth goes on, and the flash removes itself at about twice
// factor.
void IggritPower::newFlash(const rt::Ref<h3d::parts::Particle>& src, double factor) {
    rt::Ref<h3d::parts::Particle> f(P->alloc());
    f->x = src->x;
    f->y = src->y + 0.01;
    f->z = src->z;
    f->size = 0;
    f->r = f->g = f->b = f->a = 1;
    // A collapsed source has left its system: the flash stays where it last was.
    game->event->waitUntil([src, f, factor](double dt) {
        f->size += 0.1 * factor * dt;
        if (src->parts) {
            f->x = src->x;
            f->y = src->y + 0.01;
        }
        if (f->size > factor) {
            f->a -= 0.1 * dt;
            if (f->a < 0) {
                f->remove();
                return true;
            }
        }
        return false;
    });
}

// Once the bolt's particle has left its system, the light holds its last position and stays in the
// scene until remove takes all the lights out together.
rt::Ref<h3d::scene::PointLight> IggritPower::addMobileLight(const rt::Ref<PPart>& b) {
    auto l = fxPointLight(*game, b->p->x, b->p->y, b->p->z);
    lights.push_back(l);
    game->event->waitUntil([l, b](double) {
        if (!l->parent) return true;  // taken out: the follower ends with it
        if (b->p->parts) l->setPosition(b->p->x, b->p->y, b->p->z);
        return false;
    });
    return l;
}

void IggritPower::activeLight(const rt::Ref<h3d::scene::PointLight>& l) {
    game->event->waitUntil([l](double dt) {
        if (!l->parent) return true;
        auto c = l->get_color();
        c->x += (4 - c->x) * 0.05 * dt;
        c->y += (3 - c->y) * 0.05 * dt;
        c->z += (1 - c->z) * 0.05 * dt;
        return false;
    });
}

// Taking a light out clears its parent, which is what ends its follower and its colour easing on
// their next step.
void IggritPower::remove() {
    for (auto& l : lights) l->remove();
    lights.clear();
}

// The phase tests are separate ifs in rising order, so a bolt that has just been captured, or
// whose convergence has just run out, goes on into its new phase within the same step.
void IggritPower::boltUpdater() {
    rt::Ref<IggritPower> self(this);
    game->event->waitUntil([self](double dt) {
        auto& s = *self;
        if (s.parts.empty()) {
            s.remove();
            s.getPower();
            if (s.chan) s.chan->stop();
            return true;
        }
        // Loops over a copy: a collapsing bolt is erased from parts, and the copy keeps both the
        // loop and bp valid.
        auto list = s.parts;
        for (auto& bp : list) {
            auto& b = *bp;
            if (b.phase == 0) continue;
            auto& p = *b.p;
            double d = iggrit_power::planar(p, b.ox, b.oy);
            iggrit_power::place(b, d + (b.ray - d) * 0.05 * dt);
            p.size += (b.size - p.size) * 0.05 * dt;
            b.ang += b.sp * dt;
            if (b.phase == 2 && GuardianPower::inWindow(GuardianPower::normalise(b.ang))) {
                Entity* al = iggrit_power::entityOf(s.ally);
                if (al) {
                    b.ox = al->sprite->x;
                    b.oy = al->sprite->y;
                }
                // Radius and angle are worked out again from the particle's present place, so the
                // bolt does not jump when its orbit moves from the guardian to the ally. Without
                // an ally the old centre stays.
                b.ray = iggrit_power::planar(p, b.ox, b.oy);
                b.ang = std::atan2(p.y - b.oy, p.x - b.ox);
                // Turns the other way at 80% of the speed: 0.15 becomes -0.12, and phase 3 then
                // takes it further from zero by 0.001 a step.
                b.sp *= -0.8;
                // Subtracting oz here makes oz + dz the wanted height wherever the bolt started;
                // the tenth captured aims at 1.9 above the ally.
                b.dz = (al ? al->sprite->get_z() : b.oz) - b.oz + 0.1 + s.stack;
                s.stack += 0.2;
                b.lt = 100;
                b.phase = 3;
                s.captured.push_back(bp);
            }
            // Over its 100 steps the target radius shrinks to 0.995^100, about 61% of what it was
            // at capture.
            if (b.phase == 3) {
                b.ray *= std::pow(0.995, dt);
                p.z += (b.oz + b.dz - p.z) * 0.05 * dt;
                b.sp -= 0.001 * dt;
                b.lt -= dt;
                if (b.lt < 0) b.phase = 4;
            }
            if (b.phase == 4) {
                b.ray *= std::pow(0.9, dt);
                if (b.ray < 0.1) {
                    s.newFlash(b.p, 4.0);
                    p.remove();
                    std::erase(s.parts, bp);
                    iggrit_power::sound("sfxBank/powers/invoc_feu_boltAbsorb.wav", iggrit_power::entityOf(s.ally));
                }
            }
        }
        return false;
    });
}

void IggritPower::glow() {
    rt::Ref<IggritPower> self(this);
    // Shared because the state must outlive this call. The speed starts at 0 and grows by 0.001 a
    // step, so the pulses come ever faster.
    auto st = std::make_shared<std::array<double, 3>>(std::array<double, 3>{0, 0, 0});  // phase, speed, strength
    game->event->waitUntil([self, st](double dt) {
        Entity* g = iggrit_power::entityOf(self->invoc);
        if (!g) return true;
        auto& [phi, w, s] = *st;
        g->sprite->set_colorAdd(rt::create<h3d::Vector>(s, 0.25 * s, 0));
        s = self->A_ * std::abs(std::sin(phi));
        phi += w * dt;
        w += 0.001 * dt;
        return false;
    });
}

// From full alpha it takes about 11 steps of 0.1 to get below 0, by which time the scale is down
// to 0.97^11, about 72%. The flag in first keeps the burst to the first of these steps.
void IggritPower::fade() {
    rt::Ref<IggritPower> self(this);
    auto first = std::make_shared<bool>(true);
    game->event->waitUntil([self, first](double dt) {
        auto& s = *self;
        Entity* g = iggrit_power::entityOf(s.invoc);
        if (!g) return true;
        auto& sp = *g->sprite;
        if (sp.get_alpha() < 0) {
            g->remove();
            s.invoc = nullptr;
            for (auto& b : s.parts) b->phase = 2;
            return true;
        }
        if (*first) {
            *first = false;
            auto burst = rt::create<Sprite3d>(EntityKind::of(FxKind::FxVadidPower));
            burst->set_x(sp.x);
            burst->set_y(sp.y);
            burst->set_z(sp.get_z() + 2);
            burst->set_rotation(iggrit_power::PI / 4);
            Sprite::PlayOptions o;
            o.loop = false;
            rt::Ref<Sprite> keep = burst;
            o.onEnd = [keep] { endOnce(*keep); };
            burst->play(rt::String(""), o);
            s.playExplodeFx(*burst);
            // A model without an animation to play would stay for good: it goes at once.
            if (!playsModelAnim(*burst)) endOnce(*burst);
        }
        sp.set_blendMode(Sprite::BlendMode::Alpha);
        sp.set_alpha(sp.get_alpha() - 0.1 * dt);
        double k = std::pow(0.97, dt);
        sp.set_scaleX(sp.get_scaleX() * k);
        sp.set_scaleY(sp.get_scaleY() * k);
        if (auto* s3 = dynamic_cast<Sprite3d*>(&sp)) s3->set_scaleZ(s3->get_scaleZ() * k);
        return false;
    });
}

// Uses the particle's fx, fy and fz as horizontal speed, heading and vertical speed, not as a
// vector. The speed starts between 0.02 and 0.27, and about half the particles get 1.7 times that.
void IggritPower::playExplodeFx(Sprite& burst) {
    auto Q = fxParticles(*game, "futur/fx/menossp01/part01.png");
    if (auto* l3 = dynamic_cast<map::ZLevel3d*>(game->level.get()); l3 && l3->deform)
        Q->material->mainPass()->addShader(l3->deform);
    double bx = burst.x, by = burst.y, bz = burst.get_z();
    for (int i = 0; i < 150; i++) {
        auto* p = Q->alloc();
        double a = hxd::Math::random();
        p->fx = 0.02 + 0.25 * hxd::Math::random();
        p->fy = 2 * iggrit_power::PI * hxd::Math::random();
        p->fz = hxd::Math::srand(0.25);
        if (hxd::Math::random() < 0.5) p->fx *= 1.7;
        p->x = bx + 0.2 * a * std::cos(p->fy);
        p->y = by + 0.2 * a * std::sin(p->fy);
        p->z = bz + 0.5 * hxd::Math::random();
        p->size = 0.2 + 0.4 * hxd::Math::random();
    }
    // The update holds the Game and Q but not this object, so the burst can outlast the sequence.
    Game* g = game;
    // Ends with its last particle.
    game->event->waitUntil([Q, g](double dt) {
        for (auto* p = Q->head; p;) {
            auto* next = p->next;
            p->x += p->fx * std::cos(p->fy) * dt;
            p->y += p->fx * std::sin(p->fy) * dt;
            p->z += p->fz * dt;
            double ground = g->level ? g->level->getHeight(p->x, p->y, p->z) : 0.0;
            // A particle below the ground is lifted just above it and sent back up at half its
            // falling speed: -0.2 becomes 0.1.
            if (p->z < ground) {
                p->z = ground + 0.01;
                p->fz *= -0.5;
            }
            p->fz -= 0.01 * dt;
            double k = std::pow(0.97, dt);
            p->fx *= k;
            p->size *= k;
            p->r -= 0.01 * dt;
            p->g -= 0.01 * dt;
            p->b -= 0.01 * dt;
            // Losing 3% a step, the largest particles (0.6) need about 59 steps to get under 0.1,
            // and only then start to fade.
            if (p->size < 0.1) {
                p->a -= 0.08 * dt;
                if (p->a <= 0) p->remove();
            }
            p = next;
        }
        return Q->head == nullptr;
    });
}

void IggritPower::getPower() {
    Entity* al = iggrit_power::entityOf(ally);
    iggrit_power::sound("sfxBank/powers/powerUp.ogg", al);
    auto s = rt::create<Sprite3d>(modelKind("futur/fx/getPower/Model.FBX"));
    if (al) {
        s->set_x(al->sprite->x);
        s->set_y(al->sprite->y);
        s->set_z(al->sprite->get_z());
    }
    s->set_blendMode(Sprite::BlendMode::Add);
    auto stars = packTexture("futur/fx/getPower/stars_iggrit[ADD].jpg");
    auto circle = packTexture("futur/fx/getPower/circle_iggrit[ADD].jpg");
    // A mesh keeps the model's own texture when packTexture gives no replacement.
    for (auto* m : s->getMeshes()) {
        std::string n = m->name.utf8();
        if (n == "dirt01" || n == "dirt02")
            Sprite3d::initMaterial(*m->material, Sprite::BlendMode::Alpha);
        else if ((n.starts_with("star") || n.starts_with("Box")) && stars)
            m->material->set_texture(stars);
        else if (n.starts_with("circ") && circle)
            m->material->set_texture(circle);
    }
    rt::Ref<IggritPower> self(this);
    auto finish = [self, s] {
        auto me = self;  // the sprite's handler holding this may go with the sprite
        auto sprite = s;
        endOnce(*sprite);
        // onEnd is taken out of the object before it runs, because finish can be reached both from
        // the sprite's handler and from the direct call below.
        if (auto end = std::move(me->onEnd)) end();
    };
    Sprite::PlayOptions o;
    o.loop = false;
    o.onEnd = finish;
    s->play(rt::String(""), o);
    // A reception without an animation to play ends at once.
    if (!playsModelAnim(*s)) finish();
}

}  // namespace ent::fx
