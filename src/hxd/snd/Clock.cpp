// The sound system's time source.
#include "hxd/snd/Clock.h"

#include "hxd/Timer.h"

namespace hxd::snd::Clock {

namespace {
std::function<double()>& source() {
    static std::function<double()> s;
    return s;
}
}  // namespace

// One clock for the frames and the sounds, so both measure the same seconds.
double now() { return source() ? source()() : hxd::Timer::clock(); }

void set(std::function<double()> s) { source() = std::move(s); }

}  // namespace hxd::snd::Clock
