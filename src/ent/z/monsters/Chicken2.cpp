/*
 * A chicken is either calm or angry, fixed when it is built, and the same states behave
 * differently for each. Calm ones stand, peck, stroll and flee when the hero touches them; angry
 * ones enter from a circle around the island, fly at the hero and land now and then. set_state
 * sets the speed, timers and heading of the new state, and updateState spends those timers and
 * chooses what follows. updatePos has two ways of moving: a charge shifts the sprite directly, and
 * the other states go through move.
 */
#include "ent/z/monsters/Chicken2.h"

#include <cmath>

#include "ent/z/monsters/Spirits.h"
#include "game/Game.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "rt/Reflect.h"

namespace ent::z::monsters {

QV_REFLECT(ent::z::monsters::Chicken2, "ent.z.monsters.Chicken2") {
    b.field("isAngry", &Chicken2::isAngry);
    b.field("chargeTime", &Chicken2::chargeTime);
    b.method("spawnChickens", &Chicken2::spawnChickens);
    b.method("canLand", &Chicken2::canLand);
}

namespace chicken2_impl {
namespace {

Sprite::PlayOptions speedOf(double s) {
    Sprite::PlayOptions o;
    o.speed = s;
    return o;
}

// construct needs the level before Mob::construct has run, so it goes through Game::inst.
Game* current() { return Game::inst.get(); }

}  // namespace
}  // namespace chicken2_impl

using namespace chicken2_impl;

void Chicken2::construct(const rt::String& k, bool calm, double x, double y) {
    // The anchors first: a level without the island's centre fails before the chicken joins it.
    Game* g = current();
    rt::Ref<map::Trigger> center;
    if (g && g->level) {
        center = g->level->getAnchor(rt::String("centerIsland"));
        for (auto& t : g->level->triggers) {
            if (!t->is(Action::Anchor)) continue;
            rt::Value n = t->param(0);
            // If several anchors carry this name, the last one in the list is kept.
            if (n.isString() && n.asString() == rt::String("dontLandHere")) dontLandAnchor = t;
        }
    }
    if (center) {
        centerIslandX = center->x;
        centerIslandY = center->y;
    }
    Mob::construct(k, x, y);
    isAngry = !calm;
    setBoxes(-0.2, -0.4, 0.2, 0, -0.2, -0.4, 0.2, 0);
    mass = 0.3;
    play(rt::String("stand"));
    if (!isAngry) {
        set_rotation(M_PI / 2);
        targetRotation = M_PI / 2;
    } else {
        // An angry chicken doesn't stay at the x and y it was given; it is moved to the edge of
        // the circle.
        spawnFarFromIsland();
    }
}

void Chicken2::initC() {
    Mob::initC();
    C.speed = 0.037;
    C.patrolTime = 120;
    C.patrolSleep = 120;
    speed = C.speed;
    patrolTime = 0;
    patrolSleep = C.patrolSleep;
}

// Touching the hero counts during a charge and in no other state.
bool Chicken2::heroCollide() { return state.kind == MobState::Charge && Mob::heroCollide(); }

void Chicken2::spawnChickens(int32_t n) {
    for (int32_t i = 0; i < n; i++) Mob::create(rt::String("ZChicken2"), sprite->x, sprite->y);
}

void Chicken2::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name != rt::String("beginSpawn")) return Mob::scriptSpecial(name, args, std::move(onEnd));
    spawnChickens(10);
    rt::Ref<Chicken2> self(this);
    // The position is copied now because the second wave is created later, when this sprite may
    // have moved or gone.
    double x = sprite->x, y = sprite->y;
    if (game)
        game->event->wait(5, [x, y] {
            // The first chicken may be gone by then; the swarm is born where it was.
            for (int i = 0; i < 8; i++) Mob::create(rt::String("ZChicken2"), x, y);
        });
    // Called at once, so the script does not wait for the second wave.
    if (onEnd) onEnd();
}

// The half cell shifts the anchor's corner to the middle of its cell. The result stays squared, so
// callers compare it with a squared radius.
double Chicken2::distSqFromIslandCenter() const {
    double dx = sprite->x - centerIslandX - 0.5, dy = sprite->y - centerIslandY - 0.5;
    return dx * dx + dy * dy;
}

// The four corners of the collision box must be clear at that point and its height must equal the
// hero's exactly. Without a game, level or hero the answer is false, so canLand refuses too.
bool Chicken2::isOnSameGroundAsHero(double px, double py) {
    if (!game || !game->level || !game->hero) return false;
    auto& l = *game->level;
    auto& b = *collideBounds;
    if (l.collide(px + b.xMin, py + b.yMin) || l.collide(px + b.xMax, py + b.yMin) || l.collide(px + b.xMin, py + b.yMax) ||
        l.collide(px + b.xMax, py + b.yMax))
        return false;
    Entity* h = game->hero.get();
    return l.getHeight(px, py, sprite->get_z()) == l.getHeight(h->sprite->x, h->sprite->y, h->sprite->get_z());
}

