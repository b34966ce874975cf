// The math helpers the game uses: a symmetric random float, a per-channel colour blend and a short
// number display.
#pragma once

#include <cstdint>

namespace hxd {

class Math {
public:
    // A float in [-v, v) from the general random source.
    static double srand(double v = 1);
    // The general random source: [0, 1). Seeded from the system unless `seedRandom` was called.
    static double random();
    // Restarts the general random source from a seed, so that its sequence repeats (play-tests).
    static void seedRandom(uint64_t seed);
    // The ambience's random source, [0, 1): the same seed restarts it with the general one, but its
    // draws leave the general sequence as it is, so that a level's weather (the 3D rain) and a
    // speaker's looks (his talking animation, his mouth's timing) do not change what the fights draw.
    static double ambientRandom();
    // How many numbers the general random source gave since it was last seeded: a trace of two
    // runs that should play alike shows the first frame where they drew differently.
    static uint64_t draws();
    // Each 8-bit channel of two ARGB colours blended by k, truncated, without clamping.
    static int32_t colorLerp(int32_t c1, int32_t c2, double k);
    // About four significant digits.
    static double fmt(double v);
};

}  // namespace hxd
