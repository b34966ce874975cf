// The script API's groups and the entity handle, run from scripts in a headless game: the texts of
// changeTrigger, flags and gold, the level's cells and flags, sound paths, the handle's
// properties, where each movement ends, and the errors of operations whose classes are not built.
#include <gtest/gtest.h>

#include "script_cut.h"

#include <cmath>
#include <string>
#include <vector>

#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/z/Mob.h"
#include "ent/z/monsters/TacticsMob.h"
#include "game/Action.h"
#include "game/Data.h"
#include "game/Scroll.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game_fixture.h"
#include "logic/Script.h"
#include "logic/ScriptEntity.h"
#include "logic/ScriptGlobals.h"
#include "ui/Dialog.h"
#include "ui/UI.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "rt/Error.h"
#include "rt/rt.h"

namespace script_api_test {

using rt::String;
using rt::Value;

class ScriptApiTest : public gametest::GameTest, protected script_cut::Cut {
protected:
    using script_cut::Cut::text;  // the log, not the game fixture's text helper
    rt::Ref<cdb::IndexId> oldItem, oldCard, oldCollide;

    void TearDown() override {
        drop();
        Data::item = oldItem;
        Data::card = oldCard;
        Data::collide = oldCollide;
        GameTest::TearDown();
    }
    // Item, card and collision sheets with a few rows, for the operations that resolve ids.
    void sheets() {
        oldItem = Data::item, oldCard = Data::card, oldCollide = Data::collide;
        std::string id = "{\"name\":\"id\",\"typeStr\":\"0\"}";
        auto sheet = [&](const char* n, const char* rows) {
            return std::string("{\"name\":\"") + n + "\",\"columns\":[" + id + "],\"lines\":[" + rows +
                   "],\"separators\":[],\"props\":{}}";
        };
        std::string text = "{\"sheets\":[" + sheet("item", "{\"id\":\"sword\"},{\"id\":\"key\"}") + "," +
                           sheet("card", "{\"id\":\"c1\"},{\"id\":\"c2\"},{\"id\":\"c3\"}") + "," +
                           sheet("collide", "{\"id\":\"No\"},{\"id\":\"Full\"}") +
                           "],\"customTypes\":[],\"compress\":false}";
        Value root = cdb::Parser::parseUtf8(text);
        Data::item = rt::create<cdb::IndexId>(root, String("item"));
        Data::card = rt::create<cdb::IndexId>(root, String("card"));
        Data::collide = rt::create<cdb::IndexId>(root, String("collide"));
    }
    // A cutscene runner over the source, with log(v) bound.
    void load(const std::string& src) {
        start(src);
    }
};

// changeTrigger's texts: the action each makes, or its error.
TEST_F(ScriptApiTest, ChangeTriggerTexts) {
    startGame(stateAt("Library", 0));
    struct Row {
        const char* kind;
        const char* action;  // the new action's text, or the error
    };
    const Row rows[] = {
        {"Anchor(door)", "Anchor(door,null)"},
        {"Custom(bell)", "Custom(bell)"},
        {"Event(ring2)", "Event(ring2)"},
        {"FastTrip(3,12)", "FastTrip(3,12,null)"},
        {"FastTrip(3,x)", "FastTrip(3,0,null)"},
        {"FastTrip(3)", "Unknown trigger kind FastTrip"},
        {"Goto(Outdoors)", "Goto(Outdoors,null)"},
        {"Goto(Outdoors,gate)", "Goto(Outdoors,gate)"},
        {"Goto(Outdoors,gate,x)", "Unknown trigger kind Goto"},
        {"Goto(Nowhere)", "Missing levelEntry.Nowhere"},
        {"ScrollStop", "ScrollStop"},
        {"ScrollStop()", "Unknown trigger kind ScrollStop()"},
        {"Event(a-b)", "Unknown trigger kind Event(a-b)"},
        {"Anchor()", "Unknown trigger kind Anchor()"},
        {"Lava", "Unknown trigger kind Lava"},
    };
    for (auto& r : rows) {
        std::string got;
        try {
            auto a = logic::ScriptGlobals::triggerAction(String(r.kind));
            got = a->toString().utf8();
            // A level-entry row prints whole: keep its id.
            if (a->index == Action::Goto)
                got = "Goto(" + cdb::member(a->params[0], "id").toString().utf8() + "," + a->params[1].toString().utf8() + ")";
        } catch (const rt::Error& e) {
            got = e.message().utf8();
        }
        EXPECT_EQ(got, r.action) << r.kind;
    }
    // Through a script: the trigger of the level gets the action.
    auto t = rt::create<map::Trigger>(1, 1, 2, 1, nullptr);
    load("function main() { changeTrigger(t, 'Event(hello)'); log(t.action); }");
    cut->setVar(String("t"), Value(t));
    EXPECT_EQ(run(), "");
    EXPECT_EQ(text(), "Event(hello)");
}

// Flags, hero flags, gold, fame, names and the game's properties through `global`.
TEST_F(ScriptApiTest, FlagsAndGold) {
    Game& g = startGame(stateAt("Library", 0));
    sheets();
    g.state->heroFlags.reset();
    g.state->gold = 7;
    load("function main() {"
         " log(hasFlag('f')); setFlag('f'); log(hasFlag('f')); setFlag('n', 3); log(getFlag('n'));"
         " log(hasHeroFlag('act3')); log(global.act2); global.ending = true; log(global.ending);"
         " log(convertFlag('canJump'));"
         " log(global.gold); log(useGold(7)); log(global.gold); addGold(-2, false); log(global.gold);"
         " global.gold = 40; log(global.gold);"
         " setFame(12); log(getFame()); setName('Deza', 'Zed'); log(getName('Deza')); log(getName('Nobody'));"
         " global.data = 'kept'; log(global.data); log(missingCards()); log(itemInfos('key').id);"
         " log(global.level); log(hasWeapon()); }");
    EXPECT_EQ(run(), "");
    EXPECT_EQ(text(), "false true 3 false false true FCanJump 7 true 0 -2 40 12 Zed null kept 3 key Library false");
    EXPECT_EQ(g.state->heroFlags, 32);
    EXPECT_EQ(g.state->gold, 40);
    EXPECT_TRUE(g.scriptData.equals(Value(String("kept"))));

    // Failures: each names the script's file and line and what is wrong, and changes nothing.
    struct Row {
        const char* call;
        const char* error;
    };
    const Row rows[] = {
        {"convertFlag('fly')", "Unknown hero flag : fly"},
        {"hasHeroFlag('fly')", "Unknown hero flag : fly"},
        {"itemInfos('bow')", "Missing item.bow"},
        {"quickAddItem('bow')", "Missing item.bow"},
        {"hasCard('c9')", "Missing card.c9"},
    };
    for (auto& r : rows) {
        log.clear();
        cut->dispose();
        load(std::string("function main() { ") + r.call + "; log('after'); }");
        EXPECT_EQ(run(), std::string("extra/rtc/cut.js:1: ") + r.error) << r.call;
        EXPECT_TRUE(log.empty()) << r.call;
    }
    EXPECT_EQ(g.state->gold, 40);
}

// The level group: cells, flags, anchors, exits, and selectPos giving up on a full rectangle.
TEST_F(ScriptApiTest, LevelCellsAndFlags) {
    startGame(stateAt("Walls", 0));
    sheets();
    load("function main() {"
         " log(getCollide(1, 1)); setCollide(1, 1, 2, 1, 'Full'); log(getCollide(1, 1)); log(getCollide(2, 1));"
         " log(getCollide(3, 1)); log(fcollide(1.5, 1.5)); log(getWidth()); log(getAnchor('door').x);"
         " log(getNearestExits(0, 0).length); log(setLevelFlag('NoSky', false)); }");
    EXPECT_EQ(run(), "");
    EXPECT_EQ(text(), "No Full Full No true 10 2 0 true");
    struct Row {
        const char* call;
        const char* error;
    };
    const Row rows[] = {
        {"getAnchor('roof')", "Missing anchor roof"},
        {"setLevelFlag('Shiny')", "Unknown flag 'Shiny'"},
        {"setCollide(1, 1, 1, 1, 'Lava')", "Missing collide.Lava"},
        {"selectPos(4, 3, 2, 2)", "selectPos: no free point in the rectangle 4,3 2x2"},
    };
    for (auto& r : rows) {
        cut->dispose();
        load(std::string("function main() { ") + r.call + "; }");
        EXPECT_EQ(run(), std::string("extra/rtc/cut.js:1: ") + r.error) << r.call;
    }
    cut->dispose();
    log.clear();
    load("function main() { var p = selectPos(1, 1, 3, 1); log(p.x >= 1 && p.x < 4 && p.y >= 1 && p.y < 2); }");
    EXPECT_EQ(run(), "");
    EXPECT_EQ(text(), "true");
}

// Sounds: the ".ogg" path first, then ".wav"; nothing plays in resume mode; a missing one fails.
TEST_F(ScriptApiTest, SoundPaths) {
    startGame(stateAt("Library", 0));
    load("function main() { log(sfx('hitA') != null); } function quiet() { log(sfx('hitA')); }"
         " function missing() { sfx('nothing'); }");
    EXPECT_EQ(run(), "");
    cut->hasResume = true;
    EXPECT_EQ(run("quiet"), "");
    cut->hasResume = false;
    EXPECT_EQ(text(), "true null");
    EXPECT_NE(run("missing").find("sfxBank/nothing.wav"), std::string::npos);
}

// gameTouch: whether the player plays on the touch pad; not once a controller took over, nor in
// a build without the pad.
TEST_F(ScriptApiTest, GameTouchAnswersWhetherThePlayerUsesTheTouchPad) {
    Game& g = startGame(stateAt("Library", 0));
    load("function main() { log(gameTouch()); }");
    EXPECT_EQ(run(), "");
    g.input->enableTouchInputs(false);
    EXPECT_EQ(run(), "");
    g.input->enableTouchInputs(true);
    Game::TOUCH = false;
    EXPECT_EQ(run(), "");
    Game::TOUCH = true;
    EXPECT_EQ(text(), "true false false");
}

// The handle's properties: one flag behind collide and recal, rot in half turns, a new handle at
// every lookup compared by same.
TEST_F(ScriptApiTest, HandleProperties) {
    startGame(stateAt("Walls", 0));
    auto e = rt::create<ent::Entity>(ent::EntityKind::fromValue(rt::Value(ent::EntityKind::make(ent::EntityKind::ENpc, {Value(String("Bob"))}))), 2.5, 2.5);
    load("function main() {"
         " log(bob.kind); bob.collide = true; log(bob.recal); bob.recal = false; log(bob.collide);"
         " bob.rot = 1.5; log(bob.rot); bob.rot = 0.5; log(bob.rot); bob.rot = -1; log(bob.rot);"
         " bob.x = 3; bob.y = 4; log(bob.x + ',' + bob.y); bob.z = 2; log(bob.z);"
         " log(bob == bob2); log(bob.same(bob2)); log(bob); bob.over = true; log(bob.over); log(bob.active); }");
    cut->setEnt(String("bob"), e);
    cut->setEnt(String("bob2"), e);
    EXPECT_EQ(run(), "");
    EXPECT_EQ(text(), "ENpc(Bob) true false -0.5 0.5 1 3,4 2 false true ScriptEntity(ENpc(Bob)) true false");
    EXPECT_DOUBLE_EQ(e->targetRotation, -M_PI);
    // The shooter row of what is not a shooter monster (or outside a shooter level) is 0.
    cut->dispose();
    load("function main() { log(bob.getRow()); }");
    cut->setEnt(String("bob"), e);
    EXPECT_EQ(run(), "");
    EXPECT_EQ(text(), "ENpc(Bob) true false -0.5 0.5 1 3,4 2 false true ScriptEntity(ENpc(Bob)) true false 0");
    e->remove();
}

// Where each movement ends, and after how many frames it resumes the script.
TEST_F(ScriptApiTest, MovementEnds) {
    startGame(stateAt("Walls", 0));
    struct Row {
        const char* call;
        double x0, y0;
        double x, y, z;  // where the object ends
        int frames;      // the frame at which the script resumed; 0: during the call
    };
    // The room is walled all round, with a block over cells (4..5, 3..4).
    const Row rows[] = {
        {"moveTo(2.5, 5.5)", 2.5, 2.5, 2.5, 5.5, 0, 100},
        {"moveTo(7.5, 3.9)", 2.5, 3.9, 7.5, 3.9, 0, 35},  // blocked by the block: ends on its target
        {"strafe(4, 0)", 2.5, 3.9, 3.49999, 3.9, 0, 35},  // blocked half-way: ends where it stopped
        {"strafe(1, 0)", 1.5, 6.5, 2.5, 6.5, 0, 35},
        {"moveXY(0, 0)", 2.5, 2.5, 2.5, 2.5, 0, 0},
        {"moveXY(3, 4, 2)", 2.5, 2.5, 5.5, 6.5, 0, 84},
        {"movePath([])", 2.5, 2.5, 2.5, 2.5, 0, 0},
        {"movePath([{x: 2, y: 5}])", 2.5, 2.5, 2.5, 5.8, 0, 110},
        {"moveZ(1)", 2.5, 2.5, 2.5, 2.5, 1, 34},
        {"jump(0)", 2.5, 2.5, 2.5, 2.5, 0, 2},
        {"push(bob, 3)", 2.5, 2.5, 2.5, 2.5, 0, 0},  // from its own point: no direction, ends at once
        {"move(0)", 2.5, 2.5, 2.5, 2.5, 0, 1},
    };
    for (auto& r : rows) {
        auto e = rt::create<ent::Entity>(ent::EntityKind::fromValue(rt::Value(ent::EntityKind::make(ent::EntityKind::ENpc, {Value(String("Bob"))}))), r.x0, r.y0);
        e->doRecal = true;
        log.clear();
        load(std::string("function main() { bob.") + r.call + "; log('done'); }");
        cut->setEnt(String("bob"), e);
        EXPECT_EQ(run(), "") << r.call;
        int at = log.empty() ? -1 : 0;
        for (int f = 1; f <= 400 && at < 0; f++) {
            frame();
            if (!log.empty()) at = f;
        }
        EXPECT_EQ(at, r.frames) << r.call;
        EXPECT_NEAR(e->sprite->x, r.x, 1e-5) << r.call;
        EXPECT_NEAR(e->sprite->y, r.y, 1e-9) << r.call;
        EXPECT_NEAR(e->sprite->get_z(), r.z, 1e-9) << r.call;
        cut->dispose();
        cut = nullptr;
        e->remove();
    }
}

// Pushing away from another object slows down by 0.8 a sixtieth until it is slower than 0.02.
TEST_F(ScriptApiTest, PushSlowsDown) {
    startGame(stateAt("Walls", 0));
    auto a = rt::create<ent::Entity>(ent::EntityKind::fromValue(rt::Value(ent::EntityKind::make(ent::EntityKind::ENpc, {Value(String("A"))}))), 2.5, 2.5);
    auto b = rt::create<ent::Entity>(ent::EntityKind::fromValue(rt::Value(ent::EntityKind::make(ent::EntityKind::ENpc, {Value(String("B"))}))), 1.5, 2.5);
    load("function main() { a.push(b, 1, false); log('done'); }");
    cut->setEnt(String("a"), a);
    cut->setEnt(String("b"), b);
    EXPECT_EQ(run(), "");
    int at = 0;
    for (int f = 1; f <= 100 && log.empty(); f++) {
        frame();
        at = f;
    }
    // 0.1, 0.08, 0.064, 0.0512, 0.04096, 0.032768, 0.0262144: seven steps, then 0.021 stops... at
    // 0.0209715 ≥ 0.02 an eighth step, then 0.0167772 < 0.02 ends.
    EXPECT_EQ(at, 9);
    EXPECT_NEAR(a->sprite->x, 2.5 + (0.1 - 0.1 * std::pow(0.8, 8)) / 0.2, 1e-9);
    a->remove();
    b->remove();
}

// Turning: fixed facings, turn, and rotTo's steps.
TEST_F(ScriptApiTest, Orientation) {
    startGame(stateAt("Walls", 0));
    auto e = rt::create<ent::Entity>(ent::EntityKind::fromValue(rt::Value(ent::EntityKind::make(ent::EntityKind::ENpc, {Value(String("Bob"))}))), 2.5, 2.5);
    load("function main() { bob.lookUp(); log(bob.rot); bob.turn(); log(bob.rot); bob.lookAtPos(2.5, 0); log(bob.rot);"
         " bob.setRotation(1); log(bob.rot); }");
    cut->setEnt(String("bob"), e);
    EXPECT_EQ(run(), "");
    EXPECT_EQ(text(), "-0.5 -0.5 -0.5 1");
    EXPECT_EQ(e->sprite->dir, 0 | (1 << 2));  // the sprite faces its last rotation, π: left
    EXPECT_DOUBLE_EQ(e->get_rotation(), M_PI);
    e->remove();
}

// In resume mode the questions answer at once, with no window; otherwise the speech box opens.
TEST_F(ScriptApiTest, ResumeModeAnswersAtOnce) {
    Game& g = startGame(stateAt("Walls", 0));
    auto e = rt::create<ent::Entity>(ent::EntityKind::fromValue(rt::Value(ent::EntityKind::make(ent::EntityKind::ENpc, {Value(String("Bob"))}))), 2.5, 2.5);
    load("function main() { bob.talk('hello'); log(bob.ask('yes?')); log(bob.select('which?', 'a | b')); }");
    cut->setEnt(String("bob"), e);
    cut->hasResume = true;
    EXPECT_EQ(run(), "");
    EXPECT_EQ(text(), "true 0");
    cut->hasResume = false;
    EXPECT_EQ(run(), "");
    ASSERT_EQ(g.ui->windows.size(), 1u);  // the script waits on the speech box
    auto* box = dynamic_cast<ui::Dialog*>(g.ui->windows[0].get());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text.utf8(), "hello");
    e->remove();
}


