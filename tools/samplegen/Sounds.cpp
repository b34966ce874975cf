/*
 * Turns each line of the sound lists into one mono sound file. The line's first word is the output
 * path and the rest a recipe, which is rendered to floating-point samples; the path's ending then
 * picks the WAV or the Ogg Vorbis writer. Both writers take the same samples at one fixed rate.
 * Nothing random or clock-based goes in: the noise has a constant seed and the Ogg serial comes
 * from the path.
 */
#include "Sounds.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "Source.h"

namespace samplegen {

namespace sounds_detail {
namespace {

constexpr int RATE = 22050;

// Soft edges (5 ms in, 20% of the length out, at most 50 ms) so that no sound starts or ends
// with a click.
double envelope(int i, int n) {
    double in = std::min(1.0, i / (0.005 * RATE));
    // A one-second sound (n = 22050) hits the cap and fades over 1102.5 samples; one of 0.1 s (n =
    // 2205) fades over 441, which is 20 ms.
    double fade = std::min(0.05 * RATE, 0.2 * n);
    double out = std::min(1.0, (n - i) / fade);
    // The smaller ramp wins, so in a very short sound the two cross before either reaches 1 and
    // the peak stays lower.
    return std::min(in, out);
}

int samplesOf(const Line& line, const std::string& seconds) {
    double s = line.toNumber(seconds);
    if (s <= 0 || s > 60) line.fail("length must be between 0 and 60 seconds");
    return int(std::lround(s * RATE));
}

double frequencyOf(const Line& line, const std::string& word) {
    double f = line.toNumber(word);
    // From half the sample rate (11025 Hz) upwards a tone would fold back to a lower pitch, so
    // that limit itself is refused too.
    if (f <= 0 || f >= RATE / 2) line.fail("frequency out of range: " + word);
    return f;
}

// The samples of a recipe, in -1..1.
std::vector<float> synthesise(const Line& line, const std::vector<std::string>& w) {
    const std::string& recipe = w.size() > 1 ? w[1] : std::string();
    // The count includes the path and the recipe's name, so a tone has 4 words. The indexing after
    // each call relies on fail not returning.
    auto need = [&](size_t n, const char* form) {
        if (w.size() != n) line.fail(std::string("expected: PATH ") + form);
    };
    std::vector<float> out;
    const double tau = 2 * std::numbers::pi;
    if (recipe == "tone") {
        need(4, "tone HZ SECONDS");
        double f = frequencyOf(line, w[2]);
        int n = samplesOf(line, w[3]);
        out.reserve(size_t(n));
        for (int i = 0; i < n; i++) out.push_back(float(0.5 * std::sin(tau * f * i / RATE) * envelope(i, n)));
    } else if (recipe == "sweep") {
        need(5, "sweep FROM_HZ TO_HZ SECONDS");
        double a = frequencyOf(line, w[2]), b = frequencyOf(line, w[3]), phase = 0;
        int n = samplesOf(line, w[4]);
        out.reserve(size_t(n));
        for (int i = 0; i < n; i++) {
            // The phase is summed step by step because sin(tau * f(t) * t) would overshoot: a
            // sweep from 200 to 400 Hz would end sounding at 600.
            phase += tau * (a + (b - a) * i / n) / RATE;
            out.push_back(float(0.5 * std::sin(phase) * envelope(i, n)));
        }
    } else if (recipe == "noise") {
        need(3, "noise SECONDS");
        int n = samplesOf(line, w[2]);
        out.reserve(size_t(n));
        uint32_t seed = 0x2545F491u;  // a fixed seed: the same noise every run
        for (int i = 0; i < n; i++) {
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits are used, as the low bits of such a generator repeat quickly. They
            // map to -1 up to just below 1, and the last factor fades the noise linearly: halfway
            // through, the peak is 0.2.
            out.push_back(float(((seed >> 8) / double(1 << 24) * 2 - 1) * 0.4 * envelope(i, n) * (1 - double(i) / n)));
        }
    } else if (recipe == "chords") {
        // chords SECONDS STEP_SECONDS F+F+F F+F ...: the chords in turn, each STEP long, looped.
        if (w.size() < 5) line.fail("expected: PATH chords SECONDS STEP_SECONDS CHORD...");
        int n = samplesOf(line, w[2]), step = samplesOf(line, w[3]);
        std::vector<std::vector<double>> chords;
        for (size_t k = 4; k < w.size(); k++) {
            chords.emplace_back();
            for (auto& f : split(w[k], '+')) chords.back().push_back(frequencyOf(line, f));
        }
        out.reserve(size_t(n));
        for (int i = 0; i < n; i++) {
            // With a step of 11025 samples and two chords, sample 33075 is in step 3 and so plays
            // chord 1.
            auto& c = chords[size_t(i / step) % chords.size()];
            int j = i % step;
            double v = 0;
            for (double f : c) v += std::sin(tau * f * i / RATE);
            // Dividing by the number of notes keeps any chord within 0.6. The inner envelope fades
            // each step at both ends, hiding the jump between chords; the outer one shapes the
            // whole sound.
            out.push_back(float(0.6 * v / double(c.size()) * envelope(j, step) * envelope(i, n)));
        }
    } else {
        line.fail("unknown recipe \"" + recipe + "\" (tone, sweep, noise, chords)");
    }
    return out;
}

std::vector<uint8_t> wav(const std::vector<float>& s) {
    std::vector<uint8_t> b;
    b.reserve(44 + s.size() * 2);
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; i++) b.push_back(uint8_t(t[i]));
    };
    uint32_t data = uint32_t(s.size() * 2);
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk and 8 of the
    // data chunk's head, 36 in all, plus the samples.
    tag("RIFF"), u32(36 + data), tag("WAVE");
    tag("fmt "), u32(16), u16(1), u16(1), u32(RATE), u32(RATE * 2), u16(2), u16(16);
    tag("data"), u32(data);
    // Clamping comes before scaling, so an overshoot saturates instead of wrapping. -1 becomes
    // -32767, stored as the bytes 01 80.
    for (float v : s) u16(uint16_t(int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767))));
    return b;
}

