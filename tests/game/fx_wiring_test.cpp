// The effects the top-down hero and monsters start: a monster's death effect by era, the hero's
// sword trail, impact and block burst in 3D, and the boat wake's parts, fading and end.
#include <gtest/gtest.h>

#include "zmob_fixture.h"

#include <cmath>
#include <set>
#include <vector>
#include <string>

#include "ent/EntityKind.h"
#include "ent/fx/Death.h"
#include "ent/fx/Impact.h"
#include "ent/fx/Part.h"
#include "ent/fx/SillageBoat.h"
#include "ent/fx/SwordTrail.h"
#include "ent/z/Fighter.h"
#include "ent/z/Hero.h"
#include "ent/z/Mob.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Sprite.h"
#include "h2d/SpriteBatch.h"
#include "h2d/col/Bounds.h"
#include "hxd/Math.h"
#include "map/Level.h"

namespace fx_wiring_test {

using ent::z::Hero;
using ent::z::HeroState;
using ent::z::Mob;
using zmobtest::ZMobTest;

namespace {

// What the level's 2D root shows: animations and sprite batches.
struct Shown {
    std::set<h2d::Sprite*> anims, batches;
};
Shown shown(Game& g) {
    Shown s;
    for (int i = 0; i < g.level->root2d->numChildren(); i++) {
        auto* c = g.level->root2d->getChildAt(i).get();
        if (dynamic_cast<h2d::Anim*>(c)) s.anims.insert(c);
        if (dynamic_cast<h2d::SpriteBatch*>(c)) s.batches.insert(c);
    }
    return s;
}

// The level's 2D animations advance by one sixtieth of a second (the scene would on a frame).
void advanceAnims(h2d::Sprite& s) {
    std::vector<rt::Ref<h2d::Sprite>> kids;
    for (int i = 0; i < s.numChildren(); i++) kids.push_back(s.getChildAt(i));
    for (auto& k : kids) {
        if (auto* a = dynamic_cast<h2d::Anim*>(k.get())) a->advance(1.0 / 60);
        advanceAnims(*k);
    }
}

int fresh(const std::set<h2d::Sprite*>& before, const std::set<h2d::Sprite*>& after) {
    int n = 0;
    for (auto* o : after) n += before.count(o) ? 0 : 1;
    return n;
}

int entitiesOf(Game& g, const char* cls) {
    int n = 0;
    for (auto& e : g.entities)
        if (e->getClass()->name() == rt::String(cls)) n++;
    return n;
}

// A wide target that blocks when asked.
class Target : public ent::z::Fighter {
public:
    bool blocking = false;
    void construct(double x, double y) {
        Fighter::construct(ent::EntityKind::mob(rt::String("Bat")), x, y);
        life = 100;
        mass = 1;
        hitBounds->set(-0.6, -0.6, 0.6, 0.6);
    }
    void hurt(ent::Entity* by, const rt::Ref<rt::Anon>& w, const rt::Value& extra) override {
        if (!blocking) Fighter::hurt(by, w, extra);
    }
    void hitBlock() override {}
};

}  // namespace

TEST_F(ZMobTest, MonsterDeathEffectByEra) {
    struct Row {
        int time;
        int anims, batches, deaths;  // new puff animations, bursts of pieces, 3D death entities
    };
    for (Row r : {Row{1, 1, 0, 0}, Row{0, 0, 1, 0}, Row{2, 0, 0, 1}}) {
        Game& g = open(2.5, 2.5, r.time == 0 ? 0 : 1);
        g.state->currentTime = r.time;
        auto m = Mob::create(rt::String("ZRat"), 10.5, 10.5, rt::Value());
        m->sprite->play(rt::String("move"));
        auto before = shown(g);
        int deaths = entitiesOf(g, "ent.fx.Death");
        m->die();
        auto after = shown(g);
        EXPECT_EQ(fresh(before.anims, after.anims), r.anims) << r.time;
        EXPECT_EQ(fresh(before.batches, after.batches), r.batches) << r.time;
        EXPECT_EQ(entitiesOf(g, "ent.fx.Death") - deaths, r.deaths) << r.time;
        // Every 2D effect is gone once it has played.
        for (int i = 0; i < 400; i++) {
            g.event->update(1);
            advanceAnims(*g.level->root2d);
        }
        auto end = shown(g);
        EXPECT_EQ(fresh(before.anims, end.anims) + fresh(before.batches, end.batches), 0) << r.time;
    }
}

TEST_F(ZMobTest, HeroSwingIn3DLeavesTrailImpactAndBlockBurst) {
    Game& g = open(2.5, 2.5, 1);
    g.state->currentTime = 2;
    Game::Props->set(rt::String("collide"), false);
    auto h = rt::create<Hero>(4.5, 8.0);
    h->setDir(6);
    auto t = rt::create<Target>(5.3, 7.7);
    auto has = [&](const char* cls) {
        int n = 0;
        for (auto& f : h->fxs) n += f->getClass()->name() == rt::String(cls) ? 1 : 0;
        return n;
    };
    h->set_state(HeroState{HeroState::Attack, nullptr, nullptr});
    EXPECT_EQ(has("ent.fx.SwordTrail"), 1);
    for (int i = 0; i < 10; i++) step(g);
    EXPECT_LT(t->life, 100);
    EXPECT_EQ(has("ent.fx.Impact"), 1);
    // A blocked blow: a burst from a marker that leaves the world at once.
    h->set_state(HeroState{});
    t->blocking = true;
    size_t nulls = 0, callbacks = g.event->updateList.size();
    h->set_state(HeroState{HeroState::Attack, nullptr, nullptr});
    for (int i = 0; i < 10 && g.event->updateList.size() == callbacks; i++) step(g);
    for (auto& e : g.entities) nulls += e->kind.tag == ent::EntityKind::ENull ? 1 : 0;
    EXPECT_EQ(nulls, 0u);
    EXPECT_GT(g.event->updateList.size(), callbacks);  // the drops' mover
    // The effects that ended leave the hero's list when the next one comes.
    for (auto& f : h->fxs) f->remove();
    h->set_state(HeroState{});
    h->set_state(HeroState{HeroState::Attack, nullptr, nullptr});
    EXPECT_EQ(h->fxs.size(), 1u);
    h->remove();
    t->remove();
    Game::Props->set(rt::String("collide"), true);
}

TEST_F(ZMobTest, BoatWakeRateShapesAndEnd) {
    Game& g = open(2.5, 2.5, 1);
    hxd::Math::seedRandom(7);
    // Parts by kind: inner ones (offsets within 0.07) are slow and long-lived at 0.9π from the
    // facing, edge ones fast and short-lived at 0.6π.
    {
        auto rider = rt::create<ent::Entity>(ent::EntityKind::plain(ent::EntityKind::ENull), 6.0, 6.0);
        rider->sprite->dir = 6;  // facing right: angle 0
        auto w = rt::create<ent::fx::SillageBoat>(rider.get());
        for (int i = 0; i < 200; i++) w->addPart();
        ASSERT_EQ(w->P.size(), 200u);
        int inner = 0, edge = 0;
        for (auto& p : w->P) {
            double ox = p->p->x / 16 - 6, oy = p->p->y / 16 - (6 - 0.3);
            bool isEdge = std::abs(std::abs(ox) - 0.2) < 1e-9 || std::abs(std::abs(oy) - 0.2) < 1e-9;
            double spread = std::abs(std::remainder(p->a, 2 * M_PI)) / M_PI;
            if (isEdge) {
                edge++;
                EXPECT_TRUE(p->sp >= 0.17 && p->sp <= 0.23 && p->lt >= 10 && p->lt <= 30) << p->sp << " " << p->lt;
                EXPECT_NEAR(spread, 0.6, 1e-9);
            } else {
                inner++;
                EXPECT_TRUE(std::abs(ox) <= 0.07 && std::abs(oy) <= 0.07);
                EXPECT_TRUE(p->sp >= 0.01 && p->sp <= 0.06 && p->lt >= 25 && p->lt <= 55) << p->sp << " " << p->lt;
                EXPECT_NEAR(spread, 0.9, 1e-9);
            }
        }
        EXPECT_GT(inner, 0);
        EXPECT_GT(edge, inner);
        // After remove no part is added; the game's queue fades the rest and detaches the batch.
        w->remove();
        w->addPart();
        EXPECT_EQ(w->P.size(), 200u);
        auto* batch = w->S.get();
        int steps = 0;
        while (batch->parent && steps < 500) {
            g.event->update(1);
            steps++;
        }
        EXPECT_LT(steps, 500);
        EXPECT_TRUE(w->P.empty());
        rider->remove();
    }
    // The hero on the boat: a steering past-era hero leaves a part every 4 steps, an idle one none.
    g.state->currentTime = 0;
    ent::Entity::releaseRemoved();
    long live = rt::Object::liveObjects();
    Hero& h = dynamic_cast<Hero&>(*g.hero);
    h.onBoat = true;
    h.setSillage();
    auto wake = h.sillage_;
    h.K->down.xAxis = 1;
    for (int i = 0; i < 12; i++) h.event->update(1);
    EXPECT_EQ(wake->P.size(), 3u);
    h.K->down.xAxis = 0;
    for (int i = 0; i < 12; i++) h.event->update(1);
    EXPECT_LE(wake->P.size(), 3u);
    h.onBoat = false;
    h.event->update(1);
    for (int i = 0; i < 200; i++) g.event->update(1);
    EXPECT_TRUE(wake->P.empty());
    EXPECT_FALSE(wake->S->parent);
    h.sillage_ = nullptr;
    wake = nullptr;
    ent::Entity::releaseRemoved();
    EXPECT_EQ(rt::Object::liveObjects(), live);
}

}  // namespace fx_wiring_test
