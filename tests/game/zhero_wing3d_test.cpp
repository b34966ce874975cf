// The top-down hero's wing in the third era: the take-off puts the flying model in place of the
// hero's model and rises to hover; the landing ends the flight, descends and gives the hero's
// model back after "wing_end". With the fixture's stand-in box and with the sample models.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "ent/z/Hero.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game_fixture.h"
#include "h3d/Matrix.h"
#include "h3d/anim/Animation.h"
#include "h3d/mat/Material.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "sprite3d_fixture.h"

namespace zhero_wing3d_test {

namespace {

// Takes off, then lands: the landing descends to the ground, then the hero's own model plays
// "wing_end"; the hero stays locked until it has played, and only then stands again and the
// landing's end is called (once).
void takeOffAndLand(Game& g, const std::function<void()>& step) {
    auto* h = dynamic_cast<ent::z::Hero*>(g.hero.get());
    ASSERT_TRUE(h);
    rt::String heroModel = dynamic_cast<Sprite3d*>(h->sprite.get())->modelPath;
    h->wingTakeoff(true);
    for (int i = 0; i < 400 && h->scriptLock; i++) step();
    for (int i = 0; i < 60; i++) step();
    rt::Ref<Sprite> wings = h->sprite;
    int ended = 0;
    h->wingLand([&ended] { ended++; });
    int n = 0;
    while (n < 200 && h->sprite == wings) step(), n++;
    EXPECT_NEAR(n, (1.5 - 0.45) / 0.04, 3);  // the descent at 0.04 a frame to 0.45
    auto* back = dynamic_cast<Sprite3d*>(h->sprite.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->modelPath, heroModel);
    EXPECT_EQ(back->get_currentAnim(), rt::String("wing_end"));
    EXPECT_FALSE(back->enableWeapon);
    EXPECT_EQ(back->get_z(), 0);
    EXPECT_TRUE(h->scriptLock);
    EXPECT_EQ(ended, 0);
    // "wing_end" plays out under the lock, whatever the hero's own step would play.
    for (n = 0; n < 600 && !ended; n++) {
        ASSERT_EQ(h->sprite->get_currentAnim(), rt::String("wing_end")) << "frame " << n;
        step();
    }
    EXPECT_EQ(ended, 1);
    EXPECT_LT(n, 600);
    EXPECT_FALSE(h->scriptLock);
    EXPECT_EQ(h->state.kind, ent::z::HeroState::Stand);
    EXPECT_EQ(h->sprite.get(), back);
    for (int i = 0; i < 30; i++) step();
    EXPECT_EQ(ended, 1);
    EXPECT_NE(h->sprite->get_currentAnim(), rt::String("wing_end"));  // the hero's step plays again
}

}  // namespace

class ZHeroWing3d : public gametest::GameTest {};

TEST_F(ZHeroWing3d, TheFlyingModelComesAndGoes) {
    Game& g = startGame(stateAt("Castle", 2));
    auto* h = dynamic_cast<ent::z::Hero*>(g.hero.get());
    ASSERT_TRUE(h);
    auto* before = dynamic_cast<Sprite3d*>(h->sprite.get());
    ASSERT_TRUE(before);
    double x = before->x, y = before->y;
    h->wingTakeoff(true);
    EXPECT_TRUE(h->onWing);
    EXPECT_TRUE(h->scriptLock);  // while "wing" plays
    for (int i = 0; i < 400 && h->scriptLock; i++) frame(1.0);
    auto* wings = dynamic_cast<Sprite3d*>(h->sprite.get());
    ASSERT_TRUE(wings);
    EXPECT_NE(wings, before);
    EXPECT_FALSE(wings->enableWeapon);
    EXPECT_DOUBLE_EQ(wings->x, x);
    EXPECT_DOUBLE_EQ(wings->y, y);
    for (int i = 0; i < 60; i++) frame(1.0);
    EXPECT_NEAR(h->sprite->get_z(), 1.5, 0.06);  // hovering
    // The landing starts: the flight ends at once and the descent is under way.
    h->wingLand([] {});
    EXPECT_FALSE(h->onWing);
    for (int i = 0; i < 10; i++) frame(1.0);
    EXPECT_LT(h->sprite->get_z(), 1.5);
}

// With the fixture's stand-in box the hero's animations are missing: each missing one ends after
// its label has shown, and the landing still ends.
TEST_F(ZHeroWing3d, LandingGivesBackTheHerosModelAfterWingEnd) {
    Game& g = startGame(stateAt("Castle", 2));
    takeOffAndLand(g, [this] { frame(1.0); });
}

class ZHeroWing3dModels : public sprite3dtest::Sprite3dTest {};

// The travel models are in the pack and load whole: every part the game looks up by name is a
// mesh of its own (the rotors fade one material each).
TEST_F(ZHeroWing3dModels, TheBoatAndWingsModelsLoadWithTheirParts) {
    startGame(stateAt("Castle", 2));
    struct Case {
        const char* path;
        std::vector<const char*> parts;
    };
    const Case cases[] = {
        {"futur/chars/Wings/Model.FBX", {"wheel03", "wheel01", "helix011", "wheel02"}},
        {"futur/chars/Boat/Model.FBX", {"hull01", "sail01"}},
    };
    auto loader = hxd::Res::get_loader();
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        rt::String path(c.path);
        ASSERT_TRUE(loader->exists(path));
        auto s = rt::create<Sprite3d>(ent::EntityKind::withObject(ent::EntityKind::ESprite3D, loader->load(path)));
        EXPECT_EQ(s->modelPath, path);
        ASSERT_TRUE(s->obj);
        std::vector<h3d::mat::Material*> mats;
        for (auto* name : c.parts) {
            auto o = s->obj->getObjectByName(rt::String(name));
            auto* m = o ? o->asMesh() : nullptr;
            ASSERT_TRUE(m && m->material) << name;
            mats.push_back(m->material.get());
        }
        for (size_t i = 1; i < mats.size(); i++) EXPECT_NE(mats[i], mats[0]);
        s->remove();
    }
}

