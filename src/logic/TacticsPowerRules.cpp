// The tactics rules of the powers, the shots and the army (see TacticsPowerRules.h).
#include "logic/TacticsPowerRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "game/State.h"
#include "rt/Error.h"
#include "rt/Value.h"

namespace logic::tactics {

namespace {
// Answers rule questions from the values passed in and keeps no state between calls; only
// pushOrder and buy change an argument. For a power, the companion and level give a range and a
// shape, powerCandidates turns these into cells, and inFacing then picks those that a direction
// code covers. For a landing, vadidVictims yields indices that pushOrder sorts against the same
// enemy list, and pushDir supplies the step that pushTarget tests. The army functions share one
// offer numbering, so offers, firstOffer and buy must change together. A null name matches
// nothing.
bool is(const char* a, const char* b) { return a && std::strcmp(a, b) == 0; }
constexpr double PI = std::numbers::pi;
}  // namespace

// ---- the powers

Companion companionOf(const char* n) {
    if (is(n, "Deza")) return Companion::Deza;
    if (is(n, "Vadid")) return Companion::Vadid;
    if (is(n, "Rariza")) return Companion::Rariza;
    return Companion::None;
}

int32_t powerRange(Companion c, int32_t level) {
    // Guards the lookups below, since each table holds just levels 0 to 2.
    if (level < 0 || level > 2) return 0;
    static const int32_t deza[] = {5, 5, 5}, vadid[] = {2, 4, 5}, rariza[] = {4, 5, 5};
    switch (c) {
        case Companion::Deza: return deza[level];
        case Companion::Vadid: return vadid[level];
        case Companion::Rariza: return rariza[level];
        default: return 0;
    }
}

PowerShape powerShape(Companion c, int32_t level) {
    // Tested before the companion, so level 2 is Area for every value, None included.
    if (level == 2) return PowerShape::Area;
    if (level < 0 || level > 2) return PowerShape::Move;
    switch (c) {
        case Companion::Deza: return level == 0 ? PowerShape::Cross : PowerShape::WideCross;
        case Companion::Rariza: return PowerShape::Fan;
        case Companion::Vadid: return PowerShape::Area;
        default: return PowerShape::Move;
    }
}

// Scans the square of side 2 * range + 1 column by column, so cells come out by x, then by y. A
// range of 0 visits only the ally's own cell, which no shape keeps.
std::vector<Cell> powerCandidates(PowerShape s, int32_t range, Cell at, const PathMap& map, int32_t width) {
    std::vector<Cell> out;
    for (int32_t dx = -range; dx <= range; dx++)
        for (int32_t dy = -range; dy <= range; dy++) {
            Cell c{at.x + dx, at.y + dy};
            // Widened to 64 bits before multiplying, so the row offset cannot overflow int32_t.
            int32_t v = map.get(int64_t(c.x) + int64_t(c.y) * width);
            bool own = dx == 0 && dy == 0;
            bool ok = false;
            switch (s) {
                case PowerShape::Area: ok = !own && v > 0; break;
                // The inequality is an exclusive or: exactly one offset is zero, which keeps the
                // two axes and drops the ally's cell, where both are.
                case PowerShape::Cross: ok = (dx == 0) != (dy == 0) && v != 0; break;
                // Arms three cells wide: at range 5 up to 56 cells, against 20 for Cross.
                case PowerShape::WideCross: ok = (std::abs(dx) <= 1 || std::abs(dy) <= 1) && !own && v != 0; break;
                // Drops the diagonals except the four touching cells: (1, 1) stays, (2, 2) and the
                // ally's cell (0, 0) go. At range 5 that leaves 104 of 121 cells.
                case PowerShape::Fan: ok = std::abs(dx) == 1 || std::abs(dx) != std::abs(dy); break;
                case PowerShape::Move: break;
            }
            if (ok) out.push_back(c);
        }
    return out;
}

bool inFacing(PowerShape s, int32_t dir, Cell at, Cell c) {
    int32_t ax = std::abs(c.x - at.x), ay = std::abs(c.y - at.y);
    switch (s) {
        case PowerShape::Cross:
            switch (dir) {
                case 1: return c.x == at.x && c.y < at.y;
                case 4: return c.x < at.x && c.y == at.y;
                case 6: return c.x > at.x && c.y == at.y;
                case 9: return c.x == at.x && c.y > at.y;
            }
            return false;
        case PowerShape::WideCross:
            // Neighbouring facings overlap near the ally: offset (1, -1) counts for both 1 and 6.
            switch (dir) {
                case 1: return ax <= 1 && c.y < at.y;
                case 4: return c.x < at.x && ay <= 1;
                case 6: return c.x > at.x && ay <= 1;
                case 9: return ax <= 1 && c.y > at.y;
            }
            return false;
        case PowerShape::Fan:
            // The strict comparisons leave exact diagonals out of every facing, so a candidate at
            // offset (1, 1) is never marked.
            switch (dir) {
                case 1: return c.y < at.y && ay > ax;
                case 4: return c.x < at.x && ay < ax;
                case 6: return c.x > at.x && ay < ax;
                case 9: return c.y > at.y && ay > ax;
            }
            return false;
        default: return false;
    }
}

int32_t touchFacing(Cell at, Cell cursor) {
    int32_t x = cursor.x - at.x, y = cursor.y - at.y;
    // Strict, so a tie falls through to the vertical test: an offset of (2, 2) gives 9.
    if (std::abs(x) > std::abs(y)) return x > 0 ? 6 : 4;
    if (y != 0) return y > 0 ? 9 : 1;
    return 5;
}

int32_t stickFacing(double xAxis, double yAxis) {
    // Two strict tests leave equal magnitudes, a centred stick included, to the final 0, on which
    // specialMove skips setDir. For example (-0.8, 0.3) gives 4 and (0.5, -0.5) gives 0.
    if (std::abs(yAxis) < std::abs(xAxis)) return xAxis > 0 ? 6 : 4;
    if (std::abs(xAxis) < std::abs(yAxis)) return yAxis > 0 ? 9 : 1;
    return 0;
}

// ---- Vadid's landing

std::vector<size_t> vadidVictims(Cell at, int32_t range, const std::vector<Target>& enemies) {
    // Holds indices, not copies, so the result is valid only while the enemy list keeps its order.
    // At range 2 an offset of (1, 1) is in and (2, 1) is out.
    std::vector<size_t> out;
    for (size_t i = 0; i < enemies.size(); i++)
        if (std::abs(enemies[i].cell.x - at.x) + std::abs(enemies[i].cell.y - at.y) <= range) out.push_back(i);
    return out;
}

void pushOrder(std::vector<size_t>& victims, double vx, double vy, const std::vector<Target>& enemies) {
    auto dist = [&](size_t i) { return std::hypot(enemies[i].sx - vx, enemies[i].sy - vy); };
    // Must stay a strict comparison, as the sort requires; equal distances then keep their list
    // order.
    std::stable_sort(victims.begin(), victims.end(), [&](size_t a, size_t b) { return dist(a) > dist(b); });
}

Cell pushDir(double vx, double vy, double sx, double sy) {
    auto sign = [](double d) { return d > 0 ? 1 : d < 0 ? -1 : 0; };
    // Only signs count, so a sprite offset of (3, 0.5) already pushes diagonally, as {1, 1}. Equal
    // coordinates give 0 on that axis.
    return {sign(sx - vx), sign(sy - vy)};
}

std::optional<Cell> pushTarget(double sx, double sy, Cell dir, int32_t width, int32_t height,
                               const std::function<bool(double, double)>& wall,
                               const std::function<bool(double, double)>& blocked) {
    double b = sx + dir.x, d = sy + dir.y;
    // Keeps the landing point off the border: with width 10, b must lie in 1 to 8. An edge or wall
    // ends the push at once, even for a diagonal; only a blocking unit leads to the split below.
    if (b < 1 || d < 1 || b > width - 2 || d > height - 2 || wall(b, d - 1)) return std::nullopt;
    if (!blocked(b, d)) return dir;
    if (dir.x != 0 && dir.y != 0) {
        // Horizontal first, then vertical, each with its own edge, wall and unit tests. A split
        // direction has a zero component, so the recursion goes one level deep.
        if (auto h = pushTarget(sx, sy, {dir.x, 0}, width, height, wall, blocked)) return h;
        return pushTarget(sx, sy, {0, dir.y}, width, height, wall, blocked);
    }
    return std::nullopt;
}

// ---- the shots

Shot shotOf(const char* n, bool npc) {
    // Settled before the troop names, so an npc called "TArcher" has no shot.
    if (npc) return is(n, "Deza") ? Shot::DezaBlade : Shot::None;
    if (is(n, "TArcher")) return Shot::Arrow2;
    if (is(n, "TBadArcher") || is(n, "TDemonArcher")) return Shot::Arrow;
    if (is(n, "TCatapult") || is(n, "TBadCatapult")) return Shot::Catapult;
    if (isFireCaster(n)) return Shot::Fireball;
    return Shot::None;
}

const char* shotSound(Shot s) {
    switch (s) {
        case Shot::Arrow:
        case Shot::Arrow2: return "sfxBank/tactics/bow.wav";
        case Shot::Catapult: return "sfxBank/tactics/catapult.wav";
        case Shot::DezaBlade: return "sfxBank/tactics/shakkram.wav";
        // Fireball and None end here, so callers must expect null.
        default: return nullptr;
    }
}

bool isArcher(const char* n) { return is(n, "TArcher") || is(n, "TBadArcher") || is(n, "TDemonArcher"); }
bool isFireCaster(const char* n) { return is(n, "TMagi") || is(n, "TGreatPriest"); }

namespace {
// The octant of a heading: 0 around 0, then clockwise (y down) to 7 around −π/4; −1 on a boundary.
int octant(double h) {
    // Half the width of a 45 degree sector.
    const double e = PI / 8;
    if (h > -e && h < e) return 0;
    if (h > e && h < 3 * e) return 1;
    if (h > 3 * e && h < 5 * e) return 2;
    if (h > 5 * e && h < 7 * e) return 3;
    // This sector straddles the jump between π and -π, hence the "or". Headings are expected
    // within -π to π: 3π/2 would land here instead of in 6.
    if (h > 7 * e || h < -7 * e) return 4;
    if (h > -7 * e && h < -5 * e) return 5;
    if (h > -5 * e && h < -3 * e) return 6;
    if (h > -3 * e && h < -e) return 7;
    return -1;
}
}  // namespace

Orientation arrowOrientation(double heading) {
    // Indexed by octant, so the order matters. Even octants play "move" turned to the heading
    // itself; odd ones play "move2" turned π/4 further, so a heading of π/4 takes a rotation of
    // π/2.
    static const Orientation table[] = {{"move", 0, 0.2},           {"move2", PI / 2, 0}, {"move", PI / 2, 0},
                                        {"move2", PI, 0},           {"move", PI, 0.1},    {"move2", -PI / 2, 0},
                                        {"move", -PI / 2, 0},       {"move2", 0, 0}};
    int o = octant(heading);
    return o < 0 ? Orientation{} : table[o];
}

Orientation fireOrientation(double heading) {
    int o = octant(heading);
    Orientation r;
    r.dy = 0.3;
    // Octants 5 to 7 become negative angles: 6 gives (6 - 8) * π/4 = -π/2. On a boundary the
    // rotation stays 0 but the lift above still applies.
    if (o >= 0) r.rotation = o <= 4 ? o * PI / 4 : (o - 8) * PI / 4;
    return r;
}

bool shielded(bool targetIsUnit, bool targetIsDalkin, bool targetPlayerSide, bool dalkinProtect, bool dalkinAlive,
              double distToDalkin, bool fireShot) {
    // The distance test is strict: at exactly 2 the shot is not taken over.
    return targetIsUnit && !targetIsDalkin && targetPlayerSide && dalkinProtect && dalkinAlive && distToDalkin < 2 &&
           !fireShot;
}

std::vector<Fire> napalmCells(double x, double y, bool pointTarget, int32_t w, int32_t h) {
    std::vector<Fire> out;
    for (int32_t i = 0; i < 3; i++)
        for (int32_t j = 0; j < 3; j++) {
            // The offsets suit a standing point at cell x + 0.5, y + 1: from (4.5, 6) they give
            // columns 3 to 5 and rows 4 to 6, centred on cell (4, 5).
            double cx = x + i - 1.5, cy = y + j - 2;
            // Tested before the casts, which truncate toward zero and would turn -0.5 into column
            // 0.
            if (cx < 0 || cy < 0 || cx >= w || cy >= h) continue;
            // A spared centre still gets its fire, with burns false.
            out.push_back({int32_t(cx), int32_t(cy), pointTarget || i != 1 || j != 1});
        }
    return out;
}

// ---- the army screen

int32_t units(const Troops& t) { return t.Recruit + t.Soldier + t.Knight + t.Paladin + t.Archer; }
// Grows with the army, catapults not counted: 4 units make the next recruit cost 200.
int32_t recruitCost(const Troops& t) { return 25 * units(t) + 100; }

int32_t upgradeCost(SoldierType into) {
    switch (into) {
        case SoldierType::Soldier:
        case SoldierType::Archer: return 300;
        case SoldierType::Paladin:
        case SoldierType::Knight: return 700;
        default: rt::throwError(rt::Value(rt::String("Pas de cout d'upgrade pour cette troupe")));
    }
}

std::vector<bool> offers(const Troops& t) {
    // Allows a recruit up to 8 units, so recruiting stops at nine. The sixth entry needs one or
    // two catapults already owned.
    return {units(t) <= 8 && t.Fame >= recruitCost(t),
            t.Fame >= 300 && t.Recruit >= 1,
            t.Fame >= 300 && t.Recruit >= 1,
            t.Fame >= 700 && t.Soldier >= 1,
            t.Fame >= 700 && t.Soldier >= 1,
            t.Catapult >= 1 && t.Catapult <= 2 && t.Fame > 999};
}

int32_t firstOffer(const Troops& t) {
    auto o = offers(t);
    // offers returns six entries whatever the army; the sixth is looked at only when a catapult is
    // owned.
    int32_t shown = t.Catapult != 0 ? 6 : 5;
    for (int32_t k = 0; k < shown; k++)
        if (o[size_t(k)]) return k;
    return -1;
}

// Tests neither Fame nor the unit limit, so the offer must have been checked with offers first. A
// number outside 0 to 5, such as the -1 of firstOffer, changes nothing.
void buy(Troops& t, int32_t offer) {
    auto step = [&](int32_t& from, int32_t& into, SoldierType kind) {
        t.Fame -= upgradeCost(kind);
        if (from >= 1) from--, into++;
    };
    switch (offer) {
        // The cost is taken before the count rises; the other way round, the new recruit would add
        // 25 to its own price.
        case 0: t.Fame -= recruitCost(t), t.Recruit++; break;
        case 1: step(t.Recruit, t.Soldier, SoldierType::Soldier); break;
        case 2: step(t.Recruit, t.Archer, SoldierType::Archer); break;
        case 3: step(t.Soldier, t.Paladin, SoldierType::Paladin); break;
        case 4: step(t.Soldier, t.Knight, SoldierType::Knight); break;
        case 5: t.Fame -= CATAPULT_COST, t.Catapult++; break;
    }
}

}  // namespace logic::tactics
