// Range decoding with zero padding, and sample format / channel conversion.
#include "hxd/snd/Data.h"

#include <cmath>
#include <string>

#include "hxd/snd/WavData.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

QV_ENUM_IMPL(hxd::snd::SampleFormat, "hxd.snd.SampleFormat", UI8, I16, F32);

namespace hxd::snd {

// Checks the range, lets decodeBuffer() fill the frames that exist and zeroes the rest. With 100
// frames of 4 bytes, start 90 and count 20, 10 frames are decoded and the next 40 bytes are
// cleared.
void Data::decode(rt::Bytes& out, int outPos, int sampleStart, int sampleCount) {
    int bpp = getBytesPerSample();
    // Computed in 64 bits, so that a large frame count cannot wrap around and pass the check.
    if (outPos < 0 || sampleStart < 0 || sampleCount < 0 ||
        int64_t(out.length()) < int64_t(outPos) + int64_t(bpp) * sampleCount) {
        rt::throwError(rt::Value(rt::String("sampleStart = " + std::to_string(sampleStart) + " sampleCount = " +
                                            std::to_string(sampleCount) + " outPos = " + std::to_string(outPos) +
                                            " bpp = " + std::to_string(bpp) +
                                            " out.length = " + std::to_string(out.length()))));
    }
    // A range ending exactly at the last frame goes on below, where the part to clear is then
    // empty.
    if (int64_t(sampleStart) + sampleCount < samples) {
        decodeBuffer(out, outPos, sampleStart, sampleCount);
        return;
    }
    int present = sampleStart < samples ? samples - sampleStart : 0;
    if (present > 0) decodeBuffer(out, outPos, sampleStart, present);
    size_t from = size_t(outPos) + size_t(present) * size_t(bpp);
    size_t to = size_t(outPos) + size_t(sampleCount) * size_t(bpp);
    std::fill(out.data.begin() + from, out.data.begin() + to, uint8_t(0));
}

// Readers override this; decode() calls it with a range that lies within the data.
void Data::decodeBuffer(rt::Bytes&, int, int, int) { rt::throwError("Not implemented"); }

rt::Ref<Data> Data::resample(int rate, SampleFormat format, int channels) {
    if (format == sampleFormat && rate == samplingRate && channels == this->channels) return rt::Ref<Data>(this);
    // Rounded up, so a fractional last frame still gets a place: 1000 frames from 22050 to 44100
    // Hz become 2000, and 3 frames at 1.5 times the rate become 5.
    int n = int(std::ceil(double(rate) / samplingRate * samples));
    auto input = rt::Bytes::alloc(size_t(samples) * size_t(getBytesPerSample()));
    // The whole sound is decoded in its own format first, then converted into a second block that
    // the new WavData keeps.
    decode(*input, 0, 0, samples);
    auto out = rt::Bytes::alloc(size_t(channels) * size_t(n) * size_t(formatBytes(format)));
    resampleBuffer(*out, 0, *input, 0, rate, format, channels, samples);
    auto w = rt::create<WavData>(nullptr);
    w->rawData = out;
    w->samples = n;
    w->samplingRate = rate;
    w->sampleFormat = format;
    w->channels = channels;
    return w;
}

namespace {

// Brings a sample to the range -1 to 1: an unsigned 128 and a signed 0 both give 0. Float input
// passes unchanged, even outside that range.
double readSample(const rt::Bytes& in, int pos, SampleFormat f) {
    switch (f) {
        case SampleFormat::UI8: return in.get(pos) / 128.0 - 1;
        case SampleFormat::I16: return int16_t(in.getUInt16(pos)) / 32768.0;
        default: return in.getFloat(pos);
    }
}

// Integer part, limited to hi from above; below lo (and NaN) it is limited too, since float
// input may hold any value and an out-of-range conversion is undefined.
int truncate(double x, int lo, int hi) {
    if (x >= hi) return hi;
    // Written as a negated comparison so that NaN, which fails every comparison, ends here and not
    // in the conversion.
    if (!(x > lo)) return lo;
    return int(x);
}

// The inverse of readSample(). 1.0 scales to 32768 in 16 bits and is limited to 32767; 0.5 gives
// 16384.
void writeSample(rt::Bytes& out, int pos, SampleFormat f, double v) {
    switch (f) {
        case SampleFormat::UI8: out.set(pos, truncate((v + 1) * 128, 0, 255)); break;
        case SampleFormat::I16: out.setUInt16(pos, truncate(v * 32768, -32768, 32767)); break;
        default: out.setFloat(pos, float(v)); break;
    }
}

}  // namespace

void Data::resampleBuffer(rt::Bytes& out, int outPos, const rt::Bytes& input, int inPos, int rate, SampleFormat format,
                          int channels, int samples) {
    int bpp = getBytesPerSample();
    // The same formula as in resample(); out needs room for this many frames of the target format
    // from outPos on.
    int n = int(std::ceil(double(rate) / samplingRate * samples));
    bool interpolate = n != samples;
    if (n == samples && channels == 1 && this->channels == 2 && format == SampleFormat::I16 &&
        sampleFormat == SampleFormat::I16) {
        for (int i = 0; i < n; i++) {
            int l = int16_t(input.getUInt16(inPos + i * 4));
            int r = int16_t(input.getUInt16(inPos + i * 4 + 2));
            // For example 3 and 4 give 3, and -3 and -4 give -4.
            out.setUInt16(outPos + i * 2, (l + r) >> 1);  // the mean, rounded down
        }
        return;
    }
    int srcSize = formatBytes(sampleFormat), dstSize = formatBytes(format);
    int common = std::min(channels, this->channels);
    int extra = channels - common;
    for (int i = 0; i < n; i++) {
        // Maps the first and last output frames onto the first and last input frames. With 3
        // frames stretched to 5, output 1 lands at 1 / 4 * 2 = 0.5, halfway between input frames 0
        // and 1.
        double t = n > 1 ? double(i) / (n - 1) * (samples - 1) : 0.0;
        int k = int(t);
        double frac = t - k;
        // The last input frame has no successor to blend with, and reading one would run past the
        // input. As k never falls, this can stay off for the rest of the loop.
        if (k >= samples - 1) interpolate = false;
        int src = inPos + k * bpp;
        double v = 0;
        for (int c = 0; c < common; c++) {
            double s1 = readSample(input, src + c * srcSize, sampleFormat);
            v = s1;
            if (interpolate) {
                double s2 = readSample(input, src + bpp + c * srcSize, sampleFormat);
                v = s1 + frac * (s2 - s1);
            }
            writeSample(out, outPos, format, v);
            outPos += dstSize;
        }
        // Added channels repeat the last one written, so mono becomes two equal stereo channels.
        for (int c = 0; c < extra; c++) {
            writeSample(out, outPos, format, v);
            outPos += dstSize;
        }
    }
}

}  // namespace hxd::snd
