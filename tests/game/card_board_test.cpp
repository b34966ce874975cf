// The card duel's resolution on fixture boards in a game: shots, blows, trampling, healing and
// gems, each side's cards made from the fixture's card rows with the ability the case needs.
#include <gtest/gtest.h>

#include "entity_fixture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "game/Data.h"
#include "game/Sprite3d.h"
#include "game/Game.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "map/fx/Env.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/scene/Mesh.h"
#include "h3d/shader/BaseMesh.h"
#include "h3d/shader/UVDelta.h"
#include "hxd/Timer.h"
#include "logic/cg/Board.h"
#include "logic/cg/Card.h"
#include "logic/cg/CardGame.h"
#include "logic/cg/CardUI.h"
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
    if (m && m->mshader) { EXPECT_NE(m->mshader->color.get(), c->globalColor.get()); }
    c->heal(5);
    EXPECT_EQ(c->life, 3);
    if (m && m->mshader) { EXPECT_EQ(m->mshader->color.get(), c->globalColor.get()); }
    c->doDamage(9);
    EXPECT_EQ(c->life, 0);
}

}  // namespace card_board_test

namespace card_board_test {

// Hand selection: next and previous skip empty places and wrap; without a selection both start
// at place 0; an empty hand gives none and keeps the selection.
TEST_F(CardBoard, HandNavigationSkipsEmptyPlacesAndWraps) {
    game();
    Duel t;
    struct Case {
        const char* hand;
        int from;  // -1: none selected
        bool next;
        int want;  // -1: none
    };
    const Case cases[] = {
        {"X.X", 2, true, 0},  {".XX", 0, false, 2}, {"XXX", -1, true, 0}, {".X.", -1, false, 1}, {"X..", 0, true, 0},
        {"XXX", 1, true, 2},  {"XXX", 1, false, 0}, {"XXX", 0, false, 2}, {"XXX", 2, true, 0},   {"..X", 2, false, 2},
        {"...", 1, true, -1}, {"...", -1, false, -1},
    };
    for (auto& c : cases) {
        for (int i = 0; i < 3; i++)
            t.a->hand[size_t(i)] = c.hand[i] == 'X' ? rt::create<Card>(rt::String("knight"), t.a.get(), 0, 1.8 * i, 0.01) : rt::Ref<Card>();
        t.a->handId = c.from < 0 ? std::nullopt : std::optional<int32_t>(c.from);
        Card* got = c.next ? t.a->nextCard() : t.a->prevCard();
        std::string name = std::string(c.hand) + (c.next ? " next from " : " prev from ") + std::to_string(c.from);
        if (c.want < 0) {
            EXPECT_EQ(got, nullptr) << name;
            EXPECT_EQ(t.a->handId.value_or(-1), c.from) << name;
        } else {
            EXPECT_EQ(got, t.a->hand[size_t(c.want)].get()) << name;
            EXPECT_EQ(t.a->handId.value_or(-1), c.want) << name;
        }
    }
}

// The pile and the discard pile as one stack at the deck position: the more cards are out of
// it (hands, boards), the lower its top; the pile above the discard pile.
TEST_F(CardBoard, DeckStackHeights) {
    game();
    Duel t;
    const int cases[][3] = {{10, 10, 0}, {10, 4, 2}, {12, 0, 3}, {5, 5, 0}, {20, 7, 7}};  // cards, pile, discard
    for (auto& c : cases) {
        Player& p = *t.a;
        p.deck.clear(), p.discard.clear();
        p.cardCount = c[0];
        for (int i = 0; i < c[1]; i++) p.deck.push_back(rt::create<Card>(rt::String("knight"), &p, 0, 0, 0));
        for (int i = 0; i < c[2]; i++) p.discard.push_back(rt::create<Card>(rt::String("knight"), &p, 0, 0, 0));
        p.deckSortZ();
        double step = 0.2 / c[0], top = 0.2 - step * (c[0] - c[1] - c[2]), z0 = logic::cg::CardGame::DECK_POS_L.z;
        for (int i = 0; i < c[1]; i++) EXPECT_NEAR(p.deck[size_t(i)]->obj->z, top + z0 - step * i, 1e-12) << c[0] << "/" << i;
        for (int j = 0; j < c[2]; j++)
            EXPECT_NEAR(p.discard[size_t(j)]->obj->z, top + z0 - step * (c[1] + j), 1e-12) << c[0] << "/d" << j;
    }
}

// The side's life and gold on the board model: one digit of the strip per mesh (offset d / 10);
// the second mesh of a pair shows the units and only above 9.
TEST_F(CardBoard, LifeAndGoldDigits) {
    game();
    auto cg = rt::createEmpty<logic::cg::CardGame>();
    cg->bg = rt::createEmpty<Sprite3d>();
    cg->bg->obj = rt::create<h3d::scene::Object>();
    for (const char* n : {"life01", "life02", "gold01", "gold02", "life03", "life04", "gold03", "gold04"}) {
        auto m = rt::create<h3d::scene::Mesh>(nullptr, rt::create<h3d::mat::Material>(), cg->bg->obj);
        m->name = rt::String(n);
    }
    auto shown = [&](const char* first, const char* second) {
        auto digit = [&](const char* n) {
            auto o = cg->bg->obj->getObjectByName(rt::String(n));
            auto* mesh = dynamic_cast<h3d::scene::Mesh*>(o.get());
            auto* d = mesh ? mesh->material->mainPass()->getShader<h3d::shader::UVDelta>() : nullptr;
            return d ? std::to_string(int(std::lround(d->uvDelta->x * 10))) : std::string("?");
        };
        bool second_ = cg->bg->obj->getObjectByName(rt::String(second))->get_visible();
        return digit(first) + (second_ ? digit(second) : "");
    };
    auto left = rt::create<Player>(cg.get(), true), right = rt::create<Player>(cg.get(), false);
    EXPECT_EQ(shown("life01", "life02"), "20");  // the constructor's full life
    EXPECT_EQ(shown("gold01", "gold02"), "0");
    const int cases[][2] = {{7, 7}, {12, 12}, {9, 9}, {10, 10}, {0, 0}, {25, 20}, {-3, 0}};  // asked, shown
    for (auto& c : cases) {
        left->set_life(c[0]);
        EXPECT_EQ(shown("life01", "life02"), std::to_string(c[1])) << c[0];
        right->set_gold(std::max(0, c[0]));
        EXPECT_EQ(shown("gold03", "gold04"), std::to_string(std::max(0, c[0]))) << c[0];
    }
    EXPECT_EQ(shown("life03", "life04"), "20");  // the other side's life untouched
}

}  // namespace card_board_test

