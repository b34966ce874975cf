// The sound system's time source.
#include "hxd/snd/Clock.h"

#include "rt/MainLoop.h"

namespace hxd::snd::Clock {

namespace {
std::function<double()>& source() {
    static std::function<double()> s;
    return s;
}
}  // namespace

double now() { return source() ? source()() : rt::stamp(); }

void set(std::function<double()> s) { source() = std::move(s); }

}  // namespace hxd::snd::Clock
