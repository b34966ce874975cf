/*
 * Runs robots that go from sleep through a flickering wake-up to a chase, and ends them in debris.
 * `sleeping` and the Sleep state are separate: `activate` clears the flag at once, but the state
 * lasts until the wake-up animation ends and its handler enters Aggro. Glow, wake-up and delayed
 * deaths run as callbacks on event queues. `Bot2` reuses this path but delays its death and passes
 * it on to robots nearby, which may in turn do the same.
 */
#include "ent/z/monsters/Bot.h"

#include <algorithm>
#include <cmath>

#include "ent/z/fx/BotExplode.h"
#include "ent/z/monsters/TextureAlpha.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/Sprite3d.h"
#include "h3d/anim/Animation.h"
#include "h3d/scene/Object.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::z::monsters {

QV_REFLECT(ent::z::monsters::Bot, "ent.z.monsters.Bot") {
    b.field("sleeping", &Bot::sleeping);
    b.field("canPushback", &Bot::canPushback);
    b.field("ta", &Bot::ta);
    b.field("wait", &Bot::wait);
    b.method("activate", &Bot::activate);
}
QV_REFLECT(ent::z::monsters::Bot2, "ent.z.monsters.Bot2") {}

namespace bot_impl {
namespace {

void sound(Entity* on, const char* path) { Sfx::playIfPresent(rt::String(path), on); }

// Null when the resource is absent; `activate` then makes no shader and the robot works without a
// visible glow.
rt::Ref<h3d::mat::Texture> glowTexture(const char* path) {
    auto* loader = hxd::Res::get_loader().get();
    if (!loader || !loader->exists(rt::String(path))) return nullptr;
    return Sprite3d::loadTexture(rt::String(""), rt::String(path));
}

// A missing file gives a kind with a null model rather than a failed load.
EntityKind debrisKind(const char* path) {
    auto* loader = hxd::Res::get_loader().get();
    rt::Ref<rt::Object> model;
    if (loader && loader->exists(rt::String(path))) model = loader->load(rt::String(path));
    return EntityKind::withObject(EntityKind::ESprite3D, model);
}

}  // namespace
}  // namespace bot_impl

namespace bi = bot_impl;

// True for a `Bot2` as well, and false for null.
bool Bot::isRobot(Entity* e) { return dynamic_cast<Bot*>(e) != nullptr; }

void Bot::construct(const rt::String& k, double x, double y) {
    ta = wait = 0;
    canPushback = false;
    sleeping = true;
    glow = 1;
    Mob::construct(k, x, y);
    initBounds(1, 1, 1, 1, true);
    // Start differs from Sleep, so the same-state test in `set_state` cannot skip the entry into
    // Sleep, which freezes the animation and sets its end handler.
    state = MobState(MobState::Start);
    set_state(MobState::Sleep);
    C.speed = C.aggroSpeed = speed = 0.06;
    mass = 1.0;
    sprite->set_outlineColor(0);
    killer = game ? game->hero : nullptr;
    tex = bi::glowTexture("futur/monsters/Spiderbot01/texture2[ADD].jpg");
    // Asleep it is no target, but it still blocks the way.
    FighterBase::remove();
    Entity::add();
    set_isCollide(true);
}

void Bot2::construct(const rt::String& k, double x, double y) {
    Bot::construct(k, x, y);
    // Keeps `Bot::hurt` from forcing Dead as soon as life runs out.
    canPushback = true;
    tex = bi::glowTexture("futur/monsters/Spiderbot02/texture2[ADD].jpg");
}

// The value is remembered even without a shader, so the flicker and recovery, which compute from
// `glow`, go on working.
void Bot::setGlow(double a) {
    glow = a;
    if (s) s->alpha = a;
}

bool Bot::canBeHit() { return !sleeping && Mob::canBeHit(); }

