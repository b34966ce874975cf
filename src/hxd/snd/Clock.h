// The time source of the sound system (channel positions of virtual channels, fades, cache ages):
// the program's frame clock hxd::Timer::clock, or a clock that tests step themselves.
#pragma once

#include <functional>

namespace hxd::snd::Clock {

// Seconds.
double now();
// Replaces the time source; an empty function restores the frame clock.
void set(std::function<double()> source);

}  // namespace hxd::snd::Clock
