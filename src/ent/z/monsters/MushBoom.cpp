/*
 * Drives a boss as a state machine: updateState picks the next state from the hero's distance and
 * the reload timer, and set_state starts its animation and queues the timed steps. An attack
 * throws three bombs late in its animation. A hurt turns into death or into a dive, during which
 * he cannot be hurt and which sends six widening rings of bursts before he returns to Aggro. The
 * queued steps of attack and dive can outlast their state, so they test it again before acting.
 * The script's "summon" is his entrance, and a death reports to the script at once but keeps the
 * body for four seconds.
 */
#include "ent/z/monsters/MushBoom.h"

#include <algorithm>
#include <cmath>

#include "ent/HeroApi.h"
#include "ent/PackPictures.h"
#include "ent/z/projectiles/MushShots.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "h2d/Anim.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::z::monsters {

QV_REFLECT(ent::z::monsters::MushBoom, "ent.z.monsters.MushBoom") {}

namespace mushboom_impl {
namespace {

void sound(Entity* on, const char* path) { Sfx::playIfPresent(rt::String(path), on); }

// A null weapon reads as 0 for any field, so its delays become immediate instead of failing.
double wnum(const rt::Ref<rt::Anon>& w, const char* f) { return w ? rt::getField(rt::Value(w), rt::String(f)).toFloat() : 0; }

// An empty loop leaves the choice to setAnimOptions; an explicit true or false is kept there.
Sprite::PlayOptions opts(std::optional<bool> loop, rt::Callback<void()> onEnd = nullptr) {
    Sprite::PlayOptions o;
    o.loop = loop;
    o.onEnd = std::move(onEnd);
    return o;
}

// The comparison is strict: with 20 frames it holds once the frame passes 16. It looks at
// whichever animation is playing.
bool pastEighty(Entity* e) { return e->sprite->get_currentFrame() > 0.8 * e->sprite->get_frameCount(); }

}  // namespace
}  // namespace mushboom_impl

namespace mi = mushboom_impl;

void MushBoom::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    setBoxes(-0.7, -1.4, 0.7, -0.1, -0.8, -2, 0.8, -0.1);
    set_wkind(WeaponKind::WDefault);
    sprite->set_shadowY(-3);
}

// The same weapon is built whatever the kind; k is just recorded. The reload, lateness and
// rootTime used by set_state are read from W.
void MushBoom::set_wkind(WeaponKind k) {
    W = weapon(8, 0, 180, 0.2, 0, 0);
    wkind = k;
}

void MushBoom::initC() {
    Mob::initC();
    // Set after the base call so that these values win over the ones it fills in. The current
    // speed is a separate field and needs its own assignment.
    C.speed = C.aggroSpeed = 0.022;
    speed = 0.022;
    C.aggroDist = 8;
}

void MushBoom::setAnimOptions(const rt::String& name, Sprite::PlayOptions& o) {
    Mob::setAnimOptions(name, o);
    // This tests whether a choice was made, not whether it is true. The dive leaves it empty for
    // "morph" and "unmorph", which must play once in the present era for their end handlers to
    // carry the dive on.
    if (o.loop) return;
    if (era() == RestrictTime::Present && (name == rt::String("morph") || name == rt::String("unmorph"))) o.loop = false;
}

bool MushBoom::canBeHit() { return state.kind == MobState::Special ? false : Mob::canBeHit(); }

// Repeats the test of canBeHit, so that a direct call cannot hurt him during the dive and start it
// again.
void MushBoom::hurt(Entity* attacker, const rt::Ref<rt::Anon>& w, const rt::Value& extra) {
    if (state.kind == MobState::Special) return;
    Mob::hurt(attacker, w, extra);
}

// Sight is distance alone, with the limit included; walls are not considered. A locked or dead
// hero counts as unseen.
bool MushBoom::canSeeHero(double dist) {
    if (!game || !game->hero || !game->heroApi) return false;
    if (game->heroApi->isLocked() || game->heroApi->isDead()) return false;
    return getDistTo(game->hero.get()) <= dist;
}

// The flashes come faster and faster towards 2 s, when summon makes him appear: k = 1 gives 0, k =
// 2 gives 0.3, k = 3 gives 0.555 and k = 40 about 1.996.
double MushBoom::flashDelay(int k) { return 2 - 2 * std::pow(0.85, k - 1); }