void Bot::activate() {
    // A second crystal has no effect: one shader, one timer and one glow loop per robot.
    if (!sleeping) return;
    if (!dynamic_cast<Bot2*>(this)) bi::sound(this, "sfxBank/mobs/finalBoss/robot_activate.wav");
    sleeping = false;
    // Makes the robot a target. It goes straight into the list because `Entity::add` already
    // placed it in the game; the search prevents a double entry.
    if (game && std::find(game->fighters.begin(), game->fighters.end(), rt::Ref<FighterBase>(this)) == game->fighters.end())
        game->fighters.push_back(rt::Ref<FighterBase>(this));
    if (tex && dynamic_cast<Sprite3d*>(sprite.get())) {
        s = rt::create<TextureAlpha>(tex);
        s->set_additive(true);
        sprite->addShader(s);
    }
    setGlow(1);
    rt::Ref<Bot> self(this);
    // Lasts 60 to 90 time steps. The cell carries the remaining time from one call of the callback
    // to the next.
    auto timer = makeCell(60 + hxd::Math::random() * 30);
    event->waitUntil([self, timer](double dt) {
        Bot& b = *self;
        if (timer->value >= 0) {
            if (b.chance(0.1)) b.setGlow(1 - b.glow);
            timer->value -= dt;
            return false;
        }
        if (!dynamic_cast<Bot2*>(&b)) bi::sound(&b, "sfxBank/mobs/finalBoss/robot_jump.ogg");
        // Releases the frozen animation; its end handler then enters Aggro. Until that moment the
        // state is still Sleep, so `hurt` ignores wounds although `sleeping` is already false.
        b.event->wait(0.3, [self] { self->sprite->set_currentSpeed(1); });
        b.setGlow(0);
        b.glowLoop();
        return true;
    });
}

void Bot2::activate() {
    if (!sleeping) return;
    // Raised at waking, before the shared activation; asleep it keeps the base robot's mass of 1.
    mass = 10;
    Bot::activate();
}

// Never reports completion, so it is started once, from `activate`. A glow of 0 climbs back to 1
// in 12.5 time steps, with rare drops to between 0.2 and 0.7.
void Bot::glowLoop() {
    rt::Ref<Bot> self(this);
    event->waitUntil([self](double dt) {
        Bot& b = *self;
        // While a `Bot2` shakes before bursting, the glow jumps between its value and the
        // complement, say 0.8 and 0.2, without recovering.
        if (dynamic_cast<Bot2*>(&b) && b.state.kind == MobState::Dead) {
            if (b.chance(0.5)) b.setGlow(1 - b.glow);
            return false;
        }
        if (b.chance(0.005)) b.setGlow(hxd::Math::random() * 0.5 + 0.2);
        b.setGlow(std::min(1.0, b.glow + dt * 0.08));
        return false;
    });
}

void Bot::set_state(const MobState& st) {
    if (st.same(state)) return;
    rt::Ref<Bot> self(this);
    switch (st.kind) {
        case MobState::Sleep: {
            set_isCollide(true);
            static const char* const wakes[] = {"wakeup01", "wakeup02", "wakeup03"};
            Sprite::PlayOptions o;
            o.loop = false;
            o.smooth = false;
            // A counted reference here would form a cycle: robot, sprite, handler, robot.
            Bot* raw = this;  // its own sprite's handler
            o.onEnd = [raw] { raw->set_state(MobState::Aggro); };
            // The clamp keeps the index at 2 even if the random number came out as 1.
            play(rt::String(wakes[std::min(2, int(hxd::Math::random() * 3))]), o);
            // Must follow `play`: it holds the animation on its first frame until `activate`
            // restarts it.
            sprite->set_currentSpeed(0);
            break;
        }
        case MobState::Aggro:
            set_isCollide(false);
            play(rt::String("stand"));
            if (game && game->hero) orientTo(game->hero.get());
            // The steering starts from the heading just taken, so there is no leftover angle to
            // turn towards.
            ta = targetRotation;
            break;
        case MobState::Stand: break;
        default: return Mob::set_state(st);
    }
    state = st;
}

void Bot2::set_state(const MobState& st) {
    // The state is set at once and `die` comes after the shaking, so a further Dead during that
    // time is dropped and cannot queue a second burst.
    if (st.kind == MobState::Dead && !st.same(state)) {
        state = st;
        play(rt::String("shaking"));
        rt::Ref<Bot2> self(this);
        event->wait(1, [self] { self->die(); });
        return;
    }
    Bot::set_state(st);
}

void Bot::updateState(double dt) {
    if (state.kind != MobState::Aggro) return;
    updateAggro(dt);
    if (!game) return;
    // Pushes the other robots that have finished waking apart from this one. The loop runs on a
    // copy, so changes to the game's list cannot upset it.
    for (auto& f : std::vector<rt::Ref<FighterBase>>(game->fighters)) {
        auto* o = dynamic_cast<Bot*>(f.get());
        if (!o || o == this || o->state.kind == MobState::Sleep || o->isRemoved()) continue;
        repell(o);
    }
}

