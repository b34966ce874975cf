// Play-tests of the creature families in the real program and their sample levels: from the
// chapter in the ghost forest, the hero walks among the graves and the zombies climb out one after
// another, a kill counts one step of "doubletap", a wind spirit's tornado hurts him, and leaving the
// wood stops the tornado's sound and takes the spirit's shadow off the scene; from the chapter in
// the Catacombs, a spider drops on its thread, its web hurts the hero, a sword blow drops a
// skeleton to pieces and it rises again; on the chicken island the swarm of 18 charges and lands on
// the hero's ground. Pictures to look at (QV_PICTURES): the spider on its thread, a tornado and eye
// bolts in flight.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ent/MonsterSlot.h"
#include "ent/z/Hero.h"
#include "ent/z/Mob.h"
#include "ent/z/Projectile.h"
#include "ent/z/monsters/Chicken2.h"
#include "ent/z/monsters/Spider.h"
#include "ent/z/monsters/Spirits.h"
#include "ent/z/monsters/Undead.h"
#include "ent/z/projectiles/MonsterShots.h"
#include "ent/Entity.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h2d/Bitmap.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Manager.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/harness.h"

namespace zcreatures_play_test {

using play::Scenario;
using ent::z::Mob;
using ent::z::MobState;

namespace {


// The monster the level placed under that id (null once gone).
rt::Ref<Mob> byId(const char* id) {
    if (!Game::inst) return nullptr;
    for (auto& e : Game::inst->entities)
        if (auto* slot = dynamic_cast<ent::MonsterSlot*>(e.get()); slot && slot->id == rt::String(id)) {
            auto* m = dynamic_cast<Mob*>(slot->monster.get());
            return m && !m->isRemoved() ? rt::Ref<Mob>(m) : nullptr;
        }
    return nullptr;
}

template <class T>
int countOf() {
    int n = 0;
    if (Game::inst)
        for (auto& e : Game::inst->entities) n += dynamic_cast<T*>(e.get()) != nullptr && !e->isRemoved();
    return n;
}

void place(double x, double y, int dir) { play::placeHero(x, y, dir); }

void arm() { Game::inst->state->equip = {rt::String("Sword")}; }

std::string levelId() { return Game::inst && Game::inst->level ? Game::inst->level->id().utf8() : "-"; }

std::string heroLife() { return Game::inst && Game::inst->hero ? std::to_string(Game::inst->hero->life) : "-"; }

int achCount(const char* name) {
    if (!Game::inst || !Game::inst->state) return -1;
    for (auto& a : Game::inst->state->ach)
        if (a.n == rt::String(name)) return a.count;
    return 0;
}

int tornadoChannels() {
    auto m = hxd::snd::Manager::instance;
    auto loader = hxd::Res::get_loader();
    auto snd = loader ? loader->loadCacheIfExists<hxd::res::Sound>(rt::String(ent::z::projectiles::Tornado::SOUND)) : nullptr;
    int n = 0;
    if (m && snd)
        for (auto c = m->channels; c; c = c->next) n += c->sound.get() == snd.get() ? 1 : 0;
    return n;
}

// A monster's state and animation, "-" once gone.
std::string look(const char* id) {
    auto m = byId(id);
    if (!m) return "-";
    return std::string(MobState::name(m->state.kind)) + " " + m->sprite->get_currentAnim().utf8();
}

// The nearest tornado's distance to the hero, in hundredths of a tile (-1 without one).
int nearestTornado() {
    if (!Game::inst || !Game::inst->hero) return -1;
    double best = -1;
    for (auto& e : Game::inst->entities)
        if (auto* t = dynamic_cast<ent::z::projectiles::Tornado*>(e.get()); t && !t->isRemoved()) {
            double d = std::hypot(t->sprite->x - Game::inst->hero->sprite->x, t->sprite->y - Game::inst->hero->sprite->y);
            if (best < 0 || d < best) best = d;
        }
    return best < 0 ? -1 : int(best * 100);
}

rt::Ref<h2d::Bitmap> spiritShadow;

// The first frame a watch reads a value that starts with `prefix`, from `from`; -1 when never.
int firstFrame(const std::vector<std::string>& w, const std::string& prefix, int from = 0) {
    for (size_t f = size_t(std::max(from, 0)); f < w.size(); f++)
        if (w[f].rfind(prefix, 0) == 0) return int(f);
    return -1;
}

}  // namespace

TEST(PlayTestCreatures, GhostForestGravesOpenAZombieFallsATornadoHurtsAndLeavingCleansUp) {
    constexpr int FRAMES = 1500, KILL = 200, SPIRIT = 600, LEAVE = 1380;
    auto r = play::play(
        Scenario()
            .screen(480, 270)
            .frames(FRAMES)
            .atChapter(Step::Ghost)
            .call(5,
                  [] {
                      arm();
                      place(6.5, 8.9, 9);
                      // The spirit and the ghost wait their turn out of the way.
                      for (const char* id : {"spirit1", "phantom"})
                          if (auto m = byId(id)) m->scriptLock = true;
                      if (auto s = byId("spirit1")) {
                          s->sprite->set_x(17.5);
                          s->sprite->set_y(10.5);
                      }
                  })
            // The hero walks up among the graves.
            .keyDown(10, SDLK_UP)
            .keyUp(110, SDLK_UP)
            .call(KILL,
                  [] {
                      // One zombie, nearly dead, before the hero's blade; the others lie down again.
                      for (const char* id : {"grave2", "grave3", "grave4"})
                          if (auto o = byId(id)) o->remove();
                      auto z = byId("grave1");
                      if (!z) return;
                      z->life = 1;
                      place(z->sprite->x - 0.9, z->sprite->y, 6);
                  })
            .keyDown(KILL + 1, SDLK_f)
            .keyUp(KILL + 4, SDLK_f)
            // A second swing in case the first came while the hero reeled from a bite.
            .call(KILL + 40,
                  [] {
                      if (auto z = byId("grave1")) place(z->sprite->x - 0.9, z->sprite->y, 6);
                  })
            .keyDown(KILL + 41, SDLK_f)
            .keyUp(KILL + 44, SDLK_f)
            .call(SPIRIT,
                  [] {
                      // The spirit comes within its range.
                      place(6.5, 8.5, 6);
                      if (auto s = byId("spirit1")) {
                          s->scriptLock = false;
                          s->sprite->set_x(8.1);
                          s->sprite->set_y(8.5);
                          spiritShadow = dynamic_cast<ent::z::monsters::Spirit&>(*s).shadow;
                      }
                  })
            // The hero steps onto the south path: the wood is left for the capital.
            .call(LEAVE, [] { place(9.9, 10.3, 1); })
            .keyDown(LEAVE + 1, SDLK_DOWN)
            .keyUp(LEAVE + 30, SDLK_DOWN)
            .watch("level", levelId)
            .watch("life", heroLife)
            .watch("graves", [] { return std::string(Game::inst->logic && Game::inst->logic->getFlag(rt::String("grave1")).isTrue() ? "open" : "-"); })
            .watch("z1", [] { return look("grave1"); })
            .watch("z2", [] { return look("grave2"); })
            .watch("z3", [] { return look("grave3"); })
            .watch("z4", [] { return look("grave4"); })
            .watch("doubletap", [] { return std::to_string(achCount("doubletap")); })
            .watch("tornado", [] { return std::to_string(nearestTornado()); })
            .watch("channels", [] { return std::to_string(tornadoChannels()); })
            .watch("shadow", [] {
                if (!spiritShadow) return std::string("-");
                return std::string(spiritShadow->parent ? "attached" : "detached");
            }));
    spiritShadow = nullptr;
    ASSERT_EQ(r.watches["level"].size(), size_t(FRAMES)) << r.text();
    EXPECT_EQ(r.watches["level"][6], "GhostForest");
    // The walk reached the graves.
    int open = firstFrame(r.watches["graves"], "open");
    ASSERT_GE(open, 0) << r.text();
    ASSERT_LT(open, 200);
    // The zombies climb out one after the other, in the script's order.
    std::vector<int> outAt;
    for (const char* k : {"z1", "z2", "z3", "z4"}) {
        EXPECT_EQ(r.watches[k][size_t(open - 1)].rfind("Sleep", 0), 0u) << k << " " << r.watches[k][size_t(open - 1)];
        outAt.push_back(firstFrame(r.watches[k], "Start out", open));
        std::printf("%s climbs out at frame %d\n", k, outAt.back());
    }
    for (size_t i = 0; i < outAt.size(); i++) {
        ASSERT_GE(outAt[i], 0) << i << r.text();
        if (i) {
            EXPECT_GT(outAt[i], outAt[i - 1] + 10) << i;
        }
    }
    // The blow kills the zombie: one step of the achievement, exactly.
    auto& z1 = r.watches["z1"];
    EXPECT_NE(z1[KILL], "-");
    EXPECT_EQ(z1[KILL + 120], "-") << r.text();
    int before = std::stoi(r.watches["doubletap"][KILL]);
    EXPECT_EQ(std::stoi(r.watches["doubletap"][KILL + 120]), before + 1);
    EXPECT_EQ(std::stoi(r.watches["doubletap"][LEAVE]), before + 1);
    // The spirit's tornado reaches the hero and his life drops with it beside him.
    auto& life = r.watches["life"];
    auto& tornado = r.watches["tornado"];
    int hurtAt = -1;
    for (int f = SPIRIT + 1; f < LEAVE && hurtAt < 0; f++) {
        int t = std::stoi(tornado[size_t(f - 1)]);
        if (life[size_t(f)] != life[size_t(f - 1)] && t >= 0 && t < 150) hurtAt = f;
    }
    EXPECT_GE(hurtAt, 0) << r.text();
    std::printf("the tornado hurts the hero at frame %d: life %s -> %s\n", hurtAt, hurtAt > 0 ? life[size_t(hurtAt - 1)].c_str() : "-",
                hurtAt > 0 ? life[size_t(hurtAt)].c_str() : "-");
    // Out of the wood: no channel of the tornado's loop plays, the spirit's shadow left the scene.
    int left = firstFrame(r.watches["level"], "Capital", LEAVE);
    ASSERT_GE(left, 0) << r.text();
    EXPECT_EQ(r.watches["channels"].back(), "0");
    EXPECT_EQ(r.watches["shadow"][size_t(SPIRIT + 5)], "attached");
    EXPECT_EQ(r.watches["shadow"].back(), "detached");
}

// Twice into the ghost forest and out to the capital, each time with a wind spirit's tornado in
// flight as the hero leaves: back in the capital, the second time holds no more objects and as
// many entities as the first (the tornado, its sound's channels and the spirit's shadow go with
// the wood; the caches were filled by the first visit).
TEST(PlayTestCreatures, LeavingTheGhostForestTwiceLeavesTheObjectsAsBefore) {
    constexpr int CYCLE = 500, FRAMES = 10 + 2 * CYCLE;
    Scenario s;
    // The capital's north gate stands open (the badge opened it before).
    s.screen(480, 270).frames(FRAMES).atChapter(Step::Ghost).call(5, [] {
        arm();
        Game::inst->state->getLevel("Capital")->flags->set("gateOpen", true);
    });
    s.watch("level", levelId).watch("objects", [] {
        return std::to_string(play::liveObjects()) + " " + std::to_string(ent::Entity::liveCount());
    });
    s.watch("channels", [] { return std::to_string(tornadoChannels()); });
    for (int k = 0; k < 2; k++) {
        int b = 10 + k * CYCLE;
        s.call(b, [] {
            if (auto g = byId("phantom")) g->scriptLock = true;
            place(6.5, 8.5, 6);
            if (auto sp = byId("spirit1")) {
                sp->sprite->set_x(8.1);
                sp->sprite->set_y(8.5);
                rt::create<ent::z::projectiles::Tornado>(rt::Ref<ent::Entity>(sp), true, 8.1, 8.5);
            }
        });
        s.call(b + 20, [] { place(9.9, 10.3, 9); });
        s.keyDown(b + 21, SDLK_DOWN).keyUp(b + 60, SDLK_DOWN);
        // Back north from the capital into the wood.
        s.call(b + 300, [] { place(10.9, 1.6, 1); });
        s.keyDown(b + 301, SDLK_UP).keyUp(b + 340, SDLK_UP);
    }
    auto r = play::play(s);
    auto& level = r.watches["level"];
    auto& w = r.watches["objects"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    // The least counts over 30 frames in the capital (effects come and go meanwhile).
    auto settled = [&](int from) {
        long objects = -1, entities = -1;
        for (int f = from; f < from + 30; f++) {
            if (level[size_t(f)] != "Capital") return "not in the capital at " + std::to_string(f);
            long o = 0, e = 0;
            if (std::sscanf(w[size_t(f)].c_str(), "%ld %ld", &o, &e) != 2) return "no count at " + std::to_string(f);
            if (objects < 0 || o < objects) objects = o;
            if (entities < 0 || e < entities) entities = e;
        }
        return std::to_string(objects) + " objects, " + std::to_string(entities) + " entities";
    };
    for (int k = 0; k < 2; k++) {
        int b = 10 + k * CYCLE;
        EXPECT_EQ(level[size_t(b + 15)], "GhostForest") << k;
        bool played = false;
        for (int f = b + 1; f < b + 20; f++) played = played || r.watches["channels"][size_t(f)] != "0";
        EXPECT_TRUE(played) << k << ": the tornado's loop plays";
        EXPECT_EQ(r.watches["channels"][size_t(b + 200)], "0") << k;
    }
    std::string first = settled(10 + 200), second = settled(10 + CYCLE + 200);
    std::printf("in the capital after the first visit: %s; after the second: %s\n", first.c_str(), second.c_str());
    // Nothing of the second visit stays behind (the very first start's leftovers, freed meanwhile,
    // may make the second count lower).
    long o1 = 0, e1 = 0, o2 = 0, e2 = 0;
    ASSERT_EQ(std::sscanf(first.c_str(), "%ld objects, %ld", &o1, &e1), 2) << first << r.text();
    ASSERT_EQ(std::sscanf(second.c_str(), "%ld objects, %ld", &o2, &e2), 2) << second;
    EXPECT_LE(o2, o1);
    EXPECT_EQ(e2, e1);
}

namespace {

rt::Ref<ent::z::monsters::Spider> spider(const char* id) {
    auto m = byId(id);
    return m ? rt::Ref<ent::z::monsters::Spider>(dynamic_cast<ent::z::monsters::Spider*>(m.get())) : nullptr;
}

std::string spiderFacts(const char* id) {
    auto s = spider(id);
    if (!s) return "-";
    char b[96];
    std::snprintf(b, sizeof b, "%s %.2f %.2f %.2f", MobState::name(s->state.kind), s->sprite->get_z(),
                  s->game && s->game->level ? s->game->level->getHeight(s->sprite->x, s->sprite->y, 0) : 0.0,
                  s->yarn ? s->yarn->get_scaleZ() : -1.0);
    return b;
}

std::string skeletonFacts(const char* id) {
    auto m = byId(id);
    if (!m) return "-";
    auto* s3 = dynamic_cast<Sprite3d*>(m->sprite.get());
    return std::string(MobState::name(m->state.kind)) + " " + std::to_string(m->life) + " " + std::to_string(s3 ? s3->modelId : -1);
}

}  // namespace

TEST(PlayTestCreatures, CatacombsSpiderDropsItsWebHurtsASkeletonFallsAndRises) {
    constexpr int FRAMES = 1400, WEB = 300, SPIT = 420, NEAR = 520, BLOW = 1000;
    auto r = play::play(
        Scenario()
            .screen(480, 270)
            .frames(FRAMES)
            .atChapter(Step::Catacombs)
            .call(5,
                  [] {
                      arm();
                      place(21.5, 11.5, 9);
                  })
            .screenshot(40, "catacombs-spider-thread")
            .screenshot(75, "catacombs-spider-hanging")
            .call(WEB,
                  [] {
                      // A spider on the floor, in the middle of the vault, turns on the hero two
                      // cells below it and spits.
                      auto s = spider("spider2");
                      if (!s) return;
                      s->sprite->set_x(20.5);
                      s->sprite->set_y(6.5);
                      s->scriptLock = true;
                      place(20.5, 8.5, 1);
                      // The other spiders leave, so that nothing else touches the hero.
                      for (const char* id : {"spider1", "spider3"})
                          if (auto o = byId(id)) o->remove();
                  })
            .call(SPIT,
                  [] {
                      // Once the hero is long out of any earlier wound's blink.
                      auto s = spider("spider2");
                      if (!s) return;
                      s->scriptLock = false;
                      s->set_state(MobState::Attack);
                  })
            // The hero goes up to the skeleton lying in pieces, and waits for it to rise.
            .call(NEAR,
                  [] {
                      if (auto s = byId("spider2")) s->remove();
                      if (auto s = byId("skel1")) place(s->sprite->x + 2.5, s->sprite->y, 4);
                  })
            .screenshot(NEAR + 40, "catacombs-skeleton")
            .call(BLOW,
                  [] {
                      if (auto s = byId("skel1")) place(s->sprite->x + 0.9, s->sprite->y, 4);
                  })
            .keyDown(BLOW + 1, SDLK_f)
            .keyUp(BLOW + 4, SDLK_f)
            .watch("level", levelId)
            .watch("life", heroLife)
            .watch("spider", [] { return spiderFacts("spider1"); })
            .watch("webs", [] { return std::to_string(countOf<ent::z::projectiles::SpiderWeb>()); })
            .watch("web", [] {
                for (auto& e : Game::inst->entities)
                    if (auto* w = dynamic_cast<ent::z::projectiles::SpiderWeb*>(e.get())) {
                        char b[96];
                        std::snprintf(b, sizeof b, "%.2f %.2f %.2f / %.2f %.2f %.2f", w->sprite->x, w->sprite->y, w->sprite->get_z(),
                                      Game::inst->hero->sprite->x, Game::inst->hero->sprite->y, Game::inst->hero->sprite->get_z());
                        return std::string(b);
                    }
                return std::string("-");
            })
            .watch("skel", [] { return skeletonFacts("skel1"); }));
    ASSERT_EQ(r.watches["level"].size(), size_t(FRAMES)) << r.text();
    ASSERT_EQ(r.watches["level"][6], "Catacombs");
    // The spider comes down its thread from high up, hangs above the floor, then drops onto it.
    auto& sp = r.watches["spider"];
    double z0 = 0, g = 0, yarn = 0;
    ASSERT_EQ(std::sscanf(sp[6].c_str(), "Fall %lf %lf %lf", &z0, &g, &yarn), 3) << sp[6];
    EXPECT_GT(z0, g + 8);
    EXPECT_GT(yarn, 0);
    int standAt = firstFrame(sp, "Stand");
    ASSERT_GT(standAt, 6) << r.text();
    double zs = 0;
    std::sscanf(sp[size_t(standAt)].c_str(), "Stand %lf", &zs);
    EXPECT_NEAR(zs, g + 1.5, 0.35) << sp[size_t(standAt)];
    double zEnd = 0, gEnd = 0;
    int landed = -1;
    for (int f = standAt; f < WEB && landed < 0; f++)
        if (std::sscanf(sp[size_t(f)].c_str(), "%*s %lf %lf", &zEnd, &gEnd) == 2 && zEnd <= gEnd + 1e-6) landed = f;
    EXPECT_GE(landed, 0) << r.text();
    std::printf("spider: thread from %.2f, hangs at frame %d, lands at frame %d\n", z0, standAt, landed);
    // The web flies and hurts the hero.
    auto& webs = r.watches["webs"];
    int thrown = firstFrame(webs, "1", SPIT);
    EXPECT_GE(thrown, 0) << r.text();
    auto& life = r.watches["life"];
    ASSERT_GE(thrown, 0);
    EXPECT_EQ(life[size_t(thrown)], life[WEB + 1]) << "nothing but the web touches the hero";
    int hurtAt = -1;
    for (int f = thrown; f < NEAR && hurtAt < 0; f++)
        if (life[size_t(f)] != life[size_t(f - 1)]) hurtAt = f;
    EXPECT_GE(hurtAt, 0) << r.text();
    EXPECT_EQ(webs[size_t(hurtAt)], "0") << "the web ends on the hero";
    std::printf("web thrown at %d, hurts the hero at %d\n", thrown, hurtAt);
    // A web that misses stops, fades and ends: none is left once the spider is gone.
    EXPECT_EQ(webs[BLOW], "0") << r.text();
    // The skeleton rises once the hero is near, a blow drops it to pieces, and it rises again.
    auto& sk = r.watches["skel"];
    EXPECT_EQ(sk[NEAR - 1].rfind("Sleep", 0), 0u) << sk[NEAR - 1];
    int rose = firstFrame(sk, "Patrol", NEAR);
    ASSERT_GE(rose, 0) << r.text();
    ASSERT_LT(rose, BLOW) << "the skeleton must be up before the blow";
    EXPECT_EQ(sk[size_t(BLOW)].substr(sk[size_t(BLOW)].size() - 2), " 0") << "whole: the first model";
    int fell = firstFrame(sk, "Sleep", BLOW);
    ASSERT_GE(fell, 0) << r.text();
    EXPECT_LT(fell, BLOW + 60);
    EXPECT_EQ(sk[size_t(fell) + 2].substr(sk[size_t(fell) + 2].size() - 2), " 1") << "in pieces: the second model";
    int again = firstFrame(sk, "Patrol", fell);
    EXPECT_GE(again, 0) << r.text();
    std::printf("skeleton: %s before, rose at %d, fell at %d (%s), rose again at %d\n", sk[NEAR - 1].c_str(), rose, fell,
                sk[size_t(fell) + 2].c_str(), again);
    // The vault's rock fills the frame's bottom, west and east edges, in the aisle and by the
    // skeleton at its west end: never the light past the map's edges.
    ASSERT_EQ(r.pictures.size(), 3u);
    for (auto& p : r.pictures) {
        for (int x = 0; x < p.width; x += 8) EXPECT_FALSE(p.paleSky(x, p.height - 2)) << p.label << " at the bottom, " << x;
        for (int y = p.height / 4; y < p.height; y += 8) {
            EXPECT_FALSE(p.paleSky(1, y)) << p.label << " at the west edge, " << y;
            EXPECT_FALSE(p.paleSky(p.width - 2, y)) << p.label << " at the east edge, " << y;
        }
    }
}

namespace {

const char* const ISLAND = "cy5:Statey12:currentLevely13:ChickenIslandy11:currentTimei0y11:startAnchory4:piery9:saveIndexzg";

// The angry chickens: how many, how many charging, how many stand on the hero's ground.
std::string swarm() {
    if (!Game::inst || !Game::inst->hero) return "-";
    int n = 0, charging = 0, landed = 0;
    for (auto& f : Game::inst->fighters)
        if (auto* c = dynamic_cast<ent::z::monsters::Chicken2*>(f.get()); c && c->isAngry && !c->isRemoved()) {
            n++;
            if (c->state.kind == MobState::Charge)
                charging++;
            else if (c->isOnSameGroundAsHero(c->sprite->x, c->sprite->y))
                landed++;
        }
    return std::to_string(n) + " " + std::to_string(charging) + " " + std::to_string(landed);
}

}  // namespace

TEST(PlayTestCreatures, IslandSwarmOfEighteenChargesAndLandsOnTheHerosGround) {
    constexpr int FRAMES = 1200;
    auto r = play::play(Scenario()
                            .screen(480, 270)
                            .frames(FRAMES)
                            .inSlot(0, ISLAND)
                            // The hero walks up the pier into the middle of the island.
                            .call(5, [] { place(49.5, 74.5, 9); })
                            .keyDown(6, SDLK_UP)
                            .keyUp(110, SDLK_UP)
                            .watch("level", levelId)
                            .watch("swarm", swarm)
                            .watch("life", heroLife));
    ASSERT_EQ(r.watches["level"].size(), size_t(FRAMES)) << r.text();
    ASSERT_EQ(r.watches["level"][6], "ChickenIsland") << r.text();
    auto& w = r.watches["swarm"];
    int first = firstFrame(w, "10 ");
    ASSERT_GE(first, 0) << r.text();
    int all = firstFrame(w, "18 ", first);
    ASSERT_GE(all, 0) << r.text();
    // The second wave comes five seconds after the first (at 60 frames a second).
    EXPECT_NEAR(all - first, 300, 30);
    // They come charging, and land on the hero's ground: most of the swarm stands there at the end.
    int n = 0, charging = 0, landed = 0, mostLanded = 0;
    for (int f = all; f < FRAMES; f++) {
        std::sscanf(w[size_t(f)].c_str(), "%d %d %d", &n, &charging, &landed);
        mostLanded = std::max(mostLanded, landed);
    }
    std::sscanf(w[size_t(all)].c_str(), "%d %d %d", &n, &charging, &landed);
    EXPECT_GE(charging, 8) << w[size_t(all)];
    EXPECT_GE(mostLanded, 9) << w.back();
    std::printf("swarm: first wave at %d, 18 at %d (%s), at the end %s, landed at most %d\n", first, all, w[size_t(all)].c_str(),
                w.back().c_str(), mostLanded);
}

// Pictures: a tornado leaving a wind spirit, and a volley of eye bolts, in the mountain pass.
TEST(PlayTestCreatures, PicturesOfATornadoAndEyeBoltsInFlight) {
    auto r = play::play(Scenario()
                            .screen(480, 270)
                            .frames(80)
                            .atChapter(Step::MPass)
                            .call(5,
                                  [] {
                                      place(9.5, 8.5, 9);
                                      // The spawn points woken at once, wherever the camera is.
                                      auto list = Game::inst->entities;
                                      for (auto& e : list)
                                          if (auto* slot = dynamic_cast<ent::MonsterSlot*>(e.get())) slot->wakeup(false);
                                  })
                            .call(8,
                                  [] {
                                      auto owner = byId("eye1");
                                      if (!owner) return;
                                      owner->scriptLock = true;
                                      for (int i = 0; i < 4; i++)
                                          rt::create<ent::z::projectiles::EyeBolt>(rt::Ref<ent::Entity>(owner), true, 12.5, 6.5,
                                                                                   i * M_PI / 2 + M_PI / 4);
                                      if (auto s = byId("spirit1"))
                                          rt::create<ent::z::projectiles::Tornado>(rt::Ref<ent::Entity>(s), true, 7.5, 6.5);
                                  })
                            .screenshot(20, "tornado-eyebolts")
                            .watch("shots", [] {
                                std::string out;
                                for (auto& e : Game::inst->entities)
                                    if (auto* p = dynamic_cast<ent::z::Projectile*>(e.get()); p && !p->isRemoved()) {
                                        char b[96];
                                        std::snprintf(b, sizeof b, "%s %.2f %.2f %.2f %s %s; ", p->getClass()->name().utf8().c_str(),
                                                      p->sprite->x, p->sprite->y, p->sprite->get_alpha(),
                                                      p->sprite->get_currentAnim().utf8().c_str(), p->sprite->get_visible() ? "v" : "h");
                                        out += b;
                                    }
                                return out;
                            }));
    ASSERT_EQ(r.pictures.size(), 1u) << r.text();
    // The four bolts and the tornado are all in flight when the picture is taken.
    auto& shots = r.watches["shots"][20];
    int bolts = 0, tornados = 0;
    for (size_t i = 0; (i = shots.find("EyeBolt", i)) != std::string::npos; i++) bolts++;
    for (size_t i = 0; (i = shots.find("Tornado", i)) != std::string::npos; i++) tornados++;
    EXPECT_EQ(bolts, 4) << shots;
    EXPECT_EQ(tornados, 1) << shots;
}

}  // namespace zcreatures_play_test
