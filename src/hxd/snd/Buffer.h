// A driver buffer with the sound frames it holds: a whole short sound shared through the cache,
// or one recycled part of a streamed sound.
#pragma once

#include "hxd/snd/Driver.h"

namespace hxd::res {
class Sound;
}

namespace hxd::snd {

class Buffer : public rt::Object {
public:
    rt::Ref<BufferHandle> handle;
    rt::Ref<res::Sound> sound;
    bool isEnd = false;     // the buffer ends its sound
    bool isStream = false;  // a recycled stream part; false for cached whole sounds
    int refs = 0;           // source queue entries holding this cached buffer
    double lastStop = 0;    // when refs last fell to 0
    int start = 0;          // first sample frame of the sound in the buffer
    int samples = 0;
    int sampleRate = 0;

    void construct(Driver& driver);
    void dispose(Driver& driver);
};

}  // namespace hxd::snd
