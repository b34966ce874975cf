/*
 * Runs soldiers that either walk a patrol and arrest the hero or fight with a sword. Building a
 * `Guard` looks for a `Patrol` trigger at its position; finding one links the neighbouring
 * corridors into a chain and sets `patroller`, on which most later behaviour branches. A
 * patroller's update runs the base step first and the watch in `guardUpdate` second; the two meet
 * in `mark` and `oldDir`, which hold the walk still while the guard is alarmed. Fighters go from
 * `swing` through `weaponAttack` to the static `sweep`, which `Captain` borrows without being a
 * `Guard`. `GuardSleep` replaces the standing state, the sight test and the watch, and leaves
 * other states to `Guard`.
 */
#include "ent/z/monsters/Guard.h"

#include <cmath>

#include "ent/HeroApi.h"
#include "ent/PackPictures.h"
#include "ent/z/monsters/Spirits.h"
#include "game/Action.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/State.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "map/fx/Env.h"
#include "rt/Error.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::z::monsters {

// The links `prev` and `next`, like `facing` and `singleCell`, are not registered, so a lookup by
// name does not find them.
QV_REFLECT(ent::z::monsters::PatrolPoint, "ent.z.monsters.PatrolPoint") {
    b.field("id", &PatrolPoint::id);
    b.field("speed", &PatrolPoint::speed);
    b.field("sleep", &PatrolPoint::sleep);
    b.field("trigger", &PatrolPoint::trigger);
    b.field("from", &PatrolPoint::from);
    b.field("to", &PatrolPoint::to);
    b.staticField("n", &PatrolPoint::n);
    b.method("get_x", &PatrolPoint::get_x);
    b.method("get_y", &PatrolPoint::get_y);
    b.method("get_x2", &PatrolPoint::get_x2);
    b.method("get_y2", &PatrolPoint::get_y2);
}
QV_REFLECT(ent::z::monsters::Guard, "ent.z.monsters.Guard") {
    b.field("step", &Guard::step);
    b.field("pCurr", &Guard::pCurr);
    b.field("patroller", &Guard::patroller);
    b.field("target", &Guard::target);
    b.field("mark", &Guard::mark);
    b.field("cpt", &Guard::cpt);
}
QV_REFLECT(ent::z::monsters::GuardSleep, "ent.z.monsters.GuardSleep") {}
QV_REFLECT(ent::z::monsters::Captain, "ent.z.monsters.Captain") {}

namespace guard_impl {
namespace {

// Reads a weapon's number by field name; without a weapon it gives 0, so callers need no check of
// their own.
double wnum(const rt::Ref<rt::Anon>& w, const char* f) { return w ? rt::getField(rt::Value(w), rt::String(f)).toFloat() : 0; }

void sound(Entity* on, const char* path) { Sfx::playIfPresent(rt::String(path), on); }

// Falls back to 0, no flag set, when the game, its state or the flags themselves are absent.
int32_t heroFlags(Game* g) { return g && g->state ? g->state->heroFlags.value_or(0) : 0; }

Direction directionOf(const map::Trigger& t) { return rt::fromValue<Direction>(t.param(0)); }

bool isPatrol(const map::Trigger& t) { return t.is(Action::Patrol); }

// The "Jail" table: guard cells tied to the corridor (top-left cell and direction) they belong to.
struct JailEntry {
    // `gx`, `gy` is the cell the guard stands in; `tx`, `ty` and `d` must all match the trigger,
    // because two corridors can share a top-left cell: (141, 14) is listed with both Down and
    // Left.
    int gx, gy, tx, ty;
    Direction d;
};
const JailEntry jailTable[] = {
    {141, 26, 141, 14, Direction::Down}, {141, 27, 141, 15, Direction::Down}, {142, 26, 142, 14, Direction::Down},
    {142, 27, 142, 15, Direction::Down}, {148, 21, 148, 14, Direction::Up},   {148, 22, 148, 15, Direction::Up},
    {149, 21, 149, 14, Direction::Up},   {149, 22, 149, 15, Direction::Up},   {143, 14, 141, 14, Direction::Left},
    {143, 15, 141, 15, Direction::Left}, {144, 14, 142, 14, Direction::Left}, {144, 15, 142, 15, Direction::Left},
    {146, 33, 141, 33, Direction::Right}, {146, 34, 141, 34, Direction::Right}, {147, 33, 142, 33, Direction::Right},
    {147, 34, 142, 34, Direction::Right},
};

// The sword swing of the guards and the captain: faces the hero, strikes after the weapon's
// lateness, and stands again the weapon's root time after the swing unless another state came.
template <class M>
void swing(const rt::Ref<M>& self) {
    if (self->game && self->game->hero) self->orientTo(self->game->hero.get());
    sound(self.get(), "sfxBank/mobs/default_attack.wav");
    double root = wnum(self->W, "rootTime");
    Sprite::PlayOptions o;
    o.loop = false;
    // The callbacks hold a counted reference to the fighter, so it outlives the swing even if the
    // level drops it meanwhile.
    o.onEnd = [self, root] {
        self->play(rt::String("move"));
        self->event->wait(root, [self] {
            if (self->state.kind == MobState::Attack) self->set_state(MobState::Stand);
        });
    };
    self->play(rt::String("attack"), o);
    self->attackDelay = wnum(self->W, "reload");
    // This wait starts together with the animation, not after it. When it ends, `sweep` still
    // holds the hit back until the animation is far enough along.
    self->event->wait(wnum(self->W, "lateness"), [self] { self->weaponAttack(); });
}

// Direction codes are 1 up, 4 left, 6 right and 9 down. Angles grow clockwise on screen because y
// points down, so up is 3 pi / 2.
double facingAngle(int32_t dir) {
    switch (dir) {
        case 1: return 3 * M_PI / 2;
        case 4: return M_PI;
        case 6: return 0;
        case 9: return M_PI / 2;
        default: return 0;
    }
}

}  // namespace
}  // namespace guard_impl

