// The top-down hero's data, construction, weapon records, animation names, movement and state
// machine. The sword, the context action, hurt and death, and the frame update are in the other
// Hero*.cpp files.
#include "ent/fx/SillageBoat.h"
#include "ent/fx/SwordTrail.h"
#include "ent/z/Hero.h"

#include <cmath>

#include "ent/Actionable.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/Sfx.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "h3d/scene/Light.h"
#include "h3d/shader/PointLight.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "rt/Error.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

namespace ent::z {

QV_REFLECT(ent::z::Hero, "ent.z.Hero") {
    b.field("speedRef", &Hero::speedRef);
    b.field("sheatheTime", &Hero::sheatheTime);
    b.field("pushTime", &Hero::pushTime);
    b.field("onBoat", &Hero::onBoat);
    b.field("onWing", &Hero::onWing);
    b.field("allowDeathState", &Hero::allowDeathState);
    b.field("onUsePower", &Hero::onUsePower);
    b.field("waitAttackEnd", &Hero::waitAttackEnd);
    b.field("hurtLock", &Hero::hurtLock);
    b.field("pressTime", &Hero::pressTime);
    b.field("stopMoving", &Hero::stopMoving);
    b.method("setStand", &Hero::setStand);
    b.method("setLock", &Hero::setLock);
    b.method("isLocked", &Hero::isLocked);
    b.method("isDead", &Hero::isDead);
    b.method("isStand", &Hero::isStand);
    b.method("canAttack", &Hero::canAttack);
    b.method("wingTakeoff", &Hero::wingTakeoff);
}

namespace hero_core {
namespace {

bool playing(const Sprite& s, const char* name) { return s.get_currentAnim() == rt::String(name); }

// Builds a new record on every call, so a caller can add fields, as the charged sword does,
// without changing another hero's weapon.
rt::Ref<rt::Anon> record(double range, double arc, double pushback, double rootTime) {
    auto w = rt::create<rt::Anon>();
    w->set(rt::String("arc"), arc);
    w->set(rt::String("lateness"), 0.0);
    w->set(rt::String("pushback"), pushback);
    w->set(rt::String("range"), range);
    w->set(rt::String("reload"), 0.0);
    w->set(rt::String("rootTime"), rootTime);
    return w;
}

// A missing record reads as 0, so the timings that depend on it become immediate.
double num(const rt::Ref<rt::Anon>& w, const char* field) { return w ? w->get(rt::String(field)).toFloat() : 0.0; }

}  // namespace
}  // namespace hero_core

// ---- construction

Hero::Hero() = default;
Hero::~Hero() = default;

// The base construction comes early because it resets `speed`, `attackDelay` and `rotationVar`;
// the hero's own values have to follow it. Era and level then choose the bounds, the speed and the
// light.
void Hero::construct(double x, double y) {
    prevFrame = -1;
    doCollide = true;
    Fighter::construct(EntityKind::hero(), x, y);
    doRecal = true;
    checkFullMove = true;
    RestrictTime e = era();
    rt::String lvl = levelId();
    if (e == RestrictTime::Past) {
        // The boxes are relative to the hero's position and y grows downwards, so most of each
        // lies above the feet. The collision box is lower than the hit box: the head may overlap a
        // wall and still be struck.
        collideBounds->set(-0.3, -0.55, 0.3, 0.05);
        hitBounds->set(-0.25, -0.8, 0.25, 0);
    } else if (e == RestrictTime::Present) {
        if (lvl == rt::String("Mine"))
            collideBounds->set(-0.3, -0.4, 0.3, 0);
        else
            collideBounds->set(-0.3, -0.6, 0.3, 0);
        hitBounds->set(-0.25, -0.9, 0.25, -0.1);
    } else {
        initBounds(0.6, 0.6, 0.6, 0.6);
        // Both y edges move down by 0.1, which shifts the box and keeps its height.
        collideBounds->set(collideBounds->xMin, collideBounds->yMin + 0.1, collideBounds->xMax, collideBounds->yMax + 0.1);
    }
    life = 30;
    speedRef = e == RestrictTime::Past ? 0.052 : e == RestrictTime::Present ? 0.067 : 0.1014;
    // The world map replaces the era's speed, and the armour's factor below applies to whichever
    // was chosen: 0.036 * 0.7 = 0.0252 there.
    if (game && game->mode == Game::WorldMap) speedRef = 0.036;
    if (game && game->state && game->state->mainHero == rt::String("Armor")) {
        speedRef *= 0.7;
        attackDelay = 1e10;  // the armour never attacks
    }
    // `speedRef` remains the reference, and entering `Stand` copies it back into `speed`.
    speed = speedRef;
    if (e == RestrictTime::Present) sprite->set_shadowY(-1);
    set_wkind(WeaponKind::WSword);
    // May be null without a game, so every read of the keys tests it first.
    K = game ? game->keys : nullptr;
    state.kind = HeroState::Special;  // so that entering Stand runs its entry action
    set_state(HeroState{});
    sprite->set_outlineColor(0x20FFFFFF);
    rotationVar = 0.5;
    if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get())) {
        s3->enableWeapon = false;
        play(rt::String("stand"));
    }
    if (lvl == rt::String("Catacombs")) catacombsLight();
    if (e == RestrictTime::Futur && lvl == rt::String("WorldMap")) sprite->setScale(0.5);
    inCart = false;
}