bool Chicken2::canLand() {
    if (!isOnSameGroundAsHero(sprite->x, sprite->y)) return false;
    return !(dontLandAnchor && dontLandAnchor->hit(sprite->x, sprite->y));
}

// Puts the chicken on the circle at a random bearing, already charging at the hero. updatePos
// calls this again when a charge leaves the island behind, which also refills chargeTime.
void Chicken2::spawnFarFromIsland() {
    set_state(MobState::Charge);
    double u1 = hxd::Math::random(), u2 = hxd::Math::random();
    // Degrees counted anticlockwise from the right. srand(n) spreads to both sides of 0, so the
    // six choices together cover 45 to 260, leaving the right-hand side without entries.
    double bearings[] = {90 + hxd::Math::srand(5),  135 + hxd::Math::srand(90), 215 + 45 * u1,
                         135 + hxd::Math::srand(90), 135 + hxd::Math::srand(90), 215 + 45 * u2};
    double bearing = bearings[int(hxd::Math::random() * 6) % 6];
    // Negated because y grows downwards: a bearing of 90 gives the point straight above the
    // centre, at CIRCLE_Y - CIRCLE_R.
    double a = -bearing * M_PI / 180;
    sprite->set_x(CIRCLE_X + CIRCLE_R * std::cos(a));
    sprite->set_y(CIRCLE_Y + CIRCLE_R * std::sin(a));
    // Taken after the move, since the angle has to start from the new place.
    if (game && game->hero) targetRotation = getAngTo(game->hero.get());
}

void Chicken2::set_state(const MobState& s) {
    double u = hxd::Math::random();
    switch (s.kind) {
        case MobState::Stand:
            // The pause is 120 times a factor between 0.5 and 1.5, so 60 to 180 for a calm
            // chicken. An angry one gets a fifth of that, 12 to 36.
            patrolSleep = C.patrolSleep * (isAngry ? 0.2 : 1) * (1 + hxd::Math::srand(0.5));
            // Turns by up to a fifth of a circle, 72 degrees, and in one direction only.
            targetRotation = get_rotation() + u * 2 * M_PI / 5;
            if (isAngry) {
                tint(this, 0.2, -0.2, -0.2);
                if (hxd::Math::random() < 0.3 && game && game->hero) targetRotation = getAngTo(game->hero.get());
            }
            play(rt::String("stand"));
            break;
        case MobState::Patrol:
            play(rt::String("move"));
            speed = C.speed;
            if (isAngry) {
                speed = 1.5 * C.speed;
                rotationSpeed = (0.2 + 0.2 * u) * (2 * hxd::Math::random() - 1);
                tint(this, 0.2, -0.2, -0.2);
            }
            break;
        case MobState::Charge:
            play(rt::String("charge"), speedOf(2));
            tint(this, 0.25, -0.3, -0.3);
            speed = 3 * C.speed;
            chargeTime = 120;
            break;
        case MobState::Flee:
            play(rt::String("move"), speedOf(2));
            speed = 2 * C.speed;
            rotationSpeed = hxd::Math::srand(0.1);
            // The angle from the hero to the chicken points away from the hero.
            if (game && game->hero) targetRotation = game->hero->getAngTo(this);
            // A flight lasts 0.4 * 120 = 48, after which updateState ends it.
            patrolTime = 0.4 * C.patrolTime;
            break;
        case MobState::Hurt:
            if (game && game->hero) set_rotation(game->hero->getAngTo(this));
            if (isAngry && game) {
                tint(this, 0.2, -0.2, -0.2);
                rt::Ref<Chicken2> self(this);
                // An angry chicken answers a wound with a charge once this short wait is over; the
                // hero's position is read then, not at the blow.
                game->event->wait(0.2, [self] {
                    if (self->isRemoved()) return;
                    self->set_state(MobState::Charge);
                    if (self->game && self->game->hero) self->targetRotation = self->getAngTo(self->game->hero.get());
                });
            }
            break;
        case MobState::Special: {
            targetRotation = get_rotation() + u * 2 * M_PI / 5;
            rt::Ref<Chicken2> self(this);
            if (game)
                game->event->wait(0.1, [self] {
                    if (self->isRemoved()) return;
                    Sprite::PlayOptions o;
                    o.loop = false;
                    // updateState has no case for Special, so the end of the peck is what leads
                    // out of it. The short pause is written after set_state, which has just stored
                    // a full-length one.
                    o.onEnd = [self] {
                        self->set_state(MobState::Stand);
                        self->patrolSleep = 0.1;
                    };
                    self->play(rt::String("peck"), o);
                });
            break;
        }
        default: break;
    }
    Mob::set_state(s);
}

