// The sound manager: channel timing by the clock, volumes and fades, groups, the source pool,
// the buffer cache, streaming, and format conversion.
#include <gtest/gtest.h>

#include "hxd/Timer.h"
#include "hxd/snd/WavData.h"
#include "hxd/snd/effect/Pitch.h"
#include "hxd/snd/effect/Spatialization.h"
#include "sound_fixtures.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace sound_manager_test {

using namespace sndtest;
using hxd::snd::Manager;

namespace {

// A mono 16-bit sound whose every frame holds its own index (mod 32768), so buffers show where they start.
Bytes rampWav(int frames, int rate = 44100, int channels = 1) {
    WavSpec s;
    s.rate = rate;
    s.channels = channels;
    Bytes d;
    for (int i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++) put16(d, (i + c * 1000) & 0x7FFF);
    return makeWav(s, d);
}

int firstFrame(const FakeDriver::Buf& b) { return b.data.size() >= 2 ? b.data[0] | (b.data[1] << 8) : -1; }

}  // namespace

TEST(SoundManager, WithoutDeviceChannelsFollowTheClock) {
    ManagerFixture f(false);
    ASSERT_FALSE(f.m->driver);
    auto one = sound("one.wav", toneWav(44100));
    auto half = sound("half.wav", toneWav(22050));
    int endsA = 0, endsB = 0, endsC = 0;
    auto a = one->play();
    a->onEnd = [&] { endsA++; };
    auto b = half->play(true);
    b->onEnd = [&] { endsB++; };
    auto c = one->play();
    c->onEnd = [&] { endsC++; };
    c->queueSound(half);
    EXPECT_TRUE(a->isVirtual);
    EXPECT_DOUBLE_EQ(a->duration, 1.0);

    f.run(0.25);
    EXPECT_DOUBLE_EQ(a->position, 0.25);
    f.run(0.5);
    EXPECT_DOUBLE_EQ(a->position, 0.75);
    EXPECT_DOUBLE_EQ(b->position, 0.25);  // looped once
    EXPECT_EQ(endsB, 1);
    f.run(0.5);  // t = 1.25
    EXPECT_EQ(endsA, 1);
    EXPECT_FALSE(a->manager);  // released once done
    EXPECT_EQ(one->channel.get(), c.get());  // the resource keeps its last channel
    EXPECT_EQ(c->sound.get(), half.get());  // the queued sound follows
    EXPECT_DOUBLE_EQ(c->position, 0.25);
    EXPECT_EQ(endsC, 1);
    f.run(0.3);
    EXPECT_EQ(endsC, 2);
    EXPECT_FALSE(c->manager);
    EXPECT_EQ(endsB, 3);
    EXPECT_TRUE(b->manager);  // a loop never ends by itself

    // A paused channel keeps its position; on resume it goes on from there.
    b->set_pause(true);
    double at = b->position;
    f.run(0.2);
    EXPECT_DOUBLE_EQ(b->position, at);
    b->set_pause(false);
    f.run(0.1);
    EXPECT_NEAR(b->position, at + 0.1, 1e-9);
    f.m->stopAll();
    EXPECT_FALSE(f.m->channels);
    EXPECT_FALSE(b->manager);
    EXPECT_FALSE(half->channel);
    b->stop();  // a released channel: nothing more happens
}

