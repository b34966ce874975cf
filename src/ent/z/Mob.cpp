/*
 * Runs a top-down monster from construction to death. In each update the timers count down, the
 * concrete class acts through updateState, the base fighter advances, and contact with the hero is
 * tested last. State changes pass through set_state: Hurt starts a knock-back whose end picks the
 * next state, and Dead leads to die, which removes the monster. Wandering picks directions with
 * setRandomDir, while chasing walks to cellTarget, a point that updateAggro chooses and drops once
 * it goes stale. Both draw their pace from the tuning record C, which initC fills for the current
 * era.
 */
#include "ent/z/Mob.h"

#include <algorithm>
#include <cmath>

#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "ent/Damage.h"
#include "ent/HeroApi.h"
#include "ent/fx/Death.h"
#include "ent/fx/Explode.h"
#include "ent/fx/Puff.h"
#include "game/Data.h"
#include "game/MonsterRowCheck.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/State.h"
#include "h2d/col/Bounds.h"
#include "h2d/col/Point.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

namespace ent::z {

namespace mob_impl {
namespace {

// The five numbers fill Tuning in declared order: speed, aggroSpeed, aggroDist, patrolTime,
// patrolSleep. initC then triples patrolTime, so Present's 90 becomes 270.
Mob::Tuning tuningOf(RestrictTime era) {
    switch (era) {
        case RestrictTime::Past: return {0.05, 0.075, 2, 60, 60};
        case RestrictTime::Present: return {0.08, 0.12, 3, 90, 60};
        default: return {0.15, 0.22, 3, 120, 60};
    }
}

// The contact weapon: a push by era, held 0.3 s.
rt::Ref<rt::Anon> contactWeapon(RestrictTime era) {
    double push = era == RestrictTime::Past ? 0.25 : era == RestrictTime::Present ? 0.3 : 0.35;
    return Mob::weapon(0, 0, 0, push, 0, 0.3);
}

// A null weapon reads as 0 in every field, so a monster without one has a range of 0 and no push.
double num(const rt::Ref<rt::Anon>& w, const char* f) {
    return w ? rt::getField(rt::Value(w), rt::String(f)).toFloat() : 0.0;
}

// One axis is enough: an offset of (3, 0.1) counts as lined up, (3, 0.5) does not.
bool aligned(double dx, double dy) { return std::abs(dx) < 0.2 || std::abs(dy) < 0.2; }

}  // namespace
}  // namespace mob_impl

QV_REFLECT(ent::z::Mob, "ent.z.Mob") {
    b.field("patrolTime", &Mob::patrolTime);
    b.field("patrolSleep", &Mob::patrolSleep);
    b.field("hurtLock", &Mob::hurtLock);
    b.field("data", &Mob::data);
    b.field("autoHeroCollide", &Mob::autoHeroCollide);
    b.field("diedPlayed", &Mob::diedPlayed);
    b.field("saveCpt", &Mob::saveCpt);
    b.field("aggrodecal", &Mob::aggrodecal);
    b.method("kindKey", &Mob::kindKey);
    b.method("setRandomDir", &Mob::setRandomDir);
    b.method("canSeeHero", &Mob::canSeeHero);
}

// The state holds on to the attacker and the callback until another state replaces it or
// releaseCallbacks strips it.
MobState MobState::hurt(Entity* by, rt::Ref<rt::Anon> weapon, rt::Callback<void()> onEnd) {
    MobState s(Hurt);
    s.by = rt::Ref<Entity>(by);
    s.weapon = std::move(weapon);
    s.onEnd = std::move(onEnd);
    return s;
}

// Indexed by the enum value, so the strings must keep the order of Kind.
const char* MobState::name(Kind k) {
    static const char* const names[] = {"Start", "Stand", "Patrol", "Aggro", "Attack", "Jump", "Charge", "Dodge",
                                        "Flee", "Run", "Hurt", "Dead", "Sleep", "Special", "Swim", "Turn",
                                        "Fall", "Stun", "Tp", "Laugh", "Bolt", "ChangeMode"};
    return names[k];
}

// Returned by reference so that callers can set it. construct reads it once, so a change reaches
// monsters made afterwards and leaves the life of living ones alone.
int32_t& Mob::POWER() { return logic::Logic::mobPower; }

void Mob::sound(Entity* on, const char* path) {
    Sfx::play(hxd::Res::get_loader()->loadCache<hxd::res::Sound>(rt::String(path)), on);
}

// All six fields are written even when zero. A "diag" field is not among them; canAttack and
// canAggro treat its absence as false.
rt::Ref<rt::Anon> Mob::weapon(double range, double arc, double reload, double pushback, double lateness,
                              double rootTime) {
    auto w = rt::create<rt::Anon>();
    w->set(rt::String("range"), rt::Value(range));
    w->set(rt::String("arc"), rt::Value(arc));
    w->set(rt::String("reload"), rt::Value(reload));
    w->set(rt::String("pushback"), rt::Value(pushback));
    w->set(rt::String("lateness"), rt::Value(lateness));
    w->set(rt::String("rootTime"), rt::Value(rootTime));
    return w;
}

// Dividing the draw by dt makes the odds p times dt: p = 0.03 gives 3% at a step of 1 and 6% at a
// step of 2. A missing game or a zero step counts as 1, which avoids dividing by zero.
bool Mob::chance(double p) const {
    double dt = game && game->dt > 0 ? game->dt : 1.0;
    return hxd::Math::random() / dt < p;
}

void Mob::setBoxes(double cx0, double cy0, double cx1, double cy1, double hx0, double hy0, double hx1, double hy1) {
    collideBounds->set(cx0, cy0, cx1, cy1);
    hitBounds->set(hx0, hy0, hx1, hy1);
}

void Mob::construct(const rt::String& k, double x, double y) {
    saveCpt = 0;
    aggrodecal = 1;
    savePos = rt::create<h2d::col::Point>(0, 0);
    autoHeroCollide = true;
    diedPlayed = false;
    cellTarget = nullptr;
    patrolTime = patrolSleep = 0;
    hurtLock = false;
    // The row first: a kind the sheet lacks fails before anything joins the game's lists.
    if (!Data::monster) rt::throwError(rt::Value(rt::String("Missing monster.") + k));
    data = Data::monster->resolve(rt::Value(k), false);
    monster_row::check(data);
    try {
        Fighter::construct(EntityKind::mob(k), x, y);
    } catch (...) {
        // A monster that could not be made (no frames for its kind) leaves the game's lists.
        FighterBase::remove();
        throw;
    }
    initC();
    // A row life of 4 with a POWER of 2 starts the monster at 8.
    life = cdb::member(data, "life").toInt() * POWER();
    setRandomDir();
    // In 3D setRandomDir changes only targetRotation, so this makes the monster face that way at
    // once.
    set_rotation(targetRotation);
    set_state(MobState::Stand);
    if (game && game->level && !game->level->hasFlag(7)) sprite->set_outlineColor(int32_t(0x40FF4040));
    if (isBoss() && game && game->ui) game->ui->initBossLife(rt::Ref<Entity>(this));
    if (k == rt::String("BPirateBig")) sprite->setShadow(18, 12);
    created++;
}

// updatePos walks at speed while updateAggro reads C, so code that changes C.speed later must set
// speed as well.
void Mob::initC() {
    C = mob_impl::tuningOf(era());
    C.patrolTime *= 3;
    speed = C.speed;
}

// A script-locked monster skips its timers, its state machine and the contact test. updateState
// can end in die, hence the removal check before the base update, and another before the hero is
// touched.
void Mob::update(double dt) {
    if (scriptLock) return Fighter::update(dt);
    patrolTime -= dt;
    patrolSleep -= dt;
    attackDelay -= dt;
    updateState(dt);
    if (isRemoved()) return;
    Fighter::update(dt);
    if (autoHeroCollide && !isRemoved()) heroCollide();
}

void Mob::set_state(const MobState& s) {
    // Entering the current state again does nothing, so a repeated Patrol does not refresh its
    // timers. Hurt is never the same, so each new hit starts its own knock-back.
    if (s.same(state)) return;
    switch (s.kind) {
        case MobState::Dead:
            // Stored before die runs, because blink watches for this kind to end early.
            state = s;
            die();
            return;
        case MobState::Hurt: {
            if (is3D) play(rt::String("hurt"));
            // updateAggro stands still while this is set. In this class the end of blink clears
            // it, as does the wait in heroCollide.
            moveLock = true;
            // With pushback 0.3, mass 4 and a draw of 0.75 the force is 0.3 * 2 / 2 = 0.3. A mass
            // of 1000 or more, or an EDamage attacker, leaves it at 0, yet pushBack is still
            // called because its callback picks the next state.
            double force = 0;
            if (mass < 1000 && !(s.by && s.by->isKind(EntityKind::EDamage)))
                force = mob_impl::num(s.weapon, "pushback") * (2 * hxd::Math::random() + 0.5) / std::sqrt(mass);
            rt::Ref<Mob> self(this);
            // The callback needs its own copy, since s may be gone when the push ends. The state
            // is stored before pushBack so that a callback run at once would not be overwritten.
            auto onEnd = s.onEnd;
            state = s;
            pushBack(s.by.get(), force, [self, onEnd] {
                // Death is decided here, after the knock-back, not at the moment of the hit. A
                // monster at 0 life goes to Dead and its onEnd is not run.
                if (self->life <= 0)
                    self->set_state(MobState::Dead);
                else if (onEnd)
                    onEnd();
                else
                    self->set_state(MobState::Stand);
            });
            return;
        }
        case MobState::Patrol:
            play(rt::String("move"));
            // For Present the walk lasts between 202.5 and 337.5 (270 plus or minus a quarter),
            // and the first random turn waits between 18 and 42.
            patrolTime = C.patrolTime * (1 + hxd::Math::srand(0.25));
            patrolSleep = C.patrolSleep * (0.5 + hxd::Math::srand(0.2));
            break;
        default: break;
    }
    state = s;
}

void Mob::hurt(Entity* attacker, const rt::Ref<rt::Anon>& w, const rt::Value&) { hurtThen(attacker, w, nullptr); }

// The sound depends on life really lost, but the Hurt state follows every call, even one without
// damage. The chase target is dropped because the push moves the monster, so updateAggro picks a
// fresh one.
void Mob::hurtThen(Entity* attacker, const rt::Ref<rt::Anon>& w, rt::Callback<void()> onEnd) {
    int32_t before = life;
    FighterBase::hurt(attacker, w);
    if (life < before) sound(this, "sfxBank/mobs/default_hurt.wav");
    set_state(MobState::hurt(attacker, w, std::move(onEnd)));
    cellTarget = nullptr;
}

// heroCollide asks this too, so a locked monster cannot hurt the hero by touch either.
bool Mob::canBeHit() { return !hurtLock && !scriptLock && Fighter::canBeHit(); }

// Tests the second bit of the row's flags: 2, 3 and 6 mean boss, 1 and 4 do not.
bool Mob::isBoss() { return (cdb::member(data, "flags").toInt() >> 1) & 1; }

// Tints the sprite on and off through an event that runs until the time is used up or the monster
// is dead. With a step of 1 the tint shows for five calls, is off from the sixth, returns on the
// eleventh and is removed on the twelfth.
void Mob::blink() {
    bool antik = game && game->state && game->state->currentTime == 3;
    auto flash = antik ? rt::create<h3d::Vector>(0, 29.0 / 255, 0, 0) : rt::create<h3d::Vector>(1, 1, 1, 1);
    auto remaining = makeCell<double>(10), phase = makeCell<double>(0);
    auto on = makeCell<bool>(true);
    // Captures a bare this, which relies on the event below holding self beside it.
    auto silhouette = [this](bool b) {
        if (auto c = sprite->get_color()) c->x = c->y = c->z = b ? 0 : 1;
    };
    if (antik) silhouette(true);
    sprite->set_colorAdd(flash);
    rt::Ref<Mob> self(this);
    event->waitUntil([self, flash, remaining, phase, on, antik, silhouette](double) {
        Mob& m = *self;
        if (m.state.kind != MobState::Dead && remaining->value >= 0) {
            if (phase->value >= 5) {
                on->value = !on->value;
                m.sprite->set_colorAdd(on->value ? flash : nullptr);
                if (antik) silhouette(on->value);
                phase->value = 0;
            }
            double step = m.realdt;
            // With time stopped the game's speed is divided out: a realdt of 0.5 at speed 0.5
            // counts as 1. The corrected value is also written back to realdt.
            if (m.game && m.game->stopTime && m.game->speed > 0) step = m.realdt = m.realdt / m.game->speed;
            remaining->value -= step;
            phase->value += step;
            return false;
        }
        m.isBlinking = false;
        if (antik) silhouette(false);
        m.sprite->set_colorAdd(nullptr);
        m.moveLock = false;
        return true;
    });
}

void Mob::die() {
    // Keeps a second call from repeating the effect, the kill report and the die event.
    if (diedPlayed) return;
    diedPlayed = true;
    // Holds a reference to the end of the method, since the calls below may drop others.
    rt::Ref<Mob> self(this);
    int32_t flags = game && game->state ? game->state->heroFlags.value_or(0) : 0;
    if (!(flags & 32)) sound(this, "sfxBank/mobs/default_death.wav");
    rt::Value dk = cdb::member(data, "dropKind");
    // Outside Present, or with a dropKind of 1, the effect depends on is3D alone.
    if (!(dk.isNumber() && dk.toInt() == 1) && era() == RestrictTime::Present)
        rt::create<ent::fx::Puff>(true, std::nullopt, std::nullopt, sprite->x, sprite->y - 0.5, sprite->get_z());
    else if (is3D)
        rt::create<ent::fx::Death>(this);
    else
        rt::create<ent::fx::Explode>(this, std::nullopt, std::nullopt, nullptr, 0.3);
    if (game && game->logic) game->logic->kill(kind.name, this);
    if (onDieEvent) onDieEvent([] {});
    remove();
}

bool Mob::heroCollide() {
    if (!canBeHit() || cdb::member(data, "attack").toInt() == 0 || life < 1 || !sprite->get_visible()) return false;
    if (!game || !game->hero || game->hero->isRemoved() || !game->hero->canBeHit()) return false;
    rt::Ref<h2d::col::Bounds> saved;
    // heroHitBounds, when set, stands in for the hit box during the hero's test only. The old
    // values are copied back before any return, so other hits still meet the normal box.
    if (heroHitBounds) {
        saved = rt::create<h2d::col::Bounds>();
        saved->load(*hitBounds);
        hitBounds->load(*heroHitBounds);
    }
    bool touched = game->hero->hit(this);
    if (saved) hitBounds->load(*saved);
    if (!touched) return false;
    auto w = mob_impl::contactWeapon(era());
    moveLock = true;
    rt::Ref<Mob> self(this);
    event->wait(0.3, [self] { self->moveLock = false; });
    rt::Ref<FighterBase> hero = game->hero;
    hero->hurt(this, w);
    return true;
}

void Mob::setAnimOptions(const rt::String& name, Sprite::PlayOptions& o) {
    if (o.loop) return;
    if (name == rt::String("attack") || name == rt::String("hurt")) o.loop = false;
}

void Mob::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name != rt::String("wakeup")) return Fighter::scriptSpecial(name, args, std::move(onEnd));
    set_state(MobState::Start);
    if (onEnd) onEnd();
}