namespace gi = guard_impl;

// ---- the patrol corridor

void PatrolPoint::construct(const rt::Ref<map::Trigger>& t) {
    // The trigger must be stored first, since the coordinate getters below read it.
    trigger = t;
    Direction d = gi::directionOf(*t);
    // The ends lie in the middle of the corridor's first and last cells, 0.9 down the cell. A Left
    // trigger at (10, 5), 4 wide and 1 high, gives a = (10.5, 5.9) and b = (13.5, 5.9); it is
    // walked leftwards, so `from` is b and `to` is a.
    auto a = rt::create<h2d::col::Point>(get_x() + 0.5, get_y() + 0.9);
    auto b = rt::create<h2d::col::Point>(get_x2() + 0.5, get_y2() + 0.9);
    bool backwards = d == Direction::Left || d == Direction::Up;
    from = backwards ? b : a;
    to = backwards ? a : b;
    rt::Value s = t->param(1), v = t->param(2);
    // Null parameters give a sleep of 2 and a speed of 1.
    sleep = s.isNull() ? 2 : s.toFloat();
    speed = v.isNull() ? 1 : v.toFloat();
    prev = next = nullptr;
    // The counter is shared by all guards and is not reset here, so ids go on rising; `setPatrols`
    // measures a chain by the difference.
    id = n++;
}

int32_t PatrolPoint::get_x() const { return trigger->x; }
int32_t PatrolPoint::get_y() const { return trigger->y; }
// The last cell is inclusive: x 10 with width 4 gives 13.
int32_t PatrolPoint::get_x2() const { return trigger->x + trigger->width - 1; }
int32_t PatrolPoint::get_y2() const { return trigger->y + trigger->height - 1; }
bool PatrolPoint::singleCell() const { return trigger->width == 1 && trigger->height == 1; }

double PatrolPoint::facing() const {
    switch (gi::directionOf(*trigger)) {
        case Direction::Left: return M_PI;
        case Direction::Right: return 0;
        case Direction::Up: return 3 * M_PI / 2;
        default: return M_PI / 2;
    }
}

// ---- the guard

void Guard::construct(const rt::String& k, double x, double y) {
    // These are set before the base constructor because it runs `initC`, which reads `patroller`.
    // The patrol search comes last, as it needs the sprite's position.
    cpt = 0;
    patroller = false;
    step = 1;
    Mob::construct(k, x, y);
    setBoxes(-0.3, -0.55, 0.3, 0.05, -0.3, -0.7, 0.3, 0.1);
    set_wkind(WeaponKind::WDefault);
    setPatrols();
}

void Guard::set_wkind(WeaponKind k) {
    if (k != WeaponKind::WDefault) unsupportedWeapon(k);
    // The index picks the era's column in both tables: past 0, present 1, anything else 2. The
    // reach read by `sweep` thus grows from 1.4 to 1.6 to 2.
    int i = era() == RestrictTime::Past ? 0 : era() == RestrictTime::Present ? 1 : 2;
    static const double range[] = {1.4, 1.6, 2}, push[] = {0.16, 0.2, 0.25};
    W = weapon(range[i], 0.3 * M_PI, 100, push[i], 0, 0.1);
    wkind = k;
}