TEST(SoundManager, VolumesAndFades) {
    ManagerFixture f;
    auto s = sound("v.wav", toneWav(44100 * 4));
    auto group = rt::create<hxd::snd::ChannelGroup>("music");
    auto sg = rt::create<hxd::snd::SoundGroup>("sfx");
    group->set_volume(0.5);
    sg->volume = 0.5;
    auto c = s->play(true, 0.8, group, sg);
    f.run(0);
    EXPECT_DOUBLE_EQ(c->currentVolume, 0.2);
    EXPECT_DOUBLE_EQ(f.driver->srcs[c->source->handle->inst].gain, 0.2);

    int faded = 0;
    c->fadeTo(0.0, 1.0, [&] { faded++; });
    f.run(0.25);
    EXPECT_NEAR(c->volume, 0.6, 1e-12);
    EXPECT_NEAR(f.driver->srcs[c->source->handle->inst].gain, 0.15, 1e-12);
    f.run(0.75);
    EXPECT_EQ(faded, 1);
    EXPECT_DOUBLE_EQ(c->volume, 0.0);
    EXPECT_FALSE(c->currentFade);
    // Silent: the channel gives up its source and goes on by the clock.
    EXPECT_TRUE(c->isVirtual);
    EXPECT_FALSE(c->source);
    double pos = c->position;
    f.run(0.5);
    EXPECT_NEAR(c->position, pos + 0.5, 1e-9);
    // Audible again: it takes a source and resumes at the advanced position.
    c->set_volume(1.0);
    f.run(0);
    ASSERT_TRUE(c->source);
    EXPECT_EQ(c->source->start, int(std::floor((pos + 0.5) * 44100)));

    // A fade of no time ends at the next update; setting the volume cancels a running fade.
    c->fadeTo(0.3, 0, [&] { faded++; });
    f.run(0);
    EXPECT_EQ(faded, 2);
    EXPECT_DOUBLE_EQ(c->volume, 0.3);
    c->fadeTo(1.0, 10);
    c->set_volume(0.7);
    f.run(5);
    EXPECT_DOUBLE_EQ(c->volume, 0.7);
    // A group fade scales its channels.
    group->fadeTo(0.0, 2.0);
    f.run(1.0);
    EXPECT_NEAR(group->currentVolume, 0.25, 1e-12);
    EXPECT_NEAR(c->currentVolume, 0.7 * 0.25 * 0.5, 1e-12);
}

TEST(SoundManager, GroupsLimitsAndMutes) {
    ManagerFixture f;
    auto s = sound("g.wav", toneWav(44100 * 2));
    auto sg = rt::create<hxd::snd::SoundGroup>("one");
    sg->maxAudible = 1;
    auto older = s->play(false, 1.0, nullptr, sg);
    auto newer = s->play(false, 1.0, nullptr, sg);
    f.run(0);
    EXPECT_TRUE(older->isVirtual);
    EXPECT_FALSE(newer->isVirtual);
    // Priority comes before age.
    older->priority = 1;
    f.run(0.1);
    EXPECT_FALSE(older->isVirtual);
    EXPECT_TRUE(newer->isVirtual);
    EXPECT_NEAR(newer->position, 0.1, 1e-9);

    // A muted channel group: sources given up, positions advancing, ends as usual.
    auto group = rt::create<hxd::snd::ChannelGroup>("muted");
    auto m = s->play(false, 1.0, group);
    int ends = 0;
    m->onEnd = [&] { ends++; };
    group->mute = true;
    f.run(1.0);
    EXPECT_TRUE(m->isVirtual);
    EXPECT_FALSE(m->source);
    EXPECT_NEAR(m->position, 1.0, 1e-9);
    f.run(1.5);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(m->manager);
}

TEST(SoundManager, SourcePoolReuse) {
    ManagerFixture f;
    auto s = sound("p.wav", toneWav(44100 * 3));
    std::vector<rt::Ref<hxd::snd::Channel>> chans;
    for (int i = 0; i < 17; i++) chans.push_back(s->play());
    f.run(0);
    // The sixteen newest play; the oldest is virtual and goes on by the clock.
    EXPECT_TRUE(chans[0]->isVirtual);
    EXPECT_FALSE(chans[0]->source);
    for (int i = 1; i < 17; i++) EXPECT_TRUE(chans[i]->source) << i;
    EXPECT_EQ(f.driver->busySources(), 16);
    // One shared cached buffer.
    ASSERT_EQ(f.m->soundBufferMap.size(), 1u);
    EXPECT_EQ(f.m->soundBufferMap.begin()->second->refs, 16);
    f.run(0.5);
    EXPECT_NEAR(chans[0]->position, 0.5, 1e-9);
    EXPECT_NEAR(chans[5]->position, 0.5, 1e-3);
    // A source frees up: the oldest takes it at its clock position.
    auto freed = chans[3]->source;
    chans[3]->stop();
    // It binds at the position of the last update, then plays on from there.
    f.run(0.25);
    EXPECT_EQ(chans[0]->source.get(), freed.get());
    EXPECT_EQ(freed->start, 22050);
    f.driver->advance(4410);
    f.m->update();
    EXPECT_NEAR(chans[0]->position, 0.6, 1e-3);
    // All done: the cache keeps the idle buffer until cleaned.
    f.m->stopAll();
    auto buf = f.m->soundBufferMap.begin()->second;
    unsigned name = buf->handle->inst;
    EXPECT_EQ(buf->refs, 0);
    EXPECT_EQ(f.driver->busySources(), 0);
    f.m->cleanCache();
    EXPECT_TRUE(f.m->soundBufferMap.empty());
    EXPECT_EQ(f.m->soundBufferCount, 0);
    EXPECT_FALSE(f.driver->bufs[name].alive);
}

