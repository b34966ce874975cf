// A pointer event a card of the duel reports (`logic.cg.TouchState`): Push, Release or Move, with
// the card and the point on the board plane (board units).
#pragma once

namespace logic::cg {

class Card;

struct TouchState {
    enum Kind { Push, Release, Move };
    Kind kind = Push;
    Card* card = nullptr;
    double x = 0, y = 0;
};

}  // namespace logic::cg
