/*
 * Places, moves and retires the forest creatures, whose bounds, solidity and motion depend on the
 * value of `era`. The subclasses build on `SMob::construct`, which sets `posId` and then calls the
 * virtual `checkKilled`, so they must test `isRemoved` before they go on. Deaths flow back through
 * `die` and `saveDie` into the killed lists, keyed by that same id. A runner then drives itself:
 * `update` hops and moves it along one trigger, and `nextPatrol` hands it to the next one at the
 * edge.
 */
#include "ent/z/sylves/SMob.h"

#include <algorithm>
#include <cmath>

#include "game/Action.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "h3d/mat/Texture.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "game/State.h"
#include "h2d/col/Bounds.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::z::sylves {

QV_REFLECT(ent::z::sylves::SMob, "ent.z.sylves.SMob") {
    b.field("posId", &SMob::posId);
    b.field("persist", &SMob::persist);
    b.method("saveDie", &SMob::saveDie);
}
QV_REFLECT(ent::z::sylves::SRunner, "ent.z.sylves.SRunner") {
    b.field("time", &SRunner::time);
    b.method("nextPatrol", &SRunner::nextPatrol);
}
QV_REFLECT(ent::z::sylves::SBlocker, "ent.z.sylves.SBlocker") {}

namespace smob_impl {
namespace {

bool smobContains(const std::vector<int32_t>& v, int32_t id) { return std::find(v.begin(), v.end(), id) != v.end(); }

// The sprite direction of a patrol trigger's `Direction` value (0 when it has none).
int32_t dirOf(const rt::Value& d) {
    auto v = d.as<rt::EnumValue>();
    // An index alone would be ambiguous: the same number in another enum would pass for a
    // direction, so the enum's identity is checked first.
    if (!v || v->info != &rt::EnumLink<Direction>::info()) return 0;
    switch (Direction(v->index)) {
        case Direction::Left: return 4;
        case Direction::Right: return 6;
        case Direction::Up: return 1;
        case Direction::Down: return 9;
    }
    return 0;
}

}  // namespace
}  // namespace smob_impl

using namespace smob_impl;

// ---- SMob

void SMob::construct(const rt::String& k, double x, double y) {
    persist = true;
    Mob::construct(k, x, y);
    // Taken from the creation point, so later moves don't change it: (12.5, 30.5) gives 12 + 1024
    // * 30 = 30732. It must be set before `checkKilled`, which looks it up.
    posId = positionId(x, y);
    checkKilled();
}

Entity* SMob::heroEntity() const { return game && game->hero ? game->hero.get() : nullptr; }

bool SMob::isPower(Entity* e, const char* name) {
    return e && e->kind.tag == EntityKind::EPowerDamage && e->kind.name == rt::String(name);
}

void SMob::hitBlock() { sound(heroEntity(), "sfxBank/fight/hit_block.wav"); }

void SMob::checkKilled() {
    if (game && game->sylvesState && smobContains(game->sylvesState->killed, posId)) remove();
}

void SMob::saveDie() {
    if (!game || !game->sylvesState) return;
    auto& killed = game->sylvesState->killed;
    // A repeated death at the same id stops here, before either list is touched.
    if (smobContains(killed, posId)) return;
    killed.push_back(posId);
    // `construct` sets `persist` to true, so a creature whose death should last only for the visit
    // has to clear it afterwards.
    if (persist && game->state && game->state->sylves) game->state->sylves->killed.push_back(posId);
}

void SMob::die() {
    Mob::die();
    saveDie();
}

void SMob::setModelRay(Entity& e, double ray) {
    if (auto* s3 = dynamic_cast<Sprite3d*>(e.sprite.get())) s3->ray = ray;
}

void SMob::setModelTexture(Entity& e, const rt::String& path) {
    auto* s3 = dynamic_cast<Sprite3d*>(e.sprite.get());
    auto loader = hxd::Res::get_loader();
    if (path.empty() || !s3 || !s3->obj || !loader || !loader->exists(path)) return;
    if (auto t = Sprite3d::loadTexture(rt::String(""), path)) s3->setTexture(t);
}

