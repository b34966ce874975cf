// One side of the card duel (`logic.cg.Player`): life and gold with their digits on the board
// model, the draw pile, the discard pile, a hand of three places and three rows of two board
// slots; every card movement between them (draw, play, sell, place, take back, swap, kill).
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "rt/ClassDecl.h"
#include "rt/Function.h"
#include "logic/cg/TouchState.h"
#include "rt/String.h"

namespace h3d {
class Vector;
}

class Game;

namespace logic::cg {

class Card;
class CardGame;

class Player : public rt::Object {
    QV_CLASS(Player, rt::Object)
public:
    using Row = std::array<rt::Ref<Card>, 2>;
    using Rows = std::array<Row, 3>;

    Game* game = nullptr;
    int32_t lifeMax = 0;
    std::vector<rt::Ref<Card>> deck;
    std::vector<rt::Ref<Card>> discard;
    int32_t cardCount = 0;
    CardGame* cg = nullptr;  // the duel owns its sides
    Rows board;
    std::array<rt::Ref<Card>, 3> hand;
    int32_t life = 0;
    bool leftSide = false;
    int32_t gold = 0;
    std::optional<int32_t> handId;

    Player();
    ~Player() override;
    void construct(CardGame* cg, bool leftSide);
    int32_t set_life(double v);
    int32_t set_gold(int32_t v);
    void doDamage(int32_t amount);
    void showDamage(int32_t amount);
    void set_handId(std::optional<int32_t> place);
    void selectCard(Card* c);
    Card* nextCard();
    Card* prevCard();
    bool canPlay(const Card& c) const;
    // The pile of a deck row (the computer) or of the player's collection (no id).
    void setDeck(const rt::String& id = rt::String());
    void shuffle();
    void deckSortZ();
    void fillHand(std::function<void(const TouchState&)> handler, rt::Callback<void()> onDone);
    void drawCard(int32_t place, std::function<void(const TouchState&)> handler, rt::Callback<void()> onEnd);
    void playCard(Card* c, rt::Callback<void()> onEnd);
    void sellCard(Card* c, rt::Callback<void()> onEnd);
    void restoreCard(Card* c, rt::Callback<void()> onEnd);
    void activeCard(Card* c, int32_t column, int32_t row, rt::Callback<void()> onEnd);
    void swapCard(Card* c, Card* other, rt::Callback<void()> onEnd);
    void killCard(Card* c);
    bool checkTurnEnd() const;
    void releaseCards();
    void update(double dt);
    rt::Ref<h3d::Vector> getDeckPos() const;
    rt::Ref<h3d::Vector> getHandPos() const;
    rt::Ref<h3d::Vector> getBoardPos() const;
    // The gold a sale brings: floor(cost / 3) + 1.
    static int32_t saleValue(int32_t cost) { return cost / 3 + 1; }
    // The pile size the player's collection gives: the collection repeated to 10 cards or more
    // (none for an empty collection).
    static int32_t heroPileSize(int32_t collection);

private:
    void showValue(const char* first, const char* second, int32_t v);
    void prepareDigit(const char* name);
};

}  // namespace logic::cg