TEST(SoundManager, PlaysEndsLoopsAndQueuesOnTheOutput) {
    ManagerFixture f;
    auto a = sound("a.wav", rampWav(44100));
    auto b = sound("b.wav", rampWav(22050));
    int ends = 0;
    auto c = a->play();
    c->onEnd = [&] { ends++; };
    c->queueSound(b);
    f.run(0);
    auto src = c->source;
    ASSERT_TRUE(src);
    f.run(0.5);
    EXPECT_NEAR(c->position, 0.5, 1e-6);
    // Less than two buffers queued: the queued sound is queued behind, with no gap.
    ASSERT_EQ(src->buffers.size(), 2u);
    EXPECT_TRUE(c->queue.empty());
    f.run(0.75);  // a ends; b plays a quarter second in
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(c->sound.get(), b.get());
    EXPECT_NEAR(c->position, 0.25, 1e-6);
    f.run(0.5);
    EXPECT_EQ(ends, 2);
    EXPECT_FALSE(c->manager);
    EXPECT_FALSE(src->channel);

    // A looping channel calls onEnd at each pass.
    auto l = b->play(true);
    int loops = 0;
    l->onEnd = [&] { loops++; };
    f.run(0);
    for (int i = 0; i < 41; i++) f.run(0.05);  // four passes and a bit
    EXPECT_EQ(loops, 4);
    EXPECT_TRUE(l->manager);
    EXPECT_NEAR(l->position, 0.05, 1e-6);

    // Setting the position restarts the source there.
    l->set_position(0.25);
    f.run(0);
    EXPECT_EQ(l->source->start, 11025);
    f.run(0.1);
    EXPECT_NEAR(l->position, 0.35, 1e-6);
}

TEST(SoundManager, StreamsALongSoundInParts) {
    ManagerFixture f;
    const int frames = 44100 * 6;  // streamed: longer than five seconds; the last part ends exactly
    auto s = sound("long.wav", rampWav(frames));
    int ends = 0;
    auto c = s->play();
    c->onEnd = [&] { ends++; };
    f.run(0);
    auto src = c->source;
    ASSERT_EQ(src->buffers.size(), 1u);
    EXPECT_TRUE(src->buffers[0]->isStream);
    EXPECT_TRUE(f.m->soundBufferMap.empty());
    // The next part is decoded over sixteen updates, a slice each, then queued.
    for (int i = 0; i < 15; i++) {
        f.run(0.001);
        EXPECT_EQ(src->buffers.size(), 1u) << i;
    }
    EXPECT_EQ(src->streamPos, 44100 + 15 * 2757);
    f.run(0.001);
    ASSERT_EQ(src->buffers.size(), 2u);
    EXPECT_EQ(src->buffers[1]->start, 44100);

    std::vector<std::pair<int, int>> parts;  // start, samples
    std::vector<bool> endFlags;
    auto note = [&] {
        for (auto& b : src->buffers) {
            if (parts.empty() || parts.back().first < b->start) {
                parts.push_back({b->start, b->samples});
                endFlags.push_back(b->isEnd);
                EXPECT_EQ(firstFrame(f.driver->bufs[b->handle->inst]), b->start & 0x7FFF);
            }
        }
    };
    note();
    double maxError = 0;
    for (int i = 0; i < 400 && c->manager; i++) {
        f.run(1.0 / 60);
        if (c->manager && c->source) {
            note();
            maxError = std::max(maxError, std::abs(c->position - (f.clock.t - 1000)));
        }
    }
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(c->manager);
    ASSERT_EQ(parts.size(), 6u);
    for (int k = 0; k < 6; k++) {
        EXPECT_EQ(parts[k].first, 44100 * k);
        EXPECT_EQ(parts[k].second, 44100);
        EXPECT_EQ(endFlags[k], k == 5);
    }
    EXPECT_LT(maxError, 0.01);
    // Stream parts are recycled, never cached; the freed source keeps no decode buffer or sound.
    EXPECT_LE(f.m->freeStreamBuffers.size(), 3u);
    EXPECT_FALSE(src->streamBuffer);
    EXPECT_FALSE(src->streamSound);
}

