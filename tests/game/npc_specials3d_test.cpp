// The characters' staged specials on their 3D models: "getPower" and "tp" load their effect
// models, "givePower" sends the power (the bolts' sequence), lands its model and fades the glow of
// the "blob" material before it ends, a 3D effect whose model is missing still ends, and the
// circling flyer of "patrolBigThing" picks up the hero on the wing and asks the level script
// whether to carry it on.
#include <gtest/gtest.h>

#include "entity_fixture.h"
#include "sprite3d_fixture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ent/Entity.h"
#include "ent/Npc.h"
#include "ent/fx/SpriteFx.h"
#include "ent/z/Hero.h"
#include "game/Action.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h3d/Vector.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "h3d/shader/ColorAdd.h"
#include "logic/Script.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "rt/Array.h"
#include "rt/Function.h"

namespace npc_specials3d_test {

using entitytest::EntityTest;
using sprite3dtest::Sprite3dTest;

namespace {

rt::Ref<ent::Npc> npc(const char* kind, double x, double y) {
    return rt::create<ent::Npc>(rt::String(kind), rt::String(), rt::String(), x, y);
}

bool loaded(const char* model) { return Sprite3d::meshCache.count(rt::String(model)) > 0; }

}  // namespace

class NpcSpecials3d : public Sprite3dTest {
protected:
    // A frame of the game and of every model animation under the level, as a drawn frame steps
    // them: the power's model plays its own animation before it ends.
    void frameWithModels() {
        frame();
        if (Game::inst->level && Game::inst->level->root3d) stepTree(*Game::inst->level->root3d);
    }
    static void stepTree(h3d::scene::Object& o) {
        auto children = o.children;  // an animation's end may remove its object
        step(o, 1.0 / 60);
        for (auto& c : children) stepTree(*c);
    }
};

TEST_F(NpcSpecials3d, AnEffectWhoseModelIsMissingStillEnds) {
    Game& g = startGame(stateAt("Castle", 2));
    // Without a model file (the stand-in box) and without any model: the end comes at the next
    // update of the game's queue, once.
    for (const char* path : {"futur/fx/none/Model.FBX", ""}) {
        SCOPED_TRACE(path);
        auto s = rt::create<Sprite3d>(*path ? ent::fx::modelKind(path) : ent::EntityKind::withObject(ent::EntityKind::ESprite3D, nullptr));
        int ends = 0;
        Sprite::PlayOptions o;
        o.loop = false;
        o.onEnd = [&ends] { ends++; };
        s->play(rt::String(""), o);
        EXPECT_EQ(ends, 0);
        g.event->update(1);
        EXPECT_EQ(ends, 1);
        g.event->update(1);
        EXPECT_EQ(ends, 1);
        s->remove();
    }
}

TEST_F(NpcSpecials3d, PowerAndTeleportEffectsLoadTheirModelsAndEnd) {
    startGame(stateAt("Castle", 2));
    struct Row {
        const char* special;
        const char* model;
    };
    for (Row r : {Row{"getPower", "futur/fx/getPower/Model.FBX"}, Row{"tp", "futur/fx/particles/TpPart.FBX"}}) {
        SCOPED_TRACE(r.special);
        auto c = npc("Bob", 5, 5);
        int ends = 0;
        c->scriptSpecial(rt::String(r.special), rt::Value(), [&ends] { ends++; });
        EXPECT_TRUE(loaded(r.model));
        int n = 0;
        while (ends == 0 && n < 1000) frameWithModels(), n++;
        EXPECT_EQ(ends, 1);
        for (int i = 0; i < 60; i++) frameWithModels();
        EXPECT_EQ(ends, 1);
        c->remove();
    }
}

TEST_F(NpcSpecials3d, GivePowerSendsThePowerLandsItAndFadesTheGlowBeforeItEnds) {
    startGame(stateAt("Castle", 2));
    auto c = npc("Bob", 5, 5);
    auto* s3 = dynamic_cast<Sprite3d*>(c->sprite.get());
    ASSERT_TRUE(s3 && s3->obj);
    // The character's glowing material.
    auto meshes = s3->getMeshes();
    ASSERT_FALSE(meshes.empty());
    rt::Ref<h3d::mat::Material> blob = meshes[0]->material;
    blob->name = rt::String("blob");
    int ends = 0;
    c->scriptSpecial(rt::String("givePower"), rt::Value(rt::Array::of({rt::Value(9.0), rt::Value(5.0)})),
                     [&ends] { ends++; });
    EXPECT_EQ(ends, 0);  // it ends once the glow has faded, not at once
    auto* glow = blob->mainPass()->getShader<h3d::shader::ColorAdd>();
    ASSERT_TRUE(glow);
    double brightest = 0;
    bool landed = false;
    int n = 0;
    for (; ends == 0 && n < 5000; n++) {
        frameWithModels();
        brightest = std::max(brightest, glow->color->z);
        landed = landed || loaded("futur/fx/getPower/Model.FBX");
    }
    EXPECT_EQ(ends, 1);
    EXPECT_GT(n, 160);  // the bolts' countdown alone takes 160 steps
    EXPECT_TRUE(landed);
    EXPECT_GT(brightest, 0.15);
    EXPECT_NEAR(glow->color->z, 0, 0.01);
    EXPECT_NEAR(glow->color->x, 0, 0.01);
    for (int i = 0; i < 30; i++) frame();
    EXPECT_EQ(ends, 1);
    // A point that is not a pair of numbers is refused.
    EXPECT_THROW(c->scriptSpecial(rt::String("givePower"), rt::Value(1.0), nullptr), rt::Error);
    c->remove();
}

// The flyer circles around the area's corner; the hero on the wing stays where the flyer passes.
TEST_F(EntityTest, CirclingFlyerPicksUpTheHeroOnTheWingAndAsksTheLevelScript) {
    Game& g = start();
    g.state->currentTime = 2;
    g.level->root3d = rt::create<h3d::scene::Object>();
    auto& hero = dynamic_cast<ent::z::Hero&>(*g.hero);
    for (bool go : {false, true}) {
        SCOPED_TRACE(go);
        hero.onWing = true;
        hero.setLock(false);
        auto flyer = npc("Bob", 20, 20);
        auto* s3 = dynamic_cast<Sprite3d*>(flyer->sprite.get());
        ASSERT_TRUE(s3 && s3->obj);
        auto mount = rt::create<h3d::scene::Object>(s3->obj);
        mount->name = rt::String("Dummy010");
        auto script = rt::create<logic::Script>(rt::String("Flight"), rt::String("extra/script/futur/Flight.js"));
        script->load(rt::String(std::string("function onFollowBigThing(o) { log('asked'); o.go = ") +
                                (go ? "true" : "false") + "; }"));
        int asked = 0;
        script->bindSync(rt::String("log"), rt::fn([&asked](rt::Value) { asked++; }));
        rt::Ref<logic::Script> before = g.script;
        g.script = script;
        auto area = rt::create<map::Trigger>(8, 8, 4, 4, rt::Ref<rt::EnumValue>());
        flyer->scriptSpecial(rt::String("patrolBigThing"), rt::Value(area), nullptr);
        auto stepBoth = [&] {
            flyer->update(1);
            g.event->update(1);
        };
        // The hero waits where the flyer passes, a little above it.
        auto meet = [&] {
            hero.sprite->set_x(flyer->sprite->x);
            hero.sprite->set_y(flyer->sprite->y);
            hero.sprite->set_z(3);
        };
        hero.sprite->set_x(60), hero.sprite->set_y(60);
        stepBoth();  // the flyer takes its place on the circle, far from the hero
        EXPECT_EQ(asked, 0);
        meet();
        stepBoth();
        EXPECT_EQ(asked, 1);
        if (!go) {
            // Let go: the camera is the hero's again, the hero sinks below 1.5 and is freed, and is
            // not taken again before it has left the pick-up box.
            EXPECT_EQ(g.scroll->follow.get(), g.hero.get());
            EXPECT_TRUE(hero.isLocked());
            int n = 0;
            while (hero.isLocked() && n < 200) stepBoth(), n++;
            EXPECT_NEAR(n, (3 - 1.5) / 0.03, 2);
            EXPECT_LT(hero.sprite->get_z(), 1.5);
            for (int i = 0; i < 5; i++) meet(), stepBoth();
            EXPECT_EQ(asked, 1);
            hero.sprite->set_x(flyer->sprite->x + 30);
            stepBoth();
            meet();
            stepBoth();
            EXPECT_EQ(asked, 2);
            n = 0;
            while (hero.isLocked() && n < 200) stepBoth(), n++;  // let go once more
        } else {
            // Carried: the camera follows the flyer's target, the hero is pulled onto the mount,
            // which it trails by less than a tile as the flyer circles on.
            EXPECT_NE(g.scroll->follow.get(), g.hero.get());
            EXPECT_TRUE(g.scroll->follow);
            for (int i = 0; i < 300; i++) stepBoth();
            EXPECT_TRUE(hero.isLocked());
            auto at = mount->localToGlobal();
            EXPECT_LT(std::hypot(hero.sprite->x - at->x, hero.sprite->y - at->y), 1.0);
            EXPECT_NEAR(hero.sprite->get_z(), 3.5, 0.05);
            EXPECT_EQ(asked, 1);
        }
        g.script = before;
        script->dispose();
        flyer->remove();
    }
    hero.onWing = false;
    hero.setLock(false);
    g.state->currentTime = 0;
}

}  // namespace npc_specials3d_test
