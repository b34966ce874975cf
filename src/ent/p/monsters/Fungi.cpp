/*
 * Runs four fungus monsters that share one rhythm: updateState decides from timers and the hero's
 * place, set_state starts animations and queues delayed shots, and update takes the base step
 * before its own work. A Mushroom's attack creates Spores, which are mobs in their own right,
 * thrown toward the hero and left lying for a while; EggPlant and Pustule create projectiles
 * instead. Queued callbacks run after the call that made them, so the attack steps check the state
 * again before they act. Pustule also owns a bitmap on the level's root that has to follow it in
 * and out of the level.
 */
#include "ent/p/monsters/Fungi.h"

#include <cmath>

#include "cdb/Parser.h"
#include "ent/fx/Death.h"
#include "ent/fx/Explode.h"
#include "ent/p/monsters/MonsterKit.h"
#include "ent/p/projectiles/MonsterShots.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "h3d/scene/Object.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::p::monsters {

QV_REFLECT(ent::p::monsters::Mushroom, "ent.p.monsters.Mushroom") {}
QV_REFLECT(ent::p::monsters::Spore, "ent.p.monsters.Spore") {
    b.field("cpt", &Spore::cpt);
    b.field("ang", &Spore::ang);
    b.field("stop", &Spore::stop);
    b.field("lt", &Spore::lt);
}
QV_REFLECT(ent::p::monsters::EggPlant, "ent.p.monsters.EggPlant") {}
QV_REFLECT(ent::p::monsters::Pustule, "ent.p.monsters.Pustule") {
    b.field("time", &Pustule::time);
    b.field("pulseSpeed", &Pustule::pulseSpeed);
}

namespace fungi {
namespace {

// One era's tuning for the mushroom: walking speed, the values for the collision box (cb) and the
// hit box (hb), and the pause after an attack.
struct MushroomEra {
    double speed;
    double cb[4], hb[4];
    double rootTime;
};

// Eras other than Past and Present use the futur record. The records are static, so the returned
// reference stays valid.
const MushroomEra& mushroomOf(RestrictTime e) {
    static const MushroomEra past{0.007, {-0.25, -0.5, 0.25, 0}, {-0.3, -0.6, 0.2, 0}, 0.1};
    static const MushroomEra present{0.01, {-0.3, -0.7, 0.3, -0.1}, {-0.5, -1.1, 0.5, -0.2}, 0.1};
    static const MushroomEra futur{0.02, {-0.4, -0.8, 0.4, 0}, {-0.4, -1.3, 0.4, 0}, 0.25};
    return e == RestrictTime::Past ? past : e == RestrictTime::Present ? present : futur;
}

// A missing weapon record reads as 0, so a caller gets no delay instead of a null access.
double num(const rt::Ref<rt::Anon>& w, const char* f) { return w ? w->get(rt::String(f)).toFloat() : 0; }

// The states that cancel the delayed steps of a mushroom's attack.
bool busy(MobState s) { return s == MobState::Dead || s == MobState::Hurt; }

// An animation's step that waits for a fraction of its frames ends when the state moved on, so a
// missing animation (no frames) leaves nothing waiting.
bool pastFraction(Entity& e, double f) { return e.sprite->get_currentFrame() > f * e.sprite->get_frameCount(); }

}  // namespace
}  // namespace fungi

// ---------------------------------------------------------------- mushroom

void Mushroom::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    auto& v = fungi::mushroomOf(era());
    collideBounds->set(v.cb[0], v.cb[1], v.cb[2], v.cb[3]);
    hitBounds->set(v.hb[0], v.hb[1], v.hb[2], v.hb[3]);
    set_wkind(WeaponKind::WDefault);
    // Rounding a random number gives 0 or 1, so the mushroom starts out facing right or left.
    targetRotation = std::round(rnd()) * M_PI;
    set_rotation(targetRotation);
    Mushroom* self = this;
    // The random wait keeps mushrooms created together from walking in step.
    event->wait(rnd(), [self] { self->set_state(MobState::Patrol); });
}

void Mushroom::set_wkind(WeaponKind k) { setWeapon(*this, k, weaponRecord(0, 0, 100, 0, 0.2, fungi::mushroomOf(era()).rootTime)); }

void Mushroom::initC() {
    Mob::initC();
    C.speed = speed = fungi::mushroomOf(era()).speed;
}

