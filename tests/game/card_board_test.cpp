// The card duel's resolution on fixture boards in a game: shots, blows, trampling, healing and
// gems, each side's cards made from the fixture's card rows with the ability the case needs.
#include <gtest/gtest.h>

#include "entity_fixture.h"

#include <algorithm>
#include <string>

#include "game/Data.h"
#include "game/Game.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "map/fx/Env.h"
#include "h3d/mat/Material.h"
#include "h3d/shader/BaseMesh.h"
#include "hxd/Timer.h"
#include "logic/cg/Board.h"
#include "logic/cg/Card.h"
#include "logic/cg/CardGame.h"
#include "logic/cg/Player.h"
#include "rt/Object.h"

namespace card_board_test {

using entitytest::EntityTest;
using logic::cg::Board;
using logic::cg::Card;
using logic::cg::Player;

enum { None = 0, Range = 1, Heal = 2, FirstStrike = 3, Trample = 4, Gems = 5 };

struct Duel {
    rt::Ref<Board> board = rt::create<Board>();
    rt::Ref<Player> a = rt::create<Player>(nullptr, true), d = rt::create<Player>(nullptr, false);
    Duel() {
        board->left = a.get();
        board->right = d.get();
    }
    // A card of the fixture ("knight": attack 2, life 3; "dragon": attack 6, life 8) in a slot.
    rt::Ref<Card> put(Player& p, const char* id, int type, int row, int col) {
        double x = p.leftSide ? logic::cg::CardGame::BOARD_POS_L.x - col * 1.22 : logic::cg::CardGame::BOARD_POS_R.x + col * 1.22;
        auto c = rt::create<Card>(rt::String(id), &p, x, -1.23 + row * 1.8, 0.01);
        c->type = type;
        p.board[size_t(row)][size_t(col)] = c;
        return c;
    }
    // Resolves the attacker's cards; the frames it took.
    int resolve(Game& g) {
        bool done = false;
        board->resolve(*a, *d, [&] { done = true; });
        int n = 0;
        while (!done && n < 5000) g.event->update(1), n++;
        for (int k = 0; k < 200; k++) g.event->update(1);  // the deaths and recoils finish
        EXPECT_TRUE(done);
        return n;
    }
};

class CardBoard : public EntityTest {
protected:
    // A game whose card sheet holds the two cards the cases use.
    Game& game() {
        Game& g = start();
        std::string t = entityData();
        size_t at = t.find("\"name\":\"card\",\"columns\":");
        EXPECT_NE(at, std::string::npos);
        size_t open = t.find("\"lines\":[", at) + 9;
        t.insert(open, "{\"id\":\"knight\",\"name\":\"Knight\",\"attack\":2,\"cost\":1,\"life\":3,\"type\":0},"
                       "{\"id\":\"dragon\",\"name\":\"Dragon\",\"attack\":6,\"cost\":4,\"life\":8,\"type\":0},");
        Data::load(rt::String(t));
        hxd::Timer::deltaT = 1.0 / 60;
        return g;
    }
};

TEST_F(CardBoard, RangeShootsFromTheBackOverAnEmptyFront) {
    Game& g = game();
    Duel t;
    t.put(*t.a, "knight", None, 0, 0);
    t.put(*t.a, "dragon", Range, 0, 1);
    auto behind = t.put(*t.d, "knight", None, 0, 1);
    auto frontRange = t.put(*t.a, "dragon", Range, 1, 0);  // in front it fights like any card
    t.resolve(g);
    // 6 by the shot over the empty front, then 2 by the knight against the card moved forward,
    // 6 by the dragon of row 1 in melee.
    EXPECT_EQ(t.d->life, 20 - 6 - 6);
    EXPECT_EQ(t.d->board[0][0].get(), behind.get());
    EXPECT_EQ(behind->life, 1);
    EXPECT_EQ(frontRange->life, 8);
}

TEST_F(CardBoard, FirstStrikeKillsBeforeTheAnswerAndIsAnsweredOnceBySurvivors) {
    Game& g = game();
    Duel t;
    auto striker = t.put(*t.a, "dragon", FirstStrike, 0, 0);
    auto victim = t.put(*t.d, "knight", None, 0, 0);
    auto striker2 = t.put(*t.a, "dragon", FirstStrike, 1, 0);
    auto survivor = t.put(*t.d, "dragon", None, 1, 0);
    auto both1 = t.put(*t.a, "knight", FirstStrike, 2, 0);
    auto both2 = t.put(*t.d, "knight", FirstStrike, 2, 0);
    t.resolve(g);
    // Killed, gone to the discard pile (where it is reset).
    EXPECT_FALSE(t.d->board[0][0]);
    ASSERT_EQ(t.d->discard.size(), 1u);
    EXPECT_EQ(t.d->discard[0].get(), victim.get());
    EXPECT_EQ(striker->life, 8);  // never answered
    EXPECT_EQ(survivor->life, 2);
    EXPECT_EQ(striker2->life, 2);  // one blow back
    EXPECT_EQ(both1->life, 1);     // two first strikers exchange at once
    EXPECT_EQ(both2->life, 1);
    EXPECT_EQ(t.d->life, 20);
}

TEST_F(CardBoard, TrampleCarriesTheExcessToTheBackCardThenThePlayer) {
    Game& g = game();
    Duel t;
    auto a0 = t.put(*t.a, "dragon", Trample, 0, 0);
    t.put(*t.d, "knight", None, 0, 0);
    auto back = t.put(*t.d, "knight", None, 0, 1);
    t.put(*t.a, "dragon", Trample, 1, 0);
    t.put(*t.d, "knight", None, 1, 0);
    t.resolve(g);
    // Row 0: 6 - 3 = 3 on the back knight (life 3, nothing beyond); row 1: 3 to the player.
    EXPECT_FALSE(t.d->board[0][1]);
    EXPECT_NE(std::find(t.d->discard.begin(), t.d->discard.end(), back), t.d->discard.end());
    EXPECT_EQ(t.d->life, 17);
    EXPECT_EQ(a0->life, 6);
}

TEST_F(CardBoard, HealClampsAndGemsStopAt99) {
    Game& g = game();
    Duel t;
    auto hurt = t.put(*t.a, "knight", None, 0, 0);
    hurt->set_life(1);
    t.put(*t.a, "knight", Heal, 0, 1);
    auto full = t.put(*t.a, "knight", None, 1, 0);
    t.put(*t.a, "knight", Heal, 1, 1);
    t.put(*t.a, "knight", Gems, 2, 0);
    t.a->set_gold(98);
    t.resolve(g);
    EXPECT_EQ(hurt->life, 2);
    EXPECT_EQ(full->life, 3);
    EXPECT_EQ(t.a->gold, 99);
    t.resolve(g);
    EXPECT_EQ(t.a->gold, 99);
    EXPECT_EQ(t.d->life, 20 - 3 * 2 * 2);  // three knights unblocked, twice
}

TEST_F(CardBoard, AnEmptyBoardEndsWithinAFewUpdates) {
    Game& g = game();
    Duel t;
    EXPECT_LT(t.resolve(g), 20);  // a handful of updates: no phase waits
    EXPECT_EQ(t.d->life, 20);
}

TEST_F(CardBoard, SalePricesAndGoldCap) {
    Game& g = game();
    Duel t;
    const int cases[][3] = {{2, 0, 1}, {3, 0, 2}, {3, 98, 99}};
    for (auto& c : cases) {
        auto k = rt::create<Card>(rt::String("knight"), t.a.get(), 0, 0, 0.01);
        (void)c[0];
        t.a->hand[0] = k;
        t.a->set_gold(c[1]);
        bool done = false;
        // The knight costs 1: a sale of 1 gold; the cost column is the fixture's.
        t.a->sellCard(k.get(), [&] { done = true; });
        for (int n = 0; n < 300 && !done; n++) g.event->update(1);
        EXPECT_TRUE(done);
        EXPECT_EQ(t.a->gold, std::min(99, c[1] + 1));
        EXPECT_FALSE(t.a->hand[0]);
        EXPECT_EQ(t.a->discard.back().get(), k.get());
    }
}

}  // namespace card_board_test

