/*
 * Runs the computer-driven opponent of the versus match. Each unlocked update packs the fight into
 * a snapshot, hands it to rules::decide, and turns the answer into an animation, a walk or a new
 * state. Incoming blows take another path: doDamage rolls for a block, takes life, and picks the
 * reaction state whose enter method plays the animation, the push and the landing. Those methods
 * work through deferred and per-frame callbacks that check the current state, or the current
 * particle set, before going on. From phase 1 a second texture and a particle aura are added,
 * either at the start of a round or in the middle of the scripted fury scene.
 */
#include "ent/sf/Prophet.h"

#include <cmath>

#include "ent/fx/FxParticles.h"
#include "ent/sf/Effects.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h2d/col/Bounds.h"
#include "h3d/Camera.h"
#include "h3d/Vector.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Texture.h"
#include "h3d/parts/Particles.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Scene.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "logic/Logic.h"
#include "logic/StreetFighter.h"
#include "map/Level.h"
#include "map/fx/Composite.h"
#include "map/fx/Env.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

QV_REFLECT(ent::sf::Prophet, "ent.sf.Prophet") {
    b.field("canFight", &ent::sf::Prophet::canFight);
    b.field("parryBonus", &ent::sf::Prophet::parryBonus);
    b.field("delay", &ent::sf::Prophet::delay);
}