// A sound file that does not exist is skipped without an error.
void Hero::sound(const char* path, bool loop) {
    auto loader = hxd::Res::get_loader();
    rt::String p(path);
    if (!loader || !loader->exists(p)) return;
    Sfx::play(loader->loadCache<hxd::res::Sound>(p), this, 1.0, loop);
}

rt::String Hero::levelId() const {
    return game && game->level ? game->level->id() : rt::String("");
}

// The light hangs on the level's 3D root and not on the hero's model, so removing the hero would
// leave it burning. The parent test skips a light that is already detached.
void Hero::remove() {
    Fighter::remove();
    if (pt && pt->parent) pt->remove();
}

// Needs a 3D sprite with a loaded object and a level with a 3D root; otherwise `pt` stays as it
// was and there is no light.
void Hero::catacombsLight() {
    rt::Ref<rt::Anon> gfx = Game::Props ? Game::Props->get(rt::String("gfx")).as<rt::Anon>() : nullptr;
    if (gfx && gfx->get(rt::String("debugFill")).isTrue()) return;
    auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
    if (!s3 || !s3->obj || !game || !game->level || !game->level->root3d) return;
    pt = rt::create<h3d::scene::PointLight>(game->level->root3d);
    pt->set_z(1.0);
    auto c = pt->get_color();
    c->x = 0.996078 * 2, c->y = 0.894118 * 2, c->z = 0.584314 * 2;
    pt->pshader->params->set(1.5, 0.15, 0, 1);
    // Makes the light move with the model although it is parented to the level.
    pt->set_follow(s3->obj);
}

void Hero::releaseCallbacks() {
    Fighter::releaseCallbacks();
    onUsePower = rt::Value();
    sillage_ = nullptr;
}

// On the wing the height is kept and not taken from the ground. `move` makes the same test for its
// path without collisions.
void Hero::setZ() {
    if (!onWing) Entity::setZ();
}

// ---- weapons

rt::Ref<rt::Anon> Hero::weaponRecord(WeaponKind k, RestrictTime e) {
    using hero_core::record;
    // Index into the tables below, which are ordered past, present, future.
    int i = e == RestrictTime::Past ? 0 : e == RestrictTime::Present ? 1 : 2;
    switch (k) {
        case WeaponKind::WSword: {
            // The arcs are fractions of pi: 0.55 is about 99 degrees, 0.8 is 144.
            static const double range[] = {1.2, 1.5, 2.1}, arc[] = {0.55, 0.55, 0.8}, push[] = {0.16, 0.25, 0.3};
            return record(range[i], arc[i] * M_PI, push[i], 0.05);
        }
        case WeaponKind::WSwordLimit: {
            // The charged blow has no arc but a much longer range, and carries the one
            // `damageFactor` set here, 3.
            static const double range[] = {5, 6, 8}, push[] = {0.3, 0.4, 0.5};
            auto w = record(range[i], 0, push[i], 0.05);
            w->set(rt::String("damageFactor"), 3.0);
            return w;
        }
        case WeaponKind::WShield: return record(0, 0, 0, 0);
        default: break;
    }
    rt::throwError(rt::String("TODO: set weapon ") + rt::Conv<WeaponKind>::to(k).toString());
}

