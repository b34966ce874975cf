// MP3 sound data: frame headers give the length, rate and channels; the encoder's tag in the
// first frame gives the delay and padding to trim.
#include "hxd/snd/Mp3Data.h"

#include "format/mp3/Constants.h"
#include "format/mp3/Reader.h"
#include "rt/Error.h"

namespace hxd::snd {

void Mp3Data::construct(rt::Ref<rt::Bytes> bytes) {
    auto reader = rt::create<format::mp3::Reader>(rt::create<format::tools::BytesInput>(bytes));
    auto mp3 = reader->read();
    // A file without a single valid frame has no rate to take.
    if (mp3.frames.empty()) rt::throwError("Invalid MP3 data: no frame found");
    samples = mp3.sampleCount;
    const auto& first = mp3.frames[0];
    const auto& d = first.data->data;
    if (d.size() >= 25) {
        for (size_t p = 0; p + 25 <= d.size(); p++) {
            if (d[p] == 0x4C && d[p + 1] == 0x41 && d[p + 2] == 0x4D && d[p + 3] == 0x45) {
                int v = (d[p + 21] << 16) | (d[p + 22] << 8) | d[p + 23];
                samples -= (v & 0xFFF) + (v >> 12) + 1152;
                break;
            }
        }
    }
    if (samples < 0) samples = 0;  // a tag claiming more than the frames hold
    sampleFormat = SampleFormat::F32;
    samplingRate = format::mp3::MPEG::srEnum2Num(first.header.samplingRate);
    channels = first.header.channelMode == format::mp3::ChannelMode::Mono ? 1 : 2;
}

void Mp3Data::decodeBuffer(rt::Bytes&, int, int, int) {
    rt::throwError("MP3 decoding is not available for this platform");
}

}  // namespace hxd::snd
