// The shoot-em-up: the level's parts (cutting, repeating, moving on), its scrolling under a HUD
// lock, its clouds and monster rows; the flying hero's band, speed, weapon and shots; the monster
// base's entry curve, following, drops and specials; the ordinary monsters' reactions; the
// bosses' cycles, loot and missiles; the allies' specials and their projectiles; and the live
// objects after leaving with shots, leaves and a boss explosion about.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "ent/Drop.h"
#include "ent/EntityCensus.h"
#include "ent/s/Mob.h"
#include "ent/s/fx/BossExplode.h"
#include "ent/s/fx/Specials.h"
#include "ent/s/monsters/Bosses.h"
#include "ent/s/monsters/Monsters.h"
#include "ent/s/projectiles/AllyShots.h"
#include "ent/s/projectiles/Bullets.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "hxd/Event.h"
#include "hxd/Key.h"
#include "game/Input.h"
#include "game/Sprite3d.h"
#include "game/Keys.h"
#include "game/Scroll.h"
#include "game/Sprite.h"
#include "h2d/col/Bounds.h"
#include "hxd/Math.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "map/Chunk.h"
#include "map/CollideKind.h"
#include "rt/Array.h"
#include "h3d/Quat.h"
#include "h3d/prim/BigPrimitive.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "shooter_fixture.h"
#include "ui/UI.h"

namespace shooter_test {

using ent::s::Mob;
using ent::s::MobState;
using ent::s::Pt;
using map::ShootLevel3d;
using shootertest::ShooterTest;
constexpr double PI = std::numbers::pi;

// ---- parts

TEST(ShooterParts, CutOnMultiplesOf64AndReversed) {
    auto grid = [](std::vector<std::pair<int, int>> spans) {
        return [spans](int32_t r) {
            for (auto [a, b] : spans)
                if (r >= a && r < b) return true;
            return false;
        };
    };
    using P = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(ShootLevel3d::cutParts(192, grid({{0, 100}, {128, 192}})), (P{{128, 64}, {0, 100}}));
    EXPECT_EQ(ShootLevel3d::cutParts(64, grid({{0, 64}})), (P{{0, 64}}));
    EXPECT_EQ(ShootLevel3d::cutParts(64, grid({})), P{});
    struct Row {
        std::vector<std::pair<int, int>> spans;
        const char* message;
    };
    for (auto& r : {Row{{{10, 40}}, "Part 0 start at Y=10 but should be Y=64"},
                    Row{{{0, 60}, {70, 128}}, "Part 1 start at Y=70 but should be Y=128"}}) {
        try {
            ShootLevel3d::cutParts(200, grid(r.spans));
            ADD_FAILURE() << r.message;
        } catch (const rt::Error& e) {
            EXPECT_EQ(e.value().toString().utf8(), r.message);
        }
    }
}

TEST_F(ShooterTest, SampleLevelRepeatsItsPartAndMovesOn) {
    open();
    ASSERT_EQ(level->parts.size(), 2u);
    EXPECT_EQ(level->parts[0].y, 64);
    EXPECT_EQ(level->parts[0].h, 64);
    EXPECT_EQ(level->parts[1].y, 0);
    EXPECT_EQ(level->parts[1].h, 60);
    // A lone part jumps back by its height once its offset passes -7.
    level->scrollSpeed = 1;
    frames(8);
    EXPECT_DOUBLE_EQ(level->parts[0].pos, 8 - 64.0);
    EXPECT_TRUE(level->parts[0].chunks[0]->root->get_visible());
    // The next part joins behind; the callback comes once the first is 16 past.
    int called = 0;
    level->toNextPart([&] { called++; });
    EXPECT_EQ(level->nextPart, 1);
    EXPECT_DOUBLE_EQ(level->parts[1].pos, 8 - 64.0 - 60);
    EXPECT_FALSE(level->parts[1].chunks.back()->root->get_visible());
    frames(72);
    EXPECT_EQ(called, 0);  // at 16 exactly it stays
    frames(1);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(level->currentPart, 1);
    EXPECT_FALSE(level->parts[0].chunks[0]->root->get_visible());
    // No further part: nothing happens, and nothing is ever called.
    level->toNextPart([&] { called += 10; });
    EXPECT_EQ(level->nextPart, 1);
    frames(200);
    EXPECT_EQ(called, 1);
}

// A part is built as it is drawn while it repeats, its last row against its first: the river's
// water in the first row raises no wall across it against the empty row above on the map, nor
// the last row's against the row below, so no step nor hole shows at the join.
TEST_F(ShooterTest, EachPartIsBuiltAcrossTheJoinWhereItRepeats) {
    open();
    ASSERT_EQ(level->parts.size(), 2u);
    int32_t w = level->width;
    for (auto& p : level->parts) {
        int32_t first = p.y, last = p.y + p.h - 1;
        for (int32_t x : {0, w / 2, w - 1}) {
            EXPECT_EQ(level->besideCell(first, x, first - 1), x + int64_t(last) * w);
            EXPECT_EQ(level->besideCell(last, x, last + 1), x + int64_t(first) * w);
            EXPECT_EQ(level->besideCell(last, x, last - 1), x + int64_t(last - 1) * w);
        }
        EXPECT_EQ(level->besideCell(first, -1, first), -1);
        EXPECT_EQ(level->besideCell(first, w, first), -1);
    }
    EXPECT_EQ(level->besideCell(61, 5, 62), 5 + 62 * int64_t(w));  // a row between the parts: the map's own
    const auto& river = level->parts[0];
    int32_t first = river.y, last = river.y + river.h - 1;
    int across = 0;
    for (int32_t x = 0; x < w; x++) {
        int64_t a = x + int64_t(first) * w, b = x + int64_t(last) * w;
        if (!level->waterAt(a) || !level->waterAt(b) || level->heights[size_t(a)] != level->heights[size_t(b)]) continue;
        across++;
        EXPECT_NE(level->collideTag->at(a), map::CollideKind::Top) << "column " << x;
        EXPECT_NE(level->collideTag->at(b), map::CollideKind::Bottom) << "column " << x;
    }
    EXPECT_GE(across, 3);
    // Where the next part joins on, the river's bed is walled in under the first row's edge, once;
    // the part at the map's top has no row before it to dip under.
    EXPECT_EQ(river.caps.size(), 1u);
    EXPECT_TRUE(level->parts[1].caps.empty());
}

// The camera sees a band of some twenty rows of a part's 64: the ground, the river's bed and its
// water draw the sections in view. Drawn whole, the same frame has over three times the triangles.
TEST_F(ShooterTest, TheGroundItsRiverBedAndItsWaterDrawTheSectionsInView) {
    open();
    frames(2);
    std::vector<h3d::prim::BigPrimitive*> bigs;
    for (auto& c : level->chunks) {
        if (!c) continue;
        for (auto& o : c->soilsObjects) bigs.push_back(dynamic_cast<h3d::prim::BigPrimitive*>(o->primitive.get()));
        for (auto& m : c->meshes) bigs.push_back(dynamic_cast<h3d::prim::BigPrimitive*>(m->primitive.get()));
        if (c->water) bigs.push_back(dynamic_cast<h3d::prim::BigPrimitive*>(c->water->primitive.get()));
    }
    ASSERT_FALSE(bigs.empty());
    auto drawn = [&] {
        gl->begin();
        Game::inst->render(*gl);
        gl->end();
        return gl->drawTriangles;
    };
    for (auto* b : bigs) {
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->cullSections);
    }
    int culled = drawn();
    for (auto* b : bigs) b->cullSections = false;
    int whole = drawn();
    for (auto* b : bigs) b->cullSections = true;
    EXPECT_LT(culled * 3, whole) << culled << " triangles with the sections in view, " << whole << " drawn whole";
}

