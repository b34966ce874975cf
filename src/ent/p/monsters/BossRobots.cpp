/*
 * Drives two flying robots whose set_state() does the work of entering a state. The laser robot
 * flies to a target point, spins to a halt behind faint warning beams, swaps them for burning ones
 * and leaves once they have faded; its time field counts down across those states. The gun robot
 * bobs around a rest point and, each time its own countdown runs out, plays a chain of animations
 * that launches a bolt. Beams and bolts hang on the level's root, not on the robot, so their
 * removal is handled separately.
 */
#include "ent/p/monsters/BossRobots.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "ent/PackPictures.h"
#include "ent/p/Hero.h"
#include "ent/p/monsters/HybridShoot.h"
#include "ent/p/monsters/BossKit.h"
#include "ent/p/monsters/MonsterKit.h"
#include "ent/p/projectiles/HybridShots.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/snd/Channel.h"
#include "map/Level.h"
#include "rt/Array.h"
#include "rt/Reflect.h"

namespace ent::p::monsters {

QV_REFLECT(ent::p::monsters::LaserBot, "ent.p.monsters.LaserBot") {
    b.field("time", &LaserBot::time);
    b.field("sp", &LaserBot::sp);
}
QV_REFLECT(ent::p::monsters::HybridBot, "ent.p.monsters.HybridBot") {
    b.field("ox", &HybridBot::ox);
    b.field("oy", &HybridBot::oy);
    b.field("time", &HybridBot::time);
}

namespace robots {
namespace {

// Null without a game or level; the callers then draw nothing.
h2d::Layers* rootOf(Entity& e) { return e.game && e.game->level ? e.game->level->root2d.get() : nullptr; }

}  // namespace
}  // namespace robots

// ---------------------------------------------------------------- laser robot

void LaserBot::construct(const rt::Value& data, double x, double y) {
    // Expects the delay, owner and target x and y in that order. Without an array every entry
    // reads as an empty value, and an owner that is not a Fighter becomes null.
    auto a = data.as<rt::Array>();
    auto at = [&](int i) { return a ? a->get(i) : rt::Value(); };
    construct(at(0).toFloat(), dynamic_cast<Fighter*>(at(1).as<rt::Object>().get()), at(2).toFloat(),
              at(3).toFloat(), x, y);
}

void LaserBot::construct(double delay, Fighter* o, double tx_, double ty_, double x, double y) {
    dAng = 0.05;
    sp = 0.25;
    sc = 0.5;
    tx = ty = time = ang = 0;
    lasers.clear();
    owner = o;
    Mob::construct(rt::String("SLaserBot"), x, y);
    collideBounds->set(-0.4, -0.4, 0.4, 0.4);
    hitBounds->set(-0.4, -0.4, 0.4, 0.4);
    mass = 0.5;
    hasGravity = false;
    // Turns the delay into steps: 2 becomes 120. It starts to run during the flight, so a long
    // approach shortens the spin that follows.
    time = delay * 60;
    ang = targetRotation = 0.9 * M_PI;
    set_rotation(targetRotation);
    tx = tx_, ty = ty_;
    set_state(MobState::Start);
    sfx(this, "sfxBank/mobs/finalBoss/laser_appear.wav");
}

void LaserBot::initC() {
    Mob::initC();
    C.speed = speed = 0.25;
}

void LaserBot::kill() { set_state(MobState::Dead); }

MobState LaserBot::set_state(MobState s) {
    // Dead is final: a late timer or a second kill() cannot revive the robot or restart its
    // explosion.
    if (state == MobState::Dead) return state;
    LaserBot* self = this;
    switch (s) {
        case MobState::Start:
            play(rt::String("stand"));
            sprite->setScale(sc);
            break;
        case MobState::Stand: buildBeams(); break;
        case MobState::Attack:
            state = s;
            fire();
            return s;
        case MobState::Dead: {
            // Set before the calls below, so that one leading back to kill() finds the robot
            // already dead. The explosion's end just hides the sprite; removal waits in
            // updateState() until the beams are gone.
            state = s;
            playOnce(*this, rt::String("explode"), once(2, [self] { self->sprite->set_visible(false); }));
            // A robot that dies leaves its owner's list, so the owner never kills it again.
            if (auto* boss = dynamic_cast<HybridShoot*>(owner.get())) boss->forgetLaser(this);
            return s;
        }
        default: return Mob::set_state(s);
    }
    state = s;
    return s;
}

// Lays four invisible warning beams a quarter turn apart. If the picture or root is lacking the
// list stays empty, and the later states run without beams.
void LaserBot::buildBeams() {
    auto t = packTile("present/fx/laser.png");
    auto* root = robots::rootOf(*this);
    if (!t || !root) return;
    auto sub = t->sub(0, 0, 16, 16);
    // Centres the strip across its height, so that it turns around the middle of its near end.
    sub->dy -= 8;
    double c = cellOf(*this);
    for (int k = 0; k < 4; k++) {
        auto b = rt::create<h2d::Bitmap>(sub);
        b->setPos(sprite->x * c, sprite->y * c);
        b->alpha = 0;
        // Stretches the 16 pixels to 240.
        b->set_scaleX(15);
        b->set_rotation(sprite->rotation2D + k * M_PI / 2);
        root->addChildAt(b, Const::LAYER_HERO - 1);
        lasers.push_back({b, k * M_PI / 2});
    }
}

// Replaces each warning beam with a burning one at the same place and angle. Attack no longer
// turns them, so the warning shows exactly where the beams will burn.
void LaserBot::fire() {
    time = 60;
    play(rt::String("attack"));
    chanLaser = Sfx::playIfPresent(rt::String("sfxBank/mobs/finalBoss/laser.ogg"), this, 1, true);
    auto t = packTile("present/fx/laser.png");
    auto* root = robots::rootOf(*this);
    if (!t || !root) return;
    auto sub = t->sub(16, 0, 16, 16);
    sub->dy -= 8;
    for (auto& beam : lasers) {
        auto b = rt::create<h2d::Bitmap>(sub);
        b->setPos(beam.l->x, beam.l->y);
        b->set_rotation(beam.l->rotation);
        b->set_scaleX(0);
        b->set_scaleY(0.5);
        b->set_colorAdd(rt::create<h3d::Vector>(1, 1, 1, 0));
        root->addChildAt(b, Const::LAYER_HERO - 1);
        beam.l->remove();
        beam.l = b;
        auto f = std::make_shared<double>(1);
        h2d::Bitmap* raw = b.get();
        // Holds the picture for the growth callback, since the robot may drop the beam from its
        // list before that ends.
        rt::Ref<h2d::Bitmap> keep = b;
        event->waitUntil([keep, raw, f](double dt) {
            // Growth lasts as long as the white flash, about a dozen steps at dt 1, which brings
            // the length scale to roughly 36. The width reaches its limit of 1 after five.
            raw->set_scaleX(raw->scaleX + 3 * dt);
            raw->set_scaleY(std::min(raw->scaleY + 0.1 * dt, 1.0));
            raw->set_colorAdd(rt::create<h3d::Vector>(*f, *f, *f, 0));
            if (*f > 0) {
                *f -= 0.1 * dt;
                return false;
            }
            raw->set_colorAdd(nullptr);
            return true;
        });
    }
}

// Tests points along each beam every 0.2 cells, from 0 to 9.8, whatever length is drawn at that
// moment. Beam positions are in pixels and are divided by the cell size first.
void LaserBot::beamHits() {
    auto* hero = heroOf(*this);
    if (!hero || hero->isRemoved()) return;
    double c = cellOf(*this);
    for (auto& beam : lasers) {
        double bx = beam.l->x / c, by = beam.l->y / c, r = beam.l->rotation;
        for (int i = 0; i < 50; i++) {
            // Checked at each point, so a hit that sets the hero blinking ends the whole test.
            if (hero->isBlinking) return;
            double d = i * 0.2;
            if (!hero->collide(nullptr, bx + d * std::cos(r), by + d * std::sin(r))) continue;
            hero->hurt(this, W);
            // Removal empties the list this loop is walking, so it must not go on.
            if (isRemoved()) return;
        }
    }
}

void LaserBot::updateState(double dt) {
    auto& s = *sprite;
    switch (state) {
        case MobState::Start: {
            s.set_rotation2D(s.rotation2D + sp * dt);
            // Grows from half size, passing 1 after about 18 steps at dt 1. Steering starts after
            // that, but the robot already moves along its first heading.
            if (s.get_scaleX() < 1) {
                s.setScale(sc);
                sc += 0.03 * dt;
            } else if (getDistTo(nullptr, tx, ty) > 1.5) {
                s.setScale(1);
                ang = getAngTo(nullptr, tx, ty);
                // Wrapping the difference makes the robot turn the short way round. With a limit
                // of 0.05, a gap of 0.3 turns by 0.05 and a gap of 0.02 snaps to the target angle.
                double d = wrapAngle(ang - targetRotation), m = dAng * dt;
                targetRotation = std::abs(d) < m ? ang : targetRotation + (d < 0 ? -m : m);
                // The turn limit keeps rising, so a robot circling its target ends up turning
                // tightly enough to reach it.
                dAng += 0.001 * dt;
            } else {
                // Near the target the speed decays from 0.25 and falls under 0.05 after about 20
                // steps at dt 1, which starts the Stand state.
                if (speed < 0.05 * dt) {
                    set_state(MobState::Stand);
                    return;
                }
                speed *= std::pow(0.92, dt);
            }
            s.set_x(s.x + speed * std::cos(targetRotation) * dt);
            s.set_y(s.y + speed * std::sin(targetRotation) * dt);
            break;
        }
        case MobState::Stand:
            s.set_rotation2D(s.rotation2D + sp * dt);
            if (time < 0) {
                // From 0.25 the spin takes about 73 steps at dt 1 to fall below 0.0006 and start
                // the attack.
                sp *= std::pow(0.92, dt);
                if (sp < 0.0006) {
                    set_state(MobState::Attack);
                    return;
                }
            }
            for (auto& b : lasers) {
                b.l->set_rotation(s.rotation2D + b.da);
                // The beams begin to show on the third slowing step, when the spin drops below
                // 0.2, and reach 0.3 some 60 steps later, shortly before the attack.
                if (sp < 0.2) b.l->alpha = std::min(b.l->alpha + 0.005 * dt, 0.3);
            }
            break;
        case MobState::Attack:
            if (time < 0) set_state(MobState::Dead);
            for (auto& b : lasers) b.l->alpha = 0.8 + 0.2 * rnd();
            beamHits();
            break;
        case MobState::Dead: {
            double c = cellOf(*this);
            for (size_t i = 0; i < lasers.size();) {
                auto& b = *lasers[i].l;
                b.alpha -= 0.05 * dt;
                // Each beam slides outwards one cell per unit of dt while it fades.
                b.setPos(b.x + std::cos(b.rotation) * c * dt, b.y + std::sin(b.rotation) * c * dt);
                if (b.alpha <= 0) {
                    b.remove();
                    // The index stays where it is, as the next beam moves into this place.
                    lasers.erase(lasers.begin() + std::ptrdiff_t(i));
                } else {
                    i++;
                }
            }
            // With no beams left, or none ever built, the robot goes on this step, whether or not
            // its explosion has finished.
            if (lasers.empty()) {
                if (chanLaser) chanLaser->stop();
                chanLaser = nullptr;
                remove();
            }
            break;
        }
        default: break;
    }
}

void LaserBot::update(double dt) {
    rt::Ref<Mob> keep(this);
    double step = dt;
    // The explosion plays at full speed while time is stopped.
    if (projectiles::advanceExplosion(*this, dt) && game && game->stopTime && game->speed > 0) step = dt / game->speed;
    Mob::update(step);
    if (isRemoved()) return;
    heroCollide();
    time -= step;
}

// Takes the beams out by hand, since they are not children of the robot's sprite, and stops the
// looping sound. This also covers a removal in the middle of an attack.
void LaserBot::remove() {
    for (auto& b : lasers)
        if (b.l) b.l->remove();
    lasers.clear();
    if (chanLaser) chanLaser->stop();
    chanLaser = nullptr;
    Mob::remove();
}

void LaserBot::releaseCallbacks() {
    owner = nullptr;
    Mob::releaseCallbacks();
}

// ---------------------------------------------------------------- gun robot

void HybridBot::construct(Fighter* o, double ax, double ay) {
    vy = 0.025 + 0.015 * rnd();
    vx = 0.025 + 0.015 * rnd();
    dy = srnd(M_PI);
    dx = srnd(M_PI);
    time = ox = oy = 0;
    owner = o;
    // Without an owner the offset serves as the position itself.
    double x = o ? o->sprite->x + ax : ax, y = o ? o->sprite->y + ay : ay;
    Mob::construct(rt::String("SHybridBot"), x, y);
    collideBounds->set(-0.8, -0.6, 0.8, 0.6);
    hitBounds->set(-0.5, -0.6, 0.5, 0.6);
    mass = 0.5;
    hasGravity = false;
    set_state(MobState::Start);
    // The rest point is read back once the base has placed the sprite. update() rewrites the
    // sprite's position from it, so the robot must be moved through ox and oy.
    ox = sprite->x, oy = sprite->y;
    targetRotation = 0.9 * M_PI;
    set_rotation(targetRotation);
    time = 30 + 30 * rnd();
    sfx(this, "sfxBank/mobs/finalBoss/mob_appear.wav");
}

void HybridBot::initC() {
    Mob::initC();
    C.speed = speed = 0.12;
}

MobState HybridBot::set_state(MobState s) {
    HybridBot* self = this;
    if (s == MobState::Start)
        playOnce(*this, rt::String("appear"), once(2.5, [self] { self->set_state(MobState::Stand); }));
    else if (s == MobState::Stand)
        play(rt::String("stand"));
    else
        return Mob::set_state(s);
    state = s;
    return s;
}

bool HybridBot::canBeHit() {
    if (sprite->get_currentAnim() == rt::String("appear")) return false;
    return Mob::canBeHit();
}

void HybridBot::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    rt::Ref<Mob> keep(this);
    Mob::hurt(attacker, weapon, extra);
    // Each hit moves the rest point 0.1 cells to the right for good, so hits add up to a retreat.
    ox += 0.1;
}

