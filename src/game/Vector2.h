// A pair of doubles; the touch-pad presets store their positions in it.
#pragma once

#include "rt/ClassDecl.h"

class Vector2 : public rt::Object {
    QV_CLASS(Vector2, rt::Object)
public:
    double x = 0, y = 0;
    void construct(double x_ = 0, double y_ = 0) { x = x_, y = y_; }
};