MobState Mushroom::set_state(MobState s) {
    if (s == state) return s;
    switch (s) {
        case MobState::Stand: play(rt::String("stand")); break;
        case MobState::Patrol: play(rt::String("move")); break;
        case MobState::Attack: {
            // The reload starts with the attack, not with the spores, so an attack broken off by a
            // blow still costs it.
            attackDelay = fungi::num(W, "reload");
            play(rt::String("stand"));
            Mushroom* self = this;
            // The attack is a chain: the lateness wait, the attack animation, a stand for the root
            // time, then Patrol. The state remains Attack throughout, which stops updateState from
            // walking meanwhile.
            event->wait(fungi::num(W, "lateness"), [self] {
                // A mushroom hurt or killed during the wait drops the whole attack here, before
                // any sound, animation or spore is queued.
                if (fungi::busy(self->state)) return;
                sfx(self, "sfxBank/mobs/default_attack.wav");
                self->play(rt::String("attack"), once(1, [self] {
                    self->play(rt::String("stand"));
                    self->event->wait(fungi::num(self->W, "rootTime"), [self] {
                        if (!fungi::busy(self->state)) self->set_state(MobState::Patrol);
                    });
                }));
                // The starting point, 0.2 ahead and half the body's height up, is worked out once,
                // so both spores leave from the same place even if the mushroom moves in between.
                double dx = self->sprite->dir == 6 ? 0.2 : -0.2;
                double sx = self->sprite->x + dx;
                double sy = self->sprite->y - (self->collideBounds->yMax - self->collideBounds->yMin) / 2;
                // Two spores, the second 0.06 after the first. A mushroom hurt in between still
                // releases it; a dead one does not.
                for (double delay : {0.0, 0.06})
                    self->event->wait(delay, [self, sx, sy] {
                        if (self->state != MobState::Dead) Mob::create(rt::String("PSpore"), rt::Value(), sx, sy);
                    });
            });
            break;
        }
        default: Mob::set_state(s); break;
    }
    state = s;
    return s;
}

void Mushroom::updateState(double dt) {
    if (state != MobState::Patrol) return;
    // Walking waits until the turn is complete. Wrapping makes headings a full turn apart count as
    // equal, but the test against 0 is exact, so the turn has to end on the target itself.
    if (wrapAngle(get_rotation() - targetRotation) != 0) return;
    // When the way ahead is refused, the heading is mirrored between 0 and pi, and the test above
    // then holds the mushroom until it has turned round.
    if (!canWalk(is3D ? 1.3 : 1)) targetRotation = M_PI - targetRotation;
    updatePos(dt);
    if (canAttack(3)) set_state(MobState::Attack);
}

void Mushroom::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    Mob::hurt(attacker, weapon, extra);
    // It turns toward the hero whoever struck the blow.
    if (Entity* h = heroEntity(*this)) orientTo(h->sprite->x);
}

void Mushroom::update(double dt) {
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    if (!isRemoved()) heroCollide();
}

// ---------------------------------------------------------------- spore

void Spore::construct(const rt::String&, double x, double y) {
    // The time a spore lies after landing, 180 steps give or take 15; cpt counts toward it once
    // the spore has stopped.
    lt = 180 + srnd(15);
    cpt = 0;
    ang = 0;
    stop = false;
    // The kind passed in is ignored: a spore is built from the PSpore record.
    Mob::construct(rt::String("PSpore"), x, y);
    initBounds(0.6, 0.6, 0.6, 0.6, true);
    Entity* h = heroEntity(*this);
    if (h) orientTo(h->sprite->x);
    set_rotation(targetRotation);
    // Aims at the hero with a scatter of up to 0.3 radians either way, or around angle 0 when
    // there is no hero.
    ang = (h ? getAngTo(h) : 0) + srnd(0.3);
    // f is 1 for a level throw and 0 for a vertical one. Negative zAcc rises, so a level throw
    // starts at -0.08 with a sideways speed of at least 0.08, while a vertical one starts at -0.26
    // and may have hardly any.
    double f = std::abs(std::cos(ang));
    zAcc = 0.18 * f - 0.26;
    speed = rnd() * 0.15 + 0.08 * f;
    set_wkind(WeaponKind::WDefault);
    for (double& v : vr) v = srnd(0.2);
    R[0] = R[1] = R[2] = 0;
}

// The 2D eras take the futur's record, so a mushroom's spores fly in every era.
void Spore::set_wkind(WeaponKind k) { setWeapon(*this, k, weaponRecord(0, 0, 0, 0.1, 0, 0)); }

void Spore::updateZ(double dt) {
    if (stop) return;
    // Capping the step at 2 limits a fall to 1.4 tiles at a time, however long the frame was.
    double d = std::min(dt, 2.0);
    // The fall gains 0.005 a step up to 0.7, so a level throw starting at -0.08 passes its peak
    // after about 16 steps.
    zAcc = std::min(zAcc + 0.005 * d, 0.7);
    // A refused move means the spore has touched something, and it stays there. The tiny threshold
    // leaves out the top of the arc, where a step of nearly zero says nothing about contact.
    if (!move(0, d * zAcc) && std::abs(d * zAcc) > 0.00000001) stop = true;
}

