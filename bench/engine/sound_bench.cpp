// Hot paths of sound playback: decoding a minute of Ogg Vorbis and of WAV, and the manager's
// per-frame work for 32 channels over a minute of game time (16 audible, 16 virtual, streams
// decoded ahead), against an output that consumes frames as the clock advances.
#include <benchmark/benchmark.h>

#include "../../tests/engine/sound_fixtures.h"  // fixture builders shared with the tests
#include "hxd/snd/OggData.h"
#include "hxd/snd/WavData.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace sound_bench {

using namespace sndtest;

namespace {

const int kMinute = 44100 * 60;

const Bytes& minuteOgg() {
    static Bytes b = makeOgg(kMinute, 2, 44100, [](int i, int c) { return tone(i, 44100, c ? 330 : 441); });
    return b;
}

const Bytes& minuteWav() {
    static Bytes b = toneWav(kMinute, 44100, 2);
    return b;
}

void decodeAll(hxd::snd::Data& d, rt::Bytes& out) {
    for (int start = 0; start < d.samples; start += 44100) d.decode(out, 0, start, std::min(44100, d.samples - start));
}

}  // namespace

// Opens the encoded minute and decodes it in parts of a second, as streaming does.
template <class D>
static void decodeMinute(benchmark::State& st, const Bytes& file) {
    auto bytes = rt::Bytes::of(file);
    auto out = rt::Bytes::alloc(44100 * 4);
    for (auto _ : st) {
        auto d = rt::create<D>(bytes);
        decodeAll(*d, *out);
        benchmark::DoNotOptimize(out->data.data());
    }
    st.SetItemsProcessed(st.iterations() * int64_t(kMinute));
    st.counters["x_realtime"] = benchmark::Counter(60.0 * double(st.iterations()), benchmark::Counter::kIsRate);
}

static void SoundDecodeOggMinute(benchmark::State& st) { decodeMinute<hxd::snd::OggData>(st, minuteOgg()); }
BENCHMARK(SoundDecodeOggMinute)->Unit(benchmark::kMillisecond);

static void SoundDecodeWavMinute(benchmark::State& st) { decodeMinute<hxd::snd::WavData>(st, minuteWav()); }
BENCHMARK(SoundDecodeWavMinute)->Unit(benchmark::kMillisecond);

static void SoundMix32ChannelsMinute(benchmark::State& st) {
    // 28 short effects (cached), 4 long loops (streamed from Ogg), all looping.
    std::vector<rt::Ref<hxd::res::Sound>> sounds;
    for (int k = 0; k < 4; k++) sounds.push_back(sound("sfx" + std::to_string(k) + ".wav", toneWav(11025 * (k + 1))));
    auto music = sound("music.ogg", Bytes(minuteOgg().begin(), minuteOgg().end()));
    for (auto _ : st) {
        st.PauseTiming();
        {
            ManagerFixture f;
            std::vector<rt::Ref<hxd::snd::Channel>> chans;
            for (int i = 0; i < 28; i++) {
                auto c = sounds[size_t(i % 4)]->play(true, i < 12 ? 1.0 : 0.5);
                c->priority = i % 3;
                chans.push_back(c);
            }
            for (int i = 0; i < 4; i++) {
                auto c = music->play(true, 1.0);
                c->priority = 5;
                c->set_position(i * 7.0);
            }
            st.ResumeTiming();
            for (int frame = 0; frame < 3600; frame++) {
                if (frame % 120 == 0) chans[size_t(frame / 120 % 28)]->set_volume(frame % 240 ? 1.0 : 0.0);
                f.run(1.0 / 60);
            }
            st.PauseTiming();
        }
        st.ResumeTiming();
    }
    st.counters["x_realtime"] = benchmark::Counter(60.0 * double(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(SoundMix32ChannelsMinute)->Unit(benchmark::kMillisecond);

}  // namespace sound_bench
