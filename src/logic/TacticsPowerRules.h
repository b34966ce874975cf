// The tactics rules of the companions' powers, the shots and the army that need no game: the power
// table, the targeting shapes and what a facing marks, Vadid's victims, push order and push, the
// shots' kind and orientation, the Dalkin's shield, the napalm's cells and the army screen's offers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "logic/TacticsRules.h"

struct Troops;

namespace logic::tactics {

// ---- the powers

// The companion a unit is for the powers: none for every unit but the three.
enum class Companion { None, Deza, Vadid, Rariza };
Companion companionOf(const char* npcName);
// The range in cells of a companion's power level (0 for any other level or unit).
int32_t powerRange(Companion c, int32_t level);

// How the power of a level is aimed: the whole area, one of three shapes turned by the facing, or
// the ordinary move order.
enum class PowerShape { Area, Cross, WideCross, Fan, Move };
PowerShape powerShape(Companion c, int32_t level);

// The candidate cells of a shape around `at` (the ally's cell), in the order shown: the area and
// the crosses keep the cells whose path value is positive (area) or not 0 (crosses); the fan does
// not read the map, so its cells may lie off the level.
std::vector<Cell> powerCandidates(PowerShape s, int32_t range, Cell at, const PathMap& map, int32_t width);
// Whether a candidate lies in the facing (direction code 1 up, 4 left, 6 right, 9 down).
bool inFacing(PowerShape s, int32_t dir, Cell at, Cell c);
// The direction code the touch targeting turns to for the cursor at `cursor`: the dominant axis
// (the vertical one on a tie), 5 on the ally's own cell.
int32_t touchFacing(Cell at, Cell cursor);
// The direction code the stick turns to, or 0 to keep the facing (a diagonal or no stick).
int32_t stickFacing(double xAxis, double yAxis);

// ---- Vadid's landing

// An enemy as the landing sees it: its cell and sprite position.
struct Target {
    Cell cell;
    double sx = 0, sy = 0;
};
// The indices of the enemies within Manhattan `range` of Vadid's cell, in list order.
std::vector<size_t> vadidVictims(Cell at, int32_t range, const std::vector<Target>& enemies);
// The victims sorted farthest first by sprite distance to Vadid (a stable sort).
void pushOrder(std::vector<size_t>& victims, double vx, double vy, const std::vector<Target>& enemies);
// The push away from Vadid: the signs of the sprite differences.
Cell pushDir(double vx, double vy, double sx, double sy);

// Where a push of a unit standing at (sx, sy) goes: the direction taken (the split ones of a
// blocked diagonal), or none. `wall(b, d)` tells whether the level collides at the standing point,
// `blocked(b, d)` whether a unit not being pushed stands there.
std::optional<Cell> pushTarget(double sx, double sy, Cell dir, int32_t width, int32_t height,
                               const std::function<bool(double, double)>& wall,
                               const std::function<bool(double, double)>& blocked);

// ---- the shots

enum class Shot { None, Arrow, Arrow2, Catapult, Fireball, DezaBlade };
// The shot of a shooter: an `EMob` troop by its name, or the `ENpc` "Deza" (`npc` true).
Shot shotOf(const char* name, bool npc);
// The launch sound of a shot (null: none).
const char* shotSound(Shot s);
bool isArcher(const char* mobName);
bool isFireCaster(const char* mobName);

// The look of an oriented shot: the animation played (null: none), the 2D rotation, the lift.
struct Orientation {
    const char* anim = nullptr;
    double rotation = 0;
    double dy = 0;
};
// By heading in radians (y down), open intervals; a heading on a boundary leaves the shot as it is.
Orientation arrowOrientation(double heading);
Orientation fireOrientation(double heading);

// Whether the Dalkin takes the shot: the target a player-side unit other than the Dalkin, the
// shield up, a living Dalkin within 2 tiles, and no fire.
bool shielded(bool targetIsUnit, bool targetIsDalkin, bool targetPlayerSide, bool dalkinProtect, bool dalkinAlive,
              double distToDalkin, bool fireShot);

// One fire of a napalm: its cell corner in tiles and whether it burns the unit standing there.
struct Fire {
    int32_t cx = 0, cy = 0;
    bool burns = true;
};
// The fires around (x, y) on a level of w × h cells: the 3 × 3 block, cells off the level left
// out, the centre spared when the shot hit a unit (not a point target).
std::vector<Fire> napalmCells(double x, double y, bool pointTarget, int32_t w, int32_t h);

// ---- the army screen

enum class SoldierType { Recruit, Soldier, Archer, Paladin, Knight, Catapult, Demon };
int32_t units(const Troops& t);
int32_t recruitCost(const Troops& t);
// The training cost into a kind; throws for a kind that is not trained.
int32_t upgradeCost(SoldierType into);
constexpr int32_t CATAPULT_COST = 1000;
// The offers shown (5 or 6) and whether each can be bought now.
std::vector<bool> offers(const Troops& t);
// The offer the cursor starts on: the first available, or −1 (the back plate).
int32_t firstOffer(const Troops& t);
// What a purchase changes: offer 0 a recruit, 1–4 a training, 5 a catapult.
void buy(Troops& t, int32_t offer);

}  // namespace logic::tactics
