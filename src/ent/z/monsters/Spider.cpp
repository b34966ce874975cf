/*
 * Runs a spider that patrols, leaps, chases the hero and shoots webs at him, with a separate
 * behaviour in the level "Catacombs". There `construct` hangs it at `THREAD_TOP` in the state
 * `Fall`; `updateState` lowers it to `patrolZ`, then `Stand` drops it to the ground, from where it
 * patrols without looking for the hero. `update` stretches or shrinks the thread `yarn` to match.
 * Elsewhere, `updateState` picks the next state and `set_state` starts it, while an attack or a
 * leap goes on through animation and event callbacks.
 */
#include "ent/z/monsters/Spider.h"

#include <cmath>

#include "ent/HeroApi.h"
#include "ent/fx/SpriteFx.h"
#include "ent/z/monsters/Spirits.h"
#include "ent/z/projectiles/MonsterShots.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "h2d/col/Bounds.h"
#include "h3d/col/Bounds.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::z::monsters {

QV_REFLECT(ent::z::monsters::Spider, "ent.z.monsters.Spider") {
    b.field("isCatacombs", &Spider::isCatacombs);
    b.field("yarnHeight", &Spider::yarnHeight);
    b.field("patrolZ", &Spider::patrolZ);
    b.field("zAcc", &Spider::zAcc);
    b.method("attack", &Spider::attack);
}

namespace spider_impl {
namespace {

double ground(Mob* m) {
    return m->game && m->game->level ? m->game->level->getHeight(m->sprite->x, m->sprite->y, m->sprite->get_z()) : 0.0;
}

// Reads a number of the weapon object by its field name, so the strings used in `attack` must
// match the names the weapon carries.
double wnum(Mob* m, const char* f) { return rt::getField(rt::Value(m->W), rt::String(f)).toFloat(); }

}  // namespace
}  // namespace spider_impl

using namespace spider_impl;

void Spider::construct(const rt::String& k, double x, double y) {
    isCatacombs = false;
    patrolZ = zAcc = yarnHeight = 0;
    Mob::construct(k, x, y);
    switch (era()) {
        case RestrictTime::Past: setBoxes(-0.3, -0.5, 0.4, 0, -0.25, -0.4, 0.25, 0); break;
        case RestrictTime::Futur: setBoxes(-0.4, -0.4, 0.4, 0.4, -0.4, -0.4, 0.4, 0.4); break;
        default: initBounds(0.6, 0.5, 0.7, 0.5); break;
    }
    set_wkind(WeaponKind::WDefault);
    if (!game || !game->level || game->level->id() != rt::String("Catacombs")) return;
    isCatacombs = true;
    // Replaces the walking speed of the era, 0.02 to 0.03, for this level only.
    C.speed = speed = 0.12;
    // One of four quarter turns: a draw of 0.6 gives 2.4, cut to 2, hence half a turn.
    // `setRandomDir` then adds or takes off a quarter, which keeps the heading on the four axes.
    targetRotation = int(hxd::Math::random() * 4) % 4 * M_PI / 2;
    sprite->setScale(0.8);
    if (is3D) {
        yarn = rt::create<Sprite3d>(ent::fx::modelKind("futur/monsters/Spider/spideryarn01.FBX"));
        yarn->set_x(sprite->x);
        yarn->set_y(sprite->y);
        yarn->set_z(THREAD_TOP);
        // Measured before the thread is stretched, as `threadScale` divides by this height.
        // Without bounds it is 0, which that method handles apart.
        auto b = yarn->getBounds();
        yarnHeight = b ? b->zMax - b->zMin : 0;
        yarn->set_scaleX(0.3);
    }
    // The height where `Fall` ends, 1.5 above the ground. The ground is looked up before the
    // sprite moves to `THREAD_TOP`, since the lookup depends on the sprite's height.
    patrolZ = ground(this) + 1.5;
    sprite->set_z(THREAD_TOP);
    set_state(MobState::Fall);
    if (yarn) yarn->set_scaleZ(threadScale());
}

