// Play-tests of the card duel in the real program: the hero, given the runner's three cards,
// talks to a gambler who plays a weak deck, accepts, and a player's keys (pushed as the duel asks
// for them) play every hand card (or sell it when it cannot be paid) until the gambler's life is
// gone; the gambler's lines and the gift follow, and the level comes back with its period. A
// second run leaves by the quit question and loses.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ent/FighterBase.h"
#include "ent/Npc.h"
#include "game/Sprite.h"
#include "game/Game.h"
#include "game/SceneView.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "logic/cg/CardGame.h"
#include "logic/cg/Card.h"
#include "logic/cg/CardUI.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h2d/col/Bounds.h"
#include "h2d/col/Point.h"
#include "h3d/Camera.h"
#include "h3d/Matrix.h"
#include "h3d/scene/Scene.h"
#include "play/card_pilot.h"
#include "play/harness.h"
#include "play/readme_table.h"
#include "ui/Menu.h"
#include "ui/MenuCards.h"
#include "ui/UI.h"

namespace cardgame_play_test {

using play::Scenario;

namespace {

card_pilot::CardKeys keys;
std::string result = "none";  // how the duel ended, as the driver saw it
bool sawDuel = false;
int turns = 0;

// One frame of the player: keys let go, then the next key the screen asks for.
void drive(bool quit) {
    if (!keys.ready()) return;
    Game& g = *Game::inst;
    auto* cg = logic::cg::CardGame::current;
    if (cg) sawDuel = true;
    if (cg && cg->state.tag == logic::cg::State::Hero && !cg->lockKeys && g.ui->windows.empty()) {
        if (quit) {
            keys.press(SDLK_ESCAPE);
            return;
        }
        keys.playTurn(*cg);
        turns++;
        return;
    }
    // Questions and lines: yes, go on.
    if (!g.ui->windows.empty()) keys.press(SDLK_RETURN);
}

}  // namespace

Scenario duel(bool quit, int frames) {
    Scenario s;
    s.screen(480, 270).frames(frames).atChapter(Step::Labo);
    s.call(5, [] {
        Game& g = *Game::inst;
        result = "none";
        sawDuel = false;
        // The cards the runner's chapter gives.
        for (const char* c : {"bear", "rat", "squirrel"}) g.state->cards.push_back(rt::String(c));
        auto hero = g.hero;
        auto npc = rt::create<ent::Npc>(rt::String("Gambler"), rt::String(), rt::String("mole"), hero->sprite->x + 1, hero->sprite->y);
        npc->heroHit();
    });
    for (int f = 6; f < frames - 2; f++) s.call(f, [quit] { drive(quit); });
    s.watch("duel", [] {
        auto* cg = logic::cg::CardGame::current;
        return std::string(cg ? "on" : "off") + (sawDuel ? " seen" : "");
    });
    s.watch("turn", [] {
        auto* cg = logic::cg::CardGame::current;
        if (!cg || !cg->hero || !cg->ia) return std::string("-");
        return std::to_string(int(cg->state.tag)) + (cg->lockKeys ? " locked" : " free") + " life " + std::to_string(cg->hero->life) +
               ":" + std::to_string(cg->ia->life) + " gold " + std::to_string(cg->hero->gold) + ":" + std::to_string(cg->ia->gold) +
               (cg->board->active ? " placing" : "") + (cg->cardUI->active ? " arrows" : "") + " windows " +
               std::to_string(Game::inst->ui->windows.size());
    });
    s.watch("period", [] {
        auto t = Game::inst->state->currentTime;
        return t ? std::to_string(*t) : std::string("none");
    });
    s.watch("mole", [] { return std::string(Game::inst->logic->hasCard(rt::String("mole")) ? "owned" : "not owned"); });
    return s;
}

TEST(PlayTestCardGame, WinsAWeakDeckByKeys) {
    auto s = duel(false, 2200);
    auto r = play::play(s);
    const auto& d = r.watches.at("duel");
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d.back(), "off seen");
    bool during2 = false;
    for (size_t i = 0; i < d.size(); i++)
        if (d[i].rfind("on", 0) == 0 && r.watches.at("period")[i] == "2") during2 = true;
    EXPECT_TRUE(during2);
    EXPECT_NE(r.watches.at("period").back(), "2");
    EXPECT_EQ(r.watches.at("mole").back(), "owned");
}

