// Interactive objects headless, the kinds that were made as the plain base class: the glitches of
// the past (their turning swirl; the antik one lies under everything and lets the hero through),
// the hidden sparkle and the two mushroom bumpers, each built by the factory as its own class.
#include <gtest/gtest.h>

#include "entity_fixture.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/active/Active.h"
#include "ent/active/MushBump.h"
#include "ent/active/Sparkling.h"
#include "ent/p/Hero.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "hxd/Math.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "rt/Class.h"
#include "ui/Banners.h"
#include "ui/UI.h"

namespace actives_kinds_test {

using entitytest::EntityTest;
using ent::active::Active;

namespace {

h2d::Bitmap* swirlOf(Active& a) {
    if (!a.sprite->anim) return nullptr;
    for (auto& c : a.sprite->anim->children)
        if (auto* b = dynamic_cast<h2d::Bitmap*>(c.get())) return b;
    return nullptr;
}

std::string bounds(const h2d::col::Bounds& b) {
    char s[64];
    std::snprintf(s, sizeof s, "%g,%g,%g,%g", b.xMin, b.yMin, b.xMax, b.yMax);
    return s;
}

// The database with these kinds' rows in the sheet of the interactive objects.
void loadKinds(std::string t) {
    size_t at = t.find("\"name\":\"active\",\"columns\":");
    ASSERT_NE(at, std::string::npos);
    size_t open = t.find("\"lines\":[", at) + 9;
    std::string rows;
    for (const char* k : {"Glitch", "Sound", "Sparkling", "MushBump", "MushBumpFly"})
        rows += std::string("{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"") + k +
                "\",\"name\":\"" + k + "\"},";
    if (t[open] == ']') rows.pop_back();
    t.insert(open, rows);
    Data::load(rt::String(t));
}

// The layer of the level's 2D root that holds the node (-1 when it is not there).
int layerOf(h2d::Layers& root, const h2d::Sprite* s) {
    int i = root.getChildIndex(s);
    if (i < 0) return -1;
    for (size_t k = 0; k < root.layersIndexes.size(); k++)
        if (i < root.layersIndexes[k]) return int(k);
    return -1;
}

// A platform hero whose ground the test chooses (on the ground at first), held still: it is out
// of the world's update, so only the bumpers move it.
class StillHero : public ent::p::Hero {
public:
    bool ground = true;
    bool get_onGround() const override { return ground; }
};

// The game's hero replaced by a platform hero at (x, y), standing on the ground.
StillHero& platformHero(Game& g, double x, double y) {
    g.hero->remove();
    auto h = rt::create<StillHero>(x, y);
    h->life = 5;
    std::erase_if(g.entities, [&](const rt::Ref<ent::Entity>& e) { return e.get() == h.get(); });
    g.hero = h, g.heroApi = h.get();
    return *h;
}

}  // namespace

TEST_F(EntityTest, PastGlitchesTurnTheirSwirlAndTheAntikOneLetsTheHeroThrough) {
    Game& g = start("Sylves", 0);
    loadKinds(entityData());
    struct Case {
        int time;
        bool antik;
        int swirlHeight;  // the fixture's two swirls differ in height
    };
    for (Case c : {Case{3, true, 160}, Case{0, false, 96}}) {
        SCOPED_TRACE(c.time);
        g.state->currentTime = c.time;
        auto glitch = Active::create(rt::String("Glitch"), rt::Value(), 8.5, 12.9999);
        h2d::Bitmap* swirl = swirlOf(*glitch);
        ASSERT_TRUE(swirl);
        EXPECT_EQ(int(swirl->tile->height), c.swirlHeight);
        EXPECT_EQ(swirl->tile->dx, -80);
        EXPECT_EQ(swirl->tile->dy, -80);
        EXPECT_EQ(swirl->y, -80);
        // One turn every 100 steps in 32 notches: after 50 steps half a turn, still so at 51.
        step(g, 1, 50);
        EXPECT_NEAR(swirl->rotation, M_PI, 1e-9);
        step(g, 1, 1);
        EXPECT_NEAR(swirl->rotation, M_PI, 1e-9);
        step(g, 1, 4);
        EXPECT_NEAR(swirl->rotation, 17.0 / 32 * 2 * M_PI, 1e-9);
        // The antik glitch lies under the other entities and blocks nothing; the world map's
        // stands 10 x 10 over the hero's layer and collides.
        EXPECT_EQ(glitch->isCollide, !c.antik);
        int layer = layerOf(*g.level->root2d, glitch->sprite->anim.get());
        if (c.antik) {
            EXPECT_EQ(layer, Const::LAYER_UNDER);
        } else {
            EXPECT_EQ(layer, Const::LAYER_HERO + 1);
            EXPECT_EQ(bounds(*glitch->collideBounds), "-5,-10,5,0");
        }
        glitch->remove();
    }
    g.state->currentTime = 0;
}

TEST_F(EntityTest, FactoryBuildsTheSparkleAndTheBumpersAsTheirOwnClasses) {
    Game& g = start();
    loadKinds(entityData());
    struct Row {
        const char* kind;
        const char* cls;
        bool visible, collides;
        const char* collide;  // the collision box
    };
    const Row rows[] = {
        {"Sparkling", "ent.active.Sparkling", false, false, nullptr},
        {"MushBump", "ent.active.MushBump", true, false, "-0.5,-0.65,0.5,0"},
        {"MushBumpFly", "ent.active.MushBumpFly", true, true, "-0.5,-0.75,0.5,-0.45"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        auto a = Active::create(rt::String(r.kind), rt::Value(), 4.5, 5.9999, rt::String("it"));
        EXPECT_EQ(a->getClass()->name().utf8(), r.cls);
        EXPECT_EQ(a->akind.utf8(), r.kind);
        EXPECT_EQ(a->id.utf8(), "it");
        EXPECT_EQ(a->sprite->get_visible(), r.visible);
        EXPECT_EQ(a->isCollide, r.collides);
        if (r.collide) {
            EXPECT_EQ(bounds(*a->collideBounds), r.collide);
        }
        a->remove();
    }
    // The bumper starts blocking once it has been on screen.
    auto bump = Active::create(rt::String("MushBump"), rt::Value(), 4.5, 5.9999);
    g.scroll->set(40, 40);
    step(g);
    EXPECT_FALSE(bump->isCollide);
    g.scroll->set(4.5, 5.5);
    step(g);
    EXPECT_TRUE(bump->isCollide);
}

TEST_F(EntityTest, SparkleTwinklesAndGivesItsItemForGood) {
    Game& g = start();
    loadKinds(entityData());
    auto a = Active::create(rt::String("Sparkling"), rt::Value(rt::String("GreenPotion")), 5.5, 5.9999);
    auto& s = dynamic_cast<ent::active::Sparkling&>(*a);
    EXPECT_EQ(s.item.utf8(), "GreenPotion");
    // A twinkle comes when a draw over the step is below 0.02: the sparkle shows and plays "move"
    // once, then hides again.
    int n = 0;
    while (!s.sprite->get_visible() && n < 2000) step(g), n++;
    ASSERT_LT(n, 2000);
    EXPECT_EQ(s.sprite->get_currentAnim().utf8(), "move");
    EXPECT_FALSE(s.isCollide);
    // The action gives the item and removes the sparkle; built again it is gone at once.
    int started = 0, ended = 0;
    EXPECT_TRUE(s.heroAction([&] { started++; }, [&] { ended++; }));
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(s.isRemoved());
    EXPECT_TRUE(g.logic->hasItem(rt::String("GreenPotion")));
    EXPECT_TRUE(Active::create(rt::String("Sparkling"), rt::Value(rt::String("GreenPotion")), 5.5, 5.9999)->isRemoved());
    // An unknown item (announced by its id): the sparkle is still gone for good.
    auto odd = Active::create(rt::String("Sparkling"), rt::Value(rt::String("Pebble")), 7.5, 5.9999);
    EXPECT_TRUE(odd->heroAction(nullptr, nullptr));
    EXPECT_TRUE(odd->isRemoved());
    // With an action script, the script runs in place of the gift, and the sparkle stays.
    auto scripted = Active::create(rt::String("Sparkling"), rt::Value(rt::String("RedPotion")), 9.5, 5.9999);
    int ran = 0;
    scripted->script = [&](ent::Actionable::Continuation k) {
        ran++;
        if (k) k();
    };
    EXPECT_TRUE(scripted->heroAction(nullptr, nullptr));
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(scripted->isRemoved());
    EXPECT_FALSE(g.logic->hasItem(rt::String("RedPotion")));
}

TEST_F(EntityTest, BumpersThrowTheLandingPlatformHeroOnceABounceIsOver) {
    Game& g = start();
    loadKinds(entityData());
    auto bump = Active::create(rt::String("MushBump"), rt::Value(), 4.5, 5.9999);
    auto& hero = platformHero(g, 4.5, 5.9);
    // Jumping, the hero is not thrown.
    hero.set_state(ent::p::HeroState::Jump);
    step(g);
    EXPECT_FALSE(dynamic_cast<ent::active::MushBump&>(*bump).bumping);
    // Landed on it: thrown up, and the bounce runs until its animation ends.
    hero.set_state(ent::p::HeroState::Stand);
    step(g);
    EXPECT_TRUE(hero.bumped);
    EXPECT_DOUBLE_EQ(hero.zAcc, -0.2);  // the bumper's -0.1, then the past era's jump impulse
    EXPECT_EQ(hero.state, ent::p::HeroState::Jump);
    EXPECT_TRUE(dynamic_cast<ent::active::MushBump&>(*bump).bumping);
    // A hero off the ground is never thrown.
    auto fly = Active::create(rt::String("MushBumpFly"), rt::Value(), 8.5, 5.9999);
    hero.ground = false;
    hero.bumped = false;
    hero.set_state(ent::p::HeroState::Stand);
    hero.sprite->set_x(8.5), hero.sprite->set_y(5.3);
    step(g);
    EXPECT_FALSE(hero.bumped);
}

TEST_F(EntityTest, FlyingBumperDriftsDipsWhenLandedOnAndPutsTheHeroOnTop) {
    Game& g = start();
    loadKinds(entityData());
    auto v = rt::create<rt::Anon>();
    v->set(rt::String("d"), rt::Value(2.0));
    v->set(rt::String("t"), rt::Value(0.25));  // a quarter turn: the drift starts at its lowest
    auto a = Active::create(rt::String("MushBumpFly"), rt::Value(v), 8.5, 5.9999);
    auto& fly = dynamic_cast<ent::active::MushBumpFly&>(*a);
    EXPECT_DOUBLE_EQ(fly.dist, 2);
    EXPECT_DOUBLE_EQ(fly.cpt, M_PI / 2);
    EXPECT_DOUBLE_EQ(fly.oy, 5.9999);
    platformHero(g, 30, 30);
    step(g);
    EXPECT_NEAR(fly.sprite->y, 5.9999 + 2 * std::sin(M_PI / 2), 1e-9);
    EXPECT_NEAR(fly.cpt, M_PI / 2 + 0.02, 1e-9);
    // Landed on: the drift stops for 0.05 s, the bumper dips half a tile and comes back, the hero
    // is set on its top and thrown.
    auto& hero = dynamic_cast<ent::p::Hero&>(*g.hero);
    hero.sprite->set_x(8.5), hero.sprite->set_y(fly.sprite->y - 0.6);
    step(g);
    EXPECT_TRUE(fly.bumping);
    EXPECT_TRUE(fly.stopMove);
    EXPECT_TRUE(hero.bumped);
    EXPECT_EQ(hero.state, ent::p::HeroState::Jump);
    EXPECT_NEAR(hero.sprite->y, fly.sprite->y + fly.collideBounds->yMin, 1e-9);
    double deepest = 0;
    for (int i = 0; i < 40; i++) {
        step(g);
        deepest = std::max(deepest, std::sin(fly.dy) * 0.5);
    }
    EXPECT_FALSE(fly.stopMove);
    EXPECT_NEAR(deepest, 0.5, 0.01);
    EXPECT_EQ(fly.dy, 0);
}

}  // namespace actives_kinds_test
