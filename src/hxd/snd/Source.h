// One output source of the fixed pool: the channel it plays, its queued buffers and the state of
// the stream part being decoded ahead.
#pragma once

#include <vector>

#include "hxd/snd/Buffer.h"

namespace hxd::snd {

class Channel;

class Source : public rt::Object {
public:
    static int ID;

    int id = 0;
    rt::Ref<SourceHandle> handle;
    rt::Ref<Channel> channel;
    std::vector<rt::Ref<Buffer>> buffers;  // queued on the handle, oldest first
    double volume = 0;                     // last gain sent; -1 = none
    bool playing = false;
    int start = 0;  // sample frame of the sound where the current queue began
    rt::Ref<res::Sound> streamSound;
    rt::Ref<rt::Bytes> streamBuffer;
    int streamStart = 0;
    int streamPos = 0;

    void construct(Driver& driver);
};

}  // namespace hxd::snd
