// The 2D animation's end handler: one that replaces itself (a new animation played from it) runs to
// its end on its own captures.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "h2d/Anim.h"

namespace anim2d_end_test {

TEST(Anim2d, EndHandlerMayReplaceItself) {
    auto a = rt::create<h2d::Anim>(std::vector<rt::Ref<h2d::Tile>>{}, 10.0);
    a->loop = true;  // without frames every advance ends a loop
    auto text = std::make_shared<std::string>("first");
    std::string seen;
    h2d::Anim* raw = a.get();
    a->onAnimEnd = [raw, text, &seen] {
        raw->onAnimEnd = [&seen] { seen += " second"; };
        seen += *text;  // the capture is still there
    };
    a->advance(0.2);
    EXPECT_EQ(seen, "first");
    a->advance(0.2);
    EXPECT_EQ(seen, "first second");
}

}  // namespace anim2d_end_test