TEST(SoundManager, StreamPartsOfAnUnevenLength) {
    ManagerFixture f;
    double saved = Manager::STREAM_DURATION;
    Manager::STREAM_DURATION = 1.0;
    auto s = sound("mid.wav", rampWav(100000));
    auto c = s->play();
    std::vector<std::pair<int, int>> parts;
    f.run(0);
    for (int i = 0; i < 300 && c->manager; i++) {
        if (c->source)
            for (auto& b : c->source->buffers)
                if (parts.empty() || parts.back().first < b->start) parts.push_back({b->start, b->samples});
        f.run(1.0 / 60);
    }
    Manager::STREAM_DURATION = saved;
    EXPECT_EQ(parts, (std::vector<std::pair<int, int>>{{0, 44100}, {44100, 44100}, {88200, 11800}}));
}

TEST(SoundManager, MonoGroupsAndFormatConversion) {
    ManagerFixture f;
    auto s = sound("st.wav", rampWav(1000, 44100, 2));
    auto mono = rt::create<hxd::snd::SoundGroup>("mono");
    mono->mono = true;
    auto a = s->play(false, 1.0, nullptr, mono);
    auto b = s->play();
    f.run(0);
    ASSERT_EQ(f.m->soundBufferMap.size(), 2u);
    auto m = f.m->soundBufferMap.at("st.wavmono");
    auto st = f.m->soundBufferMap.at("st.wav");
    EXPECT_EQ(f.driver->bufs[m->handle->inst].channels, 1);
    EXPECT_EQ(f.driver->bufs[st->handle->inst].channels, 2);
    // Frame 10 is (10, 1010): the mono sample is their mean.
    auto& md = f.driver->bufs[m->handle->inst].data;
    EXPECT_EQ(int16_t(md[20] | (md[21] << 8)), 510);
}

// The console's lines while f runs.
template <class F>
std::vector<std::string> said(F&& f) {
    testing::internal::CaptureStderr();
    f();
    std::string out = testing::internal::GetCapturedStderr();
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) lines.push_back(out.substr(at, end - at));
    return lines;
}

TEST(SoundManager, UndecodableSoundIsNotCachedAndNamedOnce) {
    ManagerFixture f;
    Bytes mp3;
    for (int k = 0; k < 20; k++) {
        Bytes fr = mp3Frame(9, 0, false, false, 3, 413);
        mp3.insert(mp3.end(), fr.begin(), fr.end());
    }
    auto s = sound("x.mp3", mp3);
    auto c = s->play();
    EXPECT_NEAR(c->duration, 20 * 1152 / 44100.0, 1e-9);
    // The file's fault: named on the console, nothing raised.
    std::string raised;
    EXPECT_EQ(said([&] { raised = failure([&] { f.m->update(); }); }),
              std::vector<std::string>{"MP3 decoding is not available for this platform in x.mp3; the sound plays silent"});
    EXPECT_EQ(raised, "(no failure)");
    EXPECT_TRUE(f.m->soundBufferMap.empty());
    EXPECT_EQ(f.m->soundBufferCount, 0);
    EXPECT_FALSE(c->manager);  // stopped: the failure is not repeated at every update
    f.m->update();
    // A later play is silent: named once, it plays no empty cached buffer and says nothing.
    auto again = s->play();
    EXPECT_FALSE(again->manager);
    EXPECT_TRUE(said([&] { f.m->update(); }).empty());
    EXPECT_TRUE(f.m->soundBufferMap.empty());
    EXPECT_EQ(f.driver->busySources(), 0);
    // A sound without samples is named at its first play, and silent at the next ones.
    auto empty = sound("empty.wav", toneWav(0));
    EXPECT_EQ(said([&] { EXPECT_FALSE(empty->play()->manager); }),
              std::vector<std::string>{"empty.wav has no samples; the sound plays silent"});
    EXPECT_TRUE(said([&] { empty->play(true, 0.5)->stop(); }).empty());
    EXPECT_TRUE(said([&] { f.m->update(); }).empty());
    EXPECT_EQ(f.driver->busySources(), 0);
}