namespace card_board_test {

// A whole duel's objects go with it: a second duel leaves as many live objects as the first
// (the caches a first duel fills stay), cards still moving at its end finishing first.
TEST_F(CardBoard, ADuelLeavesNothingAlive) {
    Game& g = game();
    g.state->cards = {rt::String("knight"), rt::String("dragon")};
    auto once = [&] {
        int ended = 0;
        auto duel = rt::create<logic::cg::CardGame>(rt::String("Starter"), [&](bool) { ended++; });
        duel = nullptr;
        for (int i = 0; i < 150; i++) g.event->update(1);  // the hero's hand is drawn
        ASSERT_TRUE(logic::cg::CardGame::current);
        EXPECT_EQ(logic::cg::CardGame::current->state.tag, logic::cg::State::Hero);
        logic::cg::CardGame::current->onEnd(false);
        EXPECT_EQ(ended, 0);  // after "dark" only
        g.env->update(31);
        for (int i = 0; i < 300; i++) g.event->update(1);
        EXPECT_EQ(ended, 1);
        EXPECT_FALSE(logic::cg::CardGame::current);
    };
    once();
    auto live = rt::Object::liveObjects();
    once();
    EXPECT_EQ(rt::Object::liveObjects(), live);
}

}  // namespace card_board_test

