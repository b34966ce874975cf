// The WAV reader, the MP3 frame reader and bit input, and the sound data made from WAV, MP3 and
// Ogg Vorbis files.
#include <gtest/gtest.h>

#include "format/mp3/Reader.h"
#include "format/wav/Reader.h"
#include "hxd/snd/Mp3Data.h"
#include "hxd/snd/OggData.h"
#include "hxd/snd/WavData.h"
#include "sound_fixtures.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace sound_format_test {

using namespace sndtest;
using format::tools::BytesInput;

namespace {

// The reader runs over an in-memory input and its errors are not caught here, so a caller that
// expects a broken file has to wrap the call in failure().
format::wav::WAVE readWav(const Bytes& b) {
    return rt::create<format::wav::Reader>(rt::create<BytesInput>(bytes(b)))->read();
}

format::mp3::MP3 readMp3(const Bytes& b) {
    return rt::create<format::mp3::Reader>(rt::create<BytesInput>(bytes(b)))->read();
}

// Joins the parts in order with nothing between them, so a test can place tags, junk and bare
// headers at exact positions in a stream.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes r;
    for (auto& p : parts) r.insert(r.end(), p.begin(), p.end());
    return r;
}

}  // namespace

// Each row changes one thing in an otherwise good stereo file. It then expects either the exact
// failure text or the same header fields and a prefix of the same PCM bytes.
TEST(SoundWav, ChunkLayouts) {
    // 10 frames of 2 channels at 2 bytes each give the 40 bytes that most rows expect. The
    // channels have opposite signs, so data that starts one sample off does not compare equal.
    Bytes pcm = pcm16(10, 2, [](int i, int c) { return c ? -0.25 : 0.25; });
    struct Row {
        const char* what;
        WavSpec spec;
        size_t dataBytes;  // kept, or 0 with a failure
        const char* failure;
    };
    // Every spec starts with two channels, which is why the channel and blockAlign checks below
    // hold for all rows that succeed.
    auto spec = [](auto f) {
        WavSpec s;
        s.channels = 2;
        f(s);
        return s;
    };
    // makeWav adds no pad byte after a chunk, so the sizes 7, 3 and 5 pass only if the reader goes
    // on right after the stated size. A data size above what is there (1000, or 0xFFFFFFF0, which
    // is -16 as a signed 32-bit value) yields the 40 bytes present. A smaller one is obeyed: 12
    // keeps three frames of the ten.
    const Row rows[] = {
        {"plain", spec([](WavSpec&) {}), 40, nullptr},
        {"JUNK before fmt", spec([](WavSpec& s) { s.chunksBeforeFmt = {{"JUNK", 7}, {"bext", 3}}; }), 40, nullptr},
        {"LIST before fmt", spec([](WavSpec& s) { s.chunksBeforeFmt = {{"LIST", 4}}; }), 0, "unsupported wave chunk LIST"},
        {"LIST after fmt", spec([](WavSpec& s) { s.chunksAfterFmt = {{"LIST", 5}}; }), 40, nullptr},
        {"fmt of 18 bytes", spec([](WavSpec& s) { s.fmtSize = 18; }), 40, nullptr},
        {"float tag", spec([](WavSpec& s) { s.tag = 3; }), 40, nullptr},
        {"ADPCM tag", spec([](WavSpec& s) { s.tag = 2; }), 0, "only PCM (uncompressed) WAV files are supported"},
        {"data size too large", spec([](WavSpec& s) { s.dataSize = 1000; }), 40, nullptr},
        {"data size above 2^31", spec([](WavSpec& s) { s.dataSize = 0xFFFFFFF0; }), 40, nullptr},
        {"data size smaller", spec([](WavSpec& s) { s.dataSize = 12; }), 12, nullptr},
        {"fmt shorter than its fields", spec([](WavSpec& s) { s.fmtSize = 8; }), 0, "Invalid WAV fmt chunk size"},
        {"chunk size past the end", spec([](WavSpec& s) { s.chunksAfterFmt = {{"LIST", 0}}; }), 40, nullptr},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.what);
        Bytes file = makeWav(r.spec, pcm);
        if (r.failure) {
            EXPECT_EQ(failure([&] { readWav(file); }), r.failure);
            continue;
        }
        auto w = readWav(file);
        EXPECT_EQ(w.header.channels, 2);
        EXPECT_EQ(w.header.samplingRate, 44100);
        EXPECT_EQ(w.header.bitsPerSample, 16);
        EXPECT_EQ(w.header.blockAlign, 4);
        // The row with tag 3 comes through here as well, so that tag is expected to be reported as
        // WF_PCM too.
        EXPECT_EQ(w.header.format, format::wav::WAVEFormat::WF_PCM);
        // This must stop the test on a mismatch: the comparison below walks the whole of the read
        // data and would run past the end of pcm if there were more than 40 bytes.
        ASSERT_EQ(size_t(w.data->length()), r.dataBytes);
        EXPECT_TRUE(std::equal(w.data->data.begin(), w.data->data.end(), pcm.begin()));
    }
}