// The boat's model sails with an animation of its own: hull and sail sway, and no label of a
// missing animation shows while the hero sails.
TEST_F(ZHeroWing3dModels, TheBoatSailsWithItsOwnAnimation) {
    startGame(stateAt("Castle", 2));
    auto loader = hxd::Res::get_loader();
    auto s = rt::create<Sprite3d>(ent::EntityKind::withObject(ent::EntityKind::ESprite3D, loader->load(rt::String("futur/chars/Boat/Model.FBX"))));
    ASSERT_TRUE(s->obj);
    EXPECT_TRUE(s->hasAnim(rt::String("sail")));
    s->play(rt::String("sail"));
    EXPECT_EQ(s->get_currentAnim(), rt::String("sail"));
    EXPECT_FALSE(s->animText) << "no missing-animation label";
    ASSERT_TRUE(s->obj->currentAnimation);
    EXPECT_EQ(s->obj->currentAnimation->name, rt::String("sail"));
    // The sail turns about its mast as the animation runs.
    auto sail = s->obj->getObjectByName(rt::String("sail01"));
    ASSERT_TRUE(sail);
    step(*s->obj, 0.01);
    ASSERT_TRUE(sail->defaultTransform);
    double a = sail->defaultTransform->_12;
    step(*s->obj, 0.5);
    EXPECT_GT(std::abs(sail->defaultTransform->_12 - a), 0.02);
    s->remove();
}

// With the sample models: the flying machine with its rotors, then the hero's own "wing_end".
TEST_F(ZHeroWing3dModels, LandingGivesBackTheHerosModelAfterWingEnd) {
    Game& g = startGame(stateAt("Castle", 2));
    auto& hero = *g.hero;
    auto* own = dynamic_cast<Sprite3d*>(hero.sprite.get());
    ASSERT_TRUE(own && own->obj);
    EXPECT_TRUE(own->obj->getObjectByName(rt::String("Cam.Target")));  // the figure, not the box
    bool sawRotors = false;
    takeOffAndLand(g, [&] {
        frame(1.0);
        auto* s = dynamic_cast<Sprite3d*>(hero.sprite.get());
        // Held here: an animation's end may swap the sprite (and drop its model) while it steps.
        rt::Ref<h3d::scene::Object> o = s ? s->obj : nullptr;
        if (o) step(*o, 1.0 / 60);
        s = dynamic_cast<Sprite3d*>(hero.sprite.get());
        if (s && s->modelPath == rt::String("futur/chars/Wings/Model.FBX"))
            sawRotors = sawRotors || (s->obj && s->obj->getObjectByName(rt::String("helix011")));
    });
    EXPECT_TRUE(sawRotors);
}

}  // namespace zhero_wing3d_test
