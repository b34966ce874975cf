// What the platform monsters share beside their base: their weapon records, the hero as they see
// it, the level's solid test, sounds that never fail a step, and the random helpers.
#pragma once

#include <cstdint>

#include "ent/p/Mob.h"
#include "rt/Array.h"

namespace ent::p {
class Hero;
}

namespace ent::p::monsters {

// A weapon record: range (tiles), arc (radians), reload (steps), pushback, lateness and rootTime
// (seconds).
rt::Ref<rt::Anon> weaponRecord(double range, double arc, double reload, double pushback, double lateness,
                               double rootTime);
// Installs the record for `WDefault`; any other kind fails with "TODO: set weapon <kind>".
void setWeapon(Mob& m, WeaponKind k, const rt::Ref<rt::Anon>& record);

// The game's hero as a platform hero, or null.
Hero* heroOf(const Entity& e);
// The hero's entity, null when the game has none (or it left the world).
Entity* heroEntity(const Entity& e);
bool heroFlying(const Entity& e);
bool heroDead(const Entity& e);

// The level's plain solid test (points outside the map are solid); false without a level.
bool solid(const Entity& e, double x, double y);
// The level's cell size in pixels (12 without a level).
double cellOf(const Entity& e);

// Plays a sound of the packs on the entity; a missing file plays nothing.
void sfx(Entity* on, const char* path, double volume = 1.0);

// A uniform number in [0, 1), and one in [-s, s).
double rnd();
double srnd(double s = 1);
// A chance of p per sixtieth, tested as random / Game.dt < p.
bool chance(const Entity& e, double p);

// The angle brought into (-pi, pi].
double wrapAngle(double a);

// Options that play once at a speed and call `then` at the end.
Sprite::PlayOptions once(double speed, rt::Callback<void()> then = nullptr);

}  // namespace ent::p::monsters
