// Interactive objects headless, the doors, rails, pushed blocks, power-reactive objects and set
// pieces: tables of their rules on small fixture grids, and what each leaves in the level's grid
// and the progress record.
#include <gtest/gtest.h>

#include "entity_fixture.h"

#include <cmath>
#include <string>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/active/Active.h"
#include "ent/active/Doors.h"
#include "ent/active/GhostRock.h"
#include "ent/active/Particles.h"
#include "ent/active/Pistons.h"
#include "ent/active/Portals.h"
#include "ent/active/MultiPod.h"
#include "ent/active/Planch.h"
#include "ent/Npc.h"
#include "h2d/Tile.h"
#include "h3d/scene/Light.h"
#include "hxd/Res.h"
#include "hxd/snd/Clock.h"
#include "hxd/snd/Manager.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "map/ZLevel3d.h"
#include "h3d/parts/Particles.h"
#include "rt/Error.h"
#include "ent/active/PowerObjects.h"
#include "ent/active/Pushables.h"
#include "ent/active/Rails.h"
#include "ent/active/SetPieces.h"
#include "ent/z/Hero.h"
#include "game/Data.h"
#include "game/FrameCatalogue.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/Scroll.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "rt/Array.h"
#include "rt/Class.h"
#include "rt/Map.h"
#include "ui/MenuItems.h"
#include "ui/UI.h"

