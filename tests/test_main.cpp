// Test entry: every test program registers the classes, runs the static initialisers and then the
// tests on a thread with the game's large stack, as the program does.
#include <gtest/gtest.h>

#include "rt/Class.h"
#include "rt/Stack.h"
#include "rt/StaticInit.h"
#ifdef QV_CORE_TESTS
#include "core/fixtures.h"  // the core tests' own start-up order
#else
#include "app/StartupOrder.h"
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the cases (what ctest does to find them) needs no start-up.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    return rt::runWithStack(rt::kGameStackSize, [] {
        rt::Registry::registerAll();
#ifdef QV_CORE_TESTS
        rt::StaticInit::runAll(test::startupOrder());
#else
        rt::StaticInit::runAll(app::startupOrder());
#endif
        return RUN_ALL_TESTS();
    });
}
