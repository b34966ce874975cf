// The window puzzles: the pipes' and the mosaic's locks, swaps and win tests, the mirrors' ray (the
// solved board, turns, clipped edge images, rows that do not wrap), and a puzzle solved and one given
// up through the rules service's enigma.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "game/Data.h"
#include "game/Keys.h"
#include "game/WaitEvent.h"
#include "hxd/Math.h"
#include "logic/Logic.h"
#include "hud_fixture.h"
#include "oldgame_fixture.h"
#include "rt/Bytes.h"
#include "ui/SelectMenu.h"
#include "ui/UI.h"
#include "ui/enigma/Enigma06.h"
#include "ui/enigma/Enigma08.h"

namespace swap_puzzles_test {

using rt::String;
using rt::Value;
using ui::enigma::Enigma06;
using ui::enigma::Enigma08;
using ui::enigma::Engineer;
using ui::enigma::Mirror;

class SwapPuzzleTest : public oldgametest::MinigameTest {
protected:
    int reports = 0;
    template <class T>
    rt::Ref<T> make() {
        auto view = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0x808080, 120, 110));
        auto origin = rt::create<rt::Array>();
        origin->items = {Value(8), Value(4)};
        ui::DialogOptions options;
        auto p = rt::create<T>(String("Title#Text"), Value(origin), view, nullptr, options, nullptr, [this] { reports++; });
        p->remove();  // as when its text has been read: the box closes, then comes back for the puzzle
        p->begin();
        return p;
    }
    // One step of the puzzle with these presses.
    void press(ui::enigma::Puzzle& p, bool confirm, double x = 0, double y = 0, bool cancel = false) {
        auto& k = g->keys->pressed;
        k.confirm = confirm, k.xAxis = x, k.yAxis = y, k.cancel = cancel;
        p.update(1);
        k = Keys::Actions();
    }
    // Moves the cursor to a cell and confirms there.
    void at(ui::enigma::Puzzle& p, int cell) {
        p.selected = cell;
        press(p, true);
    }
};

TEST_F(SwapPuzzleTest, PipesShuffleOnlyUnlockedCellsAndLockedTilesNeverSelect) {
    auto l = Engineer::pipesLayout();
    for (int seed = 0; seed < 20; seed++) {
        hxd::Math::seedRandom(uint64_t(seed) + 11);
        auto p = make<Engineer>();
        EXPECT_EQ(p->pipes.size(), 25u);
        std::multiset<int> shown, target(l.ids.begin(), l.ids.end());
        for (size_t c = 0; c < 25; c++) {
            shown.insert(p->pipes[c]->id);
            if (l.locked[c]) { EXPECT_EQ(p->pipes[c]->id, l.ids[c]) << c; }
            EXPECT_EQ(bool(p->pipes[c]->square), l.locked[c]);
            EXPECT_EQ(p->pipes[c]->get_x(), 8 + 16 * (c % 5));
        }
        EXPECT_EQ(shown, target);
        p->remove();
    }
    auto p = make<Engineer>();
    // A locked tile second: nothing, the first stays selected.
    at(*p, 0);
    EXPECT_EQ(p->pressId, 0);
    at(*p, 3);
    EXPECT_FALSE(p->pipes[3]->selected);
    EXPECT_EQ(p->pressId, 0);
    EXPECT_TRUE(p->pipes[0]->selected);
    // The same tile again: unselected, the pair forgotten.
    at(*p, 0);
    EXPECT_FALSE(p->pipes[0]->selected);
    EXPECT_FALSE(p->pressId);
    // A swap exchanges the images, not the tiles.
    int a = p->pipes[1]->id, b = p->pipes[2]->id;
    auto tile1 = p->pipes[1].get();
    at(*p, 1);
    at(*p, 2);
    EXPECT_EQ(p->pipes[1].get(), tile1);
    EXPECT_EQ(p->pipes[1]->id, b);
    EXPECT_EQ(p->pipes[2]->id, a);
    EXPECT_FALSE(p->pipes[1]->selected || p->pipes[2]->selected);
    // The cursor stops at the edges.
    p->selected = 0;
    press(*p, false, -1, -1);
    EXPECT_EQ(p->selected, 0);
    p->selected = 24;
    press(*p, false, 1, 1);
    EXPECT_EQ(p->selected, 24);
    p->remove();
}