TEST_F(ShooterTest, ScrollingStopsWhileTheHudLocksAndCloudsComeAtSmallSteps) {
    open();
    level->scrollSpeed = 0.2;
    Game::inst->ui->lockEntities = true;
    frames(3);
    EXPECT_EQ(level->scrollSpeed, 0);
    EXPECT_EQ(level->oldSpeed, 0.2);
    Game::inst->ui->lockEntities = false;
    frames(1);
    EXPECT_EQ(level->scrollSpeed, 0.2);
    EXPECT_FALSE(level->oldSpeed);
    // Clouds: one a frame up to four; none at a step of 1.1 or more.
    EXPECT_EQ(level->clouds.size(), 1u);
    frames(10);
    EXPECT_EQ(level->clouds.size(), 4u);
    for (auto& c : level->clouds) c.e->remove();
    level->clouds.clear();
    frames(3, 1.1);
    EXPECT_EQ(level->clouds.size(), 0u);
}

// ---- rows

TEST_F(ShooterTest, RowsOpenWhenThereIsRoomAndTheNewestIsAwake) {
    open();
    int opened = 0;
    auto open1 = [&] { level->nextWave([&] { opened++; }, 0); };
    // A monster made before the first row joins a row nobody counts.
    auto early = mob("SPumpkin", 10, 2);
    EXPECT_EQ(level->getMobCount(), 0);
    open1();
    frames(59);
    EXPECT_EQ(opened, 0);  // one second first
    frames(5);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(level->dir, std::vector<int32_t>{-1});  // the first row goes left
    auto sleeper = mob("SPumpkin", 20, 2);
    EXPECT_EQ(level->getMobCount(), 1);
    open1();
    frames(120);
    EXPECT_EQ(opened, 1);  // the newest row sleeps
    sleeper->set_state(MobState::Stand);
    sleeper->target = Pt{20, 2, 0};
    frames(2);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(level->dir, (std::vector<int32_t>{1, -1}));
    EXPECT_EQ(level->getRow(sleeper.get()), 1);
    EXPECT_DOUBLE_EQ(sleeper->target->y, level->oy + level->dh);
    // Five rows fill the level: the sixth waits for one to close.
    for (int i = 0; i < 3; i++) {
        open1();
        frames(65);
    }
    EXPECT_EQ(level->waves.size(), 5u);
    open1();
    frames(120);
    EXPECT_EQ(opened, 5);
    sleeper->remove();
    frames(2);
    EXPECT_EQ(opened, 6);
    early->remove();
}