// ---- SRunner

void SRunner::construct(const rt::String& k, double x, double y) {
    time = 0;
    SMob::construct(k, x, y);
    if (isRemoved()) return;
    RestrictTime e = era();
    // Moves the sprite after `posId` was taken, so the id still refers to the original row.
    if (e == RestrictTime::Futur) sprite->set_y(sprite->y - 1);
    if (e == RestrictTime::Past) {
        initBounds(1, 1, 1, 1);
        sprite->setShadow(14, 6);
        sprite->set_shadowY(-2);
    } else {
        initBounds(2.98, 2.98, 2.98, 2.98, e == RestrictTime::Futur);
        set_isCollide(true);
    }
    targetRotation = M_PI / 2;
    set_rotation(M_PI / 2);
    if (is3D) {
        setModelRay(*this);
        sprite->setScale(1.5);
        play(rt::String("sleep"));
    }
    // No trigger is taken here in Futur, and while `patrol` is null `update` returns before the
    // movement.
    if (e != RestrictTime::Futur) nextPatrol();
}

void SRunner::nextPatrol() {
    if (!game || !game->level) return;
    // The sprite's y is the body's bottom edge, so the probe is raised by half the body's height:
    // a large runner at y 13 looks at 11.5.
    double px = sprite->x, py = sprite->y - (era() == RestrictTime::Past ? 0.5 : 1.5);
    rt::Ref<map::Trigger> found;
    // The current trigger is skipped, otherwise a runner at its edge would find the same one
    // again. Among several hits the first in the level's order wins.
    for (auto& t : game->level->triggers)
        if (t->hit(px, py) && t != patrol) {
            found = t;
            break;
        }
    if (!found) return;
    // Stored before the action test, so a trigger with another action is still followed to its
    // edge, in the direction the runner already had.
    patrol = found;
    if (!found->is(Action::Patrol)) return;
    int32_t d = dirOf(found->param(0));
    if (d == 0) return;
    sprite->set_dir(d);
    // d % 4 - 1 is the x step and d / 4 - 1 the y step: code 9 gives (0, 1) and the angle pi / 2,
    // code 4 gives (-1, 0) and pi.
    targetRotation = std::atan2(double(d / 4 - 1), double(d % 4 - 1));
    set_rotation(targetRotation);
}

void SRunner::update(double dt) {
    Mob::update(dt);
    if (isRemoved()) return;
    double prev = std::sin(time * 0.1);
    time += dt;
    RestrictTime e = era();
    double ff = get_freezeFactor();
    if (e != RestrictTime::Futur) {
        if (ff == 1) {
            if (e == RestrictTime::Present) initBounds(2.98, 2.98, 2.98, 2.98);
            sprite->set_z(std::abs(std::sin(time * 0.1) * 0.5));
            // The height is half the sine's absolute value, so a change of sign marks a landing,
            // about every 31.4 units of time, and starts the one-shot animation again.
            if (prev * std::sin(time * 0.1) < 0) {
                Sprite::PlayOptions o;
                o.loop = false;
                o.speed = 1.3;
                play(rt::String("move"), o);
            }
        } else {
            // Frozen: the hop sinks to the ground and resumes from the height it has reached.
            double z = sprite->get_z() * std::pow(0.95, game ? game->dt : dt);
            sprite->set_z(z);
            // Inverts the height formula so the thawed hop continues without a jump: z 0.25 gives
            // asin(0.5) * 10 = 5.24. The cap keeps asin in its domain when z is above 0.5.
            time = std::asin(std::min(1.0, 2 * z)) * 10;
            if (e == RestrictTime::Present) initBounds(3.98, 3.98, 2.98, 2.98);
        }
    }
    if (e == RestrictTime::Past && state.kind == MobState::Stand && game && game->hero &&
        getDistTo(game->hero.get()) < 3)
        set_state(MobState::Patrol);
    if (!patrol || ff != 1) return;
    int32_t d = sprite->dir;
    double dx = d % 4 - 1, dy = d / 4 - 1;
    // Keeps the old trigger alive, since `nextPatrol` may replace `patrol` while `t` still refers
    // to it.
    rt::Ref<map::Trigger> before = patrol;
    bool moved = move(0.05 * dt * dx, 0.05 * dt * dy);
    auto& t = *before;
    // m is the body's size and h half of it. Going up in a trigger at y 10, a large runner turns
    // once y - 3 <= 10 and is put at exactly 13, so overshoot doesn't add up.
    double m = e == RestrictTime::Past ? 1 : 3, h = m / 2;
    double x = sprite->x, y = sprite->y;
    if (d == 1 && y - m <= t.y) {
        sprite->set_y(t.y + m);
        nextPatrol();
    } else if (d == 4 && x <= t.x + h) {
        sprite->set_x(t.x + h);
        nextPatrol();
    } else if (d == 6 && x >= t.x + t.width - h) {
        sprite->set_x(t.x + t.width - h);
        nextPatrol();
    } else if (d == 9 && y >= t.y + t.height - 0.01) {
        sprite->set_y(t.y + t.height);
        nextPatrol();
    }
    // A blocked move ends the patrol, unless this same step reached the edge and a new trigger
    // took over.
    if (!moved && patrol == before) patrol = nullptr;
}

