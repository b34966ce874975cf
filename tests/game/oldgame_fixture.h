// The retro minigames', card game's and puzzles' pictures over the game fixture's pack, at the sizes
// their rules read (sprites 8 x 8 and 6 x 6, 12-pixel monster frames, 48-pixel cards, 16- and
// 24-pixel puzzle strips), and the interface texts they show.
#pragma once

#include <string>
#include <vector>

#include "game/Game.h"
#include "game_fixture.h"
#include "sprite3d_fixture.h"

namespace oldgametest {

class MinigameTest : public gametest::GameTest {
protected:
    Game* g = nullptr;
    rt::Ref<sprite3dtest::ContentFs> files;

    void SetUp() override;
    void TearDown() override;
    // Frames of the game (queue and windows) with no input.
    void frames(int n);
    // The scripts' `data.win`, or null.
    rt::Value dataWin() const;
};

}  // namespace oldgametest
