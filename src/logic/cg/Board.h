// The card duel's rule book and placement logic (`logic.cg.Board`): questions about a side's
// slots, the placement cursor with its four arrows, the computer's choice of slot, and the
// resolution of a side's cards against the other in four timed phases (shots, fights, healing,
// gold). The cards live in the sides' rows; the board owns none.
#pragma once

#include <optional>

#include "logic/cg/Player.h"

class Sprite3d;

namespace logic::cg {

// A slot offset or a cursor (x = column, y = row for a cursor).
struct Point {
    double x = 0, y = 0;
};

class Board : public rt::Object {
    QV_CLASS(Board, rt::Object)
public:
    Game* game = nullptr;
    rt::Ref<Sprite3d> arrowU, arrowD, arrowL, arrowR;
    double ang = 0;
    double dx = 0, dy = 0;
    rt::Ref<Card> card;
    bool active = false;
    std::optional<Point> cursor;
    Player* left = nullptr;   // the duel's two sides, for a card's opponent
    Player* right = nullptr;
    // The random source of the slot draws, [0, 1) (the general one unless replaced).
    static inline double (*random)() = nullptr;

    Board();
    ~Board() override;
    void construct();

    // Queries.
    static bool isFullRow(const Player::Rows& rows, int32_t r);
    static bool isEmptyRow(const Player::Rows& rows, int32_t r);
    static std::optional<int32_t> getEmptyRow(const Player::Rows& rows);
    static bool hasFreeSlot(const Player::Rows& rows, std::optional<int32_t> column = std::nullopt);
    std::optional<Point> getCoord(const Card& c) const;
    static bool hasCard(const Player& p, std::optional<int32_t> type = std::nullopt);

    // Positioning.
    Point getPos(int32_t c, int32_t r);
    std::optional<Point> getDefaultPos(const Player& p);
    Point getRandomPos(const Player::Rows& rows, std::optional<int32_t> column = std::nullopt);
    Point nextPos(Player& p);
    Point prevPos(Player& p);
    Point definePos(Card& c, Player& p, Player& opponent);
    void backToFront(Player& p, rt::Callback<void()> onEnd);

    // Arrows.
    Card* set_card(Card* c);
    void showUI(const Player::Rows& rows);
    void hideUI();
    void update(double dt);

    // Resolution.
    void resolve(Player& attacker, Player& defender, rt::Callback<void()> onEnd);
    void rangePhase(Player& a, Player& d, rt::Callback<void()> onEnd);
    void meleePhase(Player& a, Player& d, rt::Callback<void()> onEnd);
    void healPhase(Player& a, rt::Callback<void()> onEnd);
    void goldPhase(Player& a, rt::Callback<void()> onEnd);

    // The parts of a phase.
    void shot(Player& a, Player& d, Card& s, Card* t, rt::Callback<void()> onEnd);
    void rowFight(Player& a, Player& d, int32_t r, rt::Callback<void(bool)> onEnd);
    void strike(Card& s, Card* t, bool counter, rt::Callback<void()> onEnd, bool trampleOnCounter);
    void trample(Card& s, int32_t excess, Card* behind);

private:
    Point offsetOf(const Point& c) const { return Point{c.x * dx, c.y * dy}; }
    Point moveRow(Player& p, int32_t step);
    Player* opponentOf(const Card& c) const;
    // Waits on the game's queue until the count is back to 0, then calls onEnd (never inside the call).
    void whenDone(const rt::Ref<rt::Cell<int>>& pending, rt::Callback<void()> onEnd);
    int32_t draw(int32_t count) const;
};

}  // namespace logic::cg