namespace {

// The sizes of the 4-connected blobs of near-white pixels in [x0, x1) x [y0, y1), largest first:
// a digit of the board drawn whole is one blob; one broken into its segments is several.
std::vector<int> whiteBlobs(const play::Report::Picture& p, int x0, int y0, int x1, int y1) {
    int w = x1 - x0, h = y1 - y0;
    auto white = [&](int x, int y) {
        uint32_t c = p.at(x0 + x, y0 + y);
        return (c >> 24) >= 200 && ((c >> 16) & 255) >= 200 && ((c >> 8) & 255) >= 200;
    };
    std::vector<char> seen(size_t(w * h), 0);
    std::vector<int> blobs;
    for (int i = 0; i < w * h; i++) {
        if (seen[size_t(i)] || !white(i % w, i / w)) continue;
        int n = 0;
        std::vector<int> todo{i};
        seen[size_t(i)] = 1;
        while (!todo.empty()) {
            int k = todo.back(), x = k % w, y = k / w;
            todo.pop_back();
            n++;
            const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
            for (auto& q : next)
                if (q[0] >= 0 && q[0] < w && q[1] >= 0 && q[1] < h && !seen[size_t(q[1] * w + q[0])] && white(q[0], q[1])) {
                    seen[size_t(q[1] * w + q[0])] = 1;
                    todo.push_back(q[1] * w + q[0]);
                }
        }
        blobs.push_back(n);
    }
    std::sort(blobs.rbegin(), blobs.rend());
    return blobs;
}

// The runs of columns of [x0, x1) x [y0, y1) holding near-white pixels, left to right, as
// [first, last] pairs: a number's digits, one run each.
std::vector<std::pair<int, int>> whiteColumns(const play::Report::Picture& p, int x0, int y0, int x1, int y1) {
    std::vector<std::pair<int, int>> runs;
    bool in = false;
    for (int x = x0; x < x1; x++) {
        bool any = false;
        for (int y = y0; y < y1 && !any; y++) {
            uint32_t c = p.at(x, y);
            any = (c >> 24) >= 200 && ((c >> 16) & 255) >= 200 && ((c >> 8) & 255) >= 200;
        }
        if (any && !in) runs.push_back({x, x});
        if (any) runs.back().second = x;
        in = any;
    }
    return runs;
}

}  // namespace

