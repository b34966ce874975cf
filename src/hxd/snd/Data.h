// Decoded-sound source: sample count, rate, format and channels, with range decoding into bytes
// and conversion between formats and channel counts. The concrete readers are WavData, OggData
// and Mp3Data.
#pragma once

#include "rt/Bytes.h"
#include "rt/ClassDecl.h"
#include "rt/Function.h"

namespace hxd::snd {

enum class SampleFormat { UI8, I16, F32 };

class Data : public rt::Object {
public:
    int samples = 0;  // sample frames (one sample per channel each)
    int samplingRate = 0;
    SampleFormat sampleFormat = SampleFormat::UI8;
    int channels = 0;

    // Decodes sampleCount frames from sampleStart into out at outPos; frames past the end are zero.
    void decode(rt::Bytes& out, int outPos, int sampleStart, int sampleCount);
    // This data in another format, rate or channel count (itself when nothing differs).
    virtual rt::Ref<Data> resample(int rate, SampleFormat format, int channels);
    virtual void decodeBuffer(rt::Bytes& out, int outPos, int sampleStart, int sampleCount);

    int getBytesPerSample() const { return formatBytes(sampleFormat) * channels; }
    double get_duration() const { return double(samples) / samplingRate; }
    void load(const rt::Callback<void()>& onEnd) { onEnd(); }
    // Converts `samples` frames of this data's format read from input at inPos into out at outPos.
    void resampleBuffer(rt::Bytes& out, int outPos, const rt::Bytes& input, int inPos, int rate, SampleFormat format,
                        int channels, int samples);

    static int formatBytes(SampleFormat f) { return f == SampleFormat::UI8 ? 1 : f == SampleFormat::I16 ? 2 : 4; }
};

}  // namespace hxd::snd

QV_ENUM(hxd::snd::SampleFormat)
