// The entity tests' game: the game fixture with the sounds the entities play packed too, monster,
// character and card rows in the database, and a level whose ground height a test chooses.
#pragma once

#include <functional>
#include <string>

#include "game_fixture.h"
#include "map/ZLevel2d.h"

namespace entitytest {

// A level whose ground height is a function of the position (0 by default).
class HeightLevel : public map::ZLevel2d {
public:
    std::function<double(double, double)> height;
    double getHeight(double x, double y, double) override { return height ? height(x, y) : 0.0; }
};

class EntityTest : public gametest::GameTest {
protected:
    void SetUp() override;
    // A game in the level at the time period, with the entity rows loaded.
    Game& start(const char* level = "Pyramid", int time = 0);
    // The game's level replaced by a copy whose heights the test sets.
    HeightLevel& heights(Game& g);
    // One update of every entity and of the game's queue, with the game's step dt.
    void step(Game& g, double dt = 1, int times = 1);
    // The database text with the entity rows.
    static std::string entityData();
};

}  // namespace entitytest