// Each angle builds on the one before, so d1 shifts the third as well. With a = 0, d1 = 0.5 and d2
// = -0.5 they are 0, 2.59 and 4.19. Shifts of at most 0.5 keep any two bombs more than 1 radian
// apart.
void MushBoom::volleyAngles(double a, double d1, double d2, double out[3]) {
    out[0] = a;
    out[1] = out[0] + 2 * M_PI / 3 + d1;
    out[2] = out[1] + 2 * M_PI / 3 + d2;
}

void MushBoom::updateState(double dt) {
    // With no hero the distance is huge, so he stays in Stand or falls back to it.
    double d = game && game->hero ? getDistTo(game->hero.get()) : 1e9;
    switch (state.kind) {
        case MobState::Stand:
            if (d <= C.aggroDist) set_state(MobState::Aggro);
            return;
        case MobState::Patrol:
            updateAggro(dt);
            if (d > 8)
                set_state(MobState::Stand);
            else if (attackDelay < 0)
                set_state(MobState::Attack);
            else if (patrolTime < 0)
                set_state(MobState::Aggro);
            return;
        case MobState::Aggro: {
            bool dead = game && game->heroApi && game->heroApi->isDead();
            // He wakes at 8 but gives up from Aggro beyond 12, so a hero at the edge does not make
            // him flicker between the two. Patrol gives up at 8 already.
            if (d > 1.5 * 8)
                set_state(MobState::Stand);
            else if (attackDelay < 0)
                set_state(MobState::Attack);
            else if (!dead && chance(0.05))
                set_state(MobState::Patrol);
            return;
        }
        case MobState::Dead:
            // The death animation speeds up by 0.8% a step, which doubles its speed in about 87
            // steps.
            sprite->set_currentSpeed(sprite->get_currentSpeed() * std::pow(1.008, dt));
            return;
        // Attack and Special are left by the callbacks queued in set_state, not from here.
        default: return;
    }
}

void MushBoom::set_state(const MobState& s) {
    // Asking for the state he is already in does nothing, so animations and timers are not
    // restarted.
    if (s.same(state)) return;
    rt::Ref<MushBoom> self(this);
    switch (s.kind) {
        case MobState::Stand:
        case MobState::Aggro: play(rt::String("move")); break;
        case MobState::Attack: {
            // The reload starts with the decision to attack, not with the throw, so it also covers
            // the lateness and the animation.
            attackDelay = mi::wnum(W, "reload");
            double rootTime = mi::wnum(W, "rootTime");
            event->wait(mi::wnum(W, "lateness"), [self, rootTime] {
                MushBoom& m = *self;
                if (m.state.kind == MobState::Dead) return;
                mi::sound(&m, "sfxBank/mobs/mushboss_attack.wav");
                m.play(rt::String("attack"), mi::opts(false, [self, rootTime] {
                           self->play(rt::String("move"));
                           self->event->wait(rootTime, [self] {
                               if (self->state.kind != MobState::Dead) self->set_state(MobState::Aggro);
                           });
                       }));
                // The volley's direction is random, not aimed at the hero.
                double a = hxd::Math::random() * 2 * M_PI;
                // The throw waits for the animation to pass 80%, then returns true so that it
                // happens once.
                m.event->waitUntil([self, a](double) {
                    MushBoom& b = *self;
                    if (b.state.kind == MobState::Dead) return true;
                    if (!mi::pastEighty(&b)) return false;
                    mi::sound(&b, "sfxBank/mobs/mushboss_throw_balls.wav");
                    double angles[3];
                    double d1 = hxd::Math::srand(1) * 0.5, d2 = hxd::Math::srand(1) * 0.5;
                    volleyAngles(a, d1, d2, angles);
                    for (double an : angles)
                        rt::create<projectiles::MushBomb>(rt::Ref<Entity>(self), b.sprite->x, b.sprite->y, an);
                    return true;
                });
            });
            break;
        }
        case MobState::Hurt:
            // The hurt reaction is the dive, or the death.
            state = s;
            // The nested call sets the final state, so this case must return: going on to the
            // assignment at the end would put Hurt back.
            set_state(life < 1 ? MobState::Dead : MobState::Special);
            return;
        case MobState::Special: {
            // The state is set before any animation starts, since canBeHit, hurt and the callbacks
            // below all go by it.
            state = s;
            moveLock = false;
            attackDelay = mi::wnum(W, "reload");
            // The dive is a chain of animations, "death", "morph", "unmorph", each started by the
            // end of the one before. It stops if he leaves Special; otherwise the last one brings
            // back Aggro.
            play(rt::String("death"), mi::opts(false, [self] {
                     MushBoom& m = *self;
                     if (m.state.kind != MobState::Special) return;
                     mi::sound(&m, "sfxBank/mobs/mushboss_jump.wav");
                     m.play(rt::String("morph"), mi::opts(std::nullopt, [self] {
                                if (self->state.kind != MobState::Special) return;
                                self->play(rt::String("unmorph"), mi::opts(std::nullopt, [self] {
                                               if (self->state.kind == MobState::Special) self->set_state(MobState::Aggro);
                                           }));
                            }));
                     m.event->waitUntil([self](double) {
                         MushBoom& b = *self;
                         if (b.state.kind != MobState::Special) return true;
                         // The name is tested too, because a late frame of another animation must
                         // not set off the rings.
                         if (b.sprite->get_currentAnim() != rt::String("morph") || !mi::pastEighty(&b)) return false;
                         if (b.game && b.game->scroll) b.game->scroll->shake(rt::Ref<Entity>(self), 3, 0.5);
                         double a = hxd::Math::random() * 2 * M_PI;
                         // All six rings share one start angle, so their bursts line up in eight
                         // spokes. They leave a quarter second apart, the last at 1.25 s.
                         for (int i = 0; i < 6; i++) b.event->wait(i * 0.25, [self, i, a] { self->ringWave(i, a); });
                         return true;
                     });
                 }));
            return;
        }
        case MobState::Dead:
            state = s;
            moveLock = true;
            play(rt::String("death"), mi::opts(false));
            deathChain();
            return;
        default: return Mob::set_state(s);
    }
    state = s;
}

