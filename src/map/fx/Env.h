// Stand-in for the ambient environment until the level effects land: it records the transitions
// asked of it.
#pragma once

#include "rt/ClassDecl.h"

namespace map::fx {

class Env : public rt::Object {
    QV_CLASS(Env, rt::Object)
public:
    // Shadow colour (0xRRGGBB), strength and blur; sprites tint their ground shadows with it.
    struct Shade {
        double blur = 0.5;
        int32_t color = 0x9BB4D2;
        double power = 10;
    };
    Shade shade;
    rt::String profile;        // null: the level's own profile
    double duration = -1;      // of the last transition; -1 before any
    int32_t transitions = 0;

    void construct() {}
    void goto_(const rt::String& profile, double duration);
    void update(double) {}
};

}  // namespace map::fx