// The army formation: kinds in the army's order, columns of 5 growing to the right, or rows of 5
// growing upwards.
TEST(ScriptApiArmy, Formation) {
    struct Row {
        Troops t;
        bool rows;
        const char* places;  // kind@dx,dy from (tx + 0.5, ty)
    };
    Troops seven;
    seven.Soldier = 7;
    Troops mixed;
    mixed.Catapult = 1, mixed.Demon = 1, mixed.Knight = 1;
    const Row table[] = {
        {seven, false, "Soldier@0,0 Soldier@0,1 Soldier@0,2 Soldier@0,3 Soldier@0,4 Soldier@1,0 Soldier@1,1"},
        {seven, true, "Soldier@0,0 Soldier@1,0 Soldier@2,0 Soldier@3,0 Soldier@4,0 Soldier@0,-1 Soldier@1,-1"},
        {mixed, false, "Demon@0,0 Knight@0,1 Catapult@0,2"},
        {Troops{}, false, ""},
    };
    for (auto& r : table) {
        std::string got;
        for (auto& p : logic::ScriptGlobals::armyPlaces(r.t, 10, 20, r.rows))
            got += (got.empty() ? "" : " ") + std::string(p.kind) + "@" + std::to_string(int(p.x - 10.5)) + "," +
                   std::to_string(int(p.y - 20));
        EXPECT_EQ(got, r.places);
    }
}

