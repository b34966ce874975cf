// The card-picking game: the deal, the rearrangements `canWin` makes over many seeded pick
// sequences, the loss that two picks in one frame cannot dodge, and whole games through the queue
// to the window's end with the pairs found.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "game/WaitEvent.h"
#include "hxd/Math.h"
#include "oldgame_fixture.h"
#include "ui/CapitalGame.h"
#include "ui/UI.h"

namespace capital_game_test {

class CapitalGameTest : public oldgametest::MinigameTest {
protected:
    // A pick whose card turns over at once (its animation left aside): the rules alone.
    static void pickNow(ui::CapitalGame& w, int i) {
        size_t before = w.played.size();
        w.play(i);
        if (w.played.size() > before) {
            auto& c = *w.played.back();
            c.lock = false, c.hide = false;
        }
    }
    // The turn's judgement without its delays: the odd card loses, a pair stays up, others turn back.
    // Returns false when the game is lost.
    static bool judgeNow(ui::CapitalGame& w) {
        for (auto& c : w.played)
            if (c->id == 0) return false;
        if (w.played.size() == 2 && w.played[0]->id != w.played[1]->id)
            for (auto& c : w.played) c->hide = true;
        w.played.clear();
        return true;
    }
    static int pairsUp(const ui::CapitalGame& w) {
        int up = 0;
        for (auto& c : w.board) up += c->hide || c->id == 0 ? 0 : 1;
        return up / 2;
    }
};

TEST_F(CapitalGameTest, DealsFourPairsAndAnOddCardOnAGrid) {
    auto w = rt::create<ui::CapitalGame>(true);
    std::map<int, int> count;
    for (auto& c : w->board) count[c->id]++;
    EXPECT_EQ(count, (std::map<int, int>{{0, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}));
    EXPECT_EQ(w->board[0]->get_x(), 29);
    EXPECT_EQ(w->board[4]->get_x(), 80);
    EXPECT_EQ(w->board[8]->get_y(), 131);
    EXPECT_EQ(w->selected, 4);
    EXPECT_TRUE(w->canWin);
    w->remove();
}

// A player who picks unseen cards at random and takes pairs it remembers, over many seeds: with
// `canWin` the odd card is turned only as the last unseen card; without it, the first two picks are
// safe and four pairs are never found.
TEST_F(CapitalGameTest, CanWinDecidesOverManySeededGames) {
    for (bool canWin : {true, false}) {
        int wins = 0, losses = 0;
        for (uint64_t seed = 1; seed <= 300; seed++) {
            hxd::Math::seedRandom(seed * 7919 + (canWin ? 1 : 0));
            auto w = rt::create<ui::CapitalGame>(canWin);
            std::map<int, int> known;  // card index -> the identity it showed
            auto down = [&](int i) { return w->board[size_t(i)]->hide; };
            auto randomOf = [](const std::vector<int>& v) { return v[size_t(hxd::Math::random() * double(v.size()))]; };
            // An unseen card other than `not1`, else a face-down card not known to be odd.
            auto blind = [&](int not1) {
                std::vector<int> u, d;
                for (int i = 0; i < 9; i++) {
                    if (i == not1 || !down(i)) continue;
                    if (!w->board[size_t(i)]->seen) u.push_back(i);
                    else if (known[i] != 0) d.push_back(i);
                }
                return !u.empty() ? randomOf(u) : d.empty() ? -1 : randomOf(d);
            };
            int picks = 0;
            bool lost = false;
            for (int turn = 0; turn < 30 && pairsUp(*w) < 4 && !lost; turn++) {
                int first = -1, second = -1;
                for (auto& [i, id] : known)
                    for (auto& [j, id2] : known)
                        if (first < 0 && i < j && id == id2 && id != 0 && down(i) && down(j)) first = i, second = j;
                for (int k = 0; k < 2 && !lost; k++) {
                    int i = k == 0 ? first : second;
                    if (i < 0 && k == 0) i = first = blind(-1);
                    if (i < 0 && k == 1) {
                        int want = w->board[size_t(first)]->id;
                        for (auto& [j, id] : known)
                            if (j != first && id == want && down(j)) i = j;
                        if (i < 0) i = blind(first);
                    }
                    ASSERT_GE(i, 0) << "seed " << seed;
                    int seenBefore = w->getSeenCard();
                    pickNow(*w, i);
                    picks++;
                    int id = w->board[size_t(i)]->id;
                    known[i] = id;
                    if (id == 0) {
                        if (canWin) EXPECT_EQ(seenBefore, 8) << "seed " << seed << ": the odd card with cards unseen";
                        else EXPECT_GE(picks, 3) << "seed " << seed << ": the odd card on one of the first two picks";
                        lost = true;
                    }
                }
                if (!lost) lost = !judgeNow(*w);
            }
            if (lost) losses++;
            else if (pairsUp(*w) == 4) wins++;
            if (!canWin && pairsUp(*w) == 4) {
                std::string why;
                for (auto& c : w->board) why += std::to_string(c->id) + (c->seen ? "s " : " ");
                ADD_FAILURE() << "seed " << seed << ": four pairs; " << why << " seen " << w->getSeenCard();
            }
            w->remove();
        }
        if (canWin) EXPECT_EQ(wins, 300);  // this player never needs the last unseen card
        else EXPECT_EQ(losses, 300);
    }
}

TEST_F(CapitalGameTest, ASeenCardKeepsItsIdentityAndTwoPicksInOneFrameStillLose) {
    auto w = rt::create<ui::CapitalGame>(false);
    // Three picks make three cards seen; the odd card is then no longer protected.
    pickNow(*w, 0), pickNow(*w, 1);
    int id0 = w->board[0]->id, id1 = w->board[1]->id;
    judgeNow(*w);
    pickNow(*w, 0);
    EXPECT_EQ(w->board[0]->id, id0);
    w->played.clear();
    for (auto& c : w->board) c->hide = true;
    EXPECT_EQ(w->board[1]->id, id1);
    // Two picks in one frame, the odd card first: the turn is lost, not judged as a mismatch.
    int odd = -1, other = -1;
    for (int i = 0; i < 9; i++) {
        if (w->board[size_t(i)]->id == 0) odd = i;
        else if (other < 0 && i > 1) other = i;
    }
    ASSERT_GE(odd, 0);
    w->play(odd);
    w->play(other);
    w->play(0);  // a third card is never taken
    EXPECT_EQ(w->played.size(), 2u);
    EXPECT_EQ(w->played[0]->id, 0);
    w->update(1);
    EXPECT_TRUE(w->gameOver);
    EXPECT_TRUE(w->lock);
    w->remove();
}

TEST_F(CapitalGameTest, WholeGamesThroughTheQueueEndWithThePairs) {
    {  // the pictures and sounds the game loads go to the loader's cache first
        auto warm = rt::create<ui::CapitalGame>(true);
        warm->gameLost(*warm->board[0]);
        frames(10);
        warm->remove();
        frames(2);
    }
    size_t objects = rt::Object::liveObjects();
    size_t queued = g->event->updateList.size();
    // Won: pick every pair by identity, waiting for each turn's judgement.
    {
        int result = -1;
        auto w = rt::create<ui::CapitalGame>(true);
        w->onEnd = [&result, raw = w.get()] { result = raw->win; };
        for (int id = 1; id <= 4; id++) {
            std::vector<int> at;
            for (int i = 0; i < 9; i++)
                if (w->board[size_t(i)]->id == id) at.push_back(i);
            w->play(at[0]);
            w->play(at[1]);
            for (int f = 0; f < 200 && (w->lock || !w->played.empty()) && result < 0; f++) frames(1);
        }
        for (int f = 0; f < 200 && result < 0; f++) frames(1);
        EXPECT_EQ(result, 4);
        EXPECT_TRUE(w->isRemoved());
    }
    // Lost: the odd card as a first pick after two seen cards, with canWin false.
    {
        int result = -1;
        auto w = rt::create<ui::CapitalGame>(false);
        w->onEnd = [&result, raw = w.get()] { result = raw->win; };
        int a = -1, b = -1;
        for (int i = 0; i < 9 && b < 0; i++)
            for (int j = i + 1; j < 9 && b < 0; j++)
                if (w->board[size_t(i)]->id == w->board[size_t(j)]->id && w->board[size_t(i)]->id != 0) a = i, b = j;
        w->play(a);
        w->play(b);
        for (int f = 0; f < 200 && (w->lock || !w->played.empty()); f++) frames(1);
        EXPECT_EQ(w->win, 1);
        for (int i = 0; i < 9; i++)
            if (w->board[size_t(i)]->id == 0) w->play(i);
        for (int f = 0; f < 600 && result < 0; f++) frames(1);
        EXPECT_TRUE(w->gameOver);
        EXPECT_EQ(result, 1);
    }
    frames(2);
    EXPECT_LE(g->event->updateList.size(), queued);  // none of the windows' callbacks is left
    EXPECT_LE(rt::Object::liveObjects(), objects);
}

}  // namespace capital_game_test