// Under script lock the sprite is shifted directly, without Fighter::move. Otherwise a shortened
// step is topped up along the direction really travelled: asked for (0.07, 0.07) and given (0.07,
// 0), the monster gets about 0.03 more along x. The result is that of the first attempt.
bool Mob::move(double dx, double dy) {
    if (scriptLock) {
        sprite->set_x(sprite->x + dx);
        sprite->set_y(sprite->y + dy);
        return dx != 0 || dy != 0;
    }
    double x0 = sprite->x, y0 = sprite->y;
    bool r = Fighter::move(dx, dy);
    double mx = sprite->x - x0, my = sprite->y - y0;
    double got = std::hypot(mx, my), want = std::hypot(dx, dy);
    if (got != 0 && got < want && !checkFullMove) {
        double k = want / got - 1;
        Fighter::move(mx * k, my * k);
    }
    return r;
}

// In 3D this turns the target by up to 108 degrees either way. In 2D it makes up to four quarter
// turns and stops at the first direction where a probe step succeeds; if none does, the last one
// stays.
void Mob::setRandomDir() {
    if (is3D) {
        targetRotation += hxd::Math::srand(1) * 0.6 * M_PI;
        return;
    }
    for (int i = 0; i < 4; i++) {
        targetRotation += int(hxd::Math::random() * 2) == 0 ? M_PI / 2 : -M_PI / 2;
        set_rotation(targetRotation);
        double x0 = sprite->x, y0 = sprite->y;
        int32_t d = sprite->dir;
        // The low two bits of dir hold x + 1 and the bits above hold y + 1: 6 gives (1, 0) and 1
        // gives (0, -1). The sprite is put back afterwards, as the step is only a probe.
        bool moved = move(((d & 3) - 1) * 0.1, ((d >> 2) - 1) * 0.1);
        sprite->set_x(x0);
        sprite->set_y(y0);
        if (moved) break;
    }
}

