// The tactics battle's pure rules (see TacticsRules.h).
#include "logic/TacticsRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "rt/Number.h"

namespace logic::tactics {

// Computes the battle's numbers and choices from values passed in, with random draws handed in as
// numbers or as a function, so equal inputs give equal results. The grid part works in stages:
// initPath floods the reachable cells through pathRec, then spreads strike marks through markRec,
// and getPath and decide read the signs and sizes of the values left in that map. A map must
// therefore be built before either reader is called. Targets and allies are answered as indexes
// into the caller's lists, with -1 for none, so those lists must keep their order until the answer
// is used.
Damage damage(int32_t attack, int32_t defense, double critChance, double coef, double spread, double roll) {
    double a = attack, d = defense;
    double k = (a + 10) * 0.5 / (d + 10);
    // The squared ratio is floored at 0.2, so a weak attacker still lands a fifth of its attack.
    // Attack 10 on defense 10 gives k = 0.5 and a base of 2.5; on defense 30, k² is 0.0625, the
    // floor takes over and the base is 2.
    double base = std::max(k * k, 0.2) * a;
    Damage r;
    // Strictly below: a chance of 0 gives no critical, and a chance of 1 gives one on any roll
    // under 1.
    r.crit = roll < critChance;
    double total = base + base * spread;
    if (r.crit) total *= 2.5;
    // Rounding comes last, after spread, critical and coefficient, so a fraction is lost once at
    // most: 2.5 becomes 3, and a critical on the same base gives 6.25, then 7.
    r.dmg = std::ceil(total * coef);
    return r;
}

double modeScaled(double dmg, double factor) { return std::ceil(dmg * factor); }

// The lieutenant test comes first and ignores the attacker's side. For 30 damage: 60 on a
// lieutenant, else 10 from the player's side and 3 from the enemy's.
int32_t fame(double dmg, bool targetIsLieutenant, bool attackerPlayerSide) {
    double f = targetIsLieutenant ? dmg * 2 : attackerPlayerSide ? dmg / 3 : dmg / 10;
    return rt::clampToInt(f);
}

void PathMap::set(int64_t i, int32_t value) {
    if (i < 0) return;
    // Growth fills the gap with 0, which readers take as unreached, so cells can be written in any
    // order.
    if (i >= int64_t(v.size())) v.resize(size_t(i) + 1, 0);
    v[size_t(i)] = value;
}

bool Board::walkable(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    return free[size_t(x + y * width)] != 0;
}

uint8_t Board::occupant(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return occupied[size_t(x + y * width)];
}

// Every cell comes out blocked and empty, whatever the board held before; the free cells and the
// units have to be entered again afterwards.
void Board::resize(int32_t w, int32_t h) {
    width = w, height = h;
    free.assign(size_t(std::max(0, w * h)), 0);
    occupied.assign(free.size(), 0);
}

void Board::put(int32_t x, int32_t y, bool playerSide) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    // The bit is added to what is there, so a cell can carry both sides at once and the order of
    // calls does not matter.
    occupied[size_t(x + y * width)] |= playerSide ? 1 : 2;
}

// Depth-first flood: a long detour may reach a cell first, and a shorter way found later
// overwrites it and floods on from there with the lower count.
void pathRec(PathMap& map, const Board& b, const Mover& u, int32_t x, int32_t y, int32_t step, bool check) {
    int32_t w = b.width;
    if (x < 0 || y < 0 || step > u.moveDist || x >= w || y >= w) return;
    int64_t i = int64_t(x) + int64_t(y) * w;
    int32_t v = map.get(i);
    // The stored value is steps + 1, so v <= step means an earlier visit took fewer steps. A cell
    // holding 3 was reached in 2 steps: arriving at step 3 stops here, arriving at step 2 goes on.
    if (v != 0 && v <= step) return;
    if (check) {
        // This also applies to the starting cell at step 0: if the unit's own cell is not free,
        // nothing at all is reached.
        if (!b.walkable(x, y)) return;
        // The other side's units stop the walk; side-mates are walked through.
        if (b.occupant(x, y) & (u.playerSide ? 2 : 1)) return;
    }
    // Written before the recursion, so that a neighbour stepping back here finds a smaller count
    // and stops.
    map.set(i, step + 1);
    pathRec(map, b, u, x - 1, y, step + 1, check);
    pathRec(map, b, u, x + 1, y, step + 1, check);
    pathRec(map, b, u, x, y - 1, step + 1, check);
    pathRec(map, b, u, x, y + 1, step + 1, check);
}