void Spore::update(double dt) {
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    if (isRemoved()) return;
    if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get())) {
        if (s3->obj) s3->obj->setRotate(R[0], R[1], R[2]);
    } else {
        sprite->set_rotation2D(R[2]);
    }
    Entity* h = heroEntity(*this);
    // A spore that is not fully opaque does no harm, and one that hits is used up by it.
    if (sprite->get_alpha() == 1 && h && game->hero->canBeHit() && h->hit(this)) {
        rt::Ref<FighterBase> hero = game->hero;
        hero->hurt(this, W);
        set_state(MobState::Dead);
        return;
    }
    if (!stop) {
        sprite->set_x(sprite->x + speed * std::cos(ang) * dt);
        // Raising 0.99 to the step length makes the loss the same at any frame rate: about 37% of
        // the speed is left after 100 steps.
        speed *= std::pow(0.99, dt);
        for (int i = 0; i < 3; i++) R[i] += vr[i];
    } else {
        // On the ground the spore stops spinning and can still hurt the hero until its time runs
        // out.
        if (cpt >= lt) {
            set_state(MobState::Dead);
            return;
        }
        cpt += dt;
    }
}

void Spore::die() {
    rt::Ref<Mob> keep(this);
    if (intoScreen()) sfx(this, "sfxBank/mobs/spore_explode.wav");
    if (is3D)
        rt::create<ent::fx::Death>(this);
    else
        rt::create<ent::fx::Explode>(this, std::nullopt, std::nullopt, nullptr, 0.35);
    // The kill is reported and the callback run while the spore is still in the level. Removal
    // comes last, and the reference taken at the top keeps the object valid until the end.
    if (game && game->logic) game->logic->kill(cdb::member(data, "id").asString(), this, touchedByHero);
    if (onDieEvent) onDieEvent([] {});
    remove();
}

// ---------------------------------------------------------------- egg plant

void EggPlant::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    initBounds(1.6, 0.8, 1.6, 0.8);
    set_wkind(WeaponKind::WDefault);
    double sx = sprite->x, sy = sprite->y, r = 0;
    auto& cb = *collideBounds;
    auto& hb = *hitBounds;
    // Looks for a solid neighbour on the right, then the left, then above, and turns the plant to
    // grow out of it. The first match wins, so in a corner between a wall and a roof it takes the
    // wall; with none it stands upright.
    if (solid(*this, sx + 1, sy)) {
        r = -M_PI / 2;
        cb.set(-0.8, -0.8, 0, 0.8);
        hb.set(-0.8, -0.8, 0, 0.8);
    } else if (solid(*this, sx - 1, sy)) {
        r = M_PI / 2;
        cb.set(0, -0.8, 0.8, 0.8);
        hb.set(0, -0.8, 0.8, 0.8);
    } else if (solid(*this, sx, sy - 1)) {
        r = M_PI;
        cb.set(-0.8, 0.5, 0.8, 1.3);
        hb.set(-0.8, 0, 0.8, 0.8);
    }
    sprite->set_rotation2D(r);
    targetRotation = r;
    set_rotation(r);
}

void EggPlant::set_wkind(WeaponKind k) { setWeapon(*this, k, weaponRecord(16, 0, 90, 0.2, 0, 0)); }

void EggPlant::initC() {
    Mob::initC();
    C.aggroDist = 16;
}

MobState EggPlant::set_state(MobState s) {
    switch (s) {
        case MobState::Stand: {
            Sprite::PlayOptions o;
            o.speed = 0.5;
            play(rt::String("stand"), o);
            break;
        }
        case MobState::Attack: {
            attackDelay = fungi::num(W, "reload");
            sfx(this, "sfxBank/mobs/default_attack.wav");
            EggPlant* self = this;
            play(rt::String("attack"), once(1, [self] { self->set_state(MobState::Stand); }));
            // The bolt leaves once half the attack animation has played, unless the plant has left
            // Attack by then.
            event->waitUntil([self](double) {
                if (self->state != MobState::Attack) return true;
                if (!fungi::pastFraction(*self, 0.5)) return false;
                // A quarter turn back from the picture's rotation points away from the surface:
                // upright, 0 gives -pi/2, straight up; on a right-hand wall, -pi/2 gives -pi, to
                // the left.
                rt::create<projectiles::EggBolt>(self, self->sprite->x, self->sprite->y,
                                                 self->sprite->rotation2D - M_PI / 2);
                return true;
            });
            break;
        }
        default: Mob::set_state(s); break;
    }
    state = s;
    return s;
}