// Looks dist ahead for the four straight directions; a diagonal one tests the monster's own spot.
// At x = 4.7 facing 6 with dist 0.5, the column tested is 5.
bool Mob::isCovered(double dist) {
    if (!game || !game->level) return false;
    double x = sprite->x, y = sprite->y;
    switch (sprite->dir) {
        case 1: y -= dist; break;
        case 4: x -= dist; break;
        case 6: x += dist; break;
        case 9: y += dist; break;
        default: break;
    }
    return game->level->isCovered(int32_t(x), int32_t(y));
}

void Mob::updatePos(double dt) {
    double a = get_rotation();
    if (!move(speed * std::cos(a) * dt, speed * std::sin(a) * dt)) setRandomDir();
    // Cover ahead forces a turn. A random one needs more than 30 of patrol time left and an
    // expired patrolSleep, which is then set to 120 to space the turns out.
    if (isCovered(0.5) || (patrolTime > 30 && patrolSleep < 0 && chance(0.03))) {
        setRandomDir();
        patrolSleep = 2 * C.patrolSleep;
    }
    if (is3D && game && game->level) {
        // Two feelers reach 2 tiles ahead, 0.2 radians to each side. One hit is enough, as
        // setRandomDir has then changed the heading.
        for (double off : {0.2, -0.2}) {
            double t = targetRotation + off;
            if (game->level->collide(sprite->x + 2 * std::cos(t), sprite->y + 2 * std::sin(t))) {
                setRandomDir();
                break;
            }
        }
    }
}

