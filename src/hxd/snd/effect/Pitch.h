// Playback rate of a channel.
#pragma once

#include "hxd/snd/Effect.h"

namespace hxd::snd::effect {

class Pitch : public Effect {
public:
    double value = 0;  // playback rate factor
    void construct(double v = 1.0) {
        Effect::construct("pitch");
        value = v;
    }
};

}  // namespace hxd::snd::effect
