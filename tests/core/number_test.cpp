// The one "whole int" rule, the one conversion of a computed figure to an int and the one
// hexadecimal digit reader.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rt/Number.h"

namespace {

TEST(Number, WholeIntRule) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        double f;
        bool whole;
    };
    // The whole range ends at the int32 limits: -2147483648.0 counts as whole while 2147483648.0,
    // one past the top, does not. Negative zero passes; fractions, infinities and NaN fail.
    const Row rows[] = {
        {0.0, true},           {-0.0, true},          {1.0, true},          {-7.0, true},
        {2147483647.0, true},  {-2147483648.0, true}, {2147483648.0, false}, {-2147483649.0, false},
        {0.5, false},          {-1.5, false},         {1e300, false},        {inf, false},
        {-inf, false},         {std::nan(""), false},
    };
    for (auto& r : rows) {
        // The raw double and the same number wrapped in a Value must get the same answer.
        EXPECT_EQ(rt::isWholeInt(r.f), r.whole) << r.f;
        EXPECT_EQ(rt::isWholeInt(rt::Value(r.f)), r.whole) << r.f;
    }
    // INT32_MIN is written as a subtraction because the literal 2147483648 does not fit an int
    // before the minus applies. The string "1" is not parsed, and null is not taken as 0.
    EXPECT_TRUE(rt::isWholeInt(rt::Value(int32_t(-2147483647 - 1))));
    EXPECT_FALSE(rt::isWholeInt(rt::Value("1")));
    EXPECT_FALSE(rt::isWholeInt(rt::Value()));
}

TEST(Number, FigureToIntTruncatesAndClamps) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        double f;
        int32_t i;
    };
    // Truncation goes toward zero, so -2.9 gives -2, and figures beyond the int range stop at its
    // nearest end. NaN has no nearest end and gives 0 whatever its sign.
    const Row rows[] = {
        {0.0, 0},           {2.9, 2},          {-2.9, -2},          {2147483646.5, 2147483646},
        {2147483647.0, INT32_MAX},             {2147483648.0, INT32_MAX},           {1.2e24, INT32_MAX},
        {inf, INT32_MAX},   {-2147483648.0, INT32_MIN},             {-2147483649.0, INT32_MIN},
        {-1e300, INT32_MIN}, {-inf, INT32_MIN}, {std::nan(""), 0},   {-std::nan(""), 0},
    };
    for (auto& r : rows) EXPECT_EQ(rt::clampToInt(r.f), r.i) << r.f;
}

TEST(Number, HexDigit) {
    EXPECT_EQ(rt::hexDigit('0'), 0);
    EXPECT_EQ(rt::hexDigit('9'), 9);
    EXPECT_EQ(rt::hexDigit('a'), 10);
    EXPECT_EQ(rt::hexDigit('F'), 15);
    // These are the neighbours of the accepted ranges: '/' and ':' enclose the digits, '@' and '`'
    // come just before 'A' and 'a'.
    for (int c : {int('g'), int('G'), int('/'), int(':'), int('@'), int('`'), int(' '), -1, 0x80}) EXPECT_EQ(rt::hexDigit(c), -1) << c;
}

}  // namespace
