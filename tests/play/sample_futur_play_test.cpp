// Play-tests of the sample's futur levels in the real program: the capital, the Glitch and the
// Foreland of the futur period each start from their chapter's state and play without a reported
// failure (the capital's script once called a name the script API does not bind, and its house's
// flag, drawn as cloth, lacked the vertex colours the cloth shader reads).
#include <gtest/gtest.h>

#include <string>

#include "game/Game.h"
#include "game/State.h"
#include "map/Level.h"
#include "logic/Script.h"
#include "play/harness.h"

namespace sample_futur_play_test {

using play::Scenario;

namespace {

std::string levelWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->level || !g->state) return "none";
    return g->level->id().utf8() + " " + std::to_string(g->state->currentTime.value_or(-1)) + (g->script ? " script" : "");
}

}  // namespace

TEST(PlayTestSampleFutur, FuturLevelsPlayWithoutFailures) {
    struct Row {
        Step step;
        const char* level;
    };
    const Row rows[] = {{Step::FCapital, "Capital 2 script"}, {Step::Glitch, "Glitch 2 script"}, {Step::Futur, "Foreland 2 script"}};
    for (auto& r : rows) {
        auto report = play::play(Scenario().screen(480, 270).atChapter(r.step).frames(300).watch("level", levelWatch));
        EXPECT_EQ(report.watches["level"].back(), r.level);
        EXPECT_TRUE(report.errors.empty()) << report.text();
    }
}

}  // namespace sample_futur_play_test