TEST_F(ShooterTest, RowsReverseAtTheBandAndCloseUpWhenEmptied) {
    open();
    std::vector<rt::Ref<Mob>> ms;
    for (int r = 0; r < 3; r++) {
        level->openRow();
        auto m = mob("SPumpkin", 24, 2);
        m->set_state(MobState::Stand);
        m->target = Pt{24, 2, 0};
        ms.push_back(m);
    }
    level->updateRows();
    EXPECT_DOUBLE_EQ(ms[0]->target->y, level->oy + 2 * level->dh);
    // The oldest row's monster at the band's right edge: its row turns and every target x resets.
    ms[0]->sprite->set_x(level->maxX() - 0.01);
    level->dir[2] = 1;
    level->updateMove(1);
    EXPECT_EQ(level->dir[2], -1);
    EXPECT_DOUBLE_EQ(ms[0]->target->x, level->maxX() - 0.01 - 0.05);
    // The middle row closes: the oldest moves up to the middle place.
    ms[1]->remove();
    EXPECT_EQ(level->waves.size(), 2u);
    EXPECT_DOUBLE_EQ(ms[0]->target->y, level->oy + level->dh);
    int cleared = 0;
    level->waveCleared([&] { cleared++; });
    frames(2);
    EXPECT_EQ(cleared, 0);
    ms[0]->remove();
    ms[2]->remove();
    frames(1);
    EXPECT_EQ(cleared, 1);
}

// ---- the hero

TEST_F(ShooterTest, HeroBandSpeedAndGlide) {
    open();
    auto& K = *Game::inst->keys;
    Game::inst->input->useTouch = false;
    // Diagonal from rest: dv grows by 0.025 a frame up to 0.16, each axis by its value.
    K.down.xAxis = 1, K.down.yAxis = -1;
    std::vector<double> dvs;
    for (int i = 0; i < 8; i++) {
        frames(1);
        dvs.push_back(hero->dv);
    }
    EXPECT_NEAR(dvs[0], 0.025, 1e-12);
    EXPECT_NEAR(dvs[5], 0.15, 1e-12);
    EXPECT_NEAR(dvs[6], 0.16, 1e-12);
    EXPECT_NEAR(dvs[7], 0.16, 1e-12);
    EXPECT_DOUBLE_EQ(hero->vx, 0.16 * std::pow(0.7, 1));
    // Released: dv drops at once, the glide decays by 0.7 a frame.
    K.down.xAxis = K.down.yAxis = 0;
    double vx = hero->vx;
    frames(1);
    EXPECT_EQ(hero->dv, 0);
    EXPECT_DOUBLE_EQ(hero->vx, vx * 0.7);
    // The band: 5 ahead, 9 behind, 6.5 to each side outside parts 3 to 5.
    struct Row {
        double x, y, ex, ey;
    };
    for (auto r : {Row{0, 0, 24 - 6.5, 6 - 5}, Row{100, 100, 24 + 6.5, 6 + 9}, Row{25, 7, 25, 7}}) {
        hero->teleport(r.x, r.y);
        EXPECT_DOUBLE_EQ(hero->sprite->x, r.ex);
        EXPECT_DOUBLE_EQ(hero->sprite->y, r.ey);
    }
    hero->moveLock = true;
    hero->teleport(0, 0);
    EXPECT_DOUBLE_EQ(hero->sprite->x, 25);
}

TEST_F(ShooterTest, HeroWeaponDecaysOnlyWhileRowsAreOpenAndShotsByLevel) {
    open();
    EXPECT_EQ(hero->gauge(), 0);  // 0/0 before the timer first starts
    hero->set_weaponLevel(5);
    EXPECT_EQ(hero->weaponLevel, 2);
    EXPECT_EQ(hero->weaponTime, 300);
    frames(100);
    EXPECT_EQ(hero->weaponTime, 300);  // no row: the timer stands
    level->openRow();
    auto m = mob("SPumpkin", 24, -20);
    frames(300);
    EXPECT_EQ(hero->weaponLevel, 1);
    EXPECT_EQ(hero->weaponTime, 300);
    frames(600);
    EXPECT_EQ(hero->weaponLevel, 0);
    frames(150);
    EXPECT_NEAR(hero->gauge(), 0.5, 1e-9);  // at level 0 it keeps restarting
    m->remove();
    // Shots: 1, 0.75 x 2, 0.5 x 4 (the outer ones fanned out).
    struct Row {
        int level;
        std::vector<double> coeffs;
    };
    for (auto& r : {Row{0, {1}}, Row{1, {0.75, 0.75}}, Row{2, {0.5, 0.5, 0.5, 0.5}}}) {
        for (auto& w : std::vector<rt::Ref<ent::s::Projectile>>(hero->weapons)) w->remove();
        hero->weaponLevel = r.level;
        hero->attack();
        ASSERT_EQ(hero->weapons.size(), r.coeffs.size()) << r.level;
        for (size_t i = 0; i < r.coeffs.size(); i++) {
            auto* s = dynamic_cast<ent::s::projectiles::HeroWeapon*>(hero->weapons[i].get());
            ASSERT_TRUE(s);
            EXPECT_EQ(s->dmgCoeff, r.coeffs[i]);
        }
    }
    EXPECT_DOUBLE_EQ(dynamic_cast<ent::s::projectiles::HeroWeapon*>(hero->weapons[2].get())->a, 0.2 + PI / 2);
    // Touch fires on its own; keys only while held.
    for (auto& w : std::vector<rt::Ref<ent::s::Projectile>>(hero->weapons)) w->remove();
    Game::inst->input->useTouch = false;
    Game::inst->keys->down.attack = false;
    frames(20);
    EXPECT_TRUE(hero->weapons.empty());
    Game::inst->input->useTouch = true;
    frames(20);
    EXPECT_FALSE(hero->weapons.empty());
}