// Ring i has radius i + 1 and a burst every 45 degrees around where he is now. With a = 0, i = 2
// and k = 2 the burst is 3 tiles along y from him.
void MushBoom::ringWave(int i, double a) {
    rt::Ref<Entity> owner(this);
    for (int k = 0; k < 8; k++) {
        double t = a + k * M_PI / 4;
        rt::create<projectiles::MushBurst>(owner, sprite->x + std::cos(t) * (i + 1), sprite->y + std::sin(t) * (i + 1));
    }
}

void MushBoom::deathChain() {
    // The script hears of the death at once and only once; the body goes 4 s later.
    if (onDieEvent) {
        auto h = onDieEvent;
        // The handler is swapped for an empty one before it is called, so a later use of the
        // field, even from inside the handler, does not run it again.
        onDieEvent = [](rt::Callback<void()>) {};
        h([] {});
    }
    rt::Ref<MushBoom> self(this);
    // The base version is named outright so that the call goes past any override and straight to
    // the removal.
    event->wait(4, [self] { self->Mob::die(); });
    event->wait(2.5, [self] {
        MushBoom& m = *self;
        if (!m.game) return;
        // These are queued on the game's events, not his own: the last is due at 2.5 + 1.8 = 4.3
        // s, after the body goes at 4 s. The captured reference keeps him alive until then.
        for (int i = 0; i < 10; i++)
            m.game->event->wait(i * 0.2, [self] {
                MushBoom& b = *self;
                mi::sound(&b, "sfxBank/mobs/mushboss_energy.wav");
                // Drawn one by one, the last argument's first: a call's arguments have no set order.
                double a = hxd::Math::srand(1) * M_PI, dy = hxd::Math::srand(1), dx = hxd::Math::srand(1);
                rt::create<projectiles::MushEnergy>(rt::Ref<Entity>(self), b.sprite->x + dx, b.sprite->y - 2 + dy, a);
            });
    });
    // The random part is shorter than the 0.3 s spacing, so the six explosions stay in order; the
    // last comes between 1.5 and 1.7 s.
    for (int i = 0; i < 6; i++) event->wait(i * 0.3 + hxd::Math::random() * 0.2, [self] { self->explosionFx(); });
}

void MushBoom::explosionFx() {
    if (game && game->scroll) game->scroll->shake(rt::Ref<Entity>(this), 1, 0.5);
    mi::sound(this, "sfxBank/mobs/mushboss_explode.wav");
    auto t = packTile("present/fx/bossExplosion.png");
    // The shake and the sound have already happened, so a missing picture or level costs the
    // animation alone.
    if (!t || !game || !game->level || !game->level->root2d) return;
    auto frames = t->split(6);
    for (auto& f : frames) {
        // Each frame is shifted by half its size, so the position set below is the explosion's
        // centre.
        f->dx -= f->width / 2;
        f->dy -= f->height / 2;
    }
    auto a = rt::create<h2d::Anim>(frames, 15.0);
    a->loop = false;
    a->setScale(0.8);
    // Drawn one by one, the last argument's first: a call's arguments have no set order.
    double dy = 2 * hxd::Math::random(), dx = hxd::Math::srand(0.8);
    a->setPos((sprite->x + dx) * 16, (sprite->y - 0.5 - dy) * 16);
    // Hidden at its end and taken off the scene on the game's next update: the handler holds the
    // animation by a plain pointer and does not free it while it runs.
    h2d::Anim* raw = a.get();
    Game* g = game;
    a->onAnimEnd = [raw, g] {
        raw->visible = false;
        rt::Ref<h2d::Anim> keep(raw);
        g->event->wait(0, [keep] {
            keep->onAnimEnd = nullptr;
            keep->remove();
        });
    };
    game->level->root2d->add(a, Const::LAYER_HERO + 1);
}