// A failure of the device while a sound plays is raised and stops that channel, but leaves the
// sound whole: its next play is heard.
TEST(SoundManager, OnlyADecodeFailureSilencesTheSound) {
    ManagerFixture f;
    auto s = sound("beep.wav", toneWav(1000));
    auto c = s->play();
    f.driver->failQueues = 1;
    EXPECT_EQ(failure([&] { f.m->update(); }), "Failed to queue buffers : format differs in beep.wav");
    EXPECT_FALSE(c->manager);
    EXPECT_FALSE(s->failed);
    auto again = s->play();
    f.run(0);
    EXPECT_TRUE(again->manager);
    EXPECT_EQ(f.driver->busySources(), 1);
}

// An Ogg stream damaged past its first seconds (bytes lost from the first page past the middle, so
// the decoder meets a hole near three seconds in): its first parts play, the failure names the file
// once on the console, the channel stops and later plays are silent.
TEST(SoundManager, AnOggThatFailsWhileStreamingIsReportedOnceNamingItsFile) {
    ManagerFixture f;
    Bytes ogg = makeOgg(44100 * 7);
    size_t page = ogg.size() / 2;
    while (page + 4 < ogg.size() && !(ogg[page] == 'O' && ogg[page + 1] == 'g' && ogg[page + 2] == 'g' && ogg[page + 3] == 'S')) page++;
    ASSERT_LT(page + 1500, ogg.size());
    ogg.erase(ogg.begin() + long(page), ogg.begin() + long(page) + 1500);
    auto s = sound("music/long.ogg", ogg);
    auto c = s->play();
    std::vector<std::string> failures, lines;
    int queued = 0;
    for (int i = 0; i < 60 * 9; i++) {
        std::string text;
        for (auto& l : said([&] { text = failure([&] { f.run(1.0 / 60); }); })) lines.push_back(l);
        if (text != "(no failure)") failures.push_back(text);
        if (c->source) queued = std::max(queued, c->source->buffers.empty() ? 0 : c->source->buffers.back()->start + 1);
    }
    EXPECT_TRUE(failures.empty());
    ASSERT_EQ(lines, std::vector<std::string>{"Failed to decode OGG data in music/long.ogg; the sound plays silent"});
    EXPECT_GT(queued, 44100) << "the stream's first parts were played before the failure";
    EXPECT_FALSE(c->manager);
    EXPECT_EQ(f.driver->busySources(), 0);
    auto again = s->play();
    EXPECT_FALSE(again->manager);
    EXPECT_TRUE(said([&] { f.run(1.0 / 60); }).empty());
}

TEST(SoundData, ConversionAndRanges) {
    auto st = rt::create<hxd::snd::WavData>(nullptr);
    st->channels = 2;
    st->samplingRate = 44100;
    st->sampleFormat = hxd::snd::SampleFormat::I16;
    st->samples = 1;
    auto in = rt::Bytes::alloc(4);
    in->setUInt16(0, 1000);
    in->setUInt16(2, -3001);
    auto out = rt::Bytes::alloc(2);
    st->resampleBuffer(*out, 0, *in, 0, 44100, hxd::snd::SampleFormat::I16, 1, 1);
    EXPECT_EQ(int16_t(out->getUInt16(0)), -1001);

    auto u8 = rt::create<hxd::snd::WavData>(nullptr);
    u8->channels = 1;
    u8->samplingRate = 8000;
    u8->sampleFormat = hxd::snd::SampleFormat::UI8;
    u8->samples = 3;
    u8->rawData = rt::Bytes::of({128, 0, 255});
    auto same = rt::Bytes::alloc(3);
    u8->resampleBuffer(*same, 0, *u8->rawData, 0, 8000, hxd::snd::SampleFormat::UI8, 1, 3);
    EXPECT_EQ(same->data, (std::vector<uint8_t>{128, 0, 255}));
    // Mono 8-bit to stereo 16-bit duplicates each sample.
    auto wide = u8->resample(8000, hxd::snd::SampleFormat::I16, 2);
    ASSERT_EQ(wide->samples, 3);
    auto w = rt::Bytes::alloc(12);
    wide->decode(*w, 0, 0, 3);
    EXPECT_EQ(int16_t(w->getUInt16(4)), -32768);
    EXPECT_EQ(int16_t(w->getUInt16(6)), -32768);
    EXPECT_EQ(int16_t(w->getUInt16(8)), 32512);
    // Doubling the rate interpolates between frames.
    auto twice = u8->resample(16000, hxd::snd::SampleFormat::UI8, 1);
    EXPECT_EQ(twice->samples, 6);

    auto d = rt::create<hxd::snd::WavData>(bytes(rampWav(100)));
    auto buf = rt::Bytes::alloc(40);
    std::fill(buf->data.begin(), buf->data.end(), 0xCD);
    d->decode(*buf, 0, 90, 20);
    EXPECT_EQ(buf->getUInt16(0), 90);
    EXPECT_EQ(buf->getUInt16(18), 99);
    EXPECT_TRUE(std::all_of(buf->data.begin() + 20, buf->data.end(), [](uint8_t x) { return x == 0; }));
    EXPECT_EQ(failure([&] { d->decode(*buf, 2, 0, 20); }),
              "sampleStart = 0 sampleCount = 20 outPos = 2 bpp = 2 out.length = 40");
    EXPECT_EQ(failure([&] { d->decode(*buf, 0, -1, 2); }),
              "sampleStart = -1 sampleCount = 2 outPos = 0 bpp = 2 out.length = 40");
}

