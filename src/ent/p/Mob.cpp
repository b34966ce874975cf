/*
 * Runs a platform monster's life from its database row to its death. Construction reads the row,
 * sets life and era tuning and enters Stand; after that each update tests for a lift crush, counts
 * the patrol timers down, lets the subclass act through updateState and ends in Fighter::update.
 * Damage comes in through hurt, which moves the state to Dead, and set_state then calls die for
 * effects, reward and removal. The walking, sight and attack tests are the tools subclasses steer
 * with. A monster can be removed in the middle of an update, so each step that may kill is
 * followed by an isRemoved check.
 */
#include "ent/p/Mob.h"

#include <cmath>

#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "ent/Damage.h"
#include "ent/HeroApi.h"
#include "ent/active/Active.h"
#include "ent/fx/Death.h"
#include "ent/fx/Explode.h"
#include "ent/fx/LavaSplash.h"
#include "ent/p/objects/Lift.h"
#include "ent/p/objects/Props.h"
#include "game/Data.h"
#include "game/MonsterRowCheck.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "h2d/col/Bounds.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "logic/Logic.h"
#include "map/PlatformLevel.h"
#include "map/Trigger.h"
#include "rt/Error.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

QV_ENUM_IMPL(ent::p::MobState, "ent.p.MobState", Start, Stand, Patrol, Aggro, Attack, Jump, Fall, Climb, Hide, Charge,
             Hurt, Dead, Special, Sleep);

namespace ent::p {

QV_REFLECT(ent::p::Mob, "ent.p.Mob") {
    b.field("patrolTime", &Mob::patrolTime);
    b.field("patrolSleep", &Mob::patrolSleep);
    b.field("data", &Mob::data);
    b.field("touchedByHero", &Mob::touchedByHero);
    b.field("distCoeff", &Mob::distCoeff);
    b.method("kindKey", &Mob::kindKey);
}

namespace mob_impl {
namespace {

// The values fill speed, aggroSpeed and aggroDist by position, so their order must follow
// Mob::Tuning. The default covers every era after Present.
Mob::Tuning tuningOf(RestrictTime era) {
    switch (era) {
        case RestrictTime::Past: return {0.05, 0.075, 5};
        case RestrictTime::Present: return {0.08, 0.12, 5};
        default: return {0.15, 0.22, 5};
    }
}

// Stretches sight by era: a canSeeHero(5) reaches 5 in the Past, 6.5 in the Present and 10 later.
double coeffOf(RestrictTime era) {
    switch (era) {
        case RestrictTime::Past: return 1.0;
        case RestrictTime::Present: return 1.3;
        default: return 2.0;
    }
}

// The damage of a "Kill" cell or of a lift crush: it reaches a monster off screen too.
constexpr int32_t kCrush = 10000;

}  // namespace
}  // namespace mob_impl
using namespace mob_impl;

void Mob::sound(Entity* on, const char* path) {
    Sfx::play(hxd::Res::get_loader()->loadCache<hxd::res::Sound>(rt::String(path)), on);
}

double Mob::eraPush() {
    RestrictTime e = era();
    return e == RestrictTime::Past ? 0.2 : e == RestrictTime::Present ? 0.25 : 0.3;
}

rt::Ref<rt::Anon> Mob::pushWeapon(double pushback) {
    auto w = rt::create<rt::Anon>();
    for (const char* f : {"range", "arc", "reload", "lateness", "rootTime"}) w->set(rt::String(f), rt::Value(0.0));
    w->set(rt::String("pushback"), rt::Value(pushback));
    return w;
}

// The order matters: the base needs the checked row's kind, and the overridable initC runs before
// life, distCoeff and the Stand state are set, so an override can't rely on them.
void Mob::construct(const rt::String& k, double x, double y) {
    touchedByHero = false;
    patrolTime = patrolSleep = 0;
    // The row first: a kind the sheet lacks fails before anything joins the game's lists.
    if (!Data::monster) rt::throwError(rt::Value(rt::String("Missing monster.") + k));
    data = Data::monster->resolve(rt::Value(k), false);
    monster_row::check(data);
    Fighter::construct(EntityKind::mob(k), x, y);
    initC();
    int32_t p = logic::Logic::mobPower;
    // Life grows with the square of mobPower: a row with 3 life at power 2 gives 12.
    life = cdb::member(data, "life").toInt() * p * p;
    // Pi faces left, as in orientTo. Setting target and rotation alike leaves no turn to make at
    // the start.
    targetRotation = M_PI;
    set_rotation(M_PI);
    set_state(MobState::Stand);
    distCoeff = coeffOf(era());
    if (isBoss() && game && game->ui) game->ui->initBossLife(rt::Ref<Entity>(this));
    created++;
}

void Mob::initC() {
    C = tuningOf(era());
    speed = C.speed;
}

// Reads bit 1 of the row's flags: 2, 3 and 6 mark a boss, 1 and 4 don't.
bool Mob::isBoss() { return (cdb::member(data, "flags").toInt() >> 1) & 1; }

// die runs while state still holds the old value, and only on the first change to Dead. Code
// reached from die must not set Dead again, as this test would not stop it.
MobState Mob::set_state(MobState s) {
    if (s == MobState::Dead && state != MobState::Dead) die();
    state = s;
    return s;
}

void Mob::update(double dt) {
    if (canBeHit() && game && game->level) {
        auto& b = *collideBounds;
        double x = sprite->x, y = sprite->y;
        // Crushed means a lift just below either foot and solid terrain at either top corner.
        if ((onLift(x + b.xMin, y + 0.1) || onLift(x + b.xMax, y + 0.1)) &&
            (game->level->collide(x + b.xMin, y + b.yMin) || game->level->collide(x + b.xMax, y + b.yMin))) {
            // The lift pushed the monster's head into a ceiling.
            auto crush = rt::create<Damage>(kCrush, x, y - 1);
            hurt(crush.get(), pushWeapon(0.3));
            if (isRemoved()) return;
        }
    }
    patrolTime -= dt;
    patrolSleep -= dt;
    // scriptLock stops only the state machine; timers, crushing and the base update go on.
    if (!scriptLock) updateState(dt);
    if (isRemoved()) return;
    Fighter::update(dt);
}

// Hits on a monster off screen are ignored, except a crush or any hit in the level SFinalBoss.
void Mob::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value&) {
    bool crush = attacker && attacker->isKind(EntityKind::EDamage) && attacker->kind.value >= kCrush;
    bool finalBoss = game && game->level && game->level->id() == rt::String("SFinalBoss");
    if (!finalBoss && !crush && !intoScreen()) return;
    Fighter::hurt(attacker, weapon);
    if (kind.name != rt::String("PBigRock")) sound(this, "sfxBank/fight/hit2.wav");
    // The mark stays once set, so a monster the hero struck and a lift then crushed still counts
    // as touched. It must be set before the change to Dead, because die passes it to the logic.
    if (attacker && (attacker->isKind(EntityKind::EHero) ||
                     (attacker->isKind(EntityKind::EProjectile) &&
                      attacker->kind.projectile.tag == ProjectileKind::PSlashHero)))
        touchedByHero = true;
    // Pikes at the monster's position kill it whatever life is left.
    if (life <= 0 || isPike(sprite->x, sprite->y)) set_state(MobState::Dead);
}

