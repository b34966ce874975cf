// The program's start-up order, which the program hands to the static initialisers.
#include <gtest/gtest.h>

#include <set>

#include "app/StartupOrder.h"

namespace {

TEST(StartupOrder, ProgramOrderIsCompleteAndDistinct) {
    auto& order = app::startupOrder();
    EXPECT_EQ(order.size(), size_t(140));  // 129 classes and 11 of the runtime's own
    EXPECT_EQ(order.front(), "AchievementsMap");
    EXPECT_EQ(order.back(), "ui.vq.Scene");
    EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), order.size());
}

}  // namespace
