// The frame clock: the last frame's length in seconds and in frames of 1/wantedFPS, with an
// optional smoothing and a cap for long frames.
#pragma once

#include <cstdint>

namespace hxd {

class Timer {
public:
    static double wantedFPS;
    static double maxDeltaTime;
    static double oldTime;
    static double tmod_factor;
    static double calc_tmod;
    static double tmod;
    static double deltaT;
    static int32_t frameCount;

    static void update();
    // The time since the last update is not counted as a frame.
    static void skip();
    // Seconds on the clock the frame measures with.
    static double clock();
    // The update with `now` given (tests).
    static void updateAt(double now);
};

}  // namespace hxd