void Mob::die() {
    // Keeps the monster alive until the end of die, even if remove or a callback drops the last
    // other reference.
    rt::Ref<Mob> self(this);
    rt::Ref<map::Trigger> lava;
    if (game && game->level)
        for (auto& t : game->level->triggers)
            if (t->is(Action::Lava) && t->hit(sprite->x, sprite->y)) {
                lava = t;
                break;
            }
    // In lava the splash appears at the trigger's surface, and in 3D the usual death effect joins
    // it. Elsewhere 3D uses Death and 2D uses Explode.
    if (lava) {
        rt::create<ent::fx::LavaSplash>(this, sprite->x, double(lava->y));
        if (is3D) rt::create<ent::fx::Death>(this);
    } else if (is3D) {
        rt::create<ent::fx::Death>(this);
    } else {
        rt::create<ent::fx::Explode>(this, std::nullopt, std::nullopt, nullptr, 0.35);
    }
    if (kind.name != rt::String("PBigRock")) sound(this, "sfxBank/mobs/default_death.wav");
    if (game && game->logic) game->logic->kill(cdb::member(data, "id").asString(), this, touchedByHero);
    // The callback gets an empty continuation, so removal doesn't wait for it.
    if (onDieEvent) onDieEvent([] {});
    remove();
}

// Lifts exist only in a 2D PlatformLevel; anywhere else the answer is false.
bool Mob::onLift(double x, double y) {
    if (is3D || !game) return false;
    auto* pl = dynamic_cast<map::PlatformLevel*>(game->level.get());
    if (!pl) return false;
    for (auto& l : pl->lift)
        if (l && l->hit(nullptr, x, y)) return true;
    return false;
}

bool Mob::onGround() {
    auto& b = *collideBounds;
    double x = sprite->x, y = sprite->y;
    // Lifts are looked for almost a full cell below the feet, terrain only just below them.
    if (onLift(x + b.xMin, y + 0.99) || onLift(x + b.xMax, y + 0.99)) return true;
    if (!game || !game->level) return false;
    return game->level->collide(x + b.xMin, y + 0.01) || game->level->collide(x + b.xMax, y + 0.01);
}

