// Page 3 of the pause menu (`ui.MenuRadar`): a radar centred on the hero with a pulsing dot on
// each chest and each character with a card still to win within 54 tiles, and in the screen's
// top corners the level's chest and card counts and the game's completion.
#pragma once

#include <vector>

#include "ui/Window.h"

namespace h2d {
class Bitmap;
}

namespace ui {

class MenuRadar : public Window {
    QV_CLASS(MenuRadar, Window)
public:
    static constexpr double RANGE = 54;
    static constexpr double CX = 125, CY = 77;

    MenuRadar();
    ~MenuRadar() override;

    std::vector<rt::Ref<h2d::Bitmap>> blips;
    double factor = 1;
    rt::Ref<h2d::Sprite> counters;  // in the HUD's scene, on layer 10
    int32_t chests = 0, cards = 0;  // the counts shown
    int32_t dots = 0;               // dots within range

    void construct();
    void update(double dt) override;
    void scrollNext() override;
    void remove() override;
    // Whether a dot at (dx, dy) tiles from the hero lies within the radar's range.
    static bool inRange(double dx, double dy, double factor = 1);
    // One step of a pulse ring's animation: it grows by 1.09 to the power dt and fades by
    // 0.05 dt, restarting small and opaque past 0.3 or at alpha 0.
    static void pulse(double& scale, double& alpha, double dt);
};

}  // namespace ui
