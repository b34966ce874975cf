// The card duel's rules that need no scene: piles, sale prices, the camera's choice, the turn
// states' sameness and the board's slot questions and cursor moves.
#include <gtest/gtest.h>

#include "logic/cg/Board.h"
#include "logic/cg/Card.h"
#include "logic/cg/CardGame.h"
#include "logic/cg/Player.h"
#include "logic/cg/State.h"
#include "ui/MenuCards.h"

namespace card_rules_test {

using logic::cg::Board;
using logic::cg::Card;
using logic::cg::Player;

// A side whose rows hold cards where the picture says so ("XX.", one row a string: front, back).
rt::Ref<Player> side(const char* rows[3]) {
    auto p = rt::createEmpty<Player>();
    p->leftSide = true;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 2; c++)
            if (rows[r][c] == 'X') p->board[size_t(r)][size_t(c)] = rt::createEmpty<Card>();
    return p;
}

TEST(CardRules, HeroPileIsTheCollectionRepeatedToTenOrMore) {
    const int cases[][2] = {{0, 0}, {1, 10}, {3, 12}, {4, 12}, {9, 18}, {10, 10}, {11, 11}};
    for (auto& c : cases) EXPECT_EQ(Player::heroPileSize(c[0]), c[1]) << c[0];
}

TEST(CardRules, SaleBringsAThirdOfTheCostPlusOne) {
    const int cases[][2] = {{0, 1}, {2, 1}, {3, 2}, {7, 3}, {9, 4}};
    for (auto& c : cases) EXPECT_EQ(Player::saleValue(c[0]), c[1]) << c[0];
}

TEST(CardRules, CameraSwitchesAtTheNarrowRatio) {
    EXPECT_EQ(logic::cg::CardGame::cameraFor(4.0 / 3.0), std::make_pair(34.0, -0.2));
    EXPECT_EQ(logic::cg::CardGame::cameraFor(16.0 / 9.0), std::make_pair(32.0, 0.1));
    EXPECT_EQ(logic::cg::CardGame::cameraFor(1.3671875), std::make_pair(32.0, 0.1));
    EXPECT_EQ(logic::cg::CardGame::cameraFor(1.367), std::make_pair(34.0, -0.2));
}

TEST(CardRules, OnlyTheStatesWithoutValuesAreTheSame) {
    using S = logic::cg::State;
    EXPECT_TRUE(S::hero().same(S::hero()));
    EXPECT_TRUE(S::ia().same(S::ia()));
    EXPECT_FALSE(S::hero().same(S::ia()));
    EXPECT_FALSE(S::battle(nullptr, nullptr).same(S::battle(nullptr, nullptr)));
    EXPECT_FALSE(S::start("a").same(S::start("a")));
    EXPECT_FALSE(S::end(true).same(S::end(true)));
}

TEST(CardRules, SlotQuestions) {
    const char* rows[3] = {"XX", "X.", ".."};
    auto p = side(rows);
    EXPECT_TRUE(Board::isFullRow(p->board, 0));
    EXPECT_FALSE(Board::isFullRow(p->board, 1));
    EXPECT_TRUE(Board::isFullRow(p->board, -1));
    EXPECT_TRUE(Board::isFullRow(p->board, 3));
    EXPECT_EQ(Board::getEmptyRow(p->board), 2);
    EXPECT_TRUE(Board::hasFreeSlot(p->board));
    EXPECT_TRUE(Board::hasFreeSlot(p->board, 0));
    EXPECT_TRUE(Board::hasFreeSlot(p->board, 1));  // row 1's back, behind its front card
    const char* backOnlyBehindEmpty[3] = {"XX", "..", "XX"};
    auto q = side(backOnlyBehindEmpty);
    EXPECT_FALSE(Board::hasFreeSlot(q->board, 1));  // a back slot counts only behind a front card
    EXPECT_TRUE(Board::hasFreeSlot(q->board, 0));
    const char* full[3] = {"XX", "XX", "XX"};
    EXPECT_FALSE(Board::hasFreeSlot(side(full)->board));
    EXPECT_FALSE(Board::getEmptyRow(side(full)->board));
}

