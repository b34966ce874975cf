// The retro minigame "invader" (`ui.Invader`): 24 monsters march across the top and step down at
// each edge, the gun below fires one shot at a time; every hit bursts into ten particles (`ui.Part`).
#pragma once

#include <cstdint>
#include <vector>

#include "h2d/Bitmap.h"
#include "ui/OldGame.h"

namespace ui {

class Part : public h2d::Bitmap {
    QV_CLASS(Part, h2d::Bitmap)
public:
    double vitX = 0, vitY = 0, time = 0;
    void construct(double x, double y);
    void update(double dt);
};

class Invader : public OldGame {
    QV_CLASS(Invader, OldGame)
public:
    rt::Ref<h2d::Bitmap> hero;
    std::vector<rt::Ref<h2d::Bitmap>> monsters;
    std::vector<rt::Ref<h2d::Tile>> monsterTile;
    int32_t currentMonsterAnim = 0;
    int32_t step = 0;
    double timer = 0, timerMax = 0;
    rt::Ref<h2d::Bitmap> ball;
    double latence = 0;
    std::vector<rt::Ref<Part>> parts;
    bool finish = false;

    void construct();
    void newBall();
    void update(double dt) override;
    void endGame(bool win) override;
};

}  // namespace ui
