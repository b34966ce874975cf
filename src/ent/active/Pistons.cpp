// Pistons pressed by the hero or moved by the script, and the platform rising out of the water.
#include "ent/active/Pistons.h"

#include <cmath>

#include "ent/Damage.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/active/ObjectSound.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "hxd/snd/Channel.h"
#include "map/ZLevel3d.h"
#include "rt/Class.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::active {

QV_REFLECT(ent::active::Piston, "ent.active.Piston") {
    b.field("baseZ", &Piston::baseZ);
    b.field("moving", &Piston::moving);
    b.field("maxZ", &Piston::maxZ);
}
QV_REFLECT(ent::active::AutoPlatform, "ent.active.AutoPlatform") { b.field("baseZ", &AutoPlatform::baseZ); }

Piston::Piston() = default;
Piston::~Piston() = default;

void Piston::construct(const rt::String& kind, const rt::String& id_, const rt::Value& value, double x, double y) {
    maxZ = 0.5, moving = false, baseZ = 0;
    Active::construct(kind, x, y, id_);
    sprite->set_x(x - 0.5);
    sprite->set_y(y - 2);
    // The value raises or lowers the starting height. It has to be applied before the bridge is
    // written, since `setBridge` takes its height from the sprite.
    if (!value.isNull()) sprite->set_z(sprite->get_z() + value.toFloat());
    setBridge();
    initBounds(3, 3, 3, 3, true);
    set_isCollide(false);
    persist = false;
    tempActiveFlag = false;
}

void Piston::setBridge() {
    auto* l3 = game ? dynamic_cast<map::ZLevel3d*>(game->level.get()) : nullptr;
    if (!l3) return;
    int32_t c = rt::clampToInt(std::trunc(sprite->x)), r = rt::clampToInt(std::trunc(sprite->y));
    // The walkable top lies 2 above the sprite. A piston constructed at (11, 22) has its sprite at
    // (10.5, 20) and covers columns 8 to 11 and rows 19 to 22. The piston moves only up and down,
    // so each call overwrites the same cells and none need clearing.
    double h = sprite->get_z() + 2;
    for (int32_t x = c - 2; x <= c + 1; x++)
        for (int32_t y = r - 1; y <= r + 2; y++) l3->setBridge(x, y, h);
}

void Piston::activate(bool a) {
    Active::activate(a);
    auto c = sprite->get_color();
    if (!c) return;
    // Back to plain white before doubling; otherwise a second activation would double an already
    // doubled colour.
    c->set(1, 1, 1, 0);
    if (a) c->x *= 2, c->y *= 2, c->z *= 2;
}

bool Piston::heroAction(rt::Callback<void()>, rt::Callback<void()>) { return false; }

void Piston::startSound() {
    // Called on every moving step; the held channel keeps the sound from being started over, also
    // when a press turns into a rise.
    if (!chanPiston) chanPiston = playSound(nullptr, "sfxBank/piston.wav");
}

void Piston::stopSound() {
    // Emptied once stopped, so the next press starts the sound again.
    if (chanPiston) chanPiston->stop();
    chanPiston = nullptr;
}

void Piston::tellScript() {
    // The script gets an empty continuation, as the piston waits for nothing after telling it.
    if (script) script([] {});
}

void Piston::update(double dt) {
    Active::update(dt);
    if (scriptLock || !game || !game->hero) return;
    bool touched = collide(game->hero.get());
    // A piston held at the bottom stays there: rising under the hero would press it down again
    // and tell the script every other frame.
    if (touched && baseZ >= maxZ) return;
    if (touched) {
        startSound();
        // Pressing takes 0.5 / 0.01 = 50 units of dt, rising back about 556.
        double step = 0.01 * dt;
        baseZ += step;
        bool bottom = baseZ > maxZ;
        if (bottom) {
            // Cuts the last step to what was left, so that the sprite travels exactly `maxZ`: from
            // 0.498 a step of 0.01 gives 0.508, and the step shrinks to 0.002.
            step -= baseZ - maxZ;
            baseZ = maxZ;
            stopSound();
            playSound(this, "sfxBank/dalle.wav");
            activate(true);
        }
        sprite->set_z(sprite->get_z() - step);
        // The order matters: the bridge takes its height from the moved sprite, and the hero is
        // placed only once the bridge is written. The script is told last, when all heights agree.
        setBridge();
        game->hero->setZ();
        if (bottom) tellScript();
    } else if (baseZ > 0) {
        startSound();
        double step = 0.0009 * dt;
        baseZ -= step;
        // The top is reported to the script even if the hero stepped off before the piston had
        // reached the bottom.
        bool top = baseZ < 0;
        if (top) {
            // `baseZ` is negative here, so this shortens the step: from 0.0005 a step of 0.0009
            // leaves -0.0004, and the sprite rises by 0.0005.
            step += baseZ;
            baseZ = 0;
            stopSound();
            playSound(this, "sfxBank/dalle.wav");
            activate(false);
        }
        sprite->set_z(sprite->get_z() + step);
        setBridge();
        if (top) tellScript();
    }
}