TEST_F(SwapPuzzleTest, PipesSolvedBySwapsFlashAndReportThreeSecondsLater) {
    auto p = make<Engineer>();
    auto l = Engineer::pipesLayout();
    // Put every cell right by swaps from the cursor; equal images are interchangeable.
    for (int c = 0; c < 25 && !p->resolved; c++) {
        if (p->pipes[size_t(c)]->id == l.ids[size_t(c)]) continue;
        int from = -1;
        for (int o = c + 1; o < 25 && from < 0; o++)
            if (!l.locked[size_t(o)] && p->pipes[size_t(o)]->id == l.ids[size_t(c)] && p->pipes[size_t(o)]->id != l.ids[size_t(o)]) from = o;
        for (int o = c + 1; o < 25 && from < 0; o++)
            if (!l.locked[size_t(o)] && p->pipes[size_t(o)]->id == l.ids[size_t(c)]) from = o;
        ASSERT_GE(from, 0);
        at(*p, c);
        at(*p, from);
    }
    EXPECT_TRUE(p->resolved);
    EXPECT_FALSE(p->cursor->visible);
    EXPECT_TRUE(p->isResolved());
    frames(170);
    EXPECT_EQ(reports, 0);
    frames(20);
    EXPECT_EQ(reports, 1);
    p->remove();
}

TEST_F(SwapPuzzleTest, MosaicTakesAnyArrangementWithoutRepeats) {
    auto l = Enigma06::mosaicLayout();
    EXPECT_TRUE(Enigma06::latin(l.ids, 4));
    // Colours renamed, or rows reordered, still solve it; a repeat in a column does not.
    std::vector<int32_t> renamed, rows;
    for (int v : l.ids) renamed.push_back((v + 2) % 5);
    for (int r : {2, 0, 3, 1})
        for (int c = 0; c < 4; c++) rows.push_back(l.ids[size_t(4 * r + c)]);
    EXPECT_TRUE(Enigma06::latin(renamed, 4));
    EXPECT_TRUE(Enigma06::latin(rows, 4));
    auto bad = l.ids;
    std::swap(bad[1], bad[2]);  // row 0 stays whole, columns 1 and 2 repeat
    EXPECT_FALSE(Enigma06::latin(bad, 4));
    auto p = make<Enigma06>();
    EXPECT_EQ(p->pipes.size(), 16u);
    EXPECT_EQ(p->tileSize, 24);
    for (size_t c = 0; c < 16; c++) {
        if (l.locked[c]) { EXPECT_EQ(p->pipes[c]->id, l.ids[c]); }
        EXPECT_TRUE(dynamic_cast<ui::enigma::Piece*>(p->pipes[c].get()));
    }
    EXPECT_NEAR(p->pipes[0]->square->alpha, 0.5, 1e-12);
    p->remove();
}

// ---- mirrors

namespace {
std::vector<int32_t> cells(const std::vector<std::pair<int32_t, int32_t>>& path) {
    std::vector<int32_t> out;
    for (auto& [c, img] : path) out.push_back(c);
    return out;
}
}  // namespace

