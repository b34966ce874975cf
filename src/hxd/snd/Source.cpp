// Output sources of the sound manager's pool.
#include "hxd/snd/Source.h"

#include "hxd/res/Sound.h"
#include "hxd/snd/Channel.h"
#include "hxd/snd/openal/Driver.h"
#include "rt/StaticInit.h"

namespace hxd::snd {

int Source::ID = 0;

QV_STATIC_INIT("hxd.snd.Source") { Source::ID = 0; }

void Source::construct(Driver& driver) {
    id = ID++;
    handle = driver.createSource();
    volume = -1.0;
    playing = false;
    start = 0;
}

}  // namespace hxd::snd
