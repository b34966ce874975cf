// Interactive objects headless: the factory's classes, positions and keys, the stored state through
// save, load and rebuild, the base-class kinds and specials, chests' contents, checkpoints' save and
// the time switch's targets and trigger.
#include <gtest/gtest.h>

#include "entity_fixture.h"
#include "failure.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/active/Active.h"
#include "ent/active/CheckPoint.h"
#include "ent/active/Chest.h"
#include "ent/active/CraterPart.h"
#include "ent/active/Dalle.h"
#include "ent/active/Magilith.h"
#include "ent/active/Sound.h"
#include "ent/active/PixelateShader.h"
#include "ent/active/RotatorCollisions.h"
#include "ent/active/TimeSwitch.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "hxd/Save.h"
#include "shared/hxsl_trees.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "rt/Array.h"
#include "rt/Class.h"
#include "rt/Map.h"
#include "rt/Error.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "h3d/Buffer.h"
#include "rt/Trace.h"
#include "game/GameProps.h"

namespace actives_test {

using entitytest::EntityTest;
using ent::active::Active;

namespace {

std::string className(Active& a) { return a.getClass()->name().utf8(); }

// The database with the interactive objects' rows and items for the chests.
void loadItems(std::string t) {
    auto prepend = [&](const char* sheet, const std::string& rows) {
        size_t at = t.find(std::string("\"name\":\"") + sheet + "\",\"columns\":");
        ASSERT_NE(at, std::string::npos);
        size_t open = t.find("\"lines\":[", at) + 9;
        bool empty = t[open] == ']';
        t.insert(open, rows + (empty ? "" : ","));
    };
    prepend("item", "{\"id\":\"Something\",\"name\":\"Something\"},{\"id\":\"Key\",\"name\":\"Key\"}");
    std::string rows;
    for (const char* k : {"Chest", "FalseChest", "Checkpoint", "TimeSwitch", "DungeonGrid", "GlitchDalle", "Statue",
                          "Pillar", "FxSmoke", "LaboConsole", "Glitch", "Magilith", "Sound", "MamutDalle"}) {
        if (!rows.empty()) rows += ",";
        rows += std::string("{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"") +
                k + "\",\"name\":\"" + k + "\"}";
    }
    prepend("active", rows);
    prepend("card", "{\"id\":\"ace\",\"name\":\"ace\",\"deck\":\"Starter\"}");
    Data::load(rt::String(t));
}

}  // namespace

TEST_F(EntityTest, ActiveFactoryTable) {
    Game& g = start();
    loadItems(entityData());
    int w = g.level->width;
    struct Row {
        const char* kind;
        const char* cls;
        double dx, dy;  // the position passed on, relative to the one given
    };
    const Row rows[] = {
        {"Chest", "ent.active.Chest", 0, 0},        {"FalseChest", "ent.active.Chest", 0, 0},
        {"Checkpoint", "ent.active.CheckPoint", 0, 0}, {"TimeSwitch", "ent.active.TimeSwitch", 0, 0},
        {"Lever", "ent.active.Active", 0, 0},       {"DungeonGrid", "ent.active.UnlockDoor", -0.5, -1},
        {"GlitchDalle", "ent.active.Dalle", -0.5, 0},  {"MamutDalle", "ent.active.Dalle", -0.5, 0},
        {"Magilith", "ent.active.Magilith", 0, 0},   {"Sound", "ent.active.Sound", 0, 0},
        {"Statue", "ent.active.Active", 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        double x = 4.5, y = 5.9999;
        auto a = Active::create(rt::String(r.kind), rt::Value(), x, y, rt::String());
        EXPECT_EQ(className(*a), r.cls);
        EXPECT_EQ(a->akind.utf8(), r.kind);
        EXPECT_EQ(a->uid, int(std::trunc(x + r.dx)) + w * int(std::trunc(y + r.dy)));
        a->remove();
    }
    // The id defaults to the kind with a lower-case first letter; "Fx" kinds take no part in collisions.
    auto statue = Active::create(rt::String("Statue"), rt::Value(), 2.5, 2.9999);
    EXPECT_EQ(statue->id.utf8(), "statue");
    EXPECT_TRUE(statue->isCollide);
    EXPECT_EQ(statue->sprite->get_currentAnim().utf8(), "move");
    auto smoke = Active::create(rt::String("FxSmoke"), rt::Value(), 3.5, 2.9999, rt::String("s1"));
    EXPECT_FALSE(smoke->isCollide);
    EXPECT_EQ(smoke->id.utf8(), "s1");
    // A lever never starts active from its level value (the factory gives it none) and is not stored.
    auto lever = Active::create(rt::String("Lever"), rt::Value(true), 6.5, 2.9999);
    EXPECT_FALSE(lever->isActive());
    lever->activate(true);
    EXPECT_TRUE(lever->isActive());
    EXPECT_FALSE(g.state->getLevel()->actives && g.state->getLevel()->actives->has(lever->uid));
    // "LaboConsole" takes its value's flag.
    auto console = Active::create(rt::String("LaboConsole"), rt::Value(1), 8.5, 2.9999);
    EXPECT_TRUE(console->isActive());
}

TEST_F(EntityTest, ActiveStateSurvivesSaveLoadAndRebuild) {
    Game& g = start();
    loadItems(entityData());
    auto a = Active::create(rt::String("Statue"), rt::Value(), 3.5, 4.9999);
    a->activate(true);
    // A second object in the same cell shares the state; setActive alone shows nothing.
    auto twin = Active::create(rt::String("Pillar"), rt::Value(), 3.2, 4.5);
    EXPECT_TRUE(twin->isActive());
    EXPECT_EQ(twin->sprite->get_currentAnim().utf8(), "active");
    // Activating again after construction does nothing.
    a->play(rt::String("move"));
    a->activate(true);
    EXPECT_EQ(a->sprite->get_currentAnim().utf8(), "move");
    int uid = a->uid;
    // Through the save text and back: the rebuilt object is active at once.
    rt::String text = hxd::Save::serialize(rt::Value(g.state));
    auto back = hxd::Save::unserialize(text, State::READ_ALLOWED).as<State>();
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->getLevel(g.state->currentLevel)->actives);
    EXPECT_TRUE(back->getLevel(g.state->currentLevel)->actives->has(uid));
    g.state = back;
    a->remove();
    twin->remove();
    auto again = Active::create(rt::String("Statue"), rt::Value(), 3.5, 4.9999);
    EXPECT_TRUE(again->isActive());
    EXPECT_EQ(again->sprite->get_currentAnim().utf8(), "active");
    // "persist" false: the object reports the other store; the stored state stays.
    again->scriptSpecial(rt::String("persist"), rt::Value(false), nullptr);
    EXPECT_FALSE(again->isActive());
    EXPECT_TRUE(g.state->getLevel()->actives->has(uid));
}

TEST_F(EntityTest, ActiveSpecialsGlowTurnAndExplodeFinal) {
    Game& g = start();
    loadItems(entityData());
    auto a = Active::create(rt::String("Statue"), rt::Value(), 3.5, 4.9999);
    int ended = 0;
    a->scriptSpecial(rt::String("glow"), rt::Value(), [&] { ended++; });
    int steps = 0;
    while (!ended && steps < 100) step(g), steps++;
    EXPECT_EQ(ended, 1);
    EXPECT_NEAR(steps, 32, 2);
    EXPECT_DOUBLE_EQ(a->sprite->get_color()->x, 1);
    // "turn" accumulates quarter turns (no model in 2D: it ends at once).
    auto v = rt::create<rt::Anon>();
    v->set(rt::String("name"), rt::Value(rt::String("top")));
    a->scriptSpecial(rt::String("turn"), rt::Value(v), [&] { ended++; });
    EXPECT_NEAR(a->trot, -M_PI / 2, 1e-12);
    a->scriptSpecial(rt::String("turn"), rt::Value(v), [&] { ended++; });
    EXPECT_NEAR(a->trot, -M_PI, 1e-12);
    EXPECT_EQ(rt::getField(rt::Value(v), rt::String("speed")).toInt(), 1);
    EXPECT_EQ(ended, 3);
    a->scriptSpecial(rt::String("explodeFinal"), rt::Value(), [&] { ended++; });
    EXPECT_EQ(a->n, 1);
    EXPECT_EQ(ended, 4);
}

TEST_F(EntityTest, GlitchDiscAndFade) {
    Game& g = start("Sylves", 1);
    loadItems(entityData());
    auto glitch = Active::create(rt::String("Glitch"), rt::Value(), 8.5, 12.9999);
    // The disc's centre is 5 above the position in 2D; the hero's centre half a tile above its own.
    struct Case {
        double hx, hy;
        bool inside;
    };
    for (Case c : {Case{8.5, 8.5, true}, Case{13.4, 8.5, true}, Case{13.6, 8.5, false}, Case{8.5, 13.6, false}}) {
        g.hero->sprite->set_x(c.hx);
        g.hero->sprite->set_y(c.hy);
        glitch->sprite->set_alpha(1);
        bool blocks = glitch->collideWith(g.hero.get());
        EXPECT_FALSE(blocks);
        EXPECT_EQ(glitch->sprite->get_alpha() < 1, c.inside) << c.hx << "," << c.hy;
    }
    g.hero->sprite->set_x(8.5), g.hero->sprite->set_y(8.5);
    g.dt = 1;  // a step of one frame, whatever the tests before left in the clock
    for (int i = 0; i < 200; i++) glitch->collideWith(g.hero.get());
    EXPECT_NEAR(glitch->sprite->get_alpha(), 0.2, 1e-9);
    g.hero->sprite->set_x(1), g.hero->sprite->set_y(1);
    step(g, 1, 10);
    EXPECT_NEAR(glitch->sprite->get_alpha(), 0.3, 1e-9);
}

TEST_F(EntityTest, ChestContentsInOrder) {
    Game& g = start();
    loadItems(entityData());
    (void)g;
    using C = ent::active::Chest::Content;
    struct Case {
        const char* item;
        bool script;
        C content;
        const char* held;
    };
    const Case cases[] = {
        {"ace", false, C::Card, "ace"},          // a lower-case text is a card first
        {"key", false, C::Item, "Key"},          // no such card: the item with an upper-case letter
        {"Key", true, C::Item, "Key"},
        {nullptr, false, C::Something, nullptr},  // nothing given: "Something"
        {nullptr, true, C::ScriptOnly, nullptr},
        {"_none", false, C::Something, "_none"},
        {"_none", true, C::ScriptOnly, "_none"},
        {"Trident", true, C::Unknown, "Trident"},  // no row for it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item ? c.item : "null");
        auto chest = rt::create<ent::active::Chest>(rt::String("Chest"), c.item ? rt::String(c.item) : rt::String(),
                                                   rt::String(), 5.5, 5.9999);
        if (c.script) chest->script = [](rt::Callback<void()> k) {};
        EXPECT_EQ(chest->content(), c.content);
        EXPECT_EQ(chest->item.isNull() ? std::string("null") : chest->item.utf8(), c.held ? c.held : "null");
        chest->remove();
    }
}

// The chest reads item rows through the database's one lookup, as the menus and the rules do:
// without a database it names it, instead of taking its item for unknown.
TEST_F(EntityTest, ChestWithoutTheDatabaseNamesIt) {
    Game& g = start();
    loadItems(entityData());
    (void)g;
    auto items = Data::item;
    Data::item = nullptr;
    const std::string missing = "Item rows need the game database (data.cdb), which is not loaded";
    rt::Ref<ent::active::Chest> chest;
    EXPECT_EQ(test::failure([&] {
                  chest = rt::create<ent::active::Chest>(rt::String("Chest"), rt::String("Key"), rt::String(), 5.5, 5.9999);
                  chest->content();
              }),
              missing);
    Data::item = items;
    if (chest) chest->remove();
}

TEST_F(EntityTest, ChestOpensOnceAndGivesItsItem) {
    Game& g = start();
    loadItems(entityData());
    auto chest = ent::active::Chest::create(rt::String("Chest"), rt::Value(rt::String("Key")), 5.5, 5.9999);
    int started = 0;
    EXPECT_TRUE(chest->heroAction([&] { started++; }, nullptr));
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(chest->isActive());
    // Pressing again while it opens answers true and does nothing.
    EXPECT_TRUE(chest->heroAction([&] { started++; }, nullptr));
    EXPECT_EQ(started, 1);
    // The opening animation plays out, then the rules service gives the item.
    for (int i = 0; i < 400 && !g.logic->hasItem(rt::String("Key")); i++) {
        chest->sprite->anim->advance(1);
        step(g);
    }
    EXPECT_TRUE(g.logic->hasItem(rt::String("Key")));
    // Built again, an opened chest removes itself.
    auto again = ent::active::Chest::create(rt::String("Chest"), rt::Value(rt::String("Key")), 5.5, 5.9999);
    EXPECT_TRUE(again->isRemoved());
    // A false chest never opens nor stores.
    auto ghost = ent::active::Chest::create(rt::String("FalseChest"), rt::Value(), 7.5, 5.9999);
    EXPECT_FALSE(ghost->heroAction(nullptr, nullptr));
    ghost->setActive(true);
    EXPECT_FALSE(ghost->isActive());
}

TEST_F(EntityTest, CheckpointSavesOnItsSpotOnce) {
    Game& g = start();
    loadItems(entityData());
    g.canSave = true;
    auto a = ent::active::Active::create(rt::String("Checkpoint"), rt::Value(), 4.5, 6.9999);
    auto b = ent::active::Active::create(rt::String("Checkpoint"), rt::Value(), 10.5, 6.9999);
    EXPECT_FALSE(a->isActive());
    g.hero->sprite->set_x(4.6);
    g.hero->sprite->set_y(6.8);
    step(g);
    EXPECT_TRUE(a->isActive());
    EXPECT_FALSE(b->isActive());
    // Saved on the checkpoint's spot (quarter tiles), while the hero stays where it was.
    EXPECT_DOUBLE_EQ(g.state->heroX, 4.5);
    EXPECT_DOUBLE_EQ(g.state->heroY, 6.75);
    EXPECT_DOUBLE_EQ(g.hero->sprite->x, 4.6);
    EXPECT_TRUE(g.state->globalFlags->has(rt::String("saveTuto")));
    int32_t cell = 4 + 6 * g.level->width;
    EXPECT_EQ(g.state->getLevel()->check, std::vector<int32_t>{cell});
    // The other checkpoint takes over; the first goes out.
    g.hero->sprite->set_x(10.5);
    step(g);
    EXPECT_FALSE(a->isActive());
    EXPECT_TRUE(b->isActive());
    EXPECT_DOUBLE_EQ(g.state->heroX, 10.5);
    // With saving off the checkpoints still switch, and nothing is written.
    g.canSave = false;
    g.hero->sprite->set_x(4.5);
    step(g);
    EXPECT_TRUE(a->isActive());
    EXPECT_DOUBLE_EQ(g.state->heroX, 10.5);
    // The particle stream adds a point each update while it holds ten or fewer, and several old ones
    // may fall away in one update: over a long run it neither dries up nor grows without end.
    auto& stream = dynamic_cast<ent::active::CheckPoint&>(*a).parts;
    size_t fewest = stream.size(), most = stream.size();
    for (int i = 0; i < 300; i++) {
        step(g);
        fewest = std::min(fewest, stream.size());
        most = std::max(most, stream.size());
    }
    EXPECT_GE(fewest, 3u);
    EXPECT_LE(most, 40u);
}

TEST_F(EntityTest, TimeSwitchTargets) {
    using ent::active::TimeSwitch;
    struct Case {
        const char* value;
        const char* era;
        int target;  // -1: none
    };
    const Case cases[] = {
        {"PresentPast", "Past", 1},   {"PresentPast", "Present", 0}, {"PresentFutur", "Futur", 1},
        {"PresentFutur", "Present", 2}, {"PastAntik", "Past", 3},    {"PresentFutur", "Past", -1},
        {"PastMoon", "Past", -1},     {nullptr, "Past", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value ? c.value : "null") + " in " + c.era);
        auto t = TimeSwitch::targetOf(c.value ? rt::Value(rt::String(c.value)) : rt::Value(), rt::String(c.era));
        EXPECT_EQ(t ? *t : -1, c.target);
    }
}

TEST_F(EntityTest, TimeSwitchFiresOnlyWhenSteppedFullyOn) {
    Game& g = start("Pyramid", 0);
    loadItems(entityData());
    g.hero->sprite->set_x(6.5);
    g.hero->sprite->set_y(6.9999);
    // The hero starts on the switch: it must step off first.
    auto sw = ent::active::Active::create(rt::String("TimeSwitch"), rt::Value(rt::String("PresentPast")), 6.5, 6.9999);
    auto& ts = dynamic_cast<ent::active::TimeSwitch&>(*sw);
    ASSERT_TRUE(ts.timeTarget);
    EXPECT_EQ(*ts.timeTarget, 1);
    step(g);
    EXPECT_TRUE(ts.waitOut.value_or(false));
    EXPECT_FALSE(g.heroApi->isLocked());
    g.hero->sprite->set_x(9.5);
    step(g);
    EXPECT_FALSE(ts.waitOut.value_or(true));
    // Partly on: no change.
    g.hero->sprite->set_x(6.9);
    step(g);
    EXPECT_FALSE(g.heroApi->isLocked());
    // Fully on (the hero's box inside the switch's, which sits 0.1 higher): the change starts and
    // locks the hero.
    g.hero->sprite->set_x(6.5);
    g.hero->sprite->set_y(6.85);
    step(g);
    EXPECT_TRUE(g.heroApi->isLocked());
}

TEST_F(EntityTest, TimeStoneSilenceAndOneGlow) {
    Game& g = start();
    loadItems(entityData());
    double now = 100;
    auto saved = ent::active::Magilith::clock;
    ent::active::Magilith::clock = [&] { return now; };
    auto a = ent::active::Active::create(rt::String("Magilith"), rt::Value(), 6.5, 6.9999);
    auto& m = dynamic_cast<ent::active::Magilith&>(*a);
    struct Case {
        double at;
        const char* act;  // "on", "off" or "noSound"
        int heard;        // changes heard so far
    };
    // Within a second of construction a change is silent; later it is heard; "noSound" silences
    // the next second; switching on what is on changes nothing.
    const Case cases[] = {{100.5, "on", 0}, {101.5, "off", 1}, {102, "noSound", 1}, {102.9, "on", 1},
                          {104, "on", 1},   {104, "off", 2}};
    for (const Case& c : cases) {
        now = c.at;
        if (std::string(c.act) == "noSound")
            m.scriptSpecial(rt::String("noSound"), rt::Value(), nullptr);
        else
            m.activate(std::string(c.act) == "on");
        EXPECT_EQ(m.sounds, c.heard) << c.at << " " << c.act;
    }
    // Switched on again while on, the stone keeps one glow (the old one goes).
    m.activate(true);
    step(g, 1, 30);
    EXPECT_FALSE(m.parts.empty());
    EXPECT_FALSE(m.persist);
    ent::active::Magilith::clock = saved;
}

TEST_F(EntityTest, SoundEmitterRangeAndMissingFile) {
    Game& g = start();
    loadItems(entityData());
    std::vector<std::string> traces;
    rt::setTraceHandler([&](const rt::String& v, const rt::TracePos&) { traces.push_back(v.utf8()); });
    auto a = ent::active::Active::create(rt::String("Sound"), rt::Value(), 3.5, 4.9999, rt::String("wind"));
    rt::setTraceHandler(nullptr);
    auto& snd = dynamic_cast<ent::active::Sound&>(*a);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0], "Resource file not found 'sfxBank/env/wind.wav' in Pyramid.past [3.5,4.9999]");
    EXPECT_FALSE(snd.sfx);
    EXPECT_FALSE(snd.isCollide);
    EXPECT_TRUE(snd.isActive());
    // In a 2D level the loop is heard up to 15 tiles away (30 with the distance doubled); a
    // distance factor of 2 halves that; "play" uses the undoubled distance.
    struct Case {
        double dist, dx;
        bool heard2d, heardPlay;
    };
    for (Case c : {Case{1, 14.9, true, true}, Case{1, 15, false, true}, Case{2, 7.4, true, true}, Case{2, 7.6, false, true},
                   Case{1, 29.9, false, true}, Case{1, 30, false, false}}) {
        snd.dist = c.dist;
        g.hero->sprite->set_x(snd.sprite->x + c.dx);
        g.hero->sprite->set_y(snd.sprite->y);
        EXPECT_EQ(snd.heardDistance(true) < 30, c.heard2d) << c.dist << " " << c.dx;
        EXPECT_EQ(snd.heardDistance(false) < 30, c.heardPlay) << c.dist << " " << c.dx;
    }
    EXPECT_DOUBLE_EQ(ent::active::Sound::targetVolume(0), 2 * GameProps::Props->get(rt::String("sfxVolume")).toFloat() / 10);
    // Without a sound the emitter stays silent.
    step(g, 1, 3);
    EXPECT_FALSE(snd.chan);
    // A value of the wrong shape fails with the conversion's text.
    try {
        ent::active::Active::create(rt::String("Sound"), rt::Value(rt::String("far")), 3.5, 4.9999, rt::String("wind"));
        ADD_FAILURE() << "no failure";
    } catch (const rt::Error& e) {
        EXPECT_NE(e.message().utf8().find("Can't cast"), std::string::npos) << e.message().utf8();
    }
}

