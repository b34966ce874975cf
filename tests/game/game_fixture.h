// A game object run headless: an engine over the driver that draws nothing, a fixture pack
// written with the engine's pack writer (a small data.cdb with levels, walls and anchors, a few
// sounds and a sound-effect table) mounted as the resources, and the game state's clean save
// folder. Frames are run one call at a time on a stepped frame clock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/Game.h"
#include "shared/base64.h"
#include "state_fixture.h"

namespace hxd::fmt::pak {
class Writer;
}

namespace gametest {

// A short PCM WAV (mono, 16 bits, 22050 Hz).
std::vector<uint8_t> wavBytes(int samples = 64);
using hxtest::base64;
// The fixture database's text.
std::string dataCdb();
// The fixture sound-effect table's text.
std::string sfxConfigCdb();
// A touch pad config of every state and control: state i's control t at x = 10 t + i, y = 50 + t,
// diameter 10, margins (1.5, 1.5); numbers as texts.
std::string inputConfigTxt();
// The fixture ambient profiles: "def2d", "def3d", "defantik", "Outdoors", "Walls_past", "Walls"
// and "dark" (gammas 1.0, 1.1, 1.3, 1.4, 1.5, 1.6, 0.8).
std::string ambientTxt();

// Writes the fixture pack `name` into the folder and gives its path. Its bytes are built by `fill`
// once per program (fixed files: the pictures' PNG encoding is most of a case's set-up) and
// written again for each case; `scratch` is a folder `fill` may use.
std::string writeFixturePack(const std::string& name, const std::string& folder,
                             const std::function<void(hxd::fmt::pak::Writer&, const std::string& scratch)>& fill);

class GameTest : public StateTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds a game of the state and runs the delayed calls until its first level change is done
    // (or failed). The state goes to slot 0 unless it names one.
    Game& startGame(rt::Ref<State> s);
    // A new game's state placed in a level.
    static rt::Ref<State> stateAt(const char* level, int time, const char* anchor = nullptr);
    // One frame: the clock advanced by `tmod` sixtieths, then the game's update.
    void frame(double tmod = 1.0);
    // Places the destination in the state and changes level.
    void go(const char* level, int time, const char* anchor = nullptr);

    std::string packPath;
};

}  // namespace gametest
