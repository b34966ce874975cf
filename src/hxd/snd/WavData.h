// Sound data of a WAV file: 8- or 16-bit PCM copied from the data chunk.
#pragma once

#include "hxd/snd/Data.h"

namespace hxd::snd {

class WavData : public Data {
public:
    rt::Ref<rt::Bytes> rawData;

    // Without bytes the object stays empty (Data::resample fills it).
    void construct(rt::Ref<rt::Bytes> bytes);
    void decodeBuffer(rt::Bytes& out, int outPos, int sampleStart, int sampleCount) override;
};

}  // namespace hxd::snd