TEST_F(ShooterTest, HeroRefusesOtherWeaponsAndAllies) {
    open();
    struct Row {
        std::function<void()> call;
        const char* message;
    };
    for (auto& r : {Row{[&] { hero->set_wkind(ent::WeaponKind::WSword); }, "TODO: set weapon WSword"},
                    Row{[&] { hero->unlockSpecial(rt::String("Hero"), 1); }, "TODO Hero 1"}}) {
        try {
            r.call();
            ADD_FAILURE() << r.message;
        } catch (const rt::Error& e) {
            EXPECT_EQ(e.value().toString().utf8(), r.message);
        }
    }
}

// ---- the monster base

TEST_F(ShooterTest, EntryCurveThenPerAxisFollowing) {
    open();
    level->openRow();
    auto m = mob("SPumpkin", 10, -4, 16.0);
    m->scriptSpecial(rt::String("move"), path(10, -4, 20, 0, 30, 2, 1), nullptr);
    frames(30);  // t = 0.5 exactly: the height is still the start's
    EXPECT_DOUBLE_EQ(m->t, 0.5);
    EXPECT_DOUBLE_EQ(m->sprite->get_z(), 16);
    Pt p = Mob::bezier(*m->points, 0.5);
    EXPECT_DOUBLE_EQ(p.x, 20);
    EXPECT_DOUBLE_EQ(p.y, -0.5);
    frames(31);
    EXPECT_EQ(m->state, MobState::Stand);
    EXPECT_DOUBLE_EQ(m->sprite->get_z(), level->getZ());
    EXPECT_NEAR(m->sprite->x, 30, 0.06);  // the row has begun to sway
    EXPECT_DOUBLE_EQ(m->sprite->y, level->oy);  // the row's place, not the path's
    // Far on x, near on y: x moves at the far speed, y halves its gap by the gain.
    m->target = Pt{35, 2.5, 0};
    m->tspeed.y = 0.1;
    double a = m->getAngTo(nullptr, 35, 2.5);
    double x0 = m->sprite->x, y0 = m->sprite->y;
    m->moveToTarget(1);
    EXPECT_DOUBLE_EQ(m->sprite->x, x0 + 0.1 * std::cos(a));
    EXPECT_DOUBLE_EQ(m->sprite->y, y0 + (2.5 - y0) * 0.1);
    // A boss follows its path but never its target.
    auto b = mob("SPumpkin", 10, 0);
    b->scriptSpecial(rt::String("move"), path(10, 0, 10, 0, 12, 0, 60, true), nullptr);
    frames(2);
    EXPECT_TRUE(b->isBoss());
    b->target = Pt{20, 0, 0};
    frames(5);
    EXPECT_DOUBLE_EQ(b->sprite->x, 12);
    m->remove();
    b->remove();
}

TEST(ShooterMob, DropsByThePickUpsLyingAbout) {
    using L = Mob::Loot;
    struct Row {
        int lying, weapon;
        double first, second;
        L expect;
    };
    for (auto r : {Row{0, 0, 0.5, 0.05, L::ShootUp}, Row{0, 2, 0.5, 0.05, L::Kill}, Row{0, 1, 0.5, 0.2, L::Kill},
                   Row{5, 0, 0.49, 0.05, L::ShootUp}, Row{5, 0, 0.5, 0.05, L::None}, Row{10, 0, 0.0, 0.0, L::None},
                   Row{12, 0, 0.0, 0.0, L::None}})
        EXPECT_EQ(Mob::lootOf(r.lying, r.weapon, r.first, r.second), r.expect) << r.lying << " " << r.weapon << " " << r.first;
}

TEST_F(ShooterTest, SpecialsOtherThanMoveFailNamingThemAndRebossDoublesFromTheRow) {
    open(true);
    level->openRow();
    auto m = mob("SVedid", 24, 0);
    for (const char* name : {"possess", "dance"}) {
        try {
            m->scriptSpecial(rt::String(name), rt::Value(), nullptr);
            ADD_FAILURE() << name;
        } catch (const rt::Error& e) {
            EXPECT_EQ(e.value().toString().utf8(), std::string(name) + " not implemented");
        }
    }
    int row = m->lifeOfRow();
    for (int i = 0; i < 2; i++) {
        m->scriptSpecial(rt::String("move"), path(24, 0, 24, 0, 24, 2, 1), nullptr);
        EXPECT_EQ(m->life, 2 * row);
        EXPECT_EQ(m->maxLife, 2 * row);
        EXPECT_EQ(m->W->get(rt::String("damageFactor")).toFloat(), 4);
    }
    m->remove();
}

// ---- ordinary monsters

