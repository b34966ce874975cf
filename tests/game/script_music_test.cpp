// The script's music: the track by name, the volume and the fade it asks of the rules service.
#include <gtest/gtest.h>

#include "script_cut.h"

#include "game/Game.h"
#include "game/GameProps.h"
#include "game_fixture.h"
#include "hxd/snd/Channel.h"
#include "logic/Logic.h"
#include "rt/rt.h"

namespace script_music_test {

class ScriptMusicTest : public gametest::GameTest, protected script_cut::Cut {
protected:
    void TearDown() override {
        drop();
        GameTest::TearDown();
    }
};

TEST_F(ScriptMusicTest, VolumeAndFadeReachTheRulesService) {
    Game& g = startGame(stateAt("Outdoors", 0));
    GameProps::Props->set(rt::String("musicVolume"), rt::Value(10));
    start("function main() { music('wind', 0.5, false); } function softer() { music('wind', 0.2); }"
          " function plain() { music('null'); music('wind'); }");
    // At half volume at once, without a fade.
    ASSERT_EQ(run(), "");
    auto wind = g.logic->currentMusic;
    ASSERT_TRUE(wind);
    EXPECT_DOUBLE_EQ(wind->volume, 0.5);
    EXPECT_FALSE(wind->currentFade);
    // The same track again: it fades to the new volume.
    ASSERT_EQ(run("softer"), "");
    EXPECT_EQ(g.logic->currentMusic, wind);
    ASSERT_TRUE(wind->currentFade);
    EXPECT_DOUBLE_EQ(wind->currentFade->targetVolume, 0.2);
    // Without a volume or a fade: full volume, faded in.
    ASSERT_EQ(run("plain"), "");
    auto again = g.logic->currentMusic;
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->currentFade);
    EXPECT_DOUBLE_EQ(again->currentFade->targetVolume, 1.0);
}

}  // namespace script_music_test
