// The brawler's tests: a game whose level is the sample "PirateHideout" (present, built from the
// generated content with its sheets, sounds and monster rows) over an offscreen GL engine, with the
// brawler hero at (10, 10). Frames are stepped by hand: the level's update, every entity, the
// game's queue.
#pragma once

#include <string>

#include "cdb/Index.h"
#include "ent/dd/Hero.h"
#include "ent/dd/Mob.h"
#include "game_fixture.h"
#include "h3d/Engine.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"

namespace brawlertest {

class BrawlerTest : public gametest::GameTest {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // n frames of step dt, each advancing the program's clock by dt sixtieths.
    void frames(int n, double dt = 1);
    // Runs frames until the condition holds, at most n; whether it held.
    bool until(const std::function<bool()>& f, int n = 600);
    // A monster of the factory at (x, y).
    rt::Ref<ent::dd::Mob> mob(const char* kind, double x, double y);
    // Presses (this frame only) or holds the actions.
    void press(bool attack, bool jump);
    void hold(bool attack, bool jump, double xAxis = 0, double yAxis = 0);
    void release() { hold(false, false); }
    // The brawler fighters other than the hero still in the game.
    int fighters() const;

    static inline std::string out;
    rt::Ref<h3d::Engine> gl;
    rt::Ref<map::Level> level;
    rt::Ref<ent::dd::Hero> hero;
    rt::Ref<hxd::res::Loader> loader, savedLoader;
    rt::Value savedRoot;
    rt::Ref<cdb::IndexId> savedCollide, savedMonster, savedNpc, savedEntry;
    rt::Ref<cdb::Index> savedData;
    double clock = 1000;
};

}  // namespace brawlertest
