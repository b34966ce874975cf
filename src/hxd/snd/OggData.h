// Sound data of an Ogg Vorbis file, kept encoded in memory and decoded on demand; sequential
// ranges decode without seeking.
#pragma once

#include <memory>

#include "hxd/snd/Data.h"

namespace hxd::snd {

namespace ogg {
struct Decoder;  // the native decoder over the bytes in memory
struct Info {
    long bitrate = 0;
    int rate = 0;
    int channels = 0;
    int64_t samples = 0;
};
// The native layer over libvorbisfile: null when the bytes do not open as Ogg Vorbis.
std::shared_ptr<Decoder> open(const uint8_t* bytes, int size);
Info info(Decoder& d);
bool seek(Decoder& d, int frame);
// Bytes read (0 at the end of the stream, negative on error); format: low 7 bits the word size,
// 0x80 big-endian, 0x100 unsigned.
int read(Decoder& d, uint8_t* dst, int size, int format);
}  // namespace ogg

class OggData : public Data {
public:
    rt::Ref<rt::Bytes> bytes;
    std::shared_ptr<ogg::Decoder> reader;
    int currentSample = 0;

    void construct(rt::Ref<rt::Bytes> bytes);
    rt::Ref<Data> resample(int rate, SampleFormat format, int channels) override;
    void decodeBuffer(rt::Bytes& out, int outPos, int sampleStart, int sampleCount) override;
};

}  // namespace hxd::snd
