// The frame clock, the seeded generator and the math and direction helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "hxd/Direction.h"
#include "hxd/Math.h"
#include "hxd/Rand.h"
#include "hxd/Timer.h"

namespace platform_clock_test {

using hxd::Timer;

namespace {
// Timer's settings are static and outlive a test, so a guard made first in a test body copies five
// of them through its member initialisers, and its destructor writes them back even when the test
// returns early. deltaT, oldTime and frameCount are not copied.
struct ClockSettings {
    double w = Timer::wantedFPS, m = Timer::maxDeltaTime, f = Timer::tmod_factor, c = Timer::calc_tmod, t = Timer::tmod;
    ~ClockSettings() {
        Timer::wantedFPS = w, Timer::maxDeltaTime = m, Timer::tmod_factor = f, Timer::calc_tmod = c, Timer::tmod = t;
        Timer::skip();
    }
};
}  // namespace

TEST(PlatformClock, LongFramesKeepTheStepAndCountAsOneSixtieth) {
    ClockSettings keep;
    // The game's settings: 60 frames a second, no smoothing, frames of 1/15 s or more not measured.
    Timer::wantedFPS = 60;
    Timer::maxDeltaTime = 1.0 / 15;
    Timer::tmod_factor = 0;
    struct Row {
        double frame;
        double deltaT;
        double tmod;
    };
    // The rows depend on their order: 0.020 s x 60 gives tmod 1.2, and the two long frames must
    // still show that 1.2 while deltaT falls back to 1/60. The limit is 1/15 = 0.06667 s, so
    // 0.0667 is already over it.
    const Row rows[] = {
        {0.020, 0.020, 1.2},         // a 20 ms frame
        {0.200, 1.0 / 60, 1.2},      // too long: previous step kept
        {0.0667, 1.0 / 60, 1.2},     // just above the limit
        {0.010, 0.010, 0.6},
    };
    int frames = Timer::frameCount;
    for (auto& r : rows) {
        // Setting the last time again makes the measured frame r.frame, whatever the row before
        // left behind.
        Timer::oldTime = 100;
        Timer::updateAt(100 + r.frame);
        EXPECT_NEAR(Timer::deltaT, r.deltaT, 1e-9) << r.frame;
        EXPECT_NEAR(Timer::tmod, r.tmod, 1e-9) << r.frame;
    }
    // Frames too long to measure still count, so each of the four rows adds one.
    EXPECT_EQ(Timer::frameCount, frames + 4);
}

TEST(PlatformClock, SmoothingWeighsThePreviousStep) {
    ClockSettings keep;
    Timer::wantedFPS = 60;
    Timer::maxDeltaTime = 0.5;
    Timer::tmod_factor = 0.95;
    // The previous step that the smoothing starts from. The raw new step is 2/60 x 60 = 2, so the
    // result is 0.95 x 1 + 0.05 x 2 = 1.05.
    Timer::calc_tmod = 1;
    Timer::oldTime = 10;
    Timer::updateAt(10 + 2.0 / 60);  // a frame twice as long
    EXPECT_NEAR(Timer::tmod, 0.95 + 0.05 * 2, 1e-9);
}

TEST(PlatformRand, SeedsAndSequencesRepeat) {
    hxd::Rand r0;
    r0.init(0);
    // Seed 0 is stored as 1, since a multiply-with-carry step would leave 0 at 0 forever; seed2 is
    // still the hash of the 0 passed in.
    EXPECT_EQ(r0.seed, 1);
    EXPECT_EQ(r0.seed2, 42090530);
    EXPECT_EQ(hxd::Rand::hash(0), 42090530);

    auto a = rt::create<hxd::Rand>(12345), b = rt::create<hxd::Rand>(12345), c = rt::create<hxd::Rand>(12346);
    bool differs = false;
    for (int i = 0; i < 1000; i++) {
        int x = a->nextInt();
        EXPECT_EQ(x, b->nextInt());
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 1 << 30);
        differs |= x != c->nextInt();
        int below = a->randomBelow(7);
        // b repeats the calls made on a, so that both are at the same place in the sequence when
        // the next round compares them.
        b->randomBelow(7);
        EXPECT_GE(below, 0);
        EXPECT_LT(below, 7);
        double u = a->randomUnit();
        b->randomUnit();
        EXPECT_GE(u, 0);
        EXPECT_LE(u, 10006.0 / 10007);
    }
    EXPECT_TRUE(differs);
    EXPECT_EQ(a->randomBelow(0), 0);
}

