// Sound test fixtures made in code: WAV files of any layout, MP3 frame streams, Ogg Vorbis files
// (encoded here with libvorbisenc), sound resources over bytes, a steppable clock, and an output
// driver that plays by a frame count the test advances.
#pragma once

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "hxd/fs/BytesFileEntry.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Clock.h"
#include "hxd/snd/Manager.h"
#include "hxd/snd/openal/Driver.h"
#include "res_fixtures.h"

namespace sndtest {

using Bytes = std::vector<uint8_t>;

inline void put32(Bytes& b, uint32_t v) {
    for (int k = 0; k < 4; k++) b.push_back(uint8_t(v >> (8 * k)));
}
inline void put16(Bytes& b, int v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// Byte by byte: GCC 12 takes a range insert of a short literal for an overflow.
inline void putId(Bytes& b, const char* id) {
    for (int k = 0; k < 4; k++) b.push_back(uint8_t(id[k]));
}

struct WavSpec {
    int channels = 1;
    int rate = 44100;
    int bits = 16;
    int tag = 1;
    int fmtSize = 16;
    std::vector<std::pair<std::string, int>> chunksBeforeFmt;  // id, size
    std::vector<std::pair<std::string, int>> chunksAfterFmt;
    int64_t dataSize = -1;  // the stated size; -1: the real one
};

// A WAV file whose data chunk holds `data` as given.
inline Bytes makeWav(const WavSpec& s, const Bytes& data) {
    Bytes b;
    putId(b, "RIFF");
    put32(b, 0);
    putId(b, "WAVE");
    for (auto& [id, size] : s.chunksBeforeFmt) {
        putId(b, id.c_str());
        put32(b, uint32_t(size));
        b.insert(b.end(), size_t(size), 0);
    }
    putId(b, "fmt ");
    put32(b, uint32_t(s.fmtSize));
    put16(b, s.tag);
    put16(b, s.channels);
    put32(b, uint32_t(s.rate));
    put32(b, uint32_t(s.rate * s.channels * s.bits / 8));
    put16(b, s.channels * s.bits / 8);
    put16(b, s.bits);
    for (int k = 16; k < s.fmtSize; k++) b.push_back(0xEE);
    for (auto& [id, size] : s.chunksAfterFmt) {
        putId(b, id.c_str());
        put32(b, uint32_t(size));
        b.insert(b.end(), size_t(size), 0);
    }
    putId(b, "data");
    put32(b, uint32_t(s.dataSize < 0 ? int64_t(data.size()) : s.dataSize));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// 16-bit PCM frames from a function of (frame, channel) in -1..1.
inline Bytes pcm16(int frames, int channels, const std::function<double(int, int)>& f) {
    Bytes b;
    for (int i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++) put16(b, int(std::lround(f(i, c) * 32767)));
    return b;
}

inline double tone(int i, int rate = 44100, double hz = 441) { return 0.5 * std::sin(2 * M_PI * hz * i / rate); }

// A mono 16-bit WAV of `frames` frames of a tone (or of silence).
inline Bytes toneWav(int frames, int rate = 44100, int channels = 1, bool silent = false) {
    WavSpec s;
    s.channels = channels;
    s.rate = rate;
    return makeWav(s, pcm16(frames, channels, [&](int i, int) { return silent ? 0.0 : tone(i, rate); }));
}

// An MPEG-1 Layer III frame header: 128 kbit/s, 44100 Hz unless told otherwise.
inline Bytes mp3Frame(int bitrateIndex = 9, int rateIndex = 0, bool padded = false, bool crc = false, int mode = 1,
                      int dataBytes = -1, uint8_t fill = 0) {
    Bytes b{0xFF, uint8_t(0xE0 | (3 << 3) | (1 << 1) | (crc ? 0 : 1)),
            uint8_t((bitrateIndex << 4) | (rateIndex << 2) | (padded ? 2 : 0)), uint8_t(mode << 6)};
    if (crc) b.insert(b.end(), {0x12, 0x34});
    if (dataBytes >= 0) b.insert(b.end(), size_t(dataBytes), fill);
    return b;
}

// An Ogg Vorbis file of `frames` frames, encoded here.
inline Bytes makeOgg(int frames, int channels = 1, int rate = 44100,
                     const std::function<double(int, int)>& f = [](int i, int) { return tone(i); }) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.1f) != 0) std::abort();
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1234);
    Bytes out;
    auto putPage = [&](ogg_page& og) {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    ogg_packet h, hc, hcode;
    vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hcode);
    ogg_stream_packetin(&os, &h);
    ogg_stream_packetin(&os, &hc);
    ogg_stream_packetin(&os, &hcode);
    ogg_page og;
    while (ogg_stream_flush(&os, &og)) putPage(og);
    int done = 0;
    bool eos = false;
    while (!eos) {
        int n = std::min(4096, frames - done);
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; i++)
                for (int c = 0; c < channels; c++) buf[c][i] = float(f(done + i, c));
            vorbis_analysis_wrote(&vd, n);
            done += n;
        } else {
            vorbis_analysis_wrote(&vd, 0);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    putPage(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

inline rt::Ref<rt::Bytes> bytes(const Bytes& b) { return rt::Bytes::of(b); }

inline rt::Ref<hxd::res::Sound> sound(const std::string& path, const Bytes& b) {
    return rt::create<hxd::res::Sound>(rt::Ref<hxd::fs::FileEntry>(rt::create<hxd::fs::BytesFileEntry>(path, bytes(b))));
}

using restest::failure;

// A clock the test steps.
struct StepClock {
    double t = 1000;
    StepClock() {
        hxd::snd::Clock::set([this] { return t; });
    }
    ~StepClock() { hxd::snd::Clock::set(nullptr); }
    void step(double s) { t += s; }
};

// An output that plays when the test advances it: each playing source consumes frames from its
// queue, buffers whose frames are all played count as processed, and a source that runs dry stops
// (with every buffer processed), as OpenAL sources do.
class FakeDriver : public hxd::snd::Driver {
public:
    using SourceHandle = hxd::snd::SourceHandle;
    using BufferHandle = hxd::snd::BufferHandle;
    struct Src {
        std::deque<unsigned> queue;
        int pos = 0;  // frames since the start of the queue (the offset OpenAL reports)
        bool running = false;
        bool allProcessed = false;
        double gain = -1;
    };
    struct Buf {
        int frames = 0;
        Bytes data;
        int channels = 0;
        hxd::snd::SampleFormat format{};
        bool alive = true;
    };
    std::map<unsigned, Src> srcs;
    std::map<unsigned, Buf> bufs;
    std::map<unsigned, SourceHandle*> handles;
    unsigned nextName = 1;
    std::vector<std::string> log;  // effect driver calls
    bool logQueue = false;
    int failQueues = 0;  // queueing fails this many more times, as a device may

    rt::Ref<SourceHandle> createSource() override {
        auto h = rt::create<SourceHandle>();
        h->inst = nextName++;
        srcs[h->inst];
        handles[h->inst] = h.get();
        return h;
    }
    void playSource(SourceHandle& s) override {
        srcs[s.inst].running = !srcs[s.inst].queue.empty();
        s.playing = true;
    }
    void stopSource(SourceHandle& s) override {
        Src& x = srcs[s.inst];
        x.running = false;
        x.pos = 0;
        x.allProcessed = true;
        s.playing = false;
    }
    void setSourceVolume(SourceHandle& s, double v) override { srcs[s.inst].gain = v; }
    rt::Ref<BufferHandle> createBuffer() override {
        auto b = rt::create<BufferHandle>();
        b->inst = nextName++;
        bufs[b->inst];
        return b;
    }
    void destroyBuffer(BufferHandle& b) override { bufs[b.inst].alive = false; }
    void setBufferData(BufferHandle& b, const rt::Bytes& data, int size, hxd::snd::SampleFormat format, int channels,
                       int) override {
        Buf& x = bufs[b.inst];
        x.data.assign(data.data.begin(), data.data.begin() + size);
        x.channels = channels;
        x.format = format;
        x.frames = size / (channels * hxd::snd::Data::formatBytes(format == hxd::snd::SampleFormat::F32 ? hxd::snd::SampleFormat::I16 : format));
    }
    void queueBuffer(SourceHandle& s, BufferHandle& b, int sampleStart, bool endOfStream) override {
        if (failQueues > 0 && failQueues--) rt::throwError("Failed to queue buffers : format differs");
        Src& x = srcs[s.inst];
        x.queue.push_back(b.inst);
        if (!x.running) {
            x.allProcessed = false;
            if (sampleStart > 0) {
                x.pos = sampleStart;
                s.sampleOffset = -sampleStart;
            } else {
                x.pos = 0;
                s.sampleOffset = 0;
            }
            if (s.playing) x.running = true;
        }
        b.isEnd = endOfStream;
    }
    void unqueueBuffer(SourceHandle& s, BufferHandle& b) override {
        Src& x = srcs[s.inst];
        int frames = bufs[x.queue.front()].frames;
        x.queue.pop_front();
        if (x.running) x.pos -= frames;
        if (x.queue.empty()) x.allProcessed = false;
        if (b.isEnd)
            s.sampleOffset = 0;
        else
            s.sampleOffset += frames;
    }
    int getProcessedBuffers(SourceHandle& s) override {
        Src& x = srcs[s.inst];
        if (x.allProcessed) return int(x.queue.size());
        int n = 0, end = 0;
        for (unsigned b : x.queue) {
            end += bufs[b].frames;
            if (end > x.pos) break;
            n++;
        }
        return n;
    }
    int getPlayedSampleCount(SourceHandle& s) override {
        int v = s.sampleOffset + (srcs[s.inst].running ? srcs[s.inst].pos : 0);
        return v < 0 ? 0 : v;
    }
    void setMasterVolume(double) override {}
    void setListenerParams(const h3d::Vector&, const h3d::Vector&, h3d::Vector& up, const h3d::Vector*) override {
        up.normalize();
    }
    void update() override {}
    rt::Ref<hxd::snd::EffectDriver> getEffectDriver(const rt::String& type) override;

    // Plays `frames` frames on every running source.
    void advance(int frames) {
        for (auto& [name, x] : srcs) {
            if (!x.running) continue;
            int total = 0;
            for (unsigned b : x.queue) total += bufs[b].frames;
            x.pos += frames;
            if (x.pos >= total) {
                x.running = false;
                x.allProcessed = true;
                x.pos = 0;
            }
        }
    }
    int busySources() const {
        int n = 0;
        for (auto& [name, x] : srcs) n += x.running ? 1 : 0;
        return n;
    }
};

// Effect driver that logs its calls into the fake driver.
class LogEffectDriver : public hxd::snd::EffectDriver {
public:
    FakeDriver* d = nullptr;
    std::string type;
    void bind(hxd::snd::Effect&, hxd::snd::SourceHandle& s) override { d->log.push_back("bind " + type); }
    void apply(hxd::snd::Effect&, hxd::snd::SourceHandle& s) override { d->log.push_back("apply " + type); }
    void unbind(hxd::snd::Effect&, hxd::snd::SourceHandle& s) override { d->log.push_back("unbind " + type); }
};

inline rt::Ref<hxd::snd::EffectDriver> FakeDriver::getEffectDriver(const rt::String& type) {
    auto e = rt::create<LogEffectDriver>();
    e->d = this;
    e->type = type.utf8();
    return e;
}

// A fresh manager over a fake driver (or none), shut down when the fixture ends.
struct ManagerFixture {
    StepClock clock;
    rt::Ref<FakeDriver> driver;
    rt::Ref<hxd::snd::Manager> m;
    explicit ManagerFixture(bool withDriver = true) {
        hxd::snd::Manager::shutdown();
        auto saved = hxd::snd::Manager::createDriver;
        if (withDriver) driver = rt::create<FakeDriver>();
        rt::Ref<FakeDriver> d = driver;
        hxd::snd::Manager::createDriver = [d]() -> rt::Ref<hxd::snd::Driver> {
            if (!d) rt::throwError("could not init openAL Driver");
            return d;
        };
        m = hxd::snd::Manager::get();
        hxd::snd::Manager::createDriver = saved;
    }
    ~ManagerFixture() { hxd::snd::Manager::shutdown(); }
    // Steps the clock and the output by `seconds`, then runs one update.
    void run(double seconds, int rate = 44100) {
        clock.step(seconds);
        if (driver) driver->advance(int(std::lround(seconds * rate)));
        m->update();
    }
};

}  // namespace sndtest
