// A tween: something the game advances once a frame until it removes itself from the game's
// tweens.
#pragma once

#include "rt/Function.h"

namespace logic {

class Tween : public rt::Object {
public:
    // Called with the step; returns true when the tween is over.
    rt::Callback<bool(double)> step;
    void construct(rt::Callback<bool(double)> s) { step = std::move(s); }
    void update(double dt);
};

}  // namespace logic
