// Stand-in for the ambient environment until the level effects land: it records the transitions
// asked of it and runs a transition's completion once its duration has gone by.
#pragma once

#include "rt/ClassDecl.h"
#include "rt/Function.h"

namespace map::fx {

class Env : public rt::Object {
    QV_CLASS(Env, rt::Object)
public:
    rt::String profile;        // null: the level's own profile
    double duration = -1;      // of the last transition; -1 before any
    int32_t transitions = 0;

    void construct() {}
    rt::Callback<void()> onEnd;  // of the transition under way
    double remaining = 0;        // seconds

    void goto_(const rt::String& profile, double duration, rt::Callback<void()> onEnd = nullptr);
    // dt in sixtieths of a second.
    void update(double dt);
};

}  // namespace map::fx
