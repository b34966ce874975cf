/*
 * Builds a headless brawler game around one shared sample folder, steps it by hand and takes it
 * down again. SetUp replaces the global Data tables, the resource loader, the level and the hero,
 * and TearDown puts the saved tables and loader back for the next test. In between, a test sets
 * keys with press or hold, then calls frames or until, which run the level, the entities and the
 * event queue against a clock that moves only there.
 */
#include "brawler_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../tool_run.h"
#include "cdb/Parser.h"
#include "ent/dd/PirateBoss.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/Keys.h"
#include "game/Scroll.h"
#include "game/State.h"
#include "h2d/Anim.h"
#include "h3d/impl/GlDriver.h"
#include "hxd/Res.h"
#include "hxd/Timer.h"
#include "hxd/fs/LocalFileSystem.h"
#include "logic/Logic.h"
#include "map/ZLevel2d.h"
#include "sdl/GL.h"

namespace brawlertest {

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes unchanged. A file that can't be opened gives an empty string, not an
// error.
std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns the first row matching both level and time, or a null value when none does.
rt::Value variantOf(const char* level, int time) {
    for (auto& row : Data::levelData->all->items)
        if (cdb::member(row, "level").asString() == rt::String(level) && cdb::member(row, "time").toInt() == time) return row;
    return rt::Value();
}

// The lambda given to PirateBoss::clock captures nothing, so it reads this copy of the fixture's
// clock member; frames refreshes it on every step.
double testClock = 0;

}  // namespace

void BrawlerTest::SetUpTestSuite() {
    out = test::builtSamples();  // read in place: no case writes there
}

void BrawlerTest::TearDownTestSuite() {
    out.clear();
}

void BrawlerTest::SetUp() {
    // FAIL returns before anything is built, and TearDown makes the same check on out, so it won't
    // undo a setup that never ran.
    if (out.empty()) FAIL() << test::kNeedsBuildFolder;
    GameTest::SetUp();
    sdl::GL::makeOffscreenContext();
    gl = rt::create<h3d::Engine>(rt::create<h3d::impl::GlDriver>(), 320, 240);
    gl->init();
    ASSERT_TRUE(gl->ready);
    Game& g = startGame(stateAt("HouseInterior", 0));
    g.state->currentTime = 1;
    // Saved before the loader swap and loadUtf8, since TearDown restores whatever is held here.
    savedRoot = Data::root, savedCollide = Data::collide, savedMonster = Data::monster, savedNpc = Data::npc;
    savedEntry = Data::levelEntry, savedData = Data::levelData;
    savedLoader = hxd::Res::get_loader();
    auto lfs = rt::create<hxd::fs::LocalFileSystem>(rt::String(out));
    lfs->converts.clear();
    loader = rt::create<hxd::res::Loader>(rt::Ref<hxd::fs::FileSystem>(lfs));
    hxd::Res::set_loader(loader);
    Data::loadUtf8(bytesOf(fs::path(out) / "data.cdb"), rt::String("data.cdb"));
    // The fixture level's entities (its hero among the fighters) leave first.
    for (auto& e : std::vector<rt::Ref<ent::Entity>>(g.entities)) e->remove();
    ent::Entity::releaseRemoved();
    level = rt::create<map::ZLevel2d>(Data::levelEntry->resolve(rt::Value(rt::String("PirateHideout"))),
                                      variantOf("PirateHideout", 1));
    if (g.level) g.level->dispose();
    g.level = level;
    g.mode = Game::Brawler;
    level->init();
    // The level's own boxes leave: each test places what it needs.
    for (auto& e : std::vector<rt::Ref<ent::Entity>>(g.entities)) e->remove();
    ent::Entity::releaseRemoved();
    // Created after the second sweep, which would otherwise remove the hero too.
    hero = rt::create<ent::dd::Hero>(10.0, 10.0);
    hero->life = 100;
    g.hero = hero;
    g.heroApi = hero.get();
    g.input->useTouch = false;
    g.keys->down = Keys::Actions();
    g.keys->pressed = Keys::Actions();
    // The file-level copy outlives each test, so it is set back to this fixture's starting 1000.
    testClock = clock;
    ent::dd::PirateBoss::clock = [] { return testClock; };
}

// The down flags are only added to, so a key already held stays held. They also outlast the frame:
// after press, an action remains down until hold or release.
void BrawlerTest::press(bool attack, bool jump) {
    auto& k = *Game::inst->keys;
    k.pressed.attack = attack, k.pressed.confirm = jump;
    k.down.attack = k.down.attack || attack, k.down.confirm = k.down.confirm || jump;
}

// Overwrites both actions and both axes, so release() also centres the stick. The pressed flags
// are untouched.
void BrawlerTest::hold(bool attack, bool jump, double xAxis, double yAxis) {
    auto& k = *Game::inst->keys;
    k.down.attack = attack, k.down.confirm = jump, k.down.xAxis = xAxis, k.down.yAxis = yAxis;
}

// dt counts sixtieths of a second: frames(60) and frames(30, 2) both move the clock by one second.
// The clock moves before the updates, so they see the new frame's time.
void BrawlerTest::frames(int n, double dt) {
    Game& g = *Game::inst;
    for (int i = 0; i < n; i++) {
        g.dt = dt;
        hxd::Timer::deltaT = dt / 60;
        clock += dt / 60;
        testClock = clock;
        level->update(dt);
        // The copy holds its own references, so updates may add or remove entities freely. One
        // added now is first updated next frame; one removed by an earlier entity is skipped
        // below.
        std::vector<rt::Ref<ent::Entity>> es(g.entities.begin(), g.entities.end());
        for (auto& e : es) {
            if (e->isRemoved()) continue;
            e->update(dt);
            // The animations run as drawing would run them.
            if (!e->isRemoved() && e->sprite && e->sprite->anim) e->sprite->anim->advance(dt / 60);
        }
        g.event->update(dt);
        // A press lasts one frame.
        g.keys->pressed = Keys::Actions();
    }
}

// Tests before each frame, so a condition already true runs none. After the last frame it is
// tested once more, so a change made by that frame still counts.
bool BrawlerTest::until(const std::function<bool()>& f, int n) {
    for (int i = 0; i < n; i++) {
        if (f()) return true;
        frames(1);
    }
    return f();
}

rt::Ref<ent::dd::Mob> BrawlerTest::mob(const char* kind, double x, double y) {
    return ent::dd::Mob::create(rt::String(kind), x, y);
}

int BrawlerTest::fighters() const {
    int n = 0;
    for (auto& f : Game::inst->fighters)
        if (f.get() != hero.get() && !f->isRemoved()) n++;
    return n;
}

void BrawlerTest::TearDown() {
    if (out.empty()) return;
    ent::dd::PirateBoss::clock = nullptr;
    Game& g = *Game::inst;
    // Entities and level go while the sample's tables and loader are still in place; those are
    // swapped back afterwards.
    for (auto& e : std::vector<rt::Ref<ent::Entity>>(g.entities)) e->remove();
    ent::Entity::releaseRemoved();
    g.event->clear(true);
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
    h3d::Engine::CURRENT = nullptr;
}

}  // namespace brawlertest
