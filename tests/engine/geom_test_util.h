// Shared checks of the geometry tests: values compared up to rounding.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "h3d/Matrix.h"

namespace geomtest {

inline void expectMatrix(const h3d::Matrix& m, std::initializer_list<double> want, double eps = 1e-9) {
    const double* v = m.values();
    int i = 0;
    for (double w : want) {
        EXPECT_NEAR(v[i], w, eps) << "value " << (i / 4 + 1) << (i % 4 + 1);
        i++;
    }
}

}  // namespace geomtest