TEST_F(SwapPuzzleTest, MirrorsRayOverTheSolvedBoardAndItsEdges) {
    auto kinds = [](std::map<int, int> m) { return [m](int32_t c) { auto it = m.find(c); return it == m.end() ? -1 : it->second; }; };
    auto solvedBoard = kinds({{0, 0}, {23, 0}, {33, 0}, {3, 1}, {21, 1}, {30, 1}});
    auto path = Enigma08::trace(18, solvedBoard);
    EXPECT_EQ(cells(path), (std::vector<int32_t>{18, 19, 20, 21, 27, 33, 32, 31, 30, 24, 18, 12, 6, 0, 1, 2, 3, 9, 15, 21, 22, 23, 17, 11, 5}));
    EXPECT_EQ(path.back().second, 5);   // leaves upwards
    EXPECT_EQ(path[3].second, 9);       // 21: from the left, down
    EXPECT_EQ(path[5].second, 6);       // 33: from above, to the left
    EXPECT_EQ(path[13].second, 8);      // 0: from below, to the right
    // No mirror: the ray stops at the right edge, not on the next row.
    path = Enigma08::trace(18, kinds({}));
    EXPECT_EQ(cells(path), (std::vector<int32_t>{18, 19, 20, 21, 22, 23}));
    // A mirror on the entry cell turns the ray at once.
    path = Enigma08::trace(18, kinds({{18, 0}}));
    EXPECT_EQ(cells(path), (std::vector<int32_t>{18, 12, 6, 0}));
    EXPECT_EQ(path[0].second, 6);
    path = Enigma08::trace(18, kinds({{18, 1}, {30, 1}}));
    EXPECT_EQ(cells(path), (std::vector<int32_t>{18, 24, 30, 31, 32, 33, 34, 35}));
    EXPECT_EQ(path[2].second, 7);  // from above, to the right
    path = Enigma08::trace(18, kinds({{18, 1}, {30, 0}}));
    EXPECT_EQ(cells(path), (std::vector<int32_t>{18, 24, 30}));  // out to the left: it ends there
    EXPECT_EQ(path.back().second, 6);
    // Edge images are clipped: the right column's horizontal ones, the bottom row's vertical ones.
    struct Clip {
        int cell, image, w, h;
    } clips[] = {{23, 4, 15, 16}, {5, 7, 15, 16}, {35, 8, 15, 16}, {30, 5, 16, 15}, {31, 6, 16, 15}, {32, 8, 16, 16}, {20, 4, 16, 16}, {33, 9, 16, 15}};
    for (auto& c : clips) EXPECT_EQ(Enigma08::drawnSize(c.cell, c.image), (std::pair<int32_t, int32_t>{c.w, c.h})) << c.cell << "/" << c.image;
}

TEST_F(SwapPuzzleTest, MirrorsMovePickUpSwapAndSolve) {
    hxd::Math::seedRandom(5);
    auto p = make<Enigma08>();
    for (int c : Enigma08::GEM_CELLS) EXPECT_FALSE(p->getMirror(c)) << "a mirror shuffled onto a gem";
    // Confirming on a gem keeps the mirror picked up; on the same mirror puts it down.
    int m0 = p->mirrors[0]->id;
    at(*p, m0);
    EXPECT_TRUE(p->mirrors[0]->selected);
    at(*p, 9);
    EXPECT_TRUE(p->mirrors[0]->selected);
    EXPECT_EQ(p->mirrors[0]->id, m0);
    at(*p, m0);
    EXPECT_FALSE(p->mirrors[0]->selected);
    EXPECT_EQ(p->mirrors[0]->id, m0);
    // Move each mirror to its place in the solved board (first out of the way to free cells).
    const int target[6] = {0, 23, 33, 3, 21, 30};  // mirrors 0-2 are of kind 0, 3-5 of kind 1
    const int parking[6] = {7, 8, 10, 13, 14, 16};
    for (int i = 0; i < 6; i++)
        if (p->mirrors[size_t(i)]->id != parking[i] && !p->getMirror(parking[i])) at(*p, p->mirrors[size_t(i)]->id), at(*p, parking[i]);
    for (int i = 0; i < 6 && !p->resolved; i++)
        if (p->mirrors[size_t(i)]->id != target[i]) at(*p, p->mirrors[size_t(i)]->id), at(*p, target[i]);  // a move or a swap
    EXPECT_TRUE(p->isResolved());
    EXPECT_TRUE(p->resolved);
    EXPECT_FALSE(p->cursor->visible);
    EXPECT_EQ(p->rays.back()->x, 8 + 16 * 5);  // the last beam in cell 5
    EXPECT_EQ(p->rays.back()->y, 4);
    frames(190);
    EXPECT_EQ(reports, 1);
    p->remove();
}

// ---- through the rules service