void Chicken2::updatePos(double dt) {
    if (moveLock) return;
    double a = get_rotation();
    double vx = speed * std::cos(a) * dt, vy = speed * std::sin(a) * dt;
    if (state.kind == MobState::Charge) {
        // Flying: over walls and water, never landing off the hero's ground.
        double k = dt != 0 ? 5 * 1.5 / dt : 0;
        if (isOnSameGroundAsHero(sprite->x, sprite->y) &&
            !isOnSameGroundAsHero(sprite->x + k * vx, sprite->y + k * vy)) {
            targetRotation = -a;
            set_state(MobState::Stand);
            return;
        }
        sprite->set_x(sprite->x + 1.5 * vx);
        sprite->set_y(sprite->y + 1.5 * vy);
        if (distSqFromIslandCenter() > CIRCLE_R * CIRCLE_R) spawnFarFromIsland();
        return;
    }
    if ((!isAngry || state.kind == MobState::Patrol) && game && game->level) {
        auto& l = *game->level;
        auto& b = *collideBounds;
        // Looks 120 steps ahead, about 120 * 0.037 = 4.4 cells for a calm walk at dt = 1, and
        // turns the chicken round if a wall or a change of height lies there. The present step is
        // still taken.
        double px = sprite->x + 120 * vx, py = sprite->y + 120 * vy;
        bool wall = l.collide(px + b.xMin, py + b.yMin) || l.collide(px + b.xMax, py + b.yMin) ||
                    l.collide(px + b.xMin, py + b.yMax) || l.collide(px + b.xMax, py + b.yMax);
        if (wall || l.getHeight(px, py, sprite->get_z()) != l.getHeight(sprite->x, sprite->y, sprite->get_z()))
            targetRotation = a + M_PI;
    }
    if (!move(vx, vy)) setRandomDir();
    // Fleeing is left out so that a random turn doesn't send the chicken back to the hero.
    if (state.kind != MobState::Flee && patrolTime > 60 && chance(0.01)) setRandomDir();
}

void Chicken2::updateState(double dt) {
    switch (state.kind) {
        case MobState::Stand:
            rotationSpeed = 0;
            if (patrolSleep > 0) break;
            if (isAngry) {
                // One chance in five to stand again, one to patrol and three to charge.
                static const MobState::Kind picks[] = {MobState::Stand, MobState::Charge, MobState::Patrol,
                                                       MobState::Charge, MobState::Charge};
                MobState::Kind k = picks[int(hxd::Math::random() * 5) % 5];
                if (k == MobState::Stand) {
                    state = MobState(MobState::Start);  // a new Stand: a new pause
                    set_state(MobState::Stand);
                } else {
                    set_state(k);
                }
                if (k == MobState::Charge && game && game->hero) targetRotation = getAngTo(game->hero.get());
            } else {
                double r = hxd::Math::random();
                // Three equal outcomes: a third peck, and the remaining two thirds are split
                // evenly between a walk and another pause.
                if (r < 1.0 / 3)
                    set_state(MobState::Special);
                else if (hxd::Math::random() < 0.5)
                    set_state(MobState::Patrol);
                else {
                    state = MobState(MobState::Start);
                    set_state(MobState::Stand);
                }
            }
            break;
        case MobState::Patrol:
            updatePos(dt);
            if (patrolTime < 0) set_state(MobState::Stand);
            break;
        case MobState::Charge:
            updatePos(dt);
            chargeTime -= dt;
            // The state is tested again because updatePos may have just ended the charge. Landing
            // also needs ground the hero could share, a spent chargeTime and a chance of 1 in 200
            // per update, so chickens do not all come down together.
            if (state.kind == MobState::Charge && canLand() && hxd::Math::random() < 0.005 && chargeTime <= 0)
                set_state(MobState::Stand);
            break;
        case MobState::Flee:
            updatePos(dt);
            if (patrolTime < 0) {
                set_state(MobState::Stand);
                // Replaces the pause that set_state has just stored, so the chicken picks its next
                // action on the following update.
                patrolSleep = 0;
            }
            break;
        default: break;
    }
    // A chicken already fleeing is left out, or contact with the hero would restart its flight
    // time on each update.
    if (!isAngry && state.kind != MobState::Charge && state.kind != MobState::Flee && game && game->hero &&
        !isRemoved() && game->hero->hit(this))
        set_state(MobState::Flee);
}

}  // namespace ent::z::monsters