void HybridBot::update(double dt) {
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    if (isRemoved()) return;
    heroCollide();
    // Swings up to 0.2 cells sideways and 0.3 up and down. The two phases start at random and run
    // at their own rates, so robots do not bob in unison.
    sprite->set_x(ox + 0.2 * std::sin(dx));
    sprite->set_y(oy + 0.3 * std::sin(dy));
    dx += vx * dt;
    dy += vy * dt;
    time -= dt;
    if (time >= 0) return;
    // Set before the animations start, so the pause counts from the start of the attack, not from
    // the bolt.
    time = 80 + 20 * rnd();
    HybridBot* self = this;
    playOnce(*this, rt::String("attack"), once(1.5, [self] {
        self->bolt();
        playOnce(*self, rt::String("reload"), once(1, [self] { self->play(rt::String("stand")); }));
        // Holds the reload on its first frame until the timer below lets it run.
        self->sprite->set_currentSpeed(0);
        self->event->wait(0.2, [self] { self->sprite->set_currentSpeed(1.5); });
    }));
}

void HybridBot::bolt() {
    sfx(this, "sfxBank/mobs/finalBoss/bot_bolt.wav");
    auto t = packTile("present/fx/bot_bullet.png");
    auto* root = robots::rootOf(*this);
    if (!t || !root || !game || !game->event) return;
    auto frames = t->split(3);
    for (auto& f : frames) {
        // Centres the frame on its position, which is also the point tested against the hero.
        f->dx -= int(f->width / 2);
        f->dy -= int(f->height / 2);
    }
    double c = cellOf(*this);
    auto a = rt::create<h2d::Anim>(frames, 20);
    a->setPos((sprite->x - 0.8) * c, (sprite->y + 0.1) * c);
    root->addChildAt(a, Const::LAYER_HERO + 1);
    // The bolt's speed lives outside the callback, which raises it step by step. From rest it
    // covers about 32 pixels in 20 steps at dt 1.
    auto v = std::make_shared<double>(0);
    rt::Ref<HybridBot> self(this);
    Game* g = game;
    // On the game's queue: the bullet outlives its robot.
    g->event->waitUntil([a, v, self, g, c](double dt) {
        // Ends the bolt past the level's left edge, or once it has lost its parent in the scene.
        if (a->x < -1 || !a->parent) {
            a->remove();
            return true;
        }
        a->set_x(a->x - *v * dt);
        *v += 0.17 * dt;
        a->set_scaleX(a->scaleX + 0.05 * dt);
        a->set_scaleY(a->scaleY - 0.01 * dt);
        auto* hero = g->hero.get();
        if (hero && !hero->isRemoved() && hero->hit(nullptr, a->x / c, a->y / c)) {
            // Keeps the hero alive through the call; the captured robot likewise stays valid as
            // the attacker after its own removal.
            rt::Ref<FighterBase> h(hero);
            h->hurt(self.get(), self->W);
            a->remove();
            return true;
        }
        return false;
    });
}

void HybridBot::releaseCallbacks() {
    owner = nullptr;
    Mob::releaseCallbacks();
}

}  // namespace ent::p::monsters
