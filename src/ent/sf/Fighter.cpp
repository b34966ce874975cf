/*
 * Runs what both fighters share in a match: height and gravity, contact between bodies, blows
 * taken, and the helpers that moves are built from. A move is a state plus callbacks queued on the
 * fighter's event queue; the guarded ones compare the current state with the one they were made
 * for and stop once a blow or another move has replaced it. An attack tests a bone's position with
 * the target's hitTest, then calls its doDamage, which lowers life, fills both power gauges and,
 * on the ground at zero life, enters Dead and gives the other fighter the victory.
 */
#include "ent/sf/Fighter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ent/sf/Effects.h"
#include "ent/sf/Rules.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/Sprite3d.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/Mesh.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "logic/StreetFighter.h"
#include "map/fx/Env.h"
#include "rt/Array.h"
#include "rt/Reflect.h"

QV_REFLECT(ent::sf::Fighter, "ent.sf.Fighter") {
    b.field("state", &ent::sf::Fighter::state);
    b.field("moveLock", &ent::sf::Fighter::moveLock);
    b.field("maxLife", &ent::sf::Fighter::maxLife);
    b.field("power", &ent::sf::Fighter::power);
    b.field("win", &ent::sf::Fighter::win);
    b.method("victory", &ent::sf::Fighter::victory);
}