namespace card_board_test {

TEST_F(CardBoard, AnimationsFramesAndTheLifeTint) {
    Game& g = game();
    Duel t;
    auto c = t.put(*t.a, "knight", None, 0, 0);
    // moveSin(pi, 0.25): 13 frames of motion, the end on the 14th.
    int frames = 0;
    bool done = false;
    c->moveSin(3.141592653589793, 0.25, 0.035, [&] { done = true; });
    while (!done && frames < 100) g.event->update(1), frames++;
    EXPECT_EQ(frames, 14);
    // moveTo covers a quarter of the gap a frame and lands within 0.02; two moves head for the
    // latest target and each completes.
    int ends = 0;
    c->moveTo(c->x + 1, c->y, 0.01, std::nullopt, 0.25, [&] { ends++; });
    c->moveTo(c->x + 2, c->y, 0.01, std::nullopt, 0.25, [&] { ends++; });
    double x0 = c->x;
    g.event->update(1);
    EXPECT_NEAR(c->x - x0, 2 * (0.25 + 0.25 * 0.75), 1e-9);  // both moves step towards +2
    for (int i = 0; i < 100 && ends < 2; i++) g.event->update(1);
    EXPECT_EQ(ends, 2);
    EXPECT_DOUBLE_EQ(c->x, x0 + 2);
    // moveLinear towards its own x ends after one frame, snapped.
    done = false;
    frames = 0;
    double x1 = c->x;
    c->moveLinear(x1, 0.25, [&] { done = true; });
    while (!done && frames < 10) g.event->update(1), frames++;
    EXPECT_EQ(frames, 1);
    EXPECT_DOUBLE_EQ(c->x, x1);
    // Life: clamped, tinted below full, else the card's own colour object.
    auto* m = c->partMaterial("Plane003");
    c->doDamage(1);
    EXPECT_EQ(c->life, 2);
    if (m && m->mshader) EXPECT_NE(m->mshader->color.get(), c->globalColor.get());
    c->heal(5);
    EXPECT_EQ(c->life, 3);
    if (m && m->mshader) EXPECT_EQ(m->mshader->color.get(), c->globalColor.get());
    c->doDamage(9);
    EXPECT_EQ(c->life, 0);
}

}  // namespace card_board_test
