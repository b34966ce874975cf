// A 2D point of doubles (x to the right, y downwards).
#pragma once

#include "rt/ClassDecl.h"

namespace h2d::col {

class Point : public rt::Object {
    QV_CLASS(Point, rt::Object)
public:
    double x = 0, y = 0;
    void construct(double x_ = 0, double y_ = 0) { x = x_, y = y_; }
    void set(double x_, double y_) { x = x_, y = y_; }
};

}  // namespace h2d::col
