// The puff of a dying monster (`ent.fx.Puff`): construct(big?, scale?, effectModel?, x, y, z).
// In the 2D periods it plays "present/fx/deadPuff2.png" (big) or "deadPuff.png" once above the
// over-layer at (x, y); in the futur period a 3D death burst (or, without the effect model, the
// model "futur/fx/death01/Model03.FBX") at (x, y, z) with the scale.
#pragma once

#include <optional>

#include "rt/ClassDecl.h"

namespace ent::fx {

class Puff : public rt::Object {
    QV_CLASS(Puff, rt::Object)
public:
    void construct(std::optional<bool> big, std::optional<double> scale, std::optional<bool> effectModel, double x,
                   double y, double z);
};

}  // namespace ent::fx
