#include <gtest/gtest.h>

#include <thread>

#include "rt/Object.h"
#include "sanitizer.h"

namespace {

struct Small : rt::Object {
    char bytes[40];
};
struct Larger : rt::Object {
    char bytes[200];
};
struct Huge : rt::Object {
    char bytes[4096];
};

}  // namespace

// A freed small object's block serves the next object of its size, and only of its size; large
// objects and what passes the bound go to the general allocator; a thread's kept blocks are given
// back when it ends.
TEST(SmallBlocks, AFreedBlockServesTheNextObjectOfItsSize) {
    if (test::kAddressSanitizer) GTEST_SKIP() << "the sanitizer's build hands every object to the general allocator";
    auto* a = new Small;
    void* at = a;
    delete a;
    auto* b = new Larger;
    EXPECT_NE(static_cast<void*>(b), at);
    auto* c = new Small;
    EXPECT_EQ(static_cast<void*>(c), at);
    delete b;
    delete c;

    size_t before = rt::small_blocks::kept();
    delete new Huge;
    EXPECT_EQ(rt::small_blocks::kept(), before);

    // Far more than the bound for one size: the lists keep at most kKeptBytes of it.
    std::vector<Small*> many(20000);
    for (auto& p : many) p = new Small;
    for (auto* p : many) delete p;
    size_t bound = rt::small_blocks::kKeptBytes / ((sizeof(Small) + 15) / 16 * 16);
    EXPECT_LE(rt::small_blocks::kept(), before + bound);
    EXPECT_GE(rt::small_blocks::kept(), bound);

    size_t inThread = 0;
    std::thread([&] {
        for (int i = 0; i < 100; i++) delete new Small;
        inThread = rt::small_blocks::kept();
    }).join();
    EXPECT_EQ(inThread, 1u);
}