void markRec(PathMap& map, int32_t width, int32_t x, int32_t y, int32_t dist, int32_t value) {
    if (x < 0 || y < 0 || dist < 0 || x >= width || y >= width) return;
    int64_t i = int64_t(x) + int64_t(y) * width;
    int32_t c = map.get(i);
    // Values fall by one per step, so a negative value that is greater or equal comes from an
    // origin at least as near, and its surroundings are already covered.
    if (c < 0 && c >= value) return;
    // A reachable cell keeps its positive value, yet the marking passes through it. With a strike
    // reach of 2, the origin stays positive, free neighbours get -2 and the cells beyond them -3.
    // Walls and units are not looked at, so they do not stop a strike.
    if (c <= 0) map.set(i, value);
    markRec(map, width, x - 1, y, dist - 1, value - 1);
    markRec(map, width, x + 1, y, dist - 1, value - 1);
    markRec(map, width, x, y - 1, dist - 1, value - 1);
    markRec(map, width, x, y + 1, dist - 1, value - 1);
}

void initPath(PathMap& map, const Board& b, const Mover& u, bool check, bool withRange) {
    int32_t w = b.width;
    // pathRec takes non-zero values for earlier visits, so leftovers from another unit would cut
    // the flood short.
    map.v.clear();
    pathRec(map, b, u, u.at.x, u.at.y, 0, check);
    if (!withRange) return;
    // A cell a side-mate holds is no place to strike from.
    std::vector<int32_t> kept;
    // The flood's values are set aside in the order of the mates, and the last loop puts them back
    // by the same index. A cell must appear once in that list: a second entry would save the 0
    // just written and restore that.
    kept.reserve(u.mates.size());
    for (auto& m : u.mates) {
        int64_t i = int64_t(m.x) + int64_t(m.y) * w;
        kept.push_back(map.get(i));
        map.set(i, 0);
    }
    // A square wide enough to hold every reachable cell. The scan starts marks from positive cells
    // alone, so the negative values it writes on the way do not spread further.
    int32_t e = u.moveDist + u.rangeMax;
    if (e >= 0)
        for (int32_t h = -e; h <= e; h++)
            for (int32_t k = -e; k <= e; k++) {
                int32_t x = u.at.x + h, y = u.at.y + k;
                if (x < 0 || y < 0 || x >= w || y >= w) continue;
                if (map.get(int64_t(x) + int64_t(y) * w) >= 1) markRec(map, w, x, y, u.rangeMax, -1);
            }
    // Restoring overwrites any strike mark laid on a mate's cell: it returns to its walking value,
    // or to 0 if the flood had not reached it.
    for (size_t j = 0; j < u.mates.size(); j++)
        map.set(int64_t(u.mates[j].x) + int64_t(u.mates[j].y) * w, kept[j]);
}

std::vector<Cell> getPath(const PathMap& map, int32_t width, int32_t x, int32_t y) {
    std::vector<Cell> path;
    auto at = [&](int32_t cx, int32_t cy) {
        int32_t v = map.get(int64_t(cx) + int64_t(cy) * width);
        return v >= 1 ? v : 0;
    };
    int32_t n = map.get(int64_t(x) + int64_t(y) * width);
    // Unreached cells (0), strike cells (negative) and the unit's own cell (1) all have no walk.
    if (n < 2) return path;
    for (;;) {
        path.push_back({x, y});
        // Walks downhill, one value at a time. Among equally short ways, left is taken before
        // right, then up; down needs no test, since the flood reached this cell from some
        // neighbour holding n - 1. The edge tests keep x from wrapping into the next row.
        if (x - 1 >= 0 && at(x - 1, y) == n - 1)
            x--;
        else if (x < width - 1 && at(x + 1, y) == n - 1)
            x++;
        else if (y - 1 >= 0 && at(x, y - 1) == n - 1)
            y--;
        else
            y++;
        // The step just taken landed on the unit's own cell, which is left out. From a cell of
        // value 3 the path has two cells.
        if (n < 3) return path;
        n--;
    }
}

