#include "hxd/Rand.h"

#include "rt/Error.h"
#include "rt/Reflect.h"

QV_REFLECT(hxd::Rand, "hxd.Rand") {
    b.constructor<int32_t>();
    b.field("seed", &hxd::Rand::seed);
    b.field("seed2", &hxd::Rand::seed2);
    b.method("init", &hxd::Rand::init);
    b.method("random", &hxd::Rand::randomBelow);
    b.method("rand", &hxd::Rand::randomUnit);
}

namespace hxd {

static uint32_t rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

void Rand::init(int32_t s) {
    seed = s;
    seed2 = hash(s);
    if (seed == 0) seed = 1;
    if (seed2 == 0) seed2 = 1;
}

int32_t Rand::hash(int32_t n, int32_t s) {
    uint32_t k = uint32_t(n) * 0xCC9E2D51u;
    k = rotl(k, 15);
    k *= 0x1B873593u;
    uint32_t h = uint32_t(s) ^ k;
    h = rotl(h, 13);
    h = h * 5 + 0xE6546B64u;
    // Arithmetic shifts: unlike the published finaliser, the sign bit is copied.
    int32_t x = int32_t(h);
    x ^= x >> 16;
    x = int32_t(uint32_t(x) * 0x85EBCA6Bu);
    x ^= x >> 13;
    x = int32_t(uint32_t(x) * 0xC2B2AE35u);
    x ^= x >> 16;
    return x;
}

int32_t Rand::nextInt() {
    seed = 36969 * (seed & 0xFFFF) + (seed >> 16);
    seed2 = 18000 * (seed2 & 0xFFFF) + (seed2 >> 16);
    return int32_t((uint32_t(seed) << 16) + uint32_t(seed2)) & 0x3FFFFFFF;
}

int32_t Rand::randomBelow(int32_t n) {
    // A modulo by zero would end the process; the game's other callers expect 0 for an empty range.
    int32_t r = nextInt();
    return n == 0 ? 0 : r % n;
}

double Rand::randomUnit() { return double(nextInt() % 10007) / 10007.0; }

}  // namespace hxd