// Only the past sets its own `aggroDist`; the other eras keep what the base gave.
void Guard::initC() {
    Mob::initC();
    switch (era()) {
        case RestrictTime::Past:
            C.speed = 0.03;
            C.aggroDist = 3;
            break;
        case RestrictTime::Present: C.speed = 0.04; break;
        default: C.speed = 0.045; break;
    }
    // Runs from the constructor before the patrol is known: a patroller keeps the factor 1 too.
    C.aggroSpeed = C.speed * (patroller ? 3 : 1);
    // For a patroller this is just the starting value: entering Patrol replaces it with the
    // corridor's speed.
    speed = C.speed;
}

// Finds the guard's corridor and links the ones that touch it, end to end. Without a level or a
// matching trigger it returns early and the guard stays a plain fighter with a null `pCurr`, so
// code using `pCurr` must check `patroller` first.
void Guard::setPatrols() {
    if (!game || !game->level) return;
    auto& triggers = game->level->triggers;
    int32_t cx = rt::clampToInt(std::floor(sprite->x)), cy = rt::clampToInt(std::floor(sprite->y));
    rt::Ref<map::Trigger> first;
    // The table is tried first in this level; a guard whose cell is not listed, or whose corridor
    // is not found, falls back to the trigger covering its own cell.
    if (game->state && game->state->currentLevel == rt::String("Jail")) {
        for (auto& e : gi::jailTable) {
            if (e.gx != cx || e.gy != cy) continue;
            for (auto& t : triggers)
                if (gi::isPatrol(*t) && t->x == e.tx && t->y == e.ty && gi::directionOf(*t) == e.d) {
                    first = t;
                    break;
                }
            break;
        }
    }
    if (!first)
        for (auto& t : triggers)
            if (gi::isPatrol(*t) && t->hit(cx, cy)) {
                first = t;
                break;
            }
    if (!first) return;
    pCurr = rt::create<PatrolPoint>(first);
    chain = {pCurr};
    patroller = true;
    // The watch pushes the hero away itself, at the end of `guardUpdate`, after the touch has been
    // used to raise the alarm.
    autoHeroCollide = false;
    // The id of the first corridor, so `PatrolPoint::n - start` is the number of corridors made
    // for this guard, 1 at this point.
    int32_t start = PatrolPoint::n - 1;
    // Returns the corridor with its first or last cell at (x, y), or null. Reaching the first
    // corridor again returns the existing object, which closes a loop; any other trigger gets a
    // new object even if it was used before.
    auto neighbour = [&](int32_t x, int32_t y, PatrolPoint* p) -> PatrolPoint* {
        for (auto& t : triggers) {
            if (!gi::isPatrol(*t) || t == p->trigger) continue;
            bool tl = t->x == x && t->y == y, br = t->x + t->width - 1 == x && t->y + t->height - 1 == y;
            if (!tl && !br) continue;
            if (t == pCurr->trigger) return pCurr.get();
            // Tested before creating, so a chain may hold 11 corridors and the search for a
            // twelfth throws. This also stops triggers that lead back into each other from adding
            // corridors without end.
            if (PatrolPoint::n - start >= MAX_CHAIN)
                rt::throwError(rt::Value(
                    rt::String("Can't set patrol points. Some Patrol() triggers must have wrong orientation on CDB")));
            auto np = rt::create<PatrolPoint>(t);
            chain.push_back(np);
            return np.get();
        }
        return nullptr;
    };
    // Iterative linking: each new corridor is searched from in turn.
    std::vector<PatrolPoint*> pending{pCurr.get()};
    // The raw pointers in `pending` stay valid because `chain` owns each corridor from the moment
    // it is made.
    while (!pending.empty()) {
        PatrolPoint* p = pending.back();
        pending.pop_back();
        if (!p->prev) {
            // The cast cuts an end point down to its cell: (13.5, 5.9) becomes (13, 5), which is
            // what the triggers are compared with.
            if (PatrolPoint* q = neighbour(int32_t(p->from->x), int32_t(p->from->y), p)) {
                p->prev = q;
                // Linking both ways at once keeps the new corridor from searching back towards the
                // one it was found from.
                q->next = p;
                // The first corridor is the one the search began with, so on closing a loop it
                // must not be queued again.
                if (q != pCurr.get()) pending.push_back(q);
            }
        }
        if (!p->next) {
            if (PatrolPoint* q = neighbour(int32_t(p->to->x), int32_t(p->to->y), p)) {
                p->next = q;
                q->prev = p;
                if (q != pCurr.get()) pending.push_back(q);
            }
        }
    }
    target = rt::create<h2d::col::Point>(pCurr->to->x, pCurr->to->y);
    // Already on the target there is no direction to compute from the two points, so the
    // corridor's own facing is used.
    if (sprite->x == target->x && sprite->y == target->y) {
        targetRotation = pCurr->facing();
        set_rotation(targetRotation);
    } else {
        orientTo(nullptr, target->x, target->y);
        set_rotation(targetRotation);
    }
    mass = 900;
}

