// The dust of a platform jump (`ent.fx.JumpDust`): construct(x, y) plays
// "platform/present/fx/jumpPuff.png" once at (x, y).
#pragma once

#include <vector>

#include "rt/ClassDecl.h"

namespace h2d {
class Tile;
}

namespace ent::fx {

class JumpDust : public rt::Object {
    QV_CLASS(JumpDust, rt::Object)
public:
    std::vector<rt::Ref<h2d::Tile>> tile;  // its frames
    void construct(double x, double y);
};

}  // namespace ent::fx