TEST(SoundWav, BrokenFilesFailClearly) {
    Bytes good = toneWav(100);
    Bytes riff = good;
    // The file begins with a 4-byte id, a 4-byte size and then the WAVE signature, so bytes 0 and
    // 8 are the first letters of the two signatures.
    riff[0] = 'X';
    Bytes wave = good;
    wave[8] = 'X';
    // A chunk after fmt whose stated size runs past the end of the file.
    WavSpec s;
    // With no data the file is 44 bytes: 12 of RIFF header, 8 + 16 of fmt chunk and 8 of data
    // header. Dropping the last 8 leaves a file that ends right after fmt, where another chunk can
    // follow.
    Bytes lying = makeWav(s, {});
    lying.resize(lying.size() - 8);  // drop the data chunk header
    lying.insert(lying.end(), {'L', 'I', 'S', 'T', 0xFF, 0xFF, 0xFF, 0x7F});
    Bytes negative = makeWav(s, {});
    negative.resize(negative.size() - 8);
    // Little-endian F0 FF FF FF is -16 as a signed 32-bit size. It has to end as Eof, like the
    // oversized chunk, and not move the reader backwards.
    negative.insert(negative.end(), {'L', 'I', 'S', 'T', 0xF0, 0xFF, 0xFF, 0xFF});
    struct Row {
        const char* what;
        Bytes file;
        const char* failure;
    };
    // The fmt fields take up bytes 20 to 35. A cut at 30 therefore falls inside them, and a cut at
    // 38 leaves only two letters of the data chunk's id.
    const Row rows[] = {
        {"empty", {}, "Eof"},
        {"no RIFF", riff, "RIFF header expected"},
        {"no WAVE", wave, "WAVE signature not found"},
        {"cut in the header", Bytes(good.begin(), good.begin() + 30), "Eof"},
        {"cut before data", Bytes(good.begin(), good.begin() + 38), "Eof"},
        {"chunk larger than the file", lying, "Eof"},
        {"negative chunk size", negative, "Eof"},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(failure([&] { readWav(r.file); }), r.failure);
    }
}