WeaponKind Hero::set_wkind(WeaponKind k) {
    // The record is built first. A kind without one throws there, and the hero keeps both his old
    // record and his old kind.
    W = weaponRecord(k, era());
    wkind = k;
    return k;
}

// ---- animations

void Hero::play(const rt::String& name0, std::optional<Sprite::PlayOptions> options) {
    rt::String name = name0;
    RestrictTime e = era();
    auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
    // These two animations bring out the blade of a 3D model and restart the time until it is put
    // away.
    if (s3 && (name == rt::String("attack") || name == rt::String("levelup"))) {
        sheatheTime = 300;
        s3->enableWeapon = true;
    }
    if (game && game->state && game->state->heroFlags && (*game->state->heroFlags & (1 << int(EntityFlag::FBox))))
        name = name + rt::String("Box");
    if (onBoat) {
        // The speed is multiplied below, so options and speed have to exist first. A speed set
        // here also wins over the defaults in `setAnimOptions`, which leaves a given speed alone.
        if (!options) options = Sprite::PlayOptions{};
        if (!options->speed) options->speed = 1.0;
        if (boat) boat->play(name == rt::String("move") ? rt::String("sail") : rt::String(""));
        // There is no standing pose on the boat: "stand" becomes "move_boat", at 0.7 of the speed
        // for a 2D sheet, while the other animations run at 1.5.
        if (name == rt::String("stand")) {
            name = rt::String("move");
            if (!s3) *options->speed *= 0.7;
        } else if (!s3) {
            *options->speed *= 1.5;
        }
        name = name + rt::String("_boat");
    }
    if (onWing) {
        if (!options) options = Sprite::PlayOptions{};
        if (!options->speed) options->speed = 1.0;
        // The flight reuses the moving animation, played 5 times as fast in the present and 3
        // times in the past.
        if (e == RestrictTime::Present) *options->speed *= 5;
        else if (e == RestrictTime::Past) *options->speed *= 3;
        if (name == rt::String("stand")) name = rt::String("move");
        if (e == RestrictTime::Futur) {
            if (name == rt::String("move")) name = rt::String("");
        } else {
            name = name + rt::String("_wing");
        }
    }
    animPlayed = true;
    Fighter::play(name, options);
}

// Fills in what the caller left open and does not override a given value. The attack must not
// loop: `enterAttack` waits for its end to leave the state.
void Hero::setAnimOptions(const rt::String& name, Sprite::PlayOptions& o) {
    bool once = name == rt::String("attack") || name == rt::String("sheathe") || name == rt::String("sheathe_run");
    if (once && !o.loop) o.loop = false;
    if (once && !o.smooth) o.smooth = false;
    if (o.speed) return;
    RestrictTime e = era();
    if (name == rt::String("attack"))
        o.speed = e == RestrictTime::Past ? 2.5 : e == RestrictTime::Present ? 3.0 : 0.65;
    else if (name == rt::String("move") && e == RestrictTime::Present)
        o.speed = 1.3;
    else if (name == rt::String("sheathe") && e == RestrictTime::Futur)
        o.speed = 0.8;
    else if (name == rt::String("stand") && e != RestrictTime::Past)
        o.speed = e == RestrictTime::Present ? 1.3 : 1.5;
}

// ---- hero interface

void Hero::setStand() { set_state(HeroState{}); }

// Several independent causes are combined, so clearing one does not free the hero while another
// holds. A dead hero stays locked whatever the flags say.
bool Hero::isLocked() const {
    return moveLock || hurtLock || (game && game->ui && game->ui->isLocked()) || state.kind == HeroState::Dead;
}

bool Hero::isStand() const {
    // Tests the beginning of the name, so "stand_battle" counts as standing too.
    return state.kind == HeroState::Stand && sprite->get_currentAnim().utf8().rfind("stand", 0) == 0;
}

