/*
 * Runs a monster from its entry flight to its death. After construct has put it into the level,
 * scriptSpecial hands it a curve, which moveToTarget flies while the state is Sleep; the flight
 * ends in Stand, where the same method follows target instead. An update counts the timers down,
 * runs the overridable updateState, then tests contact with the hero and moves. Damage goes
 * through hurt to set_state, whose change to Dead calls die, which removes the monster and draws
 * its loot. Both hurt and die hold a reference to the monster, because removal can drop the
 * others.
 */
#include "ent/s/Mob.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "ent/Drop.h"
#include "ent/fx/DeathShoot.h"
#include "ent/s/Hero.h"
#include "game/Data.h"
#include "game/MonsterRowCheck.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/State.h"
#include "h2d/Layers.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "logic/Logic.h"
#include "map/ShootLevel3d.h"
#include "map/fx/Scene.h"
#include "rt/Array.h"
#include "rt/Reflect.h"

QV_REFLECT(ent::s::Mob, "ent.s.Mob") {
    b.field("flagBoss", &ent::s::Mob::flagBoss);
    b.field("bulletId", &ent::s::Mob::bulletId);
    b.field("maxLife", &ent::s::Mob::maxLife);
    b.field("isReboss", &ent::s::Mob::isReboss);
    b.field("t", &ent::s::Mob::t);
}

