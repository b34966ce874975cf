// The rules service's staged moments. The 2D item reception: the icon rising out of white with
// sparkles, then fading upwards. In the 3D era, with the sample models: the level-up's glow,
// pose and effect model before the gains window; the item reception's turning item (its own model,
// or the icon extruded when it has none) in its glow with particles while the camera comes close,
// then everything gone and the camera back; the speech box's camera approach to its speaker.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "ent/Entity.h"
#include "ent/HeroApi.h"
#include "ent/z/Hero.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/Scroll.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/SpriteBatch.h"
#include "h3d/Vector.h"
#include "h3d/parts/Particles.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "logic/Logic.h"
#include "hud_fixture.h"
#include "hxd/Res.h"
#include "hxd/fs/MultiFileSystem.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "rt/Bytes.h"
#include "rt/Reflect.h"
#include "sprite3d_fixture.h"
#include "ui/Dialog.h"
#include "ui/LevelUp.h"
#include "ui/UI.h"

namespace rules_shows_test {

using rt::String;
using rt::Value;

class RulesShows3d : public sprite3dtest::Sprite3dTest {
protected:
    Game* g = nullptr;
    void start3d() { g = &startGame(stateAt("Castle", 2)); }
    // A frame of the game, the models' animations stepped as a drawn frame would.
    void frame3d() {
        frame(1.0);
        std::vector<rt::Ref<h3d::scene::Object>> all(g->level->root3d->children);
        for (auto& o : all) step(*o, 1.0 / 60);
    }
    // The objects under the level's 3D root that pass the test.
    template <class F>
    int count(F f) {
        int n = 0;
        for (auto& o : g->level->root3d->children)
            if (f(*o)) n++;
        return n;
    }
};

TEST_F(RulesShows3d, LevelUpGlowsPosesAndOpensTheGainsAtTheModelsEnd) {
    start3d();
    std::string db = R"({"sheets":[{"name":"stats","columns":[],"lines":[
        {"npc":"Hero","levelUp":[{"startLevel":1,"attackBase":10,"attackIncr":2.5,"defenseBase":10,"defenseIncr":1.5,"lifeBase":30,"lifeIncr":4}]}]}
      ],"customTypes":[],"compress":false})";
    Data::stats = rt::create<cdb::Index>(cdb::Parser::parseUtf8(db), String("stats"));
    auto* hero = dynamic_cast<ent::z::Hero*>(g->hero.get());
    ASSERT_TRUE(hero);
    auto* model = dynamic_cast<Sprite3d*>(hero->sprite.get());
    ASSERT_TRUE(model);
    size_t before = g->level->root3d->children.size();
    HeroLevel& lv = *g->state->level;
    lv = HeroLevel{10, 10, 1, 30, 0};
    g->logic->giveXP(String("Hero"), lv, 30);
    EXPECT_EQ(lv.level, 2);
    EXPECT_TRUE(g->heroApi->isLocked());
    EXPECT_EQ(model->get_currentAnim().utf8(), "levelup");
    EXPECT_DOUBLE_EQ(hero->targetRotation, M_PI / 2);
    // The effect model stands at the hero, additive except its "dirt" parts.
    ASSERT_EQ(g->level->root3d->children.size(), before + 1);
    // The glow rises by 0.1 a step to 0.7, then falls; at 0 the sprite's own colour add is back.
    auto glow = model->get_colorAdd();
    ASSERT_TRUE(glow);
    frame3d();
    EXPECT_NEAR(glow->x, 0.1, 1e-9);
    EXPECT_EQ(glow->w, 1);
    for (int i = 0; i < 6; i++) frame3d();
    EXPECT_NEAR(glow->x, 0.7, 1e-9);
    frame3d();
    EXPECT_NEAR(glow->x, 0.6, 1e-9);
    for (int i = 0; i < 7; i++) frame3d();
    EXPECT_FALSE(model->get_colorAdd());
    // The gains window waits for the model's animation.
    EXPECT_TRUE(g->ui->windows.empty());
    int n = 0;
    for (; n < 600 && g->ui->windows.empty(); n++) frame3d();
    ASSERT_EQ(g->ui->windows.size(), 1u) << n;
    auto* w = dynamic_cast<ui::LevelUp*>(g->ui->windows[0].get());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->att + w->def + w->life, lv.attack - 10 + lv.defense - 10 + lv.life - 30);
    for (int i = 0; i < 600 && !w->waiting; i++) frame3d();
    g->keys->down.confirm = true;
    g->event->update(1);
    g->keys->down.confirm = false;
    EXPECT_TRUE(g->ui->windows.empty());
    EXPECT_FALSE(g->heroApi->isLocked());
    EXPECT_EQ(g->level->root3d->children.size(), before);  // the effect model went
}