void Hero::setLock(bool lock) {
    // Set before the early return below: a lock that arrives during a swing, a death or a
    // sheathing takes effect, but the running animation is not replaced by "stand".
    moveLock = lock;
    if (state.kind == HeroState::Attack || state.kind == HeroState::Dead || state.kind == HeroState::Sheathe) return;
    play(rt::String("stand"));
    if (lock && canSheathe()) noWeapon();
}

// ---- movement

std::pair<double, double> Hero::inputStep(double dt) const {
    // Full speed is reached at 0.9 of the stick's travel: 0.45 gives half speed, and 0.95 is cut
    // to full.
    auto axis = [&](double a) {
        if (a < 0) return speed * dt * std::max(-1.0, a / 0.9);
        if (a > 0) return speed * dt * std::min(1.0, a / 0.9);
        return 0.0;
    };
    double dx = K ? axis(K->down.xAxis) : 0, dy = K ? axis(K->down.yAxis) : 0;
    // Applied after the clamp, so the boat and the wing exceed `speed` itself.
    if (onBoat) dx *= 1.5, dy *= 1.5;
    if (onWing) dx *= 3, dy *= 3;
    return {dx, dy};
}

void Hero::updatePos(double dt) {
    auto [dx, dy] = inputStep(dt);
    // Facing follows the raw input. The ladder below scales x and y differently, which would tilt
    // the angle of a diagonal in the future era.
    updateDir(dx, dy);
    if (game && game->level &&
        game->level->getCollide(rt::clampToInt(std::floor(sprite->x)), rt::clampToInt(std::floor(sprite->y))) == rt::String("Ladder")) {
        // On a ladder a step of 0.05 becomes 0.035 sideways and 0.03 up or down.
        dx *= 0.7;
        dy *= 0.6;
    }
    // A frozen hero keeps standing whatever the input.
    if (!move(dx, dy) && stopMoving) return;
    bool sheathing = state.kind == HeroState::Sheathe;
    if (dx != 0 || dy != 0) {
        // A push keeps its own animation, and a sheathing one runs to its end while the hero
        // walks. Without input the battle stance is kept as well instead of falling back to
        // "stand".
        if (!sheathing && !currentPush) play(rt::String("move"));
    } else if (!sheathing && !hero_core::playing(*sprite, "stand_battle")) {
        play(rt::String("stand"));
    }
}

// Returns whether he moved. `updatePos` calls it with a zero step too, so that a frozen hero is
// put into his standing pose.
bool Hero::move(double dx, double dy) {
    if (stopMoving) {
        play(rt::String("stand"));
        return false;
    }
    // Collisions count as on when there are no properties. With them off, the step is applied
    // directly and this method has to update the height itself.
    rt::Value c = Game::Props ? Game::Props->get(rt::String("collide")) : rt::Value(true);
    if (doCollide && c.isTrue()) return Fighter::move(dx, dy);
    if (dx == 0 && dy == 0) return false;
    sprite->set_x(sprite->x + dx);
    sprite->set_y(sprite->y + dy);
    if (!onWing) Entity::setZ();
    return true;
}

void Hero::updateDir(double dx, double dy) {
    if (era() != RestrictTime::Futur) {
        Fighter::updateDir(dx, dy);
        return;
    }
    // In 3D the angle follows the movement exactly instead of one of four directions, and it is
    // kept when he stops.
    if (dx != 0 || dy != 0) targetRotation = std::atan2(dy, dx);
}

// Called with what the hero is leaning on, or null to stop. A new object just starts the timer;
// pushing it begins with the next call on the same object.
void Hero::push(Entity* other) {
    if (!other || other != currentPush.get()) {
        currentPush = rt::Ref<Entity>(other);
        pushTime = 0;
        return;
    }
    // Turns frame units into seconds: 30 calls with a step of 1 make 0.5.
    pushTime += (game ? game->dt : 1.0) / 60;
    // The object decides from the time pushed whether it reacts, and the push pose is shown on 2D
    // sprites alone.
    if (auto* a = dynamic_cast<Actionable*>(other))
        if (a->pushAction(pushTime) && !is3D) play(rt::String("push"));
}