// The army on the map: every unit starts at (sx + 0.5, sy + 1) facing right with its place as its
// destination; on "goDest" it marches there collision-free and stands exactly on it. Blows and
// powers pass through; the factory's units face by their letter.
TEST_F(ScriptApiTest, ArmyDeploysAndMarches) {
    Game& g = startGame(stateAt("Walls", 0));
    // The units' rows, with the fixture monsters' picture.
    rt::Ref<cdb::IndexId> oldMonster = Data::monster;
    std::string rows;
    for (const char* k : {"TSoldier", "TDemonFriend", "TKnight"})
        rows += std::string(rows.empty() ? "" : ",") + "{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"" + k +
                "\",\"name\":\"" + k + "\",\"life\":10}";
    Value root = cdb::Parser::parseUtf8("{\"sheets\":[{\"name\":\"monster\",\"columns\":[{\"name\":\"id\",\"typeStr\":\"0\"}],\"lines\":[" + rows +
                                        "],\"separators\":[],\"props\":{}}],\"customTypes\":[],\"compress\":false}");
    Data::monster = rt::create<cdb::IndexId>(root, String("monster"));
    struct Restore {
        rt::Ref<cdb::IndexId> m;
        ~Restore() { Data::monster = m; }
    } restore{oldMonster};
    g.state->tacticsTroups.emplace();
    g.state->tacticsTroups->Soldier = 2;
    g.state->tacticsTroups->Demon = 1;
    load("function main() { deployTactisTroups(6, 1, 6, 5); log(getEntities('EMob(TSoldier)').length);"
         " log(getEntities('EMob(TDemonFriend)').length); }");
    ASSERT_EQ(run(), "");
    EXPECT_EQ(text(), "2 1");
    std::string got;
    std::vector<rt::Ref<ent::z::monsters::TacticsMob>> units;
    for (auto& e : g.entities)
        if (auto u = e.cast<ent::z::monsters::TacticsMob>()) {
            units.push_back(u);
            got += (got.empty() ? "" : " ") + u->kind.name.utf8() + "@" + std::to_string(u->sprite->x) + "," + std::to_string(u->sprite->y) +
                   "->" + std::to_string(u->destination.x) + "," + std::to_string(u->destination.y);
            EXPECT_EQ(u->targetRotation, 0);
            EXPECT_FALSE(u->canBeHit());
            EXPECT_FALSE(u->canPowerHit(String("Deza")));
        }
    EXPECT_EQ(got, "TDemonFriend@6.500000,6.000000->6.500000,1.000000 TSoldier@6.500000,6.000000->6.500000,2.000000"
                   " TSoldier@6.500000,6.000000->6.500000,3.000000");
    ASSERT_EQ(units.size(), 3u);
    auto& u = *units[2];
    u.speed = 0.1;
    bool arrived = false;
    u.scriptSpecial(String("goDest"), Value(), [&] { arrived = true; });
    EXPECT_FALSE(u.isCollide);
    int n = 0;
    while (!arrived && n < 200) frame(), n++;
    EXPECT_TRUE(arrived);
    EXPECT_EQ(u.sprite->x, 6.5);
    EXPECT_EQ(u.sprite->y, 3);
    EXPECT_EQ(u.sprite->get_currentAnim().utf8(), "stand");
    for (auto& e : units) e->remove();
    const std::pair<const char*, double> facings[] = {{"l", M_PI}, {"u", -M_PI / 2}, {"d", M_PI / 2}, {"x", M_PI / 2}, {nullptr, 0}};
    for (auto& [v, a] : facings) {
        auto m = ent::z::Mob::create(String("TKnight"), 3, 3, v ? Value(String(v)) : Value());
        ASSERT_TRUE(m.cast<ent::z::monsters::TacticsMob>()) << (v ? v : "null");
        EXPECT_DOUBLE_EQ(m->targetRotation, a) << (v ? v : "null");
        m->remove();
    }
}