namespace actives_sets_test {

using entitytest::EntityTest;
using ent::active::Active;

namespace {

const char* const kKinds[] = {"Planch", "MultiPod", "LightPilar", "Portal", "Piston", "AutoPlatform", "GhostRock02", "Particles", "MineCart", "CrossRail", "NewRail", "MissingRail", "Door01", "CapitalDoor",
                              "CavernDoor", "DungeonGrid", "NaturalDoor", "MineDoor", "TreeTrunk", "PushingTomb",
                              "Freezable", "Sand", "Deflector", "SewersGem", "SewersStele", "PirateRocks", "MarioBlock"};

// The database with the objects' rows and the items they take and give.
void loadRows(std::string t) {
    auto prepend = [&](const char* sheet, const std::string& rows) {
        size_t at = t.find(std::string("\"name\":\"") + sheet + "\",\"columns\":");
        ASSERT_NE(at, std::string::npos);
        size_t open = t.find("\"lines\":[", at) + 9;
        bool empty = t[open] == ']';
        t.insert(open, rows + (empty ? "" : ","));
    };
    prepend("item", "{\"id\":\"Key\",\"name\":\"Key\"},{\"id\":\"Pebble\",\"name\":\"Pebble\"},"
                    "{\"id\":\"SewersGem\",\"name\":\"SewersGem\"},{\"id\":\"MissingRail\",\"name\":\"MissingRail\"}");
    std::string rows;
    for (const char* k : kKinds) {
        if (!rows.empty()) rows += ",";
        rows += std::string("{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"") +
                k + "\",\"name\":\"" + k + "\"}";
    }
    prepend("active", rows);
    Data::load(rt::String(t));
}

template <class T>
rt::Ref<T> as(const rt::Ref<Active>& a) {
    return rt::Ref<T>(dynamic_cast<T*>(a.get()));
}

rt::Ref<Active> make(const char* kind, rt::Value value, double x, double y, const char* id = nullptr) {
    return Active::create(rt::String(kind), value, x, y, id ? rt::String(id) : rt::String());
}

// Every cell of the level set to one kind, then the listed cells to theirs.
void grid(Game& g, std::initializer_list<std::tuple<int, int, const char*>> cells) {
    for (int y = 0; y < g.level->height; y++)
        for (int x = 0; x < g.level->width; x++) g.level->setCollide(x, y, rt::String("No"));
    for (auto [x, y, k] : cells) g.level->setCollide(x, y, rt::String(k));
}

void putHero(Game& g, double x, double y) {
    g.hero->sprite->set_x(x);
    g.hero->sprite->set_y(y);
}

rt::Value record(std::initializer_list<std::pair<const char*, rt::Value>> fields) {
    auto a = rt::create<rt::Anon>();
    for (auto& [k, v] : fields) a->set(rt::String(k), v);
    return rt::Value(a);
}

std::string cell(Game& g, int x, int y) { return g.level->getCollide(x, y).utf8(); }

// A flat 16 x 16 3D level at height 0 without bridges, for the bridge cells (not installed).
rt::Ref<map::ZLevel3d> flat3d(Game& g) {
    auto l3 = rt::create<map::ZLevel3d>(g.level->entry, rt::Value(rt::create<rt::Anon>()));
    int w = 16, h = 16;
    l3->width = w, l3->height = h;
    l3->collideTag = rt::create<map::CollideTags>(w * h, map::CollideKind::No);
    l3->extraCollide = rt::create<map::CollideTags>(w * h, map::CollideKind::No);
    l3->heights.assign(size_t(w * h), 0);
    l3->lowHeights.assign(size_t(w * h), 0);
    l3->bridgeHeight.assign(size_t(w * h), -100.0);
    l3->waterData.assign(size_t(w * h), false);
    l3->curves.assign(size_t(w * h), std::nullopt);
    return l3;
}

}  // namespace

TEST_F(EntityTest, MoreKindsFactoryClasses) {
    start();
    loadRows(entityData());
    struct Row {
        const char* kind;
        const char* cls;
    };
    const Row rows[] = {
        {"MineCart", "ent.active.MineCart"},     {"CrossRail", "ent.active.CrossRail"},
        {"NewRail", "ent.active.NewRail"},       {"MissingRail", "ent.active.MissingRail"},
        {"Door01", "ent.active.AutoDoor"},       {"CapitalDoor", "ent.active.AutoDoor"},
        {"CavernDoor", "ent.active.UnlockDoor"}, {"DungeonGrid", "ent.active.UnlockDoor"},
        {"NaturalDoor", "ent.active.NaturalDoor"}, {"MineDoor", "ent.active.MineDoor"},
        {"TreeTrunk", "ent.active.TreeTrunk"},   {"PushingTomb", "ent.active.PushingTomb"},
        {"Freezable", "ent.active.Freezable"},   {"Sand", "ent.active.Sand"},
        {"Deflector", "ent.active.Deflector"},   {"SewersGem", "ent.active.SewersGem"},
        {"SewersStele", "ent.active.SewersStele"}, {"PirateRocks", "ent.active.PirateRocks"},
        {"MarioBlock", "ent.active.MarioBlock"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        auto a = make(r.kind, rt::Value(), 4.5, 6.9999);
        EXPECT_EQ(a->getClass()->name().utf8(), r.cls);
        a->remove();
    }
}

TEST_F(EntityTest, RailTurnsAndSwitchCells) {
    using namespace ent::active::rails;
    struct Turn {
        int d, cw, ccw, rev;
    };
    for (Turn t : {Turn{6, 9, 1, 4}, Turn{9, 4, 6, 1}, Turn{4, 1, 9, 6}, Turn{1, 6, 4, 9}}) {
        EXPECT_EQ(clockwise(t.d), t.cw) << t.d;
        EXPECT_EQ(counterClockwise(t.d), t.ccw) << t.d;
        EXPECT_EQ(reverse(t.d), t.rev) << t.d;
    }
    Game& g = start();
    loadRows(entityData());
    grid(g, {});
    // A switch writes its four neighbours (left, right, up, down) and marks its own cell in the overlay.
    auto sw = make("CrossRail", record({{"actif", rt::Value(rt::String("curveDL"))},
                                        {"passif", rt::Value(rt::String("vertical"))},
                                        {"defaut", rt::Value(rt::String("true"))}}),
                   5.5, 5.5, "switch");
    auto neighbours = [&] { return cell(g, 4, 5) + "," + cell(g, 6, 5) + "," + cell(g, 5, 4) + "," + cell(g, 5, 6); };
    EXPECT_EQ(neighbours(), "Custom,No,No,Custom");
    EXPECT_EQ(g.level->getCollide(5, 5, true).utf8(), "Custom");
    sw->activate(false);
    EXPECT_EQ(neighbours(), "No,No,Custom,Custom");
    // Without a state name for "on" the cells stay as they were; without "defaut" it starts off.
    auto half = make("CrossRail", record({{"passif", rt::Value(rt::String("horizontal"))}}), 10.5, 10.5);
    EXPECT_FALSE(half->isActive());
    EXPECT_EQ(cell(g, 9, 10) + cell(g, 11, 10), "CustomCustom");
    half->activate(true);
    EXPECT_EQ(cell(g, 9, 10) + cell(g, 11, 10) + cell(g, 10, 9), "CustomCustomNo");
}

TEST_F(EntityTest, CartRidesTurnsReversesStopsAtBridgeAndLeaves) {
    Game& g = start();
    loadRows(entityData());
    // Row 5 from column 2 to 6, a T at column 6 (track up and down), track up to row 3 and a
    // bridge at row 2; a dead end going down at row 7.
    grid(g, {{2, 5, "NonActiveOnly"}, {3, 5, "NonActiveOnly"}, {4, 5, "NonActiveOnly"}, {5, 5, "NonActiveOnly"},
             {6, 5, "NonActiveOnly"}, {6, 4, "NonActiveOnly"}, {6, 3, "NonActiveOnly"}, {6, 2, "Bridge"},
             {6, 6, "NonActiveOnly"}, {6, 7, "NonActiveOnly"}});
    auto cart = as<ent::active::MineCart>(make("MineCart", rt::Value(), 2.5, 6, "cart"));
    ASSERT_TRUE(cart);
    // No rail below: the cart turned clockwise to the first rail (right).
    EXPECT_EQ(cart->sprite->dir, 6);
    putHero(g, 2.5, 7);
    EXPECT_TRUE(cart->heroAction([&] { g.heroApi->setLock(true); }, nullptr));
    EXPECT_EQ(g.hero->sprite->get_currentAnim().utf8().rfind("incart", 0), 0u);
    // A press away from any rail does nothing; a press towards one starts the roll from 0.
    g.keys->pressed = Keys::Actions{};
    g.keys->pressed.yAxis = -1;
    step(g);
    EXPECT_FALSE(cart->moving);
    g.keys->pressed = Keys::Actions{};
    g.keys->pressed.xAxis = 1;
    step(g);
    g.keys->pressed = Keys::Actions{};
    EXPECT_TRUE(cart->moving);
    // The T takes the counter-clockwise side (up) and the bridge stops the cart before it.
    int steps = 0;
    while (cart->moving && steps < 600) step(g), steps++;
    EXPECT_FALSE(cart->moving);
    EXPECT_DOUBLE_EQ(cart->sprite->x, 6.5);
    EXPECT_DOUBLE_EQ(cart->sprite->y, 3.995);
    EXPECT_EQ(cart->sprite->dir, 1);
    // The rider rides along.
    EXPECT_NEAR(g.hero->sprite->x, 6.5, 1e-9);
    // Leaving: the first free direction from the cart's, turning clockwise: up, onto the bridge.
    g.keys->pressed.confirm = true;
    step(g);
    EXPECT_FALSE(cart->isActive());
    EXPECT_FALSE(g.heroApi->isLocked());
    EXPECT_NEAR(g.hero->sprite->x, 6.5, 1e-9);
    EXPECT_NEAR(g.hero->sprite->y, 3.995 - 0.1 - 0.8, 1e-9);
    g.keys->pressed = Keys::Actions{};

    // A dead end reverses the cart at its speed.
    grid(g, {{2, 9, "NonActiveOnly"}, {3, 9, "NonActiveOnly"}, {4, 9, "NonActiveOnly"}});
    auto cart2 = as<ent::active::MineCart>(make("MineCart", rt::Value(), 2.5, 10, "cart2"));
    cart2->heroAction(nullptr, nullptr);
    g.keys->pressed.xAxis = 1;
    step(g);
    g.keys->pressed = Keys::Actions{};
    for (int i = 0; i < 200 && cart2->sprite->dir == 6; i++) step(g);
    EXPECT_EQ(cart2->sprite->dir, 4);
    EXPECT_TRUE(cart2->moving);
    cart->remove();
    cart2->remove();
}

TEST_F(EntityTest, NewRailSpawnLocksUntilTheFlashAndUnknownSpecialsContinue) {
    Game& g = start();
    loadRows(entityData());
    grid(g, {});
    auto rail = make("NewRail", rt::Value(), 7.5, 7.5, "newRail1");
    EXPECT_FALSE(rail->sprite->get_visible());
    int ended = 0;
    auto flags = rt::create<rt::Array>();
    flags->push(rt::Value(rt::String("railLaid")));
    rail->scriptSpecial(rt::String("spawn"), rt::Value(flags), [&] { ended++; });
    EXPECT_TRUE(g.heroApi->isLocked());
    EXPECT_TRUE(rail->sprite->get_visible());
    EXPECT_EQ(cell(g, 7, 7), "Custom");
    EXPECT_TRUE(g.logic->getFlag(rt::String("railLaid")).isTrue());
    int steps = 0;
    while (!ended && steps < 100) step(g), steps++;
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(steps, 20);
    EXPECT_FALSE(g.heroApi->isLocked());
    // Any other name goes to the base: a waiting script is continued.
    rail->scriptSpecial(rt::String("hide"), rt::Value(), [&] { ended++; });
    for (int i = 0; i < 5; i++) step(g);
    EXPECT_EQ(ended, 2);
    // Laid: stored, shown on the next visit.
    auto again = make("NewRail", rt::Value(), 7.5, 7.5, "newRail1");
    EXPECT_TRUE(again->sprite->get_visible());
}

TEST_F(EntityTest, DoorZonesByEraAndKind) {
    struct Case {
        int time;
        const char* kind;
        double dx, dy;  // the hero's feet from the door's position
        bool opens;
    };
    const Case cases[] = {
        {0, "Door01", 0.49, 0.49, true},  {0, "Door01", 0, 0.51, false},   {0, "Door01", 0.51, 0, false},
        {0, "Door01", 0, -1.99, true},    {0, "Door01", 0, -2.01, false},  {1, "Door01", 0, 0.99, true},
        {1, "Door01", 0, 1.01, false},    {1, "CapitalDoor", 0.74, 0, true}, {1, "CapitalDoor", 0.76, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.time) + " " + std::to_string(c.dx) + "," +
                     std::to_string(c.dy));
        start(c.time ? "Sylves" : "Pyramid", c.time);
        loadRows(entityData());
        auto door = as<ent::active::AutoDoor>(make(c.kind, rt::Value(), 6.5, 6.5));
        EXPECT_EQ(door->inFront(door->sprite->x + c.dx, door->sprite->y + c.dy), c.opens);
        EXPECT_FALSE(door->isCollide);
        door->remove();
    }
}

TEST_F(EntityTest, LockedDoorTakesItsKeyOnceAndStaysUnlocked) {
    Game& g = start();
    loadRows(entityData());
    putHero(g, 2.5, 12);
    auto door = as<ent::active::AutoDoor>(make("Door01", rt::Value(rt::String("Key")), 8.5, 8.5));
    EXPECT_TRUE(door->isCollide);
    ASSERT_TRUE(door->script);
    // Without the key: the "locked" speech, the door stays.
    int ended = 0;
    door->script([&] { ended++; });
    EXPECT_FALSE(g.ui->windows.empty());
    g.ui->windows.back()->remove();
    g.logic->quickAddItem(rt::String("Pebble"));
    g.logic->quickAddItem(rt::String("Key"));
    // With it: the chooser; cancelling ends the action, the wrong item speaks, the key unlocks.
    auto choose = [&](const char* id) {
        door->script([&] { ended++; });
        auto* list = dynamic_cast<ui::MenuItems*>(g.ui->windows.back().get());
        ASSERT_TRUE(list);
        list->onAction(id ? rt::String(id) : rt::String());
    };
    int before = ended;
    choose(nullptr);
    EXPECT_EQ(ended, before + 1);
    choose("Pebble");
    EXPECT_TRUE(door->isCollide);
    choose("Key");
    for (int i = 0; i < 30; i++) step(g);
    EXPECT_FALSE(door->isCollide);
    EXPECT_FALSE(door->script);
    EXPECT_FALSE(g.logic->hasItem(rt::String("Key")));
    EXPECT_TRUE(door->isActive());
    door->remove();
    // Built again: unlocked; a door whose level flag is set is never locked either.
    auto again = make("Door01", rt::Value(rt::String("Key")), 8.5, 8.5);
    EXPECT_FALSE(again->isCollide);
    g.logic->setFlag(rt::String("Pebble"));
    auto flagged = make("Door01", rt::Value(rt::String("Pebble")), 12.5, 8.5);
    EXPECT_FALSE(flagged->isCollide);
}

TEST_F(EntityTest, GridsBramblesAndMineDoors) {
    Game& g = start();
    loadRows(entityData());
    putHero(g, 2.5, 14);
    // A grid is silent before its first frame and sounds at every later activation.
    auto grid1 = as<ent::active::UnlockDoor>(make("CavernDoor", rt::Value(), 5.5, 5.5));
    grid1->activate(true);
    EXPECT_EQ(grid1->sounds, 0);
    EXPECT_FALSE(grid1->isCollide);
    step(g);
    grid1->activate(false);
    grid1->activate(false);
    EXPECT_EQ(grid1->sounds, 2);
    EXPECT_TRUE(grid1->isCollide);
    // Brambles: grown by activate(true), also when the stored flag was already set.
    auto bramble = make("NaturalDoor", rt::Value(), 9.5, 5.5, "bramble");
    EXPECT_FALSE(bramble->isCollide);
    bramble->activate(true);
    EXPECT_TRUE(bramble->isCollide);
    bramble->remove();
    auto stored = make("NaturalDoor", rt::Value(), 9.5, 5.5, "bramble");
    EXPECT_TRUE(stored->isActive());
    EXPECT_FALSE(stored->isCollide);  // built retracted
    stored->activate(true);
    EXPECT_TRUE(stored->isCollide);
    stored->activate(false);
    EXPECT_FALSE(stored->isCollide);
    // Mine doors: which riders they open for.
    using ent::active::MineDoor;
    struct Open {
        const char* val;
        int dir;
        double dist;
        bool opens;
    };
    for (Open o : {Open{"up", 1, 3.9, true}, Open{"up", 1, 4.1, false}, Open{"down", 9, 4.9, true},
                   Open{"up", 6, 1, false}, Open{"left1", 4, 4.9, true}, Open{"right2", 6, 5.1, false},
                   Open{"right2", 1, 1, false}, Open{"", 1, 1, false}})
        EXPECT_EQ(MineDoor::opensFor(rt::String(o.val), o.dir, o.dist), o.opens) << o.val << " " << o.dir;
    // A rider opens it; it stays open while the locked rider is near and closes once unlocked.
    auto mine = as<MineDoor>(make("MineDoor", rt::Value(rt::String("up")), 8.5, 10.5));
    putHero(g, 8.5, 12.5);
    step(g);
    EXPECT_FALSE(mine->state.has_value());  // on foot
    g.heroApi->setLock(true);
    g.hero->play(rt::String("incart"));
    g.hero->targetRotation = -M_PI / 2;
    g.hero->set_rotation(-M_PI / 2);
    step(g);
    ASSERT_TRUE(mine->state.has_value());
    EXPECT_EQ(*mine->state, ent::active::StateDoorMine::Open);
    EXPECT_FALSE(mine->closeDoor());
    g.heroApi->setLock(false);
    EXPECT_TRUE(mine->closeDoor());
    EXPECT_EQ(*mine->state, ent::active::StateDoorMine::Close);
}

TEST_F(EntityTest, PushThresholdsTrunkIntoWaterAndTomb) {
    using ent::active::pushing::beforeMove;
    struct Push {
        double t, moveAfter;
        int answer;  // 0 false, 1 true, 2 moves
    };
    for (Push p : {Push{0.25, 0.7, 0}, Push{0.26, 0.7, 1}, Push{0.7, 0.7, 1}, Push{0.71, 0.7, 2}, Push{0.5, 0.5, 1},
                   Push{0.51, 0.5, 2}}) {
        auto r = beforeMove(p.t, p.moveAfter);
        EXPECT_EQ(r ? int(*r) : 2, p.answer) << p.t;
    }
    Game& g = start();
    loadRows(entityData());
    // Water ("Custom") two rows below a lying trunk whose probe column equals the water's row: the
    // probe must compare column and row, or the trunk rolls over the water.
    grid(g, {{5, 5, "Custom"}, {4, 5, "Custom"}});
    auto trunk = as<ent::active::TreeTrunk>(make("TreeTrunk", rt::Value(), 6.0, 3.9, "trunk"));
    EXPECT_DOUBLE_EQ(trunk->sprite->x, 5.5);
    putHero(g, 5.5, 2.2);
    // Pushing a lying trunk sideways does nothing; down, it leans and then rolls.
    EXPECT_FALSE(trunk->pushAction(0.3) && g.hero->getDirTo(trunk.get()) == 6);
    EXPECT_TRUE(trunk->pushAction(0.5));
    EXPECT_FALSE(trunk->pushAction(0.8));
    ASSERT_TRUE(trunk->moving.has_value());
    EXPECT_EQ(*trunk->moving, 9);
    for (int i = 0; i < 80 && trunk->moving; i++) step(g);
    EXPECT_FALSE(trunk->moving.has_value());
    EXPECT_FALSE(trunk->isCollide);
    EXPECT_EQ(cell(g, 5, 5) + cell(g, 4, 5), "NoNo");
    // The tomb slides 0.7 up with the hero held, and frees the hero when it is blocked.
    auto tomb = as<ent::active::PushingTomb>(make("PushingTomb", rt::Value(true), 10.5, 10.5));
    putHero(g, 10.5, 11.4);
    EXPECT_FALSE(tomb->pushAction(0.8));
    EXPECT_TRUE(g.heroApi->isLocked());
    for (int i = 0; i < 200 && tomb->moving; i++) step(g);
    EXPECT_TRUE(tomb->pushed);
    EXPECT_FALSE(g.heroApi->isLocked());
    EXPECT_LT(tomb->sprite->y, 10.5 - 0.7);
    auto blocked = as<ent::active::PushingTomb>(make("PushingTomb", rt::Value(), 13.5, 13.5));
    putHero(g, 13.5, 14.4);
    EXPECT_FALSE(blocked->pushAction(0.8));
    EXPECT_TRUE(g.heroApi->isLocked());
    g.level->setCollide(13, 12, rt::String("Full"));
    for (int i = 0; i < 200 && blocked->moving; i++) step(g);
    EXPECT_FALSE(blocked->pushed);
    EXPECT_FALSE(g.heroApi->isLocked());
}

// The tomb stops just past 0.7 above where it was built, wherever in its cell it stands (checked
// only on entering a new cell, one built on a whole cell slid on to about 1.4), near where an
// already opened one is restored.
TEST_F(EntityTest, TombSlidesSevenTenthsOnAndOffWholeCells) {
    Game& g = start();
    loadRows(entityData());
    struct Case {
        double x, y;
    };
    for (Case c : {Case{3.5, 10.0}, Case{6.5, 10.5}, Case{9.5, 10.3}, Case{12.5, 9.95}}) {
        auto tomb = as<ent::active::PushingTomb>(make("PushingTomb", rt::Value(), c.x, c.y));
        putHero(g, c.x, c.y + 0.9);
        EXPECT_FALSE(tomb->pushAction(0.8)) << c.y;
        for (int i = 0; i < 200 && tomb->moving; i++) step(g);
        EXPECT_TRUE(tomb->pushed) << c.y;
        EXPECT_FALSE(g.heroApi->isLocked()) << c.y;
        // Past 0.7 by less than a step's slide.
        EXPECT_GT(c.y - tomb->sprite->y, 0.7) << c.y;
        EXPECT_LT(c.y - tomb->sprite->y, 0.75) << c.y;
        auto opened = as<ent::active::PushingTomb>(make("PushingTomb", rt::Value(), c.x, c.y + 4));
        opened->activate(true);
        EXPECT_NEAR(c.y + 4 - opened->sprite->y, c.y - tomb->sprite->y, 0.05) << c.y;
        tomb->remove();
        opened->remove();
    }
}

TEST_F(EntityTest, WaterSandMirrorAndCoinBlock) {
    Game& g = start();
    loadRows(entityData());
    grid(g, {{5, 4, "Full"}});
    putHero(g, 1.5, 14);
    // Water freezes for "Rariza" only; the cell above its foot becomes walkable once the animation ends.
    auto water = make("Freezable", rt::Value(), 5.5, 5.5);
    EXPECT_FALSE(water->powerAction(rt::String("Deza"), 1, nullptr));
    EXPECT_FALSE(water->isActive());
    water->powerAction(rt::String("Rariza"), 1, nullptr);
    EXPECT_TRUE(water->isActive());
    for (int i = 0; i < 200 && cell(g, 5, 4) != "No"; i++) {
        water->sprite->anim->advance(1);
        step(g);
    }
    EXPECT_EQ(cell(g, 5, 4), "No");
    // Sand: sinks 0.001 a step, fades below -2 over 100 steps, then runs its script.
    auto sand = as<ent::active::Sand>(make("Sand", rt::Value(), 9.5, 9.5));
    int told = 0;
    sand->script = [&](rt::Callback<void()> k) { told++; };
    EXPECT_FALSE(sand->heroAction(nullptr, nullptr));
    EXPECT_EQ(told, 0);
    sand->powerAction(rt::String("Vadid"), 1, nullptr);
    sand->powerAction(rt::String("Deza"), 1, nullptr);
    int steps = 0;
    while (!told && steps < 3000) step(g), steps++;
    EXPECT_EQ(told, 1);
    EXPECT_NEAR(steps, 2100, 2);
    EXPECT_TRUE(sand->isRemoved());
    // Mirror: ±pi/4 by its flag, a quarter turn per action, none while turning, ends on the target.
    auto mirror = make("Deflector", rt::Value(true), 12.5, 5.5);
    EXPECT_DOUBLE_EQ(mirror->get_rotation(), M_PI / 4);
    EXPECT_DOUBLE_EQ(make("Deflector", rt::Value(), 13.5, 5.5)->get_rotation(), -M_PI / 4);
    EXPECT_TRUE(mirror->heroAction(nullptr, nullptr));
    step(g);
    mirror->heroAction(nullptr, nullptr);
    EXPECT_DOUBLE_EQ(mirror->targetRotation, 3 * M_PI / 4);
    for (int i = 0; i < 100; i++) step(g);
    EXPECT_DOUBLE_EQ(mirror->get_rotation(), 3 * M_PI / 4);
    // Coin block: five bumps 15 steps apart give five coins, then it is used up, also when built again.
    auto block = as<ent::active::MarioBlock>(make("MarioBlock", rt::Value(), 3.5, 3.5, "block"));
    int gold0 = g.state->gold;
    putHero(g, 3.5, 3.8);
    for (int i = 0; i < 200; i++) step(g);
    EXPECT_EQ(block->count, 0);
    EXPECT_TRUE(block->isActive());
    EXPECT_EQ(g.state->gold, gold0 + 5);
    auto again = as<ent::active::MarioBlock>(make("MarioBlock", rt::Value(), 3.5, 3.5, "block"));
    for (int i = 0; i < 40; i++) step(g);
    EXPECT_EQ(again->count, 5);
    EXPECT_EQ(g.state->gold, gold0 + 5);
}

TEST_F(EntityTest, SteleTakesTheGemAndADeadHeroLeavesNoGem) {
    Game& g = start();
    loadRows(entityData());
    grid(g, {});
    auto gem = make("SewersGem", rt::Value(), 4.5, 4.5, "gem");
    putHero(g, 4.5, 3.6);
    step(g);
    EXPECT_TRUE(gem->isRemoved());
    EXPECT_TRUE(g.logic->hasItem(rt::String("SewersGem")));
    EXPECT_TRUE(make("SewersGem", rt::Value(), 4.5, 4.5, "gem")->isRemoved());
    auto stele = as<ent::active::SewersStele>(make("SewersStele", rt::Value(), 8.5, 8.5, "stele"));
    putHero(g, 8.5, 7.2);
    step(g);
    ASSERT_TRUE(stele->playing);
    EXPECT_TRUE(g.heroApi->isLocked());
    int steps = 0;
    while (!stele->isActive() && steps < 400) step(g), steps++;
    EXPECT_TRUE(stele->isActive());
    EXPECT_FALSE(g.logic->hasItem(rt::String("SewersGem")));
    EXPECT_FALSE(g.heroApi->isLocked());
    EXPECT_FALSE(stele->gem);
    // A dead hero: the stele is ready again and no gem is left lying.
    g.logic->quickAddItem(rt::String("SewersGem"));
    auto other = as<ent::active::SewersStele>(make("SewersStele", rt::Value(), 12.5, 8.5));
    putHero(g, 12.5, 7.2);
    step(g);
    ASSERT_TRUE(other->playing);
    rt::Ref<Sprite> flying = other->gem;
    auto* zh = dynamic_cast<ent::z::Hero*>(g.hero.get());
    ASSERT_TRUE(zh);
    zh->state.kind = ent::z::HeroState::Dead;
    // The hero's death stops the world's time: the stele alone goes on.
    for (int i = 0; i < 800 && other->playing; i++) other->update(1);
    EXPECT_FALSE(other->playing);
    EXPECT_FALSE(other->gem);
    EXPECT_TRUE(flying->isRemoved());
}

}  // namespace actives_sets_test

namespace actives_sets_test {

TEST_F(EntityTest, GhostRockTimetable) {
    using ent::active::GhostRock;
    struct Case {
        double t;
        std::optional<double> t2, delay;
        int mode;
        double shown, hidden;  // sixtieths
        bool startsHidden;
    };
    const Case cases[] = {
        {2, {}, {}, 2, 120, 120, false},
        {2, {}, {}, 0, 172.8, 115.2, false},
        {2, 1.5, {}, 1, 145.2, 52.8, false},
        {2, 1.5, {}, 2, 120, 90, false},
        {2, {}, 3, 2, 120, 120, true},  // a delay longer than the shown phase starts hidden
    };
    for (const Case& c : cases) {
        auto v = rt::create<rt::Anon>();
        v->set(rt::String("t"), rt::Value(c.t));
        if (c.t2) v->set(rt::String("t2"), rt::Value(*c.t2));
        if (c.delay) v->set(rt::String("delay"), rt::Value(*c.delay));
        auto tt = GhostRock::timetable(rt::Value(v), c.mode);
        SCOPED_TRACE(std::to_string(c.t) + " mode " + std::to_string(c.mode));
        ASSERT_TRUE(tt.tmax && tt.tmax2);
        EXPECT_NEAR(*tt.tmax, c.shown, 1e-9);
        EXPECT_NEAR(*tt.tmax2, c.hidden, 1e-9);
        EXPECT_EQ(tt.hidden, c.startsHidden);
    }
    // A phase of 0 or less does not cycle (its start offset would never end).
    auto zero = rt::create<rt::Anon>();
    zero->set(rt::String("t"), rt::Value(0.0));
    zero->set(rt::String("delay"), rt::Value(5.0));
    EXPECT_FALSE(GhostRock::timetable(rt::Value(zero), 2).maxRef);
    zero->set(rt::String("t"), rt::Value(0.3));  // (trunc(0.3) - 0.4) at mode 0: a negative hidden phase
    EXPECT_FALSE(GhostRock::timetable(rt::Value(zero), 0).maxRef);
    // A value of the wrong shape fails with the conversion's text.
    auto bad = rt::create<rt::Anon>();
    bad->set(rt::String("t"), rt::Value(rt::String("long")));
    try {
        GhostRock::timetable(rt::Value(bad), 2);
        ADD_FAILURE() << "no failure";
    } catch (const rt::Error& e) {
        EXPECT_NE(e.value().toString().utf8().find("Can't cast"), std::string::npos) << e.value().toString().utf8();
    }
    // In a 2D level a ghost rock is a solid block that never cycles.
    Game& g = start();
    loadRows(entityData());
    auto rock = as<GhostRock>(make("GhostRock02", record({{"t", rt::Value(1)}}), 4.5, 4.2));
    EXPECT_DOUBLE_EQ(rock->sprite->y, 5);
    putHero(g, 10.5, 10.5);
    for (int i = 0; i < 200; i++) step(g);
    EXPECT_TRUE(rock->isCollide);
    EXPECT_TRUE(rock->sprite->get_visible());
}

TEST_F(EntityTest, EmitterCountsDefaultsFreezeAndStop) {
    start();
    loadRows(entityData());
    auto value = record({{"emit", rt::Value(0.5)}, {"fade", rt::Value(0.0)}});
    auto em = as<ent::active::Particles>(make("Particles", value, 4.5, 4.5));
    ASSERT_TRUE(em);
    // The missing fields are written into the record with their defaults.
    EXPECT_DOUBLE_EQ(rt::getField(value, rt::String("angle")).toFloat(), 0.25);
    EXPECT_DOUBLE_EQ(rt::getField(value, rt::String("power")).toFloat(), 1);
    EXPECT_FALSE(em->isCollide);
    // A 2D level gives no particle group: give it one to see the particles.
    em->parts = rt::create<h3d::parts::Particles>();
    std::vector<int> counts;
    for (int i = 0; i < 6; i++) {
        em->update(1);
        counts.push_back(em->parts->count);
    }
    // emit 0.5: the owed count must pass 1, so the first at the third step, then one every two.
    EXPECT_EQ(counts, (std::vector<int>{0, 0, 1, 1, 2, 2}));
    // With fade 0 a particle never fades: it goes at the first test below the ground (height 0
    // here), made before its move, so it is never more than one step under.
    int left = 0;
    for (int i = 0; i < 400; i++) em->update(1);
    for (auto* q = em->parts->head; q; q = q->next) {
        EXPECT_GT(q->z, -0.1);
        EXPECT_DOUBLE_EQ(q->a, 1);
        left++;
    }
    EXPECT_GT(left, 50);
    EXPECT_LT(left, 100);  // about 140 steps of flight at one every two steps
    // Script-locked: nothing moves, nothing is emitted.
    em->scriptLock = true;
    double z = em->parts->head ? em->parts->head->z : 0;
    int n = em->parts->count;
    em->update(1);
    EXPECT_EQ(em->parts->count, n);
    if (em->parts->head) { EXPECT_DOUBLE_EQ(em->parts->head->z, z); }
    em->scriptLock = false;
    // "coldStart" 2 runs 120 steps at once; `stop` removes the emitter once the group is empty.
    int before = em->emitted, ended = 0;
    em->scriptSpecial(rt::String("coldStart"), rt::Value(2), [&] { ended++; });
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(em->emitted - before, 60);
    em->stop();
    for (int i = 0; i < 1000 && !em->isRemoved(); i++) em->update(1);
    EXPECT_TRUE(em->isRemoved());
    EXPECT_EQ(em->parts->count, 0);
}

}  // namespace actives_sets_test

namespace actives_sets_test {

TEST_F(EntityTest, PistonPressRiseBridgeAndMove) {
    Game& g = start();
    loadRows(entityData());
    // The piston's sound packed, to see its channel start once per travel.
    {
        hxd::fmt::pak::Writer w;
        w.add("sfxBank/piston.wav", gametest::wavBytes(4096));
        std::string pak = root + "/piston.pak";
        w.writeFile(pak);
        dynamic_cast<hxd::fmt::pak::FileSystem*>(hxd::Res::get_loader()->fs.get())->loadPak(rt::String(pak));
    }
    // A flat 3D grid for the bridge cells.
    auto l3 = flat3d(g);
    int w = l3->width;
    auto old = g.level;
    g.level = l3;
    auto piston = as<ent::active::Piston>(make("Piston", rt::Value(1), 8.5, 8.9999));
    ASSERT_TRUE(piston);
    // Value 1: one tile higher; the 4 x 4 block (columns c-2..c+1, rows r-1..r+2) at z + 2.
    EXPECT_DOUBLE_EQ(piston->sprite->get_z(), 1);
    EXPECT_EQ(l3->getCollide(6, 5, true).utf8(), "Bridge");
    EXPECT_EQ(l3->getCollide(9, 8, true).utf8(), "Bridge");
    EXPECT_EQ(l3->getCollide(10, 8, true).utf8(), "No");
    EXPECT_EQ(l3->getCollide(6, 4, true).utf8(), "No");
    EXPECT_DOUBLE_EQ(l3->bridgeAt(6 + 5 * w), 3);
    int told = 0;
    piston->script = [&](rt::Callback<void()>) { told++; };
    // Pressed: 50 steps to the bottom, exactly 0.5 down, lit, told once; the sound's channel is
    // emptied when it stops, so the rise starts it again.
    putHero(g, piston->sprite->x, piston->sprite->y);
    int steps = 0;
    piston->update(1);
    EXPECT_TRUE(piston->chanPiston);
    while (!piston->isActive() && steps < 100) piston->update(1), steps++;
    EXPECT_EQ(steps + 1, 50);
    EXPECT_DOUBLE_EQ(piston->sprite->get_z(), 0.5);
    EXPECT_DOUBLE_EQ(l3->bridgeAt(6 + 5 * w), 2.5);
    EXPECT_DOUBLE_EQ(piston->sprite->get_color()->x, 2);
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(piston->chanPiston);
    // Held down, it stays at the bottom: the script is not told again.
    for (int i = 0; i < 20; i++) piston->update(1);
    EXPECT_EQ(told, 1);
    EXPECT_DOUBLE_EQ(piston->baseZ, 0.5);
    // Left alone: about 556 steps back up, told once more (a second later on the sound's clock,
    // which refuses a sound started again within 0.02 s).
    hxd::snd::Clock::set([] { return 1000.0; });
    putHero(g, 1.5, 14.5);
    steps = 0;
    piston->update(1);
    EXPECT_TRUE(piston->chanPiston);
    while (piston->baseZ > 0 && steps < 1000) piston->update(1), steps++;
    EXPECT_NEAR(steps + 1, 556, 1);
    EXPECT_NEAR(piston->sprite->get_z(), 1, 1e-12);
    EXPECT_FALSE(piston->isActive());
    EXPECT_EQ(told, 2);
    hxd::snd::Clock::set(nullptr);
    // "move" 0 ends at its first frame; a move over a running one ends the first silently.
    int moved = 0;
    piston->scriptSpecial(rt::String("move"), rt::Value(0), [&] { moved++; });
    piston->update(1);
    EXPECT_EQ(moved, 1);
    int first = 0;
    piston->scriptSpecial(rt::String("move"), rt::Value(1), [&] { first++; });
    piston->update(1);
    piston->scriptSpecial(rt::String("move"), record({{"z", rt::Value(-0.5)}, {"s", rt::Value(2)}}), [&] { moved++; });
    for (int i = 0; i < 200; i++) piston->update(1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(moved, 2);
    EXPECT_NEAR(piston->sprite->get_z(), 1 + 0.01 - 0.5, 1e-9);
    piston->remove();
    // The rising platform: sunk at 0.1, up to 2 while the hero is within 2.2, a tenth of the way a step.
    auto plat = make("AutoPlatform", rt::Value(), 4.5, 4.5);
    EXPECT_DOUBLE_EQ(plat->sprite->get_z(), 2 - 1.9);
    putHero(g, plat->sprite->x + 2, plat->sprite->y);
    plat->update(1);
    EXPECT_NEAR(plat->sprite->get_z(), 2 * 0.1 + 0.1 * 0.9, 1e-12);
    for (int i = 0; i < 100; i++) plat->update(1);
    EXPECT_DOUBLE_EQ(plat->sprite->get_z(), 2);
    putHero(g, 14.5, 14.5);
    for (int i = 0; i < 100; i++) plat->update(1);
    EXPECT_NEAR(plat->sprite->get_z(), 0.1, 1e-12);
    g.level = old;
}

}  // namespace actives_sets_test

namespace actives_sets_test {

TEST_F(EntityTest, MoreKindsLeaveNothingAliveAfterTheLevel) {
    Game& g = start();
    loadRows(entityData());
    grid(g, {{3, 9, "Custom"}, {2, 9, "Custom"}, {2, 5, "NonActiveOnly"}, {3, 5, "NonActiveOnly"}});
    putHero(g, 12.5, 14.5);
    auto build = [&] {
        std::vector<rt::Ref<Active>> all;
        for (const char* k : kKinds) {
            rt::Value v;
            if (std::string(k) == "CrossRail") v = record({{"passif", rt::Value(rt::String("horizontal"))}});
            if (std::string(k) == "Door01") v = rt::Value(rt::String("Key"));
            all.push_back(make(k, v, 2.5 + double(all.size() % 12), 3.5 + double(all.size() / 12) * 4));
        }
        return all;
    };
    auto run = [&] {
        auto all = build();
        for (auto& a : all) {
            a->powerAction(rt::String("Rariza"), 1, nullptr);
            a->pushAction(1);
            if (as<ent::active::NewRail>(a)) a->scriptSpecial(rt::String("spawn"), rt::Value(rt::create<rt::Array>()), [] {});
        }
        for (auto& a : all)
            if (auto em = as<ent::active::Particles>(a)) em->parts = rt::create<h3d::parts::Particles>();
        step(g, 1, 60);
        for (auto& a : all) a->remove();
        step(g, 1, 30);
        g.heroApi->setLock(false);
        hxd::snd::Manager::get()->stopAll();  // the sounds' channels, which the test's clock never ends
        hxd::snd::Manager::get()->update();
        for (int i = 0; i < 60; i++) g.scroll->update(1);  // the new rail's camera shake fades
    };
    run();  // the sheets and sounds are cached on the first round
    ent::Entity::releaseRemoved();
    size_t before = rt::Object::liveObjects();
    run();
    ent::Entity::releaseRemoved();
    EXPECT_EQ(rt::Object::liveObjects(), before);
}

}  // namespace actives_sets_test

namespace actives_sets_test {

TEST_F(EntityTest, PillarListedOnceAndPortalHookAndAppear) {
    Game& g = start();
    loadRows(entityData());
    putHero(g, 14.5, 14.5);
    // A pillar built lit in a 2D level has no flame; with a light it is listed once at most.
    auto pillar = as<ent::active::LightPilar>(make("LightPilar", rt::Value(true), 4.5, 4.5));
    EXPECT_TRUE(pillar->isActive());
    EXPECT_FALSE(pillar->heroAction(nullptr, nullptr));
    pillar->pt = rt::create<h3d::scene::PointLight>();
    int hooked = 0;
    pillar->script = [&](rt::Callback<void()>) { hooked++; };
    pillar->activate(true);
    pillar->activate(true);
    EXPECT_EQ(hooked, 0);
    EXPECT_TRUE(pillar->listed());
    pillar->activate(false);
    EXPECT_FALSE(pillar->listed());
    EXPECT_FALSE(pillar->pt->get_visible());
    EXPECT_EQ(hooked, 1);
    pillar->activate(true);
    pillar->remove();
    EXPECT_FALSE(pillar->listed());
    // A portal runs its hook on every unlocked step the hero stands in it.
    auto portal = make("Portal", rt::Value(), 8.5, 8.5);
    int passed = 0;
    portal->script = [&](rt::Callback<void()>) { passed++; };
    putHero(g, portal->sprite->x, portal->sprite->y - 0.5);
    g.heroApi->setLock(true);
    portal->update(1);
    EXPECT_EQ(passed, 0);
    g.heroApi->setLock(false);
    portal->update(1);
    portal->update(1);
    EXPECT_EQ(passed, 2);
    // "appear": black at first, the continuation after 100 steps.
    int shown = 0;
    portal->scriptSpecial(rt::String("appear"), rt::Value(), [&] { shown++; });
    EXPECT_DOUBLE_EQ(portal->sprite->get_color()->x, 0);
    int steps = 0;
    while (!shown && steps < 200) portal->update(1), steps++;
    EXPECT_NEAR(steps, 100, 1);
    EXPECT_DOUBLE_EQ(portal->sprite->get_color()->x, 1);
}

}  // namespace actives_sets_test

namespace actives_sets_test {

TEST_F(EntityTest, PodRecordsAndReplaysGhosts) {
    Game& g = start();
    loadRows(entityData());
    auto pod = as<ent::active::MultiPod>(make("MultiPod", rt::Value(), 4.5, 4.5));
    ASSERT_TRUE(pod);
    EXPECT_FALSE(pod->isActive());
    pod->activate(true);
    EXPECT_TRUE(pod->parts);
    auto special = [&](const char* n, rt::Value v) {
        int ended = 0;
        pod->scriptSpecial(rt::String(n), v, [&] { ended++; });
        EXPECT_EQ(ended, 1) << n;
    };
    // One sample: a ghost standing on its place from the start.
    putHero(g, 8.5, 8.5);
    special("record", rt::Value());
    pod->update(1);
    putHero(g, 12.5, 8.5);
    special("saveRecord", rt::Value(2));
    ASSERT_EQ(pod->playing.size(), 1u);
    auto first = pod->playing[0].e;
    pod->update(1);
    EXPECT_DOUBLE_EQ(first->sprite->x, 8.5);
    EXPECT_EQ(first->sprite->get_currentAnim().utf8().rfind("stand", 0), 0u);
    EXPECT_FALSE(first->isCollide);
    EXPECT_NEAR(first->sprite->get_color()->x, 0.7, 1e-12);
    // A walk of 10 samples: the ghost follows it in step, interpolated.
    special("record", rt::Value());
    for (int i = 0; i < 10; i++) {
        putHero(g, 2.5 + i * 0.5, 10.5);
        pod->update(1);
    }
    special("saveRecord", rt::Value(2));
    ASSERT_EQ(pod->playing.size(), 2u);
    auto second = pod->playing[1].e;
    EXPECT_DOUBLE_EQ(second->sprite->x, 2.5);
    for (int i = 0; i < 4; i++) pod->update(1);
    EXPECT_DOUBLE_EQ(second->sprite->x, 2.5 + 4 * 0.5);
    // Hidden, a ghost keeps its time.
    special("show", rt::Value(false));
    for (int i = 0; i < 3; i++) pod->update(1);
    special("show", rt::Value(true));
    pod->update(1);
    EXPECT_DOUBLE_EQ(second->sprite->x, 2.5 + 5 * 0.5);
    // A third recording with n = 2 drops the oldest ghost; n = 0 drops them all, the new one too.
    special("record", rt::Value());
    pod->update(1);
    special("saveRecord", rt::Value(2));
    EXPECT_EQ(pod->playing.size(), 2u);
    EXPECT_TRUE(first->isRemoved());
    special("record", rt::Value());
    pod->update(1);
    special("saveRecord", rt::Value(0));
    EXPECT_TRUE(pod->playing.empty());
    EXPECT_TRUE(second->isRemoved());
    // Off: the emitter stops, the recording is dropped.
    special("record", rt::Value());
    pod->activate(false);
    EXPECT_FALSE(pod->parts);
    EXPECT_FALSE(pod->record);
    step(g, 1, 5);  // the stopped emitter, empty, removes itself
    pod->remove();
    ent::Entity::releaseRemoved();
}

}  // namespace actives_sets_test

namespace actives_sets_test {

// A trunk lying along y is drawn turned a quarter: its animation plays copies of the frames with
// the pivots shifted back under it (20 pixels left in the present, 12 in the past, 4 down), made
// afresh from the animation's own frames at every play; a trunk lying along x plays them as they
// are.
TEST_F(EntityTest, TrunkTurnedAQuarterPlaysFramesWithShiftedPivots) {
    struct Case {
        int time;  // 1 present, 0 past
        bool vert;
        int dx;    // the pivot's shift
    };
    Game& g = start("CapitalRunner", 1);
    loadRows(entityData());
    for (Case c : {Case{1, true, -20}, Case{0, true, -12}, Case{1, false, 0}}) {
        SCOPED_TRACE(std::string(c.time ? "present" : "past") + (c.vert ? " along y" : " along x"));
        g.state->currentTime = c.time;
        auto trunk = as<ent::active::TreeTrunk>(make("TreeTrunk", rt::Value(c.vert), 6.5, 6.5));
        ASSERT_TRUE(trunk && trunk->sprite->anim);
        // Two frames for the trunk's "move" (the present's turned trunk plays "moveVert").
        for (const char* name : {"move", "moveVert"}) {
            auto rec = std::make_shared<FrameAnim>();
            rec->name = rt::String(name);
            rec->t = std::make_shared<std::vector<rt::Ref<h2d::Tile>>>();
            for (int i = 0; i < 2; i++) {
                auto t = h2d::Tile::fromColor(0x806040, 32, 16);
                t->dx = -16, t->dy = -16 + i;
                rec->t->push_back(t);
            }
            trunk->sprite->animFrames.set(rt::String(name), rec);
        }
        trunk->play(rt::String("move"), std::nullopt);
        ASSERT_TRUE(trunk->sprite->currentAnimObj);
        EXPECT_EQ(trunk->sprite->currentAnimObj->name.utf8(), c.vert && c.time == 1 ? "moveVert" : "move");
        auto check = [&] {
            auto& own = *trunk->sprite->currentAnimObj->t;
            auto& shown = trunk->sprite->anim->frames;
            ASSERT_EQ(shown.size(), own.size());
            ASSERT_FALSE(own.empty());
            for (size_t i = 0; i < own.size(); i++) {
                EXPECT_EQ(shown[i].get() == own[i].get(), !c.vert) << "copies only when turned";
                EXPECT_EQ(shown[i]->dx, own[i]->dx + c.dx);
                EXPECT_EQ(shown[i]->dy, own[i]->dy + (c.vert ? 4 : 0));
                EXPECT_EQ(shown[i]->width, own[i]->width);
            }
        };
        check();
        trunk->play(rt::String("move"), std::nullopt);  // again: shifted once, not twice
        check();
        trunk->remove();
    }
}

// The plank floats 0.1 under the water line (here at 0 over flat ground at 0), its four cells
// bridges 0.4 above it; it follows the water up and stops colliding from a water level of 1; a
// push slides it one whole tile, taking its bridges along, and a push towards a wall is refused.
// (A 3D level starts with its water at 1.5: a grid left at that level floats the plank at 1.4.)
TEST_F(EntityTest, PlankFloatsOnTheWaterAndSlidesWholeTiles) {
    Game& g = start();
    loadRows(entityData());
    auto l3 = flat3d(g);
    int w = l3->width;
    EXPECT_DOUBLE_EQ(l3->getWaterLevel(), 1.5);
    l3->setWaterLevel(0);
    auto old = g.level;
    g.level = l3;
    auto plank = as<ent::active::Planch>(make("Planch", rt::Value(), 6.5, 6.5));
    ASSERT_TRUE(plank);
    EXPECT_DOUBLE_EQ(plank->sprite->x, 6);
    EXPECT_DOUBLE_EQ(plank->sprite->y, 6);
    EXPECT_NEAR(plank->sprite->get_z(), -0.1, 1e-12);
    EXPECT_TRUE(plank->isCollide);
    auto bridges = [&](int c0, int r0, double h) {
        for (int r = 4; r <= 8; r++)
            for (int c = 4; c <= 8; c++) {
                bool in = c >= c0 && c <= c0 + 1 && r >= r0 && r <= r0 + 1;
                EXPECT_EQ(l3->getCollide(c, r, true).utf8(), in ? "Bridge" : "No") << c << "," << r;
                if (in) { EXPECT_NEAR(l3->bridgeAt(c + r * w), h, 1e-12) << c << "," << r; }
            }
    };
    bridges(5, 5, 0.3);
    // The water rises: the plank and its bridges with it; from 1 on it no longer blocks.
    l3->setWaterLevel(1.2);
    plank->update(1);
    EXPECT_NEAR(plank->sprite->get_z(), 1.1, 1e-12);
    bridges(5, 5, 1.5);
    EXPECT_FALSE(plank->isCollide);
    l3->setWaterLevel(0);
    plank->update(1);
    EXPECT_TRUE(plank->isCollide);
    // Pushed from the left: it leans, then slides one tile in 20 steps onto whole coordinates.
    putHero(g, 4.5, 6);
    EXPECT_FALSE(plank->pushAction(0.25));
    EXPECT_TRUE(plank->pushAction(0.5));
    EXPECT_FALSE(plank->pushAction(0.6));
    ASSERT_TRUE(plank->moving.has_value());
    EXPECT_EQ(l3->getCollide(5, 5, true).utf8(), "No") << "no bridge while it slides";
    EXPECT_FALSE(plank->pushAction(0.6)) << "already sliding";
    int steps = 0;
    while (plank->moving && steps < 100) plank->update(1), steps++;
    EXPECT_EQ(steps, 20);
    EXPECT_DOUBLE_EQ(plank->sprite->x, 7);
    EXPECT_DOUBLE_EQ(plank->sprite->y, 6);
    bridges(6, 5, 0.3);
    // A wall a tile ahead: the push is refused and nothing moves.
    l3->collideTag->set(8 + 6 * w, map::CollideKind::Full);
    l3->collideTag->set(8 + 5 * w, map::CollideKind::Full);
    putHero(g, 5.5, 6);
    EXPECT_FALSE(plank->pushAction(0.6));
    EXPECT_FALSE(plank->moving.has_value());
    EXPECT_DOUBLE_EQ(plank->sprite->x, 7);
    plank->remove();
    for (int r = 5; r <= 6; r++)
        for (int c = 6; c <= 7; c++) EXPECT_EQ(l3->getCollide(c, r, true).utf8(), "No") << "gone with the plank";
    g.level = old;
}

}  // namespace actives_sets_test