double Spider::threadScale() const {
    // A model without height cannot be stretched: it keeps its scale.
    if (yarnHeight == 0) return yarn ? yarn->get_scaleZ() : 1;
    double boxH = collideBounds->yMax - collideBounds->yMin;
    // The thread spans from `THREAD_TOP` down to the top of the spider's box. With a box 0.5 high,
    // a sprite 4.5 below `THREAD_TOP` and a model 2 high, the span is 4 and the scale 2.
    return -(sprite->get_z() + boxH - THREAD_TOP) / yarnHeight;
}

void Spider::initC() {
    Mob::initC();
    switch (era()) {
        case RestrictTime::Past:
            C.speed = 0.02;
            C.aggroDist = 3;
            break;
        case RestrictTime::Present: C.speed = 0.026; break;
        default: C.speed = 0.03; break;
    }
    C.aggroSpeed = 1.2 * C.speed;
    speed = C.speed;
}

void Spider::set_wkind(WeaponKind k) {
    if (k != WeaponKind::WDefault) unsupportedWeapon(k);
    RestrictTime e = era();
    // The reach is longest in the past and the push weakest there: 6 and 0.16, against 4 and 0.25
    // in the future.
    double range = e == RestrictTime::Past ? 6 : e == RestrictTime::Present ? 3.5 : 4;
    double push = e == RestrictTime::Past ? 0.16 : e == RestrictTime::Present ? 0.2 : 0.25;
    W = weapon(range, 0.3 * M_PI, 100, push, 0, 0.1);
    wkind = k;
}

// `Jump` begins with the "attack0" animation, so the spider cannot be hit during that wind-up
// either.
bool Spider::canBeHit() { return state.kind != MobState::Jump && Mob::canBeHit(); }

void Spider::hurt(Entity* attacker, const rt::Ref<rt::Anon>& w, const rt::Value&) {
    rt::Ref<Spider> self(this);
    // In the catacombs a blow leads back to `Patrol`, as `Aggro` would start a chase that the
    // spider otherwise does not begin there.
    hurtThen(attacker, w, [self] { self->set_state(self->isCatacombs ? MobState::Patrol : MobState::Aggro); });
}

void Spider::setRandomDir() {
    if (!isCatacombs) return Mob::setRandomDir();
    targetRotation += hxd::Math::random() < 0.5 ? M_PI / 2 : -M_PI / 2;
}

void Spider::remove() {
    // The thread is a sprite of its own and has to be removed with the spider; clearing the
    // reference also stops `update` from scaling it.
    if (yarn) yarn->remove();
    yarn = nullptr;
    FighterBase::remove();
}

// The attack is a chain: wait "lateness", play "attack0", play "attack" and release the web during
// it, stand for "rootTime", then return to `Aggro`. The state stays `Attack` meanwhile unless
// something else changes it, since `updateState` has no case for it.
void Spider::attack() {
    attackDelay = wnum(this, "reload");
    if (game && game->hero) orientTo(game->hero.get());
    play(rt::String("stand"));
    rt::Ref<Spider> self(this);
    double rootTime = wnum(this, "rootTime");
    event->wait(wnum(this, "lateness"), [self, rootTime] {
        Sprite::PlayOptions o0;
        o0.loop = false;
        o0.onEnd = [self, rootTime] {
            sound(self.get(), "sfxBank/mobs/default_attack.wav");
            Sprite::PlayOptions o;
            o.loop = false;
            o.onEnd = [self, rootTime] {
                self->play(rt::String("stand"));
                self->event->wait(rootTime, [self] {
                    // The spider may have been wounded or killed during the wait, and neither
                    // state may be overwritten.
                    if (self->state.kind != MobState::Dead && self->state.kind != MobState::Hurt)
                        self->set_state(MobState::Aggro);
                });
            };
            self->play(rt::String("attack"), o);
            self->event->waitUntil([self](double) {
                Game* g = self->game;
                if (g && g->heroApi && g->heroApi->isDead()) return true;
                // The web leaves once a fifth of "attack" has played: with 10 frames, as soon as
                // the frame passes 2. If the hero is dead by then, the callback ends without a
                // shot.
                if (self->sprite->get_currentFrame() <= 0.2 * self->sprite->get_frameCount()) return false;
                rt::create<projectiles::SpiderWeb>(rt::Ref<Entity>(self), self->sprite->x, self->sprite->y);
                return true;
            });
        };
        self->play(rt::String("attack0"), o0);
    });
}