TEST_F(ShooterTest, VedidClosesAfterTwoHitsOrOneHeavyAndShrugsHitsWhileClosed) {
    open();
    level->openRow();
    auto v = rt::Ref<ent::s::monsters::Vedid>(dynamic_cast<ent::s::monsters::Vedid*>(mob("SVedid", 24, 3).get()));
    v->set_state(MobState::Stand);
    v->life = 1000, v->maxLife = 1000;
    // A light hit takes 1 of the row's 5 (not over a quarter), a heavy one all but 1.
    auto hit = [&](double factor) {
        auto w = ent::Entity::defaultWeapon(0);
        w->set(rt::String("damageFactor"), rt::Value(factor));
        v->isBlinking = false;
        v->hurt(hero.get(), w);
    };
    hit(0.001);
    EXPECT_EQ(v->state, MobState::Stand);
    hit(0.001);
    EXPECT_EQ(v->state, MobState::Flip);
    int life = v->life;
    double th = v->timeHit;
    hit(1);
    EXPECT_EQ(v->life, life);  // closed: nothing
    EXPECT_EQ(v->timeHit, th);
    frames(92);
    EXPECT_EQ(v->state, MobState::Stand);
    v->life = 1000;
    hit(1);
    EXPECT_EQ(v->state, MobState::Flip);
    EXPECT_EQ(v->timeHit, 0);
    v->remove();
}

TEST_F(ShooterTest, VovuzRetaliatesByItsWoundsAndItsRingHurtsEveryone) {
    struct Row {
        int life, max, k;
    };
    for (auto r : {Row{10, 10, 0}, Row{9, 10, 1}, Row{5, 10, 3}, Row{1, 10, 6}, Row{0, 10, 6}})
        EXPECT_EQ(ent::s::monsters::Vovuz::woundLevel(r.life, r.max), r.k) << r.life;
    open();
    level->openRow();
    auto v = rt::Ref<ent::s::monsters::Vovuz>(dynamic_cast<ent::s::monsters::Vovuz*>(mob("SVovuz", 24, 3).get()));
    v->set_state(MobState::Stand);
    v->life = v->maxLife = 60;
    auto w = ent::Entity::defaultWeapon(0);
    w->set(rt::String("damageFactor"), rt::Value(0.001));
    v->life = 50;
    v->isBlinking = false;
    v->hurt(hero.get(), w);
    int k = ent::s::monsters::Vovuz::woundLevel(v->life, v->maxLife);
    frames(19);
    EXPECT_EQ(v->weapons.size(), size_t(k + 2));
    // Its death ring: 24 bullets that hurt a monster nearby too.
    auto other = mob("SPumpkin", 24, 3.5);
    other->set_state(MobState::Stand);
    int before = other->life;
    v->set_state(MobState::Dead);
    int ring = 0;
    for (auto& e : Game::inst->entities)
        if (dynamic_cast<ent::s::projectiles::BulletVovuz*>(e.get())) ring++;
    EXPECT_EQ(ring, 24);
    frames(10);
    EXPECT_LT(other->life, before);
    other->remove();
}

// ---- the entry's preload

// The sample script's monsters (its rows and its boss), preloaded as the level's entry does: each
// then flies in, is hit, attacks and dies, and the boss explodes, with no model or animation
// loaded late (shots and pick-ups aside); the preload's pictures are gone after the level's first
// frames.
TEST_F(ShooterTest, EntryPreloadsWhatTheScriptsMonstersLoadLater) {
    open();
    auto script = rt::create<logic::Script>(rt::String("Preload"), rt::String());
    script->load(rt::String("function row() { var a = new SVovuz(1, 2); new SVovuz(3, 4); return new SPumpkin(0, 0); }\n"
                            "function boss() { new SVedidBoss(24, -8); new SZozodevov(1, 1); new SVedid(2, 2); }"));
    EXPECT_EQ(script->createdClasses, (std::vector<rt::String>{rt::String("SVovuz"), rt::String("SPumpkin"),
                                                               rt::String("SVedidBoss"), rt::String("SZozodevov"),
                                                               rt::String("SVedid")}));
    script->dispose();
    level->preloadCreated(script->createdClasses);
    // Each kind plain, blinking and its smoke; the explosion's two.
    EXPECT_EQ(level->warm.pictures.size(), size_t(3 * 5 + 2));
    EXPECT_EQ(level->warm.particles.size(), size_t(1));
    frames(2);
    EXPECT_TRUE(level->warm.pictures.empty());
    std::set<rt::String> models;
    for (auto& [path, entry] : Sprite3d::meshCache) models.insert(path);
    size_t animations = Sprite3d::animations.size();
    auto w = ent::Entity::defaultWeapon(0);
    w->set(rt::String("damageFactor"), rt::Value(0.001));
    level->openRow();
    for (const char* kind : {"SVovuz", "SZozodevov", "SVedid", "SPumpkin"}) {
        auto m = mob(kind, 24, 3);
        m->scriptSpecial(rt::String("move"), path(24, 3, 24, 3, 24, 3, 60), nullptr);
        frames(2);
        m->set_state(MobState::Stand);
        m->hurt(hero.get(), w);
        m->attack();
        frames(40);
        m->set_state(MobState::Dead);
    }
    auto b = mob("SVedidBoss", 24, 2);
    b->scriptSpecial(rt::String("move"), path(24, 2, 24, 2, 24, 2, 60, true), nullptr);
    frames(2);
    b->set_state(MobState::Dead);
    frames(200);
    // The shots and pick-ups are the hero's and every row's alike: they load with the first shot.
    for (auto& [path, entry] : Sprite3d::meshCache)
        if (path.indexOf(rt::String("fx/bullet/")) < 0 && path.indexOf(rt::String("drop")) < 0) {
            EXPECT_TRUE(models.count(path)) << "loaded late: " << path.utf8();
        }
    EXPECT_EQ(Sprite3d::animations.size(), animations);
}