TEST_F(EntityTest, PlatesPressedByTheirWalkersAndGodModeRestored) {
    Game& g = start();
    loadItems(entityData());
    auto glitch = ent::active::Active::create(rt::String("GlitchDalle"), rt::Value(), 8.5, 8.9999);
    auto mamut = ent::active::Active::create(rt::String("MamutDalle"), rt::Value(), 12.5, 8.9999);
    auto& gd = dynamic_cast<ent::active::Dalle&>(*glitch);
    int calls = 0;
    gd.script = [&](rt::Callback<void()> k) { calls++; };
    GameProps::Props->set(rt::String("godMode"), rt::Value(true));
    // The slightest overlap of the hero presses a "GlitchDalle"; the hero does not press a "MamutDalle".
    g.hero->sprite->set_x(gd.sprite->x + gd.hitBounds->xMax - g.hero->hitBounds->xMin - 0.05);
    g.hero->sprite->set_y(gd.sprite->y + gd.hitBounds->yMax - g.hero->hitBounds->yMin - 0.05);
    step(g);
    EXPECT_TRUE(gd.isActive());
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(GameProps::Props->get(rt::String("godMode")).isTrue());
    g.hero->sprite->set_x(mamut->sprite->x);
    g.hero->sprite->set_y(mamut->sprite->y);
    step(g);
    EXPECT_FALSE(gd.isActive());
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(mamut->isActive());
    // A failing scan still gives god mode back.
    gd.allow = [](rt::Ref<ent::Entity>) -> bool { rt::throwError(rt::Value(rt::String("boom"))); };
    g.hero->sprite->set_x(gd.sprite->x);
    g.hero->sprite->set_y(gd.sprite->y);
    EXPECT_THROW(gd.update(1), rt::Error);
    EXPECT_TRUE(GameProps::Props->get(rt::String("godMode")).isTrue());
    GameProps::Props->set(rt::String("godMode"), rt::Value(false));
}

