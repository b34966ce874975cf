// Sound data of an MP3 file: measured (length, rate, channels, gapless trim) but not decodable.
#pragma once

#include "hxd/snd/Data.h"

namespace hxd::snd {

class Mp3Data : public Data {
public:
    void construct(rt::Ref<rt::Bytes> bytes);
    void decodeBuffer(rt::Bytes& out, int outPos, int sampleStart, int sampleCount) override;
};

}  // namespace hxd::snd