TEST(SoundWav, DataOfEachSampleFormat) {
    struct Row {
        int bits, channels;
        hxd::snd::SampleFormat format;
    };
    const Row rows[] = {{8, 1, hxd::snd::SampleFormat::UI8},
                        {8, 2, hxd::snd::SampleFormat::UI8},
                        {16, 1, hxd::snd::SampleFormat::I16},
                        {16, 2, hxd::snd::SampleFormat::I16}};
    for (auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.bits) + " bits, " + std::to_string(r.channels) + " channels");
        WavSpec s;
        s.bits = r.bits;
        s.channels = r.channels;
        s.rate = 22050;
        // Bytes per frame over all channels: 1, 2, 2 and 4 for the four rows.
        int bpp = r.bits / 8 * r.channels;
        Bytes data;
        // For 16-bit stereo this makes 403 bytes, and the sample count must round down to 100. The
        // step of 7 repeats only after 256 bytes, so a range read from a slightly wrong offset
        // does not match. With one byte per frame there is no partial frame.
        for (int i = 0; i < 100 * bpp + bpp - 1; i++) data.push_back(uint8_t(i * 7));  // a partial frame at the end
        auto d = rt::create<hxd::snd::WavData>(bytes(makeWav(s, data)));
        EXPECT_EQ(d->sampleFormat, r.format);
        EXPECT_EQ(d->channels, r.channels);
        EXPECT_EQ(d->samplingRate, 22050);
        EXPECT_EQ(d->samples, 100);
        EXPECT_DOUBLE_EQ(d->get_duration(), 100.0 / 22050);
        auto out = rt::Bytes::alloc(size_t(10 * bpp));
        // The arguments are the byte offset in the output, the first frame and the number of
        // frames. These are the last ten whole frames, which for 16-bit stereo are bytes 360 to
        // 399 of the data.
        d->decode(*out, 0, 90, 10);
        EXPECT_TRUE(std::equal(out->data.begin(), out->data.end(), data.begin() + 90 * bpp));
    }
    WavSpec s24;
    s24.bits = 24;
    EXPECT_EQ(failure([&] { rt::create<hxd::snd::WavData>(bytes(makeWav(s24, Bytes(30)))); }), "Unsupported WAV 24 bits");
    WavSpec none;
    // Without channels a frame has no bytes, so no frame count can be worked out from the data
    // size. A rate of 0, tried below, would likewise leave the duration undefined.
    none.channels = 0;
    EXPECT_EQ(failure([&] { rt::create<hxd::snd::WavData>(bytes(makeWav(none, Bytes(30)))); }),
              "Invalid WAV header: no channels");
    WavSpec still;
    still.rate = 0;
    EXPECT_EQ(failure([&] { rt::create<hxd::snd::WavData>(bytes(makeWav(still, Bytes(30)))); }),
              "Invalid WAV sampling rate 0");
}

TEST(SoundMp3, BitInput) {
    auto in = [](Bytes b) { return rt::create<format::tools::BitsInput>(rt::create<BytesInput>(bytes(b))); };
    auto a = in({0xA5});
    // Bits come out from the top of the byte: 0xA5 is 101 00101, and both parts happen to be 5.
    EXPECT_EQ(a->readBits(3), 5);
    EXPECT_EQ(a->readBits(5), 5);
    auto b = in({0xA5});
    std::vector<int> bits;
    for (int k = 0; k < 8; k++) bits.push_back(b->readBit());
    EXPECT_EQ(bits, (std::vector<int>{1, 0, 1, 0, 0, 1, 0, 1}));
    // After 7 bits, 28 more need a byte while 25 are buffered: its top bits come in directly and
    // its low bits stay buffered.
    const uint64_t full = 0x123456789AULL;
    auto c = in({0x12, 0x34, 0x56, 0x78, 0x9A});
    // The 40 bits are read as 7 + 28 + 5, so the expected values are full shifted down by the 33
    // and then the 5 bits still unread, masked to the width of the read.
    EXPECT_EQ(c->readBits(7), int(full >> 33));
    EXPECT_EQ(c->readBits(28), int((full >> 5) & 0xFFFFFFF));
    EXPECT_EQ(c->nbits, 5);
    EXPECT_EQ(c->readBits(5), int(full & 0x1F));
    auto d = in({1, 2, 3, 4, 5});
    d->readBits(2);
    // 38 bits are still unread at this point, so the refusal comes from the width of the request
    // and not from a lack of data. Running out of bytes gives Eof instead, as the next line shows.
    EXPECT_EQ(failure([&] { d->readBits(31); }), "Bits error");
    EXPECT_EQ(failure([&] { in({})->readBits(1); }), "Eof");
}

