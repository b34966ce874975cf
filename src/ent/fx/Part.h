// A particle of the boat wake (`ent.fx.Part`): its drawn element, speed, direction and life
// left in frame steps.
#pragma once

#include "rt/ClassDecl.h"

namespace h2d {
class BatchElement;
}

namespace ent::fx {

class Part : public rt::Object {
    QV_CLASS(Part, rt::Object)
public:
    rt::Ref<h2d::BatchElement> p;
    double sp = 0, a = 0, lt = 0;
    void construct(rt::Ref<h2d::BatchElement> p, double sp, double a, double lt);
};

}  // namespace ent::fx
