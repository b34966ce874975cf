// Play-test of the forest puzzle in the real program, from the chapter in "SylvesForest": Deza
// pushes the left dragon into the wall and, the level left and entered again, it stands where it
// stopped; the fairy flies up to the right dragon and charms it, and on attack its fan burns the
// blocker and the bush below (their ids go to the save's forest record); Vadid's bounce swaps the
// mushrooms and the blue one, rising under the hero, carries him to "destMush1"; stepping into the
// evil spirit's sight kills him. Then, in the present "Forest", a squirrel's nut hurts the hero and
// a cut bush drops loot.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ent/Drop.h"
#include "ent/z/Hero.h"
#include "ent/z/Mob.h"
#include "ent/z/monsters/Bush.h"
#include "ent/z/monsters/Squirrel.h"
#include "ent/z/projectiles/MonsterShots.h"
#include "ent/z/sylves/Fairy.h"
#include "ent/z/sylves/SDragon.h"
#include "ent/z/sylves/SEvil.h"
#include "ent/z/sylves/SMob.h"
#include "game/Game.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "play/harness.h"

namespace zforest_play_test {

using play::Scenario;
using namespace ent::z::sylves;

namespace {

ent::z::Hero& hero() { return dynamic_cast<ent::z::Hero&>(*Game::inst->hero); }

void place(double x, double y, int dir) { play::placeHero(x, y, dir); }

template <class T>
T* find(const char* kind, double x, double y) {
    T* best = nullptr;
    double d = 1e9;
    for (auto& e : Game::inst->entities)
        if (auto* t = dynamic_cast<T*>(e.get()); t && !e->isRemoved() && e->kind.name == rt::String(kind)) {
            double k = std::hypot(e->sprite->x - x, e->sprite->y - y);
            if (k < d && k < 1) d = k, best = t;
        }
    return best;
}

SDragon* dragon(int32_t uid) {
    for (auto& e : Game::inst->entities)
        if (auto* d = dynamic_cast<SDragon*>(e.get()); d && !e->isRemoved() && d->uid == uid) return d;
    return nullptr;
}

template <class T>
int count() {
    int n = 0;
    for (auto& e : Game::inst->entities) n += dynamic_cast<T*>(e.get()) && !e->isRemoved();
    return n;
}

std::string fmt(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

constexpr int32_t LEFT_DRAGON = 8 + 5 * 1024;  // placed at (8.5, 4.9), snapped to (8.5, 5)
constexpr int32_t BLOCKER = 22 + 6 * 1024, BUSH = 23 + 6 * 1024;

bool savedKilled(int32_t id) {
    auto& s = Game::inst->state->sylves;
    return s && std::find(s->killed.begin(), s->killed.end(), id) != s->killed.end();
}

}  // namespace

TEST(PlayTestForest, DragonsFairyMushroomsAndTheSpirit) {
    constexpr int FRAMES = 1500;
    auto r = play::play(
        Scenario()
            .screen(480, 270)
            .frames(FRAMES)
            .atChapter(Step::Sylves)
            .call(5,
                  [] {
                      // As after a trip through the time machine, the save holds the forest's record
                      // (sharing the dragons' positions with the visit).
                      auto& g = *Game::inst;
                      g.state->sylves = *g.sylvesState;
                      place(5.5, 5.0, 6);
                  })
            .call(10, [] { hero().unlockSpecial(rt::String("Deza"), 1); })
            .call(300, [] { Game::inst->logic->setLevel(rt::String("SylvesForest"), rt::String("start")); })
            .call(360, [] { place(20.5, 10.0, 1); })
            .call(362, [] { hero().unlockSpecial(rt::String("Fairy"), 1); })
            .keyDown(370, SDLK_UP)
            .keyUp(420, SDLK_UP)
            .keyDown(420, SDLK_RIGHT)
            .keyUp(460, SDLK_RIGHT)
            .keyDown(480, SDLK_f)
            .keyUp(484, SDLK_f)
            .call(700,
                  [] {
                      // The time machine's save: the state takes the visit's record.
                      auto& g = *Game::inst;
                      g.state->sylves = *g.sylvesState;
                      g.save(true);
                  })
            .call(720, [] { place(18.5, 16.9, 9); })
            .call(725, [] { hero().unlockSpecial(rt::String("Vadid"), 0); })
            .call(1000, [] { place(25.5, 21.9, 6); })
            .keyDown(1002, SDLK_RIGHT)
            .keyUp(1060, SDLK_RIGHT)
            .watch("dragon", [] {
                auto* d = dragon(LEFT_DRAGON);
                return d ? fmt(d->sprite->x) + (d->moving ? " run" : "") : std::string("-");
            })
            .watch("fairy", [] {
                for (auto& e : Game::inst->entities)
                    if (auto* f = dynamic_cast<Fairy*>(e.get()); f && !e->isRemoved())
                        return fmt(f->sprite->x) + "," + fmt(f->sprite->y);
                return std::string("-");
            })
            .watch("fire", [] { return std::to_string(count<SDragonFire>()); })
            .watch("burnt", [] {
                return std::string(find<SBlocker>("SBlocker", 22.5, 6.9) ? "blocker " : "") +
                       (find<ent::z::monsters::Bush>("ZBush", 23.5, 6.9) ? "bush" : "");
            })
            .watch("saved", [] {
                return std::string(savedKilled(BLOCKER) ? "blocker " : "") + (savedKilled(BUSH) ? "bush" : "");
            })
            .watch("mush", [] {
                auto& s = Game::inst->sylvesState;
                return std::string(s && s->mush ? "blue" : "red");
            })
            .watch("hero", [] { return fmt(hero().sprite->x) + "," + fmt(hero().sprite->y); })
            .watch("locked", [] { return std::string(hero().isLocked() ? "locked" : "free"); })
            .watch("dead", [] {
                return std::string(Game::inst->logic->died ? "dead" : "alive") + " " + hero().sprite->get_currentAnim().utf8();
            })
            .watch("bullets", [] { return std::to_string(count<SEvilBullet>()); }));
    ASSERT_EQ(r.watches["dragon"].size(), size_t(FRAMES)) << r.text();
    auto& d = r.watches["dragon"];
    EXPECT_EQ(d[6], "8.50");
    EXPECT_NE(d[200].find("13.50"), std::string::npos) << r.text();
    // Left and entered again: the dragon stands where it stopped.
    EXPECT_EQ(d[340], "13.50") << r.text();
    // The fairy flies and charms; the fan burns the blocker and the bush; the save holds them.
    EXPECT_NE(r.watches["fairy"][380], "-") << r.text();
    EXPECT_EQ(r.watches["burnt"][470], "blocker bush") << r.text();
    EXPECT_EQ(r.watches["burnt"][690], "") << r.text();
    EXPECT_EQ(r.watches["saved"][710], "blocker bush") << r.text();
    EXPECT_EQ(r.watches["locked"][690], "free") << r.text();
    // Vadid's bounce swaps the colours; the blue mushroom carries the hero to "destMush1".
    EXPECT_EQ(r.watches["mush"][724], "red");
    EXPECT_EQ(r.watches["mush"][900], "blue") << r.text();
    EXPECT_EQ(r.watches["hero"][990], "19.00,2.00") << r.text();
    // Into the spirit's sight: eight bullets, and the hero dies.
    EXPECT_EQ(r.watches["dead"][1000].substr(0, 5), "alive");
    EXPECT_EQ(r.watches["bullets"][1200], "8") << r.text();
    EXPECT_EQ(r.watches["dead"][FRAMES - 1].substr(0, 4), "dead") << r.text();
}

// In the present "Forest": the squirrel below the hero hops and throws a nut up at him, which
// hurts; the hero's sword cuts a bush, which leaves loot.
TEST(PlayTestForest, SquirrelsNutAndACutBush) {
    constexpr int FRAMES = 420;
    auto r = play::play(
        Scenario()
            .screen(480, 270)
            .frames(FRAMES)
            .atChapter(Step::Forest)
            .call(5,
                  [] {
                      // The slimes and rats would hurt the hero too: only the woodland's own stay.
                      for (auto& e : std::vector<rt::Ref<ent::Entity>>(Game::inst->entities))
                          if (auto* m = dynamic_cast<ent::z::Mob*>(e.get());
                              m && m->kind.name != rt::String("ZSquirrel") && m->kind.name != rt::String("ZBush"))
                              m->remove();
                  })
            // The forest's greeting is a dialog: closed, the hero is free.
            .keyDown(20, SDLK_SPACE)
            .keyUp(22, SDLK_SPACE)
            .keyDown(40, SDLK_SPACE)
            .keyUp(42, SDLK_SPACE)
            .call(50,
                  [] {
                      // Its walk cut short, the squirrel stands 3 tiles below the hero.
                      for (auto& e : Game::inst->entities)
                          if (auto* q = dynamic_cast<ent::z::monsters::Squirrel*>(e.get()); q && !e->isRemoved()) {
                              q->patrolTime = -1;
                              place(q->sprite->x, q->sprite->y - 3, 9);
                          }
                  })
            .call(250, [] { place(7.5, 3.9, 1); })
            .keyDown(255, SDLK_f)
            .keyUp(262, SDLK_f)
            .watch("life", [] { return std::to_string(hero().get_life()); })
            .watch("locked", [] { return std::string(hero().isLocked() ? "locked" : "free"); })
            .watch("nuts", [] { return std::to_string(count<ent::z::projectiles::Nut>()); })
            .watch("bush", [] {
                return std::string(find<ent::z::monsters::Bush>("ZBush", 7.5, 2.9) ? "standing" : "cut");
            })
            .watch("drops", [] {
                int n = 0;
                for (auto& e : Game::inst->entities)
                    if (auto* d = dynamic_cast<ent::Drop*>(e.get()); d && !e->isRemoved() &&
                                                                      std::hypot(e->sprite->x - 7.5, e->sprite->y - 2.9) < 1.5)
                        n++;
                return std::to_string(n);
            }));
    ASSERT_EQ(r.watches["life"].size(), size_t(FRAMES)) << r.text();
    auto& life = r.watches["life"];
    auto& nuts = r.watches["nuts"];
    int firstNut = -1, hurtAt = -1;
    EXPECT_EQ(r.watches["locked"][49], "free") << r.text();
    for (int f = 50; f < 250; f++) {
        if (firstNut < 0 && nuts[f] != "0") firstNut = f;
        if (hurtAt < 0 && std::stoi(life[f]) < std::stoi(life[50])) hurtAt = f;
    }
    EXPECT_GT(firstNut, 0) << r.text();
    EXPECT_GT(hurtAt, firstNut) << r.text();
    EXPECT_EQ(r.watches["bush"][254], "standing");
    EXPECT_EQ(r.watches["bush"][FRAMES - 1], "cut") << r.text();
    EXPECT_EQ(r.watches["drops"][254], "0");
    EXPECT_NE(r.watches["drops"][300], "0") << r.text();
}

// Pictures to look at (QV_PICTURES): the corruption the right dragon sheds below it and the evil
// spirit's in its four bands (the present era), then that dragon glowing, charmed by the fairy.
TEST(PlayTestForest, PicturesOfCorruptionAndTheCharm) {
    auto r = play::play(Scenario()
                            .screen(480, 270)
                            .frames(560)
                            .atChapter(Step::Sylves)
                            .call(5, [] { place(4.5, 9.5, 1); })
                            .screenshot(150, "dragon-corruption")
                            .call(155, [] { place(22.5, 17.5, 1); })
                            .screenshot(300, "spirit-bands")
                            .call(305, [] { place(20.5, 10.0, 1); })
                            .call(310, [] { hero().unlockSpecial(rt::String("Fairy"), 1); })
                            .keyDown(320, SDLK_UP)
                            .keyUp(370, SDLK_UP)
                            .keyDown(370, SDLK_RIGHT)
                            .keyUp(410, SDLK_RIGHT)
                            .screenshot(450, "charmed")
                            .watch("particles", [] {
                                size_t n = 0;
                                for (auto& e : Game::inst->entities) {
                                    if (auto* d = dynamic_cast<SDragon*>(e.get())) n += d->particleCount();
                                    if (auto* v = dynamic_cast<SEvil*>(e.get())) n += v->particleCount();
                                }
                                return std::to_string(n);
                            })
                            .watch("glow", [] {
                                auto* d = dragon(22 + 4 * 1024);
                                auto c = d ? d->sprite->get_color() : nullptr;
                                return c ? fmt(c->x) : std::string("-");
                            }));
    ASSERT_EQ(r.pictures.size(), 3u) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    EXPECT_NE(r.watches["particles"][150], "0") << r.text();
    EXPECT_NE(r.watches["particles"][300], "0") << r.text();
    EXPECT_GT(std::stod(r.watches["glow"][450]), 1.0) << r.text();
}

}  // namespace zforest_play_test