TEST(SoundMp3, FramesAndTags) {
    // A 10-byte ID3v2 header with size bytes 00 00 02 01: 257 bytes of tag follow.
    Bytes id3{'I', 'D', '3', 4, 0, 0x80, 0, 0, 2, 1};
    Bytes tag(257, 0xFF);  // frame syncs inside the tag are not frames
    // At 128 kbit/s and 44100 Hz a frame is 144 * 128000 / 44100 = 417 bytes, rounded down. Less
    // the 4-byte header that leaves 413; the padded frame below has one byte more.
    Bytes f1 = mp3Frame(9, 0, false, false, 3, 413);
    Bytes f2 = mp3Frame(9, 0, true, true, 1, 412);
    // Bitrate index 15 is invalid and index 0 states no bitrate, so neither header gives a frame
    // length. Both are bare headers here, and the reader has to pass over them and find the next
    // real frame.
    Bytes badRate = mp3Frame(15, 0);
    Bytes freeRate = mp3Frame(0, 0);
    auto m = readMp3(cat({id3, tag, f1, {0x00, 0x11}, badRate, freeRate, f2}));
    ASSERT_TRUE(m.id3v2.has_value());
    EXPECT_EQ(m.id3v2->versionBytes, 0x0400);
    EXPECT_EQ(m.id3v2->flagByte, 0x80);
    EXPECT_EQ(m.id3v2->data->length(), 257);
    ASSERT_EQ(m.frames.size(), 2u);
    EXPECT_EQ(m.frames[0].data->length(), 413);
    EXPECT_EQ(m.frames[0].header.channelMode, format::mp3::ChannelMode::Mono);
    EXPECT_EQ(m.frames[0].header.version, format::mp3::MPEGVersion::MPEG_V1);
    EXPECT_EQ(m.frames[0].header.layer, format::mp3::Layer::Layer3);
    EXPECT_EQ(m.frames[0].header.bitrate, format::mp3::Bitrate::BR_128);
    EXPECT_EQ(m.frames[0].header.samplingRate, format::mp3::SamplingRate::SR_44100);
    EXPECT_TRUE(m.frames[1].header.isPadded);
    EXPECT_TRUE(m.frames[1].header.hasCrc);
    EXPECT_EQ(m.frames[1].header.crc16, 0x1234);
    EXPECT_EQ(m.frames[1].data->length(), 412);  // 414 less the two bytes of CRC
    // Two frames of 1152 samples each; the size below is the sum of their data, 413 + 412.
    EXPECT_EQ(m.sampleCount, 2304);
    EXPECT_EQ(m.sampleSize, 825);

    // "ID3" later than the first byte is no tag; a frame cut short ends the list.
    auto late = readMp3(cat({{0}, id3, f1, Bytes(f1.begin(), f1.begin() + 100)}));
    EXPECT_FALSE(late.id3v2.has_value());
    EXPECT_EQ(late.frames.size(), 1u);
    EXPECT_EQ(readMp3({}).frames.size(), 0u);
    // Four size bytes of 7 bits each claim a tag of 268435455 bytes in a file that ends after its
    // header. The result is an empty list of frames, not a failure.
    EXPECT_EQ(readMp3({'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F}).frames.size(), 0u);
}

TEST(SoundMp3, DataMeasuresButDoesNotDecode) {
    Bytes first = mp3Frame(9, 0, false, false, 1, 413);
    // The encoder's tag: delay 576, padding 1000.
    const char lame[] = "LAME";
    std::copy(lame, lame + 4, first.begin() + 4 + 100);
    // Delay and padding share 24 bits, 12 each, with the delay on top: 576 and 1000 make 0x2403E8,
    // stored below as 24 03 E8, high byte first.
    int v = 576 * 4096 + 1000;
    first[4 + 100 + 21] = uint8_t(v >> 16);
    first[4 + 100 + 22] = uint8_t(v >> 8);
    first[4 + 100 + 23] = uint8_t(v);
    Bytes file = first;
    for (int k = 0; k < 9; k++) {
        Bytes f = mp3Frame(9, 0, false, false, 1, 413);
        file.insert(file.end(), f.begin(), f.end());
    }
    auto d = rt::create<hxd::snd::Mp3Data>(bytes(file));
    // 2728 is 576 + 1000 + 1152: the delay, the padding and the length of one more frame. Of the
    // 11520 samples in ten frames, 8792 remain.
    EXPECT_EQ(d->samples, 10 * 1152 - 2728);
    EXPECT_EQ(d->samplingRate, 44100);
    EXPECT_EQ(d->channels, 2);
    EXPECT_EQ(d->sampleFormat, hxd::snd::SampleFormat::F32);
    auto out = rt::Bytes::alloc(64);
    // Creating the data only needs the frame headers and the tag, so the object above is valid and
    // the failure appears at the first decode.
    EXPECT_EQ(failure([&] { d->decode(*out, 0, 0, 1); }), "MP3 decoding is not available for this platform");
    EXPECT_EQ(failure([&] { rt::create<hxd::snd::Mp3Data>(bytes({0xFF, 0x00, 0x12})); }), "Invalid MP3 data: no frame found");
}

TEST(SoundOgg, DecodesFromMemory) {
    const int frames = 30000;
    // The tone is given the file's own rate, because the default of makeOgg computes it for 44100
    // Hz.
    auto d = rt::create<hxd::snd::OggData>(bytes(makeOgg(frames, 2, 22050, [](int i, int c) { return c ? 0.0 : tone(i, 22050); })));
    EXPECT_EQ(d->channels, 2);
    EXPECT_EQ(d->samplingRate, 22050);
    EXPECT_EQ(d->samples, frames);
    EXPECT_EQ(d->sampleFormat, hxd::snd::SampleFormat::I16);
    // Sequential ranges, then the same range again (one seek back): equal bytes.
    auto a = rt::Bytes::alloc(4000 * 4), b = rt::Bytes::alloc(4000 * 4);
    d->decode(*a, 0, 0, 2000);
    // A stereo 16-bit frame has 4 bytes, so the second half goes in at byte 8000 and continues at
    // the frame where the first call ended.
    d->decode(*a, 2000 * 4, 2000, 2000);
    EXPECT_EQ(d->currentSample, 4000);
    d->decode(*b, 0, 0, 4000);
    EXPECT_EQ(a->data, b->data);
    // Left carries the tone, right is silent (lossy: close to zero).
    int maxLeft = 0, maxRight = 0;
    for (int i = 1000; i < 4000; i++) {
        // The samples are interleaved, left at i * 4 and right two bytes later. The cast to
        // int16_t brings back the sign before the absolute value is taken. The tone peaks near
        // 16383, so 12000 leaves room for coding loss.
        maxLeft = std::max(maxLeft, std::abs(int(int16_t(a->getUInt16(i * 4)))));
        maxRight = std::max(maxRight, std::abs(int(int16_t(a->getUInt16(i * 4 + 2)))));
    }
    EXPECT_GT(maxLeft, 12000);
    EXPECT_LT(maxRight, 1500);
    // Past the end: the frames that exist, then zero bytes.
    auto tail = rt::Bytes::alloc(100 * 4);
    // A filler other than zero makes bytes that decode leaves untouched visible. Of the 100 frames
    // asked for, 90 exist, so the last 40 bytes must have been written as zeros.
    std::fill(tail->data.begin(), tail->data.end(), 0xAB);
    d->decode(*tail, 0, frames - 90, 100);
    EXPECT_TRUE(std::all_of(tail->data.begin() + 90 * 4, tail->data.end(), [](uint8_t x) { return x == 0; }));
    // 8-bit output straight from the decoder.
    auto u8 = d->resample(22050, hxd::snd::SampleFormat::UI8, 2);
    EXPECT_EQ(u8->sampleFormat, hxd::snd::SampleFormat::UI8);
    auto c = rt::Bytes::alloc(2000 * 2);
    u8->decode(*c, 0, 1000, 2000);
    EXPECT_NEAR(c->get(1), 128, 3);  // the silent right channel sits at the middle
    EXPECT_NE(u8.get(), d.get());
}

TEST(SoundOgg, BrokenFilesFail) {
    Bytes ogg = makeOgg(5000);
    // The first page of an Ogg Vorbis file, with the identification header, takes 58 bytes. The
    // cut leaves that page and two bytes of the next, so the remaining headers are missing.
    Bytes cut(ogg.begin(), ogg.begin() + 60);
    Bytes garbage = ogg;
    for (size_t i = 200; i < garbage.size(); i++) garbage[i] ^= 0x5A;
    EXPECT_EQ(failure([&] { rt::create<hxd::snd::OggData>(bytes(cut)); }), "Failed to decode OGG data");
    EXPECT_EQ(failure([&] { rt::create<hxd::snd::OggData>(bytes({'O', 'g', 'g'})); }), "Failed to decode OGG data");
    EXPECT_EQ(failure([&] { rt::create<hxd::snd::OggData>(bytes({})); }), "Failed to decode OGG data");  // no bytes
    // A damaged body either refuses to open or decodes to something, but never reads outside.
    try {
        auto d = rt::create<hxd::snd::OggData>(bytes(garbage));
        // The buffer holds exactly the frames the data claims to have, and at least one frame, so
        // that it is not empty when the count is 0.
        auto out = rt::Bytes::alloc(size_t(d->samples > 0 ? d->samples : 1) * size_t(d->getBytesPerSample()));
        d->decode(*out, 0, 0, d->samples);
    } catch (const rt::Error& e) {
        // Only this one message is accepted as a refusal. If the file opens, the decoded content
        // is not checked.
        EXPECT_EQ(e.message().utf8(), "Failed to decode OGG data");
    }
}

TEST(SoundResource, FormatByFirstByte) {
    Bytes mp3 = mp3Frame(9, 0, false, false, 3, 413);
    // The tag states a size of 0, so the MP3 frame follows directly after the 10 header bytes.
    Bytes id3{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0};
    id3.insert(id3.end(), mp3.begin(), mp3.end());
    EXPECT_TRUE(sound("a.wav", toneWav(100))->getData().cast<hxd::snd::WavData>());
    EXPECT_TRUE(sound("a.ogg", makeOgg(1000))->getData().cast<hxd::snd::OggData>());
    EXPECT_TRUE(sound("a.mp3", mp3)->getData().cast<hxd::snd::Mp3Data>());
    EXPECT_TRUE(sound("b.mp3", id3)->getData().cast<hxd::snd::Mp3Data>());
    EXPECT_EQ(failure([&] { sound("sfx/a.zip", {'P', 'K', 3, 4})->getData(); }), "Unsupported sound format sfx/a.zip");
    EXPECT_EQ(failure([&] { sound("empty.wav", {})->getData(); }), "Unexpected end of file in empty.wav");
    // A damaged file of a known format names its file.
    EXPECT_EQ(failure([&] { sound("sfx/cut.ogg", {'O', 'g', 'g'})->getData(); }), "Failed to decode OGG data in sfx/cut.ogg");
    WavSpec none;
    none.channels = 0;
    EXPECT_EQ(failure([&] { sound("sfx/mute.wav", makeWav(none, Bytes(30)))->getData(); }),
              "Invalid WAV header: no channels in sfx/mute.wav");
    auto s = sound("a.wav", toneWav(100));
    // Both results are alive while they are compared, so equal pointers mean that the resource
    // keeps its data and does not build it again.
    EXPECT_EQ(s->getData().get(), s->getData().get());
    EXPECT_TRUE(hxd::res::Sound::supportedFormat(hxd::res::SoundFormat::Wav));
    EXPECT_TRUE(hxd::res::Sound::supportedFormat(hxd::res::SoundFormat::OggVorbis));
    // MP3 data can be created and measured, as above, but it counts as unsupported because it
    // cannot be decoded.
    EXPECT_FALSE(hxd::res::Sound::supportedFormat(hxd::res::SoundFormat::Mp3));
}

// A short Ogg whose second half is cut, turned to junk or to zeros still opens on its headers, but
// none of its sound is left: it is named as damaged, not as a sound without samples.
TEST(SoundOgg, ASecondHalfCutOrDamagedIsNamedAsDamage) {
    const char* const text = "Damaged OGG data: none of its sound can be read in sfx/half.ogg";
    for (int how = 0; how < 3; how++) {
        Bytes ogg = makeOgg(44100 * 2);
        size_t half = ogg.size() / 2;
        if (how == 0) ogg.resize(half);
        // After the cut, half equals the size and this loop does nothing. Otherwise the second
        // half is scrambled (1) or zeroed (2) while the file keeps its length.
        for (size_t i = half; i < ogg.size(); i++) ogg[i] = how == 1 ? uint8_t(ogg[i] ^ 0x5A) : 0;
        EXPECT_EQ(failure([&] { sound("sfx/half.ogg", ogg)->getData(); }), text) << how;
    }
}

}  // namespace sound_format_test
