// A seeded generator for sequences that must repeat: two multiply-with-carry generators, seeded
// through a one-word mix whose finishing shifts copy the sign bit. All arithmetic wraps at 32 bits.
#pragma once

#include <cstdint>

#include "rt/ClassDecl.h"

namespace hxd {

class Rand : public rt::Object {
    QV_CLASS(Rand, rt::Object)
public:
    int32_t seed = 0;
    int32_t seed2 = 0;

    void construct(int32_t s) { init(s); }
    void init(int32_t s);
    static int32_t hash(int32_t n, int32_t seed = 5381);

    // 0 to 2^30 - 1.
    int32_t nextInt();
    // 0 to n - 1 (n > 0); 0 when n is 0.
    int32_t randomBelow(int32_t n);
    // 0 up to 10006/10007.
    double randomUnit();
};

}  // namespace hxd