// ---- state machine

void Hero::set_state(const HeroState& s) {
    // Death is final unless `allowDeathState` is set. Asking for the state he is already in does
    // nothing, so an entry action does not run twice.
    if (state.kind == HeroState::Dead && !allowDeathState) return;
    if (s == state) return;
    switch (s.kind) {
        case HeroState::Stand:
            speed = speedRef;
            pushTime = 0;
            break;
        case HeroState::Attack:
            // When the check answers true the swing is dropped and he goes back to standing.
            if (checkBeforeAttack()) {
                set_state(HeroState{});
                return;
            }
            state = s;  // the swing's tests run while the state is Attack
            enterAttack();
            return;
        case HeroState::Special: break;
        case HeroState::Sheathe:
            // Stored before the entry action, here and below, because that action may ask for
            // another state itself. Storing it afterwards would overwrite that change.
            state = s;
            sheathe();
            return;
        case HeroState::Hurt:
            state = s;
            enterHurt(s);
            return;
        case HeroState::Dead:
            state = s;
            die();
            return;
    }
    state = s;
}

// The swing runs on three timers: the hit after `lateness`, the end of the animation, then
// `rootTime` during which he still can't walk. The last one returns him to `Stand`.
void Hero::enterAttack() {
    waitAttackEnd = true;
    Sprite::PlayOptions o;
    Hero* self = this;
    o.onEnd = [self] {
        // Tells `updateState` that the swing ended by itself. It would otherwise see that the
        // attack animation is gone and cut the root time short.
        self->waitAttackEnd = false;
        self->play(rt::String(self->is3D ? "stand_battle" : "stand"));
        self->event->wait(hero_core::num(self->W, "rootTime"), [self] { self->set_state(HeroState{}); });
    };
    play(rt::String("attack"), o);
    if (is3D) addFx(rt::create<ent::fx::SwordTrail>(this));
    attackDelay = hero_core::num(W, "reload");
    event->wait(hero_core::num(W, "lateness"), [self] { self->weaponAttack(); });
}

// Pushes the hero back over several frames, then decides between standing and death. `hurtLock`
// stops his input for that time, and both ways out of the loop release it.
void Hero::enterHurt(const HeroState& s) {
    hurtLock = true;
    play(rt::String("hurt"));
    // Directly away from the attacker, which can replace the angle with its own `pushbackAng`.
    // Without an attacker the angle is 0.
    double ang = s.attacker ? getAngTo(s.attacker.get()) + M_PI : 0.0;
    if (s.attacker) {
        rt::Value custom = rt::get(rt::Value(s.attacker), rt::String("pushbackAng"));
        if (custom.isNumber()) ang = custom.toFloat();
    }
    auto p = makeCell(s.weapon ? hero_core::num(s.weapon, "pushback") : 0.3);
    Hero* self = this;
    event->waitUntil([self, p, ang](double dt) {
        if (self->state.kind == HeroState::Hurt) {
            if (p->value >= 0.02) {
                // Hitting an obstacle ends the push, and the next frame moves on to the life
                // check.
                if (!self->knockBackStep(p->value * std::cos(ang) * dt, p->value * std::sin(ang) * dt)) p->value = 0;
                // The power makes the decay independent of the frame rate. From 0.3 at a step of 1
                // it drops below 0.02 after 17 frames.
                p->value *= std::pow(0.85, dt);
                return false;
            }
            if (self->life > 0)
                self->set_state(HeroState{});
            else
                self->set_state(HeroState{HeroState::Dead});
            self->hurtLock = false;
            return true;
        }
        // Something else changed the state during the push. The lock still has to go, and a hero
        // without life still has to die.
        self->hurtLock = false;
        if (self->life <= 0) self->set_state(HeroState{HeroState::Dead});
        return true;
    });
}

