// The gem board of one battle (`ui.vq.Level`): an 8 x 8 grid filled without ready runs from its own
// seeded generator, the swap and its undo, runs through an activated gem, explosions, gravity and
// cascades, frozen gems, extra turns, the turn's swords, the move search and the reshuffle, and the
// hint shown after an idle moment of the hero's turn.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "rt/ClassDecl.h"
#include "rt/Function.h"
#include "rt/String.h"
#include "ui/vq/Cell.h"

class Game;
namespace hxd {
class Rand;
}

namespace ui::vq {

class QuestSide;
class VikingQuest;

// A swap that makes a run: c2 right of or below c1; sum1 the gems removed when c1's kind lands on
// c2's place (0 for none), sum2 the same the other way.
struct Move {
    rt::Ref<Cell> c1, c2;
    int32_t sum1 = 0, sum2 = 0;
};

class Level : public rt::Object {
    QV_CLASS(Level, rt::Object)
public:
    static constexpr int32_t W = 8, H = 8;
    using CellList = std::vector<rt::Ref<Cell>>;

    Game* game = nullptr;
    VikingQuest* vq = nullptr;
    bool extraTurn = false;
    bool isBoss = false;
    std::array<std::array<rt::Ref<Cell>, H>, W> grid;  // grid[x][y]
    int32_t swordCount = 0;
    rt::Ref<hxd::Rand> rand;
    int32_t seed = 0;
    CellList toActive;
    CellList fall;
    bool breakTip = false;
    QuestSide* lastPlayer = nullptr;
    bool windowClosed = false;  // set by the window's removal: the board's callbacks stop

    // Draws the seed from the global random source unless one is given (tests).
    void construct(VikingQuest* vq, bool isBoss = false, std::optional<int32_t> seed = std::nullopt);
    void initBoard();
    CellType randType();
    int32_t typeCount(CellType t) const;
    void swap(int32_t x, int32_t y, int32_t dx, int32_t dy, bool check = true);
    bool activate(int32_t x, int32_t y, rt::Callback<void(bool)> onDone);
    void gatherRec(CellType t, int32_t x, int32_t y, int32_t d, CellList& list, std::optional<int32_t> depth = std::nullopt);
    void explode(CellList list, rt::Callback<void(bool)> onDone = nullptr, std::optional<Target> target = std::nullopt);
    void unfreezeAround(const Cell& c);
    void gravity();
    void endTurn();
    std::vector<Move> getMoves() const;
    bool hasMove();
    void shuffle();
    void convert(const CellList& list, CellType t);
    void setTextAt(int32_t x, int32_t y, const rt::String& text, bool moving = false);
    void resetTip();
    void showTip();

    Cell* at(int32_t x, int32_t y) const {
        return x >= 0 && x < W && y >= 0 && y < H ? grid[size_t(x)][size_t(y)].get() : nullptr;
    }
    // The board's callbacks stop once the battle's window has closed.
    bool closed() const { return windowClosed || !vq; }

private:
    void startFall(const rt::Ref<Cell>& c);
    void afterTurn();
    int32_t sumAt(CellType t, int32_t px, int32_t py, int32_t ex, int32_t ey) const;
};

}  // namespace ui::vq
