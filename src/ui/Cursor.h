// The selection pointer of the lists (`ui.Cursor`): the frames of "ui/cursor.png" played in a
// loop, the whole pointer bouncing 2 pixels to the left and back.
#pragma once

#include "h2d/Sprite.h"

namespace h2d {
class Anim;
}

namespace ui {

class Cursor : public h2d::Sprite {
    QV_CLASS(Cursor, h2d::Sprite)
public:
    Cursor();
    ~Cursor() override;
    double time = 0;  // sixtieths of a second
    rt::Ref<h2d::Anim> sub;

    void construct(const rt::Ref<h2d::Sprite>& parent = nullptr);
    // Restarts the bounce.
    void play();
    // The bounce offset at a clock value: 0 down to -2 and back every 4 / 0.3 sixtieths.
    static int offsetAt(double time);
    void sync(h2d::RenderContext& ctx) override;
};

}  // namespace ui
