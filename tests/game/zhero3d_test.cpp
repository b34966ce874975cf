// The top-down hero's 3D model over the content generator's hero: the swing and the sheathing snap
// to their first pose instead of blending, the light that follows the hero in the Catacombs, and
// the model's pace under time stop.
#include <gtest/gtest.h>

#include <cmath>

#include "cdb/Parser.h"
#include "ent/z/Hero.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/Sprite3d.h"
#include "h3d/Vector.h"
#include "h3d/anim/Animation.h"
#include "h3d/anim/Transition.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/Object.h"
#include "h3d/shader/PointLight.h"
#include "map/Level.h"
#include "rt/Map.h"
#include "sprite3d_fixture.h"

namespace zhero3d_test {

using ent::z::Hero;
using ent::z::HeroState;

class ZHero3d : public sprite3dtest::Sprite3dTest {
protected:
    Hero& hero(Game& g) {
        auto* h = dynamic_cast<Hero*>(g.hero.get());
        EXPECT_TRUE(h);
        return *h;
    }
    // The sample hero has no swing nor sheathe of its own: copies of "levelup" stand in for them.
    void addSwingAndSheathe() {
        auto levelup = files->files.at("futur/chars/Hero/Anim_levelup.FBX");
        files->files["futur/chars/Hero/Anim_attack.FBX"] = levelup;
        files->files["futur/chars/Hero/Anim_sheathe.FBX"] = levelup;
    }
    static bool blending(Sprite3d& s) { return bool(s.obj->currentAnimation.cast<h3d::anim::SmoothTarget>()); }
};

// A walk blends into the next animation; the swing and the sheathe start at once, and the end of
// the sheathe snaps back to standing.
TEST_F(ZHero3d, SwingAndSheatheSnapWithoutBlending) {
    Game& g = startGame(stateAt("Castle", 2));
    addSwingAndSheathe();
    Hero& h = hero(g);
    auto* s3 = dynamic_cast<Sprite3d*>(h.sprite.get());
    ASSERT_TRUE(s3 && s3->obj);
    ASSERT_TRUE(s3->obj->currentAnimation);
    h.play(rt::String("levelup"));
    EXPECT_TRUE(blending(*s3)) << "other animations blend in";
    h.set_state(HeroState{HeroState::Attack});
    EXPECT_EQ(h.sprite->get_currentAnim(), rt::String("attack"));
    EXPECT_FALSE(blending(*s3)) << "the swing";
    // The swing's trail ends with its own animation, which this test does not play: it goes here.
    for (auto& f : std::vector<rt::Ref<ent::Entity>>(h.fxs)) f->remove();
    h.fxs.clear();
    // Back to standing with the sword drawn, then the sheathe, played out to its end.
    h.set_state(HeroState{});
    h.play(rt::String("stand"));
    s3->enableWeapon = true;
    h.set_state(HeroState{HeroState::Sheathe});
    EXPECT_EQ(h.sprite->get_currentAnim(), rt::String("sheathe"));
    EXPECT_FALSE(blending(*s3)) << "the sheathe";
    for (int i = 0; i < 600 && h.state.kind == HeroState::Sheathe; i++) step(*s3->obj, 1.0 / 60);
    EXPECT_EQ(h.state.kind, HeroState::Stand);
    EXPECT_EQ(h.sprite->get_currentAnim(), rt::String("stand"));
    EXPECT_FALSE(blending(*s3)) << "the stand after the sheathe";
}

// In the Catacombs the hero carries a warm light one tile above its model, under the level's 3D
// root; it goes with the hero. Elsewhere, or with the grey debug fill, there is none.
TEST_F(ZHero3d, CatacombsLightFollowsTheHeroAndGoesWithIt) {
    Game& g = startGame(stateAt("Castle", 2));
    EXPECT_FALSE(hero(g).pt) << "not in the Castle";
    ASSERT_TRUE(g.level && g.level->root3d);
    cdb::setMember(g.level->entry, rt::String("id"), rt::Value(rt::String("Catacombs")));
    ASSERT_EQ(g.level->id(), rt::String("Catacombs"));
    auto h = rt::create<Hero>(5.5, 5.5);
    ASSERT_TRUE(h->pt);
    auto* s3 = dynamic_cast<Sprite3d*>(h->sprite.get());
    ASSERT_TRUE(s3 && s3->obj);
    EXPECT_EQ(h->pt->parent, g.level->root3d.get());
    EXPECT_EQ(h->pt->follow.get(), s3->obj.get());
    EXPECT_EQ(h->pt->z, 1.0);
    auto c = h->pt->get_color();
    EXPECT_NEAR(c->x, 1.992157, 1e-6);
    EXPECT_NEAR(c->y, 1.788235, 1e-6);
    EXPECT_NEAR(c->z, 1.168627, 1e-6);
    auto& p = *h->pt->pshader->params;
    EXPECT_EQ(p.x, 1.5);
    EXPECT_EQ(p.y, 0.15);
    EXPECT_EQ(p.z, 0.0);
    h->remove();
    EXPECT_FALSE(h->pt->parent) << "removed with the hero";
    // The debug fill lights everything evenly: no hero light.
    auto gfx = Game::Props->get(rt::String("gfx")).as<rt::Anon>();
    ASSERT_TRUE(gfx);
    gfx->set(rt::String("debugFill"), rt::Value(true));
    auto plain = rt::create<Hero>(6.5, 5.5);
    EXPECT_FALSE(plain->pt);
    gfx->set(rt::String("debugFill"), rt::Value(false));
    plain->remove();
}

// Under time stop the scene runs the hero's model at the world's pace; the hero's own update makes
// up the difference, so the model plays at its own pace like the hero moves.
TEST_F(ZHero3d, ModelKeepsItsPaceUnderTimeStop) {
    Game& g = startGame(stateAt("Castle", 2));
    Hero& h = hero(g);
    auto* s3 = dynamic_cast<Sprite3d*>(h.sprite.get());
    ASSERT_TRUE(s3 && s3->obj);
    ASSERT_EQ(h.sprite->get_currentAnim(), rt::String("stand"));
    rt::Ref<h3d::anim::Animation> a = s3->obj->currentAnimation;
    if (auto st = a.cast<h3d::anim::SmoothTarget>()) a = st->target;
    ASSERT_TRUE(a);
    s3->obj->switchToAnimation(a);  // no blend in between
    ASSERT_GT(a->sampling, 0);
    a->setFrame(0);
    g.stopTime = true;
    g.speed = 0.5;
    double speed = a->speed;
    h.update(0.5);  // the world's half step
    ASSERT_EQ(s3->obj->currentAnimation.get(), a.get()) << "standing still keeps the stand";
    // The step is 1 for the hero: half of it is the scene's, the other half the hero's.
    EXPECT_NEAR(a->frame, 0.5 / 60 * speed * a->sampling, 1e-9);
    g.stopTime = false;
    g.speed = 1;
    double f0 = a->frame;
    h.update(1);
    EXPECT_EQ(a->frame, f0) << "without time stop the scene alone moves it";
}

}  // namespace zhero3d_test
