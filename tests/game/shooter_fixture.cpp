/*
 * Swaps the process-wide game data and resource loader for the sample's around each test and puts
 * them back afterwards. SetUp starts an ordinary game level first, then saves the Data tables and
 * loads the sample's database over them. A test then calls open(), which looks its rows up in
 * those tables, so it must follow SetUp, and frames() needs the level that open() makes. TearDown
 * undoes this in an order that keeps the engine until the level and the base fixture are done.
 */
#include "shooter_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../tool_run.h"
#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "ent/s/Mob.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/Keys.h"
#include "game/Scroll.h"
#include "game/State.h"
#include "h3d/Engine.h"
#include "h3d/impl/GlDriver.h"
#include "hxd/Res.h"
#include "hxd/Timer.h"
#include "hxd/fs/LocalFileSystem.h"
#include "hxd/res/Loader.h"
#include "logic/Logic.h"
#include "map/ZLevel2d.h"
#include "rt/Array.h"
#include "sdl/GL.h"

namespace shootertest {

namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives an empty string, not an error.
std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first row matching both level and time wins; with no match the result is an empty Value.
rt::Value variantOf(const char* level, int time) {
    for (auto& row : Data::levelData->all->items)
        if (cdb::member(row, "level").asString() == rt::String(level) && cdb::member(row, "time").toInt() == time) return row;
    return rt::Value();
}

}  // namespace

void ShooterTest::SetUpTestSuite() {
    out = test::builtSamples();  // read in place: no case writes there
}

void ShooterTest::TearDownTestSuite() {
    out.clear();
}

// FAIL returns at once, before the base fixture is set up. GoogleTest still runs TearDown, which
// tests the same empty path and leaves too.
void ShooterTest::SetUp() {
    if (out.empty()) FAIL() << test::kNeedsBuildFolder;
    GameTest::SetUp();
    sdl::GL::makeOffscreenContext();
    gl = rt::create<h3d::Engine>(rt::create<h3d::impl::GlDriver>(), 320, 240);
    gl->init();
    ASSERT_TRUE(gl->ready);
    Game& g = startGame(stateAt("HouseInterior", 0));
    g.force3D = true;
    // The same time as the variant that open() picks.
    g.state->currentTime = 2;
    gl->backgroundColor = std::nullopt;
    gl->begin();
    // Each call takes one pending error, so the loop runs until none left by the setup can be
    // blamed on a test.
    while (sdl::GL::getError() != 0) {
    }
    // Must come before set_loader and loadUtf8, which replace these.
    savedRoot = Data::root, savedCollide = Data::collide, savedMonster = Data::monster, savedNpc = Data::npc;
    savedEntry = Data::levelEntry, savedData = Data::levelData;
    savedLoader = hxd::Res::get_loader();
    auto lfs = rt::create<hxd::fs::LocalFileSystem>(rt::String(out));
    lfs->converts.clear();
    loader = rt::create<hxd::res::Loader>(rt::Ref<hxd::fs::FileSystem>(lfs));
    hxd::Res::set_loader(loader);
    Data::loadUtf8(bytesOf(fs::path(out) / "data.cdb"), rt::String("data.cdb"));
}

void ShooterTest::open(bool reboss) {
    Game& g = *Game::inst;
    if (reboss) g.logic->setFlag(rt::String("reboss"), rt::Value(1));
    // The fixture level's entities (its hero among the fighters) leave first.
    for (auto& e : std::vector<rt::Ref<ent::Entity>>(g.entities)) e->remove();
    ent::Entity::releaseRemoved();
    level = rt::create<map::ShootLevel3d>(Data::levelEntry->resolve(rt::Value(rt::String("Shooter"))), variantOf("Shooter", 2));
    if (g.level) g.level->dispose();
    g.level = level;
    g.mode = Game::Shooter;
    level->init();
    // Set before the hero is made, since his band is measured from the camera: y = 10 lies within
    // 6 - 5 to 6 + 9.
    g.scroll->x = 24, g.scroll->y = 6;
    hero = rt::create<ent::s::Hero>(24.0, 10.0);
    g.hero = hero;
    g.heroApi = hero.get();
    g.scroll->x = 24, g.scroll->y = 6;
    // Keys, not touch: the hero fires only when a test holds the attack.
    g.input->useTouch = false;
    g.keys->down = Keys::Actions();
}

void ShooterTest::frames(int n, double dt) {
    Game& g = *Game::inst;
    for (int i = 0; i < n; i++) {
        g.dt = dt;
        // dt counts sixtieths of a second, so frames(30) is half a second.
        hxd::Timer::deltaT = dt / 60;
        level->update(dt);
        // A copy, as updates may add or remove entities. One added during the pass gets its first
        // update next frame; one removed earlier in it is skipped.
        std::vector<rt::Ref<ent::Entity>> es(g.entities.begin(), g.entities.end());
        for (auto& e : es)
            if (!e->isRemoved()) e->update(dt);
        g.event->update(dt);
        level->sync(dt);
        // Undoes any camera movement, so positions expected by the tests stay fixed.
        g.scroll->x = 24, g.scroll->y = 6;
    }
}

rt::Ref<ent::s::Mob> ShooterTest::mob(const char* kind, double x, double y, std::optional<double> z) {
    return ent::s::Mob::create(rt::String(kind), z, x, y);
}

// path(10, -4, 20, 0, 30, 2, 1) gives [[10, -4], [20, 0], [30, 2], 1]; boss appends true as a
// fifth element, otherwise absent.
rt::Value ShooterTest::path(double x0, double y0, double x1, double y1, double x2, double y2, double speed, bool boss) {
    auto a = rt::create<rt::Array>();
    for (auto [x, y] : {std::pair{x0, y0}, {x1, y1}, {x2, y2}}) {
        auto p = rt::create<rt::Array>();
        p->push(rt::Value(x));
        p->push(rt::Value(y));
        a->push(rt::Value(p));
    }
    a->push(rt::Value(speed));
    if (boss) a->push(rt::Value(true));
    return rt::Value(a);
}

int ShooterTest::monsters() const {
    int n = 0;
    for (auto& f : Game::inst->fighters)
        if (dynamic_cast<ent::s::Mob*>(f.get()) && !f->isRemoved()) n++;
    return n;
}

void ShooterTest::TearDown() {
    if (out.empty()) return;
    Game& g = *Game::inst;
    for (auto& e : std::vector<rt::Ref<ent::Entity>>(g.entities)) e->remove();
    ent::Entity::releaseRemoved();
    g.hero = nullptr;
    g.heroApi = nullptr;
    hero = nullptr;
    if (level) level->dispose();
    level = nullptr;
    if (loader) loader->dispose();
    hxd::Res::set_loader(savedLoader);
    Data::root = savedRoot, Data::collide = savedCollide, Data::monster = savedMonster, Data::npc = savedNpc;
    Data::levelEntry = savedEntry, Data::levelData = savedData;
    GameTest::TearDown();
    if (gl) gl->dispose();
    gl = nullptr;
    // Cleared so that the next test can't find the disposed engine here.
    h3d::Engine::CURRENT = nullptr;
}

}  // namespace shootertest