// scrollToPos: 0.04 tiles a sixtieth in a straight line; the first update never counts as held;
// a camera held in place ends the wait and is put on the target.
TEST_F(ScriptApiTest, ScrollArrivalsAndHolds) {
    Game& g = startGame(stateAt("Outdoors", 0));
    Scroll& s = *g.scroll;
    struct Row {
        const char* call;
        double dx;   // the target's offset from the camera
        bool hold;   // something puts the camera back every frame
        int frames;  // the frame at which the script resumed
    };
    const Row rows[] = {
        {"scrollToPos(s.x + 2.01, s.y, 1, s.z)", 2.01, false, 51},  // 50 steps of 0.04, then the last 0.01
        {"scrollToPos(s.x + 2.01, s.y, 2, s.z)", 2.01, false, 26},
        {"scrollToPos(s.x, s.y, 1, s.z)", 0, false, 1},
        {"scrollToPos(s.x + 2, s.y, 1, s.z)", 2, true, 2},
    };
    for (auto& r : rows) {
        log.clear();
        load(std::string("function main() { var s = getScroll(); ") + r.call + "; log('done'); }");
        s.follow = nullptr;
        double x0 = s.x, y0 = s.y, z0 = s.z;
        Scroll::Point want = s.centerRecal(x0 + r.dx, y0);
        EXPECT_EQ(run(), "") << r.call;
        int at = -1;
        for (int f = 1; f <= 200 && at < 0; f++) {
            frame();
            if (!log.empty()) at = f;
            else if (r.hold) s.set(x0, y0, z0);
        }
        EXPECT_EQ(at, r.frames) << r.call;
        EXPECT_NEAR(s.x, want.x, 1e-9) << r.call;
        EXPECT_NEAR(s.y, want.y, 1e-9) << r.call;
        s.set(x0, y0, z0);
        cut->dispose();
        cut = nullptr;
    }
}