int32_t defaultAttackTarget(const Spot& f, int32_t facing, int32_t rangeMin, int32_t rangeMax,
                            const std::vector<Spot>& enemies) {
    double best = 1000.0;
    int32_t chosen = -1;
    for (size_t i = 0; i < enemies.size(); i++) {
        auto& m = enemies[i];
        int32_t d = std::abs(m.px - f.px) + std::abs(m.py - f.py);
        // An equal distance passes, so a later enemy straight ahead can replace one just as near.
        if (d > rangeMax || d < rangeMin || d > best) continue;
        bool ahead = false;
        // The facing codes look along the grid: 1 to smaller y, 4 to smaller x, 6 to larger x, 9
        // to larger y. Sprite positions must match exactly on the other axis, and any other code
        // leaves no enemy ahead.
        switch (facing) {
            case 1: ahead = m.sx == f.sx && m.sy < f.sy; break;
            case 4: ahead = m.sy == f.sy && m.sx < f.sx; break;
            case 6: ahead = m.sy == f.sy && m.sx > f.sx; break;
            case 9: ahead = m.sx == f.sx && m.sy > f.sy; break;
            default: break;
        }
        // Nearness alone does not displace the first choice. With a range of 1 to 3, a first enemy
        // at 3 stays chosen over one at 1 to the side, but gives way to one at 2 straight ahead.
        if (chosen < 0 || ahead) {
            chosen = int32_t(i);
            best = d;
        }
    }
    return chosen;
}

int32_t defaultHealTarget(const Spot& f, int32_t self, const std::vector<Spot>& mates) {
    for (size_t i = 0; i < mates.size(); i++) {
        if (int32_t(i) == self) continue;
        if (std::abs(mates[i].px - f.px) + std::abs(mates[i].py - f.py) == 1) return int32_t(i);
    }
    return -1;
}

int32_t stepAxis(double& wait, double& held, double down, double pressed, double dt) {
    // The reversal is the held direction's, not the counter's sign: the press's own step leaves
    // the counter at −4 against the direction, and the repeat still comes at the 26th step.
    bool reversed = held * down < 0;
    held = down;
    // Letting go clears the counter, so a short tap leaves nothing over for the next press.
    if (down == 0)
        wait = 0;
    else {
        if (reversed) wait = 0;
        wait += down > 0 ? dt : -dt;
    }
    int32_t step = 0;
    // A press steps at once; holding steps past 20. With dt = 1 a press to the left leaves the
    // counter at -1 + 5 = 4, the first repeat comes 25 frames later at -21, and the next ones
    // every 5 frames, as -16 runs down to -21.
    if (pressed < 0 || wait < -20) {
        wait += 5;
        step--;
    }
    if (pressed > 0 || wait > 20) {
        wait -= 5;
        step++;
    }
    return step;
}

