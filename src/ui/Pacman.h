// The retro minigame "pacman" (`ui.Pacman`): a fixed maze of 31 walls with 120 pellets and 4 power
// pellets, four wandering ghosts and a tunnel joining the left and right edges.
#pragma once

#include <cstdint>
#include <vector>

#include "h2d/Anim.h"
#include "hxd/snd/Channel.h"
#include "ui/OldGame.h"

namespace ui {

class Pacman : public OldGame {
    QV_CLASS(Pacman, OldGame)
public:
    rt::Ref<h2d::Anim> pacman;
    std::vector<rt::Ref<h2d::Anim>> fantomes;
    int32_t dir = 0;
    std::vector<int32_t> fantomesDir;
    std::vector<rt::Ref<h2d::Bitmap>> maze;
    std::vector<rt::Ref<h2d::Bitmap>> balls;
    std::vector<rt::Ref<h2d::Bitmap>> pacballs;
    double invincible = 0;
    rt::Ref<hxd::snd::Channel> chan;

    void construct();
    std::vector<rt::Ref<h2d::Bitmap>> newMaze();
    std::vector<rt::Ref<h2d::Bitmap>> newBalls();
    std::vector<rt::Ref<h2d::Bitmap>> newPacballs();
    void putPacman();
    void putFantome();
    void teleporte(h2d::Sprite& s);
    int32_t chooseDir(h2d::Anim& ghost, int32_t d, double dt);
    void update(double dt) override;
    // The invincibility music stops with the window.
    void remove() override;
    // Blocked: outside the field, or touching a wall, at its current position.
    bool blocked(const h2d::Anim& s) const;
    static int32_t reverse(int32_t d);

private:
    void stopChan();
    void tint(double k);
};

}  // namespace ui