// A true result guarantees that game and hero exist, which canAttack relies on.
bool Mob::canSeeHero(double dist) {
    if (!game || !game->hero || !game->heroApi) return false;
    if (game->heroApi->isLocked() || game->heroApi->isDead()) return false;
    Entity* h = game->hero.get();
    if (getDistTo(h) > dist) return false;
    if (!game->level) return true;
    return game->level->hasSight(this, sprite->x, sprite->y, sprite->get_z(), h->sprite->x, h->sprite->y,
                                 h->sprite->get_z());
}

bool Mob::canAggro(double dist) {
    if (game && game->hero) {
        double range = mob_impl::num(W, "range");
        bool diag = W && rt::getField(rt::Value(W), rt::String("diag")).isTrue();
        Entity* h = game->hero.get();
        // Refuses the chase when the hero can already be struck. canAttack uses the same reach and
        // alignment tests, so there it only waits for attackDelay.
        if (canSeeHero(0.9 * range) &&
            (is3D || diag || mob_impl::aligned(h->sprite->x - sprite->x, h->sprite->y - sprite->y)))
            return false;
    }
    return forceAggro ? true : canSeeHero(dist);
}

bool Mob::canAttack() {
    if (!canSeeHero(0.9 * mob_impl::num(W, "range"))) return false;
    bool diag = W && rt::getField(rt::Value(W), rt::String("diag")).isTrue();
    Entity* h = game->hero.get();
    if (!is3D && !diag && !mob_impl::aligned(h->sprite->x - sprite->x, h->sprite->y - sprite->y)) return false;
    return attackDelay < 0;
}

