// Stand-in until the 3D model sprite lands: advancing a 3D sprite's current model animation by
// some seconds beyond its normal progress. The real form calls the animation's update on the
// sprite's model; this one only adds the seconds to `advanced`, which the tests read.
#pragma once

class Sprite;

namespace ent::fx {

struct ModelAnimStandIn {
    static inline double advanced = 0;  // seconds asked for since the last reset
    static void advance(Sprite& s, double seconds);
};

}  // namespace ent::fx
