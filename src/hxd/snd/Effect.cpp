// Effects take their driver from the sound manager's output, when there is one.
#include "hxd/snd/Effect.h"

#include "hxd/snd/Manager.h"

namespace hxd::snd {

void Effect::construct(const rt::String& type) {
    refs = 0;
    priority = 0;
    retainTime = 0;
    lastStamp = 0;
    auto m = Manager::get();
    if (m->driver) driver = m->driver->getEffectDriver(type);
}

}  // namespace hxd::snd
