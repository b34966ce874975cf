// Freezable water, sand mounds and mirrors.
#include "ent/active/PowerObjects.h"

#include <cmath>

#include "ent/FighterBase.h"
#include "ent/active/ObjectSound.h"
#include "hxd/snd/Channel.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "map/ZLevel3d.h"
#include "rt/Class.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::active {

QV_REFLECT(ent::active::Freezable, "ent.active.Freezable") { b.field("time", &Freezable::time); }
QV_REFLECT(ent::active::Sand, "ent.active.Sand") { b.field("disappear", &Sand::disappear); }
QV_REFLECT(ent::active::Deflector, "ent.active.Deflector") {}

// ---- freezable water

void Freezable::construct(const rt::String& kind, const rt::String& id_, const rt::Value& value, double x, double y) {
    time = 0;
    Active::construct(kind, x, y, id_, value);
    persist = false;
    tempActiveFlag = false;
    set_isCollide(false);
    switch (era()) {
        case RestrictTime::Futur:
            sprite->set_x(sprite->x + 0.5);
            sprite->set_y(sprite->y + 0.5);
            sprite->set_z(sprite->get_z() + 2);
            play(rt::String(""));
            initBounds(2, 2, 2, 2, true);
            break;
        case RestrictTime::Present: sprite->set_y(sprite->y + 0.15); break;
        default: sprite->set_y(sprite->y + 0.01); break;
    }
    // A random first frame keeps neighbouring patches from moving in step.
    sprite->set_currentFrame(hxd::Math::random() * sprite->get_frameCount());
}

bool Freezable::powerAction(const rt::String& power, int32_t, Continuation) {
    // Only this power works, and only on a visible patch that is still water; a second hit does
    // not restart the freezing.
    if (power == rt::String("Rariza") && !isActive() && sprite->get_visible()) activate(true);
    return false;
}

void Freezable::activate(bool a) {
    // The level record is never touched: a frozen patch is water again on the next visit.
    tempActiveFlag = a;
    // Before the object is fully built only the flag is set. Switching off also stops here: it
    // clears the flag but leaves the level's collision cells as they are.
    if (!a || !initDone) return;
    playSound(this, "sfxBank/powers/rariza_freeze_water.ogg");
    if (is3D) {
        // The ice model's animation is left to the 3D effects; the cells freeze at once.
        frozen();
        return;
    }
    Sprite::PlayOptions o;
    o.loop = false;
    Freezable* self = this;
    // In 2D the cells change only when the freezing animation has ended, so the way opens with the
    // finished ice.
    o.onEnd = [self] { self->frozen(); };
    play(rt::String("active"), o);
}

void Freezable::frozen() {
    if (!game || !game->level) return;
    map::Level& lvl = *game->level;
    int32_t X = rt::clampToInt(std::trunc(sprite->x)), Y = rt::clampToInt(std::trunc(sprite->y));
    if (auto* l3 = dynamic_cast<map::ZLevel3d*>(&lvl)) {
        rt::String dis("Disable");
        // The patch's own two cells are set in any case. The rows beside it change only where
        // there is no water, so a neighbouring patch stays closed until it is frozen itself.
        lvl.setCollide(X, Y, dis);
        lvl.setCollide(X - 1, Y, dis);
        if (!l3->isWater(X, Y + 1)) lvl.setCollide(X, Y + 1, dis);
        if (!l3->isWater(X, Y - 1)) lvl.setCollide(X, Y - 1, dis);
        return;
    }
    sprite->under();
    // In 2D a single cell changes, one row above the sprite: a y of 7.15 gives row 6.
    lvl.setCollide(X, rt::clampToInt(std::trunc(sprite->y - 1)), rt::String("No"));
}

void Freezable::update(double dt) {
    Active::update(dt);
    if (!isActive()) return;
    time += dt * 0.05;
    // A gentle bob between 0 and 0.05; the absolute value keeps the ice from dipping below 0. The
    // height is written outright, not added to the earlier one.
    sprite->set_z(std::abs(std::sin(time) * 0.05));
}