// The same duel's first turns in pictures, on a screen fit for the README (the whole duel above runs
// on a small one): a card being placed, the battle of the rows, the board after it. The board's
// counters read as whole digits: the hero's life "20" is two white blobs standing as one number
// (the gap between them narrower than a digit), the gambler's life "3" and gold "0" one each
// (digits of separate segments broke into specks at the board's size). In the battle, the damage
// burst on the gambler's side leaves his life and gold, their digits and their icons, whole.
TEST(PlayTestCardGame, TheDuelInPictures) {
    auto s = duel(false, 710);
    s.halfScreen();
    s.watch("burst", [] {
        auto* scene = dynamic_cast<h3d::scene::Scene*>(Game::inst->s3d.get());
        int n = 0;
        if (scene)
            for (auto& c : scene->children)
                if (c && c->getObjectByName(rt::String("FX")) && c->get_visible()) n++;
        return std::to_string(n);
    });
    // The line that says how the hero's turn ends: its text and its plate's box on the window.
    s.watch("tip", [] {
        auto* cg = logic::cg::CardGame::current;
        auto* g = Game::inst.get();
        if (!cg || !cg->turnTip || !cg->turnTip->parent || !g->ui || !g->ui->s2d) return std::string("-");
        // The strip first, the text over it.
        h2d::Text* t = nullptr;
        for (int i = 0; i < cg->turnTip->numChildren() && !t; i++) t = dynamic_cast<h2d::Text*>(cg->turnTip->getChildAt(i).get());
        auto b = cg->turnTip->numChildren() > 0 ? cg->turnTip->getChildAt(0)->getBounds() : cg->turnTip->getBounds();
        int winW = 0, winH = 0;
        if (SDL_Window* w = SDL_GL_GetCurrentWindow()) SDL_GL_GetDrawableSize(w, &winW, &winH);
        double k = g->ui->s2d->width ? double(winW) / g->ui->s2d->width : 1;
        char box[64];
        std::snprintf(box, sizeof box, " | %d %d %d %d", int(b->xMin * k), int(b->yMin * k), int(b->xMax * k), int(b->yMax * k));
        return (t ? t->text.utf8() : std::string("?")) + box;
    });
    s.screenshot(225, "placing").screenshot(372, "battle").screenshot(700, "board");
    auto r = play::play(s);
    ASSERT_EQ(r.pictures.size(), 3u) << r.text();
    // The hero's turn says on the screen how it ends, on a strip inside the window in the band above
    // the board; the battle and the computer's turn show no such line.
    {
        const auto& tip = r.watches.at("tip");
        EXPECT_EQ(tip[225].substr(0, tip[225].find(" | ")), "Your turn ends once your hand is empty.");
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_EQ(std::sscanf(tip[225].c_str() + tip[225].find(" | ") + 3, "%d %d %d %d", &x0, &y0, &x1, &y1), 4) << tip[225];
        EXPECT_TRUE(x0 >= 0 && y0 >= 0 && x1 <= 960 && y1 <= 3 * logic::cg::CardGame::TIP_HEIGHT) << tip[225];
        EXPECT_EQ(tip[372], "-");
        // Its letters in the parchment's colour on the strip.
        int ink = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) ink += play::near(r.pictures[0].at(x, y), 0xF4E6C4FF, 24);
        EXPECT_GT(ink, 100) << "the tip's letters";
        // README says it too, in the card duel's row of its styles table.
        std::string problem;
        auto rows = play::readmeTable(4, [](const std::vector<std::string>& c) { return c[0] == "style"; }, problem);
        std::string row;
        for (auto& c : rows)
            if (c[0] == "card duel") row = c[3];
        EXPECT_NE(row.find("the turn ends only once every card of the hand is played or sold"), std::string::npos) << problem << row;
    }
    EXPECT_EQ(r.pictures[0].width, 960);
    const auto& t = r.watches.at("turn");
    for (int f : {225, 372, 700}) std::printf("%d %s\n", f, t[size_t(f)].c_str());
    EXPECT_NE(t[225].find("placing"), std::string::npos) << t[225];
    EXPECT_EQ(r.watches.at("duel")[700], "on seen");
    EXPECT_EQ(r.watches.at("burst")[372], "1") << "the damage burst in the battle's picture";
    struct Counter {
        const char* what;
        int x0, y0, x1, y1;
        size_t digits;
    };
    const Counter hero{"the hero's life", 385, 25, 465, 62, 2};
    for (size_t k : {size_t(0), size_t(1)}) {
        const auto& p = r.pictures[k];
        SCOPED_TRACE(p.label);
        for (const Counter& c : {hero, Counter{"the gambler's life", 505, 25, 585, 62, 1}, Counter{"the gambler's gold", 505, 66, 585, 106, 1}}) {
            auto blobs = whiteBlobs(p, c.x0, c.y0, c.x1, c.y1);
            ASSERT_EQ(blobs.size(), c.digits) << c.what << ": " << ::testing::PrintToString(blobs);
            EXPECT_GE(blobs.back(), 100) << c.what;
        }
        // Each side's heart and coin by its plates, whole: the burst stands clear of them (it
        // covered the gambler's, drawn at its place on the table).
        for (int x : {467, 503}) {
            int heart = 0, coin = 0;
            for (int y = 35; y < 52; y++)
                for (int i = x - 8; i < x + 8; i++) heart += play::near(p.at(i, y), 0xFF3B3BFF, 40);
            for (int y = 78; y < 95; y++)
                for (int i = x - 8; i < x + 8; i++) coin += play::near(p.at(i, y), 0xFFFF44FF, 40);
            EXPECT_GT(heart, 40) << "the heart at x " << x;
            EXPECT_GT(coin, 40) << "the coin at x " << x;
        }
        auto runs = whiteColumns(p, hero.x0, hero.y0, hero.x1, hero.y1);
        ASSERT_EQ(runs.size(), 2u) << ::testing::PrintToString(runs);
        int gap = runs[1].first - runs[0].second - 1;
        int narrower = std::min(runs[0].second - runs[0].first, runs[1].second - runs[1].first) + 1;
        EXPECT_LT(gap, narrower) << "\"20\" drawn as two numbers: " << ::testing::PrintToString(runs);
    }
}

TEST(PlayTestCardGame, LeavesByTheQuitQuestion) {
    auto r = play::play(duel(true, 900));
    const auto& d = r.watches.at("duel");
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d.back(), "off seen");
    EXPECT_EQ(r.watches.at("mole").back(), "not owned");
    EXPECT_NE(r.watches.at("period").back(), "2");
}

}  // namespace cardgame_play_test