void Hero::updateState(double dt) {
    if (isLocked()) {
        // A lock cancels a held button, so letting go after a dialogue does not set off what the
        // hold would have done.
        pressTime = 0;
        return;
    }
    auto prefix = [&](const char* p) {
        // Takes the part before the first underscore, so "sheathe_run" counts as "sheathe". A name
        // without one is used whole.
        std::string a = sprite->get_currentAnim().isNull() ? std::string() : sprite->get_currentAnim().utf8();
        return a.substr(0, a.find('_')) == p;
    };
    switch (state.kind) {
        case HeroState::Stand: {
            // In this mode the attack button lays bombs when it is released, so the sword is held
            // back below.
            bool bombMode = levelId() == rt::String("Mine") && era() == RestrictTime::Present && game && game->logic &&
                            game->logic->hasItem(rt::String("Bombs"));
            bool pressed = K && (onWing ? K->pressed.attack : K->pressed.confirm);
            // Set when an action was there but refused. The same press then does not swing the
            // sword at it.
            bool declined = false;
            if (pressed) {
                if (auto a = getAction()) {
                    // Held, not borrowed: an action may outlast this hero (the versus match replaces it).
                    rt::Ref<Hero> self(this);
                    bool took = a->action([self] { self->setLock(true); }, [self] { self->setLock(false); });
                    if (took) {
                        // Both presses are used up, so code that runs later in the frame does not
                        // react to the same key again.
                        K->pressed.confirm = false;
                        K->pressed.attack = false;
                        return;
                    }
                    declined = true;
                }
            }
            if (!declined && K && K->pressed.attack && canAttack() && !bombMode) {
                set_state(HeroState{HeroState::Attack});
                return;
            }
            // Reached when the press neither served an action nor started a swing.
            if (game && game->mode == Game::WorldMap && K && K->pressed.attack && !onWing && game->logic &&
                game->logic->hasItem(rt::String("Wing"))) {
                wingTakeoff();
                return;
            }
            // Runs before the movement, so the cell it notes is the one he stood on at the start
            // of the frame.
            holdTimer(dt, bombMode);
            updatePos(dt);
            return;
        }
        case HeroState::Attack:
            pressTime = 0;
            // Covers a swing whose animation was replaced before it ended: without this he could
            // stay in the attack state. After a normal end the flag is down and the root time
            // decides.
            if (waitAttackEnd && !prefix("attack")) set_state(HeroState{});
            return;
        case HeroState::Sheathe:
            if (!prefix("sheathe")) set_state(HeroState{});
            updatePos(dt);
            return;
        default: pressTime = 0; return;
    }
}

// While the button is held it counts the time and notes the cells crossed; on release it lays a
// bomb or does nothing.
void Hero::holdTimer(double dt, bool bombMode) {
    if (K && K->down.attack) {
        pressTime += dt;
        // The quarter cell lifts the point off the bottom edge: at y = 7.0 it gives row 6, the one
        // he stands in, not row 7.
        Cell c{rt::clampToInt(std::floor(sprite->x)), rt::clampToInt(std::floor(sprite->y - 0.25))};
        if (lastPos.empty())
            lastPos.push_back(c);
        else if (!(c == lastPos[0])) {
            // Index 0 is the current cell and 1 the one before it; older cells are cut off.
            lastPos.insert(lastPos.begin(), c);
            lastPos.resize(2);
        }
        return;
    }
    if (pressTime <= 0) return;
    // A short press lays a bomb. A hold of 45 frame units or more just resets the timer.
    if (bombMode && pressTime < 45) {
        // A preset hold timer with no cell crossed lays nothing.
        if (attackDelay <= 0 && game && game->logic) {
            if (game->logic->hasItem(rt::String("SuperBombs"))) {
                launchBomb();
                attackDelay = 15;
            } else if (!lastPos.empty()) {
                // The cell he has just left is preferred, so that the bomb lies behind him;
                // without one it goes where he stands.
                Cell c = lastPos.size() >= 2 ? lastPos[1] : lastPos[0];
                double ddx = c.x - sprite->x, ddy = c.y - sprite->y;
                // The distance is compared squared, so the limit is 2 cells: an offset of (2, 1)
                // gives 5 and falls back to his own cell.
                if (ddx * ddx + ddy * ddy > 4) c = {rt::clampToInt(std::floor(sprite->x)), rt::clampToInt(std::floor(sprite->y))};
                putBomb(c);
            }
        }
        lastPos.clear();
    }
    pressTime = 0;
}

}  // namespace ent::z