namespace ent::s {

void Mob::construct(const rt::String& k, std::optional<double> z, double x, double y) {
    zStart = t = 0;
    speedRef = 0;
    hurtLock = false;
    aggroTime = patrolTime = patrolSleep = 0;
    bulletId = 3;
    flagBoss = false;
    state = MobState::Sleep;
    // A damaged row fails before anything joins the game's lists.
    if (Data::monster) monster_row::check(Data::monster->resolve(rt::Value(k), true));
    // The base constructor comes before updateDir and set_z, which write to the sprite.
    Fighter::construct(EntityKind::mob(k), x, y);
    updateDir(0, 1);
    rotId = 2;
    if (!Data::monster) rt::throwError(rt::Value(rt::String("Missing monster.") + k));
    data = Data::monster->resolve(rt::Value(k), false);
    life = lifeOfRow();
    set_state(MobState::Sleep);
    if (is3D) {
        auto& l = map::ShootLevel3d::current();
        sprite->set_z(z ? *z : l.getZ());
        l.add(this);
    }
    tspeed = {1, 1, 1};
    // Read back after the height is set, since moveToTarget blends from this value down to the
    // level's flying height.
    zStart = sprite->get_z();
    maxLife = lifeOfRow();
    isReboss = game && game->logic && game->logic->hasFlag(rt::String("reboss"));
}

int32_t Mob::lifeOfRow() const { return cdb::member(data, "life").toInt(); }
rt::String Mob::kindId() const { return cdb::member(data, "id").asString(); }

map::ShootLevel3d* Mob::level() const { return game ? dynamic_cast<map::ShootLevel3d*>(game->level.get()) : nullptr; }

// The fallback of 2 lies above the limit of 1 in lootOf, so without a shooter hero no weapon
// pick-up is chosen.
int32_t Mob::heroWeaponLevel() const {
    auto* h = game ? dynamic_cast<Hero*>(game->hero.get()) : nullptr;
    return h ? h->weaponLevel : 2;
}

bool Mob::heroAlive() const { return game && game->heroApi && !game->heroApi->isDead(); }

bool Mob::easy() const { return game && game->state && game->state->gameMode && *game->state->gameMode == 0; }

void Mob::update(double dt) {
    patrolTime -= dt, patrolSleep -= dt, aggroTime -= dt, attackDelay -= dt;
    updateState(dt);
    // updateState may have removed the monster, and a removed one must neither touch the hero nor
    // move.
    if (isRemoved()) return;
    Fighter::update(dt);
    heroCollide();
    moveToTarget(dt);
}

void Mob::set_state(MobState s) {
    if (s == state) return;
    // die runs while state still holds the old value; once Dead is stored, hurt ignores further
    // hits and a second change to Dead returns above.
    if (s == MobState::Dead) die();
    state = s;
}

// The three weights add up to 1: at t = 0.5 they are 0.25, 0.5 and 0.25, so the curve starts at
// p[0], ends at p[2] and is only pulled towards p[1].
Pt Mob::bezier(const std::array<Pt, 3>& p, double t) {
    double u = 1 - t;
    return {u * u * p[0].x + 2 * t * u * p[1].x + t * t * p[2].x, u * u * p[0].y + 2 * t * u * p[1].y + t * t * p[2].y, 0};
}

void Mob::moveToTarget(double dt) {
    auto* l = level();
    double g = l ? l->getZ() : sprite->get_z();
    if (state == MobState::Sleep) {
        if (!points) return;
        Pt p = bezier(*points, t);
        // The heading is taken before the sprite moves to p; afterwards there would be no distance
        // left to give an angle.
        targetRotation = getAngTo(nullptr, p.x, p.y);
        set_rotation(targetRotation);
        sprite->set_x(p.x);
        sprite->set_y(p.y);
        // The descent fills the second half of the flight: the height is zStart at t = 0.5,
        // halfway at 0.75 and g at 1.
        if (t > 0.5) sprite->set_z(g + (zStart - g) * (1 - t) * 2);
        // With tspeed.y at 1 the flight lasts 60 units of dt, or 15 for a reboss.
        t += (isReboss ? tspeed.y / 15 : tspeed.y / 60) * dt;
        if (t >= 1) {
            // The end point as the rows left it.
            target = Pt{(*points)[2].x, (*points)[2].y, 0};
            sprite->set_x(target->x);
            sprite->set_y(target->y);
            // From here tspeed.y is a following speed in cells per unit of dt, no longer the pace
            // of the curve.
            tspeed.y = 0.1;
            attackDelay = W ? W->get(rt::String("reload")).toFloat() * 0.5 : 0;
            sprite->set_z(g);
            set_state(MobState::Stand);
        }
        return;
    }
    if (!target || flagBoss) return;
    double x = sprite->x, y = sprite->y;
    if (x == target->x && y == target->y) return;
    // The angle is computed once from the old position, so both axes share a heading even though x
    // changes first.
    double a = getAngTo(nullptr, target->x, target->y), s = tspeed.y;
    // Further than 1 away on an axis the step has constant speed; nearer, it covers a fraction of
    // the remaining distance, so the monster eases in.
    if (std::abs(target->x - x) > 1) x += s * std::cos(a) * dt;
    else x += (target->x - x) * speed * dt;
    if (std::abs(target->y - y) > 1) y += s * std::sin(a) * dt;
    else y += (target->y - y) * speed * dt;
    // Easing alone would only creep closer, so within 0.01 on both axes the position snaps to the
    // target, which lets the equality test above stop the work.
    if (std::abs(target->x - x) < 0.01 && std::abs(target->y - y) < 0.01) x = target->x, y = target->y;
    sprite->set_x(x);
    sprite->set_y(y);
}

void Mob::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    if (hurtLock || state == MobState::Dead) return;
    rt::Ref<Mob> keep(this);
    Fighter::hurt(attacker, weapon, extra);
    Sfx::playIfPresent(rt::String("sfxBank/fight/hit.wav"), this);
    if (life <= 0) set_state(MobState::Dead);
}