namespace cardgame_play_test {

namespace {

// The card page of the pause menu: "-" when not shown, else its line, its count and whether a
// card is open.
std::string cardPage() {
    auto& hud = *Game::inst->ui;
    auto* m = hud.pause ? dynamic_cast<ui::Menu*>(hud.pause->win.get()) : nullptr;
    auto* p = m ? dynamic_cast<ui::MenuCards*>(m->win.get()) : nullptr;
    if (!p) return "-";
    return std::to_string(p->curPos) + "/" + std::to_string(p->cardCount) + (p->showCard ? " open" : "");
}

void key(Scenario& s, int frame, int32_t sym) { s.keyDown(frame, sym).keyUp(frame + 1, sym); }

// The card page's list: its scroll offset and where its window of lines starts on the screen.
std::string cardList() {
    auto& hud = *Game::inst->ui;
    auto* m = hud.pause ? dynamic_cast<ui::Menu*>(hud.pause->win.get()) : nullptr;
    auto* p = m ? dynamic_cast<ui::MenuCards*>(m->win.get()) : nullptr;
    if (!p) return "-";
    auto at = p->cont->localToGlobal();
    return std::to_string(int(p->scroll->y)) + " " + std::to_string(int(at->x)) + " " + std::to_string(int(at->y) + ui::MenuCards::VIEW_Y);
}

// Whether the window shows seven whole lines: right of the labels, each line's band (stripe,
// plain or highlight) fills its 16 pixels and differs from the next one's; a list resting part-way
// through a line would change colour inside a band.
bool wholeLines(const play::Report::Picture& pic, int x, int top) {
    const int cx = x + 200, R = ui::MenuCards::ROW;
    for (int n = 0; n < 7; n++) {
        uint32_t c = pic.at(cx, top + n * R);
        for (int dy = 1; dy < R; dy++)
            if (pic.at(cx, top + n * R + dy) != c) return false;
        if (n < 6 && pic.at(cx, top + (n + 1) * R) == c) return false;
    }
    return true;
}

}  // namespace

TEST(PlayTestCardGame, ThePauseMenusCardPageOpensAnOwnedCard) {
    Scenario s;
    s.screen(480, 270).frames(270);
    s.call(5, [] {
        auto& st = *Game::inst->state;
        st.cards = {rt::String("owl"), rt::String("dragon")};
        st.menu = 0;
    });
    key(s, 10, SDLK_p);
    key(s, 16, SDLK_RIGHT);
    key(s, 22, SDLK_RIGHT);   // the card page
    key(s, 60, SDLK_RETURN);  // the owl, the first card owned: its view
    key(s, 90, SDLK_RETURN);  // closed
    key(s, 100, SDLK_DOWN);   // the wolf, not owned: nothing opens
    key(s, 110, SDLK_RETURN);
    // Held down to the end of the list, then left to come to rest.
    s.keyDown(150, SDLK_DOWN).keyUp(210, SDLK_DOWN);
    s.screenshot(55, "list").screenshot(85, "owl").screenshot(148, "middle").screenshot(265, "end");
    s.watch("page", cardPage);
    s.watch("list", cardList);
    auto r = play::play(s);
    auto& p = r.watches.at("page");
    ASSERT_EQ(p.size(), 270u);
    EXPECT_EQ(p[55], "4/14");  // the owl's line, of the sample's 14 cards
    EXPECT_EQ(p[85], "4/14 open");
    EXPECT_EQ(p[95], "4/14");
    EXPECT_EQ(p[130], "5/14");
    EXPECT_EQ(p[265], "13/14");
    // At rest the list stands on whole lines, the selected one centred or the list's end at the
    // window's edge: no line is cut at the top or the bottom.
    auto& l = r.watches.at("list");
    EXPECT_EQ(l[55].substr(0, 4), "-16 ");
    EXPECT_EQ(l[148].substr(0, 4), "-32 ");
    EXPECT_EQ(l[265].substr(0, 5), "-112 ");
    ASSERT_EQ(r.pictures.size(), 4u);
    for (int k : {0, 2, 3}) {
        auto& pic = r.pictures[size_t(k)];
        int x = 0, top = 0;
        ASSERT_EQ(std::sscanf(l[size_t(pic.frame)].c_str(), "%*d %d %d", &x, &top), 2);
        EXPECT_TRUE(wholeLines(pic, x, top)) << pic.label;
    }
}

}  // namespace cardgame_play_test