bool Mob::boxHitsWall(double x, double y) {
    if (!game || !game->level) return false;
    auto& b = *collideBounds;
    return game->level->collide(x + b.xMin, y + b.yMin) || game->level->collide(x + b.xMax, y + b.yMin) ||
           game->level->collide(x + b.xMin, y + b.yMax) || game->level->collide(x + b.xMax, y + b.yMax);
}

// The point is measured from the monster, not the hero: dist to dist + 1 away, within one radian
// of the hero's direction. After ten failed tries it looks the opposite way, and after twenty it
// clears cellTarget, which callers must check.
void Mob::getPosFromHero(double dist) {
    Entity* h = game && game->hero ? game->hero.get() : nullptr;
    for (int i = 0;; i++) {
        if (i == 20) {
            cellTarget = nullptr;
            return;
        }
        double a = getAngTo(h) + hxd::Math::srand(1);
        if (i > 9) a += M_PI;
        double px = sprite->x + (dist + hxd::Math::random()) * std::cos(a);
        double py = sprite->y + (dist + hxd::Math::random()) * std::sin(a);
        cellTarget = rt::create<h2d::col::Point>(px, py);
        if (boxHitsWall(px, py)) continue;
        if (game && game->level &&
            !game->level->hasSight(this, sprite->x, sprite->y, sprite->get_z(), px, py, h ? h->sprite->get_z() : 0))
            continue;
        return;
    }
}