namespace ent::sf {

using rules::clampArena;

// oz is the floor this fighter lands on, taken from the starting z; updateZ and get_isGround
// measure against it. A sprite that is not a Sprite3d is refused with an error that names the
// entity.
void Fighter::construct(const EntityKind& kind, double x, double y, double z) {
    FighterBase::construct(kind, x, y);
    oz = z;
    auto* s3 = sprite3d();
    if (!s3) rt::throwError(rt::Value(rt::String("A versus fighter needs a 3D model sprite: ") + toString()));
    if (s3->obj) {
        std::vector<rt::Ref<h3d::mat::Material>> mats;
        s3->obj->getMaterials(mats);
        // With culling off both sides of a surface are drawn, so a model mirrored by a negative x
        // scale does not depend on its triangles' winding.
        for (auto& m : mats)
            if (m->mainPass()) m->mainPass()->set_culling(h3d::mat::Face::None);
    }
    set_wkind(WeaponKind::WSword);
    targetRotation = 0;
    set_rotation(0);
    // The state starts as Sleep, so its action runs here rather than through set_state.
    state = State::Sleep;
    sleepPose();
    maxLife = life = 150;
}

// Null and empty both count as no suffix, and suffix() turns either into "", so its callers never
// receive null.
bool Fighter::noSuffix() const { return exprSuff.isNull() || exprSuff.length() == 0; }
rt::String Fighter::suffix() const { return noSuffix() ? rt::String("") : exprSuff; }

void Fighter::sleepPose() {
    play(rt::String("stand"));
    if (auto* s3 = sprite3d())
        s3->expr(rt::String(noSuffix() ? "neutral" : "i"), rt::String("neutral"), suffix());
}

void Fighter::set_wkind(WeaponKind k) {
    auto w = rt::create<rt::Anon>();
    w->set("range", rt::Value(2.1));
    w->set("arc", rt::Value(M_PI * 0.8));
    w->set("reload", rt::Value(0));
    w->set("pushback", rt::Value(0.3));
    w->set("lateness", rt::Value(0));
    w->set("rootTime", rt::Value(0.05));
    W = w;
    wkind = k;
}

Sprite3d* Fighter::sprite3d() const { return dynamic_cast<Sprite3d*>(sprite.get()); }
double Fighter::scaleX() const { return sprite->get_scaleX(); }
void Fighter::setScaleX(double s) { sprite->set_scaleX(s); }

void Fighter::update(double dt) {
    FighterBase::update(dt);
    // The base update may have removed the fighter, and nothing below should touch its sprite
    // then. Height moves before the bounds are taken, so hitTest sees this frame's height and not
    // the last one's.
    if (isRemoved()) return;
    updateZ(dt);
    updateZBounds();
    if (box) {
        box->remove();
        box = nullptr;
    }
    // Pushed apart while their bodies meet: on the floor, and as one comes down onto the other or
    // rises into him from below, when the one in the air slides off three times as fast.
    if (target && bodiesMeet()) {
        double dx = target->sprite->x - sprite->x, dy = target->sprite->y - sprite->y;
        // A Crusher or Catch on either side suspends the push, which would otherwise shift the
        // target in the middle of that move.
        bool busy = state == State::Crusher || state == State::Catch || target->state == State::Crusher ||
                    target->state == State::Catch;
        if (std::sqrt(dx * dx + dy * dy) < rules::BODY && !busy) {
            // The push moves the target, not this fighter, at the target's own speed: with speed
            // 0.05 and dt 1 it slides 0.05 a frame on its floor and 0.15 above it. At equal x the
            // target goes left; when it then updates against this fighter it pushes to the right,
            // so the two come apart.
            double rate = target->sprite->get_z() > target->oz ? 3 : 1;
            double step = rate * target->speed * dt * (sprite->x < target->sprite->x ? 1 : -1);
            target->sprite->set_x(clampArena(target->sprite->x + step));
        }
    }
}

// zAcc is a vertical speed: gravity takes 0.017 from it per unit of dt, and z is floored at oz. A
// jump started at 0.32 with dt 1 rises for 18 frames to about 2.85 and is down in frame 37. On the
// floor zAcc goes on sinking below zero, so a move that leaves the ground must assign it, not add
// to it.
void Fighter::updateZ(double dt) {
    if (!gravity) return;
    zAcc -= 0.017 * dt;
    sprite->set_z(std::max(oz, sprite->get_z() + zAcc * dt));
}

void Fighter::updateZBounds() {
    zMin = sprite->get_z();
    zMax = zMin + dz;
}

// The comparison is strict, so bodies that just touch do not meet: with both heights 1.8, a
// fighter at z 1.7 meets one at z 0, but at z 1.8 it does not.
bool Fighter::bodiesMeet() const {
    if (!target || !target->sprite) return false;
    double z = sprite->get_z(), tz = target->sprite->get_z();
    return std::max(z, tz) < std::min(z + dz, tz + target->dz);
}

double Fighter::bodyStop(double x) const {
    // Only a fighter's own throw carries it over the other: one thrown and still getting up
    // stops the other's moves like any body.
    if (!bodiesMeet() || state == State::Catch || state == State::Catched) return x;
    // bodiesMeet is false without a target, so target is valid here.
    return rules::bodyStop(sprite->x, x, target->sprite->x);
}

void Fighter::moveX(double x) { sprite->set_x(bodyStop(clampArena(x))); }

// A rising fighter counts as airborne even while z still equals oz, which is the case just after a
// jump sets zAcc; otherwise a landing check queued at that moment would end at once. The exact
// comparison works because updateZ clamps z to oz itself.
bool Fighter::get_isGround() const { return zAcc > 0 ? false : sprite->get_z() == oz; }

// The box spans hitBounds around x, or half a unit to each side without them (x 3 gives 2.5 to
// 3.5), and the heights last stored by updateZBounds. Nothing lands once either fighter is out of
// life. The freeze is set on both before doDamage decides, so a blocked blow freezes them too.
bool Fighter::hitTest(std::optional<double> r, double x, double z) {
    if (!hitable || life < 1 || (target && target->life < 1)) return false;
    double x0 = sprite->x + (hitBounds ? hitBounds->xMin : -0.5), x1 = sprite->x + (hitBounds ? hitBounds->xMax : 0.5);
    if (!rules::hitPoint({x0, x1, zMin, zMax}, r, x, z)) return false;
    hitFreeze = 15;
    if (target) target->hitFreeze = 15;
    return true;
}

bool Fighter::isProphetKind() const { return kind.tag == EntityKind::EMob && kind.name == rt::String("SFProphet"); }
int32_t Fighter::phase() const { return sf ? sf->phase : 0; }
bool Fighter::isKO() const { return sf && sf->isKO; }

// Life stops at 0 and each gauge at 1. The return value says whether the blow was accepted; an
// override returns false for one that is ignored or blocked, and the attacker then shows no impact
// flash.
bool Fighter::doDamage(int32_t d, std::optional<bool>) {
    life = std::max(0, life - d);
    if (target) {
        auto g = rules::powerShare(d, maxLife, isProphetKind(), target->isProphetKind(), phase(), target->state);
        power = std::min(1.0, power + g.taker);
        target->power = std::min(1.0, target->power + g.dealer);
    }
    // Dead is entered here just on the ground. A fighter killed in the air finishes its fall
    // first, and the landing code reports the victory.
    if (get_isGround() && life <= 0) set_state(State::Dead);
    return true;
}

// A negative factor slides the fighter backwards. The factor shrinks by 15% a frame, so at speed
// 0.05 and dt 1 a factor of -3 starts with 0.15 and covers about 1 unit in all. The slide does not
// look at the state; it runs until the factor is under 0.01.
void Fighter::slide(std::optional<double> factor) {
    auto v = makeCell(factor.value_or(1.0));
    rt::Ref<Fighter> self(this);
    event->waitUntil([self, v](double dt) {
        if (std::abs(v->value) < 0.01) return true;
        self->moveX(self->sprite->x + self->speed * self->scaleX() * v->value * dt);
        v->value *= std::pow(0.85, dt);
        return false;
    });
}

void Fighter::faceTarget() {
    if (target) setScaleX(target->sprite->x < sprite->x ? -1 : 1);
}

// Entering the current state again does nothing, so a move is not restarted. The new state is
// stored after its action has run: code called from the action still sees the old state, and a
// state set from inside it would be overwritten.
State Fighter::set_state(State s) {
    if (s == state) return s;
    switch (s) {
    case State::Stand:
        if (sf && sf->camEntity.get() == this) sf->camEntity = nullptr;
        faceTarget();
        if (game && game->env) game->env->goto_(rt::String(), 0.5);
        // Stand is where locks end: moves set moveLock or clear hitable on entry and count on
        // their return to Stand to undo it.
        moveLock = false, hitable = true, isDown = false;
        [[fallthrough]];
    case State::Sleep: sleepPose(); break;
    case State::Hadoken: {
        rt::Ref<Fighter> self(this);
        anim("hadoken", false, false, {}, ifStill(State::Hadoken, [self] { self->set_state(State::Stand); }));
        auto charge = rt::create<Hadoken0>(this, target.get(), sprite->x, sprite->y);
        // The charge lasts 0.2 s. If a blow has ended the move by then, the charge is taken away
        // and no fireball leaves.
        after(0.2, [self, charge] {
            if (self->state == State::Hadoken) {
                self->sound("sfxBank/sf/hadoken_launch.wav");
                charge->release();
            } else {
                charge->remove();
            }
        });
        break;
    }
    case State::Dead:
        die();
        if (target) target->victory();
        if (auto* s3 = sprite3d()) s3->expr(rt::String("neutral"), rt::String("hurt"), suffix());
        break;
    case State::Victory: anim("victory", {}, false); break;
    default: break;
    }
    state = s;
    return s;
}

// Turning is limited to standing or crouching without a lock, so a move keeps the direction it
// began with even if the other fighter crosses over.
void Fighter::updateState(double) {
    if ((state == State::Stand || state == State::Down) && !moveLock && target) faceTarget();
}

// Life is refilled from maxLife, while power and win are left as they are. set_state does nothing
// if the fighter is already in Sleep.
void Fighter::initRound(double x, double y, double z) {
    sprite->set_x(x);
    sprite->set_y(y);
    sprite->set_z(z);
    hitable = true, isDown = false, moveLock = false, isHadoken = false;
    life = maxLife;
    set_state(State::Sleep);
}

// Several paths can report the same death, such as entering Dead and landing from a fall; once the
// match has its KO flag up, further calls do not count another win.
void Fighter::victory() {
    if (isKO()) return;
    moveLock = true;
    win++;
    if (sf && target) sf->KO(target.get());
    faceTarget();
}

// Just the options left empty are filled in, so a value passed explicitly by anim() wins.
void Fighter::setAnimOptions(const rt::String& name, Sprite::PlayOptions& o) {
    if (name == rt::String("attack")) {
        if (!o.loop) o.loop = false;
        if (!o.smooth) o.smooth = false;
    } else if (name == rt::String("run_back")) {
        if (!o.speed) o.speed = 1.2;
    }
}

void Fighter::remove() {
    FighterBase::remove();
    if (pt && pt->parent) pt->remove();
}

// Afterwards target and sf are null, so a queued callback that still runs has to test them before
// use, as hitCheck does.
void Fighter::releaseCallbacks() {
    FighterBase::releaseCallbacks();
    target = nullptr;
    sf = nullptr;
    lhand = rhand = lfoot = rfoot = nullptr;
}

// ---- helpers

void Fighter::face(const char* mouth, const char* eyes) {
    if (auto* s3 = sprite3d()) s3->expr(rt::String(mouth), rt::String(eyes), suffix());
}

// A path the loader does not have is skipped silently, so a missing sound does not stop a move.
void Fighter::sound(const char* path) {
    auto* loader = hxd::Res::get_loader().get();
    rt::String p(path);
    if (loader && loader->exists(p)) Sfx::play(loader->loadCache<hxd::res::Sound>(p), this);
}

void Fighter::anim(const char* name, std::optional<bool> smooth, std::optional<bool> loop, std::optional<double> speed,
                   rt::Callback<void()> onEnd) {
    Sprite::PlayOptions o;
    o.smooth = smooth;
    o.loop = loop;
    o.speed = speed;
    o.onEnd = std::move(onEnd);
    play(rt::String(name), o);
}

// The state is tested when the callback fires, not when it is made, so the guard may be built
// before the new state has been stored.
rt::Callback<void()> Fighter::ifStill(State s, rt::Callback<void()> f) {
    rt::Ref<Fighter> self(this);
    return [self, s, f] {
        if (self->state == s) f();
    };
}

void Fighter::everyFrame(rt::Callback<bool(double)> f) { event->waitUntil(std::move(f)); }
void Fighter::after(double seconds, rt::Callback<void()> f) { event->wait(seconds, std::move(f)); }

// The caller must set zAcc above zero first, or the first check takes the fighter for landed.
// Sideways speed starts at 2.5 times the walk and reaches its floor of 1.5 after about 17 frames.
// A blow ends the check, since the hurt states handle their own landing.
void Fighter::landingCheck(State jump, const char* step) {
    rt::Ref<Fighter> self(this);
    auto v = makeCell(2.5);
    double dir = jump == State::JumpFront ? 1 : jump == State::JumpBack ? -1 : 0;
    std::string land = jump == State::Jump ? "jump" : jump == State::JumpFront ? "jump_front" : "jump_back";
    land += step;
    everyFrame([self, v, dir, land](double dt) {
        State st = self->state;
        if (st == State::Hurt || st == State::AirFall || st == State::Fall) return true;
        if (!self->get_isGround()) {
            if (dir != 0) {
                self->moveX(self->sprite->x + dir * self->speed * self->scaleX() * v->value * dt);
                v->value = std::max(1.5, v->value * std::pow(0.97, dt));
            }
            return false;
        }
        self->sound("sfxBank/sf/landing.wav");
        // The state is read at landing because an air attack may have replaced the jump that
        // queued this check; the attack then gets its own ending animation.
        const char* a = st == State::JumpPunch ? "air_punch02" : st == State::JumpKick ? "air_kick02" : land.c_str();
        self->anim(a, false, false, {}, self->ifStill(st, [self] { self->set_state(State::Stand); }));
        return true;
    });
}

void Fighter::airFallLanding(double v0, bool guarded) {
    rt::Ref<Fighter> self(this);
    auto v = makeCell(v0);
    everyFrame([self, v, guarded](double dt) {
        if (self->state != State::AirFall) return true;
        if (!self->get_isGround()) {
            self->moveX(self->sprite->x - self->speed * self->scaleX() * v->value * dt);
            v->value *= std::pow(0.98, dt);
            return false;
        }
        self->sound("sfxBank/sf/hitground.wav");
        self->shakeAt(nullptr, 0.2, 0.25);
        // doDamage does not enter Dead in the air, so a fatal fall gives the other fighter the
        // victory here.
        if (self->life < 1) {
            self->anim("air_death02", {}, false);
            if (self->target) self->target->victory();
        } else {
            self->anim("fall", {}, false);
            self->sprite->set_currentFrame(5);
            self->after(0.5, [self, guarded] {
                if (guarded && self->state != State::AirFall) return;
                self->anim("standup", {}, false, {}, self->ifStill(State::AirFall, [self] { self->set_state(State::Stand); }));
                self->after(0.2, [self] { self->sound("sfxBank/sf/getup.wav"); });
            });
        }
        return true;
    });
}

// `keep` is asked before each step, so no movement happens after the move has ended. The speed
// reaching its floor does not end the drift; `keep` alone does.
void Fighter::drift(double sign, double v0, double decay, double floor, rt::Callback<bool()> keep) {
    auto v = makeCell(v0);
    rt::Ref<Fighter> self(this);
    everyFrame([self, sign, v, decay, floor, keep](double dt) {
        if (!keep()) return true;
        self->moveX(self->sprite->x + sign * self->speed * self->scaleX() * v->value * dt);
        v->value = std::max(floor, v->value * std::pow(decay, dt));
        return false;
    });
}

// Without a bone the point is the middle of the body: at z 0 with dz 1.8 that is height 0.9.
Fighter::Point Fighter::bonePoint(const rt::Ref<h3d::scene::Object>& bone) const {
    if (!bone) return {sprite->x, sprite->y, sprite->get_z() + dz * 0.5};
    auto v = bone->localToGlobal();
    return {v->x, v->y, v->z};
}

double Fighter::currentFrame() const { return sprite->get_currentFrame(); }
double Fighter::frameCount() const { return sprite->get_frameCount(); }
rt::String Fighter::currentAnim() const { return sprite->get_currentAnim(); }

// scroll->shake takes strength before time, the reverse of this helper's order.
void Fighter::shakeAt(rt::Ref<Entity> source, double time, double strength) {
    if (game && game->scroll) game->scroll->shake(source, strength, time);
}

// The state must already be s when the check first runs, or it ends at once. hitSound is kept as a
// bare pointer until the blow lands, so it has to outlive the call, as a string literal does. A
// touch ends the check even if doDamage refuses it, so one attack is one attempt.
void Fighter::hitCheck(State s, rt::Ref<h3d::scene::Object> bone, double dxForward, double dzUp, int32_t d,
                       const char* hitSound, rt::Callback<int32_t()> gate, rt::Callback<void()> onTouch) {
    rt::Ref<Fighter> self(this);
    everyFrame([self, s, bone, dxForward, dzUp, d, hitSound, gate, onTouch](double) {
        if (self->state != s || !self->target) return true;
        if (gate) {
            int32_t g = gate();
            if (g == Gate::End) return true;
            if (g == Gate::Skip) return false;
        }
        auto p = self->bonePoint(bone);
        p.x += dxForward * self->scaleX();
        p.z += dzUp;
        if (!self->target->hitTest(std::nullopt, p.x, p.z)) return false;
        // onTouch runs before the damage so that what it changes, such as the target's facing, is
        // in place when the target reacts.
        if (onTouch) onTouch();
        if (self->target->doDamage(d)) {
            rt::create<HitFx>(p.x, p.y, p.z, self->scaleX());
            self->sound(hitSound);
        }
        return true;
    });
}

Fighter::Fighter() = default;
Fighter::~Fighter() = default;

}  // namespace ent::sf