Decision decide(const PathMap& map, int32_t width, int32_t height, Cell self, int32_t rangeMin, int32_t rangeMax,
                double selfX, double selfY, const std::vector<Cell>& monsters, const std::vector<Foe>& foes,
                const std::function<double()>& draw) {
    struct Cand {
        int32_t x, y;
        double p;
    };
    auto reach = [&](int32_t x, int32_t y, const Cell& c) {
        int32_t d = std::abs(x - c.x) + std::abs(y - c.y);
        return rangeMin <= d && d <= rangeMax;
    };
    std::vector<Cand> cands;
    double n = double(foes.size());
    int64_t cells = int64_t(width) * height;
    for (int64_t i = 0; i < cells; i++) {
        int32_t v = map.get(i);
        if (v < 1) continue;
        int32_t x = int32_t(i % width), y = int32_t(i / width);
        bool taken = false;
        for (auto& m : monsters)
            if (m.x == x && m.y == y) {
                taken = true;
                break;
            }
        // The unit's own cell is in this list too, so staying put is no candidate; it is handled
        // apart below.
        if (taken) continue;
        // A longer walk scores higher, one point per step, and the draw shifts the score by -0.5
        // up to 0.5.
        double p = draw() + v - 0.5;
        for (auto& a : foes) {
            double dx = x - a.sx, dy = y - a.sy;
            // The fourth root of the squared distance is the square root of the distance: a foe 16
            // cells away gives 4.
            double dA = std::pow(dx * dx + dy * dy, 0.25);
            p -= dA / n;
            // A unit that cannot strike adjacent cells loses 10 for each foe the cell could
            // strike, and gets the distance term back. With two foes or more, the farther of such
            // cells then scores higher.
            if (rangeMin >= 2 && reach(x, y, a.cell)) p = dA + (p - 10);
        }
        cands.push_back({x, y, p});
    }
    // A stable sort keeps equal scores in cell order, so the same draws give the same decision.
    std::stable_sort(cands.begin(), cands.end(), [](const Cand& a, const Cand& b) { return a.p > b.p; });
    Decision d;
    int32_t t = -1;
    auto dist = [&](const Foe& f) { return std::sqrt((f.sx - selfX) * (f.sx - selfX) + (f.sy - selfY) * (f.sy - selfY)); };
    for (size_t j = 0; j < foes.size(); j++) {
        auto& f = foes[j];
        if (f.life < 1) continue;
        // A negative value is a strike cell, so foes outside the reach of this turn are no
        // targets.
        if (!(map.get(int64_t(f.cell.x) + int64_t(f.cell.y) * width) < 0)) continue;
        // The first foe that qualifies is taken, then a nearer one; the remembered target wins
        // over both and is not displaced by distance.
        if (t < 0 || f.remembered || (dist(f) < dist(foes[size_t(t)]) && !foes[size_t(t)].remembered)) t = int32_t(j);
    }
    d.target = t;
    std::optional<Cell> best;
    if (!cands.empty()) best = Cell{cands[0].x, cands[0].y};
    // A close fighter that already reaches its target stays where it is; a unit with a minimum
    // range of 2 or more looks for a cell instead.
    if (t >= 0 && rangeMin <= 1 && reach(self.x, self.y, foes[size_t(t)].cell))
        d.dest = self;
    else if (t >= 0) {
        // Candidates are sorted, so the first one in reach of the target has the best score. If
        // none is, the unit heads for the best cell overall.
        for (auto& c : cands)
            if (reach(c.x, c.y, foes[size_t(t)].cell)) {
                d.dest = Cell{c.x, c.y};
                break;
            }
        if (!d.dest) d.dest = best;
    } else
        d.dest = best;
    return d;
}

int32_t nextAlly(const std::vector<Mate>& mates, int32_t from, bool fromIsMate, int32_t hero, bool nearest) {
    int32_t n = int32_t(mates.size());
    // Without a mate to start from, the hero comes first; if he has acted, the search goes on from
    // his place, or from -1 when there is no hero.
    if (from < 0 || !fromIsMate) {
        if (hero >= 0 && !mates[size_t(hero)].played) return hero;
        from = hero;
    }
    bool all = true;
    for (auto& m : mates) all = all && m.played;
    if (all) return -1;
    if (nearest) {
        // The starting mate is skipped, so the answer is -1 when it alone has yet to act. Without
        // a start all distances are 0 and the first mate yet to act is picked.
        double best = 1000;
        int32_t pick = -1;
        for (int32_t i = 0; i < n; i++) {
            if (mates[size_t(i)].played || i == from) continue;
            double d = 0;
            if (from >= 0) {
                double dx = mates[size_t(i)].sx - mates[size_t(from)].sx, dy = mates[size_t(i)].sy - mates[size_t(from)].sy;
                d = std::sqrt(dx * dx + dy * dy);
            }
            if (d < best) best = d, pick = i;
        }
        return pick;
    }
    if (from < 0) return -1;
    // Running k up to n tries the starting mate last: from 2 among three mates, the order is 0, 1,
    // 2.
    for (int32_t k = 1; k <= n; k++) {
        int32_t i = (from + k) % n;
        if (!mates[size_t(i)].played) return i;
    }
    return -1;
}