namespace ent::sf {

// The random source is set before the base construct runs, and the bone lookups come after it
// because they need the sprite's model. The delay of 0 written at the top is only a placeholder
// for that base call; the value that holds on return is 120.
void Prophet::construct(double x, double y, double z) {
    actionDelay = 30;
    delay = 0;
    canFight = true;
    random = [] { return hxd::Math::random(); };
    Fighter::construct(EntityKind::mob(rt::String("SFProphet")), x, y, z);
    if (era() == RestrictTime::Futur) {
        initBounds(1.4, 0, 1.4, 0);
        // Both edges move by the same 0.1, so the box rises without changing height.
        if (collideBounds) collideBounds->yMin += 0.1, collideBounds->yMax += 0.1;
    }
    dz = 2.2;
    speed = speedRef = 0.04;
    // The sign of the x scale is the facing, so -1 looks towards smaller x.
    setScaleX(-1);
    if (auto* s = sprite3d(); s && s->obj) {
        lhand = s->obj->getObjectByName(rt::String("Bip001 L Hand"));
        rhand = s->obj->getObjectByName(rt::String("Bip001 R Hand"));
        lfoot = s->obj->getObjectByName(rt::String("Bip001 L Foot"));
        rfoot = s->obj->getObjectByName(rt::String("Bip001 R Foot"));
    }
    // Names of the places where emit may spawn an aura particle. A name the model lacks is
    // harmless, as emit then uses the sprite's own position.
    for (const char* b : {"Bip001 Spine", "Bip001 Pelvis", "Bip001 Spine1", "Bip001 L Thigh", "Bip001 R Thigh",
                          "Bip001 Neck", "Bip001 Head", "Bip001 L Clavicle", "Bip001 R Clavicle", "Bip001 L UpperArm",
                          "Bip001 R UpperArm", "Bip001 LUpArmTwist", "Bip001 RUpArmTwist", "Bip001 L Forearm",
                          "Bip001 R Forearm", "Bip001 L ForeTwist", "Bip001 R ForeTwist", "Bip001 L Hand",
                          "Bip001 R Hand", "Bip001 L ForeTwist1", "Bip001 R ForeTwist1", "Bip001 Hat L", "Bip001 Hat R",
                          "Bip001 L Finger1", "Bip001 R Finger1", "Bip001 L Finger4", "Bip001 R Finger4",
                          "Bip001 L Calf", "Bip001 R Calf", "Bip001 L Foot", "Bip001 R Foot"})
        bones.push_back(rt::String(b));
    delay = 120;
    doRecal = false;
}

// Once the random source is gone, updateState returns before making a decision.
void Prophet::releaseCallbacks() {
    Fighter::releaseCallbacks();
    random = nullptr;
}

void Prophet::initRound(double x, double y, double z) {
    Fighter::initRound(x, y, z);
    setScaleX(-1);
    // Being thrown turns the sprite upside down, and a lethal throw leaves it so; the new round
    // has to set it upright.
    sprite->set_scaleY(1);
    // Phase 0 starts with 150 life, phase 1 with 120.
    maxLife = life = 150 - 30 * phase();
    parryBonus = 0;
    if (phase() == 1) {
        secondLook();
        auraSetup();
        rt::Ref<Prophet> self(this);
        // P pins the particle set of this round. When auraSetup swaps in another, the comparison
        // below stops this callback from emitting into the new set, yet it keeps advancing the old
        // particles until none are left, and only then ends. Death stops the emission in the same
        // way and lets the aura fade out.
        auto P = parts;
        if (game)
            game->event->waitUntil([self, P](double dt) {
                if (self->state != State::Dead && self->parts == P && !self->isRemoved()) self->emit(1);
                if (!P->head) return true;
                advance(*P, dt, 0.98);
                return false;
            });
    }
}

// The script lock stops decisions and also freezes both counters, so a cutscene uses up neither
// the delay nor the parry bonus. The bonus drains by 0.00025 per unit of dt: the 0.05 gained from
// one hit is gone after 200 units.
void Prophet::update(double dt) {
    Fighter::update(dt);
    if (isRemoved() || scriptLock) return;
    updateState(dt);
    delay -= dt;
    parryBonus = std::max(0.0, parryBonus - 0.00025 * dt);
}

// Walks by the given step, or stands when there is none. bodyStop may shorten the step, and a step
// cut to 0 shows "stand" rather than running on the spot. Outside the Stand state the move still
// happens but the animation is left alone.
void Prophet::updatePos(std::optional<double> dx, std::optional<double> dy) {
    double x = dx.value_or(0), y = dy.value_or(0);
    if (x != 0) x = bodyStop(sprite->x + x) - sprite->x;
    move(x, y);
    if (state != State::Stand) return;
    // Step and facing with the same sign mean going forward: facing -1 with a step of -0.04 gives
    // a positive product, hence "run"; a step of +0.04 gives "run_back".
    play(rt::String(x == 0 && y == 0 ? "stand" : x * scaleX() > 0 ? "run" : "run_back"));
}

// After a lethal blow only the four death animations pass, so a late callback asking for "stand"
// cannot raise the body.
void Prophet::play(const rt::String& name, std::optional<Sprite::PlayOptions> options) {
    if (state == State::Dead && life < 1) {
        bool death = false;
        for (const char* a : {"air_death01", "air_death02", "death01", "death02"})
            if (name == rt::String(a)) death = true;
        if (!death) return;
    }
    Fighter::play(name, options);
}

// Locks movement at once. The two-part ground death, with its thud and shake between the parts,
// plays only when he is on the ground.
void Prophet::die() {
    moveLock = true;
    if (!get_isGround()) return;
    rt::Ref<Prophet> self(this);
    anim("death01", {}, false, {}, [self] {
        self->sound("sfxBank/sf/hitground.wav");
        self->shakeAt(nullptr, 0.2, 0.25);
        self->anim("death02", {}, false);
    });
}

void Prophet::remove() {
    Fighter::remove();
    if (parts && parts->parent) parts->remove();
}

bool Prophet::rand(double p) {
    double dt = game ? game->dt : 1;
    return rules::randChance(random(), dt, phase(), p);
}

// Collects what rules::decide reads, so the decision itself needs no access to the entities.
// Without a target or a game, the fields that depend on them keep the defaults of Snapshot.
rules::Snapshot Prophet::snapshot() const {
    rules::Snapshot s;
    s.state = state;
    s.x = sprite->x;
    s.scale = sprite->get_scaleX();
    s.zAcc = zAcc;
    s.offGround = sprite->get_z() != oz;
    s.life = life;
    s.power = power;
    s.moveLock = moveLock;
    s.canFight = canFight;
    s.phase = phase();
    s.speed = speed;
    s.dt = game ? game->dt : 1;
    s.delay = delay;
    s.actionDelay = actionDelay;
    s.follow = follow;
    auto* self = const_cast<Prophet*>(this);
    if (target) {
        s.distToTarget = self->getDistTo(target.get());
        s.targetScale = target->sprite->get_scaleX();
        s.targetLife = target->life;
        s.targetGround = target->get_isGround();
        s.target = target->state;
        s.heroX = target->sprite->x;
    }
    // The game's hero takes precedence over the target as the source of this position.
    if (game && game->hero) s.heroX = game->hero->sprite->x;
    if (game) {
        for (auto& e : game->entities) {
            auto* h = dynamic_cast<Hadoken*>(e.get());
            // Only fireballs aimed at this fighter count, and only when nearer than 2 and facing
            // the opposite way to him. The first match ends the search.
            if (!h || h->target.get() != this) continue;
            double d = self->getDistTo(h);
            if (d < 2 && h->sprite->get_scaleX() != s.scale) {
                s.fireballDist = d;
                s.fireballComing = true;
                break;
            }
        }
    }
    return s;
}

void Prophet::updateState(double dt) {
    Fighter::updateState(dt);
    if (!target || !game || game->dt <= 0 || !random) return;  // the chances divide by the step
    auto d = rules::decide(snapshot(), random);
    // follow and delay are written back whatever the decision, since the next snapshot feeds them
    // to decide again.
    follow = d.follow;
    delay = d.delay;
    switch (d.kind) {
    case rules::Decision::PlayStand: play(rt::String("stand")); break;
    case rules::Decision::Walk: updatePos(d.dx, 0.0); break;
    case rules::Decision::Idle: updatePos(); break;
    case rules::Decision::Enter:
        // This must come before set_state: updatePos picks an animation only while the state is
        // still Stand.
        if (d.idle) updatePos();
        set_state(d.state);
        break;
    default: break;
    }
}

// ---- blows taken

bool Prophet::doDamage(int32_t n, std::optional<bool> fireball) {
    bool fb = fireball.value_or(false);
    isHadoken = fb;
    State dealer = target ? target->state : State::Stand;
    double tscale = target ? target->scaleX() : 1;
    double roll = hxd::Math::random();
    bool blocked = rules::prophetBlocks(roll, parryBonus, phase(), scaleX(), tscale, dealer,
                                        currentAnim().utf8(), heliBlock);
    if (!blocked) {
        int32_t lost = game && game->state ? game->state->sfLostRounds : 0;
        // Each round counted in sfLostRounds adds one point: a blow of 10 with 2 lost rounds takes
        // 12. The sum is made in double and then clamped to the integer range.
        Fighter::doDamage(rt::clampToInt(double(n) + lost));
        // Every hit that lands raises the bonus given to the next block roll, up to 1.
        parryBonus = std::min(1.0, parryBonus + 0.05);
        // A lethal blow leaves here, so no hurt or fall state is chosen on top of the death.
        if (life < 1) return true;
        auto r = rules::prophetReaction(fb, get_isGround(), dealer);
        // Has to be set before set_state, as enterAirFall reads the flag and clears it.
        if (r.shoryuken) isShoryuken = true;
        if (r.standFirst) set_state(State::Stand);
        set_state(r.state);
        return true;
    }
    if (dealer == State::HeliKick) {
        // Stays set until the attacker leaves HeliKick and is passed to the block roll, so later
        // hits of the same kick are judged knowing that one was already blocked.
        heliBlock = true;
        rt::Ref<Prophet> self(this);
        everyFrame([self](double) {
            if (self->target && self->target->state == State::HeliKick) return false;
            self->heliBlock = false;
            return true;
        });
        // Passing through Stand leaves Parry first, so another hit of the same kick can start the
        // guard afresh.
        set_state(State::Stand);
        set_state(State::Parry);
    } else {
        set_state(rules::prophetBlockedReaction(fb, dealer, fb ? 1.0 : hxd::Math::random()));
    }
    return false;
}

void Prophet::enterParry() {
    rt::Ref<Prophet> self(this);
    face("i", "neutral");
    anim(isDown ? "guard02" : "guard01", {}, false, {}, ifStill(State::Parry, [self] { self->set_state(State::Stand); }));
    rt::create<BlockFx>(sprite->x + 0.5 * scaleX(), sprite->y, sprite->get_z() + (isDown ? 0.8 : 1.0), -scaleX());
    sound("sfxBank/sf/block.wav");
    State dealer = target ? target->state : State::Stand;
    double push = dealer == State::HeliKick ? -4 : dealer == State::Hadoken ? -3 : dealer == State::Special ? -5 : -1;
    // A fireball has its own push of -3, because its thrower may be in a different state by the
    // time it arrives.
    slide(isHadoken ? -3 : push);
    bool heli = dealer == State::HeliKick;
    everyFrame([self, heli](double) {
        if (self->state != State::Parry) return true;
        // Halfway through the guard animation the sprite is held still, for 0.5 against a HeliKick
        // and 0.1 otherwise. The speed is restored without a state check, so a guard that is cut
        // short does not leave the sprite frozen.
        if (self->currentFrame() <= self->frameCount() / 2) return false;
        self->sprite->set_currentSpeed(0);
        self->after(heli ? 0.5 : 0.1, [self] { self->sprite->set_currentSpeed(1); });
        return true;
    });
}

void Prophet::enterHurt() {
    rt::Ref<Prophet> self(this);
    face("i", "neutral");
    State dealer = target ? target->state : State::Stand;
    // He stays open to hits only during a HeliKick, which lets its following blows connect.
    hitable = dealer == State::HeliKick;
    double push = dealer == State::HeliKick || dealer == State::Hadoken ? -4 : dealer == State::Special ? -5 : -2;
    if (isHadoken) push = -3;
    auto toStand = ifStill(State::Hurt, [self] { self->set_state(State::Stand); });
    if (isDown) {
        anim("hurt02", {}, false, {}, toStand);
        slide(push);
    } else if (!get_isGround()) {
        // Hit in the air, he is thrown up and drifts backwards until he lands. The drift factor
        // starts at 2 and shrinks by 0.95 per unit of dt: facing -1 with speed 0.04 and dt 1, the
        // first steps are +0.08 and then +0.076.
        zAcc = 0.2;
        anim("air_death01", false, false);
        after(0.1, [self] {
            if (self->life >= 1) self->anim("air_hurt01", {}, false);
        });
        auto v = makeCell(2.0);
        everyFrame([self, v, toStand](double dt) {
            if (self->state != State::Hurt) return true;
            if (!self->get_isGround()) {
                self->moveX(self->sprite->x - self->speed * self->scaleX() * v->value * dt);
                v->value *= std::pow(0.95, dt);
                return false;
            }
            if (self->life >= 1) {
                self->anim("air_hurt02", {}, false, {}, toStand);
            } else {
                self->sound("sfxBank/sf/hitground.wav");
                self->shakeAt(nullptr, 0.2, 0.25);
                self->anim("air_death02", {}, false);
                if (self->target) self->target->victory();
            }
            return true;
        });
    } else {
        anim("hurt01", {}, false, {}, toStand);
        slide(push);
    }
}

void Prophet::enterFall() {
    rt::Ref<Prophet> self(this);
    face("a", "neutral");
    hitable = false;
    anim("fall", {}, false);
    after(0.5, [self] {
        // He may have been moved to another state during the wait; then the stand-up is dropped.
        if (self->state != State::Fall) return;
        self->anim("standup", {}, false, {}, self->ifStill(State::Fall, [self] { self->set_state(State::Stand); }));
        self->after(0.2, [self] { self->sound("sfxBank/sf/getup.wav"); });
    });
}

void Prophet::enterAirFall() {
    face("a", "neutral");
    hitable = false;
    anim("air_death01", {}, false, 0.7);
    // A shoryuken sends him higher but less far back than other knockdowns. The flag is read for
    // both values before it is cleared, so that the next fall is an ordinary one.
    double v0 = isShoryuken ? 1.6 : 2.5;
    zAcc = isShoryuken ? 0.3 : 0.2;
    isShoryuken = false;
    airFallLanding(v0, false);
}

// Three things run side by side: the thrown animation followed by getting up, a glide to the
// landing spot, and the thud at 65% of the animation. The last two stop as soon as the state is no
// longer Catched.
void Prophet::enterCatched() {
    rt::Ref<Prophet> self(this);
    face("a", "neutral");
    sprite->set_scaleY(-1);
    anim("catched", false, false, {}, ifStill(State::Catched, [self] {
             self->after(0.2, [self] {
                 // Life is tested before the state, so a lethal throw still gives the target its
                 // victory if the state has changed during the wait.
                 if (self->life < 1) {
                     if (self->target) self->target->victory();
                     return;
                 }
                 if (self->state != State::Catched) return;
                 // Upright again, he turns round, shifts 0.9 along the new facing, gets up, and
                 // turns back. From x 5 facing -1 he turns to 1, moves to 5.9 and ends facing -1.
                 self->sprite->set_scaleY(1);
                 self->setScaleX(-self->scaleX());
                 self->sprite->set_x(self->sprite->x + 0.9 * self->scaleX());
                 self->anim("standup", false, false, {}, [self] {
                     self->setScaleX(-self->scaleX());
                     if (self->state == State::Catched) self->set_state(State::Stand);
                 });
                 self->after(0.2, [self] { self->sound("sfxBank/sf/getup.wav"); });
             });
         }));
    // The landing spot is one unit from the target, against his own facing: with the target at 4
    // and facing -1 it is 5.
    double goal = (target ? target->sprite->x : sprite->x) - scaleX();
    everyFrame([self, goal](double dt) {
        if (self->state != State::Catched) return true;
        // The glide covers a tenth of the remaining gap per unit of dt and would never quite
        // arrive, so it snaps to the goal below 0.01. A gap of 1 takes 44 steps at dt 1.
        if (std::abs(goal - self->sprite->x) < 0.01) {
            self->sprite->set_x(goal);
            return true;
        }
        self->sprite->set_x(self->sprite->x + (goal - self->sprite->x) * 0.1 * dt);
        return false;
    });
    everyFrame([self](double) {
        if (self->state != State::Catched) return true;
        if (self->currentFrame() <= 0.65 * self->frameCount()) return false;
        self->sound("sfxBank/sf/hitground.wav");
        self->shakeAt(nullptr, 0.2, 0.25);
        return true;
    });
}

// ---- the second phase

void Prophet::secondLook() {
    if (auto* s = sprite3d()) {
        auto* loader = hxd::Res::get_loader().get();
        rt::String path("futur/chars/ProphetSf/texture2.jpg");
        if (loader && loader->exists(path)) {
            auto img = loader->loadCache<hxd::res::Image>(path);
            rt::Ref<h3d::mat::Texture> tex(dynamic_cast<h3d::mat::Texture*>(img->toTexture().get()));
            for (auto* m : s->getMeshes())
                if (m->material) m->material->set_texture(tex);
        }
    }
    exprSuff = rt::String("2");
    face("i", "neutral");
}

// Replaces the particle set. The callbacks of an earlier aura hold the old one and notice the
// change by comparing it with parts.
void Prophet::auraSetup() {
    if (parts && parts->parent) parts->remove();
    if (game) parts = ent::fx::fxParticles(*game, "futur/fx/sfhadoken02/fireballB03[ALPHA].png", true);
}

// Adds one particle at a randomly chosen bone. k scales the size and the rising speed: at 1 the
// size is 0.8 to 1.2, at 1.5 it is 1.2 to 1.8.
void Prophet::emit(double k) {
    auto* s = sprite3d();
    if (!parts || !s || !s->obj || bones.empty()) return;
    auto* p = parts->alloc();
    // The modulo keeps the index inside the list even if the product were to reach its size.
    const rt::String& name = bones[static_cast<size_t>(hxd::Math::random() * bones.size()) % bones.size()];
    double x = sprite->x, y = sprite->y, z = sprite->get_z();
    if (auto b = s->obj->getObjectByName(name)) {
        auto v = b->localToGlobal();
        x = v->x, y = v->y, z = v->z;
    }
    p->x = x + 0.1 * hxd::Math::srand();
    p->y = y + 0.25;
    p->z = z;
    p->rotation = hxd::Math::srand(M_PI);
    p->a = 0.9;
    p->fz = k * (0.02 + 0.02 * hxd::Math::random());
    // Not a speed here: advance uses fx as the shrink factor of the size.
    p->fx = 0.9 + 0.05 * hxd::Math::random();
    p->size = k * (0.8 + 0.4 * hxd::Math::random());
}

// Moves every particle up while its speed and size decay by powers of dt, which keeps the decay
// independent of the frame length. A size of 1 with a factor of 0.9 falls below 0.1 after 22 steps
// at dt 1; from then on alpha drops by 0.08 per unit, so 0.9 lasts about 12 more.
void Prophet::advance(h3d::parts::Particles& P, double dt, double rise) {
    for (auto* p = P.head; p;) {
        // Taken before the particle can be removed, which would break the walk along the list.
        auto* n = p->next;
        p->z += p->fz * dt;
        p->fz *= std::pow(rise, dt);
        p->size *= std::pow(p->fx, dt);
        if (p->size < 0.1) {
            p->a -= 0.08 * dt;
            if (p->a <= 0) p->remove();
        }
        p = n;
    }
}

void Prophet::burst() {
    rt::Ref<Prophet> self(this);
    auraSetup();
    auto P = parts;
    // The 250 particles are spread at random over 0.1, and the new texture appears as the last of
    // them spawn. Each one checks that its set is still the current one.
    for (int i = 0; i < 250; i++)
        after(hxd::Math::random() * 0.1, [self, P] {
            if (self->parts == P) self->emit(1.5);
        });
    after(0.1, [self] { self->secondLook(); });
    everyFrame([self, P](double dt) {
        if (self->parts != P) return true;  // the next round's aura replaced it
        if (self->state != State::RTC)
            while (P->head) P->head->remove();
        self->emit(1);
        advance(*P, dt, 0.97);
        return false;
    });
}

// Plays the scripted scenes known here and passes other names to Fighter. Each scene calls onEnd,
// if given, only once it has finished.
void Prophet::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    rt::Ref<Prophet> self(this);
    if (name == rt::String("fight")) {
        anim("wait02", {}, false, {}, [self, onEnd] {
            self->play(rt::String("stand"));
            if (onEnd) onEnd();
        });
        return;
    }
    if (name == rt::String("fury")) {
        sound("sfxBank/sf/fury.wav");
        if (target)
            if (auto* ts = target->sprite3d()) ts->expr(rt::String("neutral"), rt::String("anger"), rt::String(""));
        if (sf) sf->camEntity = this;
        anim("transform", {}, false, 0.9, [self, onEnd] {
            self->play(rt::String("stand"));
            self->anim("transform", {}, true, 0.9);
            if (self->sf) self->sf->camEntity = nullptr;
            if (onEnd) onEnd();
        });
        face("i", "neutral");
        // The scene starts at 80% of the animation, so the seek must follow the anim call that
        // starts it. The burst fires once, just after 82%.
        sprite->set_currentFrame(0.8 * frameCount());
        everyFrame([self](double) {
            if (self->currentFrame() <= 0.82 * self->frameCount()) return false;
            self->burst();
            return true;
        });
        return;
    }
    if (name == rt::String("transform")) {
        auto* scene = game ? dynamic_cast<h3d::scene::Scene*>(game->s3d.get()) : nullptr;
        auto cam = scene ? scene->camera : nullptr;
        // The near plane is remembered so the final callback can put it back; the 0 used without a
        // camera is never written anywhere.
        double zNear = cam ? cam->zNear : 0;
        auto* comp = scene ? dynamic_cast<map::fx::Composite*>(scene->renderer.get()) : nullptr;
        if (cam) cam->zNear = 0.5;
        if (comp) comp->nearDof = false;
        anim("cutscene", false, false);
        if (auto* s = sprite3d()) s->expr(rt::String("i"), rt::String("neutral"), rt::String(""));
        rt::Ref<h3d::Camera> camRef(cam);
        rt::Ref<map::fx::Composite> compRef(comp);
        everyFrame([self, onEnd, zNear, camRef, compRef](double) {
            double f = self->currentFrame(), n = self->frameCount();
            // With 200 frames the face changes after frame 120 and the ending starts after frame
            // 190, followed by a wait of 0.5 before camera and depth of field are set again.
            if (f > n - 80)
                if (auto* s = self->sprite3d()) s->expr(rt::String("a"), rt::String("neutral"), rt::String(""));
            if (f <= n - 10) return false;
            if (self->game && self->game->env) self->game->env->goto_(rt::String("bright"), 0.5);
            self->after(0.5, [self, onEnd, zNear, camRef, compRef] {
                if (compRef) compRef->nearDof = true;
                if (camRef) {
                    camRef->zNear = zNear;
                    camRef->follow = nullptr;
                }
                self->play(rt::String("wait01"));
                if (auto* s = self->sprite3d()) s->expr(rt::String("neutral"), rt::String("neutral"), rt::String(""));
                if (onEnd) onEnd();
            });
            return true;
        });
        return;
    }
    Fighter::scriptSpecial(name, args, onEnd);
}

Prophet::Prophet() = default;
Prophet::~Prophet() = default;

}  // namespace ent::sf
