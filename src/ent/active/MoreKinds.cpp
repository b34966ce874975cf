/*
 * Turns a kind name from the level data into a new object, by trying one row after another and
 * returning at the first match. Each kind name stands in a single row, so the order of the rows
 * does not affect the result. The rows differ mainly in what they hand on: some classes take the
 * raw value, some only a flag read from it, some neither, and the argument order varies from one
 * constructor to the next.
 */
#include "ent/active/MoreKinds.h"

#include "ent/active/Doors.h"
#include "ent/active/GhostRock.h"
#include "ent/active/MultiPod.h"
#include "ent/active/Particles.h"
#include "ent/active/Pistons.h"
#include "ent/active/Planch.h"
#include "ent/active/Portals.h"
#include "ent/active/PowerObjects.h"
#include "ent/active/Pushables.h"
#include "ent/active/Rails.h"
#include "ent/active/SetPieces.h"

namespace ent::active {

namespace more_kinds_impl {
namespace {

// Exact, case-sensitive match against the list; a longer name that merely begins with a listed one
// does not count.
bool oneOf(const rt::String& s, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (s == rt::String(n)) return true;
    return false;
}

}  // namespace
}  // namespace more_kinds_impl

// A new kind needs a row here with its arguments in the order its own construct declares: id and
// value change places between classes.
rt::Ref<Active> createMoreKinds(const rt::String& k, const rt::Value& value, double x, double y, const rt::String& id) {
    using more_kinds_impl::oneOf;
    if (oneOf(k, {"CapitalDoor", "CapitalDoor2", "CapitalDoor3", "CapitalDoor4", "Door01", "Door02",
                  "DoorsCapitalPresent", "JailPresDoor", "PirateDoor", "PyramidBottomDoor", "SewersDoor",
                  "SewersDoor02", "VikingDoor"}))
        return rt::create<AutoDoor>(k, value, id, x, y);
    if (oneOf(k, {"CavernDoor"})) return rt::create<UnlockDoor>(k, value, id, x, y);
    // Same class as the row above, but placed half a cell left and one cell up: a grid given at
    // 4.5, 7 is built at 4, 6.
    if (oneOf(k, {"DungeonGrid"})) return rt::create<UnlockDoor>(k, value, id, x - 0.5, y - 1);
    if (oneOf(k, {"NaturalDoor"})) return rt::create<NaturalDoor>(k, id, value, x, y);
    if (oneOf(k, {"MineDoor"})) return rt::create<MineDoor>(k, id, value, x, y);
    if (oneOf(k, {"MineCart"})) return rt::create<MineCart>(k, id, x, y);
    if (oneOf(k, {"CrossRail"})) return rt::create<CrossRail>(k, id, value, x, y);
    if (oneOf(k, {"NewRail"})) return rt::create<NewRail>(k, id, x, y);
    // Gets neither the kind nor the value, so a value set on it in the level is dropped here.
    if (oneOf(k, {"MissingRail"})) return rt::create<MissingRail>(id, x, y);
    // Both names build the same class; the kind is passed along so the object can tell them apart.
    if (oneOf(k, {"Pipe", "TreeTrunk"})) return rt::create<TreeTrunk>(k, id, Active::valueFlag(value), x, y);
    if (oneOf(k, {"PushingTomb"})) return rt::create<PushingTomb>(k, id, Active::valueFlag(value), x, y);
    if (oneOf(k, {"Freezable"})) return rt::create<Freezable>(k, id, value, x, y);
    if (oneOf(k, {"Sand"})) return rt::create<Sand>(k, id, value, x, y);
    if (oneOf(k, {"Deflector"})) return rt::create<Deflector>(k, id, value, x, y);
    if (oneOf(k, {"SewersGem"})) return rt::create<SewersGem>(id, x, y);
    if (oneOf(k, {"SewersStele"})) return rt::create<SewersStele>(id, x, y);
    if (oneOf(k, {"PirateRocks"})) return rt::create<PirateRocks>(k, id, value, x, y);
    if (oneOf(k, {"MarioBlock"})) return rt::create<MarioBlock>(id, x, y);
    if (oneOf(k, {"GhostRock01", "GhostRock02", "GhostRock03"})) return rt::create<GhostRock>(k, value, id, x, y);
    if (oneOf(k, {"Particles"})) return rt::create<Particles>(k, id, value, x, y);
    if (oneOf(k, {"Piston"})) return rt::create<Piston>(k, id, value, x, y);
    if (oneOf(k, {"AutoPlatform"})) return rt::create<AutoPlatform>(k, id, x, y);
    if (oneOf(k, {"LightPilar"})) return rt::create<LightPilar>(k, id, Active::valueFlag(value), x, y);
    if (oneOf(k, {"Portal"})) return rt::create<Portal>(k, id, value, x, y);
    if (oneOf(k, {"MultiPod"})) return rt::create<MultiPod>(k, id, value, x, y);
    if (oneOf(k, {"Planch"})) return rt::create<Planch>(k, id, x, y);
    // Null means only that no row matched, so the caller can go on looking elsewhere.
    return nullptr;
}

}  // namespace ent::active
