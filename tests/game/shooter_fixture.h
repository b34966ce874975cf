// The shoot-em-up's tests: a game whose level is the sample "Shooter" (futur, built from the
// generated content with its models, sounds and monster rows) over an offscreen GL engine, with
// the flying hero at (24, 10) and the camera at (24, 6). Frames are stepped by hand: the level's
// update, every entity, the game's queue, the level's sync.
#pragma once

#include <string>

#include "cdb/Index.h"
#include "ent/s/Hero.h"
#include "game_fixture.h"
#include "h3d/Engine.h"
#include "hxd/res/Loader.h"
#include "map/ShootLevel3d.h"

namespace shootertest {

class ShooterTest : public gametest::GameTest {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The sample level built as the game's level, with the hero; `reboss` sets the replay flag.
    void open(bool reboss = false);
    // n frames of step dt.
    void frames(int n, double dt = 1);
    // A monster of the factory at (x, y), at the flying height unless z is given.
    rt::Ref<ent::s::Mob> mob(const char* kind, double x, double y, std::optional<double> z = std::nullopt);
    // The "move" special's argument list.
    static rt::Value path(double x0, double y0, double x1, double y1, double x2, double y2, double speed, bool boss = false);
    // Live fighters that are shooter monsters.
    int monsters() const;
    // Whether the generated content is there (else the test is skipped).
    static bool ready() { return !out.empty(); }

    static inline std::string out;
    rt::Ref<h3d::Engine> gl;
    rt::Ref<map::ShootLevel3d> level;
    rt::Ref<ent::s::Hero> hero;
    rt::Ref<hxd::res::Loader> loader, savedLoader;
    rt::Value savedRoot;
    rt::Ref<cdb::IndexId> savedCollide, savedMonster, savedNpc, savedEntry;
    rt::Ref<cdb::Index> savedData;
};

}  // namespace shootertest
