// The entity base headless: the era rule, construction and the game's lists, boxes, movement with
// the push-out and the height check, contact and hit tests, directions, knock-back, the touch zone,
// freezing and shaking, the named script actions, the fighter base's hit protocol, actionable
// entities and damage tokens, and the release of removed entities at a level change.
#include <gtest/gtest.h>

#include "entity_fixture.h"
#include "failure.h"

#include <cmath>

#include "ent/Actionable.h"
#include "ent/Damage.h"
#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/z/Hero.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "h2d/Tile.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Channel.h"
#include "game/Sprite3d.h"
#include "h2d/Interactive.h"
#include "h2d/Layers.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "h3d/shader/ColorMatrix.h"
#include "hxd/Event.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "map/fx/Scene.h"
#include "rt/Array.h"

namespace entity_test {

using entitytest::EntityTest;
using test::failure;

namespace {

rt::Ref<ent::Entity> entity(double x, double y, ent::EntityKind k = ent::EntityKind::plain(ent::EntityKind::ENull)) {
    return rt::create<ent::Entity>(k, x, y);
}

bool listed(const std::vector<rt::Ref<ent::Entity>>& l, ent::Entity* e) {
    return std::find(l.begin(), l.end(), rt::Ref<ent::Entity>(e)) != l.end();
}

rt::Ref<rt::Anon> record(std::initializer_list<std::pair<const char*, rt::Value>> fields) {
    auto a = rt::create<rt::Anon>();
    for (auto& [k, v] : fields) a->set(rt::String(k), v);
    return a;
}

// A special run with a counting continuation.
struct Special {
    int ends = 0;
    rt::Callback<void()> onEnd() {
        return [this] { ends++; };
    }
};

}  // namespace

TEST(EntityRules, EraOfATimePeriod) {
    using ent::RestrictTime;
    struct Row {
        std::optional<int> time;
        RestrictTime era;
    };
    for (Row r : {Row{std::nullopt, RestrictTime::Past}, Row{0, RestrictTime::Past}, Row{1, RestrictTime::Present},
                  Row{2, RestrictTime::Futur}, Row{3, RestrictTime::Past}, Row{5, RestrictTime::Futur},
                  Row{-1, RestrictTime::Futur}})
        EXPECT_EQ(ent::Entity::eraOfTime(r.time), r.era) << (r.time ? *r.time : -100);
}

TEST(EntityRules, DirectionOfAVector) {
    struct Row {
        double dx, dy;
        int dir;
    };
    // The smaller component is dropped, the horizontal one on a tie.
    for (Row r : {Row{2, -2, 1}, Row{-3, 1, 4}, Row{0, 0, 5}, Row{0.1, 0, 6}, Row{-1, 1, 9}, Row{1, 0.5, 6}})
        EXPECT_EQ(ent::Entity::dirOfVector(r.dx, r.dy), r.dir) << r.dx << "," << r.dy;
}

TEST_F(EntityTest, ConstructionStandsOnTheGroundInTheEntityListOnly) {
    Game& g = start();
    heights(g).height = [](double, double) { return 0.25; };
    auto e = entity(3, 4);
    EXPECT_DOUBLE_EQ(e->sprite->get_z(), 0.25);  // not 1000
    EXPECT_TRUE(listed(g.entities, e.get()));
    EXPECT_FALSE(listed(g.collides, e.get()));
    EXPECT_FALSE(e->isCollide);
    EXPECT_FALSE(e->is3D);
    EXPECT_EQ(dynamic_cast<Sprite3d*>(e->sprite.get()), nullptr);
    EXPECT_EQ(e->collideBounds->xMin, -0.5);
    EXPECT_EQ(e->hitBounds->yMin, -1);
    EXPECT_NE(e->collideBounds.get(), e->hitBounds.get());
    EXPECT_EQ(e->sprite->get_currentAnim().utf8(), "move");
    // The Futur era makes a 3D model sprite and marks the entity 3D.
    g.state->currentTime = 2;
    auto f = entity(1, 1);
    EXPECT_TRUE(f->is3D);
    EXPECT_NE(dynamic_cast<Sprite3d*>(f->sprite.get()), nullptr);
    EXPECT_EQ(f->toString().utf8(), "Entity(ENull)");
    EXPECT_EQ(g.hero->toString().utf8(), "Hero(EHero)");
}

TEST_F(EntityTest, CollisionListPutsMonstersFirstAndLeavesRemovedOnesOut) {
    Game& g = start();
    g.collides.clear();
    auto a = entity(1, 1), b = entity(2, 2), mob = entity(3, 3, ent::EntityKind::mob(rt::String("Bat")));
    EXPECT_TRUE(a->set_isCollide(true));
    EXPECT_TRUE(b->set_isCollide(true));
    EXPECT_TRUE(mob->set_isCollide(true));
    EXPECT_TRUE(mob->set_isCollide(true));  // again: nothing changes
    ASSERT_EQ(g.collides.size(), 3u);
    EXPECT_EQ(g.collides[0].get(), mob.get());
    EXPECT_EQ(g.collides[2].get(), b.get());
    a->remove();
    EXPECT_FALSE(listed(g.collides, a.get()));
    EXPECT_FALSE(a->set_isCollide(true));
    EXPECT_FALSE(a->isCollide);
    a->add();
    a->add();
    EXPECT_EQ(std::count(g.entities.begin(), g.entities.end(), a), 1);
    EXPECT_FALSE(a->isCollide);
    EXPECT_FALSE(a->isRemoved());
}

TEST_F(EntityTest, RemoveTakesAttachedEffectsAlong) {
    Game& g = start();
    auto e = entity(1, 1), fx = entity(1, 1);
    e->addFx(fx);
    e->remove();
    EXPECT_TRUE(e->fxs.empty());
    EXPECT_TRUE(fx->isRemoved());
    EXPECT_TRUE(e->isRemoved());
    EXPECT_FALSE(listed(g.entities, fx.get()));
}

// A removed entity is no longer updated: its queue keeps no entry, neither the ones it had nor the
// ones queued after its removal, so closures on the entity let it go at once. Put back (`add`,
// `reload`), it keeps its queue.
TEST_F(EntityTest, RemovedEntityQueueKeepsNoEntry) {
    start();
    int runs = 0;
    auto e = entity(2, 2);
    rt::Ref<ent::Entity> self = e;
    e->event->wait(0.1, [self, &runs] { runs++; });
    e->event->waitUntil([self](double) { return false; });
    self = nullptr;
    e->reload();
    e->add();
    EXPECT_EQ(e->event->updateList.size(), 2u);
    size_t live = ent::Entity::liveCount();
    e->remove();
    EXPECT_FALSE(e->event->hasEvents());
    rt::Ref<ent::Entity> again = e;
    e->event->wait(0.1, [again] {});
    e->event->add([again](double) {});
    again = nullptr;
    EXPECT_FALSE(e->event->hasEvents());
    e = nullptr;
    EXPECT_EQ(ent::Entity::liveCount(), live - 1);
    // Back in the game, its queue runs again.
    auto back = entity(3, 3);
    back->remove();
    back->add();
    back->event->add([&runs](double) { runs++; });
    back->update(1);
    EXPECT_EQ(runs, 1);
}

TEST_F(EntityTest, RemoveStopsLoopingSoundsAndReloadKeepsThePlace) {
    start();
    auto e = entity(4, 5);
    auto sound = hxd::Res::get_loader()->loadCache<hxd::res::Sound>(rt::String("sfxBank/loop.wav"));
    auto c = Sfx::play(sound, e.get(), 1, true);
    ASSERT_TRUE(c);
    ASSERT_EQ(e->channels.size(), 1u);
    e->remove();
    EXPECT_TRUE(e->channels.empty());
    EXPECT_EQ(c->manager, nullptr);  // stopped and released
    // reload: a new sprite at the old one's place, turn and animation, back in the world.
    e->add();
    rt::Ref<Sprite> old = e->sprite;
    old->set_rotation(1.0);
    old->play(rt::String("attack"));
    e->reload();
    EXPECT_NE(e->sprite.get(), old.get());
    EXPECT_EQ(e->sprite->x, 4);
    EXPECT_EQ(e->sprite->rotation, 1.0);
    EXPECT_EQ(e->sprite->get_currentAnim().utf8(), "attack");
    EXPECT_FALSE(e->isRemoved());
    EXPECT_TRUE(old->isRemoved());
    // Boxes from the frame shown: a 16 × 8 tile standing on the position.
    e->sprite->anim->play({h2d::Tile::fromColor(0xFF, 16, 8)->sub(0, 0, 16, 8, -8, -8)});
    e->boundsFromSprite();
    EXPECT_EQ(e->collideBounds->xMin, -0.5);
    EXPECT_EQ(e->collideBounds->yMin, -0.5);
    EXPECT_EQ(e->collideBounds->xMax, 0.5);
    EXPECT_EQ(e->hitBounds->yMax, 0);
    EXPECT_NE(e->hitBounds.get(), e->collideBounds.get());
}

TEST_F(EntityTest, BoundsStandOnThePositionOrAreCentred) {
    start();
    auto e = entity(1, 1);
    struct Row {
        double w, h, hw, hh;
        bool centered;
        double cx0, cy0, cx1, cy1, hx0, hy0;
    };
    for (Row r : {Row{1, 2, 1, 2, false, -0.5, -2, 0.5, 0, -0.5, -2}, Row{1, 2, 1, 2, true, -0.5, -1, 0.5, 1, -0.5, -1},
                  Row{0.8, 0.6, 2.5, 2.5, false, -0.4, -0.6, 0.4, 0, -1.25, -2.5}}) {
        e->initBounds(r.w, r.h, r.hw, r.hh, r.centered);
        auto& c = *e->collideBounds;
        EXPECT_DOUBLE_EQ(c.xMin, r.cx0);
        EXPECT_DOUBLE_EQ(c.yMin, r.cy0);
        EXPECT_DOUBLE_EQ(c.xMax, r.cx1);
        EXPECT_NEAR(c.yMax, r.cy1, 1e-12);
        EXPECT_DOUBLE_EQ(e->hitBounds->xMin, r.hx0);
        EXPECT_DOUBLE_EQ(e->hitBounds->yMin, r.hy0);
    }
}

TEST_F(EntityTest, MoveReportsWhetherTheEntityMoved) {
    Game& g = start("Walls");
    auto e = entity(2.5, 2.5);
    e->initBounds(0.8, 0.8, 0.8, 0.8, true);
    EXPECT_FALSE(e->move(0, 0));
    EXPECT_TRUE(e->move(0.1, 0));
    EXPECT_DOUBLE_EQ(e->sprite->x, 2.6);
    // Towards the block at (4, 3): the push-out stops the box at the wall, half way.
    e->sprite->set_x(3.5);
    e->sprite->set_y(3.5);
    EXPECT_TRUE(e->move(0.2, 0));
    EXPECT_NEAR(e->sprite->x, 3.6, 1e-4);
    e->sprite->set_x(3.5);
    e->checkFullMove = true;
    EXPECT_FALSE(e->move(0.2, 0));
    EXPECT_TRUE(e->move(-0.2, 0));
    // Against the wall: refused whole.
    e->checkFullMove = false;
    e->sprite->set_x(3.6 - 1e-5);
    EXPECT_FALSE(e->move(0.2, 0));
    // Without the push-out walls do not count.
    e->doRecal = false;
    EXPECT_TRUE(e->move(0.4, 0));
    (void)g;
}

TEST_F(EntityTest, FuturStepsOfMoreThanHalfATileAreRefused) {
    Game& g = start();
    auto& lv = heights(g);
    lv.height = [](double x, double) { return x >= 5 ? 0.6 : 0.0; };
    g.state->currentTime = 2;
    struct Row {
        int mode;
        bool street;
        bool moves;
    };
    for (Row r : {Row{0, false, false}, Row{0, true, true}, Row{3, false, true}, Row{1, false, false}}) {
        g.mode = r.mode;
        if (r.street)
            lv.setFlag(8);
        else
            lv.unsetFlag(8);
        auto e = entity(4.8, 3);
        EXPECT_EQ(e->move(0.4, 0), r.moves) << r.mode << r.street;
        EXPECT_DOUBLE_EQ(e->sprite->x, r.moves ? 5.2 : 4.8);
        EXPECT_DOUBLE_EQ(e->sprite->get_z(), 0.0);  // z is only re-read by the check
        e->remove();
    }
    // A step of 0.5 is taken.
    lv.height = [](double x, double) { return x >= 5 ? 0.5 : 0.0; };
    g.mode = 0;
    lv.unsetFlag(8);
    auto e = entity(4.8, 3);
    EXPECT_TRUE(e->move(0.4, 0));
    EXPECT_DOUBLE_EQ(e->sprite->get_z(), 0.5);
}

TEST_F(EntityTest, RepellSharesTheOverlapByMass) {
    start();
    auto a = entity(5, 5), b = entity(5.4, 5);
    a->doRecal = b->doRecal = false;
    a->repell(b.get());  // r = 1.5, k = -1.1, equal masses
    EXPECT_NEAR(a->sprite->x, 5 - 0.4 * 1.1 * 0.5, 1e-12);
    EXPECT_NEAR(b->sprite->x, 5.4 + 0.4 * 1.1 * 0.5, 1e-12);
    // The lighter one moves more: masses 1 and 3.
    auto c = entity(5, 8), d = entity(5.4, 8);
    c->doRecal = d->doRecal = false;
    d->mass = 3;
    c->repell(d.get());
    EXPECT_NEAR(c->sprite->x, 5 - 0.4 * 1.1 * 0.75, 1e-12);
    EXPECT_NEAR(d->sprite->x, 5.4 + 0.4 * 1.1 * 0.25, 1e-12);
    // Far apart: nothing.
    auto e = entity(1, 1), f = entity(3, 1);
    e->repell(f.get());
    EXPECT_EQ(e->sprite->x, 1);
}

TEST_F(EntityTest, ContactAndHitTestsIncludeTheirBorders) {
    Game& g = start();
    auto e = entity(5, 5), o = entity(6, 5);
    struct Row {
        double x, y;
        bool in;
    };
    for (Row r : {Row{5.5, 5, true}, Row{5.5001, 5, false}, Row{4.5, 4, true}, Row{5, 4.0, true}, Row{5, 3.99, false}}) {
        EXPECT_EQ(e->collide(nullptr, r.x, r.y), r.in) << r.x << "," << r.y;
        EXPECT_EQ(e->hit(nullptr, r.x, r.y), r.in) << r.x << "," << r.y;
    }
    EXPECT_TRUE(e->collide(o.get()));  // edges touch at x 5.5
    EXPECT_TRUE(e->hit(o.get()));
    o->sprite->set_x(6.01);
    EXPECT_FALSE(e->collide(o.get()));
    // In 2D the height lifts the box on screen.
    o->sprite->set_x(5);
    o->sprite->set_z(1.5);
    EXPECT_FALSE(e->collide(o.get()));
    EXPECT_EQ(failure([&] { e->collide(nullptr); }), "hit(): missing parameters ");
    EXPECT_EQ(failure([&] { e->hit(nullptr, 1.0); }), "hit(): missing parameters ");
    // 3D: heights within 1.3 hit.
    g.state->currentTime = 2;
    auto a = entity(5, 5), b = entity(5, 5);
    b->sprite->set_z(1.3);
    EXPECT_TRUE(a->hit(b.get()));
    b->sprite->set_z(1.31);
    EXPECT_FALSE(a->hit(b.get()));
    EXPECT_FALSE(a->hit(nullptr, 5.0, 5.0, 1.31));
    EXPECT_TRUE(a->hit(nullptr, 5.0, 5.0, 1.3));
    // hitWith always subtracts the height.
    h2d::col::Bounds box;
    box.set(-0.1, -0.1, 0.1, 0.1);
    a->sprite->set_z(2);
    EXPECT_FALSE(a->hitWith(box, 5, 4.5));
    EXPECT_TRUE(a->hitWith(box, 5, 2.5));
    EXPECT_TRUE(a->hitWith(box, 5, 4.5, 2));
}

TEST_F(EntityTest, DirectionsAnglesAndDistancesToOthers) {
    start();
    auto e = entity(5, 5);
    struct Row {
        double dx, dy;
        int dir;
    };
    for (Row r : {Row{2, -2, 1}, Row{-3, 1, 4}, Row{0, 0, 5}}) {
        auto o = entity(5 + r.dx, 5 + r.dy);
        EXPECT_EQ(e->getDirTo(o.get()), r.dir);
    }
    auto o = entity(8, 9);
    EXPECT_DOUBLE_EQ(e->getDistTo(o.get()), 5);
    EXPECT_DOUBLE_EQ(e->getAngTo(nullptr, 6.0, 5.0), 0);
    EXPECT_DOUBLE_EQ(e->getAngTo(nullptr), 0);
    EXPECT_DOUBLE_EQ(e->getDistTo(nullptr), 0);
    EXPECT_DOUBLE_EQ(ent::Entity::defaultWeapon()->get(rt::String("pushback")).toFloat(), 0.3);
}

TEST_F(EntityTest, NearestFreePlace) {
    start("Walls");
    auto e = entity(2.5, 2.5);
    e->initBounds(0.8, 0.8, 0.8, 0.8, true);
    EXPECT_FALSE(e->isStuckInWall());
    EXPECT_TRUE(e->recalNearest());
    EXPECT_EQ(e->sprite->x, 2.5);
    EXPECT_EQ(e->sprite->y, 2.5);
    // Inside the block's edge: a free place within the rings.
    e->sprite->set_x(3.7);
    e->sprite->set_y(3.5);
    EXPECT_TRUE(e->isStuckInWall());
    EXPECT_TRUE(e->recalNearest());
    EXPECT_FALSE(e->isStuckInWall());
    EXPECT_LT(std::hypot(e->sprite->x - 3.7, e->sprite->y - 3.5), 0.5);
    // Deep in the outer wall's corner: nothing within two tiles.
    e->sprite->set_x(-5);
    e->sprite->set_y(-5);
    EXPECT_FALSE(e->recalNearest());
    EXPECT_EQ(e->sprite->x, -5);
}

TEST_F(EntityTest, KnockBackEndsBelowASmallStepOrWhenBlocked) {
    Game& g = start();
    auto e = entity(5, 5), from = entity(4, 5);
    int ends = 0;
    e->pushBack(from.get(), 0.005, [&] { ends++; });
    EXPECT_EQ(e->pushingBack, 1);
    step(g);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(e->pushingBack, 0);
    EXPECT_EQ(e->sprite->x, 5);
    // A real one moves away from the attacker and slows by 0.8 a step.
    e->pushBack(from.get(), 0.3, [&] { ends++; });
    step(g);
    EXPECT_NEAR(e->sprite->x, 5.3, 1e-12);
    step(g);
    EXPECT_NEAR(e->sprite->x, 5.54, 1e-12);
    step(g, 1, 30);
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(e->pushingBack, 0);
}

TEST_F(EntityTest, TouchZoneCallsOncePerNewFinger) {
    Game& g = start();
    auto e = entity(5, 5);
    int calls = 0;
    rt::Ref<ent::Entity> seen;
    e->addTouch(32, 48, [&](rt::Ref<ent::Entity> who) {
        calls++;
        seen = who;
    });
    ASSERT_TRUE(e->touchZone);
    EXPECT_EQ(e->touchZone->x, g.level->root2d->x + 5 * 16 - 16);
    EXPECT_EQ(e->touchZone->y, g.level->root2d->y + 5 * 16 - 48);
    auto push = [&](int64_t finger) { e->touchZone->onPush(rt::create<hxd::Event>(hxd::EventKind::EPush, 1.0, 1.0, finger)); };
    auto release = [&](int64_t finger) {
        e->touchZone->onRelease(rt::create<hxd::Event>(hxd::EventKind::ERelease, 1.0, 1.0, finger));
    };
    int64_t a = hxd::Event::makeFingerId(0, 7), b = hxd::Event::makeFingerId(1, 2);
    struct Row {
        char what;  // p push, r release
        int64_t finger;
        int calls;
    };
    for (Row r : {Row{'p', hxd::kNoFinger, 0}, Row{'p', a, 1}, Row{'p', a, 1}, Row{'p', b, 2}, Row{'r', a, 2},
                  Row{'p', b, 2}, Row{'r', b, 2}, Row{'p', b, 3}, Row{'p', a, 4}}) {
        if (r.what == 'p')
            push(r.finger);
        else
            release(r.finger);
        EXPECT_EQ(calls, r.calls);
    }
    EXPECT_EQ(seen.get(), e.get());
    // The zone follows the entity at each update and leaves with it.
    e->sprite->set_x(6);
    step(g);
    EXPECT_EQ(e->touchZone->x, g.level->root2d->x + 6 * 16 - 16);
    e->remove();
    EXPECT_EQ(e->touchZone->parent, nullptr);
}

TEST_F(EntityTest, IntoScreenTestsTheBoxCornersAgainstTheView) {
    Game& g = start();
    g.sfx->width = 160;
    g.sfx->height = 160;  // 10 × 10 tiles
    g.scroll->set(8, 8);
    auto e = entity(13.4, 8);  // box x 12.9..13.9: one side inside the view (3..13)
    EXPECT_TRUE(e->intoScreen());
    EXPECT_FALSE(e->intoScreen(true));
    e->sprite->set_x(12.5);
    EXPECT_TRUE(e->intoScreen(true));
    e->sprite->set_x(13.6);
    EXPECT_FALSE(e->intoScreen());
}

TEST_F(EntityTest, FreezeSlowsForItsDurationThenThaws) {
    Game& g = start();
    auto e = entity(5, 5);
    int ends = 0;
    e->freeze(0.1, 1, [&] { ends++; });
    EXPECT_EQ(ends, 1);  // cannot be frozen: completes at once
    e->canBeFreeze = true;
    e->freeze(0.1, 1, [&] { ends++; });
    EXPECT_EQ(e->get_freezeFactor(), 0.1);
    EXPECT_TRUE(e->sprite->anim->getShader<h3d::shader::ColorMatrix>());
    e->freeze(0.5, 1, [&] { ends += 100; });  // frozen already: ignored, never completed
    EXPECT_EQ(e->get_freezeFactor(), 0.1);
    int steps = 0;
    while (e->get_freezeFactor() == 0.1 && steps < 1000) step(g), steps++;
    EXPECT_EQ(steps, 62);  // 60 steps of a sixtieth, then the thaw starts
    int thaw = 0;
    while (e->get_freezeFactor() != 1 && thaw < 1000) step(g), thaw++;
    EXPECT_NEAR(thaw, 50, 1);
    EXPECT_EQ(ends, 2);
    EXPECT_FALSE(e->sprite->anim->getShader<h3d::shader::ColorMatrix>());
    // A boss thaws after a tenth: 5 s become 0.5 s.
    auto boss = rt::create<ent::FighterBase>(ent::EntityKind::mob(rt::String("Boss")), 3.0, 3.0);
    boss->freeze(0.1, 5);
    steps = 0;
    while (boss->get_freezeFactor() == 0.1 && steps < 1000) step(g), steps++;
    EXPECT_EQ(steps, 32);
}

TEST_F(EntityTest, ShakeRunsItsTimeAndSettles) {
    Game& g = start();
    auto e = entity(5, 5);
    int ends = 0;
    e->shake(1, 1, [&] { ends++; });
    int steps = 0;
    bool moved = false;
    while (e->isShaking && steps < 1000) {
        step(g);
        steps++;
        moved = moved || e->sprite->anim->shakeX != 0;
    }
    EXPECT_NEAR(steps, 61, 1);
    EXPECT_TRUE(moved);
    EXPECT_EQ(e->sprite->anim->shakeX, 0);
    EXPECT_EQ(e->sprite->anim->shakeY, 0);
    EXPECT_EQ(ends, 1);
    // A 3D model sprite has no 2D node: the shake runs its time and completes.
    g.state->currentTime = 2;
    auto f = entity(5, 5);
    f->shake(1, 0.1, [&] { ends++; });
    step(g, 1, 10);
    EXPECT_EQ(ends, 2);
}

TEST_F(EntityTest, SpecialsOnTheirQueues) {
    Game& g = start();
    auto e = entity(5, 5);
    Special s;
    // appear: about 60 frames, ending at exactly 1.
    e->scriptSpecial(rt::String("appear"), rt::Value(), s.onEnd());
    EXPECT_EQ(e->sprite->get_alpha(), 0);
    for (int i = 0; i < 59; i++) g.event->update(1);
    EXPECT_EQ(s.ends, 0);
    g.event->update(1);
    EXPECT_EQ(s.ends, 1);
    EXPECT_EQ(e->sprite->get_alpha(), 1.0);
    // disappear: ends below 0 and leaves the entity in the world.
    e->scriptSpecial(rt::String("disappear"), rt::Value(6), s.onEnd());
    for (int i = 0; i < 10; i++) g.event->update(1);
    EXPECT_EQ(s.ends, 1);
    g.event->update(1);
    EXPECT_EQ(s.ends, 2);
    EXPECT_FALSE(e->isRemoved());
    // fall with 0: acceleration 0.01.
    e->sprite->set_z(1);
    e->scriptSpecial(rt::String("fall"), rt::Value(0), s.onEnd());
    g.event->update(1);
    EXPECT_DOUBLE_EQ(e->sprite->get_z(), 1);  // the speed starts at 0
    g.event->update(1);
    EXPECT_DOUBLE_EQ(e->sprite->get_z(), 0.99);
    for (int i = 0; i < 20 && s.ends == 2; i++) g.event->update(1);
    EXPECT_EQ(s.ends, 3);
    EXPECT_EQ(e->sprite->get_z(), 0);
    // unfreeze: at the entity's next update only.
    e->sprite->set_freezeFactor(0.5);
    e->scriptSpecial(rt::String("unfreeze"), rt::Value(), s.onEnd());
    EXPECT_EQ(e->get_freezeFactor(), 1);
    g.event->update(1);
    EXPECT_EQ(s.ends, 3);
    e->update(1);
    EXPECT_EQ(s.ends, 4);
    // freeze on any entity.
    e->scriptSpecial(rt::String("freeze"), rt::Value(1), s.onEnd());
    EXPECT_TRUE(e->canBeFreeze);
    EXPECT_EQ(e->get_freezeFactor(), 0.1);
    // rotate, rotateAuto and float run for good and complete at once.
    e->scriptSpecial(rt::String("rotate"), rt::Value(), s.onEnd());
    e->scriptSpecial(rt::String("rotateAuto"), rt::Value(), s.onEnd());
    e->scriptSpecial(rt::String("float2"), rt::Array::of({rt::Value(1), rt::Value(0.1), rt::Value(0)}), s.onEnd());
    EXPECT_EQ(s.ends, 7);
    // gotoLastFrame, hide/show, under, grey: at once.
    e->scriptSpecial(rt::String("hide"), rt::Value(), s.onEnd());
    EXPECT_FALSE(e->sprite->get_visible());
    e->scriptSpecial(rt::String("show"), rt::Value(), s.onEnd());
    EXPECT_TRUE(e->sprite->get_visible());
    e->scriptSpecial(rt::String("grey"), rt::Value(), s.onEnd());
    EXPECT_TRUE(e->sprite->anim->filter);
    e->scriptSpecial(rt::String("grey"), rt::Value(false), s.onEnd());
    EXPECT_FALSE(e->sprite->anim->filter);
    EXPECT_EQ(s.ends, 11);
    // waitRemove and burn on the game's queue.
    auto w = entity(2, 2);
    w->scriptSpecial(rt::String("waitRemove"), rt::Value(), s.onEnd());
    g.event->update(1);
    EXPECT_EQ(s.ends, 11);
    w->scriptSpecial(rt::String("burn"), rt::Value(), s.onEnd());
    for (int i = 0; i < 99; i++) g.event->update(1);
    EXPECT_FALSE(w->isRemoved());
    g.event->update(1);
    EXPECT_TRUE(w->isRemoved());
    g.event->update(1);
    EXPECT_EQ(s.ends, 13);
}

TEST_F(EntityTest, SpecialArgumentsAndFailures) {
    Game& g = start();
    auto e = entity(5, 5);
    Special s;
    auto nan = rt::Value(std::nan(""));
    EXPECT_EQ(failure([&] { e->scriptSpecial(rt::String("jump"), record({{"x", rt::Value(0.1)}, {"z", nan}}), s.onEnd()); }),
              "Missing z arg");
    EXPECT_EQ(failure([&] { e->scriptSpecial(rt::String("dance"), rt::Value(), s.onEnd()); }), "Unknown special action dance");
    EXPECT_EQ(failure([&] { e->scriptSpecial(rt::String(), rt::Value(), s.onEnd()); }), "Unknown special action null");
    EXPECT_EQ(failure([&] { e->scriptSpecial(rt::String("float2"), rt::Value(3), s.onEnd()); }), "Can't cast Int to Object");
    EXPECT_EQ(failure([&] { e->scriptSpecial(rt::String("appear"), rt::Value(rt::String("fast")), s.onEnd()); }),
              "Can't cast String to Float");
    EXPECT_EQ(failure([&] { e->scriptSpecial(rt::String("attach"), record({{"to", rt::Value(4)}}), s.onEnd()); }),
              "Can't cast Int to ent.Entity");
    EXPECT_EQ(failure([&] { e->scriptSpecial(rt::String("hide"), rt::Value(rt::String("arm")), s.onEnd()); }),
              "Null access");
    EXPECT_EQ(s.ends, 0);
    // jump without z: hops from a speed of 0 until a move is refused (at the level's bottom).
    Special hop;
    e->scriptSpecial(rt::String("jump"), record({{"x", rt::Value(0)}, {"y", rt::Value(0)}}), hop.onEnd());
    g.event->update(1);
    EXPECT_NEAR(e->sprite->y, 5.025, 1e-12);
    for (int i = 0; i < 100 && !hop.ends; i++) g.event->update(1);
    EXPECT_EQ(hop.ends, 1);
    EXPECT_LE(e->sprite->y, 16);
    // light without s: never reaches the level.
    e->scriptSpecial(rt::String("light"), record({{"l", rt::Value(0.5)}}), s.onEnd());
    step(g, 1, 50);
    EXPECT_EQ(e->sprite->get_color()->x, 1);
    // light with a number: speed 1, 0.01 a step.
    auto f = entity(3, 3);
    f->scriptSpecial(rt::String("light"), rt::Value(0.9), s.onEnd());
    step(g, 1, 9);
    EXPECT_EQ(s.ends, 0);
    step(g);
    EXPECT_NEAR(f->sprite->get_color()->y, 0.9, 1e-12);
    EXPECT_EQ(s.ends, 1);
    // grey and hide of a part on a 3D model sprite: grey does nothing, a missing part is named.
    g.state->currentTime = 2;
    auto m = entity(3, 3);
    m->scriptSpecial(rt::String("grey"), rt::Value(), s.onEnd());
    EXPECT_EQ(failure([&] { m->scriptSpecial(rt::String("hide"), rt::Value(rt::String("arm")), s.onEnd()); }),
              "Missing arm");
    EXPECT_EQ(s.ends, 2);
}

TEST_F(EntityTest, AttachAndDetachKeepThePlace) {
    Game& g = start();
    auto e = entity(5, 5), to = entity(8, 2);
    Special s;
    rt::Ref<Sprite> real = e->sprite;
    e->scriptSpecial(rt::String("attach"), record({{"to", rt::Value(to)}, {"x", rt::Value(1)}, {"y", rt::Value(-2)}}),
                     s.onEnd());
    EXPECT_EQ(e->tmp.get(), real.get());
    EXPECT_NE(e->sprite.get(), real.get());
    EXPECT_EQ(e->sprite->x, 5);
    EXPECT_EQ(real->x, 1);
    EXPECT_EQ(real->anim->parent, to->sprite->anim.get());  // drawn relative to it
    e->scriptSpecial(rt::String("detach"), rt::Value(), s.onEnd());
    EXPECT_EQ(e->sprite.get(), real.get());
    EXPECT_EQ(real->x, 5);
    EXPECT_EQ(real->anim->parent, g.level->root2d.get());
    EXPECT_FALSE(e->tmp);
    EXPECT_EQ(s.ends, 2);
    EXPECT_EQ(failure([&] { e->scriptSpecial(rt::String("detach"), rt::Value(), s.onEnd()); }), "Null access");
    (void)g;
}

TEST_F(EntityTest, HitProtocolOfTheFighterBase) {
    Game& g = start();
    auto f = rt::create<ent::FighterBase>(ent::EntityKind::mob(rt::String("Bat")), 5.0, 5.0);
    auto f2 = rt::create<ent::FighterBase>(ent::EntityKind::mob(rt::String("Bat")), 5.0, 5.0);
    EXPECT_EQ(f2->fid, f->fid + 1);
    EXPECT_EQ(f->life, 1);
    EXPECT_TRUE(f->canBeFreeze);
    EXPECT_EQ(g.fighters.back().get(), f2.get());
    auto attacker = entity(5, 5);
    EXPECT_TRUE(f->hit(attacker.get()));
    // Blinking or lifeless: no unforced hit, the forced one runs the geometric test.
    f->isBlinking = true;
    EXPECT_FALSE(f->hit(attacker.get()));
    EXPECT_TRUE(f->hit(attacker.get(), std::nullopt, std::nullopt, std::nullopt, true));
    EXPECT_FALSE(f->canPowerHit(rt::String("Deza")));
    f->isBlinking = false;
    f->life = 0;
    EXPECT_FALSE(f->hit(attacker.get()));
    // hurt: the rules service's damage, life floored at 0, the base blink ends at once.
    f->life = 10;
    auto token = rt::create<ent::Damage>(3);
    f->hurt(token.get(), ent::Entity::defaultWeapon());
    EXPECT_EQ(f->life, 7);
    EXPECT_FALSE(f->isBlinking);
    EXPECT_TRUE(f->hit(attacker.get()));
    f->hurt(rt::create<ent::Damage>(50).get(), ent::Entity::defaultWeapon());
    EXPECT_EQ(f->life, 0);
    // The death handler's default calls the continuation at once.
    int next = 0;
    f->onDieEvent([&] { next++; });
    EXPECT_EQ(next, 1);
    f->remove();
    EXPECT_EQ(std::count(g.fighters.begin(), g.fighters.end(), f), 0);
    f->add();
    EXPECT_EQ(g.fighters.back().get(), f.get());
}

TEST_F(EntityTest, BlinkingFighterIsHurtWithoutANewBlink) {
    start();
    struct Blinker : ent::FighterBase {
        int blinks = 0;
        void blink() override { blinks++; }
    };
    auto f = rt::create<Blinker>(ent::EntityKind::mob(rt::String("Bat")), 5.0, 5.0);
    f->life = 10;
    f->hurt(rt::create<ent::Damage>(2).get(), ent::Entity::defaultWeapon());
    EXPECT_TRUE(f->isBlinking);
    f->hurt(rt::create<ent::Damage>(2).get(), ent::Entity::defaultWeapon());
    EXPECT_EQ(f->blinks, 1);
    EXPECT_EQ(f->life, 6);
}

TEST_F(EntityTest, ActionableChecksInOrder) {
    Game& g = start();
    auto a = rt::create<ent::Actionable>(ent::EntityKind::active(rt::String("Lever")), 5.0, 5.0);
    int starts = 0, runs = 0, powers = 0;
    auto onStart = [&] { starts++; };
    EXPECT_FALSE(a->heroAction(onStart, nullptr));  // no hook
    EXPECT_EQ(starts, 0);
    a->script = [&](rt::Callback<void()> end) {
        runs++;
        end();
    };
    int ended = 0;
    a->scriptLock = true;
    EXPECT_FALSE(a->heroAction(onStart, [&] { ended++; }));
    a->scriptLock = false;
    EXPECT_TRUE(a->heroAction(onStart, [&] { ended++; }));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ended, 1);
    a->powerScript = [&](rt::String, int32_t, rt::Callback<void()>) { powers++; };
    g.heroApi->setLock(true);
    EXPECT_FALSE(a->powerAction(rt::String("Deza"), 1, nullptr));
    g.heroApi->setLock(false);
    EXPECT_TRUE(a->powerAction(rt::String("Deza"), 1, nullptr));
    EXPECT_EQ(powers, 1);
    EXPECT_FALSE(a->pushAction(3));
    EXPECT_TRUE(a->getActionTip().isNull());
    // onHit stores the hook and continues once; other names are the entity's.
    a->heroHit();
    Special s;
    int hits = 0;
    a->scriptSpecial(rt::String("onHit"), rt::Value(rt::fn([&](rt::Ref<rt::Function>) { hits++; })), s.onEnd());
    EXPECT_EQ(s.ends, 1);
    a->heroHit();
    EXPECT_EQ(hits, 1);
    a->scriptSpecial(rt::String("hide"), rt::Value(), s.onEnd());
    EXPECT_EQ(s.ends, 2);
    // Damage tokens leave the game at once.
    auto t = rt::create<ent::PowerDamage>(rt::String("Vadid"), 2);
    EXPECT_EQ(t->sprite->x, 0);
    EXPECT_FALSE(listed(g.entities, t.get()));
    EXPECT_EQ(t->kind.toString().utf8(), "EPowerDamage(Vadid,2)");
}

