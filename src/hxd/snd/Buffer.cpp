// Driver buffers of the sound manager.
#include "hxd/snd/Buffer.h"

#include "hxd/res/Sound.h"
#include "hxd/snd/Clock.h"
#include "hxd/snd/openal/Driver.h"

namespace hxd::snd {

void Buffer::construct(Driver& driver) {
    handle = driver.createBuffer();
    refs = 0;
    lastStop = Clock::now();
}

void Buffer::dispose(Driver& driver) {
    if (handle) driver.destroyBuffer(*handle);
    handle = nullptr;
}

}  // namespace hxd::snd