void Mob::updateAggro(double dt) {
    if (moveLock || !game || !game->hero) return;
    Entity* h = game->hero.get();
    double hx = h->sprite->x, hy = h->sprite->y;
    auto sight = [&](double x, double y, double z) {
        return !game->level || game->level->hasSight(this, sprite->x, sprite->y, sprite->get_z(), x, y, z);
    };
    if (!cellTarget) {
        if ((forceAggro && !canSeeHero(2)) || !sight(hx, hy, h->sprite->get_z())) {
            if (forceAggro) getPosFromHero();
        } else {
            // Picks the spots beside the hero that face the monster. With the hero at (5, 5), the
            // monster at (2, 4) and aggrodecal 1, they are (4, 5) and (5, 4); the first is nearer
            // and wins if it is in sight.
            double sx = hx - sprite->x > 0 ? -aggrodecal : aggrodecal;
            double sy = hy - sprite->y > 0 ? -aggrodecal : aggrodecal;
            double ax = hx + sx, ay = hy, bx = hx, by = hy + sy;
            double da = getDistTo(nullptr, ax, ay), db = getDistTo(nullptr, bx, by);
            if (da < db && sight(ax, ay, h->sprite->get_z()))
                cellTarget = rt::create<h2d::col::Point>(ax, ay);
            else if (sight(bx, by, h->sprite->get_z()))
                cellTarget = rt::create<h2d::col::Point>(bx, by);
            else
                getPosFromHero();
            if (cellTarget && boxHitsWall(cellTarget->x, cellTarget->y)) getPosFromHero();
        }
        if (!cellTarget) {
            set_state(MobState::Stand);
            return;
        }
    }
    double d = getDistTo(nullptr, cellTarget->x, cellTarget->y);
    if (d < 0.1) {
        if (canSeeHero(0.95 * mob_impl::num(W, "range")) && mob_impl::aligned(hx - sprite->x, hy - sprite->y)) {
            cellTarget = nullptr;
            orientTo(h);
            set_state(MobState::Stand);
            return;
        }
        if (forceAggro) {
            getPosFromHero();
            if (!cellTarget) {
                set_state(MobState::Stand);
                return;
            }
        } else {
            cellTarget = rt::create<h2d::col::Point>(hx, hy);
        }
    } else if (!forceAggro && std::hypot(cellTarget->x - hx, cellTarget->y - hy) > aggrodecal + 1) {
        cellTarget = nullptr;
        return;
    }
    orientTo(nullptr, cellTarget->x, cellTarget->y);
    double a = getAngTo(nullptr, cellTarget->x, cellTarget->y);
    if (move(C.aggroSpeed * dt * std::cos(a), C.aggroSpeed * dt * std::sin(a))) {
        Sprite::PlayOptions o;
        // The walk animation keeps up with the chase: Present's 0.12 over 0.08 plays it at 1.5.
        o.speed = C.speed != 0 ? C.aggroSpeed / C.speed : 1.0;
        play(rt::String("move"), o);
    } else {
        play(rt::String("stand"));
    }
    saveCpt += 1;
    // Every tenth step the position is compared with the last saved one; a monster that moved less
    // than 0.01 is stuck and gives up its target.
    if (std::fmod(saveCpt, 10) == 0) {
        if (std::hypot(sprite->x - savePos->x, sprite->y - savePos->y) < 0.01) cellTarget = nullptr;
        savePos->set(sprite->x, sprite->y);
        saveCpt = 0;
    }
}

void Mob::releaseCallbacks() {
    Fighter::releaseCallbacks();
    // Keeps the kind but lets go of attacker, weapon and onEnd, so a callback that captured this
    // monster cannot keep it alive through its own state.
    state = MobState(state.kind);
    cellTarget = nullptr;
}

}  // namespace ent::z