// The side-view rewrite on a 3 x 3 grid: thin walls fill their neighbours in the same row only (a
// "Left" wall at a row's start and a "Right" wall at its end fill nothing), ladders become solid,
// diagonals mirror and drop to the hero's height unless their partner stands beside them, and cells
// below the hero stay as they are.
TEST(Actives, RotatorRewriteKeepsToTheRow) {
    using K = map::CollideKind;
    namespace R = ent::active::rotator;
    struct Case {
        std::vector<K> col, extra, want;
        std::vector<int32_t> heights, wantHeights;
    };
    const K N = K::No, F = K::Full, L = K::Left, Ri = K::Right, B = K::Bottom, T = K::Top, D = K::Ladder, X = K::Null;
    const Case cases[] = {
        // Row edges: nothing spills into the neighbouring row.
        {{N, N, Ri, L, N, N, N, N, N}, {X, X, X, X, X, X, X, X, X}, {N, N, N, N, N, N, N, N, N}, {}, {}},
        // Inside a row and across rows.
        {{N, L, N, N, Ri, N, N, B, N}, {X, X, X, X, X, X, X, X, X}, {F, N, N, N, N, F, N, N, N}, {}, {}},
        {{N, T, N, N, B, N, N, N, N}, {X, X, X, X, X, X, X, X, X}, {N, N, N, N, N, N, N, F, N}, {}, {}},
        // A ladder cell becomes solid itself and fills no neighbour.
        {{N, L, N, N, N, N, N, N, N}, {X, D, X, X, X, X, X, X, X}, {N, F, N, N, N, N, N, N, N}, {}, {}},
        // Diagonals: mirrored; lowered to the hero's height 2 unless their partner is beside them.
        {{K::TopLeft, N, N, K::TopRight, K::TopLeft, N, N, N, N}, {X, X, X, X, X, X, X, X, X},
         {K::BottomRight, N, N, K::BottomLeft, K::BottomRight, N, N, N, N}, {5, 0, 0, 5, 5, 0, 0, 0, 0}, {2, 0, 0, 5, 5, 0, 0, 0, 0}},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(k++);
        std::vector<int32_t> h = c.heights.empty() ? std::vector<int32_t>(9, 0) : c.heights, low = h;
        auto out = R::rewrite(c.col, c.extra, h, low, 3, 2, [](int32_t, int32_t) { return 3.0; });
        EXPECT_EQ(out, c.want);
        if (!c.wantHeights.empty()) { EXPECT_EQ(h, c.wantHeights); }
    }
    // Cells whose ground is below the hero are left alone.
    std::vector<int32_t> h(9, 0), low(9, 0);
    auto out = R::rewrite({N, L, N, N, N, N, N, N, N}, std::vector<K>(9, X), h, low, 3, 2, [](int32_t, int32_t) { return 1.0; });
    EXPECT_EQ(out[1], L);
    // The saved tables go back only to the level (and size) that saved them.
    R::Saved saved{rt::String("Glitch"), 3, 3, R::Tables{std::vector<K>(9, N), {}, {}}};
    EXPECT_TRUE(R::restoreFor(saved, rt::String("Glitch"), 3, 3));
    EXPECT_FALSE(R::restoreFor(saved, rt::String("Other"), 3, 3));
    EXPECT_FALSE(R::restoreFor(saved, rt::String("Glitch"), 4, 3));
    EXPECT_FALSE(R::restoreFor(std::nullopt, rt::String("Glitch"), 3, 3));
}