// ---- sand

void Sand::construct(const rt::String& kind, const rt::String& id_, const rt::Value&, double x, double y) {
    Active::construct(kind, x, y, id_);
    initBounds(4, 4, 3, 3, true);
    set_isCollide(false);
    alpha = 1;
}

bool Sand::heroAction(rt::Callback<void()>, rt::Callback<void()>) { return false; }

bool Sand::blowStep(double dt) {
    // Taken away meanwhile (a level change): the heap's script belongs to a level that is gone.
    if (isRemoved()) return true;
    // From height 0 the heap sinks for about 2000 units of dt until it is below -2, then fades
    // over about 100 more while it goes on sinking.
    sprite->set_z(sprite->get_z() - 0.001 * dt);
    if (sprite->get_z() < -2) {
        sprite->set_blendMode(Sprite::BlendMode::Alpha);
        alpha -= 0.01 * dt;
        // Only the drawn alpha is held at 0. The field itself must drop below 0, as that ends the
        // wait.
        sprite->set_alpha(std::max(0.0, alpha));
    }
    if (alpha >= 0) return false;
    Active::remove();
    if (script) script([] {});
    return true;
}

bool Sand::powerAction(const rt::String&, int32_t, Continuation) {
    // Any power starts the sinking, but only once: a second wait would double the speed and could
    // run the script twice.
    if (disappear) return false;
    disappear = true;
    playSound(this, "sfxBank/rtc/sand.wav");
    rt::Ref<Sand> self(this);
    // Runs on the game's queue, not the heap's own, so it can outlast the heap's place in the
    // level; the reference keeps the object alive until then.
    if (game) game->event->waitUntil([self](double dt) { return self->blowStep(dt); });
    return false;
}

// ---- mirror

void Deflector::construct(const rt::String& kind, const rt::String& id_, const rt::Value& value, double x, double y) {
    Active::construct(kind, x, y, id_);
    targetRotation = valueFlag(value) ? M_PI / 4 : -M_PI / 4;
    // Starts at its target, so the mirror is at rest and the first hit can turn it.
    set_rotation(targetRotation);
    initBounds(0.8, 0.8, 0.8, 0.8, true);
    sprite->set_y(sprite->y - 0.5);
}

double Deflector::wrap(double a) {
    // Brings an angle into the range above -pi up to and including pi: 3/2 pi becomes -pi/2, and
    // -pi becomes pi.
    double d = std::fmod(a, 2 * M_PI);
    if (d > M_PI) d -= 2 * M_PI;
    else if (d <= -M_PI) d += 2 * M_PI;
    return d;
}

void Deflector::turn() {
    // The exact comparison works because `update` finishes by setting the target itself. Hits
    // during a turn are ignored, so the mirror rests only at quarter turns from its start.
    if (get_rotation() != targetRotation) return;  // still turning
    targetRotation += M_PI / 2;
    playSound(this, "sfxBank/turn_mirror.wav");
}

void Deflector::heroHit() { turn(); }

bool Deflector::heroAction(rt::Callback<void()>, rt::Callback<void()>) {
    turn();
    // Counts as handled even when the mirror was still turning and ignored the request.
    return true;
}

void Deflector::update(double dt) {
    Active::update(dt);
    double r = get_rotation(), g = targetRotation;
    // Slows down towards the end: with a quarter turn left the speed is 0.05 + 0.05 = 0.1 per unit
    // of dt, and near the target 0.05. The fixed part makes sure it arrives.
    double v = (std::abs(wrap(r - g)) * 0.1 / M_PI + 0.05) * dt;
    double e = wrap(g - r);
    // Within one step of the target the mirror snaps to it, so it cannot swing past. Otherwise it
    // takes the shorter way round.
    if (-v < e && e < v)
        set_rotation(g);
    else
        set_rotation(e >= 0 ? r + v : r - v);
}

}  // namespace ent::active