TEST_F(RulesShows3d, ReceivedItemTurnsInItsGlowWhileTheCameraComesClose) {
    start3d();
    State::services.itemRow = [](const String& id) -> Value {
        auto a = rt::create<rt::Anon>();
        for (const char* f : {"id", "name"}) a->set(String(f), Value(id));
        a->set(String("prefix"), Value(String("")));
        a->set(String("desc"), Value(String("d")));
        return Value(a);
    };
    // "Lamp" has a model folder of its own; "Star" has none and shows its icon as a solid.
    files->files["futur/objects/lamp/Model.FBX"] = files->files.at("futur/fx/levelUp/Model.FBX");
    Scroll& cam = *g->scroll;
    double distance = cam.cameraDistance;
    for (const char* item : {"Star", "Lamp"}) {
        SCOPED_TRACE(item);
        int got = 0;
        size_t before = g->level->root3d->children.size();
        g->logic->getItem(String(item), [&] { got++; }, false);
        EXPECT_TRUE(g->heroApi->isLocked());
        rt::Ref<ent::Entity> shown;
        for (int i = 0; i < 400 && !shown; i++) {
            frame3d();
            for (auto& e : g->entities)
                if (e->kind.tag == ent::EntityKind::EObject || e->kind.tag == ent::EntityKind::ESprite3D) shown = e;
        }
        ASSERT_TRUE(shown);
        EXPECT_DOUBLE_EQ(cam.cameraDistance, 0.85);
        auto* s = dynamic_cast<Sprite3d*>(shown->sprite.get());
        ASSERT_TRUE(s && s->obj);
        if (std::string(item) == "Star") {
            auto m = s->obj->getObjectByName(String("ITEM"));
            ASSERT_TRUE(m && m->asMesh());
            EXPECT_DOUBLE_EQ(m->scaleZ, 1.2);
        } else {
            EXPECT_EQ(s->modelPath.utf8(), "futur/objects/lamp/Model.FBX");
        }
        EXPECT_NEAR(s->get_z() - g->hero->sprite->get_z(), 2, 1e-9);
        double r0 = shown->get_rotation();
        for (int i = 0; i < 10; i++) frame3d();
        EXPECT_NEAR(shown->get_rotation() - r0, 0.5, 1e-6);
        EXPECT_LT(cam.cameraDY, -2);  // on its way to -5
        // The glow and a particle system stand beside it.
        EXPECT_EQ(count([](h3d::scene::Object& o) { return dynamic_cast<h3d::parts::Particles*>(&o) != nullptr; }), 1);
        EXPECT_GE(g->level->root3d->children.size(), before + 3);
        for (int i = 0; i < 400 && !got; i++) frame3d();
        EXPECT_EQ(got, 1);
        EXPECT_FALSE(g->heroApi->isLocked());
        EXPECT_TRUE(shown->sprite->isRemoved());
        for (int i = 0; i < 120; i++) frame3d();
        EXPECT_DOUBLE_EQ(cam.cameraDistance, distance);
        EXPECT_EQ(cam.cameraDY, 0);
        EXPECT_EQ(g->level->root3d->children.size(), before);  // glow and particles gone
    }
}

// The camera goes to the speaker while the box hides, closes in to 0.8, and only then the box
// shows and types from its first character; once the box has closed it follows the hero again
// and its lag eases back to 0.8. With noFollow the box shows at once and the camera stays.
TEST_F(RulesShows3d, SpeechBoxApproachesTheSpeakerAndReturns) {
    start3d();
    Scroll& cam = *g->scroll;
    ASSERT_EQ(cam.follow, g->hero);
    ASSERT_EQ(cam.cameraDistance, 1);
    Sprite& hero = *g->hero->sprite;
    auto speaker = rt::create<ent::Entity>(ent::EntityKind::withObject(ent::EntityKind::ESprite3D, nullptr), hero.x + 3, hero.y);
    int ended = 0;
    auto box = rt::create<ui::Dialog>(String("Hello there"), [&] { ended++; }, speaker);
    EXPECT_EQ(cam.follow, speaker);
    EXPECT_DOUBLE_EQ(cam.followLag, 0.95);
    EXPECT_FALSE(box->cont->visible);
    EXPECT_TRUE(box->pageText.isNull() || box->pageText.empty());
    int n = 0;
    for (; n < 300 && !box->cont->visible; n++) {
        frame(1.0);
        box->update(1);
    }
    EXPECT_TRUE(box->cont->visible);
    EXPECT_LT(n, 300);
    EXPECT_GT(n, 10);
    EXPECT_EQ(cam.cameraDistance, 0.8);
    EXPECT_EQ(cam.curDist, 0.8);
    EXPECT_EQ(box->pageText.utf8(), "Hello there");
    EXPECT_GE(box->pos, 0);
    EXPECT_LT(box->pos, 2);  // typed from its start
    // While the box is open the camera stays on the speaker.
    for (int i = 0; i < 30; i++) frame(1.0);
    EXPECT_EQ(cam.follow, speaker);
    box->remove();
    EXPECT_EQ(ended, 1);
    frame(1.0);
    EXPECT_EQ(cam.follow, g->hero);
    EXPECT_EQ(cam.cameraDistance, 1);
    for (int i = 0; i < 600 && cam.followLag != 0.8; i++) frame(1.0);
    EXPECT_EQ(cam.followLag, 0.8);
    // noFollow: shown at once, the camera left alone.
    ui::DialogOptions o;
    o.noFollow = true;
    auto still = rt::create<ui::Dialog>(String("Hi"), nullptr, speaker, o);
    EXPECT_TRUE(still->cont->visible);
    EXPECT_EQ(cam.follow, g->hero);
    still->remove();
    speaker->remove();
}

