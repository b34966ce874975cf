// Stand-in for the entity sprite until the sprite catalogue lands: it holds the entity's position in
// tiles, its height, its direction code and its freeze factor, and draws nothing.
#pragma once

#include "h3d/Vector.h"
#include "rt/ClassDecl.h"

class Sprite : public rt::Object {
    QV_CLASS(Sprite, rt::Object)
public:
    double x = 0, y = 0;
    double z = 0;  // height in tiles
    int32_t dir = 0;
    double freezeFactor = 0;  // multiplies the entity's step: 1 normally, 0 frozen

    void construct(double x, double y);
    void set_x(double v) { x = v; }
    void set_y(double v) { y = v; }
    double get_z() const { return z; }
    // Stand-in member the level reads and its Up and Down triggers set: drawn over the level.
    bool isLevelOver = false;
    bool get_isLevelOver() const { return isLevelOver; }
    bool set_isLevelOver(bool b) { return isLevelOver = b; }
    // Stand-in member the level's fast trips fade: the colour multiplier, white until first asked.
    rt::Ref<h3d::Vector> color;
    h3d::Vector& get_color() {
        if (!color) color = rt::create<h3d::Vector>(1, 1, 1, 1);
        return *color;
    }
};