int32_t previousAlly(const std::vector<Mate>& mates, int32_t from, int32_t lastAlly) {
    int32_t n = int32_t(mates.size());
    // With no current unit the last ally is given back, whether or not it has acted.
    if (from == -1) return lastAlly >= 0 ? lastAlly : n > 0 ? 0 : -1;
    bool all = true;
    for (auto& m : mates) all = all && m.played;
    if (all || from < 0) return -1;
    for (int32_t k = 1; k <= n; k++) {
        // The remainder of a negative number is negative in C++, hence the second one: from 0
        // among three mates, -1 becomes 2.
        int32_t i = ((from - k) % n + n) % n;
        if (!mates[size_t(i)].played) return i;
    }
    return -1;
}

int32_t powerCost(int32_t level) { return level >= 0 && level <= 2 ? level + 1 : 0; }

std::vector<MenuLine> menuLines(UnitClass cls, const char* name, int32_t ap, int32_t unlock, bool talkToDemon,
                                bool hasAttackTarget, bool hasHealTarget) {
    auto is = [&](const char* n) { return name && std::strcmp(name, n) == 0; };
    auto attack = [&](bool bow) { return MenuLine{Entry::Attack, bow, 0, hasAttackTarget}; };
    MenuLine wait{Entry::Wait}, cancel{Entry::Cancel};
    MenuLine charge{Entry::Charge, false, 0, ap <= unlock};
    auto first = [&](bool bow) {
        // With 1 to 3 points the power of that level takes the place of the plain attack: 2 points
        // give level 1, which costs 2. With 0 or more than 3 the attack entry returns.
        if (ap >= 1 && ap <= 3) return MenuLine{Entry::Power, false, ap - 1, ap >= powerCost(ap - 1)};
        return attack(bow);
    };
    switch (cls) {
        case UnitClass::Hero: return {attack(false), wait, cancel};
        case UnitClass::Mob:
            if (is("TArcher") || is("TCatapult")) return {attack(true), wait, cancel};
            if (is("TDalkin")) return {attack(false), wait, MenuLine{Entry::Protect}, cancel};
            return {attack(false), wait, cancel};
        case UnitClass::Npc:
            // While talking is possible it replaces the attack entry, so this unit cannot strike
            // from the menu.
            if (is("Vadid") && talkToDemon) return {MenuLine{Entry::Talk}, wait, charge, cancel};
            if (is("Deza")) return {first(true), wait, MenuLine{Entry::Heal, false, 0, hasHealTarget}, charge, cancel};
            return {first(false), wait, charge, cancel};
    }
    return {};
}

Cell magusMarker(double hx, double hy, int32_t r1, int32_t r2, int32_t width, int32_t height) {
    // Draws of 0 to 4 shift the aim by -3 to +1 cells, which is then held 2 cells or more from the
    // borders.
    double fx = hx + r1 - 3;
    if (fx < 2)
        fx = 2.5;
    else if (fx > width - 2)
        fx = width - 2.5;
    double fy = hy + r2 - 3;
    if (fy < 2)
        fy = 2;
    else if (fy > height - 2)
        fy = height - 2;
    // Cells are 16 pixels wide. With hx = 10.5 and r1 = 2, fx is 9.5 and the marker's x is 160.
    return {int32_t(fx * 16 + 8), int32_t(fy * 16)};
}

}  // namespace logic::tactics