// Level changes check every argument before changing anything; timeFXEnd with no effect running
// resumes at once.
TEST_F(ScriptApiTest, TravelChecksBeforeChanging) {
    Game& g = startGame(stateAt("Library", 0));
    struct Row {
        const char* call;
        const char* error;
    };
    const Row rows[] = {
        {"goto('Nowhere', 'door', 'antik')", "Missing levelEntry.Nowhere"},
        {"goto('Outdoors', 'door', 'later')", "Invalid time 'later'"},
        {"teleport('Outdoors', 'later', 'door')", "Invalid time 'later'"},
        {"teleport('Nowhere', 'antik', 'door')", "Missing levelEntry.Nowhere"},
    };
    for (auto& r : rows) {
        load(std::string("function main() { ") + r.call + "; }");
        std::string got = run();
        EXPECT_NE(got.find(r.error), std::string::npos) << r.call << ": " << got;
        EXPECT_EQ(g.state->currentTime.value_or(0), 0) << r.call;
        EXPECT_EQ(g.currentLevelId().utf8(), "Library") << r.call;
        cut->dispose();
    }
    log.clear();
    load("function main() { log(isTime('past')); timeFXEnd(); log('resumed'); }");
    EXPECT_EQ(run(), "");
    EXPECT_EQ(text(), "true resumed");
}