void Piston::lift(const rt::Value& value, rt::Callback<void()> onEnd) {
    rt::Value z = value.isObject() ? rt::getField(value, rt::String("z")) : rt::Value();
    bool rec = value.isObject() && !z.isNull();
    // Holds the signed distance still to go, shared by the calls of the wait below. A plain number
    // moves at speed 1; a record gives the height as `z` and the speed as `s`. `baseZ` is left
    // alone, so the hero's press counts from wherever the lift stands.
    auto t = makeCell(rec ? z.toFloat() : value.toFloat());
    double s = rec ? rt::getField(value, rt::String("s")).toFloat() : 1.0;
    moving = true;
    rt::Ref<Piston> self(this);
    event->waitUntil([self, t, s, onEnd](double dt) {
        if (!self->moving) return true;  // replaced by a later move: ends silently
        // The clamp makes the last step equal to the rest, so the distance ends at exactly 0 and
        // the test at the end can compare with it. A move of -0.025 at speed 1 and dt 1 takes
        // steps of 0.01, 0.01 and 0.005.
        double step = std::min(0.01 * dt * s, std::abs(t->value));
        if (t->value > 0) {
            self->sprite->set_z(self->sprite->get_z() + step);
            t->value -= step;
        } else {
            self->sprite->set_z(self->sprite->get_z() - step);
            t->value += step;
        }
        self->setBridge();
        Game* g = self->game;
        if (g && g->hero && self->collide(g->hero.get())) {
            g->hero->setZ();
            auto* l3 = dynamic_cast<map::ZLevel3d*>(g->level.get());
            // A hero carried more than 0.3 below the water's surface goes to the respawn point, if
            // the level has one, and is hurt either way.
            if (l3 && g->hero->sprite->get_z() <
                          l3->getWaterLevel() + l3->getHeight(self->sprite->x, self->sprite->y, -100) - 0.3) {
                if (auto sp = l3->getStartPoint(rt::String("respawn"))) {
                    g->hero->sprite->set_x(sp->x);
                    g->hero->sprite->set_y(sp->y);
                }
                g->hero->setZ();
                auto dmg = rt::create<Damage>(5);
                g->hero->hurt(dmg.get(), Entity::defaultWeapon(0));
            }
        }
        if (t->value != 0) return false;
        // Cleared before `onEnd`, so a callback that asks for the next move starts it directly
        // instead of going through the replacement wait.
        self->moving = false;
        if (onEnd) onEnd();
        return true;
    });
}

void Piston::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name == rt::String("big")) {
        initBounds(4.1, 4.1, 3, 3, true);
        if (onEnd) onEnd();
        return;
    }
    if (name == rt::String("move")) {
        if (moving) {
            // Ends the running lift, whose `onEnd` is then never called. The new move waits for
            // the second call, so the old wait has seen the cleared flag; setting it again at once
            // would leave two lifts driving the same sprite.
            moving = false;
            auto frames = makeCell(0);
            rt::Ref<Piston> self(this);
            rt::Value v = args;
            event->waitUntil([self, frames, v, onEnd](double) {
                if (++frames->value < 2) return false;
                self->scriptSpecial(rt::String("move"), v, onEnd);
                return true;
            });
            return;
        }
        lift(args, onEnd);
        return;
    }
    if (name == rt::String("waitArmor")) {
        if (collideBounds->xMax - collideBounds->xMin == 4.1) return;
        scriptLock = true;
        initBounds(4.1, 4.1, 3, 3, true);
        rt::Ref<Piston> self(this);
        // This wait never finishes: the script is told on each step in which the piston rests and
        // the hero, as Armor, is nearer than 1.5.
        event->waitUntil([self](double) {
            Game* g = self->game;
            if (!self->moving && g && g->state && g->state->mainHero == rt::String("Armor") && g->hero &&
                self->getDistTo(g->hero.get()) < 1.5)
                self->tellScript();
            return false;
        });
        return;  // never continues
    }
    Active::scriptSpecial(name, args, onEnd);
}

void Piston::releaseCallbacks() {
    Active::releaseCallbacks();
    chanPiston = nullptr;
}

// ---- rising platform

void AutoPlatform::construct(const rt::String& kind, const rt::String& id_, double x, double y) {
    Active::construct(kind, x, y, id_);
    baseZ = 2;
    sprite->set_z(2);
    sprite->set_x(x - 0.5);
    sprite->set_y(y - 0.5);
    // Starts at 0.1, the lowered height that `update` also aims for while the hero is away.
    sprite->set_z(sprite->get_z() - 1.9);
    set_isCollide(false);
    doRecal = false;
}

void AutoPlatform::update(double dt) {
    // Replaces the base step whole: the platform's own queue is not run.
    if (scriptLock || !game || !game->hero) return;
    double target = getDistTo(game->hero.get()) < 2.2 ? baseZ : baseZ - 1.9;
    // Easing by a power of dt does not depend on the step size: two steps of 1 leave 0.81 of the
    // distance, as does one step of 2. From 0.1 towards 2, a step of 1 reaches 0.29.
    double k = std::pow(0.9, dt), z0 = sprite->get_z();
    double z = target * (1 - k) + z0 * k;
    // The easing alone would only creep closer, so the last hundredth is skipped.
    if (std::abs(z - target) < 0.01) z = target;
    sprite->set_z(z);
    // Heard once per rise, as the height passes 1.5. On the way down the mark is -0.4, below the
    // platform's whole range, so sinking is silent.
    if (z0 < target - 0.5 && target - 0.5 < z) playSound(this, "sfxBank/auto_platform_water.ogg");
}

}  // namespace ent::active