void Spider::set_state(const MobState& s) {
    switch (s.kind) {
        case MobState::Stand:
            // A spider still hanging above the ground in the catacombs keeps its current animation
            // while it drops.
            if (!(isCatacombs && sprite->get_z() != ground(this))) play(rt::String("stand"));
            break;
        case MobState::Attack:
            state = s;
            attack();
            break;
        case MobState::Jump: {
            if (intoScreen()) sound(this, "sfxBank/mobs/default_jump.wav");
            rt::Ref<Spider> self(this);
            Sprite::PlayOptions o;
            o.loop = false;
            o.onEnd = [self] {
                self->play(rt::String("stand"));
                int32_t d = self->sprite->dir;
                double sx = ((d % 4) - 1) * 0.08, sy = (d / 4 - 1) * 0.08;
                auto p = makeCell<double>(0);
                self->event->waitUntil([self, sx, sy, p](double dt) {
                    self->move(sx * dt, sy * dt);
                    // The leap is half a sine wave, 0.8 high at its middle. The phase grows by
                    // 0.15 per unit and passes pi after 21 units at dt 1; the height is then set
                    // to 0 because the last sample need not fall there.
                    self->sprite->set_z(0.8 * std::sin(p->value));
                    p->value += 0.15 * dt;
                    if (p->value <= M_PI) return false;
                    self->sprite->set_z(0);
                    self->set_state(MobState::Stand);
                    return true;
                });
            };
            play(rt::String("attack0"), o);
            break;
        }
        case MobState::Fall: play(rt::String("stance")); break;
        default: return Mob::set_state(s);
    }
    state = s;
}

void Spider::updateState(double dt) {
    switch (state.kind) {
        case MobState::Stand:
            if (isCatacombs) {
                double g = ground(this);
                if (sprite->get_z() > g) {
                    // The drop speeds up by 0.025 per unit. At dt 1 the first step moves nothing,
                    // the second 0.025, and a fall from 1.5 lands on the twelfth.
                    double z = sprite->get_z() - zAcc * dt;
                    zAcc += 0.025 * dt;
                    if (g > z) {
                        rt::Ref<Spider> self(this);
                        Sprite::PlayOptions o;
                        o.loop = false;
                        o.onEnd = [self] { self->play(rt::String("stand")); };
                        play(rt::String("hitground"), o);
                        // Set exactly to the ground, so that the next update takes the patrol
                        // branch instead of falling again.
                        z = g;
                    }
                    sprite->set_z(z);
                } else if (chance(0.02)) {
                    set_state(MobState::Patrol);
                }
            } else if (canSeeHero(C.aggroDist)) {
                set_state(MobState::Aggro);
            } else if (chance(0.02)) {
                set_state(MobState::Patrol);
            }
            break;
        case MobState::Patrol:
            updatePos(dt);
            // The order gives priority to seeing the hero, then to the end of the patrol, then to
            // a leap, with one change at most per update.
            if (!isCatacombs && canSeeHero(C.aggroDist))
                set_state(MobState::Aggro);
            else if (patrolTime < 0)
                set_state(MobState::Stand);
            else if (!isCatacombs && chance(0.01))
                set_state(MobState::Jump);
            if (isCatacombs) sprite->set_currentSpeed(4);
            break;
        case MobState::Aggro:
            if (canAttack())
                set_state(MobState::Attack);
            else if (canSeeHero(1.5 * C.aggroDist)) {
                if (chance(0.01))
                    set_state(MobState::Jump);
                else
                    updateAggro(dt);
            } else
                set_state(MobState::Stand);
            break;
        case MobState::Fall: {
            double z = sprite->get_z(), gap = patrolZ - z;
            if (std::abs(gap) < 0.3)
                set_state(MobState::Stand);
            else
                sprite->set_z(z + dt * (gap < 2 ? 0.05 * gap : 0.1));
            break;
        }
        default: break;
    }
}

void Spider::update(double dt) {
    Mob::update(dt);
    if (!isCatacombs || !yarn || isRemoved()) return;
    if (state.kind == MobState::Fall)
        yarn->set_scaleZ(threadScale());
    else
        yarn->set_scaleZ(yarn->get_scaleZ() * std::pow(0.9, dt));
}

}  // namespace ent::z::monsters
