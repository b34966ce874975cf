// The tactics battle's rules that need no game: the damage and fame rule, the path map with its
// flood, strike marking and paths, the default targets, the cursor's hold-to-repeat step, the
// enemy unit's choice of cell and target, the ally navigation, the action menu's entries and the
// great priest's aim. The controller (`logic.TacticsIA`) feeds them snapshots of its board.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace logic::tactics {

// ---- damage

struct Damage {
    bool crit = false;
    double dmg = 0;  // a whole number
};

// The damage rule with its two draws given: `spread` in [-0.2, 0.2) of the base, `roll` in [0, 1)
// against the critical chance.
Damage damage(int32_t attack, int32_t defense, double critChance, double coef, double spread, double roll);
// The game mode's factor on damage already rounded up: rounded up again.
double modeScaled(double dmg, double factor);
// The fame a hurt gives, before the HUD credits it.
int32_t fame(double dmg, bool targetIsLieutenant, bool attackerPlayerSide);

// ---- the grid

struct Cell {
    int32_t x = 0, y = 0;
    bool operator==(const Cell& o) const { return x == o.x && y == o.y; }
};

// Per cell index (x + y × width): 0 unreached, k ≥ 1 reached in k − 1 steps, −d a strike-range
// cell d − 1 steps from a reachable one. Reads past the end give 0; writes grow it.
struct PathMap {
    std::vector<int32_t> v;
    int32_t get(int64_t i) const { return i >= 0 && i < int64_t(v.size()) ? v[size_t(i)] : 0; }
    void set(int64_t i, int32_t value);
};

// What the flood knows of the board: the level's size, which cells are free ("No"), and which
// side's units stand where (bit 1 the player's, bit 2 the enemy's).
struct Board {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> free;      // width × height
    std::vector<uint8_t> occupied;  // width × height, side bits
    bool walkable(int32_t x, int32_t y) const;
    uint8_t occupant(int32_t x, int32_t y) const;
    void resize(int32_t w, int32_t h);
    void put(int32_t x, int32_t y, bool playerSide);
};

// The unit being prepared: its cell, side, move distance, strike reach, and the cells of its
// side-mates (itself left out).
struct Mover {
    Cell at;
    bool playerSide = false;
    int32_t moveDist = 3;
    int32_t rangeMax = 0;
    std::vector<Cell> mates;
};

void pathRec(PathMap& map, const Board& b, const Mover& u, int32_t x, int32_t y, int32_t step, bool check);
void markRec(PathMap& map, int32_t width, int32_t x, int32_t y, int32_t dist, int32_t value);
void initPath(PathMap& map, const Board& b, const Mover& u, bool check = true, bool withRange = true);
// The walk to a reachable cell, the cell first and the step next to the unit last.
std::vector<Cell> getPath(const PathMap& map, int32_t width, int32_t x, int32_t y);

// ---- targets

// A unit as the targeting rules see it: its cell and sprite position.
struct Spot {
    int32_t px = 0, py = 0;
    double sx = 0, sy = 0;
};
// The default attack target among `enemies` (its index, or −1): the first within [rangeMin,
// rangeMax] 4-neighbour steps, replaced only by one at no greater distance straight ahead.
int32_t defaultAttackTarget(const Spot& f, int32_t facing, int32_t rangeMin, int32_t rangeMax,
                            const std::vector<Spot>& enemies);
// The default heal target among `mates` (index, or −1): the first at exactly one orthogonal step;
// `self` is the healer's own index in that list (−1 when absent).
int32_t defaultHealTarget(const Spot& f, int32_t self, const std::vector<Spot>& mates);

// ---- the cursor's step

// The hold-to-repeat counter of one axis: `down` and `pressed` are the axis values held and
// pressed this frame, `held` the direction held last frame (kept by the caller). A reversed
// direction starts the counter again. Answers −1, 0 or +1 for the step taken this frame.
int32_t stepAxis(double& wait, double& held, double down, double pressed, double dt);

// ---- the enemy's choice

struct Foe {
    Cell cell;
    double sx = 0, sy = 0;
    int32_t life = 0;
    bool remembered = false;  // the unit's own remembered target
};
struct Decision {
    std::optional<Cell> dest;  // none: no candidate, no move
    int32_t target = -1;       // index in the foes, or −1
};
// The decision of an enemy unit at `self` whose path map is built; `monsters` are the cells of
// every enemy unit (itself included); `draw` gives the uniform numbers in [0, 1), one per
// candidate cell in index order.
Decision decide(const PathMap& map, int32_t width, int32_t height, Cell self, int32_t rangeMin, int32_t rangeMax,
                double selfX, double selfY, const std::vector<Cell>& monsters, const std::vector<Foe>& foes,
                const std::function<double()>& draw);

// ---- ally navigation

struct Mate {
    bool played = false;
    double sx = 0, sy = 0;
};
// The next unit that has not acted after `from` (wrapping), or the nearest with `nearest`; `from`
// is an index in `mates` or −1 (then the hero, `hero` its index, when it has not acted).
int32_t nextAlly(const std::vector<Mate>& mates, int32_t from, bool fromIsMate, int32_t hero, bool nearest);
int32_t previousAlly(const std::vector<Mate>& mates, int32_t from, int32_t lastAlly);

// ---- the action menu

enum class Entry { Attack, Power, Wait, Heal, Charge, Protect, Talk, Cancel };
struct MenuLine {
    Entry entry = Entry::Wait;
    bool bow = false;        // the attack entry's icon is the bow
    int32_t level = 0;       // a power's level
    bool enabled = true;     // greyed when false
};
enum class UnitClass { Hero, Npc, Mob };
// The lines of a unit's menu, with their enabled state (empty: no menu).
std::vector<MenuLine> menuLines(UnitClass cls, const char* name, int32_t ap, int32_t unlock, bool talkToDemon,
                                bool hasAttackTarget, bool hasHealTarget);
int32_t powerCost(int32_t level);

// ---- the great priest's aim

// The marker's pixel position for a hero at sprite (hx, hy) and draws r1, r2 in [0, 5).
Cell magusMarker(double hx, double hy, int32_t r1, int32_t r2, int32_t width, int32_t height);

// A uniform shuffle (the enemy order).
template <class T>
void shuffle(std::vector<T>& v, const std::function<double()>& draw) {
    for (size_t i = v.size(); i > 1; i--) {
        size_t j = size_t(draw() * double(i));
        if (j >= i) j = i - 1;
        std::swap(v[i - 1], v[j]);
    }
}

}  // namespace logic::tactics