TEST(CardRules, DefaultSlotStartsAtTheSelectedPlacesRowAndWraps) {
    auto b = rt::createEmpty<Board>();
    b->dx = 1.22, b->dy = 1.8;
    const char* rows[3] = {"X.", "..", "XX"};
    auto p = side(rows);
    p->handId = 2;
    auto pos = b->getDefaultPos(*p);  // row 2 full: row 0's back
    ASSERT_TRUE(pos);
    EXPECT_DOUBLE_EQ(pos->x, 1.22);
    EXPECT_DOUBLE_EQ(pos->y, 0);
    EXPECT_EQ(b->cursor->x, 1);
    p->handId = std::nullopt;  // no selection: from row 0
    b->getDefaultPos(*p);
    EXPECT_EQ(b->cursor->y, 0);
    const char* full[3] = {"XX", "XX", "XX"};
    EXPECT_FALSE(b->getDefaultPos(*side(full)));
    EXPECT_FALSE(b->cursor);
}

TEST(CardRules, RowMovesSkipFullRowsAndStopAtTheEdges) {
    auto b = rt::createEmpty<Board>();
    b->dx = 1.22, b->dy = 1.8;
    const char* rows[3] = {"..", "XX", ".."};
    auto p = side(rows);
    b->getPos(0, 0);
    auto n = b->nextPos(*p);  // over the full row 1
    EXPECT_EQ(b->cursor->y, 2);
    EXPECT_DOUBLE_EQ(n.y, 3.6);
    b->nextPos(*p);  // row 2 is the last
    EXPECT_EQ(b->cursor->y, 2);
    b->prevPos(*p);
    EXPECT_EQ(b->cursor->y, 0);
    b->prevPos(*p);
    EXPECT_EQ(b->cursor->y, 0);
    const char* below[3] = {"..", "XX", "XX"};
    auto q = side(below);
    b->getPos(1, 0);
    auto kept = b->nextPos(*q);  // every row below full: the cursor stays
    EXPECT_EQ(b->cursor->y, 0);
    EXPECT_EQ(b->cursor->x, 1);
    EXPECT_DOUBLE_EQ(kept.x, 1.22);
}

TEST(CardRules, RandomSlotTakesTheColumnFirst) {
    auto b = rt::createEmpty<Board>();
    b->dx = 1.22, b->dy = 1.8;
    Board::random = [] { return 0.99; };
    const char* rows[3] = {"X.", "..", "X."};
    auto p = side(rows);
    b->getRandomPos(p->board, 1);  // backs behind a front card: rows 0 and 2
    EXPECT_EQ(b->cursor->x, 1);
    EXPECT_EQ(b->cursor->y, 2);
    const char* noBack[3] = {"XX", "..", "XX"};
    b->getRandomPos(side(noBack)->board, 1);  // none: any free slot, the front of row 1
    EXPECT_EQ(b->cursor->x, 0);
    EXPECT_EQ(b->cursor->y, 1);
    Board::random = nullptr;
}

}  // namespace card_rules_test

namespace card_rules_test {

TEST(CardPage, LabelsScrollAndPips) {
    const char* labels[] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "AA", "10", "11"};
    for (int i = 0; i < 12; i++) EXPECT_EQ(ui::MenuCards::label(i).utf8(), labels[i]) << i;
    // The selected line centred in the window of seven: three lines above it, whole.
    EXPECT_EQ(ui::MenuCards::firstScroll(3), 0);
    EXPECT_EQ(ui::MenuCards::firstScroll(0), 48);
    EXPECT_EQ(ui::MenuCards::firstScroll(5), -32);
    EXPECT_EQ(ui::MenuCards::lowestScroll(14), -112);  // the 14th line at the window's bottom
    EXPECT_EQ(ui::MenuCards::lowestScroll(5), 0);
    const int pips[][2] = {{0, 1}, {2, 1}, {3, 2}, {7, 3}, {9, 4}};
    for (auto& p : pips) EXPECT_EQ(ui::MenuCards::pipCount(p[0]), p[1]) << p[0];
}

}  // namespace card_rules_test
