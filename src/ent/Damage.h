// Stand-in for the damage source until the entity model lands: a damage value at a position.
#pragma once

#include "rt/ClassDecl.h"

namespace ent {

class Damage : public rt::Object {
    QV_CLASS(Damage, rt::Object)
public:
    int32_t value = 0;
    double x = 0, y = 0;

    void construct(int32_t v, double px = 0, double py = 0) { value = v, x = px, y = py; }
};

}  // namespace ent
