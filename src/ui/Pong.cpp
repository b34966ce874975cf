/*
 * Runs a two-paddle ball game in which the right paddle follows the ball by itself. update moves
 * the paddles, then the ball, then settles paddle hits, the top and bottom edges and the goals.
 * Each goal raises a score and calls newBall, which shows the scores and either serves again or
 * ends the game.
 */
#include "ui/Pong.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/Game.h"
#include "game/Keys.h"
#include "h2d/Bitmap.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "rt/Reflect.h"

namespace ui {

QV_REFLECT(ui::Pong, "ui.Pong") {
    b.constructor<>();
    b.field("p1", &Pong::p1);
    b.field("p2", &Pong::p2);
    b.field("ball", &Pong::ball);
    b.field("ballVitx", &Pong::ballVitx);
    b.field("ballVity", &Pong::ballVity);
    b.field("immune", &Pong::immune);
    b.field("score1", &Pong::score1);
    b.field("score2", &Pong::score2);
    b.method("newBall", &Pong::newBall);
}

void Pong::construct() {
    score1 = score2 = 0;
    intro = minigame::INTRO;
    accP1 = accP2 = 0;
    p1Width = 4, p1Height = 16;
    Super::construct();
    bg = rt::create<h2d::Bitmap>(minigame::image("present/objects/ecranPong.png"), cont);
    bg->setPos(-10, -10);
    auto paddle = h2d::Tile::fromColor(minigame::SHAPE_COLOUR, p1Width, p1Height);
    p1 = rt::create<h2d::Bitmap>(paddle, cont);
    p2 = rt::create<h2d::Bitmap>(paddle, cont);
    p1->setPos(16, (height - p1Height) * 0.5);
    p2->setPos(width - 20, (height - p1Height) * 0.5);
    ball = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(minigame::SHAPE_COLOUR, 4, 4), cont);
    textScore1 = minigame::text(cont, 50, 5, rt::String("0"));
    textScore2 = minigame::text(cont, 110, 5, rt::String("0"));
    // newBall writes both score texts, so they and the ball must exist by now.
    newBall();
    immune = -1;
    minigame::sound("sfxBank/oldGameIntro.ogg");
}

void Pong::newBall() {
    ball->setPos(width * 0.5 - 2, height * 0.5 - 2);
    textScore1->set_text(rt::String(std::to_string(score1).c_str()));
    textScore2->set_text(rt::String(std::to_string(score2).c_str()));
    if (score1 >= 5 || score2 >= 5) {
        endGame(score1 >= 5);  // the player's score first
        return;
    }
    ballVitx = minigame::randInt(2) == 1 ? 1 : -1;
    // The serve's vertical speed lies between -0.30 and 0.30 in steps of 0.01.
    ballVity = (minigame::randInt(61) - 30) / 100.0;
}

// The speed depends on the distance between the two tops: 0 gives -1 (up), 8 gives 0.005 (almost
// level) and 16 gives 1.01 (down).
double Pong::bounce(double paddleY, double ballY) { return (std::abs(paddleY - ballY) / 16 * 201 - 100) / 100; }

void Pong::update(double dt) {
    if (!stepHead(dt)) return;
    immune -= dt;
    accP1 = 1.5;
    double axis = game && game->keys ? game->keys->down.yAxis : 0;
    double maxY = height - p1Height;
    if (axis < 0 && p1->y > 0) p1->set_y(p1->y - accP1 * dt);
    else if (axis > 0 && p1->y < maxY) p1->set_y(p1->y + accP1 * dt);
    p1->set_y(std::clamp(p1->y, 0.0, maxY));
    // The follower moves only while the ball comes towards it. accP2 builds up by 0.03 * dt and
    // drops to 0 only when the ball's centre is level with the paddle's middle 8 pixels, so after
    // a change of side it must first brake. One update in 100, on average, it does not move.
    if (ballVitx > 0) {
        double centre = ball->y + 2;
        if (centre < p2->y + 4) accP2 += -0.03 * dt;
        else if (centre > p2->y + p1Height - 4) accP2 += 0.03 * dt;
        else accP2 = 0;
        if (minigame::randInt(100) != 0) p2->set_y(std::clamp(p2->y + accP2 * dt, 0.0, maxY));
    }
    ball->setPos(ball->x + ballVitx * dt, ball->y + ballVity * dt);
    minigame::Rect b = minigame::boxOf(*ball);
    h2d::Bitmap* hit = nullptr;
    if (immune < 0) {
        if (b.touches(minigame::boxOf(*p1))) hit = p1.get();
        else if (b.touches(minigame::boxOf(*p2))) hit = p2.get();
    }
    if (hit) {
        ballVity = bounce(hit->y, ball->y);
        minigame::sound("sfxBank/oldGame.ogg");
        // Each hit adds a tenth to the speed: 1, -1.1, 1.21, until the clamp below holds it at 3
        // from the twelfth hit.
        ballVitx *= -1.1;
        // The ball may still overlap the paddle on the next updates; without this pause each of
        // them would turn it round again.
        immune = 10;
    }
    ballVitx = std::clamp(ballVitx, -3.0, 3.0);
    if (ball->y < 0) {
        // Putting the ball back on the edge keeps the next update from finding it outside and
        // flipping the speed again.
        ball->set_y(0);
        ballVity = -ballVity;
        minigame::sound("sfxBank/oldGame.ogg");
    } else if (ball->y > height - 4) {
        ball->set_y(height - 4);
        ballVity = -ballVity;
        minigame::sound("sfxBank/oldGame.ogg");
    }
    if (ball->x < 0) {
        score2++;
        minigame::sound("sfxBank/oldGamePointMarque.ogg");
        // This also recentres the ball, so the test for the other side cannot score in the same
        // update.
        newBall();
    }
    if (ball->x > width - 4) {
        score1++;
        minigame::sound("sfxBank/oldGamePointMarque.ogg");
        newBall();
    }
}

void Pong::endGame(bool win) {
    ballVitx = ballVity = 0;
    Super::endGame(win);
}

}  // namespace ui
