// Pick-ups and monster spawn points headless: the drop's time-out while the hero is locked, its
// drift window, rest in water and hover, what each content gives; the spawn point's wake and sleep
// distances by era and mode, its off-screen sleep, the "MobOnly" tile, the script name, the death
// chain, "spawn" and the shoot-em-up's failure.
#include <gtest/gtest.h>

#include "entity_fixture.h"
#include "failure.h"

#include <cmath>

#include "ent/Drop.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/MonsterSlot.h"
#include "ent/z/Mob.h"
#include "game/Scroll.h"
#include "h2d/col/Bounds.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "logic/ScriptEntity.h"
#include "map/Level.h"
#include "map/fx/Scene.h"
#include "rt/Array.h"

namespace pickup_slot_test {

using entitytest::EntityTest;
using test::failure;

namespace {

ent::DropKind kindOf(ent::DropKind::Tag t, int amount = 0) {
    ent::DropKind k;
    k.tag = t;
    k.amount = amount;
    return k;
}

// The hero's hit box made a point, so that only a test that wants it collects.
void pointHero(Game& g) { g.hero->hitBounds->set(-0.01, -0.01, 0.01, 0.01); }

void rename(Game& g, const char* id) {
    auto e = rt::create<rt::Anon>();
    e->set(rt::String("id"), rt::Value(rt::String(id)));
    e->set(rt::String("kind"), rt::Value(g.mode));
    g.level->entry = rt::Value(e);
}

}  // namespace

TEST_F(EntityTest, DropTimesOutOnlyWhileTheHeroIsFree) {
    Game& g = start();
    pointHero(g);
    auto& hero = *g.hero;
    auto d = rt::create<ent::Drop>(kindOf(ent::DropKind::Gold, 5), hero.sprite->x + 3, hero.sprite->y);
    EXPECT_EQ(d->time, 1800);
    EXPECT_DOUBLE_EQ(d->collideBounds->xMax - d->collideBounds->xMin, 0.6);
    EXPECT_LT(d->zAcc, -0.05);  // the top-down hop, halved in the past
    EXPECT_GE(d->zAcc, -0.15);
    g.heroApi->setLock(true);
    step(g, 1, 100);
    EXPECT_EQ(d->time, 1800);
    g.heroApi->setLock(false);
    step(g, 1, 10);
    EXPECT_EQ(d->time, 1790);
    d->time = 0.5;
    step(g);
    EXPECT_TRUE(d->isRemoved());
}

TEST_F(EntityTest, DropDriftsToAVeryCloseFreeHero) {
    Game& g = start();
    pointHero(g);
    double hx = g.hero->sprite->x, hy = g.hero->sprite->y;
    struct Row {
        double offset;
        bool locked;
        bool drifts;
    };
    for (Row r : {Row{0.5, false, true}, Row{0.2, false, false}, Row{0.5, true, false}, Row{0.75, false, false}}) {
        g.heroApi->setLock(r.locked);
        auto d = rt::create<ent::Drop>(kindOf(ent::DropKind::Gold, 1), hx + r.offset, hy);
        d->power = 0;  // no hop
        double z0 = d->sprite->get_z();
        step(g);
        EXPECT_EQ(d->sprite->x < hx + r.offset - 0.05, r.drifts) << r.offset << r.locked;
        // Without the drift it falls.
        EXPECT_EQ(d->sprite->get_z() != z0, !r.drifts) << r.offset << r.locked;
        d->remove();
    }
}

TEST_F(EntityTest, DropContents) {
    Game& g = start();
    auto& st = *g.state;
    if (!st.level) st.level.emplace();
    st.level->life = 100;  // the maximum life
    st.team.resize(2);
    st.team[0].life = 10;
    st.team[1].life = -1;  // full
    g.heroApi->set_life(100);
    auto at = [&] { return std::pair{g.hero->sprite->x, g.hero->sprite->y - 0.5}; };
    // Life at full life: the hero stays at the maximum, the team heals by ceil(100 × 0.0667) = 7.
    auto [x, y] = at();
    auto heart = rt::create<ent::Drop>(kindOf(ent::DropKind::Life), x, y);
    g.hero->isBlinking = true;  // a forced test: a blinking hero collects too
    step(g);
    EXPECT_TRUE(heart->isRemoved());
    EXPECT_EQ(g.heroApi->get_life(), 100);
    EXPECT_EQ(st.team[0].life, 17);
    EXPECT_EQ(st.team[1].life, -1);
    g.heroApi->set_life(50);
    rt::create<ent::Drop>(kindOf(ent::DropKind::Life), x, y)->loot();
    EXPECT_EQ(g.heroApi->get_life(), 57);
    int gold = st.gold;
    rt::create<ent::Drop>(kindOf(ent::DropKind::Gold, 12), x, y)->loot();
    EXPECT_EQ(st.gold, gold + 12);
    ASSERT_TRUE(st.level);
    int xp = st.level->xp;
    rt::create<ent::Drop>(kindOf(ent::DropKind::XP, 3), x, y)->loot();
    EXPECT_EQ(st.level->xp, xp + 3);
    auto up = rt::create<ent::Drop>(kindOf(ent::DropKind::ShootUp), x, y);
    up->loot();  // not the shoot-em-up hero: removed without effect
    EXPECT_TRUE(up->isRemoved());
    // A locked hero collects nothing.
    g.heroApi->setLock(true);
    auto kept = rt::create<ent::Drop>(kindOf(ent::DropKind::Gold, 1), x, y);
    step(g);
    EXPECT_FALSE(kept->isRemoved());
}

TEST_F(EntityTest, PlatformDropsRestInWaterAndHoverInBigThing) {
    Game& g = start();
    g.mode = Game::Platform;
    pointHero(g);
    g.hero->sprite->set_x(1);
    g.hero->sprite->set_y(1);
    g.level->setExtraCollide(8, 4, rt::String("UnderWater"));
    auto d = rt::create<ent::Drop>(kindOf(ent::DropKind::Gold, 1), 8.5, 5.5);
    EXPECT_EQ(d->zAcc, -0.2);
    step(g, 1, 8);  // rising: falls by updateZ all the same
    EXPECT_GT(d->zAcc, -0.2);
    step(g, 1, 10);
    double y = d->sprite->y;
    double acc = d->zAcc;
    EXPECT_GE(acc, 0);
    step(g, 1, 5);
    EXPECT_EQ(d->sprite->y, y);  // resting in the water
    EXPECT_EQ(d->zAcc, acc);
    // In BigThing with nothing solid below: hovers in place.
    rename(g, "BigThing");
    auto h = rt::create<ent::Drop>(kindOf(ent::DropKind::Gold, 1), 3.5, 3.5);
    step(g, 1, 3);
    EXPECT_EQ(h->zAcc, -0.2);
    EXPECT_NEAR(h->sprite->y, 3.5, 0.02);
}

TEST_F(EntityTest, SpawnPointDistancesByEraAndMode) {
    Game& g = start();
    struct Row {
        int time, mode;
        const char* level;
        double d;
        bool wakes;
    };
    Row rows[] = {{1, 0, "Pyramid", 14.9, true},  {1, 0, "Pyramid", 15, false}, {0, 0, "Pyramid", 12.9, true},
                  {0, 0, "Pyramid", 13, false},   {1, 1, "Pyramid", 36.9, true}, {1, 1, "Pyramid", 37, false},
                  {0, 1, "Pyramid", 31.9, true},  {1, 0, "Jail", 500, true},     {1, 0, "Sewers", 500, true},
                  {0, 1, "Pyramid", 32, false},   {1, 1, "Jail", 500, false}, {2, 0, "Pyramid", 15.9, true}, {2, 0, "Pyramid", 16, false}};
    for (auto& r : rows) {
        g.state->currentTime = 1;
        // Each mode makes its own kind of monster.
        auto slot = rt::create<ent::MonsterSlot>(rt::String(r.mode == 1 ? "PBat" : "Bat"), rt::String(), rt::Value(), 5.0, 5.0);
        g.state->currentTime = r.time;
        g.mode = r.mode;
        rename(g, r.level);
        // Futur: the camera's y is taken 10 above and the vertical gap counts a quarter.
        g.scroll->set(5 + r.d, r.time == 2 ? 15 : 5);
        slot->update(1);
        EXPECT_EQ(bool(slot->monster), r.wakes) << r.time << " " << r.mode << " " << r.level << " " << r.d;
        slot->remove();
    }
}

namespace {
// The entity the level script's name stands for (through its handle), or null.
template <class T>
rt::Ref<T> scriptEntity(Game& g, const char* name) {
    auto h = g.script->getVar(rt::String(name)).as<logic::ScriptEntity>();
    return h ? rt::Ref<T>(dynamic_cast<T*>(h->e.get())) : nullptr;
}
}  // namespace

TEST_F(EntityTest, SpawnPointWakesAndSleepsWithTheCamera) {
    Game& g = start();
    g.state->currentTime = 1;
    g.sfx->width = 200;
    g.sfx->height = 150;
    auto slot = rt::create<ent::MonsterSlot>(rt::String("Blob"), rt::String("blob"), rt::Value(7), 12.5, 5.5);
    auto& lv = *g.level;
    EXPECT_EQ(lv.getCollide(12, 5, true).utf8(), "MobOnly");  // asleep: the tile is the monster's
    int made = ent::z::Mob::created;
    g.scroll->set(12.5, 5.5);
    step(g);
    ASSERT_TRUE(slot->monster);
    rt::Ref<ent::FighterBase> first = slot->monster;
    EXPECT_EQ(ent::z::Mob::created, made + 1);
    EXPECT_EQ(lv.getCollide(12, 5, true).utf8(), "No");
    EXPECT_EQ(scriptEntity<ent::Entity>(g, "blob").get(), first.get());
    // Far, but on screen: awake.
    g.scroll->set(12.5 + 31, 5.5);
    lv.root2d->x = -12.5 * 16 + 100;  // the monster in the middle of the view
    step(g);
    EXPECT_TRUE(slot->monster);
    // Far and 50 pixels off screen: asleep.
    lv.root2d->x = -12.5 * 16 - 100;
    step(g);
    EXPECT_FALSE(slot->monster);
    EXPECT_TRUE(first->isRemoved());
    EXPECT_EQ(lv.getCollide(12, 5, true).utf8(), "MobOnly");
    EXPECT_EQ(scriptEntity<ent::Entity>(g, "blob").get(), slot.get());
    // Woken again: a new monster.
    g.scroll->set(12.5, 5.5);
    step(g);
    ASSERT_TRUE(slot->monster);
    EXPECT_NE(slot->monster.get(), first.get());
    EXPECT_EQ(ent::z::Mob::created, made + 2);
    // Woken for good: never sleeps again.
    slot->wakeup(false);
    g.scroll->set(12.5 + 31, 5.5);
    step(g);
    EXPECT_TRUE(slot->monster);
}

// A monster row that does not build (no such kind) is told once per kind and level, however many
// spawn points of that kind wake and however many frames go by; another kind is told too.
TEST_F(EntityTest, ASpawnPointThatCannotBuildItsMonsterIsReportedOnce) {
    Game& g = start();
    g.state->currentTime = 1;
    std::vector<std::string> traces;
    rt::setTraceHandler([&](const rt::String& v, const rt::TracePos&) {
        if (v.utf8().find("Missing monster") != std::string::npos) traces.push_back(v.utf8());
    });
    auto a = rt::create<ent::MonsterSlot>(rt::String("ZNobody"), rt::String(), rt::Value(), 12.5, 5.5);
    auto b = rt::create<ent::MonsterSlot>(rt::String("ZNobody"), rt::String(), rt::Value(), 13.5, 5.5);
    auto c = rt::create<ent::MonsterSlot>(rt::String("ZNoOne"), rt::String(), rt::Value(), 14.5, 5.5);
    g.scroll->set(12.5, 5.5);
    step(g, 1, 30);
    rt::setTraceHandler(nullptr);
    EXPECT_FALSE(a->monster);
    EXPECT_FALSE(b->monster);
    EXPECT_EQ(traces, (std::vector<std::string>{"ZNobody: Missing monster.ZNobody", "ZNoOne: Missing monster.ZNoOne"}));
}

TEST_F(EntityTest, SpawnPointEndsWithItsMonster) {
    Game& g = start();
    g.scroll->set(5, 5);
    auto slot = rt::create<ent::MonsterSlot>(rt::String("Bat"), rt::String(), rt::Value(), 5.0, 5.0);
    int handled = 0, continued = 0;
    slot->onDieEvent = [&](rt::Callback<void()> next) {
        handled++;
        next();
    };
    step(g);
    ASSERT_TRUE(slot->monster);
    rt::Ref<ent::FighterBase> m = slot->monster;
    m->onDieEvent([&] { continued++; });
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(continued, 1);
    EXPECT_TRUE(slot->isRemoved());
    EXPECT_FALSE(slot->monster);
    EXPECT_FALSE(slot->onDieEvent);
    // Removed otherwise: the spawn point ends at its next update.
    auto other = rt::create<ent::MonsterSlot>(rt::String("Bat"), rt::String(), rt::Value(), 5.0, 5.0);
    other->update(1);
    ASSERT_TRUE(other->monster);
    other->monster->remove();
    other->update(1);
    EXPECT_TRUE(other->isRemoved());
    EXPECT_FALSE(other->monster);
    // A kind the factory does not make: tried again on the next step.
    auto none = rt::create<ent::MonsterSlot>(rt::String("Ghost"), rt::String(), rt::Value(), 5.0, 5.0);
    none->update(1);
    EXPECT_FALSE(none->monster);
    EXPECT_FALSE(none->isRemoved());
}

TEST_F(EntityTest, SpawnSpecialAndTheShooterFailure) {
    Game& g = start();
    g.mode = Game::Platform;
    g.scroll->set(100, 100);
    auto slot = rt::create<ent::MonsterSlot>(rt::String("Bat"), rt::String("bat"), rt::Value(), 5.0, 5.0);
    int ends = 0;
    size_t before = g.entities.size();
    slot->scriptSpecial(rt::String("spawn"), rt::Value(), [&] { ends++; });
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(slot->isRemoved());
    auto m = scriptEntity<ent::z::Mob>(g, "bat");
    ASSERT_TRUE(m);  // top-down, even in a platform level
    EXPECT_EQ(g.entities.size(), before);  // the slot left, the monster came
    g.mode = Game::Shooter;
    auto shot = rt::create<ent::MonsterSlot>(rt::String("Bat"), rt::String(), rt::Value(), 5.0, 5.0);
    EXPECT_EQ(failure([&] { shot->wakeup(true); }), "TODO");
}

}  // namespace pickup_slot_test