namespace cardgame_play_test {

namespace {

// Where a point of the board lies on the window, in 0..1 each way.
std::pair<float, float> onWindow(double x, double y, double z) {
    auto* s = dynamic_cast<h3d::scene::Scene*>(Game::inst->s3d.get());
    const h3d::Matrix& m = *s->camera->m;
    double px = x * m._11 + y * m._21 + z * m._31 + m._41;
    double py = x * m._12 + y * m._22 + z * m._32 + m._42;
    double pw = x * m._14 + y * m._24 + z * m._34 + m._44;
    return {float((px / pw + 1) * 0.5), float((1 - py / pw) * 0.5)};
}

void finger(uint32_t type, std::pair<float, float> at) { play::pushFinger(type, at.first, at.second, 7); }

// The finger's player: a tap on a hand card it can pay (when it is not the selected one), then
// that card dragged to the front of the first free row and let go.
struct Dragger {
    int phase = 0, step = 0, wait = 0;
    rt::Ref<logic::cg::Card> card;
    double fromX = 0, fromY = 0, toX = 0, toY = 0;
    int placed = 0;
};
Dragger dragger;

void dragDrive() {
    auto& d = dragger;
    if (d.wait > 0) {
        d.wait--;
        return;
    }
    auto* cg = logic::cg::CardGame::current;
    if (!cg || cg->state.tag != logic::cg::State::Hero || cg->lockKeys || !Game::inst->ui->windows.empty()) {
        if (d.phase != 3) d.phase = 0;
        return;
    }
    switch (d.phase) {
    case 0: {
        d.card = nullptr;
        for (auto& c : cg->hero->hand)
            if (c && cg->hero->canPlay(*c)) d.card = c;
        int row = -1;
        for (int r = 0; r < 3 && row < 0; r++)
            if (!cg->hero->board[size_t(r)][0]) row = r;
        if (!d.card || row < 0) return;
        d.fromX = d.card->x, d.fromY = d.card->y;
        d.toX = logic::cg::CardGame::BOARD_POS_L.x, d.toY = logic::cg::CardGame::BOARD_POS_L.y + row * 1.8;
        if (d.card != cg->currCard) {
            finger(SDL_FINGERDOWN, onWindow(d.fromX, d.fromY, 0.2));
            d.phase = 1;
        } else {
            d.phase = 2;
        }
        return;
    }
    case 1:
        finger(SDL_FINGERUP, onWindow(d.fromX, d.fromY, 0.2));
        d.phase = 2;
        d.wait = 20;
        return;
    case 2:
        finger(SDL_FINGERDOWN, onWindow(d.card->x, d.card->y, d.card->get_z()));
        d.phase = 3;
        d.step = 0;
        d.wait = 3;
        return;
    case 3: {
        double t = std::min(1.0, ++d.step / 40.0);
        auto at = onWindow(d.fromX + t * (d.toX - d.fromX), d.fromY + t * (d.toY - d.fromY), 0.1);
        if (d.step <= 50) {
            finger(SDL_FINGERMOTION, at);
        } else {
            finger(SDL_FINGERUP, at);
            d.placed++;
            d.phase = 0;
            d.wait = 30;
        }
        return;
    }
    }
}

}  // namespace

TEST(PlayTestCardGame, DragsACardOntoTheBoardWithAFinger) {
    Scenario s;
    s.screen(480, 270).frames(700).atChapter(Step::Labo);
    s.call(5, [] {
        Game& g = *Game::inst;
        for (const char* c : {"rat", "squirrel", "rat"}) g.state->cards.push_back(rt::String(c));
        auto hero = g.hero;
        rt::create<ent::Npc>(rt::String("Gambler"), rt::String(), rt::String("mole"), hero->sprite->x + 1, hero->sprite->y)->heroHit();
    });
    for (int f = 6; f < 60; f++) s.call(f, [] { drive(false); });  // the question: yes
    for (int f = 60; f < 698; f++) s.call(f, dragDrive);
    s.screenshot(300, "dragged");
    s.watch("board", [] {
        auto* cg = logic::cg::CardGame::current;
        if (!cg || !cg->hero) return std::string("-");
        int n = 0;
        for (auto& row : cg->hero->board)
            for (auto& c : row) n += c ? 1 : 0;
        return std::to_string(n) + " on the board, gold " + std::to_string(cg->hero->gold) + ", drags " + std::to_string(dragger.placed);
    });
    auto r = play::play(s);
    auto& b = r.watches.at("board");
    ASSERT_FALSE(b.empty());
    bool placed = false;
    for (auto& w : b) placed = placed || w.rfind("1 on the board", 0) == 0 || w.rfind("2 on the board", 0) == 0;
    EXPECT_TRUE(placed) << r.text();
}

}  // namespace cardgame_play_test