void Mob::orientTo(double x) { targetRotation = sprite->x < x ? 0 : M_PI; }

void Mob::updatePos(double dt) {
    if (moveLock) return;
    double dx = 0, dy = 0;
    // 6 moves right, 4 left, 9 down and 1 up; any other direction stands still.
    switch (sprite->dir) {
        case 6: dx = speed; break;
        case 4: dx = -speed; break;
        case 9: dy = speed; break;
        case 1: dy = -speed; break;
        default: break;
    }
    move(dx * dt, dy * dt);
}

// Looks dist ahead, any direction but 6 counting as left. A lift there settles it; otherwise the
// point needs floor half a cell below and nothing solid just above foot level. Rocks and bumpers
// serve as floor and as wall.
bool Mob::canWalk(double dist) {
    double fx = sprite->x + (sprite->dir == 6 ? dist : -dist), y = sprite->y;
    if (onLift(fx, y + 0.99)) return true;
    if (!game || !game->level) return false;
    if (!game->level->collide(fx, y + 0.5) && !specialcollide(fx, y + 0.5)) return false;
    if (game->level->collide(fx, y - 0.1)) return false;
    return !specialcollide(fx, y - 0.1);
}

bool Mob::specialcollide(std::optional<double> x, std::optional<double> y) {
    if (!game) return false;
    static const rt::String rock("PRock"), bigRock("PBigRock"), bump("MushBump"), ghost("GhostRock"),
        bumpFly("MushBumpFly");
    // Walked every step by every walking monster: the list is read in place (nothing here changes
    // it) and the kind's name is looked at before the class.
    auto& list = game->entities;
    for (size_t i = 0; i < list.size(); i++) {
        Entity* e = list[i].get();
        if (!e || e == this) continue;
        const rt::String& n = e->kind.name;
        bool special = false;
        if (e->isKind(EntityKind::EMob))
            special = (n == rock || n == bigRock) &&
                      (dynamic_cast<objects::Rock*>(e) || dynamic_cast<objects::BigRock*>(e));
        else if (e->isKind(EntityKind::EActive))
            special = n == bump || n == ghost || n == bumpFly;
        if (!special) continue;
        // The point form needs both coordinates and includes the box's edges. With one missing,
        // the monster's own box is tested.
        if (x && y) {
            auto& b = *e->collideBounds;
            double ex = e->sprite->x, ey = e->sprite->y;
            if (ex + b.xMin <= *x && *x <= ex + b.xMax && ey + b.yMin <= *y && *y <= ey + b.yMax) return true;
        } else if (collide(e)) {
            return true;
        }
    }
    return false;
}

bool Mob::canSeeHero(double dist) {
    if (!game || !game->hero || !game->heroApi || game->heroApi->isDead()) return false;
    Entity* h = game->hero.get();
    // Cheap distance first, then the line of sight, aimed one cell above the hero's feet.
    if (getDistTo(h) > distCoeff * dist) return false;
    if (!game->level) return true;
    return game->level->hasSight(this, sprite->x, sprite->y, 0, h->sprite->x, h->sprite->y - 1, 0);
}

// Needs the cooldown over and the hero not behind; a hero at the same x passes facing either way.
bool Mob::canAttack(double dist) {
    if (attackDelay > 0) return false;
    if (game && game->hero) {
        double hx = game->hero->sprite->x;
        if (sprite->dir == 6 && hx < sprite->x) return false;
        if (sprite->dir == 4 && sprite->x < hx) return false;
    }
    return canSeeHero(dist);
}

bool Mob::heroCollide() {
    if (!canBeHit() || !game || !game->hero || game->hero->isRemoved() || !game->hero->canBeHit()) return false;
    if (!game->hero->hit(this)) return false;
    // The extra reference keeps the hero alive while hurt runs, should game->hero change
    // meanwhile.
    rt::Ref<FighterBase> hero = game->hero;
    hero->hurt(this, pushWeapon(eraPush()));
    return true;
}

// Starts at the entity's own row and steps down: with y = 3.7 and the first solid row at 7 it
// returns 6. The limit ends the search below the map.
int32_t Mob::getGroundY(Entity* other) {
    int32_t r = rt::clampToInt(std::trunc(other->sprite->y));
    if (!game || !game->level) return r;
    double x = other->sprite->x;
    int32_t limit = game->level->height + 1;
    while (r < limit && !game->level->collide(x, r + 1)) r++;
    return r;
}

}  // namespace ent::p
