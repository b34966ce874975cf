// The panel of one power in a side column of the gem-matching battle (`ui.vq.Power`): plate, icon
// and price, the active, browsed, chosen and frozen looks, the touch area and the power's texts.
#pragma once

#include <cstdint>
#include <vector>

#include "h2d/Sprite.h"

class Game;
namespace h2d {
class Bitmap;
class Interactive;
class Tile;
}  // namespace h2d

namespace ui {
class BigNumber;
}

namespace ui::vq {

class VikingQuest;

class Power : public h2d::Sprite {
    QV_CLASS(Power, h2d::Sprite)
public:
    Power();
    ~Power() override;
    Game* game = nullptr;
    rt::Ref<h2d::Bitmap> bg;
    rt::Ref<h2d::Bitmap> icon;
    rt::String kind;
    std::vector<int32_t> cost;
    bool active = false;
    double dx = 0;
    bool flip = false;
    std::vector<rt::Ref<BigNumber>> values;  // null where the colour costs nothing
    int32_t freeze = 0;
    rt::Ref<h2d::Interactive> powerTouch;
    int32_t index = 0;  // place in its column (touch)

    // The opponent's prices (flip) rise by half when the game mode is 0; `cost` is changed in place.
    void construct(const rt::String& kind, std::vector<int32_t>& cost, bool flip, const rt::Ref<h2d::Sprite>& parent);
    bool set_active(bool v);
    void refresh(const std::vector<rt::Ref<BigNumber>>& gems);
    void setBg(rt::Ref<h2d::Tile> t);
    void setIcon();
    void updatePowerZone();
    void setFreeze(int32_t turns = 1);
    void unfreeze();
    void over();
    void over2();
    void out();
    void use();
    void setPowerTouch(VikingQuest* vq, int32_t side, int32_t index);
    std::vector<rt::String> getFormattedTexts() const;
    int32_t costAt(size_t i) const { return i < cost.size() ? cost[i] : 0; }
    // The price step between numbers: 8 for four colours, 10 for three, 15 for one or two.
    static int32_t priceStep(int32_t n);
    // The icon's rectangle in "ui/pquest/powerIcons.png" for a kind of the opponents.
    static int32_t iconX(const rt::String& kind);

private:
    void plate(int y, int x = 0);
    void slide();
};

}  // namespace ui::vq