void Mob::blink() {
    sprite->set_colorAdd(rt::create<h3d::Vector>(1, 1, 1));
    auto left = makeCell(4.0), acc = makeCell(0.0);
    auto white = makeCell(true);
    Mob* self = this;
    // With dt = 1 the white goes off on the third call, returns on the fifth, and the sixth ends
    // the blink. The end also clears isBlinking and moveLock. The closure holds a plain pointer
    // because the monster's own queue keeps it, and a reference would make the monster hold
    // itself.
    event->waitUntil([self, left, acc, white](double dt) {
        if (self->state == MobState::Dead || left->value < 0) {
            self->isBlinking = false;
            self->sprite->set_colorAdd(nullptr);
            self->moveLock = false;
            return true;
        }
        if (acc->value >= 2) {
            white->value = !white->value;
            self->sprite->set_colorAdd(white->value ? rt::create<h3d::Vector>(1, 1, 1) : nullptr);
            acc->value = 0;
        }
        left->value -= dt;
        acc->value += dt;
        return false;
    });
}

void Mob::remove() {
    if (auto* l = level(); l && is3D) l->remove(this);
    Fighter::remove();
}

// With 3 pick-ups lying about, a first draw under 0.7 passes; with 10 the limit is 0 and nothing
// drops.
Mob::Loot Mob::lootOf(int n, int32_t weaponLevel, double first, double second) {
    if (!(first < 1 - 0.1 * n)) return Loot::None;
    return weaponLevel <= 1 && second < 0.1 ? Loot::ShootUp : Loot::Kill;
}

void Mob::dropLoot() {
    if (!game) return;
    int n = 0;
    for (auto& e : game->entities)
        if (dynamic_cast<Drop*>(e.get())) n++;
    auto rnd = [] { return logic::Logic::random ? logic::Logic::random() : 0.0; };
    double first = rnd();
    // The second number is drawn only when it can matter; otherwise the 1 passed in its place
    // fails the 0.1 test and leads to Kill.
    Loot l = first < 1 - 0.1 * n ? lootOf(n, heroWeaponLevel(), first, heroWeaponLevel() <= 1 ? rnd() : 1) : Loot::None;
    if (l == Loot::ShootUp) {
        DropKind k;
        k.tag = DropKind::ShootUp;
        rt::create<Drop>(k, sprite->x, sprite->y);
    } else if (l == Loot::Kill && game->logic) {
        game->logic->kill(kindId(), this);
    }
}

// The monster leaves the game first, yet the burst, the sound and the loot still read its sprite
// and row, so keep must last until the end.
void Mob::die() {
    rt::Ref<Mob> keep(this);
    remove();
    if (is3D) rt::create<ent::fx::DeathShoot>(this);
    Sfx::playIfPresent(rt::String("sfxBank/mobs/default_death.wav"), this);
    dropLoot();
    if (onDieEvent) onDieEvent([] {});
}

void Mob::heroCollide() {
    if (!game || !game->hero || !canBeHit()) return;
    rt::Ref<FighterBase> hero = game->hero;
    if (!hero->canBeHit() || !hero->hit(this)) return;
    auto w = rt::create<rt::Anon>();
    // Contact has no weapon behind it, so the record carries zeros for these fields.
    for (const char* f : {"range", "arc", "reload", "pushback", "lateness", "rootTime"}) w->set(rt::String(f), rt::Value(0));
    moveLock = true;
    Mob* self = this;
    // The lock taken above is released by the monster's own queue, not within this call.
    event->wait(0, [self] { self->moveLock = false; });
    aggroTime = 180;
    hero->hurt(this, w);
}

bool Mob::canBeHit() {
    // The root's offset is in pixels and sprite positions are in cells of 16: an offset of -320
    // gives 20, and a monster at y = 19.5 cannot be hit yet.
    if (game && game->level && game->level->root2d && sprite->y < std::abs(game->level->root2d->y) / 16) return false;
    return Fighter::canBeHit();
}

bool Mob::outOfScreen() {
    if (!game || !game->scroll || !game->sfx) return false;
    double W = game->sfx->width, H = game->sfx->height, cx = game->scroll->x, cy = game->scroll->y;
    double x = sprite->x, y = sprite->y;
    // Dividing by 32 gives half the screen in 16-pixel cells: a width of 416 reaches 13 cells to
    // each side of the camera. A monster exactly on the edge still counts as inside.
    return x < cx - W / 32 || x > cx + W / 32 || y < cy - H / 32 || y > cy + H / 32;
}