void Guard::update(double dt) {
    Mob::update(dt);
    // The base update can remove the guard, hence the check before the watch touches the level.
    if (patroller && !isRemoved()) guardUpdate();
}

void Guard::remove() {
    // The mark is a child of the level's 2D root, not of the guard's sprite, so it would stay on
    // screen if not taken down here.
    hideMark();
    Mob::remove();
}

void Guard::releaseCallbacks() {
    Mob::releaseCallbacks();
    // The links are cleared before the chain lets go of its corridors, so one held elsewhere keeps
    // no dangling pointer. Callbacks that run later must test `pCurr` for null.
    for (auto& p : chain) p->prev = p->next = nullptr;
    chain.clear();
    pCurr = nullptr;
}

void Guard::showMark() {
    // Drops an earlier mark, so a guard has at most one.
    hideMark();
    if (!game || !game->level || !game->level->root2d) return;
    mark = rt::create<h2d::Bitmap>(packTile("past/fx/mark.png"));
    game->level->root2d->addChildAt(mark, Const::LAYER_HERO + 1);
    placeMark();
}

void Guard::placeMark() {
    if (!mark) return;
    // Converts cells to pixels at 16 per cell: a guard at (10, 8) gets its mark at (156.8, 100.8).
    mark->set_x((sprite->x - 0.2) * 16);
    mark->set_y((sprite->y - 1.7) * 16);
}

void Guard::hideMark() {
    if (mark) mark->remove();
    mark = nullptr;
}

void Guard::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name != rt::String("mark")) return Mob::scriptSpecial(name, args, std::move(onEnd));
    showMark();
    rt::Ref<Guard> self(this);
    // Setting `mark` also pauses the patrol and keeps the watch from raising an alarm until the
    // wait ends; `onEnd` runs after the mark is gone.
    event->wait(0.3, [self, onEnd] {
        self->hideMark();
        if (onEnd) onEnd();
    });
}

// A patroller sees the hero within `dist`, out of "Shade" cells, inside the cone and with a free
// line of sight, the cheaper tests coming first. Other guards use the base test.
bool Guard::canSeeHero(double dist) {
    if (!patroller) return Mob::canSeeHero(dist);
    if (!game || !game->hero || !game->heroApi || game->heroApi->isDead()) return false;
    Entity* h = game->hero.get();
    double d = getDistTo(h);
    if (d > dist) return false;
    if (game->level &&
        game->level->getCollide(rt::clampToInt(std::floor(h->sprite->x)), rt::clampToInt(std::floor(h->sprite->y))) ==
            rt::String("Shade"))
        return false;
    // `half` is the cone to either side of the facing. A hero exactly at the guard's side is 0.5
    // pi off: seen at distance 1, where the limit is 0.8 pi, but not at distance 2, where it is
    // 0.4 pi. Flag bit 1 keeps the narrow cone at close range too.
    double half = d < 1.5 && !(gi::heroFlags(game) & 1) ? 0.8 * M_PI : 0.4 * M_PI;
    if (std::abs(Fighter::wrapAngle(getAngTo(h) - get_rotation())) >= half) return false;
    return !game->level || game->level->hasSight(this, sprite->x, sprite->y, sprite->get_z(), h->sprite->x,
                                                 h->sprite->y, h->sprite->get_z());
}

bool Guard::heroTouches() { return game && game->hero && !game->hero->isRemoved() && collide(game->hero.get()); }

// True when the cell in front of the guard lies in an `Anchor` trigger whose first parameter is
// "hit". The half added to each coordinate tests the middle of that cell.
bool Guard::training() {
    if (!game || !game->level) return false;
    int32_t cx = rt::clampToInt(std::floor(sprite->x)), cy = rt::clampToInt(std::floor(sprite->y));
    switch (sprite->dir) {
        case 1: cy--; break;
        case 4: cx--; break;
        case 6: cx++; break;
        case 9: cy++; break;
        default: break;
    }
    for (auto& t : game->level->triggers)
        if (t->is(Action::Anchor) && t->param(0).isString() && t->param(0).asString() == rt::String("hit") &&
            t->hit(cx + 0.5, cy + 0.5))
            return true;
    return false;
}