TEST_F(EntityTest, RemovedEntitiesAreFreedAfterALevelChange) {
    Game& g = start();
    // Entities holding themselves through their own queues, hooks and touch zone, and the game's.
    auto populate = [&] {
        auto e = entity(5, 5);
        e->canBeFreeze = true;
        e->freeze(0.1, 1);
        e->shake();
        e->scriptSpecial(rt::String("rotate"), rt::Value(), nullptr);
        e->scriptSpecial(rt::String("burn"), rt::Value(), nullptr);
        auto f = rt::create<ent::FighterBase>(ent::EntityKind::mob(rt::String("Bat")), 3.0, 3.0);
        f->pushBack(e.get(), 0.3);
        e->addTouch(10, 10, [](rt::Ref<ent::Entity>) {});
        auto a = rt::create<ent::Actionable>(ent::EntityKind::npc(rt::String("Bob")), 4.0, 4.0);
        rt::Ref<ent::Actionable> keep = a;
        a->script = [keep](rt::Callback<void()> end) { end(); };
        step(g, 1, 3);
    };
    auto leave = [&] {
        go("Pyramid", 0);
        for (int i = 0; i < 200 && g.event->hasEvents(); i++) g.event->update(1);
        step(g);
    };
    // Once first, so that what is made once for a run (caches, the sounds) is there before counting.
    populate();
    leave();
    size_t objects = rt::Object::liveObjects();
    size_t entities = ent::Entity::liveCount();
    populate();
    leave();
    EXPECT_EQ(ent::Entity::liveCount(), entities);
    EXPECT_EQ(rt::Object::liveObjects(), objects);
}

}  // namespace entity_test