// ---- bosses

TEST_F(ShooterTest, BossCyclesAndLoot) {
    using namespace ent::s::monsters;
    EXPECT_EQ(VedidBoss::sequence(), (std::vector<int32_t>{2, 2, 1, 2, 2, 0, 2, 2, 1, 2, 2, 3}));
    EXPECT_EQ(PumpkinBoss::sequence(), (std::vector<int32_t>{0, 0, 0, 2, 0, 0, 0, 1}));
    EXPECT_EQ(ZozodevovBoss::sequence(), (std::vector<int32_t>{0, 0, 0, 0, 1, 2}));
    std::vector<int32_t> atk, got;
    for (int i = 0; i < 14; i++) got.push_back(boss::next(atk, VedidBoss::sequence()));
    EXPECT_EQ(got, (std::vector<int32_t>{2, 2, 1, 2, 2, 0, 2, 2, 1, 2, 2, 3, 2, 2}));
    struct Row {
        int weapon, ups;
    };
    for (auto r : {Row{0, 2}, Row{1, 1}, Row{2, 0}}) {
        int32_t ups = -1;
        boss::rebossCounts({4, 4, 105}, r.weapon, ups);
        EXPECT_EQ(ups, r.ups);
    }
    // A reboss Vedid boss dies: 2 weapon pick-ups at level 0, 4 lives and 4 purses of 105.
    open(true);
    level->openRow();
    hero->weaponLevel = 0;
    auto b = mob("SVedidBoss", 24, 2);
    b->scriptSpecial(rt::String("move"), path(24, 2, 24, 2, 24, 2, 60, true), nullptr);
    EXPECT_EQ(b->life, 2 * b->lifeOfRow());
    b->set_state(MobState::Dead);
    int ups = 0, lives = 0, gold = 0;
    for (auto& e : Game::inst->entities)
        if (auto* d = dynamic_cast<ent::Drop*>(e.get())) {
            if (d->dropKind.tag == ent::DropKind::ShootUp) ups++;
            if (d->dropKind.tag == ent::DropKind::Life) lives++;
            if (d->dropKind.tag == ent::DropKind::Gold && d->dropKind.amount == 105) gold++;
        }
    EXPECT_EQ(ups, 2);
    EXPECT_EQ(lives, 4);
    EXPECT_EQ(gold, 4);
    // The shake: still there after 170 frames of it, gone at the first update past.
    frames(171);
    EXPECT_FALSE(b->isRemoved());
    frames(1);
    EXPECT_TRUE(b->isRemoved());
    EXPECT_TRUE(level->waves.empty());
}

// Each boss wears a model of its own, apart from its monster's, which holds the parts its
// monster's animations sway.
TEST_F(ShooterTest, EachBossWearsAShapeOfItsOwn) {
    open();
    level->openRow();
    struct Pair {
        const char *monster, *boss;
        std::vector<const char*> parts;
    };
    for (const Pair& p : {Pair{"SVedid", "SVedidBoss", {"shell01", "lid01", "eye01"}},
                          Pair{"SPumpkin", "SPumpkinBoss", {"body01", "body02", "body03", "stem01", "leafL01", "leafR01"}},
                          Pair{"SZozodevov", "SZozodevovBoss", {"body01", "head01", "wingL01", "wingR01", "sting01"}}}) {
        auto m = mob(p.monster, 20, 2), b = mob(p.boss, 24, 2);
        auto* ms = dynamic_cast<Sprite3d*>(m->sprite.get());
        auto* bs = dynamic_cast<Sprite3d*>(b->sprite.get());
        ASSERT_TRUE(ms && bs) << p.boss;
        EXPECT_NE(bs->modelPath, ms->modelPath) << p.boss;
        for (const char* part : p.parts) EXPECT_TRUE(bs->obj->getObjectByName(rt::String(part))) << p.boss << " " << part;
        // Not the dark red box of a missing model.
        EXPECT_DOUBLE_EQ(bs->globalColor->y, 1.0) << p.boss;
        // Tilted towards the view as its monster is.
        auto mq = ms->getMeshes().at(0)->qRot, bq = bs->getMeshes().at(0)->qRot;
        ASSERT_TRUE(mq && bq) << p.boss;
        EXPECT_NEAR(bq->y, mq->y, 1e-9) << p.boss;
        EXPECT_NEAR(bq->w, mq->w, 1e-9) << p.boss;
    }
}