// `state` is assigned at the end, so inside the cases it still holds the old one. Asking for the
// current state does nothing and does not restart its animation.
void Guard::set_state(const MobState& s) {
    if (s.same(state)) return;
    rt::Ref<Guard> self(this);
    switch (s.kind) {
        case MobState::Stand:
            if (!patroller) {
                play(rt::String("stand"));
                break;
            }
            cpt = 0;
            patrolSleep = 0;
            // The pause applies at the two ends of the chain, where the walk turns round; a sleep
            // of 2 gives 120. Between linked corridors it stays 0.
            if ((step >= 1 && !pCurr->next) || (step < 0 && !pCurr->prev)) {
                patrolSleep = pCurr->sleep * 60;
                play(rt::String("stand"));
            }
            break;
        case MobState::Patrol: {
            if (!patroller) break;
            cpt = 0;
            // Exact comparison works because `updatePatrol` snaps the guard onto the target on
            // arrival. If the guard was interrupted on the way, the test fails and it goes on to
            // the same target.
            if (sprite->x == target->x && sprite->y == target->y) {
                PatrolPoint* nextP = step >= 1 ? pCurr->next : pCurr->prev;
                if (nextP) {
                    // Looked up in `chain` to turn the plain link back into a counted reference.
                    for (auto& p : chain)
                        if (p.get() == nextP) pCurr = p;
                } else {
                    // At the end of the chain the guard keeps its corridor and reverses, so its
                    // next target is the corridor's other end.
                    step = -step;
                }
                auto& t = step >= 1 ? pCurr->to : pCurr->from;
                target = rt::create<h2d::col::Point>(t->x, t->y);
                if (sprite->x == target->x && sprite->y == target->y) {
                    event->wait(1, [self] {
                        if (self->pCurr) self->targetRotation = self->pCurr->facing();
                    });
                    // The guard usually comes here from Stand, and a request for Stand would then
                    // be dropped as no change. Passing through Patrol makes it take effect and
                    // sets the pause again.
                    state = MobState(MobState::Patrol);
                    return set_state(MobState::Stand);
                }
            }
            // Together with the factor 1.5 in `updatePatrol`, a corridor speed of 1 moves the
            // guard 0.025 cells per unit of `dt`.
            speed = pCurr->speed / 60;
            orientTo(nullptr, target->x, target->y);
            set_rotation(targetRotation);
            Sprite::PlayOptions o;
            o.speed = pCurr->speed;
            play(rt::String("move"), o);
            // When an alarm is waiting to restore the old facing, it must restore the direction of
            // this new leg, not the one before it.
            if (oldDir) oldDir = sprite->dir;
            break;
        }
        case MobState::Aggro: {
            cpt = 0;
            Sprite::PlayOptions o;
            o.speed = patroller ? 3 : 1.5;
            play(rt::String("move"), o);
            break;
        }
        case MobState::Attack: gi::swing(self); break;
        case MobState::Special: {
            Sprite::PlayOptions o;
            o.loop = false;
            o.onEnd = [self] {
                if (self->state.kind == MobState::Special) self->set_state(MobState::Stand);
            };
            play(rt::String("attack"), o);
            break;
        }
        default: return Mob::set_state(s);
    }
    state = s;
}