// Samples pass through the encoder as blocks, then packets, then pages, which are appended to the
// result.
std::vector<uint8_t> ogg(const Line& line, const std::vector<float>& s, uint32_t serial) {
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, RATE, 0.2f) != 0) {
        // fail leaves the function, so the encoder's settings are released first.
        vorbis_info_clear(&vi);
        line.fail("the Vorbis encoder refused its settings");
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, int(serial));
    ogg_packet header, comment, code;
    // A Vorbis stream must open with these three packets in this order, and the flush below closes
    // their page so that audio starts on a new one.
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    ogg_page page;
    auto put = [&] { out.insert(out.end(), page.header, page.header + page.header_len), out.insert(out.end(), page.body, page.body + page.body_len); };
    while (ogg_stream_flush(&os, &page)) put();
    size_t pos = 0;
    bool eos = false;
    while (!eos) {
        // 2500 samples go in as 1024, 1024, 452 and then 0.
        size_t n = std::min<size_t>(1024, s.size() - pos);
        if (n == 0) {
            // A write of zero samples marks the end of input, which lets the encoder flag its last
            // packet as the end of the stream.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, int(n));
            std::memcpy(buf[0], s.data() + pos, n * sizeof(float));
            vorbis_analysis_wrote(&vd, int(n));
            pos += n;
        }
        // One write may complete no block or several, so each stage is drained before more samples
        // go in.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet p;
            while (vorbis_bitrate_flushpacket(&vd, &p)) {
                ogg_stream_packetin(&os, &p);
                while (ogg_stream_pageout(&os, &page)) {
                    put();
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        if (n == 0 && !eos) {
            // Everything was written; flush what the stream still holds.
            while (ogg_stream_flush(&os, &page)) put();
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    // The block and the encoder state refer to the settings in vi, which is therefore cleared
    // last.
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

uint32_t serialOf(const std::string& path) {
    uint32_t hash = 2166136261u;
    // An FNV-1a hash; the mask below keeps it non-negative when it is passed on as an int.
    for (unsigned char c : path) hash = (hash ^ c) * 16777619u;
    return hash & 0x7FFFFFFF;
}

}  // namespace
}  // namespace sounds_detail

void makeSounds(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir) {
    for (auto& file : sourcesIn(samplesDir / "content/sounds", ".sounds")) {
        for (auto& line : readSource(file)) {
            auto w = line.words();
            const std::string& path = w[0];
            auto samples = sounds_detail::synthesise(line, w);
            // The length test keeps the subtraction from wrapping and also refuses a bare ".wav".
            // The comparison is case-sensitive.
            if (path.size() > 4 && path.compare(path.size() - 4, 4, ".wav") == 0)
                writeOutput(outDir, path, sounds_detail::wav(samples));
            else if (path.size() > 4 && path.compare(path.size() - 4, 4, ".ogg") == 0)
                writeOutput(outDir, path, sounds_detail::ogg(line, samples, sounds_detail::serialOf(path)));
            else
                line.fail("a sound's path ends in .wav or .ogg: " + path);
        }
    }
}

}  // namespace samplegen
