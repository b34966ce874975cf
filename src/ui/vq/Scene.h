// The arena above the gem board (`ui.vq.Scene`): a background, a frame and an invisible anchor
// holding the fighters, with a shake.
#pragma once

#include "rt/ClassDecl.h"

namespace h2d {
class Bitmap;
class Sprite;
class Tile;
}  // namespace h2d

namespace ui::vq {

class Scene : public rt::Object {
    QV_CLASS(Scene, rt::Object)
public:
    static constexpr int32_t H = 48;  // height of the arena band above the board
    rt::Ref<h2d::Bitmap> bg;
    rt::Ref<h2d::Sprite> root;
    rt::Ref<h2d::Bitmap> arena;
    rt::Ref<h2d::Bitmap> frame;

    void construct();
    void swapBg(const rt::Ref<h2d::Tile>& t);
    void shakeArena(double strength = 3, double damping = 0.95);
};

}  // namespace ui::vq
