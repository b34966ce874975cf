#include "hxd/Timer.h"

#include "rt/MainLoop.h"
#include "rt/StaticInit.h"

namespace hxd {

double Timer::wantedFPS;
double Timer::maxDeltaTime;
double Timer::oldTime;
double Timer::tmod_factor;
double Timer::calc_tmod;
double Timer::tmod;
double Timer::deltaT;
int32_t Timer::frameCount;

QV_STATIC_INIT("hxd.Timer") {
    Timer::wantedFPS = 60;
    Timer::maxDeltaTime = 0.5;
    Timer::oldTime = Timer::clock();
    Timer::tmod_factor = 0.95;
    Timer::calc_tmod = 1;
    Timer::tmod = 1;
    Timer::deltaT = 1;
    Timer::frameCount = 0;
}

// A monotonic clock: a wall clock stepped backwards would give a negative frame length.
double Timer::clock() { return rt::stamp(); }

void Timer::update() { updateAt(clock()); }

void Timer::updateAt(double now) {
    frameCount++;
    deltaT = now - oldTime;
    oldTime = now;
    if (deltaT < maxDeltaTime)
        calc_tmod = calc_tmod * tmod_factor + (1 - tmod_factor) * deltaT * wantedFPS;
    else
        deltaT = 1 / wantedFPS;  // a long frame is not measured; tmod keeps its value
    tmod = calc_tmod;
}

void Timer::skip() { oldTime = clock(); }

}  // namespace hxd