// The crater's records: a piece brightens, waits, fades (rising only when it has a speed) and
// leaves its batch; the piece beneath waits its delay and fades in, stopping at exactly 1.
TEST(Actives, CraterPartsFadeOutAndIn) {
    auto tile = rt::create<h2d::Tile>(nullptr, 0, 0, 2, 2);
    auto batch = rt::create<h2d::SpriteBatch>(tile);
    for (double dy : {0.0, 0.15}) {
        auto e = batch->alloc(tile);
        e->y = 10;
        auto c = rt::create<ent::active::CraterPart>(e, 0.1, 90);
        c->dy = dy;
        int n = 0;
        while (c->p && n < 1000) c->update(1), n++;
        // 91 steps of delay, then 0.01 of alpha a step until below 0 (the sum's rounding decides
        // whether the hundredth step already gets there).
        EXPECT_GE(n, 91 + 100);
        EXPECT_LE(n, 91 + 101);
        EXPECT_TRUE(c->swap);
        if (dy == 0)
            EXPECT_DOUBLE_EQ(e->y, 10);
        else
            EXPECT_LT(e->y, 10);
    }
    auto u = batch->alloc(tile);
    u->a = 0;
    auto sub = rt::create<ent::active::SubCraterPart>(u, 0.1, 150);
    int n = 0;
    while (u->a != 1 && n < 1000) sub->update(1), n++;
    EXPECT_EQ(n, 151 + 100);
    EXPECT_EQ(u->a, 1.0);
}

TEST(Actives, PixelateShaderCompiles) {
    rt::Ref<hxsl::Shader> s = rt::create<ent::active::PixelateShader>();
    hxtest::expectCompiles(*hxtest::linkBehindOutput({s}));
}

}  // namespace actives_test