TEST_F(ShooterTest, PumpkinBossRefillsOnlyShotDownPlaces) {
    using namespace ent::s::monsters;
    struct Row {
        int b;
        double tx, ty;
    };
    for (auto r : {Row{0, -6.5, 3}, Row{1, -3.5, 2}, Row{2, 3.5, 2}, Row{3, 6.5, 3}}) {
        Pt p = PumpkinBoss::place(r.b, 0, 0);
        EXPECT_DOUBLE_EQ(p.x, r.tx);
        EXPECT_DOUBLE_EQ(p.y, r.ty);
    }
    open();
    level->openRow();
    auto b = rt::Ref<PumpkinBoss>(dynamic_cast<PumpkinBoss*>(mob("SPumpkinBoss", 24, 2).get()));
    frames(410);
    for (auto& m : b->minions) ASSERT_TRUE(m);
    EXPECT_EQ(level->getMobCount(), 1);  // minions hold up no row
    auto kept = b->minions[1];
    auto shot = b->minions[2];
    shot->life = 0;  // shot down
    shot->set_state(MobState::Dead);
    frames(405);
    EXPECT_EQ(b->minions[1], kept);
    EXPECT_NE(b->minions[2], shot);
    b->set_state(MobState::Dead);
    frames(20);
    for (auto& m : b->minions) EXPECT_TRUE(m->isRemoved());
    frames(160);
}

TEST(ShooterBoss, MissilesCurlThenLockOnceSlowAndTurnAtMostTheirRate) {
    using ent::s::monsters::ZozodevovBoss;
    double sp = 0.35, ang = -PI / 2 + 0.35;
    std::optional<double> lock;
    int steps = 0;
    while (!lock) {
        ZozodevovBoss::steer(sp, ang, lock, PI / 2, 1, 0, 0);
        steps++;
    }
    EXPECT_EQ(steps, 22);  // about 21 frames of braking, then the lock
    EXPECT_DOUBLE_EQ(*lock, PI / 2);
    double before = ang;
    ZozodevovBoss::steer(sp, ang, lock, 0, 1, 0, 0);
    EXPECT_NEAR(std::abs(ent::s::Fighter::angleDiff(ang, before)), 0.15, 1e-12);
    EXPECT_EQ(*lock, PI / 2);  // the lock stays whatever the hero does
    for (int i = 0; i < 40; i++) ZozodevovBoss::steer(sp, ang, lock, 0, 1, 0, 0);
    EXPECT_DOUBLE_EQ(ang, PI / 2);
    EXPECT_DOUBLE_EQ(sp, 0.3);
}

// ---- the allies

TEST(ShooterAllies, LeafConeAndBlastCorners) {
    using ent::s::projectiles::WDeza;
    struct Cone {
        double ang, dz, dy;
        bool in;
    };
    for (auto c : {Cone{-PI / 2, 0, -3, true}, Cone{-0.45 * PI, 1, -3, true}, Cone{-0.44 * PI, 0, -3, false},
                   Cone{-PI / 2, 1.01, -3, false}, Cone{-PI / 2, 0, 0.1, false}})
        EXPECT_EQ(WDeza::inCone(c.ang, c.dz, c.dy), c.in) << c.ang << " " << c.dz;
    using ent::s::fx::VadidPower;
    struct Corner {
        double fx, fy;
        bool in;
    };
    // A box of 1 x 1 around the fighter, a circle of 1 at the origin.
    for (auto c : {Corner{0.5, 0.5, true}, Corner{1.6, 0.5, false}, Corner{1.0, 1.0, true}, Corner{0, 0, true}})
        EXPECT_EQ(VadidPower::cornerIn(0, 0, 1, c.fx, c.fy, -0.5, -0.5, 0.5, 0.5), c.in) << c.fx << "," << c.fy;
    // A box covering the centre with no corner within the circle is not hit.
    EXPECT_FALSE(VadidPower::cornerIn(0, 0, 1, 0, 0, -2, -2, 2, 2));
}

TEST_F(ShooterTest, SpecialsFireTheirCountsAndStartOnTheTwelfthUpdate) {
    open();
    level->openRow();
    using namespace ent::s::fx;
    struct Row {
        int level;
        int shards, leaves;
    };
    for (auto r : {Row{0, 9, 10}, Row{1, 17, 20}}) {
        auto ra = rt::create<RarizaPower>(hero.get(), r.level);
        auto de = rt::create<DezaPower>(hero.get(), r.level);
        for (int i = 0; i < 11; i++) frames(1);
        EXPECT_FALSE(ra->powered);
        frames(1);
        EXPECT_TRUE(ra->powered);
        EXPECT_TRUE(de->powered);
        EXPECT_EQ(ra->appearSteps, 12);
        frames(40);
        EXPECT_EQ(ra->shards, r.shards);
        EXPECT_EQ(de->leaves, r.leaves);
        frames(600);
    }
    auto va = rt::create<VadidPower>(hero.get(), 1);
    frames(12);
    EXPECT_TRUE(va->powered);
    frames(20);
    EXPECT_EQ(va->blasts, 6);
    frames(600);
}

