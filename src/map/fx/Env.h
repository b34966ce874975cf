// Stand-in for the ambient environment until the level effects land: it records the transitions
// asked of it.
#pragma once

#include "rt/ClassDecl.h"

namespace map::fx {

class Env : public rt::Object {
    QV_CLASS(Env, rt::Object)
public:
    rt::String profile;        // null: the level's own profile
    double duration = -1;      // of the last transition; -1 before any
    int32_t transitions = 0;

    void construct() {}
    void goto_(const rt::String& profile, double duration);
    void update(double) {}
};

}  // namespace map::fx
