// The rock generator: the hero's strip and the rock timer.
#include "ent/active/RockGenerator.h"

#include <cmath>

#include "ent/FighterBase.h"
#include "ent/z/monsters/Rocks.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"

namespace ent::active {

// Counts genTime down only while the hero is inside the strip, so the timer pauses when he leaves
// and goes on from the same value when he returns.
QV_REFLECT(ent::active::RockGenerator, "ent.active.RockGenerator") {
    b.field("genTime", &RockGenerator::genTime);
    b.field("maxY", &RockGenerator::maxY);
}

void RockGenerator::construct(const rt::String& kind, const rt::Value& value, const rt::String& id_, double x, double y) {
    genTime = 0;
    Active::construct(kind, x, y, id_, rt::Value());
    // Only the drawing goes away: update still reads the sprite's x and y as the place where rocks
    // start.
    sprite->remove();
    maxY = value.isNull() ? 30 : int32_t(value.toFloat());
}

void RockGenerator::update(double dt) {
    if (!game || !game->hero) return;
    double x = sprite->x, y = sprite->y, hx = game->hero->sprite->x, hy = game->hero->sprite->y;
    if (!(x - 5 < hx && hx < x + 5 && y < hy && hy < y + maxY)) return;
    // dt is in sixtieths, genTime in seconds.
    genTime -= dt / 60;
    if (genTime >= 0) return;
    // Adding instead of assigning keeps the overshoot: -0.01 with a random 0.5 gives 4.49 seconds.
    genTime += 3 + 3 * hxd::Math::random();
    // A kind missing from the database is reported once and makes nothing.
    try {
        rt::create<z::monsters::FallingRock>(this, x, y);
    } catch (rt::Error& e) {
        if (!game->level || game->level->firstReport("monster ZFallingRock"))
            rt::trace(rt::Value(rt::String("ZFallingRock: ") + e.message()));
    }
}

}  // namespace ent::active
