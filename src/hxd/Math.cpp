/*
 * Keeps two separately seeded random generators and offers a colour blend and number rounding.
 * Only the general generator's draws are counted, those made through srand included.
 */
#include "hxd/Math.h"

#include <cmath>
#include <random>

#include "rt/Value.h"

namespace hxd {

namespace math_random {
namespace {
std::mt19937_64& generator() {
    static std::mt19937_64 gen{std::random_device{}()};
    return gen;
}
std::mt19937_64& ambient() {
    static std::mt19937_64 gen{std::random_device{}()};
    return gen;
}
uint64_t drawn = 0;
}  // namespace
}  // namespace math_random

double Math::random() {
    math_random::drawn++;
    return std::uniform_real_distribution<double>(0.0, 1.0)(math_random::generator());
}

double Math::ambientRandom() { return std::uniform_real_distribution<double>(0.0, 1.0)(math_random::ambient()); }

void Math::seedRandom(uint64_t seed) {
    math_random::generator().seed(seed);
    // The seed is altered so that the two generators do not produce the same sequence.
    math_random::ambient().seed(seed ^ 0x9E3779B97F4A7C15ull);
    math_random::drawn = 0;
}

uint64_t Math::draws() { return math_random::drawn; }

double Math::srand(double v) { return (random() - 0.5) * 2 * v; }

int32_t Math::colorLerp(int32_t c1, int32_t c2, double k) {
    uint32_t a = uint32_t(c1), b = uint32_t(c2);
    auto chan = [&](int shift) {
        double x = double((a >> shift) & 0xFF), y = double((b >> shift) & 0xFF);
        // Channels 16 and 33 at k 0.5 give 24.5, stored as 24; k must stay within 0 to 1 or a
        // channel can spill into its neighbours.
        return uint32_t(rt::truncToInt(x * (1 - k) + y * k));
    };
    return int32_t((chan(24) << 24) | (chan(16) << 16) | (chan(8) << 8) | chan(0));
}

double Math::fmt(double v) {
    double m = std::fabs(v);
    if (std::isnan(m) || std::isinf(m)) return m;
    if (v == 0) return 0;
    // For 123.456 this is 4 - 2.09, cut to 1 decimal, giving 123.5; large numbers keep one
    // decimal, and tiny ones needing more than 9 become 0.
    int digits = rt::truncToInt(4 - std::log10(m));
    if (digits < 1) digits = 1;
    if (digits > 9) return 0;
    double d = std::pow(10.0, digits);
    double r = std::floor(m * d + 0.49999) / d;
    return v < 0 ? -r : r;
}

}  // namespace hxd
