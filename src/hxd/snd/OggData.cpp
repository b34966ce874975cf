// Ogg Vorbis sound data over libvorbisfile, reading from the encoded bytes in memory.
#include "hxd/snd/OggData.h"

#include <vorbis/vorbisfile.h>

#include <climits>
#include <cstring>

#include "rt/Error.h"

namespace hxd::snd {

namespace ogg {

// Decodes Ogg Vorbis held in memory: libvorbisfile pulls encoded bytes through callbacks that move
// a Decoder's pos, and the small ogg functions wrap it for OggData. construct opens the stream and
// checks its figures before taking them over; decodeBuffer then turns ranges of sample frames into
// PCM. The decoder keeps its own place in the stream, mirrored by currentSample, so consecutive
// ranges need no seek.
struct Decoder {
    OggVorbis_File file{};
    const uint8_t* data = nullptr;  // held alive by the OggData's bytes
    int pos = 0;
    int size = 0;
    int section = 0;
    bool opened = false;
    ~Decoder() {
        // A failed open leaves opened false, so ov_clear only runs on a file that libvorbisfile
        // accepted.
        if (opened) ov_clear(&file);
    }
};

namespace {

// Returns bytes, not items; the two agree because libvorbisfile asks with an item size of 1.
size_t memRead(void* dst, size_t size, size_t count, void* src) {
    auto* d = static_cast<Decoder*>(src);
    size_t want = size * count;
    size_t left = size_t(d->size - d->pos);
    size_t n = want < left ? want : left;
    if (n == 0) return 0;  // an empty file has no bytes at all to copy from
    std::memcpy(dst, d->data + d->pos, n);
    d->pos += int(n);
    return n;
}

int memSeek(void* src, ogg_int64_t offset, int origin) {
    auto* d = static_cast<Decoder*>(src);
    ogg_int64_t target;
    switch (origin) {
        case SEEK_SET: target = offset; break;
        case SEEK_CUR: target = d->pos + offset; break;
        case SEEK_END: target = d->size + offset; break;
        default: return 0;
    }
    // A target equal to size is valid: libvorbisfile seeks to the end to learn the length. Nonzero
    // reports failure and leaves pos unchanged.
    if (target < 0 || target > d->size) return 1;
    d->pos = int(target);
    return 0;
}

long memTell(void* src) { return static_cast<Decoder*>(src)->pos; }

}  // namespace

std::shared_ptr<Decoder> open(const uint8_t* bytes, int size) {
    auto d = std::make_shared<Decoder>();
    d->data = bytes;
    d->size = size;
    // The null entry is the close callback: the Decoder only borrows the bytes, so there is
    // nothing to close.
    ov_callbacks cb{memRead, memSeek, nullptr, memTell};
    if (ov_open_callbacks(d.get(), &d->file, nullptr, 0, cb) != 0) return nullptr;
    d->opened = true;
    return d;
}

Info info(Decoder& d) {
    Info r;
    if (vorbis_info* vi = ov_info(&d.file, -1)) {
        r.bitrate = vi->bitrate_nominal;
        r.rate = int(vi->rate);
        r.channels = vi->channels;
    }
    // -1 asks for the total over all logical streams; an error comes back negative, which
    // construct refuses.
    r.samples = ov_pcm_total(&d.file, -1);
    return r;
}

bool seek(Decoder& d, int frame) { return ov_pcm_seek(&d.file, frame) == 0; }

int read(Decoder& d, uint8_t* dst, int size, int format) {
    int word = format & 0x7F;
    if (word != 1 && word != 2) return -1;
    int big = (format & 0x80) ? 1 : 0;
    int sgned = (format & 0x100) ? 0 : 1;
    return int(ov_read(&d.file, reinterpret_cast<char*>(dst), size, big, word, sgned, &d.section));
}

}  // namespace ogg

void OggData::construct(rt::Ref<rt::Bytes> b) {
    bytes = std::move(b);
    reader = ogg::open(bytes->data.data(), bytes->length());
    if (!reader) rt::throwError("Failed to decode OGG data");
    auto i = ogg::info(*reader);
    // The stream's own figures are outside input: refuse what later arithmetic cannot take.
    if (i.channels <= 0 || i.rate <= 0 || i.samples < 0 || i.samples > INT_MAX) rt::throwError("Failed to decode OGG data");
    // A stream of no sound is one whose sound pages were lost (cut, or damaged past its headers):
    // said as such, not as a sound without samples.
    if (i.samples == 0) rt::throwError("Damaged OGG data: none of its sound can be read");
    channels = i.channels;
    samples = int(i.samples);
    samplingRate = i.rate;
    sampleFormat = SampleFormat::I16;
}

rt::Ref<Data> OggData::resample(int rate, SampleFormat format, int channels) {
    // ov_read can write 8-bit or 16-bit integers itself, so a change between those needs only a
    // second decoder over the same bytes, with its own position.
    if (format == SampleFormat::F32 || channels != this->channels || rate != samplingRate)
        return Data::resample(rate, format, channels);
    auto o = rt::create<OggData>(bytes);
    o->sampleFormat = format;
    return o;
}

void OggData::decodeBuffer(rt::Bytes& out, int outPos, int sampleStart, int sampleCount) {
    if (currentSample != sampleStart) {
        currentSample = sampleStart;
        if (!ogg::seek(*reader, sampleStart)) rt::throwError("Invalid sample start");
    }
    int format;
    switch (sampleFormat) {
        // 257 is 0x101: word size 1 plus the unsigned flag. The 2 below is signed 16-bit,
        // little-endian.
        case SampleFormat::UI8: format = 257; break;
        case SampleFormat::I16: format = 2; break;
        default: rt::throwError("assert");
    }
    int bpp = getBytesPerSample();
    // Widened before multiplying, so a large count cannot wrap and slip past the range check.
    int64_t want = int64_t(sampleCount) * bpp;
    if (!out.inRange(outPos, want)) rt::throwOutsideBounds();
    int filled = 0;
    // One ov_read call may return far less than asked, so it repeats until the range is full.
    while (filled < want) {
        int r = ogg::read(*reader, &out.data[size_t(outPos + filled)], int(want - filled), format);
        if (r < 0) rt::throwError("Failed to decode OGG data");
        if (r == 0) {
            // Past the end the rest becomes silence, which is 0x80 in unsigned 8-bit: with 4000
            // bytes wanted and 3000 read, the last 1000 are filled.
            std::memset(&out.data[size_t(outPos + filled)], sampleFormat == SampleFormat::UI8 ? 0x80 : 0, size_t(want - filled));
            break;
        }
        filled += r;
    }
    currentSample += sampleCount;
}

}  // namespace hxd::snd
