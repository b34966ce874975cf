// WAV sound data.
#include "hxd/snd/WavData.h"

#include <string>

#include "format/wav/Reader.h"
#include "rt/Error.h"

namespace hxd::snd {

// Reads a WAV file once into raw PCM with a checked header, after which decoding is a plain byte
// copy.
void WavData::construct(rt::Ref<rt::Bytes> bytes) {
    if (!bytes) return;
    auto reader = rt::create<format::wav::Reader>(rt::create<format::tools::BytesInput>(bytes));
    auto w = reader->read();
    const auto& h = w.header;
    // Outside input: a header without channels or rate would divide by zero further on.
    if (h.channels <= 0) rt::throwError("Invalid WAV header: no channels");
    if (h.samplingRate <= 0) rt::throwError(rt::Value(rt::String("Invalid WAV sampling rate " + std::to_string(h.samplingRate))));
    samplingRate = h.samplingRate;
    channels = h.channels;
    // Only 8 and 16 bits pass; a 24-bit file, for example, throws.
    if (h.bitsPerSample == 8)
        sampleFormat = SampleFormat::UI8;
    else if (h.bitsPerSample == 16)
        sampleFormat = SampleFormat::I16;
    else
        rt::throwError(rt::Value(rt::String("Unsupported WAV " + std::to_string(h.bitsPerSample) + " bits")));
    rawData = w.data;
    // Needs the channels and format set above. Division drops an incomplete last frame: 10 bytes
    // at 4 per frame give 2 samples.
    samples = rawData->length() / getBytesPerSample();
}

void WavData::decodeBuffer(rt::Bytes& out, int outPos, int sampleStart, int sampleCount) {
    int bpp = getBytesPerSample();
    // Frames become byte offsets: at 4 bytes per frame, start 100 copies from byte 400.
    out.blit(outPos, *rawData, sampleStart * bpp, sampleCount * bpp);
}

}  // namespace hxd::snd