void Guard::updateState(double dt) {
    if (scriptLock) return;
    switch (state.kind) {
        case MobState::Stand:
            if (patroller) {
                // A single-cell corridor is a post: the guard stays standing there.
                if (patrolSleep < 0 && !pCurr->singleCell()) set_state(MobState::Patrol);
            } else if (canAttack()) {
                set_state(MobState::Attack);
            } else if (canAggro(C.aggroDist)) {
                set_state(MobState::Aggro);
            }
            break;
        case MobState::Patrol:
            if (!patroller) break;
            // While the mark is up, or the facing from before the alarm is not yet restored, the
            // guard stands still but remains in Patrol.
            if (mark || oldDir) {
                play(rt::String("stand"));
            } else {
                play(rt::String("move"));
                updatePatrol(dt);
            }
            break;
        case MobState::Aggro:
            if (patroller) {
                Entity* h = game && game->hero ? game->hero.get() : nullptr;
                // The chase ends within half a cell of the hero or after 60 units of `dt`, so a
                // guard blocked on its way still makes the arrest.
                if (h && getDistTo(h) > 0.5 && cpt < 60) {
                    updateCatch(dt);
                } else if (!arrestStarted) {
                    // This branch is reached on each later update as well; the flag lets the fade
                    // and the level change start once.
                    arrestStarted = true;
                    play(rt::String("stand"));
                    Game* g = game;
                    if (g && g->env) {
                        // The game's queue, not the guard's: the reload removes the guard.
                        g->env->goto_(rt::String("dark"), 0.5, [g] {
                            g->event->wait(0.5, [g] {
                                g->changeLevel();
                                if (g->env) g->env->goto_(rt::String(), 0.5);
                            });
                        });
                    }
                }
                cpt += dt;
            } else if (canAggro(1.5 * C.aggroDist)) {
                updateAggro(dt);
            } else {
                if (game && game->hero) orientTo(game->hero.get());
                set_state(MobState::Stand);
            }
            break;
        default: break;
    }
}

// Arrival means reaching or passing the target along the facing axis, as a step can overshoot:
// from 13.49 a step of 0.025 lands on 13.515, and the next update puts the guard back on 13.5.
void Guard::updatePatrol(double dt) {
    bool arrived = false;
    switch (sprite->dir) {
        case 6: arrived = sprite->x >= target->x; break;
        case 4: arrived = sprite->x <= target->x; break;
        case 1: arrived = sprite->y <= target->y; break;
        case 9: arrived = sprite->y >= target->y; break;
        default: break;
    }
    if (arrived) {
        sprite->set_x(target->x);
        sprite->set_y(target->y);
        // Next to a training target the guard plays one sword stroke, without a sweep, before it
        // stands.
        set_state(training() ? MobState::Special : MobState::Stand);
        return;
    }
    double a = get_rotation();
    if (move(1.5 * speed * dt * std::cos(a), 1.5 * speed * dt * std::sin(a)))
        play(rt::String("move"));
    else
        play(rt::String("stand"));
}

// Runs to the place where the hero was first seen in the chase and does not follow it afterwards.
// At 0.08 per unit of `dt`, the 60 units allowed cover at most 4.8 cells.
void Guard::updateCatch(double dt) {
    if (moveLock || !game || !game->hero) return;
    Entity* h = game->hero.get();
    if (!catchTargeted) {
        if (game->level && !game->level->hasSight(this, sprite->x, sprite->y, sprite->get_z(), h->sprite->x,
                                                  h->sprite->y, h->sprite->get_z()))
            return;
        catchTargeted = true;
        cellTarget = rt::create<h2d::col::Point>(h->sprite->x, h->sprite->y);
    }
    if (!cellTarget || getDistTo(nullptr, cellTarget->x, cellTarget->y) < 0.1) return;
    double a = getAngTo(nullptr, cellTarget->x, cellTarget->y);
    orientTo(nullptr, cellTarget->x, cellTarget->y);
    if (move(0.08 * dt * std::cos(a), 0.08 * dt * std::sin(a))) {
        Sprite::PlayOptions o;
        o.speed = patroller ? 3 : 1.5;
        play(rt::String("move"), o);
    }
}

void Guard::guardUpdate() {
    if (!game || !game->hero || !game->heroApi) return;
    Entity* h = game->hero.get();
    int32_t f = gi::heroFlags(game);
    rt::Ref<Guard> self(this);
    if (state.kind != MobState::Aggro && !mark) {
        bool touch = heroTouches();
        bool seen = canSeeHero((f & 1) ? 2 : 3);
        // With flag bit 1 set, the hero is seen from 2 cells instead of 3, and not at all while
        // `isStand` holds. A touch still gives it away.
        if ((f & 1) && game->heroApi->isStand()) seen = false;
        if ((touch || seen) && h->sprite->get_visible()) {
            gi::sound(this, "sfxBank/mobs/arrest.ogg");
            showMark();
            event->wait(0.3, [self] {
                Guard& g = *self;
                g.hideMark();
                // The second look reaches 8 cells, so merely stepping back out of the first range
                // does not help; the hero has to leave the cone or break the line of sight.
                if (g.heroTouches() || g.canSeeHero(8)) {
                    if (g.game && g.game->heroApi) g.game->heroApi->setLock(true);
                    g.set_state(MobState::Aggro);
                    g.oldDir = std::nullopt;
                } else {
                    g.event->wait(0.7, [self] {
                        if (self->oldDir) self->setDir(*self->oldDir);
                        self->oldDir = std::nullopt;
                    });
                }
            });
        }
    }
    // Runs once per alarm, in the same update that raised it. The facing must be saved before the
    // turn, and a set `oldDir` keeps later updates from overwriting it.
    if (mark && !oldDir) {
        oldDir = sprite->dir;
        orientTo(h);
        placeMark();
    }
    if (heroTouches()) repell(h);
}

