// The expanding ring of an exploding shoot-em-up monster (`ent.fx.Expand`): construct(x, y).
// It grows for 22 steps of 1 (its growth decays by 0.95 a step), fades, and hurts every fighter
// closer than half its scale to (x, y) by 50 on each step.
#pragma once

#include "rt/ClassDecl.h"

class Game;

namespace ent::fx {

class Expand : public rt::Object {
    QV_CLASS(Expand, rt::Object)
public:
    Game* game = nullptr;
    void construct(double x, double y);
};

}  // namespace ent::fx