namespace cardgame_play_test {

namespace {

// The placing arrows as the duel shows them: "-" with no duel; else the phase ("hand" while no
// card is being placed, "free" while the player may move the cursor, "busy" while a move or the
// placing runs), the cursor's row and column, each arrow's visibility (U, D, L, R) and how far each
// has bobbed from where `showUI` put it, outwards for the up and down arrows, towards the card for
// the side ones, and whether each stands at the card's height.
std::string arrows() {
    auto* cg = logic::cg::CardGame::current;
    if (!cg || !cg->board || !cg->hero) return "-";
    auto& b = *cg->board;
    std::string phase = !b.active ? "hand" : cg->state.tag == logic::cg::State::Hero && !cg->lockKeys ? "free" : "busy";
    std::string out = phase;
    if (b.cursor) {
        auto& row = cg->hero->board[size_t(b.cursor->y)];
        out += " r" + std::to_string(int(b.cursor->y)) + "c" + std::to_string(int(b.cursor->x)) + " s" + (row[0] ? "1" : "0") +
               (row[1] ? "1" : "0");
    }
    for (auto& a : {b.arrowU, b.arrowD, b.arrowL, b.arrowR}) out += a->get_visible() ? " 1" : " 0";
    if (b.card) {
        auto& c = *b.card;
        char bob[160];
        std::snprintf(bob, sizeof bob, " bob %.7f %.7f %.7f %.7f", (c.y - 0.85) - b.arrowU->y, b.arrowD->y - (c.y + 0.85),
                      b.arrowL->x - (c.x - 0.65), (c.x + 0.65) - b.arrowR->x);
        out += bob;
        bool level = true;
        for (auto& a : {b.arrowU, b.arrowD, b.arrowL, b.arrowR}) level = level && a->obj && std::abs(a->obj->z - c.get_z()) < 1e-9;
        out += level ? " level" : " not level";
    }
    return out;
}

// Where the four arrows lie on the window, in 0..1 each way: "x y" four times.
std::string arrowsOnWindow() {
    auto* cg = logic::cg::CardGame::current;
    if (!cg || !cg->board || !cg->board->card) return "-";
    std::string out;
    for (auto& a : {cg->board->arrowU, cg->board->arrowD, cg->board->arrowL, cg->board->arrowR}) {
        auto at = onWindow(a->x, a->y, a->obj->z);
        out += std::to_string(at.first) + " " + std::to_string(at.second) + " ";
    }
    return out;
}

// The keys' player of the duel above, who stops a while the first time the cursor is free with a
// card to place: the arrows bob meanwhile.
constexpr int kLinger = 60;
int lingered = 0;
void lingeringDrive() {
    auto* cg = logic::cg::CardGame::current;
    bool free = cg && cg->state.tag == logic::cg::State::Hero && !cg->lockKeys && cg->board->active && !keys.held &&
                Game::inst->ui->windows.empty();
    if (free && lingered < kLinger) {
        lingered++;
        return;
    }
    drive(false);
}

// The bob after n updates of one step each since `showUI`.
double bobAfter(int n) {
    double b = 0;
    for (int k = 0; k < n; k++) b += 0.002 * std::sin(0.15 * k);
    return b;
}

// Whether a pixel is the arrows' green: brighter than the table's felt, with red and blue alike
// (the lit card's glow is bluer).
bool arrowGreen(uint32_t c) {
    int r = int(c >> 24), g = int((c >> 16) & 255), b = int((c >> 8) & 255);
    return g >= 180 && r < 90 && std::abs(r - b) <= 8;
}

}  // namespace

// The placing arrows of a duel played by keys: while a card is being placed and the cursor is
// free they surround the card at its height, each shown only where the cursor can go (up unless
// on the first row, down unless on the last, left or right only to swap with the row's other
// card), and bob in step; while the cursor moves, while the card is placed and while no card is
// being placed they are hidden. The picture, taken while the cursor is free, shows the green
// arrows where they stand.
TEST(PlayTestCardGame, PlacingArrowsShowWhereTheCursorCanGoAndBob) {
    constexpr int kFrames = 420, kPicture = 250;
    Scenario s;
    s.halfScreen().frames(kFrames).atChapter(Step::Labo);
    s.call(5, [] {
        Game& g = *Game::inst;
        for (const char* c : {"bear", "rat", "squirrel"}) g.state->cards.push_back(rt::String(c));
        auto hero = g.hero;
        rt::create<ent::Npc>(rt::String("Gambler"), rt::String(), rt::String("mole"), hero->sprite->x + 1, hero->sprite->y)->heroHit();
    });
    for (int f = 6; f < kFrames - 2; f++) s.call(f, lingeringDrive);
    s.watch("arrows", arrows);
    s.watch("onWindow", arrowsOnWindow);
    s.screenshot(kPicture, "placing");
    auto r = play::play(s);
    const auto& a = r.watches.at("arrows");
    ASSERT_EQ(a.size(), size_t(kFrames)) << r.text();
    int freeFrames = 0, firstFree = -1, shownD = 0;
    for (int f = 0; f < kFrames; f++) {
        const std::string& w = a[size_t(f)];
        if (w == "-") continue;
        char phase[8] = {};
        int row = -1, col = -1, front = 0, back = 0, u = 0, d = 0, l = 0, rt = 0;
        double bob[4] = {};
        char level[8] = {};
        std::sscanf(w.c_str(), "%7s r%dc%d s%1d%1d %d %d %d %d bob %lf %lf %lf %lf %7s", phase, &row, &col, &front, &back, &u, &d, &l, &rt,
                    &bob[0], &bob[1], &bob[2], &bob[3], level);
        if (std::string(phase) != "free") {
            // Hidden while no card is being placed, while the cursor moves and while the card goes down.
            EXPECT_EQ(u + d + l + rt, 0) << f << " " << w;
            continue;
        }
        freeFrames++;
        if (firstFree < 0) firstFree = f;
        EXPECT_EQ(u, row != 0) << f << " " << w;
        EXPECT_EQ(d, row != 2) << f << " " << w;
        EXPECT_EQ(l, col == 0 && back) << f << " " << w;
        EXPECT_EQ(rt, col == 1 && front) << f << " " << w;
        shownD += d;
        EXPECT_STREQ(level, "level") << f;
        // All four bob in step, from where they were put: 0.002·sin(ang)·dt a step, ang += 0.15·dt.
        for (double b : bob) EXPECT_NEAR(b, bob[0], 1e-6) << f;
        if (f - firstFree < kLinger) {
            EXPECT_NEAR(bob[0], bobAfter(f - firstFree), 1e-6) << f;
        }
    }
    ASSERT_GE(freeFrames, kLinger) << r.text();
    EXPECT_GT(shownD, 0);
    ASSERT_TRUE(firstFree < kPicture && kPicture < firstFree + kLinger) << firstFree;
    EXPECT_NEAR(bobAfter(kPicture - firstFree), 0.0266, 1e-3);  // at the top of its swing

    // The picture, the card on the first row: the down arrow's green shows below the card; no
    // arrow green where the hidden three would stand.
    ASSERT_EQ(r.pictures.size(), 1u);
    auto& pic = r.pictures[0];
    float at[8] = {};
    ASSERT_EQ(std::sscanf(r.watches.at("onWindow")[kPicture].c_str(), "%f %f %f %f %f %f %f %f", &at[0], &at[1], &at[2], &at[3],
                          &at[4], &at[5], &at[6], &at[7]),
              8);
    auto arrowPixels = [&](int k) {
        int cx = int(at[2 * k] * float(pic.width)), cy = int(at[2 * k + 1] * float(pic.height)), n = 0;
        for (int y = cy - 8; y <= cy + 14; y++)
            for (int x = cx - 8; x <= cx + 8; x++) n += arrowGreen(pic.at(x, y)) ? 1 : 0;
        return n;
    };
    const char* names[4] = {"up", "down", "left", "right"};
    for (int k = 0; k < 4; k++) {
        if (k == 1)
            EXPECT_GE(arrowPixels(k), 20) << names[k];
        else
            EXPECT_EQ(arrowPixels(k), 0) << names[k];
    }
}

}  // namespace cardgame_play_test
