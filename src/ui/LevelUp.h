// The level-up screen (`ui.LevelUp`): the screen darkens, an animation plays at the top and a
// panel rises with the name, the new level and three counters (attack, defence, life) that turn
// to their new values one after the other; confirm or a touch closes it. The rules service has
// already raised the level record and continues in the window's completion.
#pragma once

#include <vector>

#include "ui/Window.h"

namespace h2d {
class Anim;
class Bitmap;
class Font;
class Text;
}  // namespace h2d

namespace ui {

class BigNumber;

class LevelUp : public Window {
    QV_CLASS(LevelUp, Window)
public:
    LevelUp();
    ~LevelUp() override;

    rt::Ref<h2d::Anim> anim;
    rt::Ref<h2d::Sprite> box;
    int32_t att = 0, def = 0, life = 0;
    rt::Ref<BigNumber> tatt, tdef, tlife;
    rt::Ref<h2d::Bitmap> iatt, idef, ilife;
    bool touched = false;
    rt::Ref<h2d::Bitmap> overlay;
    rt::Ref<h2d::Text> levelText;  // the new level after the title
    std::vector<rt::String> shown;  // the kinds whose gains were shown, in order
    bool waiting = false;           // every gain shown: waits for confirm or a touch

    void construct(int32_t level, int32_t att, int32_t def, int32_t life, rt::Callback<void()> onEnd);
    void onResize() override;
    void start();
    void up(const rt::String& kind, int32_t value, rt::Callback<void()> next);
    // The title's x for a title of width w at a level (2 pixels left of centre, 4 from level 10).
    static int32_t titleX(int32_t w, int32_t level);

private:
    rt::Ref<h2d::Font> mini;
};

}  // namespace ui
