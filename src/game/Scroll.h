// Stand-in for the camera until its issue lands: the look-at point in tiles, placed by the level
// change, and nothing that follows.
#pragma once

#include "rt/ClassDecl.h"

class Scroll : public rt::Object {
    QV_CLASS(Scroll, rt::Object)
public:
    double x = 0, y = 0, z = 0;
    void construct() {}
    void set(double x_, double y_, double z_) { x = x_, y = y_, z = z_; }
    void reset() {}
    void update(double) {}
};