class RulesShows2d : public gametest::GameTest {};

// The icon shows half a tile low, white and clear, and rises into place as the white fades (the
// colour add goes after 13 steps of 0.08); sparkles burst from it while it shows and fade away; at
// the end it rises and fades out, and the hero gets its lock back.
TEST_F(RulesShows2d, ReceivedItemRisesOutOfWhiteWithSparkles) {
    Game& g = startGame(stateAt("Outdoors", 0));
    auto files = rt::create<sprite3dtest::ContentFs>();
    files->files["present/fx/getItem.png"] = rt::Bytes::of(gametest::flatPng(16, 16, 0xFFF0A0));
    auto pack = hxd::Res::get_loader()->fs;
    hxd::Res::get_loader()->dispose();
    hxd::Res::set_loader(rt::create<hxd::res::Loader>(rt::Ref<hxd::fs::FileSystem>(
        rt::create<hxd::fs::MultiFileSystem>(std::vector<rt::Ref<hxd::fs::FileSystem>>{files, pack}))));
    State::services.itemRow = [](const String& id) -> Value {
        auto a = rt::create<rt::Anon>();
        for (const char* f : {"id", "name", "prefix", "desc"}) a->set(String(f), Value(id));
        return Value(a);
    };
    std::set<ent::Entity*> before;
    for (auto& e : g.entities) before.insert(e.get());
    int got = 0;
    g.logic->getItem(String("Star"), [&] { got++; }, false);
    rt::Ref<ent::Entity> shown;
    for (int i = 0; i < 300 && !shown; i++) {
        frame(1.0);
        for (auto& e : g.entities)
            if (!before.count(e.get()) && e->kind.tag == ent::EntityKind::ESprite) shown = e;
    }
    ASSERT_TRUE(shown);
    Sprite& s = *shown->sprite;
    Sprite& hero = *g.hero->sprite;
    // Made in this frame's update: white, clear, half a tile low.
    auto white = s.get_colorAdd();
    ASSERT_TRUE(white);
    EXPECT_DOUBLE_EQ(white->x, 1);
    EXPECT_EQ(s.get_alpha(), 0);
    EXPECT_NEAR(s.y - hero.y, 0.5, 1e-9);
    EXPECT_TRUE(s.get_isLevelOver());
    // The sparkles: a batch on the hero's layer with its first one out.
    h2d::SpriteBatch* batch = nullptr;
    for (auto& c : g.level->root2d->children)
        if (auto* b = dynamic_cast<h2d::SpriteBatch*>(c.get())) batch = b;
    ASSERT_TRUE(batch);
    EXPECT_TRUE(batch->first);
    frame(1.0);
    EXPECT_NEAR(s.get_alpha(), 0.1, 1e-6);
    EXPECT_NEAR(s.y - hero.y, 0.5 * 0.7, 1e-9);
    for (int i = 0; i < 11; i++) frame(1.0);
    EXPECT_NEAR(s.get_colorAdd()->x, 1 - 11 * 0.08, 1e-9);
    frame(1.0);
    frame(1.0);
    EXPECT_FALSE(s.get_colorAdd());
    EXPECT_DOUBLE_EQ(s.get_alpha(), 1);
    EXPECT_NEAR(s.y, hero.y, 0.01);
    for (int i = 0; i < 300 && !got; i++) frame(1.0);
    EXPECT_EQ(got, 1);
    EXPECT_FALSE(dynamic_cast<ent::z::Hero&>(*g.hero).moveLock);
    for (int i = 0; i < 120; i++) frame(1.0);
    EXPECT_TRUE(s.isRemoved());
    EXPECT_FALSE(batch->first);  // every sparkle faded
}

}  // namespace rules_shows_test
