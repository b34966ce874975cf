// The time source of the sound system (channel positions of virtual channels, fades, cache ages):
// the monotonic clock, or a clock that tests step themselves.
#pragma once

#include <functional>

namespace hxd::snd::Clock {

// Seconds.
double now();
// Replaces the time source; an empty function restores the monotonic clock.
void set(std::function<double()> source);

}  // namespace hxd::snd::Clock