void EggPlant::updateState(double) {
    if (state == MobState::Stand && attackDelay < 0 && canSeeHero(C.aggroDist)) set_state(MobState::Attack);
}

void EggPlant::update(double dt) {
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    if (!isRemoved()) heroCollide();
}

// ---------------------------------------------------------------- pustule

void Pustule::construct(const rt::String& k, double x, double y) {
    pulseSpeed = 1.5;
    time = 0;
    Mob::construct(k, x, y);
    set_isCollide(false);
    collideBounds->set(-0.5, -0.5, 0.5, 0.5);
    hitBounds->set(-0.5, -0.5, 0.5, 0.5);
    sprite->under();
    hasGravity = false;
    // The first pulse comes at a random moment within 100 steps, so neighbouring pustules do not
    // beat together.
    time = rnd() * 100;
    set_wkind(WeaponKind::WDefault);
    static const rt::String path("platform/present/monsters/pustule1.png");
    auto loader = hxd::Res::get_loader();
    if (!is3D && game && game->level && game->level->root2d && loader && loader->exists(path)) {
        auto t = loader->loadCache<hxd::res::Image>(path)->toTile()->sub(0, 80, 32, 32, -16, -16);
        bg = rt::create<h2d::Bitmap>(t);
        double c = cellOf(*this);
        bg->setPos(sprite->x * c, sprite->y * c);
        game->level->root2d->addChildAt(bg, Const::LAYER_HERO - 3);
    }
}

void Pustule::set_wkind(WeaponKind k) { setWeapon(*this, k, weaponRecord(0, 0, 0, 0, 0, 0)); }

MobState Pustule::set_state(MobState s) {
    if (s == state) return s;
    if (s == MobState::Stand)
        play(rt::String("stand"));
    else
        Mob::set_state(s);
    state = s;
    return s;
}

void Pustule::updateState(double) {
    if (state != MobState::Stand || time > 0) return;
    // Plays one pulse at the speed update last chose; the next is due 60 to 72 steps later unless
    // update brings it forward.
    play(rt::String("stand"), once(pulseSpeed));
    time = (1 + 0.2 * rnd()) * 60;
}

void Pustule::update(double dt) {
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    // die leaves the pustule in the level, so this test keeps a dead one from pulsing, glowing or
    // bursting again.
    if (isRemoved() || state == MobState::Dead) return;
    time -= dt;
    Entity* h = heroEntity(*this);
    if (!h) return;
    // Measures to a point one tile above the hero's own position.
    double d = getDistTo(nullptr, h->sprite->x, h->sprite->y - 1);
    if (d < 2) {
        set_state(MobState::Dead);
        sprite->set_colorAdd(nullptr);
    } else if (d < 8) {
        // The pulse quickens as the hero nears: 2 at 7.5 tiles, and the cap of 3 from 6.5 inward.
        pulseSpeed = std::min(9.5 - d, 3.0);
        // The red glow grows from 0 at 8 tiles to 0.25 at 4, and stays below 0.375 because the
        // pustule bursts inside 2.
        sprite->set_colorAdd(rt::create<h3d::Vector>(0.5 * (1 - d / 8), 0, 0, 1));
        // With the hero near, a finished pulse clears the timer, so updateState starts the next
        // one without the usual pause.
        if (sprite->get_currentFrame() == sprite->get_frameCount()) time = 0;
    } else {
        pulseSpeed = 1.5;
        sprite->set_colorAdd(nullptr);
    }
}

void Pustule::die() {
    rt::Ref<Mob> keep(this);
    // Unlike the spore, a burst pustule is not removed here: its death animation plays where it
    // stands while six bolts start from its position.
    life = 0;
    sfx(this, "sfxBank/mobs/default_death.wav");
    play(rt::String("death"), once(1.5));
    for (int i = 0; i < 6; i++) rt::create<projectiles::PustuleBolt>(this, 0, sprite->x, sprite->y);
    if (game && game->logic) game->logic->kill(cdb::member(data, "id").asString(), this, touchedByHero);
    if (onDieEvent) onDieEvent([] {});
}

void Pustule::remove() {
    // The blotch leaves with its pustule (and comes back with it).
    if (bg) bg->remove();
    Mob::remove();
}

void Pustule::add() {
    Mob::add();
    // The reference to the bitmap survives removal, so the same picture is put back and not loaded
    // again.
    if (bg && game && game->level && game->level->root2d) game->level->root2d->addChildAt(bg, Const::LAYER_HERO - 3);
}

}  // namespace ent::p::monsters