// Asked for (3, 4) and stopped on y, the first move covers 3 of 5, and the second adds the missing
// 2 along x. A fully blocked move has no direction to extend and is not retried; the result is
// that of the first move.
bool Mob::move(double dx, double dy) {
    double x0 = sprite->x, y0 = sprite->y;
    bool r = Fighter::move(dx, dy);
    double mx = sprite->x - x0, my = sprite->y - y0, d = std::hypot(mx, my), want = std::hypot(dx, dy);
    // Sliding along an obstacle keeps the asked speed.
    if (d > 0 && d < want) Fighter::move(mx / d * (want - d), my / d * (want - d));
    return r;
}

// Equal sizes, such as an exact diagonal or (0, 0), leave the direction as it was.
void Mob::updateDir(double dx, double dy) {
    if (std::abs(dx) > std::abs(dy)) sprite->dir = dx < 0 ? 4 : 6;
    else if (std::abs(dy) > std::abs(dx)) sprite->dir = dy < 0 ? 1 : 9;
}

void Mob::set_rotId(int32_t v) {
    int32_t d = sprite->dir;
    switch (v) {
        case 0: updateDir(1, 0); break;
        case 2: updateDir(0, 1); break;
        case 4: updateDir(-1, 0); break;
        case 6: updateDir(0, -1); break;
        // An odd id lies between two even ones and keeps the current direction if it belongs to
        // either neighbour. For id 1 those are 6 and 9; from direction 4 the call for id 0 turns
        // it to 6.
        case 1: if (d != 6 && d != 9) set_rotId(0); break;
        case 3: if (d != 9 && d != 4) set_rotId(2); break;
        case 5: if (d != 4 && d != 1) set_rotId(4); break;
        case 7: if (d != 1 && d != 6) set_rotId(6); break;
        default: break;
    }
    // Stored last, as the nested call for an odd id has just written the even one.
    rotId = v;
}

// Arguments [[1, 2], [3]] give the points (1, 2), (3, 0) and (0, 0).
std::array<Pt, 3> Mob::pathOf(const rt::Value& args) {
    std::array<Pt, 3> p;
    auto arr = args.as<rt::Array>();
    for (int i = 0; i < 3; i++) {
        rt::Value v = arr && size_t(i) < arr->items.size() ? arr->items[size_t(i)] : rt::Value();
        auto xy = v.as<rt::Array>();
        auto at = [&](size_t k) {
            rt::Value n = xy && k < xy->items.size() ? xy->items[k] : rt::Value();
            return n.isNull() ? 0.0 : n.toFloat();
        };
        p[size_t(i)] = {at(0), at(1), 0};
    }
    return p;
}

void Mob::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    auto arr = args.as<rt::Array>();
    if (name != rt::String("move"))
        // Named by the special itself (the first argument may be absent or anything).
        rt::throwError(rt::Value(name + rt::String(" not implemented")));
    points = pathOf(args);
    rt::Value sp = arr && arr->items.size() > 3 ? arr->items[3] : rt::Value();
    tspeed.y = sp.isNull() ? 0 : sp.toFloat();
    t = 0;
    // The mere presence of a fifth argument makes a boss, whatever its value; moveToTarget then
    // stops following target once the flight is over.
    if (arr && arr->items.size() > 4) flagBoss = true;
    if (isReboss) {
        if (W) W->set(rt::String("damageFactor"), rt::Value(4.0));
        // Computed from the row rather than from maxLife, so a repeated "move" does not double the
        // life again.
        life = maxLife = 2 * lifeOfRow();
    }
    // Called at once: the script goes on while the flight has yet to run in later updates.
    if (onEnd) onEnd();
}

void Mob::releaseCallbacks() {
    Fighter::releaseCallbacks();
    target.reset();
}

}  // namespace ent::s