TEST(PlatformRand, KnownSequenceFromSeedOne) {
    // Worked by hand from the two multiply-with-carry steps: seed 1, seed2 = hash(1).
    hxd::Rand r;
    r.init(1);
    // The state is signed on purpose: >> copies the sign bit of a negative state into the carry,
    // which an unsigned state would not do.
    int32_t s = 1, s2 = hxd::Rand::hash(1);
    for (int i = 0; i < 5; i++) {
        s = 36969 * (s & 0xFFFF) + (s >> 16);
        s2 = 18000 * (s2 & 0xFFFF) + (s2 >> 16);
        // The shift leaves the low half of s as the upper bits, the sum wraps in uint32_t, and the
        // mask keeps 30 bits, so no result is negative.
        EXPECT_EQ(r.nextInt(), int32_t((uint32_t(s) << 16) + uint32_t(s2)) & 0x3FFFFFFF);
    }
    // The first step from seed 1: seed becomes 36969.
    hxd::Rand t;
    t.init(1);
    t.nextInt();
    EXPECT_EQ(t.seed, 36969);
}

TEST(PlatformRand, HashShiftsCopyTheSignBit) {
    // The published finaliser with logical shifts, for comparison.
    auto published = [](int32_t n, uint32_t seed) {
        // r must be 1 to 31: with 0 the right shift would be by 32, which is undefined.
        auto rotl = [](uint32_t x, int r) { return (x << r) | (x >> (32 - r)); };
        uint32_t k = rotl(uint32_t(n) * 0xCC9E2D51u, 15) * 0x1B873593u;
        uint32_t h = rotl(seed ^ k, 13) * 5 + 0xE6546B64u;
        h ^= h >> 16;
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
        h *= 0xC2B2AE35u;
        h ^= h >> 16;
        return int32_t(h);
    };
    int same = 0, differ = 0;
    // The conditional yields the counter itself, so ++ raises same or differ. 5381 is the seed
    // with which the two versions can agree.
    for (int n = 0; n < 200; n++) (hxd::Rand::hash(n) == published(n, 5381) ? same : differ)++;
    EXPECT_GT(differ, 0);
    EXPECT_GT(same, 0);  // values that never have the top bit set agree
}

TEST(PlatformMath, ColorLerpAndFmt) {
    // Each channel is truncated: 255 x 0.5 = 127.5 becomes 0x7F, while equal alphas stay 0xFF. The
    // casts to uint32_t keep colours with a high alpha from comparing as negative numbers.
    EXPECT_EQ(uint32_t(hxd::Math::colorLerp(int32_t(0xFF000000), int32_t(0xFFFFFFFF), 0.5)), 0xFF7F7F7Fu);
    EXPECT_EQ(uint32_t(hxd::Math::colorLerp(0x00102030, 0x40506070, 0)), 0x00102030u);
    EXPECT_EQ(uint32_t(hxd::Math::colorLerp(0x00102030, 0x40506070, 1)), 0x40506070u);
    // Truncated: 0x30 x 0.7 + 0x30 x 0.3 is a hair below 0x30.
    EXPECT_EQ(uint32_t(hxd::Math::colorLerp(0x00000030, 0x00000030, 0.3)), 0x2Fu);
    EXPECT_EQ(hxd::Math::fmt(0), 0);
    EXPECT_DOUBLE_EQ(hxd::Math::fmt(3.14159265), 3.142);
    // Larger numbers keep fewer decimals: one here, three for 3.14159265.
    EXPECT_DOUBLE_EQ(hxd::Math::fmt(-1234.5678), -1234.6);
    EXPECT_DOUBLE_EQ(hxd::Math::fmt(1e-12), 0);
    EXPECT_TRUE(std::isinf(hxd::Math::fmt(-INFINITY)));
    for (int i = 0; i < 100; i++) {
        double v = hxd::Math::srand(2);
        EXPECT_GE(v, -2);
        EXPECT_LT(v, 2);
    }
}

TEST(PlatformDirection, FromVectorsAndTables) {
    struct Row {
        double dx, dy;
        int code;
    };
    // The longer axis decides and a tie goes to the vertical one, so (3, -3) gives 1. A code is (x
    // + 1) + 4 x (y + 1) with x and y the signs of the chosen axis: right is 2 + 4 = 6.
    const Row rows[] = {{3, -3, 1}, {-2, 1, 4}, {0, 0, 5}, {5, 1, 6}, {0.1, 7, 9}, {0, -1, 1}, {-1, 0, 4}};
    for (auto& r : rows) EXPECT_EQ(hxd::Direction::from(r.dx, r.dy), r.code) << r.dx << "," << r.dy;
    EXPECT_EQ(hxd::Direction::INVERT, (std::vector<int32_t>{10, 9, 2, 5, 6, 5, 4, 5, 8, 1, 0, 5}));
    EXPECT_EQ(hxd::Direction::VALUES[0], rt::String("none"));
    EXPECT_EQ(hxd::Direction::VALUES[6], rt::String("right"));
    // 5 is the code of the zero vector, and its entry is a null string rather than an empty one.
    EXPECT_TRUE(hxd::Direction::VALUES[5].isNull());
}

}  // namespace platform_clock_test