class EnigmaWindowsTest : public SwapPuzzleTest {
protected:
    void SetUp() override {
        SwapPuzzleTest::SetUp();
        std::string db = R"({"sheets":[{"name":"enigma","columns":[{"name":"id","typeStr":"0"}],"lines":[
            {"id":"engineer","index":4,"title":"Pipes","desc":"Join them.","choices":[20,30]},
            {"id":"optic","index":7,"title":"Mirrors","desc":"Light the gems.","choices":[12,10]},
            {"id":"peintura","index":5,"title":"Mosaic","desc":"No colour twice.","choices":[24,6]}]}
          ],"customTypes":[],"compress":false})";
        Data::enigma = rt::create<cdb::IndexId>(cdb::Parser::parseUtf8(db), String("enigma"));
        for (const char* p : {"zido01", "zido02", "zido03correct", "zido03incorrect", "zido04correct", "zido04incorrect"})
            files->files[std::string("extra/enigma/") + p + ".png"] = rt::Bytes::of(gametest::flatPng(32, 32, 0x4060A0));
    }
    ui::enigma::Puzzle* puzzle() {
        for (auto& w : g->ui->windows)
            if (auto* p = dynamic_cast<ui::enigma::Puzzle*>(w.get())) return p;
        return nullptr;
    }
    // Frames of the HUD and the queue with a press.
    void tap(bool confirm, bool cancel = false) {
        auto& k = g->keys->pressed;
        k.confirm = confirm, k.cancel = cancel;
        g->event->update(1);
        g->ui->update(1);
        k = Keys::Actions();
    }
    void read(ui::enigma::Puzzle* p) {
        for (int i = 0; i < 60 && !p->start; i++) tap(false), tap(true);
        ASSERT_TRUE(p->start);
    }
};

TEST_F(EnigmaWindowsTest, PipesSolvedByKeysReportTrueAndMirrorsGivenUpReportFalse) {
    std::vector<int> results;
    g->logic->enigma(nullptr, String("engineer"), [&results](bool ok) { results.push_back(ok ? 1 : 0); });
    auto* p = dynamic_cast<Engineer*>(puzzle());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->text.utf8(), "N 05 - Pipes#Join them.");
    EXPECT_EQ(p->ox, 20);
    EXPECT_FALSE(p->start);
    read(p);
    EXPECT_FALSE(p->isRemoved());
    // Solve it: the same swaps as by hand, made of cursor keys and confirm.
    auto l = Engineer::pipesLayout();
    auto go = [&](int cell) {
        while (p->selected % 5 < cell % 5) press(*p, false, 1);
        while (p->selected % 5 > cell % 5) press(*p, false, -1);
        while (p->selected / 5 < cell / 5) press(*p, false, 0, 1);
        while (p->selected / 5 > cell / 5) press(*p, false, 0, -1);
        press(*p, true);
    };
    for (int c = 0; c < 25 && !p->resolved; c++) {
        if (p->pipes[size_t(c)]->id == l.ids[size_t(c)]) continue;
        int from = -1;
        for (int o = c + 1; o < 25 && from < 0; o++)
            if (!l.locked[size_t(o)] && p->pipes[size_t(o)]->id == l.ids[size_t(c)]) from = o;
        go(c), go(from);
    }
    ASSERT_TRUE(p->resolved);
    for (int i = 0; i < 1500 && results.empty(); i++) frame(1);
    EXPECT_EQ(results, std::vector<int>{1});
    // The mirrors, given up: cancel asks, yes reports false.
    g->logic->enigma(nullptr, String("optic"), [&results](bool ok) { results.push_back(ok ? 1 : 0); });
    auto* m = dynamic_cast<Enigma08*>(puzzle());
    ASSERT_TRUE(m);
    if (m->resolved) GTEST_SKIP() << "the shuffle solved the board";
    read(m);
    tap(false, true);
    EXPECT_FALSE(m->start);
    ui::SelectMenu* list = nullptr;
    for (int i = 0; i < 60 && !list; i++) {
        tap(false), tap(true);
        for (auto& w : g->ui->windows)
            if (auto* s = dynamic_cast<ui::SelectMenu*>(w.get())) list = s;
    }
    ASSERT_TRUE(list);
    for (int i = 0; i < 30; i++) frame(1);  // the list's cool-down
    tap(true);  // "yes", the first line
    for (int i = 0; i < 1500 && results.size() < 2; i++) frame(1);
    EXPECT_EQ(results, (std::vector<int>{1, 0}));
}

}  // namespace swap_puzzles_test
