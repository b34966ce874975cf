// The entity handle's hooks (death and action), boxes and sight, thoughts, riddles, status icons
// and names, run from scripts in a headless game.
#include <gtest/gtest.h>

#include "script_cut.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ent/Actionable.h"
#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "ent/z/Hero.h"
#include "ent/MonsterSlot.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game_fixture.h"
#include "h2d/col/Bounds.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "logic/ScriptEntity.h"
#include "h3d/Camera.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/Scene.h"
#include "map/ZLevel3d.h"
#include "map/fx/DeformShader.h"
#include "map/fx/Env.h"
#include "rt/Error.h"
#include "rt/Map.h"
#include "rt/rt.h"
#include "ui/Dialog.h"
#include "ui/UI.h"

namespace script_handle_test {

using rt::String;
using rt::Value;

class ScriptHandleTest : public gametest::GameTest, protected script_cut::Cut {
protected:
    using script_cut::Cut::text;  // the log, not the game fixture's text helper

    void TearDown() override {
        drop();
        GameTest::TearDown();
    }
    void load(const std::string& src) {
        restart(src);
    }
    static ent::z::Hero& heroOf(Game& g) { return dynamic_cast<ent::z::Hero&>(*g.hero); }
};

// onDie runs the script's function with "this" bound and the death's completion at its end; a
// monster's death while the hero lies dead runs nothing; the action hook is what a_action and the
// hero run; the parts a handle lacks fail as null accesses.
TEST_F(ScriptHandleTest, DeathAndActionHooks) {
    Game& g = startGame(stateAt("Walls", 0));
    auto bat = rt::create<ent::FighterBase>(ent::EntityKind::mob(String("Bat")), 2.5, 2.5);
    auto lever = rt::create<ent::Actionable>(ent::EntityKind::active(String("Lever")), 3.5, 2.5);
    lever->id = String("lever");
    auto plain = rt::create<ent::Entity>(ent::EntityKind::mob(String("Bat2")), 4.5, 2.5);
    load("function main() {"
         " bat.onDie = function() { log('died ' + this.kind); wait(1); log('after'); };"
         " lever.action = function() { log('pulled ' + this.id); };"
         " lever.value = 7; log(lever.id + ' ' + lever.value);"
         " log(lever.action()); log(bat.action()); }"
         "function clear() { lever.action = null; log(lever.action()); }");
    cut->setEnt(String("bat"), bat);
    cut->setEnt(String("lever"), lever);
    EXPECT_EQ(run(), "");
    EXPECT_EQ(text(), "lever 7 pulled lever true false");
    // The hero's own action goes through the same hook.
    log.clear();
    bool ended = false;
    EXPECT_TRUE(lever->heroAction(nullptr, [&] { ended = true; }));
    EXPECT_EQ(text(), "pulled lever");
    EXPECT_TRUE(ended);

    // The death: the function runs as the rules service's event, the completion after its wait.
    ASSERT_TRUE(bool(bat->onDieEvent));
    log.clear();
    int completions = 0;
    bat->onDieEvent([&] { completions++; });
    EXPECT_EQ(text(), "died EMob(Bat)");
    EXPECT_EQ(g.logic->event.as<logic::Script>(), cut);
    EXPECT_EQ(completions, 0);
    for (int i = 0; i < 70 && !completions; i++) frame();
    EXPECT_EQ(text(), "died EMob(Bat) after");
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(g.logic->event.isNull());
    // While the hero is dead another object's death runs neither the function nor the completion.
    log.clear();
    auto& hero = heroOf(g);
    hero.state.kind = ent::z::HeroState::Dead;
    bat->onDieEvent([&] { completions++; });
    hero.state.kind = ent::z::HeroState::Stand;
    EXPECT_EQ(text(), "");
    EXPECT_EQ(completions, 1);

    // A null action clears the hook.
    EXPECT_EQ(run("clear"), "");
    EXPECT_EQ(text(), "false");
    EXPECT_FALSE(bool(lever->script));

    // What each object lacks.
    struct Row {
        const char* code;
        const char* error;
    };
    const Row rows[] = {
        {"rock.onDie = function() {};", "Null access"},
        {"log(rock.onDie);", "Null access"},
        {"log(rock.id);", "Null access"},
        {"rock.value = 1;", "Null access"},
        {"rock.action = function() {};", "Null access"},
        {"log(bat.value);", "Null access"},
        {"log(rock.weapon);", "Null access"},  // a 2D sprite
    };
    for (auto& r : rows) {
        load(std::string("function main() { ") + r.code + " }");
        cut->setEnt(String("rock"), plain);
        cut->setEnt(String("bat"), bat);
        EXPECT_EQ(run(), std::string("extra/rtc/cut.js:1: ") + r.error) << r.code;
    }
    bat->remove();
    lever->remove();
    plain->remove();
}

// The boxes, the nearest free place and the line of sight.
TEST_F(ScriptHandleTest, BoxesAndSight) {
    startGame(stateAt("Walls", 0));
    auto e = rt::create<ent::Entity>(ent::EntityKind::npc(String("Bob")), 2.5, 2.5);
    struct Row {
        const char* code;
        const char* logged;
    };
    // The room is walled all round, with a block over cells (4..5, 3..4). box() gives the sizes
    // of the collision and hit boxes and how far the hit box moved from where the row began.
    const Row rows[] = {
        {"bob.setBounds(0.5, 0.25); log(box());", "0.5x0.25 0.5x0.25 +0.15,0.55"},
        {"bob.setBounds(0.5, 0.25, 1, 2); log(box());", "0.5x0.25 1x2 +-0.1,-1.2"},
        {"bob.moveHit(0.5, -1); bob.moveBounds(1, 0); log(box());", "0.8x0.8 0.8x0.8 +0.5,-1"},
        {"log(bob.canView(3.5, 2.5)); log(bob.canView(6.5, 3.5)); log(bob.canView(3.5, 2.5, 5));", "true false false"},
        {"bob.x = 0.5; bob.y = 0.5; bob.recalNearest(); log(bob.x > 0.5 || bob.y > 0.5);", "true"},
        {"bob.under(); log(bob.intoScreen());", "true"},
        {"bob.expr('happy', 'smile'); log(bob.isRemoved());", "false"},  // 2D sprites have no face
    };
    auto fmt = [](double v) { return rt::Value(std::round(v * 1000) / 1000).toString().utf8(); };
    for (auto& r : rows) {
        e->sprite->set_x(2.5);
        e->sprite->set_y(2.5);
        e->sprite->set_z(0);
        e->initBounds(0.8, 0.8, 0.8, 0.8);
        double hx0 = e->hitBounds->xMin, hy0 = e->hitBounds->yMin;
        load(std::string("function main() { ") + r.code + " }");
        cut->setEnt(String("bob"), e);
        cut->bindSync(String("box"), rt::fn([&, hx0, hy0]() {
            auto& c = *e->collideBounds;
            auto& h = *e->hitBounds;
            std::string t = fmt(c.xMax - c.xMin) + "x" + fmt(c.yMax - c.yMin) + " " + fmt(h.xMax - h.xMin) + "x" +
                            fmt(h.yMax - h.yMin) + " +" + fmt(h.xMin - hx0) + "," + fmt(h.yMin - hy0);
            return rt::String(t.c_str());
        }));
        EXPECT_EQ(run(), "") << r.code;
        EXPECT_EQ(text(), r.logged) << r.code;
    }
    e->remove();
}

// The level's path between two points: the cells after the start, or an empty list.
TEST_F(ScriptHandleTest, PathsBetweenCells) {
    startGame(stateAt("Walls", 0));
    struct Row {
        const char* args;
        const char* cells;
    };
    // The room is walled all round, with a block over cells (4..5, 3..4).
    const Row rows[] = {
        {"2.5, 2.5, 2.9, 5.1", "2,3 2,4 2,5"},
        {"2, 2, 2, 2", ""},
        {"2, 2, 0, 0", ""},  // into the wall
    };
    for (auto& r : rows) {
        load(std::string("function main() { var p = getPath(") + r.args +
             "); var t = []; for (c in p) t.push(c.x + ',' + c.y); log(p.length + ':' + t.join(' ')); }");
        EXPECT_EQ(run(), "") << r.args;
        std::string cells = r.cells;
        size_t n = cells.empty() ? 0 : std::count(cells.begin(), cells.end(), ' ') + 1;
        EXPECT_EQ(text(), std::to_string(n) + ":" + cells) << r.args;
    }
}

// The 3D camera: following a named object and its target, and the clip planes and level bend;
// a model's weapon.
TEST_F(ScriptHandleTest, Scene3dCameraAndModels) {
    Game& g = startGame(stateAt("Castle", 2));
    auto* s3 = dynamic_cast<h3d::scene::Scene*>(g.s3d.get());
    ASSERT_TRUE(s3 && s3->camera);
    auto* level = dynamic_cast<map::ZLevel3d*>(g.level.get());
    ASSERT_TRUE(level && level->deform);
    for (const char* n : {"Cam", "Cam.Target", "Solo", "Lost.Target"}) {
        auto o = rt::create<h3d::scene::Object>(rt::Ref<h3d::scene::Object>(s3));
        o->name = String(n);
    }
    struct Row {
        const char* code;
        const char* error;   // "": none
        const char* follow;  // the followed object's name, or "none"
    };
    const Row rows[] = {
        {"setCameraFollow('Cam');", "", "Cam"},
        {"setCameraFollow('Solo');", "Camera not found Solo.Target", "Cam"},
        {"setCameraFollow('Lost');", "Camera not found Lost", "Cam"},
        {"setCameraFollow(null);", "", "none"},
    };
    for (auto& r : rows) {
        load(std::string("function main() { ") + r.code + " }");
        std::string err = run();
        EXPECT_EQ(err, *r.error ? std::string("extra/rtc/cut.js:1: ") + r.error : "") << r.code;
        auto& f = s3->camera->follow;
        EXPECT_EQ(f ? f->pos->name.utf8() : "none", r.follow) << r.code;
        if (f) { EXPECT_EQ(f->target->name.utf8(), "Cam.Target"); }
    }
    level->deform->set_glitch(true);
    level->deform->constModified = false;
    double far0 = s3->camera->zFar;
    load("function main() { setCameraProps({zNear: 0.5}); setCameraProps({deform: 0.01, zFar: null}); }");
    EXPECT_EQ(run(), "");
    EXPECT_EQ(s3->camera->zNear, 0.5);
    EXPECT_EQ(s3->camera->zFar, far0);
    EXPECT_DOUBLE_EQ(level->deform->amount, 0.01);
    EXPECT_FALSE(level->deform->glitch);
    EXPECT_TRUE(level->deform->constModified);

    auto bob = rt::create<ent::Entity>(ent::EntityKind::npc(String("Bob")), 2.5, 2.5);
    load("function main() { bob.weapon = false; log(bob.weapon); bob.weapon = true; log(bob.weapon); bob.expr('happy', 'smile'); }");
    cut->setEnt(String("bob"), bob);
    EXPECT_EQ(run(), "");
    EXPECT_EQ(text(), "false true");
    bob->remove();
}

// Thoughts darken the scene and wait for the speech box; riddles name a missing row; icons replace
// one another and bob above the object; names come from the character sheet.
TEST_F(ScriptHandleTest, ThoughtsIconsAndNames) {
    Game& g = startGame(stateAt("Walls", 0));
    auto deza = rt::create<ent::Entity>(ent::EntityKind::npc(String("Deza")), 2.5, 2.5);
    auto bob = rt::create<ent::Entity>(ent::EntityKind::npc(String("Bob")), 3.5, 2.5);
    auto rock = rt::create<ent::Entity>(ent::EntityKind::mob(String("Bat2")), 4.5, 2.5);
    auto bind = [&] {
        cut->setEnt(String("deza"), deza);
        cut->setEnt(String("bob"), bob);
        cut->setEnt(String("rock"), rock);
    };

    // A thought: the box opens after half a second of darkening and the script waits for it.
    g.env->brightness = 0;
    load("function main() { deza.think('Hmm'); log('done'); }");
    bind();
    EXPECT_EQ(run(), "");
    for (int i = 0; i < 29; i++) frame();
    EXPECT_TRUE(g.ui->windows.empty());
    EXPECT_LT(g.env->brightness, -0.1);
    for (int i = 0; i < 3; i++) frame();
    ASSERT_FALSE(g.ui->windows.empty());
    auto* box = dynamic_cast<ui::Dialog*>(g.ui->windows.back().get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(text(), "");
    box->skipTouched = true;
    for (int i = 0; i < 120 && text().empty(); i++) frame();
    EXPECT_EQ(text(), "done");

    // Icons: a second replaces the first, null removes it; the icon bobs above its owner.
    load("function main() { bob.setIcon('heart'); }"
         "function again() { bob.setIcon('heart', 1); }"
         "function off() { bob.setIcon(null); bob.setIcon(null); }");
    bind();
    auto handle = cut->getVar(String("bob")).as<logic::ScriptEntity>();
    ASSERT_TRUE(bool(handle));
    EXPECT_EQ(run(), "");
    rt::Ref<Sprite> first = handle->icon;
    ASSERT_TRUE(bool(first));
    EXPECT_EQ(run("again"), "");
    EXPECT_TRUE(first->isRemoved());
    ASSERT_TRUE(bool(handle->icon));
    EXPECT_NE(handle->icon, first);
    double lowest = 0;
    for (int i = 0; i < 30; i++) {
        frame();
        lowest = std::min(lowest, handle->icon->y);
        EXPECT_LE(handle->icon->y, 0.0);
        EXPECT_GE(handle->icon->y, -0.15);
    }
    EXPECT_LT(lowest, -0.1);
    rt::Ref<Sprite> second = handle->icon;
    EXPECT_EQ(run("off"), "");
    EXPECT_FALSE(bool(handle->icon));
    EXPECT_TRUE(second->isRemoved());

    // Names: the row's, or for Deza in her second form the name the player chose for that form.
    struct Row {
        const char* who;
        int heroFlags;
        const char* key;
        const char* name;  // null: no entry
        bool secondName = true;
    };
    const Row rows[] = {
        {"bob", 0, "Bob", "Bob"},
        {"deza", 0, "Deza", "Deza"},
        {"deza", 32, "Deza", "Zed"},
        {"deza", 32, "Deza", "Deza", false},  // no name chosen for the second form
        {"rock", 0, "Bat2", nullptr},
    };
    for (auto& r : rows) {
        g.state->playerCharNames = rt::Ref<rt::StringMap>(new rt::StringMap());
        if (r.secondName) g.state->playerCharNames->set(String("Deza2"), Value(String("Zed")));
        g.state->heroFlags = r.heroFlags;
        load(std::string("function main() { ") + r.who + ".unlockName(); }");
        bind();
        EXPECT_EQ(run(), "") << r.who;
        if (r.name)
            EXPECT_EQ(g.state->playerCharNames->get(String(r.key)).toString().utf8(), r.name) << r.who;
        else
            EXPECT_FALSE(g.state->playerCharNames->has(String(r.key))) << r.who;
    }

    // Failures: an unknown riddle, a missing icon sheet, an unknown character.
    struct Fail {
        const char* code;
        const char* error;
    };
    auto ghost = rt::create<ent::Entity>(ent::EntityKind::npc(String("Bob")), 5.5, 2.5);
    ghost->kind = ent::EntityKind::npc(String("Nobody"));
    const Fail fails[] = {
        {"log(deza.enigma('sphinx'));", "Missing enigma.sphinx"},
        {"log(deza.enigma(null));", "Null access"},
        {"ghost.unlockName();", "Null access"},
    };
    for (auto& f : fails) {
        load(std::string("function main() { ") + f.code + " }");
        bind();
        cut->setEnt(String("ghost"), ghost);
        EXPECT_EQ(run(), std::string("extra/rtc/cut.js:1: ") + f.error) << f.code;
    }
    deza->remove();
    bob->remove();
    rock->remove();
    ghost->remove();
}

}  // namespace script_handle_test

namespace script_handle_test {

// Spawn points: add on one that has spawned retargets the handle to the monster; a rectangle's
// scan with wake visits the monsters the slots create in the same call. Waits on the object's own
// queue stop with the object, waits on the game's queue run on.
TEST_F(ScriptHandleTest, SpawnPointsAndQueues) {
    Game& g = startGame(stateAt("Walls", 0));
    auto slot = rt::create<ent::MonsterSlot>(String("Bat"), String("bat1"), Value(), 3.0, 2.5);
    auto cid = rt::create<ent::Entity>(ent::EntityKind::npc(String("Bob")), 7.5, 5.5);
    slot->wakeup(true);
    ASSERT_TRUE(slot->monster);
    load("function main() { s.add(); log(s.kind); e.add(); log(e.kind); }");
    cut->setEnt(String("s"), slot);
    cut->setEnt(String("e"), cid);
    EXPECT_EQ(run(), "");
    EXPECT_EQ(text(), "EMob(Bat) ENpc(Bob)");
    cid->remove();
    // A sleeping slot inside the rectangle: with wake, its new monster is found by the same scan.
    auto sleeping = rt::create<ent::MonsterSlot>(String("Bat"), String("bat3"), Value(), 3.0, 5.5);
    ASSERT_FALSE(sleeping->monster);
    load("function main() { var r = {x: 2.5, y: 5, width: 1, height: 1}; log(getMonstersRect(r, false).length);"
         " var m = getMonstersRect(r, false, true); log(m.length); log(m.length > 0 ? m[0].kind : '-');"
         " log(getMonstersRect(r, true, true).length); }");
    EXPECT_EQ(run(), "");
    EXPECT_EQ(text(), "0 1 EMob(Bat) 2");
    EXPECT_TRUE(sleeping->monster);

    // Two walkers removed half-way: the own-queue walk never ends, the game-queue slide does.
    auto ann = rt::create<ent::Entity>(ent::EntityKind::npc(String("Deza")), 2.5, 4.5);
    auto bob = rt::create<ent::Entity>(ent::EntityKind::npc(String("Bob")), 2.5, 5.5);
    load("function walk() { ann.moveTo(7.5, 4.5); log('walked'); } function slide() { bob.moveXY(3, 0); log('slid'); }");
    cut->setEnt(String("ann"), ann);
    cut->setEnt(String("bob"), bob);
    EXPECT_EQ(run("walk"), "");
    EXPECT_EQ(run("slide"), "");
    for (int f = 0; f < 5; f++) frame();
    double annX = ann->sprite->x;
    EXPECT_GT(annX, 2.5);
    ann->remove();
    bob->remove();
    for (int f = 0; f < 200; f++) frame();
    EXPECT_EQ(text(), "slid");
    EXPECT_EQ(ann->sprite->x, annX);
    EXPECT_EQ(bob->sprite->x, 5.5);
    for (auto& e : std::vector<rt::Ref<ent::Entity>>(g.entities))
        if (dynamic_cast<ent::MonsterSlot*>(e.get()) || e->kind.tag == ent::EntityKind::EMob) e->remove();
}

}  // namespace script_handle_test
