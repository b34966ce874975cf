// Play-tests of the bosses Plum and the giant mushroom in the real program. From the chapter "Mine"
// the hero walks into Plum's arena (the script starts the fight); his sword does nothing to her
// first profile, his bombs do, and the script moves her through the shielded profiles to
// "vanquished". In the sample "SporeHollow" the mushroom rises by "summon", dives when wounded and,
// killed, sends its energies to "magilith".
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ent/Entity.h"
#include "ent/z/fx/Bomb.h"
#include "ent/z/monsters/MushBoom.h"
#include "ent/z/monsters/Plum.h"
#include "ent/z/projectiles/MushShots.h"
#include "game/Game.h"
#include "game/State.h"
#include "game/Sprite.h"
#include "logic/Logic.h"
#include "h2d/Anim.h"
#include "map/Level.h"
#include "play/harness.h"

namespace zplum_play_test {

using ent::z::MobState;
using ent::z::monsters::MushBoom;
using ent::z::monsters::Plum;
using play::Scenario;

namespace {

template <class T>
T* boss() {
    if (!Game::inst) return nullptr;
    for (auto& e : Game::inst->entities)
        if (auto* b = dynamic_cast<T*>(e.get()); b && !b->isRemoved()) return b;
    return nullptr;
}

// Keeps the hero standing through the boss's bombs and rocks: the test is about the boss.
void spareHero() {
    if (Game::inst && Game::inst->hero) Game::inst->hero->life = 99;
}

// A blow of the hero's sword through the hit protocol's gate.
void swordBlow() {
    auto* p = boss<Plum>();
    auto* g = Game::inst.get();
    if (!p || !g || !g->hero) return;
    if (p->canBeHit()) p->hurt(g->hero.get(), g->hero->W ? g->hero->W : ent::Entity::defaultWeapon());
}

// One of the hero's bombs laid where Plum hovers, set off at once.
void bombOnPlum() {
    auto* p = boss<Plum>();
    auto* g = Game::inst.get();
    if (!p || !g || !g->hero || p->stateKind() == MobState::Jump) return;
    auto b = rt::create<ent::z::fx::Bomb>(false, false, p->sprite->x, p->sprite->y);
    b->doExplode();
}

std::string slot(const char* level, int time) {
    auto s = rt::create<State>();
    s->currentLevel = rt::String(level);
    s->currentTime = time;
    s->startAnchor = rt::String("start");
    s->saveIndex = 0;
    s->equip = {rt::String("Sword")};
    return s->serializeWithoutPrevSave().utf8();
}

}  // namespace

TEST(PlayTestPlum, SwordSparesHerBombsHurtAndTheScriptEndsTheFight) {
    constexpr int FRAMES = 800;
    Scenario s;
    s.screen(320, 180).atChapter(Step::Mine).frames(FRAMES);
    // Into the arena: the event trigger at its gap starts the fight.
    s.call(5, [] {
        auto& h = *Game::inst->hero;
        h.sprite->set_x(25.5);
        h.sprite->set_y(6.5);
    });
    s.call(20, [] {
        auto& h = *Game::inst->hero;
        h.sprite->set_x(27.5);
        h.sprite->set_y(10.5);
    });
    for (int f = 30; f < FRAMES; f++) s.call(f, spareHero);
    // The sword in profile 1: no damage.
    s.call(60, swordBlow);
    // Then, every half second, the shield broken by the sword when it is up, else a bomb.
    for (int f = 90; f < FRAMES - 100; f += 30)
        s.call(f, [] {
            auto* p = boss<Plum>();
            if (!p || p->life < 1) return;
            if (p->profil >= 3 && p->shieldUp() && p->shield && p->shield->visible)
                swordBlow();
            else
                bombOnPlum();
        });
    s.screenshot(260, "shield");
    s.watch("plum", [] {
        auto* p = boss<Plum>();
        if (!p) return std::string("-");
        char b[128];
        std::snprintf(b, sizeof b, "profil %d life %d %s %s shield %s", p->profil, p->life, MobState::name(p->state.kind),
                      p->sprite->get_currentAnim().utf8().c_str(),
                      p->shield && p->shield->visible ? "up" : "down");
        return std::string(b);
    });
    s.watch("flag", [] {
        return std::string(Game::inst && Game::inst->logic && Game::inst->logic->hasFlag(rt::String("plum1Dead")) ? "dead"
                                                                                                                 : "-");
    });
    auto r = play::play(s);
    auto& w = r.watches["plum"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    int life0 = 0, life61 = 0;
    ASSERT_EQ(std::sscanf(w[59].c_str(), "profil %*d life %d", &life0), 1) << w[59];
    ASSERT_EQ(std::sscanf(w[61].c_str(), "profil %*d life %d", &life61), 1) << w[61];
    EXPECT_EQ(life61, life0) << "the sword wounded her first profile";
    EXPECT_NE(w[30].find("Patrol"), std::string::npos) << "the script did not start the fight: " << w[30];
    // Bombs wound her; the profiles follow in order.
    int first3 = -1, first4 = -1, vanquished = -1, shieldSeen = -1;
    for (int f = 0; f < FRAMES; f++) {
        if (first3 < 0 && w[size_t(f)].rfind("profil 3", 0) == 0) first3 = f;
        if (first4 < 0 && w[size_t(f)].rfind("profil 4", 0) == 0) first4 = f;
        if (shieldSeen < 0 && w[size_t(f)].find("shield up") != std::string::npos) shieldSeen = f;
        if (vanquished < 0 && w[size_t(f)].find("kneel") != std::string::npos) vanquished = f;
    }
    std::printf("profile 3 at %d, 4 at %d, shield at %d, kneeling at %d\n", first3, first4, shieldSeen, vanquished);
    ASSERT_GT(first3, 90) << r.text();
    EXPECT_GT(first4, first3);
    EXPECT_GE(shieldSeen, first3);
    ASSERT_GT(vanquished, first4);
    EXPECT_EQ(r.watches["flag"].back(), "dead");
    EXPECT_NE(w.back().find("life 0"), std::string::npos) << w.back();
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

TEST(PlayTestMushBoss, SummonedItDivesWhenWoundedAndItsEnergiesFlowToTheMagilith) {
    constexpr int FRAMES = 1500;
    Scenario s;
    s.screen(320, 180).inSlot(0, slot("SporeHollow", 1)).frames(FRAMES);
    for (int f = 1; f < FRAMES; f++) s.call(f, spareHero);
    // Within reach once it has risen; wounded once (a dive), then finished off.
    auto blow = [] {
        auto* m = boss<MushBoom>();
        auto* g = Game::inst.get();
        if (m && g && g->hero && m->canBeHit()) m->hurt(g->hero.get(), ent::Entity::defaultWeapon());
    };
    s.call(300, [] {
        auto* m = boss<MushBoom>();
        auto& h = *Game::inst->hero;
        if (m) h.sprite->set_x(m->sprite->x - 4), h.sprite->set_y(m->sprite->y);
    });
    s.call(320, blow);
    s.call(700, [] {
        if (auto* m = boss<MushBoom>()) m->life = 1;
    });
    s.call(701, blow);
    s.screenshot(100, "summon");
    s.screenshot(760, "death");
    s.watch("boss", [] {
        auto* m = boss<MushBoom>();
        if (!m) return std::string("-");
        char b[96];
        std::snprintf(b, sizeof b, "%s scale %.2f life %d", MobState::name(m->state.kind), m->sprite->get_scaleY(), m->life);
        return std::string(b);
    });
    s.watch("energy", [] {
        int n = 0;
        if (Game::inst)
            for (auto& e : Game::inst->entities)
                if (e->kind.tag == ent::EntityKind::EProjectile && e->kind.projectile.tag == ent::ProjectileKind::PMushEnergy)
                    n++;
        return std::to_string(n);
    });
    s.watch("flag", [] {
        return std::string(Game::inst && Game::inst->logic && Game::inst->logic->hasFlag(rt::String("mushBeaten")) ? "beaten"
                                                                                                                  : "-");
    });
    auto r = play::play(s);
    auto& w = r.watches["boss"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    // Summoned: invisible at first, full size after its 2 s of flashes.
    EXPECT_NE(w[10].find("scale 0.00"), std::string::npos) << w[10];
    EXPECT_NE(w[250].find("scale 1.00"), std::string::npos) << w[250];
    // The wound: the dive.
    EXPECT_EQ(w[321].rfind("Special", 0), 0u) << w[321];
    // The death: the script hears at once, the body goes 4 s later, the energies fly.
    EXPECT_EQ(w[702].rfind("Dead", 0), 0u) << w[702];
    EXPECT_EQ(r.watches["flag"][702], "beaten");
    EXPECT_EQ(w[702 + 250], "-");
    int most = 0;
    for (auto& e : r.watches["energy"]) most = std::max(most, std::stoi(e));
    EXPECT_GT(most, 10);
    EXPECT_EQ(r.watches["energy"].back(), "0");
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

}  // namespace zplum_play_test
