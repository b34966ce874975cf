// The ice of a frozen entity in a 3D level: shards that spin off its model while it is frozen, a
// burst at the thaw that falls and bounces on the ground, and the shard group leaving the scene
// with its last shard, or with the entity.
#include <gtest/gtest.h>

#include "entity_fixture.h"

#include <algorithm>

#include "ent/Entity.h"
#include "game/Sprite3d.h"
#include "h3d/col/Bounds.h"
#include "h3d/parts/Particles.h"
#include "h3d/scene/Object.h"

namespace entity_ice3d_test {

using entitytest::EntityTest;

namespace {

h3d::parts::Particles* shards(h3d::scene::Object& root) {
    for (auto& c : root.children)
        if (auto* p = dynamic_cast<h3d::parts::Particles*>(c.get())) return p;
    return nullptr;
}

int count(h3d::parts::Particles* p) {
    int n = 0;
    for (auto* q = p ? p->head : nullptr; q; q = q->next) n++;
    return n;
}

}  // namespace

TEST_F(EntityTest, FrozenModelShedsIceShardsThatBurstAtTheThaw) {
    Game& g = start();
    auto& level = heights(g);
    level.height = [](double, double) { return 2.0; };
    level.root3d = rt::create<h3d::scene::Object>();
    g.state->currentTime = 2;  // the futur: entities are models
    auto e = rt::create<ent::Entity>(ent::EntityKind::plain(ent::EntityKind::ENull), 5.0, 5.0);
    auto* model = dynamic_cast<Sprite3d*>(e->sprite.get());
    ASSERT_TRUE(e->is3D && model);
    auto box = model->getBounds();
    e->canBeFreeze = true;
    e->freeze(0.1, 1);
    // One shard at once, on the model: by its position across, within its height.
    auto* group = shards(*level.root3d);
    ASSERT_TRUE(group);
    ASSERT_EQ(count(group), 1);
    EXPECT_NEAR(group->head->x, 5, 0.1);
    EXPECT_NEAR(group->head->y, 5, 0.1);
    EXPECT_GE(group->head->z, box->zMin);
    EXPECT_LE(group->head->z, box->zMax);
    EXPECT_LT(group->head->r, 1.0 + 1e-9);  // a bluer white
    // While frozen, about one new shard in four steps; the old ones shrink away.
    step(g, 1, 40);
    EXPECT_GT(count(group), 2);
    EXPECT_LT(count(group), 30);
    for (int i = 0; i < 300 && e->get_freezeFactor() != 1; i++) step(g);
    ASSERT_EQ(e->get_freezeFactor(), 1);
    step(g);
    EXPECT_GE(count(group), 150);  // the burst at the thaw
    // The burst falls and bounces on the ground (height 2): no shard sinks far into it. Shards shed
    // while frozen with a downward drift (`fz` < 0) keep it and may sink at that speed.
    double lowest = 100;
    int steps = 0;
    for (; steps < 400 && shards(*level.root3d); steps++) {
        for (auto* q = group->head; q; q = q->next)
            if (q->fz >= 0) lowest = std::min(lowest, q->z);
        step(g);
    }
    EXPECT_LT(lowest, 2.3);
    EXPECT_GT(lowest, 1.5);
    // Every shard shrinks to nothing, and the group leaves the scene with the last one.
    EXPECT_FALSE(shards(*level.root3d));
    EXPECT_GT(steps, 40);

    // An entity removed while frozen takes its shards with it.
    auto f = rt::create<ent::Entity>(ent::EntityKind::plain(ent::EntityKind::ENull), 3.0, 3.0);
    f->canBeFreeze = true;
    f->freeze(0.1, 5);
    step(g, 1, 5);
    ASSERT_TRUE(shards(*level.root3d));
    f->remove();
    step(g);
    EXPECT_FALSE(shards(*level.root3d));
}

}  // namespace entity_ice3d_test