// callVal binds "this" to the entity's handle for the function's first part only.
TEST_F(ScriptApiTest, CallValBindsThisForTheFirstPart) {
    startGame(stateAt("Walls", 0));
    auto e = rt::create<ent::Entity>(ent::EntityKind::npc(String("Bob")), 2.5, 2.5);
    load("function who() { log(this); wait(0.1); log(this); }");
    cut->setVar(String("this"), Value(String("before")));
    cut->callVal(cut->getVar(String("a_who")), {}, [] {}, e);
    EXPECT_EQ(cut->getVar(String("this")).toString().utf8(), "before");
    for (int k = 0; k < 20; k++) frame();
    EXPECT_EQ(text(), "ScriptEntity(ENpc(Bob)) before");
    e->remove();
}

// Handles, walks, status icons and failed calls leave nothing behind once the runner is gone.
TEST_F(ScriptApiTest, NothingLeftAfterTheRunner) {
    startGame(stateAt("Walls", 0));
    auto e = rt::create<ent::Entity>(ent::EntityKind::fromValue(rt::Value(ent::EntityKind::make(ent::EntityKind::ENpc, {Value(String("Bob"))}))), 2.5, 2.5);
    // Long enough for the HUD's entry transitions to have ended.
    for (int k = 0; k < 200; k++) frame();
    // The first walk cuts and caches the character's frames: counted from the second.
    long live = 0;
    for (int n = 0; n < 4; n++) {
        if (n == 1) live = rt::Object::liveObjects();
        load("function main() { log(bob.same(bob)); bob.rot = 0.5; bob.setIcon('heart'); var s = getScroll();"
             " scrollToPos(s.x + 1, s.y); bob.moveTo(3.5, 2.5); } function bad() { bob.quest(12); }"
             " function off() { bob.setIcon(null); }");
        cut->setEnt(String("bob"), e);
        EXPECT_EQ(run(), "");
        EXPECT_NE(run("bad"), "");
        for (int k = 0; k < 80; k++) frame();
        // The icon bobbed all along; taken down, its callback ends at the next update.
        EXPECT_EQ(run("off"), "");
        cut->dispose();
        cut = nullptr;
        for (int k = 0; k < 3; k++) frame();
    }
    EXPECT_EQ(rt::Object::liveObjects(), live);
    e->remove();
}

