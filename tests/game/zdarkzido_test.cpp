// The dark double headless: hits counted only at full alpha, the fade after a hit and its climb
// back (slower in platform form, where a hit does no damage), the sweep's progress limit, the
// parry's push, the container's life and its refusal in 2D levels, and the rotator's calls.
#include <gtest/gtest.h>

#include "zmob_fixture.h"

#include <cmath>
#include <string>
#include <vector>

#include "ent/z/monsters/DarkZido.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "h3d/scene/Object.h"
#include "game/WaitEvent.h"
#include "ent/HeroApi.h"
#include "h3d/parts/Particles.h"
#include "rt/Trace.h"

namespace zdarkzido_test {

using ent::z::Mob;
using ent::z::MobState;
using ent::z::monsters::DarkZido;
using zmobtest::ZMobTest;

namespace {

using zmobtest::make;

}  // namespace

// The sweep keeps pace with "attack_sword" (0.3 of it for the 3D sword), a frame 0 covering the
// whole arc; a parry pushes the double back by 0.15 (futur) or 0.125 times the root of the hero's
// mass, a mass of 100 or more counting as 1.
TEST(DarkZidoRules, SweepLimitAndParryPush) {
    struct L {
        double frame, count;
        bool sword3d;
        double limit;
    } limits[] = {{0, 10, true, 1}, {1, 10, true, 1 / 3.0}, {3, 10, true, 1}, {6, 10, true, 1},
                  {5, 10, false, 0.5}, {0, 0, false, 1}};
    for (auto& l : limits) EXPECT_NEAR(DarkZido::progressLimit(l.frame, l.count, l.sword3d), l.limit, 1e-12);
    EXPECT_DOUBLE_EQ(DarkZido::parryPush(100, true), 0.15);
    EXPECT_DOUBLE_EQ(DarkZido::parryPush(400, false), 0.125);
    EXPECT_DOUBLE_EQ(DarkZido::parryPush(4, false), 0.25);
    EXPECT_DOUBLE_EQ(DarkZido::parryPush(9, true), 0.45);
}

// Placed in a 2D level, the double and its container are refused with an error naming the kind,
// reported by the level's factory, nothing left in the game's lists.
TEST_F(ZMobTest, DarkDoubleRefusedIn2dLevels) {
    Game& g = open(2.5, 2.5, 0);
    std::vector<std::string> traces;
    rt::setTraceHandler([&](const rt::String& v, const rt::TracePos&) { traces.push_back(v.utf8()); });
    size_t fighters = g.fighters.size();
    for (const char* k : {"ZDarkZido", "ZDarkZidoContainer"}) {
        EXPECT_FALSE(Mob::createReported(rt::String(k), 5.5, 5.5, rt::Value())) << k;
        ASSERT_FALSE(traces.empty());
        EXPECT_NE(traces.back().find(std::string("A dark double needs a 3D level: ") + k), std::string::npos)
            << traces.back();
    }
    rt::setTraceHandler(nullptr);
    EXPECT_EQ(g.fighters.size(), fighters);
}

}  // namespace zdarkzido_test