void Bot::updateAggro(double dt) {
    if (moveLock || !game || !game->hero) return;
    Entity* h = game->hero.get();
    double d = getDistTo(h);
    wait -= dt;
    // Beyond 2 tiles it picks a heading up to 0.5 radian off and keeps it for 30 to 60 time steps,
    // which makes it weave; closer in it aims exactly on every update.
    if (wait < 0 || d < 2) {
        ta = getAngTo(h) + (d > 2 ? hxd::Math::srand(0.5) : 0);
        wait = 30 + hxd::Math::random() * 30;
    }
    double diff = wrapAngle(ta - targetRotation);
    // The turn is faster for a wide angle, and the 0.05 keeps it from stalling near the target.
    // When the rest is smaller than the step, the heading snaps to `ta` instead of overshooting.
    double step = rotationSpeed * (std::abs(diff) * rotationVar / M_PI + 0.05) * dt;
    targetRotation = std::abs(diff) < step ? ta : targetRotation + (diff > 0 ? step : -step);
    double x0 = sprite->x, y0 = sprite->y;
    move(C.aggroSpeed * dt * std::cos(targetRotation), C.aggroSpeed * dt * std::sin(targetRotation));
    // Judged by the position itself, so a robot held in place by an obstacle shows the standing
    // animation.
    bool moved = sprite->x != x0 || sprite->y != y0;
    Sprite::PlayOptions o;
    o.speed = 0.6;
    if (moved)
        play(rt::String("move"), o);
    else
        play(rt::String("stand"));
}

void Bot::hurt(Entity* attacker, const rt::Ref<rt::Anon>& w, const rt::Value& extra) {
    if (state.kind == MobState::Sleep || state.kind == MobState::Dead) return;
    Mob::hurt(attacker, w, extra);
    // Dies without waiting for the wound to finish. A `Bot2` skips this and leaves its death to
    // the base handling of the wound.
    if (life <= 0 && !canPushback) set_state(MobState::Dead);
}

bool Bot::heroCollide() {
    if (sleeping) return false;
    return Mob::heroCollide();
}

void Bot::update(double dt) {
    bool hurtOrDead = state.kind == MobState::Hurt || state.kind == MobState::Dead;
    // The speed test also guards the division below.
    if (game && game->stopTime && hurtOrDead && game->speed > 0) {
        // Hurt or dying, it keeps real time: its step and its model's animation, which the scene
        // slows with the world, catch up the difference.
        double full = dt / game->speed;
        if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get()); s3 && s3->obj && s3->obj->currentAnimation) {
            rt::Ref<h3d::anim::Animation> a = s3->obj->currentAnimation;  // its end may replace it
            // With dt 0.25 and speed 0.25 the full step is 1, so the animation receives the
            // missing 0.75 / 60 = 0.0125 seconds here.
            a->update((full - dt) / 60);
        }
        Mob::update(full);
        return;
    }
    Mob::update(dt);
}

// Puts a separate entity in the robot's place, with its height and facing, and gives it to
// `BotExplode`. `from` may be null, as `Bot2` passes it.
void Bot::debris(const char* model, FighterBase* from) {
    if (!game) return;
    auto e = rt::create<Entity>(bi::debrisKind(model), sprite->x, sprite->y);
    e->sprite->set_z(sprite->get_z());
    e->set_rotation(get_rotation());
    e->targetRotation = get_rotation();
    e->sprite->set_outlineColor(0);
    rt::create<fx::BotExplode>(e, rt::Ref<Entity>(from));
}

// Lets `Bot2::die` reach the base death without going through `Bot::die`, which would add the
// other debris.
void Bot::baseDie() { Mob::die(); }

void Bot::die() {
    if (diedPlayed) return;
    // `killer` is the hero unless a bursting `Bot2` has put itself there.
    debris("futur/fx/spiderbot/Model.FBX", killer.get());
    baseDie();
}

void Bot2::die() {
    if (diedPlayed) return;
    debris("futur/fx/spiderbot02/Model.FBX", nullptr);
    if (game) {
        rt::Ref<Bot2> self(this);
        for (auto& f : std::vector<rt::Ref<FighterBase>>(game->fighters)) {
            auto* o = dynamic_cast<Bot*>(f.get());
            if (!o || o == this || o->sleeping || o->state.kind == MobState::Dead || o->isRemoved()) continue;
            // Exactly 3 tiles still counts as within reach.
            if (getDistTo(o) > 3) continue;
            rt::Ref<Bot> other(o);
            // Spreads the deaths over up to 0.2 and uses the game's queue, so they do not depend
            // on the queue of the robot that is dying.
            game->event->wait(hxd::Math::random() * 0.2, [self, other] {
                // Checked again because the other robot may have died or left during the delay.
                if (other->isRemoved() || other->state.kind == MobState::Dead) return;
                // Set before the state, since the death that follows reads it for the debris.
                other->killer = rt::Ref<FighterBase>(self);
                other->set_state(MobState::Dead);
            });
        }
    }
    // Its own debris only: the robot's base death without a second model.
    baseDie();
}

}  // namespace ent::z::monsters