// The world's objects and the hero: new handles per lookup, the rectangle's bounds, the hero's
// names; operations of classes not built yet name them.
TEST_F(ScriptApiTest, WorldObjectsAndHero) {
    Game& g = startGame(stateAt("Walls", 0));
    auto m1 = rt::create<ent::Entity>(ent::EntityKind::fromValue(rt::Value(ent::EntityKind::make(ent::EntityKind::EMob, {Value(String("Bat"))}))), 2.5, 2.5);
    auto m2 = rt::create<ent::Entity>(ent::EntityKind::fromValue(rt::Value(ent::EntityKind::make(ent::EntityKind::EMob, {Value(String("Bat"))}))), 4.0, 2.5);
    auto slot = rt::create<ent::Entity>(ent::EntityKind::fromValue(rt::Value(ent::EntityKind::make(ent::EntityKind::ESlot))), 3.0, 2.5);
    g.state->mainHero = String();
    load("function main() {"
         " var bats = getEntities('EMob(Bat)'); log(bats.length); log(bats[0].same(getEntities('EMob(Bat)')[0]));"
         " log(bats[0] == getEntities('EMob(Bat)')[0]); log(getEntities(null).length);"
         " log(getMonsters().length); log(getMonsters(false).length);"
         " log(getMonstersRect({x: 2.5, y: 2, width: 1.5, height: 1}).length);"
         " log(getMonstersRect({x: 2.5, y: 2, width: 1.5, height: 1}, false).length);"
         " log(global.hero); log(getHero()); global.lock = true; log(global.lock); global.lock = false; log(hasTeam('Deza')); }");
    EXPECT_EQ(run(), "");
    EXPECT_EQ(text(), "2 true false 0 3 2 2 1 Hero null true false");
    struct Row {
        const char* call;
        const char* error;
    };
    const Row rows[] = {
        {"getPowerLevel(getMonsters()[0])", "assert"},
        {"removeWorldObject('tower')", "tower not found"},
        {"startDDR(9)", "startDDR: no rhythm pattern has the index 9"},
        {"dezaDead()", "dezaDead: Deza is not in the party"},
    };
    for (auto& r : rows) {
        cut->dispose();
        load(std::string("function main() { ") + r.call + "; }");
        EXPECT_EQ(run(), std::string("extra/rtc/cut.js:1: ") + r.error) << r.call;
    }
    m1->remove();
    m2->remove();
    slot->remove();
}

}  // namespace script_api_test
