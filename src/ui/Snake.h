// The retro minigame "snake" (`ui.Snake`): a head steered over a grid of 8-pixel cells, turning at
// cell centres, leaving a trail of stamps that grows with each of the 10 foods; the border or its own
// body ends it.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/OldGame.h"

namespace ui {

class Snake : public OldGame {
    QV_CLASS(Snake, OldGame)
public:
    struct Segment {
        rt::Ref<h2d::Bitmap> bitmap;
        double distPrec = 0;
    };
    double speed = 0;
    rt::Ref<h2d::Bitmap> snake;
    int32_t dir = 0;
    rt::Ref<h2d::Tile> tileQueue;
    std::vector<Segment> queue;
    int32_t score = 0;
    rt::Ref<h2d::Text> textScore;
    rt::Ref<h2d::Bitmap> ball;
    int32_t next = 0;
    double latence = 0;

    void construct();
    void newBall();
    void update(double dt) override;
    void endGame(bool win) override;
    static double angleOf(int32_t dir);
    // Where a head at (x, y) moving along `dir` turns next: the line of the next cell centre ahead.
    static double turnLine(int32_t dir, double x, double y);
};

}  // namespace ui