void MushBoom::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    // Returning the base call hands onEnd on to it; for "summon" only the entrance below calls it.
    if (name != rt::String("summon")) return Mob::scriptSpecial(name, args, std::move(onEnd));
    summon(std::move(onEnd));
}

void MushBoom::summon(rt::Callback<void()> onEnd) {
    rt::Ref<MushBoom> self(this);
    auto light = packTile("present/fx/boltLight.png");
    // A missing picture skips the flashes but not the entrance, so onEnd is still reached.
    if (light) {
        light = light->sub(0, 0, light->width, light->height, light->dx - 32, light->dy - 32);
        for (int k = 1; k <= 40; k++)
            event->wait(flashDelay(k), [self, light] {
                MushBoom& m = *self;
                if (!m.game || !m.game->level || !m.game->level->root2d) return;
                double cs = m.game->level->cellSize;
                auto f = rt::create<h2d::Anim>(std::vector<rt::Ref<h2d::Tile>>{light}, 15.0);
                f->blendMode = h2d::BlendMode::Add;
                f->setScale(0);
                // Drawn one by one, the last argument's first: a call's arguments have no set order.
                double dy = hxd::Math::srand(1), dx = hxd::Math::srand(1);
                f->setPos((m.sprite->x + dx) * cs, (m.sprite->y - 1.5 + dy) * cs);
                m.game->level->root2d->add(f, Const::LAYER_HERO + 1);
                auto t = makeCell(0.0);
                m.game->event->waitUntil([f, t](double dt) {
                    double s = std::sin(t->value) + 0.2;
                    f->setScale(s);
                    t->value += 0.15 * dt;
                    // Growth starts at scale 0.2 and passes 1 after about 7 steps, which starts
                    // the fade. The alpha test keeps it going when the sine brings the scale below
                    // 1 again.
                    if (s > 1 || f->alpha != 1) f->alpha -= 0.1 * dt;
                    if (f->alpha >= 0) return false;
                    f->remove();
                    return true;
                });
            });
    }
    // He is shrunk to nothing at once, so he stays unseen for the two seconds of flashes, and is
    // tinted white for when he grows.
    sprite->set_scaleX(0);
    sprite->set_scaleY(0);
    sprite->set_colorAdd(rt::create<h3d::Vector>(1, 1, 1, 0));
    auto c = makeCell(1.0);
    event->wait(2, [self, c, onEnd] {
        MushBoom& m = *self;
        m.event->waitUntil([self](double dt) {
            Sprite& s = *self->sprite;
            s.set_scaleX(std::min(s.get_scaleX() + 0.1 * dt, 1.0));
            // Height waits until the width passes a quarter, so he first shows as a thin line,
            // then shoots up. Capping both at 1 is what lets the exact comparison below end the
            // wait.
            if (s.get_scaleX() > 0.25) s.set_scaleY(std::min(s.get_scaleY() + 0.25 * dt, 1.0));
            return s.get_scaleX() == 1 && s.get_scaleY() == 1;
        });
        m.event->wait(0.3, [self, c, onEnd] {
            MushBoom& b = *self;
            if (b.game && b.game->scroll) b.game->scroll->shake(rt::Ref<Entity>(self), 2, 2);
            b.event->waitUntil([self, c, onEnd](double dt) {
                // The white fades over about 20 steps. The floor makes it end at exactly 0, where
                // the tint is removed and the script goes on.
                c->value = std::max(0.0, c->value - 0.05 * dt);
                self->sprite->set_colorAdd(rt::create<h3d::Vector>(c->value, c->value, c->value, 0));
                if (c->value > 0) return false;
                self->sprite->set_colorAdd(nullptr);
                if (onEnd) onEnd();
                return true;
            });
        });
    });
}

}  // namespace ent::z::monsters