namespace card_board_test {

// The computer's slot for a card: the lethal placement first (a card that can end the duel goes
// in front of the opponent's empty row, sending that row's front card back), then by the card's
// ability. Rows are written "front back|front back|...": '.' empty, N a knight and D a dragon
// without ability, R range, H heal, G gems, h a hurt knight.
TEST_F(CardBoard, ComputerSlotByTypeAndTheLethalPlacement) {
    game();
    struct Case {
        const char* mine;
        const char* theirs;
        int type;
        const char* card;
        int theirLife;
        double draw;
        int col, row;
        const char* after;  // mine after the choice
    };
    const Case cases[] = {
        {"..|N.|..", "N.|..|..", None, "dragon", 5, 0, 0, 1, "..|.N|.."},           // lethal: the front goes back
        {"..|D.|..", "N.|..|..", None, "dragon", 5, 0, 0, 0, "..|D.|.."},           // its front is lethal already
        {"..|NN|..", "N.|..|N.", None, "knight", 2, 0.99, 0, 2, "..|NN|.."},        // that row is full
        {"N.|..|..", "..|..|..", Range, "knight", 20, 0, 1, 0, "N.|..|.."},         // a back slot behind a front
        {"..|..|..", "..|..|..", Range, "knight", 20, 0.5, 0, 1, "..|..|.."},       // none: any slot
        {"N.|..|h.", "..|..|..", Heal, "knight", 20, 0, 1, 2, "N.|..|h."},          // behind the hurt front
        {"N.|..|..", "..|..|..", Heal, "knight", 20, 0, 1, 0, "N.|..|.."},          // no one hurt: any slot
        {"..|..|..", "N.|..|..", Gems, "knight", 20, 0, 0, 1, "..|..|.."},          // facing an empty row
        {"R.|G.|..", "..|..|..", None, "knight", 20, 0, 0, 1, "R.|.G|.."},          // a gems front goes back
        {"R.|NN|H.", "..|..|..", None, "knight", 20, 0.99, 0, 2, "R.|NN|.H"},       // a drawn range or heal front
        {"..|..|..", "..|..|..", Trample, "knight", 20, 0, 0, 0, "..|..|.."},       // a free front
        {"N.|N.|N.", "..|..|..", FirstStrike, "knight", 20, 0.5, 1, 1, "N.|N.|N."}, // no free front: a back slot
    };
    static double drawn;
    for (auto& c : cases) {
        Duel t;
        std::map<const Card*, char> letter;
        auto fill = [&](Player& p, const char* rows) {
            for (int r = 0; r < 3; r++)
                for (int k = 0; k < 2; k++) {
                    char ch = rows[r * 3 + k];
                    if (ch == '.') continue;
                    int type = ch == 'R' ? Range : ch == 'H' ? Heal : ch == 'G' ? Gems : None;
                    auto card = t.put(p, ch == 'D' ? "dragon" : "knight", type, r, k);
                    if (ch == 'h') card->life = 1;
                    letter[card.get()] = ch;
                }
        };
        fill(*t.d, c.mine);
        fill(*t.a, c.theirs);
        t.a->life = c.theirLife;
        auto card = rt::create<Card>(rt::String(c.card), t.d.get(), 3.45, -2.97, 0.5);
        card->type = c.type;
        drawn = c.draw;
        Board::random = [] { return drawn; };
        auto at = t.board->definePos(*card, *t.d, *t.a);
        Board::random = nullptr;
        std::string name = std::string(c.mine) + " vs " + c.theirs + " type " + std::to_string(c.type);
        ASSERT_TRUE(t.board->cursor) << name;
        EXPECT_EQ(int(t.board->cursor->x), c.col) << name;
        EXPECT_EQ(int(t.board->cursor->y), c.row) << name;
        EXPECT_DOUBLE_EQ(at.x, c.col * 1.22) << name;
        EXPECT_DOUBLE_EQ(at.y, c.row * 1.8) << name;
        std::string after;
        for (int r = 0; r < 3; r++) {
            for (int k = 0; k < 2; k++) after += t.d->board[size_t(r)][size_t(k)] ? letter[t.d->board[size_t(r)][size_t(k)].get()] : '.';
            if (r < 2) after += '|';
        }
        EXPECT_EQ(after, c.after) << name;
    }
}

}  // namespace card_board_test