namespace zdarkzido_test {

// In a futur level: blows count only at alpha exactly 1; a hit fades it to 0.25, which climbs back
// by dt/250 (dt/750 in platform form, where a hit does no damage) and jumps to 1 above 0.75; the
// container is never drawn, never hurts by touch, and its life is the sum of the doubles'.
TEST_F(ZMobTest, DarkDoubleAlphaGatesHitsAndContainerSumsLives) {
    Game& g = start("Castle", 2);
    Data::load(rt::String(data()));
    auto a = make<DarkZido>("ZDarkZido", 8.5, 8.5);
    auto b = make<DarkZido>("ZDarkZido", 12.5, 8.5);
    auto c = make<ent::z::monsters::DarkZidoContainer>("ZDarkZidoContainer", 4.5, 4.5);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->rotator, nullptr);
    EXPECT_EQ(a->stateKind(), MobState::Patrol);
    auto* c3 = dynamic_cast<Sprite3d*>(c->sprite.get());
    ASSERT_TRUE(c3 && c3->obj);
    EXPECT_EQ(c3->obj->parent, nullptr);  // never drawn
    EXPECT_FALSE(c->heroCollide());
    a->life = 5;
    b->life = 7;
    c->update(1);
    EXPECT_EQ(c->life, 12);
    a->life = b->life = 1000;  // blows to come must not end them
    struct Row {
        double alpha;
        bool canBeHit;
    } rows[] = {{1, true}, {0.999, false}, {0.25, false}};
    for (auto& r : rows) {
        a->sprite->set_alpha(r.alpha);
        EXPECT_EQ(a->canBeHit(), r.canBeHit) << r.alpha;
        EXPECT_EQ(a->canPowerHit(rt::String("Deza")), r.canBeHit) << r.alpha;
    }
    a->sprite->set_alpha(1);
    a->isBlinking = false;
    int life = a->life;
    a->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
    EXPECT_LT(a->life, life);
    EXPECT_DOUBLE_EQ(a->sprite->get_alpha(), 0.25);
    a->update(1);
    EXPECT_NEAR(a->sprite->get_alpha(), 0.25 + 1.0 / 250, 1e-9);
    // Platform form: a hit fades without damage; the climb is three times slower.
    g.forcePlatform = true;
    b->sprite->set_alpha(1);
    b->isBlinking = false;
    life = b->life;
    b->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
    EXPECT_EQ(b->life, life);
    EXPECT_DOUBLE_EQ(b->sprite->get_alpha(), 0.25);
    b->update(1);
    EXPECT_NEAR(b->sprite->get_alpha(), 0.25 + 1.0 / 750, 1e-9);
    b->sprite->set_alpha(0.7499);
    b->update(1);
    EXPECT_EQ(b->sprite->get_alpha(), 1);
    g.forcePlatform = false;
    // Without a rotator in the level, the countdown runs out and the double never sets off.
    a->timerChangeMod = 1;
    a->update(2);
    EXPECT_FALSE(a->willOfChangeMode);
    // The rotator's calls: a second of standing, then the patrol again.
    a->toPlateforme();
    EXPECT_EQ(a->stateKind(), MobState::Stand);
    EXPECT_EQ(a->timerChangeMod, 0);
    a->backToZelda();
    EXPECT_GE(a->timerChangeMod, 400);
    EXPECT_LT(a->timerChangeMod, 800);
    step(g, 1, 61);
    EXPECT_EQ(a->stateKind(), MobState::Patrol);
}

namespace {

// A hero that parries every blow: each hit test succeeds, its life never drops.
struct ParryingHero : ent::HeroApi {
    bool underWater() const override { return false; }
    void setStand() override {}
    void setLock(bool) override {}
    int32_t get_life() const override { return 10; }
    void set_life(int32_t) override {}
    bool isStand() const override { return true; }
    bool isLocked() const override { return false; }
    bool isJumping() const override { return false; }
    bool isDead() const override { return false; }
    bool isClimbing() const override { return false; }
    bool get_onGround() const override { return true; }
    bool checkHit(ent::Entity*, const rt::Ref<rt::Anon>&, std::optional<double>, std::optional<double>) override {
        hits++;
        return true;
    }
    bool canCharge() const override { return false; }
    void addGravity(double) override {}
    int hits = 0;
};

int particleSystems(Game& g) {
    int n = 0;
    for (auto& c : g.level->root3d->children)
        if (dynamic_cast<h3d::parts::Particles*>(c.get())) n++;
    return n;
}

}  // namespace

// A parried sweep: the hero is tested once, the double pushed back from him and sparks thrown
// (one burst of drops in the level's scene, gone once they have fallen); a second sweep while it
// is still being pushed throws none.
TEST_F(ZMobTest, AParriedSweepPushesTheDoubleBackAndThrowsSparks) {
    Game& g = start("Castle", 2);
    Data::load(rt::String(data()));
    auto a = make<DarkZido>("ZDarkZido", 8.5, 8.5);
    ASSERT_TRUE(a && g.level && g.level->root3d);
    g.hero->sprite->set_x(9.5);
    g.hero->sprite->set_y(8.5);
    ParryingHero parry;
    ent::HeroApi* real = g.heroApi;
    g.heroApi = &parry;
    a->targetRotation = 0;
    a->state = MobState(MobState::Attack);
    int before = particleSystems(g);
    double x0 = a->sprite->x;
    a->weaponAttack();
    step(g, 1, 1);
    EXPECT_EQ(parry.hits, 1);
    EXPECT_EQ(a->pushingBack, 1);
    EXPECT_EQ(particleSystems(g), before + 1);
    a->state = MobState(MobState::Attack);
    a->weaponAttack();
    step(g, 1, 1);
    EXPECT_EQ(parry.hits, 2);
    EXPECT_EQ(particleSystems(g), before + 1) << "no sparks while it is pushed back";
    a->state = MobState(MobState::Stand);
    step(g, 1, 240);
    EXPECT_LT(a->sprite->x, x0) << "pushed away from the hero";
    EXPECT_EQ(particleSystems(g), before) << "the sparks are gone once fallen";
    g.heroApi = real;
}

}  // namespace zdarkzido_test