// An unknown direction gives 0. Facing right with an arc of 0.3 pi the sweep starts at 0.15 pi.
double Guard::sweepStart(int32_t dir, double arc) {
    if (dir != 1 && dir != 4 && dir != 6 && dir != 9) return 0;
    return gi::facingAngle(dir) + arc / 2;
}

// Starts from the vertical middle of the fighter's collision box; facing up or down the sweep is
// raised further, less so in the past.
double Guard::sweepOffset(const Mob& m) {
    double d = (m.collideBounds->yMin + m.collideBounds->yMax) / 2;
    if (m.sprite->dir == 1 || m.sprite->dir == 9) d -= era() == RestrictTime::Past ? 0.25 : 0.7;
    return d;
}

// Facing, height and weapon are taken now, while the fighter's position is read when the blow
// lands.
void Guard::sweep(Mob& m) {
    double arc = gi::wnum(m.W, "arc");
    double start = sweepStart(m.sprite->dir, arc);
    double off = sweepOffset(m);
    rt::Ref<Mob> self(&m);
    auto w = m.W;
    m.event->waitUntil([self, w, start, off, arc](double) {
        Mob& g = *self;
        // Returning true ends the waiting, so a fighter hurt before the blow loses it.
        if (g.state.kind == MobState::Hurt) return true;
        // The blow falls once more than 60% of the animation has played: with 10 frames, after
        // frame 6.
        if (g.sprite->get_currentFrame() <= 0.6 * g.sprite->get_frameCount()) return false;
        Game* game = g.game;
        if (!game || !game->heroApi) return true;
        double range = gi::wnum(w, "range");
        for (int i = 1; i <= 5; i++) {
            // With a start of 0.15 pi and an arc of 0.3 pi the rays lie at 0.09, 0.03, -0.03,
            // -0.09 and -0.15 pi. Along each, a range of 1.4 is tested every 0.28 cells outwards.
            double a = start - i * 0.2 * arc;
            for (int j = 1; j <= 5; j++) {
                double px = g.sprite->x + std::cos(a) * range * j / 5;
                double py = g.sprite->y + off + std::sin(a) * range * j / 5;
                // A hit ends this ray alone; the remaining rays are still tested.
                if (game->heroApi->checkHit(self.get(), w, px, py)) break;
            }
        }
        return true;
    });
}

void Guard::weaponAttack() { sweep(*this); }

// ---- the sleeping guard

void GuardSleep::construct(const rt::String& k, double x, double y) {
    // The patrol must be found before the sprite is raised by 0.35, since the shift can move it
    // into the cell above: 5.2 becomes 4.85.
    Guard::construct(k, x, y);
    sprite->set_y(sprite->y - 0.35);
    set_state(MobState::Sleep);
}

void GuardSleep::set_state(const MobState& s) {
    if (s.same(state)) return;
    switch (s.kind) {
        case MobState::Sleep:
            targetRotation = M_PI / 2;
            set_rotation(targetRotation);
            play(rt::String("sleep"));
            break;
        // Unlike the base version this neither uses the corridor nor sets a pause; `cpt` now
        // counts the time awake.
        case MobState::Stand:
            cpt = 0;
            play(rt::String("stand"));
            break;
        default: return Guard::set_state(s);
    }
    state = s;
}

void GuardSleep::updateState(double dt) {
    if (scriptLock) return;
    switch (state.kind) {
        case MobState::Stand:
            // The guard falls asleep again after 160 units of `dt` on its feet. It does not start
            // a patrol from here.
            cpt += dt;
            if (cpt > 160) set_state(MobState::Sleep);
            break;
        case MobState::Sleep:
            if (canSeeHero(3)) set_state(MobState::Stand);
            break;
        default: Guard::updateState(dt);
    }
}