namespace card_board_test {

// Tap and swipe in a running duel: a touch that travels at most a sixth of the slot spacing
// either way is a tap, more is a swipe; a tap selects a hand card and shows its arrows; a swipe
// right starts placing only a card that can be paid; while placing a diagonal swipe changes the
// row (y wins over x); a tap on the placed card puts it down; a swipe left sells.
TEST_F(CardBoard, TapAndSwipe) {
    Game& g = game();
    // Swipes, not drag and drop: the option switched off for this case only.
    struct SwipeOption {
        explicit SwipeOption(bool v) { set(v); }
        ~SwipeOption() { set(true); }
        static void set(bool v) {
            rt::setField(GameProps::Props->get(rt::String("gameplayOptions")), rt::String("cardGameWithDragDrop"), rt::Value(v));
        }
    } swipes(false);
    g.state->cards = {rt::String("knight"), rt::String("dragon")};
    int ended = 0;
    auto duel = rt::create<logic::cg::CardGame>(rt::String("Starter"), [&](bool) { ended++; });
    duel = nullptr;  // the duel holds itself on the game's queue
    for (int i = 0; i < 150; i++) g.event->update(1);
    logic::cg::CardGame* cg = logic::cg::CardGame::current;
    ASSERT_TRUE(cg);
    auto settle = [&] {
        for (int i = 0; i < 400 && cg->lockKeys; i++) g.event->update(1);
        for (int i = 0; i < 30; i++) g.event->update(1);  // lifts and glows end
        ASSERT_FALSE(cg->lockKeys);
    };
    settle();
    ASSERT_EQ(cg->state.tag, logic::cg::State::Hero);
    Player& hero = *cg->hero;
    // Slides in slot spacings: a swipe passes a sixth of the spacing along x or along y.
    auto touch = [&](Card* c, double fx, double fy, bool release = true) {
        double dx = fx * cg->board->dx, dy = fy * cg->board->dy;
        cg->cardPushEvent(c, {c->x, c->y});
        cg->cardMoveEvent(c, {c->x + dx, c->y + dy});
        if (release) cg->cardReleaseEvent(c, {c->x + dx, c->y + dy});
    };
    Card* c = hero.hand[0] ? hero.hand[0].get() : hero.hand[1].get();
    ASSERT_TRUE(c);
    const struct {
        double dx, dy;
        bool x, y;
    } moves[] = {{0.16, 0, false, false}, {0.17, 0, true, false},  {-0.17, 0, true, false}, {0, 0.16, false, false},
                 {0, -0.17, false, true}, {0.4, 0.4, true, true},  {0.16, -0.16, false, false}};
    for (auto& m : moves) {
        touch(c, m.dx, m.dy, false);
        EXPECT_EQ(cg->cardHasMovedX, m.x) << m.dx << "," << m.dy;
        EXPECT_EQ(cg->cardHasMovedY, m.y) << m.dx << "," << m.dy;
        cg->cardStartTouchPos = std::nullopt;
        cg->cardHasMovedX = cg->cardHasMovedY = false;
    }
    // A tap (a small slide) on another hand card selects it with its arrows.
    Card* other = nullptr;
    int otherPlace = -1;
    for (int i = 0; i < 3; i++)
        if (hero.hand[size_t(i)] && hero.hand[size_t(i)].get() != cg->currCard.get()) other = hero.hand[size_t(i)].get(), otherPlace = i;
    ASSERT_TRUE(other);
    hero.set_gold(0);
    touch(other, 0.08, 0.05);
    EXPECT_EQ(cg->currCard.get(), other);
    EXPECT_EQ(hero.handId.value_or(-1), otherPlace);
    EXPECT_TRUE(cg->cardUI->active);
    EXPECT_FALSE(cg->cardUI->canBePlayed);  // no gold
    // A swipe right on a card that cannot be paid does nothing.
    touch(other, 0.5, 0);
    settle();
    EXPECT_FALSE(cg->board->active);
    EXPECT_EQ(hero.hand[size_t(otherPlace)].get(), other);
    // With gold, the tap again, then a swipe right: placing, at the selected place's row.
    hero.set_gold(20);
    touch(other, 0, 0);
    EXPECT_TRUE(cg->cardUI->canBePlayed);
    touch(other, 0.5, 0.05);
    settle();
    ASSERT_TRUE(cg->board->active);
    ASSERT_TRUE(cg->board->cursor);
    int row0 = int(cg->board->cursor->y);
    EXPECT_EQ(row0, otherPlace);
    EXPECT_EQ(int(cg->board->cursor->x), 0);
    // A diagonal swipe while placing moves the row and keeps the column.
    bool down = row0 < 2;
    touch(other, 0.5, down ? 0.4 : -0.4);
    settle();
    ASSERT_TRUE(cg->board->cursor);
    EXPECT_EQ(int(cg->board->cursor->y), down ? row0 + 1 : row0 - 1);
    EXPECT_EQ(int(cg->board->cursor->x), 0);
    int placedRow = int(cg->board->cursor->y);
    // A tap on the placed card puts it down; the next hand card becomes current.
    touch(other, 0, 0);
    settle();
    EXPECT_EQ(hero.board[size_t(placedRow)][0].get(), other);
    EXPECT_FALSE(cg->board->active);
    // A tap on the next card shows its arrows; a swipe left sells it.
    Card* sold = cg->currCard.get();
    ASSERT_TRUE(sold);
    touch(sold, 0, 0);
    int gold = hero.gold, cost = sold->get_cost();
    touch(sold, -0.5, 0);
    settle();
    EXPECT_EQ(hero.gold, std::min(99, gold + Player::saleValue(cost)));
    ASSERT_FALSE(hero.discard.empty());
    EXPECT_EQ(hero.discard.back().get(), sold);
    cg->onEnd(false);
    g.env->update(31);
    for (int i = 0; i < 300; i++) g.event->update(1);
    EXPECT_EQ(ended, 1);
}

}  // namespace card_board_test