// Answers false for a ZBush, and for the hero outside Futur while the factor is at most 1. That is
// exactly the case in which `heroCollide` defers to the base class.
bool SRunner::collideWith(Entity* other) {
    if (other && other->kind.tag == EntityKind::EMob && other->kind.name == rt::String("ZBush")) return false;
    bool isHero = other && other == heroEntity();
    bool futur = era() == RestrictTime::Futur;
    // Only a factor above 1 (set by a script) lets the hero bump; the ice bolt's 0.1 does not.
    if (get_freezeFactor() > 1 && isHero && !futur) return true;
    if (!isHero) return true;
    return futur;
}

bool SRunner::heroCollide() {
    if (era() == RestrictTime::Futur || get_freezeFactor() > 1) return false;
    return Mob::heroCollide();
}

void SRunner::hurt(Entity* attacker, const rt::Ref<rt::Anon>&, const rt::Value&) {
    if (isPower(attacker, "Rariza")) life++;
}

// Runs inside `SMob::construct`, so y is still the creation row. Deaths at y 50 or beyond are
// recorded by `saveDie` all the same, just not looked up here.
void SRunner::checkKilled() {
    // The runners of the lower forest always come back.
    if (sprite->y < 50) SMob::checkKilled();
}

// ---- SBlocker

void SBlocker::construct(const rt::String& k, double x, double y) {
    SMob::construct(k, x, y);
    if (isRemoved()) return;
    RestrictTime e = era();
    initBounds(1.2, 1.2, 1.0, 1.4, e == RestrictTime::Futur);
    // Both edges move together, so the collision box shifts by 0.1 and keeps its height.
    collideBounds->yMin += 0.1;
    collideBounds->yMax += 0.1;
    targetRotation = M_PI / 2;
    set_rotation(M_PI / 2);
    sprite->set_dir(9);
    if (e == RestrictTime::Past) {
        sprite->under();
        play(rt::String("hide"));
        // Returns before `set_isCollide`, so the hidden blocker doesn't get collision turned on
        // here.
        return;
    }
    if (e == RestrictTime::Futur) {
        play(rt::String("sleep"));
        // A random starting frame keeps neighbouring blockers from animating in step.
        sprite->set_currentFrame(hxd::Math::random() * sprite->get_frameCount());
    }
    set_isCollide(true);
}

bool SBlocker::canBeHit() { return era() != RestrictTime::Past; }

void SBlocker::hurt(Entity* attacker, const rt::Ref<rt::Anon>&, const rt::Value&) {
    if (attacker && attacker == heroEntity()) life++;
}

}  // namespace ent::z::sylves