// Asleep, the guard ignores `dist` and its facing: it notices a living hero closer than 1.3 cells
// on any side with a free line of sight. Awake, the cone applies again.
bool GuardSleep::canSeeHero(double dist) {
    if (state.kind != MobState::Sleep) return Guard::canSeeHero(dist);
    if (!game || !game->hero || !game->heroApi || game->heroApi->isDead()) return false;
    Entity* h = game->hero.get();
    if (getDistTo(h) >= 1.3) return false;
    return !game->level || game->level->hasSight(this, sprite->x, sprite->y, sprite->get_z(), h->sprite->x,
                                                 h->sprite->y, h->sprite->get_z());
}

// Differs from the base watch in a longer wait, in turning to the hero on each update while the
// mark is up, and in staying awake instead of restoring an old facing when the hero gets away.
void GuardSleep::guardUpdate() {
    if (!game || !game->hero || !game->heroApi) return;
    Entity* h = game->hero.get();
    rt::Ref<GuardSleep> self(this);
    if (state.kind != MobState::Aggro && !mark && (heroTouches() || canSeeHero(3)) && h->sprite->get_visible()) {
        gi::sound(this, "sfxBank/mobs/arrest.ogg");
        showMark();
        event->wait(0.5, [self] {
            GuardSleep& g = *self;
            g.hideMark();
            if (g.heroTouches() || g.canSeeHero(8)) {
                if (g.game && g.game->heroApi) g.game->heroApi->setLock(true);
                g.set_state(MobState::Aggro);
            } else {
                g.set_state(MobState::Stand);
            }
        });
    }
    if (mark) {
        orientTo(h);
        placeMark();
    }
    if (heroTouches()) repell(h);
}

// ---- the captain

void Captain::construct(const rt::String& k, double x, double y) {
    // No patrol is looked for, so a captain standing in a corridor still fights.
    Mob::construct(k, x, y);
    setBoxes(-0.3, -0.55, 0.3, 0.05, -0.3, -0.7, 0.3, 0.1);
    set_wkind(WeaponKind::WDefault);
}

void Captain::set_wkind(WeaponKind k) {
    if (k != WeaponKind::WDefault) unsupportedWeapon(k);
    int i = era() == RestrictTime::Past ? 0 : era() == RestrictTime::Present ? 1 : 2;
    static const double range[] = {1.4, 1.5, 1.8}, push[] = {0.16, 0.2, 0.25};
    W = weapon(range[i], 0.3 * M_PI, 100, push[i], 0, 0.1);
    wkind = k;
}

void Captain::initC() {
    Mob::initC();
    switch (era()) {
        case RestrictTime::Past:
            C.speed = 0.03;
            C.aggroDist = 3;
            break;
        case RestrictTime::Present: C.speed = 0.039; break;
        default: C.speed = 0.045; break;
    }
    // Gives 0.036 in the past; the same ratio speeds up the running animation in `set_state`.
    C.aggroSpeed = 1.2 * C.speed;
    speed = C.speed;
}

void Captain::set_state(const MobState& s) {
    if (s.same(state)) return;
    rt::Ref<Captain> self(this);
    switch (s.kind) {
        case MobState::Stand: play(rt::String("stand")); break;
        case MobState::Aggro: {
            Sprite::PlayOptions o;
            // Keeps the steps in time with the faster run, normally 1.2; the test avoids a
            // division by zero.
            o.speed = C.speed != 0 ? C.aggroSpeed / C.speed : 1.0;
            play(rt::String("move"), o);
            break;
        }
        case MobState::Attack: gi::swing(self); break;
        default: return Mob::set_state(s);
    }
    state = s;
}

void Captain::updateState(double dt) {
    if (scriptLock || !game || !game->heroApi) return;
    bool dead = game->heroApi->isDead();
    if (forceAggro) {
        if (state.kind == MobState::Aggro) {
            if (canAttack())
                set_state(MobState::Attack);
            else if (dead)
                set_state(MobState::Stand);
            else if (canAggro(1000))
                updateAggro(dt);
            else if (game->hero)
                orientTo(game->hero.get());
        } else if (state.kind == MobState::Stand && !dead) {
            set_state(MobState::Aggro);
        }
    }
    switch (state.kind) {
        case MobState::Aggro:
            if (canAttack())
                set_state(MobState::Attack);
            else if (!dead && (forceAggro || canSeeHero(1.5 * C.aggroDist)))
                updateAggro(dt);
            else
                set_state(MobState::Stand);
            break;
        case MobState::Stand:
            if (dead) break;
            if (forceAggro || canSeeHero(C.aggroDist)) set_state(MobState::Aggro);
            break;
        default: break;
    }
}

void Captain::weaponAttack() { Guard::sweep(*this); }

}  // namespace ent::z::monsters
