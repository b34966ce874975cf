// The retro minigame "pong" (`ui.Pong`): the player's paddle on the left, a follower on the right,
// first to 5 points wins.
#pragma once

#include <cstdint>

#include "ui/OldGame.h"

namespace ui {

class Pong : public OldGame {
    QV_CLASS(Pong, OldGame)
public:
    rt::Ref<h2d::Bitmap> p1, p2, ball;
    double accP1 = 0, accP2 = 0;
    int32_t p1Width = 0, p1Height = 0;
    double ballVitx = 0, ballVity = 0;
    double immune = 0;
    rt::Ref<h2d::Text> textScore1, textScore2;
    int32_t score1 = 0, score2 = 0;

    void construct();
    void newBall();
    void update(double dt) override;
    void endGame(bool win) override;
    // The vertical speed a paddle at `paddleY` gives a ball at `ballY`.
    static double bounce(double paddleY, double ballY);
};

}  // namespace ui