TEST(SoundEffects, BindingAndDistance) {
    ManagerFixture f;
    auto s = sound("e.wav", toneWav(44100 * 2));
    auto c = s->play();
    auto pitch = rt::create<hxd::snd::effect::Pitch>(1.5);
    pitch->retainTime = 1.0;
    c->addEffect(pitch);
    f.run(0);
    EXPECT_EQ(pitch->refs, 1);
    EXPECT_EQ(f.driver->log, (std::vector<std::string>{"bind pitch", "apply pitch"}));
    c->removeEffect(pitch);
    f.run(0.1);
    EXPECT_EQ(pitch->refs, 0);
    ASSERT_EQ(f.m->effectGC.size(), 1u);
    c->addEffect(pitch);  // within its retain time: taken back from the waiting list
    f.run(0.1);
    EXPECT_TRUE(f.m->effectGC.empty());
    EXPECT_EQ(pitch->refs, 1);

    auto sp = rt::create<hxd::snd::effect::Spatialization>();
    sp->fadeDistance = 10.0;
    sp->maxDistance = 20.0;
    sp->position = rt::create<h3d::Vector>(25, 0, 0);
    EXPECT_DOUBLE_EQ(sp->getVolumeModifier(), 0.5);
    sp->position = rt::create<h3d::Vector>(0, 30, 0);
    EXPECT_DOUBLE_EQ(sp->getVolumeModifier(), 0.0);
    auto law = rt::create<hxd::snd::effect::Spatialization>();
    law->position = rt::create<h3d::Vector>(0, 0, 4);
    EXPECT_DOUBLE_EQ(law->applyAudibleGainModifier(1.0), 0.25);
    EXPECT_DOUBLE_EQ(law->getVolumeModifier(), 1.0);
}

TEST(SoundManager, ClockIsTheFrameClockUnlessATestStepsIt) {
    double before = hxd::Timer::clock(), now = hxd::snd::Clock::now(), after = hxd::Timer::clock();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    {
        StepClock stepped;
        stepped.step(1000);
        EXPECT_DOUBLE_EQ(hxd::snd::Clock::now(), stepped.t);
    }
    double restored = hxd::snd::Clock::now(), later = hxd::Timer::clock();
    EXPECT_LE(restored, later);
    EXPECT_GE(restored, after);
}

TEST(SoundManager, ListenerDirectionsAreNormalisedEachUpdate) {
    ManagerFixture f;
    auto& l = *f.m->listener;
    struct Case {
        double x, y, z, w;
        double ex, ey, ez;
    };
    // w is carried along untouched; a vector too short to have a direction becomes zero.
    for (Case c : {Case{3, 0, 4, 2, 0.6, 0, 0.8}, Case{0, 0, 1e-6, 5, 0, 0, 0}, Case{0, -2, 0, 1, 0, -1, 0}}) {
        for (auto* v : {l.direction.get(), l.up.get()}) v->x = c.x, v->y = c.y, v->z = c.z, v->w = c.w;
        f.run(0.01);
        for (auto* v : {l.direction.get(), l.up.get()}) {
            EXPECT_DOUBLE_EQ(v->x, c.ex);
            EXPECT_DOUBLE_EQ(v->y, c.ey);
            EXPECT_DOUBLE_EQ(v->z, c.ez);
        }
        EXPECT_EQ(l.direction->w, c.w);
        EXPECT_EQ(l.up->w, c.w);
    }
}

}  // namespace sound_manager_test