TEST_F(ShooterTest, ShardsHurtEachMonsterOnceAndNeverAFrozenOne) {
    open();
    level->openRow();
    auto a = mob("SPumpkin", 24, 5);
    auto b = mob("SPumpkinBoss", 24, 3);
    b->scriptSpecial(rt::String("move"), path(24, 3, 24, 3, 24, 3, 60, true), nullptr);
    frames(2);
    b->set_state(MobState::Stand);
    auto frozen = mob("SPumpkin", 24.1, 4);
    for (auto& m : {a, b, frozen}) m->set_state(MobState::Stand), m->life = m->maxLife = 500;
    frozen->freeze(0.5, 100);
    int fl = frozen->life;
    auto shard = rt::create<ent::s::projectiles::WRariza>(hero.get(), -PI / 2, 0.2);
    shard->sprite->set_z(a->sprite->get_z());
    int la = a->life;
    frames(60);
    EXPECT_LT(a->life, la);
    EXPECT_EQ(frozen->life, fl);
    EXPECT_DOUBLE_EQ(a->get_freezeFactor(), 0.1);
    EXPECT_DOUBLE_EQ(b->get_freezeFactor(), 0.5);
    EXPECT_EQ(std::count(shard->hitted.begin(), shard->hitted.end(), rt::Ref<ent::FighterBase>(a)), 1);
    frames(200);
    EXPECT_TRUE(shard->isRemoved());  // faded: it leaves
}

// ---- lifetimes

TEST_F(ShooterTest, LiveObjectsComeBackAfterLeavingWithShotsLeavesAndAnExplosion) {
    open();
    frames(2);
    size_t base = ent::Entity::liveCount();
    {
        level->openRow();
        for (int i = 0; i < 5; i++) rt::create<ent::s::projectiles::SmallBullet>(hero.get(), 3, 24, 2, PI / 2, 0.1);
        rt::create<ent::s::fx::DezaPower>(hero.get(), 0);
        auto b = mob("SZozodevovBoss", 24, 2);
        b->scriptSpecial(rt::String("move"), path(24, 2, 24, 2, 24, 2, 60, true), nullptr);
        frames(30);
        b->set_state(MobState::Dead);
        frames(20);
    }
    // Leaving: every entity goes and the level with it; the queue's callbacks end by themselves.
    Game& g = *Game::inst;
    for (auto& e : std::vector<rt::Ref<ent::Entity>>(g.entities))
        if (e.get() != hero.get()) e->remove();
    ent::Entity::releaseRemoved();
    for (int i = 0; i < 400; i++) g.event->update(1);
    EXPECT_EQ(ent::Entity::liveCount(), base);
}

// Drops of every kind picked up by the hero or passed by, and monsters of a row shot down (their
// deaths, smoke and loot), all during play with no level change: nothing they were stays alive.
TEST_F(ShooterTest, PickedUpAndPassedDropsAndShotDownRowsLeaveNothingAlive) {
    open();
    frames(2);
    // What the fixture itself holds out of the game's list (its game's own hero and people).
    auto held = ent::removedEntityCensus();
    {
        level->openRow();
        for (auto tag : {ent::DropKind::XP, ent::DropKind::Life, ent::DropKind::Gold, ent::DropKind::ShootUp}) {
            ent::DropKind k;
            k.tag = tag;
            k.amount = 1;
            rt::create<ent::Drop>(k, 24, 10);  // on the hero: picked up
            rt::create<ent::Drop>(k, 4, 30);   // behind the camera: gone by the scroll
        }
        for (int i = 0; i < 4; i++) {
            auto m = mob("SVovuz", 20 + 2 * i, 3);
            m->scriptSpecial(rt::String("move"), path(20 + 2 * i, 3, 20 + 2 * i, 3, 20 + 2 * i, 3, 60), nullptr);
        }
        frames(5);
        auto fighters = Game::inst->fighters;
        for (auto& f : fighters)
            if (auto* m = dynamic_cast<Mob*>(f.get())) m->set_state(MobState::Dead);
    }
    // Long enough for the deaths' smoke and the rings' bullets to leave.
    frames(600);
    for (auto& e : Game::inst->entities)
        EXPECT_FALSE(dynamic_cast<ent::Drop*>(e.get()) || dynamic_cast<Mob*>(e.get())) << e->toString().utf8();
    // No more removed entities alive than before.
    EXPECT_EQ(ent::removedEntityCensus(), held);
}

// Developer N in the shoot-em-up hurts, with the craft and its weapon, each monster that can be
// hit and shows inside the HUD; outside developer mode it does nothing.
TEST_F(ShooterTest, DeveloperHurtStrikesTheMonstersInView) {
    open();
    auto near = mob("SPumpkin", 24, 9), far = mob("SPumpkin", 24, -60);
    frames(2);
    Game::inst->scroll->update(1);  // the camera where the view is
    int nearLife = near->life, farLife = far->life;
    auto tapN = [](bool dev) {
        GameProps::Props->set(rt::String("dev"), dev);
        for (bool down : {true, false}) {
            auto e = rt::create<hxd::Event>(down ? hxd::EventKind::EKeyDown : hxd::EventKind::EKeyUp);
            e->keyCode = 'N';
            hxd::Key::onEvent(e);
            if (down) Game::inst->keys->update(1);
        }
        GameProps::Props->set(rt::String("dev"), false);
    };
    tapN(false);
    EXPECT_EQ(near->life, nearLife);
    tapN(true);
    EXPECT_LT(near->life, nearLife);
    EXPECT_EQ(far->life, farLife);  // off the HUD
    near->remove();
    far->remove();
}

}  // namespace shooter_test
