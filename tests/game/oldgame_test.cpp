// The retro minigames: the frame's centring, intro, pause and end with `data.win`; the controller's
// name check and pad layout; and each game's rules on its own (pong, snake, maze chase, invaders).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "game/Input.h"
#include "game/Keys.h"
#include "game/Vector2.h"
#include "game/WaitEvent.h"
#include "h2d/Scene.h"
#include "hxd/Math.h"
#include "logic/Logic.h"
#include "logic/OldGame.h"
#include "rt/Error.h"
#include "oldgame_fixture.h"
#include "ui/Invader.h"
#include "ui/Pacman.h"
#include "ui/Pong.h"
#include "ui/Snake.h"
#include "ui/UI.h"

namespace oldgame_test {

using rt::String;
using rt::Value;

class OldGameTest : public oldgametest::MinigameTest {
protected:
    // One step of the window with these axes pressed and held, the queue untouched.
    void step(ui::OldGame& w, double x = 0, double y = 0, bool confirm = false, double dt = 1) {
        auto& k = *g->keys;
        k.pressed.xAxis = k.down.xAxis = x;
        k.pressed.yAxis = k.down.yAxis = y;
        k.pressed.confirm = k.down.confirm = confirm;
        w.update(dt);
        k.pressed = k.down = Keys::Actions();
    }
    template <class T>
    rt::Ref<T> playing() {
        auto w = rt::create<T>();
        w->intro = 0;
        return w;
    }
};

TEST_F(OldGameTest, FrameCentresTheFieldCountsTheIntroAndReportsTheOutcome) {
    g->ui->s2d->width = 427;
    g->ui->height = 240;
    auto w = rt::create<ui::Pong>();
    EXPECT_EQ(w->cont->x, 133);  // (427 - 160) >> 1
    EXPECT_EQ(w->cont->y, 80);
    // The intro: 240 steps in which nothing moves.
    double bx = w->ball->x;
    for (int i = 0; i < 239; i++) step(*w);
    EXPECT_EQ(w->ball->x, bx);
    EXPECT_GT(w->intro, 0);
    step(*w);
    step(*w);
    EXPECT_NE(w->ball->x, bx);
    // The end: the result line, data.win, and isFinish one second later on the game's queue.
    w->endGame(false);
    EXPECT_EQ(dataWin().isTrue(), false);
    EXPECT_FALSE(dataWin().isNull());
    ASSERT_TRUE(w->resultat);
    EXPECT_EQ(w->resultat->text.utf8(), "Lost");
    EXPECT_EQ(w->resultat->x, 70);
    bx = w->ball->x;
    step(*w);
    EXPECT_EQ(w->ball->x, bx);  // nothing after the end
    frames(55);
    EXPECT_FALSE(w->isFinish);
    frames(10);
    EXPECT_TRUE(w->isFinish);
    w->dispose();
}

// The touch pad is drawn over the windows: the console stays clear of its D-pad and button, beside
// them on a wide screen, raised above them on a 4:3 one, and centred again once touch is off.
TEST_F(OldGameTest, TheConsoleKeepsClearOfTheTouchPad) {
    auto& input = *g->input;
    input.useTouch = true;
    input.setInputState(InputState::MINIGAME);
    // The sample's layout: the cross at the left, the button at the right, both low.
    auto& preset = *Input::inputStateData.at(InputState::MINIGAME);
    auto dpad = preset.profile(InputType::DPAD_INPUT), button = preset.profile(InputType::ATTACK_BUTTON);
    auto keep = [](Profile& p) { return std::array<double, 3>{p.position->x, p.position->y, p.diameter}; };
    auto put = [](Profile& p, std::array<double, 3> v) { p.position->x = v[0], p.position->y = v[1], p.diameter = v[2]; };
    auto dpadWas = keep(*dpad), buttonWas = keep(*button);
    put(*dpad, {4, 70, 30});
    put(*button, {81, 70, 16});
    struct Case {
        int screenW, screenH, hudW, hudH, x, y;
    };
    const Case cases[] = {
        {960, 540, 320, 180, 80, 50},    // centred, between the pad and the button
        {480, 270, 480, 270, 160, 95},   // centred
        {1024, 768, 256, 192, 48, 13},   // raised: the pad's top at 105.6 less its margin
    };
    for (auto& c : cases) {
        input.s2d->width = c.screenW, input.s2d->height = c.screenH;
        g->ui->s2d->width = c.hudW, g->ui->height = c.hudH;
        auto w = rt::create<ui::Snake>();
        EXPECT_EQ(w->cont->x, c.x) << c.screenW;
        EXPECT_EQ(w->cont->y, c.y) << c.screenW;
        double k = double(c.hudW) / c.screenW;
        ui::minigame::Rect console{w->cont->x - 10, w->cont->y - 10, 180, 100};
        auto shown = input.shownControls();
        EXPECT_EQ(shown.size(), 2u);  // the D-pad and the action button
        for (auto& b : shown) EXPECT_FALSE(console.touches({b.x * k, b.y * k, b.w * k, b.h * k})) << c.screenW;
        input.useTouch = false;
        step(*w);
        EXPECT_EQ(w->cont->x, (c.hudW - 160) >> 1) << "touch off: centred";
        EXPECT_EQ(w->cont->y, (c.hudH - 80) >> 1);
        input.useTouch = true;
        w->dispose();
    }
    put(*dpad, dpadWas);
    put(*button, buttonWas);
    input.rollbackInputState();
}

TEST_F(OldGameTest, APausedGameStandsStillIntroAndEndDelayIncluded) {
    auto w = rt::create<ui::Snake>();
    g->ui->pause = ui::UI::Pause{nullptr, false, {}, nullptr};  // as the pause menu leaves it
    for (int i = 0; i < 300; i++) w->update(1);
    EXPECT_EQ(w->intro, 240);
    w->intro = 0;
    double x = w->snake->x;
    w->update(1);
    EXPECT_EQ(w->snake->x, x);
    g->ui->pause.reset();
    w->update(1);
    EXPECT_NEAR(w->snake->x, x + 0.4, 1e-9);
    w->dispose();
}

TEST_F(OldGameTest, ControllerChecksTheNameFirstSwitchesThePadAndHandsBack) {
    auto& input = *g->input;
    auto before = input.currentState;
    EXPECT_THROW(rt::create<logic::OldGame>(String("Snake")), rt::Error);  // case counts
    EXPECT_EQ(input.currentState, before);
    EXPECT_EQ(g->ui->windows.size(), 0u);
    size_t queued = g->event->updateList.size();
    int ended = 0;
    for (const char* name : {"invader", "pacman", "pong", "snake"}) {
        auto c = rt::create<logic::OldGame>(String(name));
        logic::OldGame* raw = c.get();
        c->onEnd = [&ended, raw] {  // as the rules service does: the mode ends first
            ended++;
            raw->dispose();
        };
        EXPECT_EQ(input.currentState, InputState::MINIGAME) << name;
        ASSERT_TRUE(c->uiOldGame);
        c->uiOldGame->endGame(true);
        frames(70);
        EXPECT_EQ(input.currentState, before) << name;
        EXPECT_EQ(ended, 1);
        frames(1);
        EXPECT_LE(g->event->updateList.size(), queued) << name;  // the poll and the window's callbacks are gone
        ended = 0;
    }
    EXPECT_TRUE(g->ui->windows.empty());
}

// The minigame mode is a screen of its own: the HUD's status panel steps out of the console's way
// at once and slides back after; the menu icon, the pause, stays at the screen's left meanwhile.
TEST_F(OldGameTest, TheModeSetsTheStatusPanelAsideAndKeepsThePause) {
    auto& hud = *g->ui;
    const double panelX = hud.statusBg->x, iconX = hud.menuIcon->x;
    ASSERT_GT(iconX, 10);
    g->switchOldGame(true, Value(String("snake")));
    ASSERT_TRUE(g->oldGame);
    EXPECT_LE(hud.statusBg->x, -80);
    EXPECT_EQ(hud.menuIcon->x, 10);
    frames(60);
    EXPECT_LE(hud.statusBg->x, -80);  // nothing slides it back while the game runs
    EXPECT_EQ(hud.menuIcon->x, 10);
    g->switchOldGame(false);
    frames(60);
    EXPECT_EQ(hud.statusBg->x, panelX);
    EXPECT_EQ(hud.menuIcon->x, iconX);
}

// ---- pong

TEST_F(OldGameTest, PongServesFromTheCentreWithinRangeAndTheFifthPointDecides) {
    auto w = playing<ui::Pong>();
    std::set<double> xs;
    for (int i = 0; i < 200; i++) {
        w->newBall();
        xs.insert(w->ballVitx);
        EXPECT_LE(std::abs(w->ballVity), 0.30 + 1e-12);
        EXPECT_NEAR(w->ballVity * 100, std::round(w->ballVity * 100), 1e-9);
        EXPECT_EQ(w->ball->x, 78);
        EXPECT_EQ(w->ball->y, 38);
    }
    EXPECT_EQ(xs, (std::set<double>{-1, 1}));
    struct Case {
        int s1, s2;
        double ballX;
        bool over, win;
    } cases[] = {{4, 4, 157, true, true}, {4, 4, -1, true, false}, {3, 4, 157, false, false}, {5, 5, 157, true, true}};
    for (auto& c : cases) {
        auto p = playing<ui::Pong>();
        p->score1 = c.s1, p->score2 = c.s2;
        p->ball->setPos(c.ballX, 10);
        p->ballVitx = c.ballX > 100 ? 1 : -1, p->ballVity = 0;
        step(*p);
        EXPECT_EQ(p->lost, c.over) << c.s1 << ":" << c.s2;
        if (c.over) {
            EXPECT_EQ(dataWin().isTrue(), c.win);
            EXPECT_EQ(p->ballVitx, 0);
        }
        p->dispose();
    }
    w->dispose();
}

TEST_F(OldGameTest, PongBouncesImmunityAndTheSpeedCap) {
    EXPECT_NEAR(ui::Pong::bounce(32, 32), -1.00, 1e-12);
    EXPECT_NEAR(ui::Pong::bounce(32, 48), 1.01, 1e-12);
    EXPECT_NEAR(ui::Pong::bounce(32, 16), 1.01, 1e-12);  // from above, also steep
    auto w = playing<ui::Pong>();
    // A ball in the player's paddle while immune passes through.
    w->ball->setPos(18, 33);
    w->ballVitx = -1, w->ballVity = 0, w->immune = 5;
    step(*w);
    EXPECT_LT(w->ballVitx, 0);
    // Hits: each reverses and speeds up by ten per cent, up to 3 after 12.
    int hits = 0;
    for (int i = 0; i < 20 && std::abs(w->ballVitx) < 3; i++) {
        w->ball->setPos(18, w->p1->y + 6);
        w->immune = -1;
        w->ballVitx = -std::abs(w->ballVitx);
        step(*w);
        EXPECT_GT(w->ballVitx, 0);
        EXPECT_EQ(w->immune, 10);
        hits++;
    }
    EXPECT_EQ(hits, 12);
    EXPECT_EQ(w->ballVitx, 3);
    // The paddle stays in [0, 64] held at either end.
    for (int i = 0; i < 100; i++) step(*w, 0, 1);
    EXPECT_EQ(w->p1->y, 64);
    for (int i = 0; i < 100; i++) step(*w, 0, -1);
    EXPECT_EQ(w->p1->y, 0);
    w->dispose();
}

// ---- snake

TEST_F(OldGameTest, SnakeTurnsAtTheNextCentreAheadThenIsDeafForTwoSteps) {
    struct Case {
        int dir;
        double x, turnX;
        int maxSteps;
    } cases[] = {{4, 84, 84, 1}, {6, 84, 92, 21}, {4, 86, 84, 6}, {6, 91.6, 92, 1}};
    for (auto& c : cases) {
        auto w = playing<ui::Snake>();
        w->ball->setPos(2, 2);
        w->dir = w->next = c.dir;
        w->snake->setPos(c.x, 44);
        int n = 0;
        step(*w, 0, -1);  // up, asked for once
        n++;
        while (w->dir == c.dir && n < 40) step(*w), n++;
        EXPECT_LE(n, c.maxSteps) << c.dir << " at " << c.x;
        EXPECT_EQ(w->dir, 1);
        EXPECT_EQ(w->snake->x, c.turnX) << "snapped onto the centre line";
        EXPECT_EQ(w->latence, 2);
        // Deaf for two steps: a turn right asked now is lost; the next one is taken.
        step(*w, 1, 0);
        EXPECT_EQ(w->next, 1);
        step(*w, 1, 0);
        EXPECT_EQ(w->next, 6);
        w->dispose();
    }
    // No reversal: left while moving right is ignored; a pending turn is replaced.
    auto w = playing<ui::Snake>();
    w->ball->setPos(2, 2);
    step(*w, -1, 0);
    EXPECT_EQ(w->next, 6);
    step(*w, 0, 1);
    step(*w, 0, -1);
    EXPECT_EQ(w->next, 1);
    w->dispose();
}

TEST_F(OldGameTest, SnakeTrailNeckBorderAndFood) {
    auto w = playing<ui::Snake>();
    w->ball->setPos(2, 2);  // out of the way
    w->snake->setPos(12, 44);
    auto trail = [&] {
        double len = 0;
        for (auto& s : w->queue) len += s.distPrec;
        return len;
    };
    // The trail: one stamp a step, shorter than 32 x (score + 1) pixels.
    for (int i = 0; i < 100; i++) step(*w);
    EXPECT_LT(trail(), 32);
    EXPECT_GT(trail(), 31);
    EXPECT_FALSE(w->lost);  // the neck touches the head
    w->score = 3;
    for (int i = 0; i < 240; i++) step(*w);
    EXPECT_LT(trail(), 128);
    EXPECT_GT(trail(), 127);
    EXPECT_FALSE(w->lost);
    // An old segment beside the head, past the neck: lost only when closer than 7 pixels.
    auto beside = [&](double dy) {
        auto b = rt::create<h2d::Bitmap>(w->tileQueue, w->cont);
        b->setPos(w->snake->x, w->snake->y + dy);
        w->queue.insert(w->queue.begin(), ui::Snake::Segment{b, 0});
        step(*w);
    };
    beside(7.5);
    EXPECT_FALSE(w->lost);
    beside(6.9);
    EXPECT_TRUE(w->lost);
    EXPECT_FALSE(dataWin().isTrue());
    // The border.
    auto b = playing<ui::Snake>();
    b->ball->setPos(2, 2);
    b->snake->setPos(156.8, 44);
    step(*b);
    EXPECT_FALSE(b->lost);
    step(*b);
    EXPECT_TRUE(b->lost);
    EXPECT_EQ(b->speed, 0);
    // The tenth food wins at once, the counter at 0.
    auto f = playing<ui::Snake>();
    f->score = 9;
    f->ball->setPos(f->snake->x + 2, f->snake->y - 2);
    step(*f);
    EXPECT_TRUE(f->lost);
    EXPECT_TRUE(dataWin().isTrue());
    EXPECT_EQ(f->textScore->text.utf8(), "0");
    for (auto* x : {w.get(), b.get(), f.get()}) x->dispose();
}

// ---- maze chase

TEST_F(OldGameTest, MazeHas31WallsAnd120PelletsTunnelAndRefusedTurns) {
    auto w = playing<ui::Pacman>();
    EXPECT_EQ(w->maze.size(), 31u);
    EXPECT_EQ(w->balls.size(), 120u);
    EXPECT_EQ(w->pacballs.size(), 4u);
    for (auto& gh : w->fantomes) gh->setPos(151.5, 70.5);  // out of the way
    // The tunnel: out on the left, in at 157; out on the right, in at 3.
    w->pacman->setPos(4, 36);
    w->dir = 4;
    int n = 0;
    while (w->pacman->x < 100 && n < 20) step(*w), n++;
    EXPECT_EQ(w->pacman->x, 157);
    w->pacman->setPos(156.5, 36);
    w->dir = 6;
    n = 0;
    while (w->pacman->x > 100 && n < 20) step(*w), n++;
    EXPECT_EQ(w->pacman->x, 3);
    // A turn blocked within 2 x dt is refused: the player goes on.
    w->pacman->setPos(20, 4);
    w->dir = 6;
    step(*w, 0, 1);
    EXPECT_EQ(w->dir, 6);
    EXPECT_NEAR(w->pacman->x, 20.4, 1e-9);
    // Into a wall: it stops, keeping its direction and facing.
    w->pacman->setPos(8.6, 12);
    w->dir = 6;
    for (int i = 0; i < 5; i++) step(*w);
    EXPECT_EQ(w->pacman->x, 8.6);
    EXPECT_EQ(w->dir, 6);
    w->dispose();
}

TEST_F(OldGameTest, MazeGhostsTeleportWhenInvincibleAndTheLastPelletWins) {
    auto w = playing<ui::Pacman>();
    h2d::Sprite s;
    s.setPos(10, 30);
    w->teleporte(s);
    EXPECT_EQ(s.x, 151.5);
    EXPECT_EQ(s.y, 70.5);
    s.setPos(100, 50);
    w->teleporte(s);
    EXPECT_EQ(s.x, 7.5);
    EXPECT_EQ(s.y, 7.5);
    // Invincible: a touched ghost goes to the far corner, the game goes on.
    w->pacman->setPos(20, 4);
    w->invincible = 100;
    w->fantomes[0]->setPos(22, 4);
    step(*w);
    EXPECT_FALSE(w->lost);
    EXPECT_EQ(w->fantomes[0]->x, 151.5 + 0.18 * ((w->fantomesDir[0] % 4) - 1));
    // The last pellet wins even with a ghost within reach.
    for (size_t i = 1; i < w->balls.size(); i++) w->balls[i]->remove();
    w->balls.resize(1);
    w->invincible = 0;
    w->pacman->setPos(w->balls[0]->x + 1, w->balls[0]->y + 1);
    w->fantomes[1]->setPos(w->pacman->x + 1, w->pacman->y);
    step(*w);
    EXPECT_TRUE(w->lost);
    EXPECT_TRUE(dataWin().isTrue());
    w->dispose();
    // A ghost without invincibility: lost.
    auto l = playing<ui::Pacman>();
    l->pacman->setPos(20, 4);
    l->fantomes[2]->setPos(24, 4);
    step(*l);
    EXPECT_TRUE(l->lost);
    EXPECT_FALSE(dataWin().isTrue());
    l->dispose();
}

TEST_F(OldGameTest, MazeGhostsKeepToFreeGroundAndTheFlickerEndsWithTheWindow) {
    size_t queued = g->event->updateList.size();
    auto w = playing<ui::Pacman>();
    EXPECT_EQ(g->event->updateList.size(), queued + 4);  // the power pellets' flicker
    w->pacman->setPos(80, 4);
    for (int i = 0; i < 2000 && !w->lost; i++) {
        w->invincible = 10;  // ghosts touched go to the corners
        step(*w);
        for (auto& gh : w->fantomes) {
            ASSERT_FALSE(w->blocked(*gh)) << "a ghost at " << gh->x << ", " << gh->y;
        }
    }
    w->dispose();
    frames(1);
    EXPECT_LE(g->event->updateList.size(), queued);
}

// ---- invaders

TEST_F(OldGameTest, InvadersReverseAtTheEdgeDropAndLoseBelowTheGun) {
    auto w = playing<ui::Invader>();
    EXPECT_EQ(w->monsters.size(), 24u);
    EXPECT_EQ(w->hero->x, 72);
    EXPECT_EQ(w->hero->y, 62);
    auto march = [&] {
        w->timer = 0.5;
        step(*w);
    };
    // The rightmost column starts at 128: 132, 136, 140, then 144 notes the edge (144 + 4 + 16 > 160).
    for (int i = 0; i < 3; i++) march();
    EXPECT_EQ(w->step, 4);
    EXPECT_EQ(w->monsters[0]->y, 2);
    march();
    EXPECT_EQ(w->step, -4);
    EXPECT_EQ(w->monsters[0]->y, 6);
    EXPECT_EQ(w->monsters.back()->x, 144);
    EXPECT_EQ(w->timer, 28);
    // Down to the gun: lost once a monster's top is below the gun's top.
    int n = 0;
    while (!w->lost && n < 2000) march(), n++;
    EXPECT_TRUE(w->lost);
    EXPECT_TRUE(w->finish);
    EXPECT_FALSE(dataWin().isTrue());
    double lowest = 0;
    for (auto& m : w->monsters) lowest = std::max(lowest, m->y);
    EXPECT_GT(lowest, w->hero->y);
    EXPECT_LE(lowest, w->hero->y + 4);
    w->dispose();
}

TEST_F(OldGameTest, InvadersOneMonsterAShotTenParticlesAndAFasterMarch) {
    auto w = playing<ui::Invader>();
    // Two monsters overlapping under the shot: the first in list order goes.
    w->monsters[1]->setPos(w->monsters[0]->x, w->monsters[0]->y + 4);
    auto first = w->monsters[0], second = w->monsters[1];
    w->newBall();
    w->ball->setPos(first->x + 2, first->y + 8);
    w->timer = 100;
    step(*w);
    EXPECT_FALSE(w->ball);
    EXPECT_FALSE(first->parent);
    EXPECT_TRUE(second->parent);
    EXPECT_EQ(w->parts.size(), 10u);
    EXPECT_EQ(w->timerMax, 27);
    // Particles live 20 steps.
    for (int i = 0; i < 21; i++) w->timer = 100, step(*w);
    EXPECT_TRUE(w->parts.empty());
    // Shooting all: the interval falls to 5 with one left, then won.
    while (w->monsters.size() > 1) {
        w->newBall();
        w->ball->setPos(w->monsters[0]->x + 2, w->monsters[0]->y + 2);
        w->timer = 100;
        step(*w);
    }
    EXPECT_EQ(w->timerMax, 5);
    // Holding confirm fires once the shot is gone; the hit wins.
    w->hero->setPos(w->monsters[0]->x - 7 + 4, 62);
    for (int i = 0; i < 120 && !w->lost; i++) w->timer = 100, step(*w, 0, 0, true);
    EXPECT_TRUE(w->lost);
    EXPECT_TRUE(dataWin().isTrue());
    w->dispose();
}

}  // namespace oldgame_test
