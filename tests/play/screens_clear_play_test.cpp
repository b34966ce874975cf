// Play-tests of screens that hid what the player needs, each reached by the keys at the player's
// 1280 x 720 and at 800 x 600: the card duel's numbers clear of the line that says how the turn
// ends.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ent/FighterBase.h"
#include "ent/Npc.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "h2d/Scene.h"
#include "h2d/col/Bounds.h"
#include "h3d/scene/Scene.h"
#include "logic/cg/Board.h"
#include "logic/cg/Card.h"
#include "logic/cg/CardGame.h"
#include "logic/cg/CardUI.h"
#include "logic/cg/Player.h"
#include "play/card_pilot.h"
#include "play/harness.h"
#include "play/screen_project.h"
#include "ui/UI.h"

namespace screens_clear_play_test {

using play::Scenario;

namespace {

struct Size {
    int w, h;
};
const Size kScreens[] = {{1280, 720}, {800, 600}};

std::string sizeName(const Size& s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

// ---- The card duel

// The player of the duel: lines and questions read and answered yes, his turns played by the keys
// the screen asks for.
struct CardPlayer {
    card_pilot::CardKeys keys;
    void operator()() {
        if (!keys.ready()) return;
        Game& g = *Game::inst;
        auto* cg = logic::cg::CardGame::current;
        if (cg && cg->state.tag == logic::cg::State::Hero && !cg->lockKeys && g.ui->windows.empty()) return keys.playTurn(*cg);
        if (!g.ui->windows.empty()) keys.press(SDLK_RETURN);
    }
};

// While the line of the hero's turn shows: each number of a card on the table or in the hand that
// it covers or that lies outside the window (" <side> <card> <number> under the line" or "out");
// "-" while it does not show.
std::string cardNumbersCovered() {
    auto* cg = logic::cg::CardGame::current;
    Game* g = Game::inst.get();
    auto* scene = g ? dynamic_cast<h3d::scene::Scene*>(g->s3d.get()) : nullptr;
    if (!cg || !cg->turnTip || !cg->turnTip->parent || !scene || !scene->camera || !g->ui || !g->ui->s2d) return "-";
    auto [w, h] = screen_project::windowSize();
    double k = double(w) / g->ui->s2d->width;
    auto b = cg->turnTip->getBounds();
    play::Box tip{b->xMin * k, b->yMin * k, b->xMax * k, b->yMax * k};
    std::string out;
    auto check = [&](const std::string& who, logic::cg::Card* c) {
        if (!c || !c->obj || !c->obj->get_visible() || c->moving) return;
        const char* names[3] = {"cost", "attack", "life"};
        const char* parts[3] = {"Plane001", "Plane002", "Plane003"};
        for (int i = 0; i < 3; i++) {
            auto* p = c->part(parts[i]);
            if (!p || !p->get_visible()) continue;
            play::Box n = screen_project::project(*scene->camera, *p);
            if (n.x1 <= n.x0) continue;
            if (n.meets(tip)) out += " " + who + " " + c->id.utf8() + " " + names[i] + " under the line";
            if (!screen_project::inWindow(n)) out += " " + who + " " + c->id.utf8() + " " + names[i] + " out";
        }
    };
    // The sides' life and gold digits on the board.
    if (cg->bg && cg->bg->obj)
        for (const char* n : {"life01", "life02", "gold01", "gold02", "life03", "life04", "gold03", "gold04"})
            if (auto d = cg->bg->obj->getObjectByName(rt::String(n)); d && d->get_visible()) {
                play::Box b = screen_project::project(*scene->camera, *d);
                if (b.x1 > b.x0 && b.meets(tip)) out += std::string(" counter ") + n + " under the line";
            }
    for (auto* side : {cg->hero.get(), cg->ia.get()}) {
        if (!side) continue;
        std::string who = side == cg->hero.get() ? "hero's" : "gambler's";
        for (auto& row : side->board)
            for (auto& c : row) check(who, c.get());
        for (auto& c : side->hand) check(who + " hand", c.get());
    }
    return out;
}

}  // namespace

// The card duel against the gambler's weak deck, by keys: through the hero's first turns, while
// the line that says how his turn ends shows, every number of the cards on the table and in the
// hands is inside the window and clear of the line (it stood over the bottom row's numbers and the
// hand's third card at 1280 x 720).
TEST(PlayTestScreensClear, TheCardDuelsNumbersStayClearOfTheTurnsLine) {
    constexpr int FRAMES = 700;
    for (const Size& size : kScreens) {
        SCOPED_TRACE(sizeName(size));
        Scenario s;
        s.screen(size.w, size.h).frames(FRAMES).atChapter(Step::Labo);
        s.call(5, [] {
            Game& g = *Game::inst;
            for (const char* c : {"bear", "rat", "squirrel"}) g.state->cards.push_back(rt::String(c));
            auto hero = g.hero;
            auto npc = rt::create<ent::Npc>(rt::String("Gambler"), rt::String(), rt::String("mole"), hero->sprite->x + 1, hero->sprite->y);
            npc->heroHit();
        });
        auto player = std::make_shared<CardPlayer>();
        for (int f = 6; f < FRAMES - 2; f++) s.call(f, [player] { (*player)(); });
        s.watch("covered", cardNumbersCovered).screenshot(225, "placing" + sizeName(size));
        auto r = play::play(s);
        const auto& w = r.watches["covered"];
        ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
        int shown = 0;
        std::string first;
        for (size_t f = 0; f < w.size(); f++) {
            if (w[f] == "-") continue;
            shown++;
            if (first.empty() && !w[f].empty()) first = "frame " + std::to_string(f) + ":" + w[f];
        }
        EXPECT_EQ(first, "");
        EXPECT_GT(shown, 100) << "the hero's turns' line";
    }
}

}  // namespace screens_clear_play_test
