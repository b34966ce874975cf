// The real OpenAL output: a child copy of this test program plays through OpenAL Soft's wave
// writer (its configuration is read once per process, so the device needs a process of its own),
// and the written file must hold the tone where it was played and silence after it.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "sound_fixtures.h"

extern char** environ;

// Its own namespace, so that the file can share a unit with others (unity build).
namespace sound_openal_test {

using namespace sndtest;

namespace {

const char* kChildVar = "QV_SOUND_WAVE_CHILD";
const double kToneSeconds = 0.4;

// The child's part: plays the tone through the default device, updates for a second, closes.
int playThroughDevice() {
    hxd::snd::Manager::shutdown();
    auto m = hxd::snd::Manager::get();
    if (!m->driver) return 3;
    auto s = sound("tone.wav", toneWav(int(44100 * kToneSeconds), 44100, 1));
    int ends = 0;
    auto c = s->play();
    c->onEnd = [&] { ends++; };
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1000)) {
        m->update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    bool released = !c->manager;
    hxd::snd::Manager::shutdown();
    return ends == 1 && released ? 0 : 4;
}

struct Wave {
    int channels = 0, bits = 0, rate = 0;
    std::vector<int> left;  // first channel, as 16-bit values
};

Wave readWave(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Wave w;
    auto u32 = [&](size_t p) { return uint32_t(b[p]) | uint32_t(b[p + 1]) << 8 | uint32_t(b[p + 2]) << 16 | uint32_t(b[p + 3]) << 24; };
    auto u16 = [&](size_t p) { return int(b[p] | (b[p + 1] << 8)); };
    for (size_t p = 12; p + 8 <= b.size();) {
        std::string id(b.begin() + long(p), b.begin() + long(p) + 4);
        size_t size = u32(p + 4);
        if (id == "fmt ") {
            w.channels = u16(p + 10);
            w.rate = int(u32(p + 12));
            w.bits = u16(p + 22);
        } else if (id == "data") {
            size_t end = std::min(b.size(), p + 8 + size);
            int frame = w.channels * w.bits / 8;
            for (size_t q = p + 8; frame > 0 && q + size_t(frame) <= end; q += size_t(frame)) {
                if (w.bits == 16)
                    w.left.push_back(int16_t(u16(q)));
                else if (w.bits == 32) {
                    float f;
                    uint32_t v = u32(q);
                    std::memcpy(&f, &v, 4);
                    w.left.push_back(int(f * 32767));
                } else
                    w.left.push_back((b[q] - 128) * 256);
            }
            break;
        }
        p += 8 + size;
    }
    return w;
}

}  // namespace

TEST(SoundOpenAL, WaveWriterReceivesWhatWasPlayed) {
    if (std::getenv(kChildVar)) {
        int status = playThroughDevice();
        if (status) std::printf("child status %d\n", status);
        ASSERT_EQ(status, 0);
        return;
    }
    std::string dir = ::testing::TempDir();
    std::string wav = dir + "qv_sound_wave_" + std::to_string(getpid()) + ".wav";
    std::string conf = dir + "qv_sound_wave_" + std::to_string(getpid()) + ".conf";
    {
        std::ofstream c(conf);
        c << "[general]\ndrivers = wave\nfrequency = 44100\nchannels = stereo\nsample-type = int16\n"
          << "[wave]\nfile = " << wav << "\n";
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) {
        std::string v = *e;
        if (v.rfind("ALSOFT_", 0) != 0) env.push_back(v);
    }
    env.push_back("ALSOFT_DRIVERS=wave");
    env.push_back("ALSOFT_CONF=" + conf);
    env.push_back(std::string(kChildVar) + "=1");
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", filter = "--gtest_filter=SoundOpenAL.WaveWriterReceivesWhatWasPlayed";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child could not play through the wave writer";

    Wave w = readWave(wav);
    std::remove(wav.c_str());
    std::remove(conf.c_str());
    ASSERT_EQ(w.rate, 44100);
    ASSERT_GT(w.channels, 0);
    // About a second was mixed (real time: allow for scheduling).
    EXPECT_GT(w.left.size(), size_t(44100 * 0.8));
    EXPECT_LT(w.left.size(), size_t(44100 * 3));
    // Silence, then the tone for its length, then silence to the end.
    size_t onset = 0;
    while (onset < w.left.size() && std::abs(w.left[onset]) < 1000) onset++;
    ASSERT_LT(onset, w.left.size()) << "no signal reached the file";
    size_t last = w.left.size() - 1;
    while (last > onset && std::abs(w.left[last]) < 1000) last--;
    double toneLength = double(last - onset) / 44100;
    EXPECT_NEAR(toneLength, kToneSeconds, 0.03);
    double energy = 0;
    for (size_t i = onset; i < last; i++) energy += double(w.left[i]) * w.left[i];
    EXPECT_GT(std::sqrt(energy / double(last - onset)), 5000);  // a 0.5 tone panned centre
    for (size_t i = last + 2000; i < w.left.size(); i++) ASSERT_LT(std::abs(w.left[i]), 50) << i;
}

}  // namespace sound_openal_test
