// Play-tests of the glitch level's firebird and sentinel in the real program, and of leaving the
// level: the firebird flies its lane with its shadow on the ground, catches fire at the lit
// pillar (its glow changes, a light comes on) and lights the other pillar after the deflector;
// the woken sentinel walks without blocking others, blocks the hero's blow from in front with
// sparks and is hurt from behind; the level left three times keeps its entities. Pictures to look at
// (QV_PICTURES): the firebird at rest and burning, its shadow under it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "ent/Entity.h"
#include "ent/active/Active.h"
#include "ent/fx/Explode.h"
#include "ent/z/Hero.h"
#include "ent/z/monsters/Constructs.h"
#include "ent/z/monsters/GlitchCreatures.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/parts/Particles.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "h3d/shader/AnimatedTexture.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "ent/EntityCensus.h"
#include "play/harness.h"

namespace zglitch_more_play_test {

using ent::z::MobState;
using ent::z::monsters::Firebird;
using ent::z::monsters::StoneSentinel;
using play::Scenario;

namespace {

template <class T>
T* byId(const char* id) {
    Game* g = Game::inst.get();
    if (!g) return nullptr;
    for (auto& e : g->entities)
        if (auto* t = dynamic_cast<T*>(e.get()); t && t->id == rt::String(id) && !t->isRemoved()) return t;
    return nullptr;
}

std::string levelId() {
    Game* g = Game::inst.get();
    return g && g->level ? g->level->id().utf8() : std::string("-");
}

// Out of every breaker's line, away from the firebird's lane: the hero waits there.
void safeSpot() {
    Game* g = Game::inst.get();
    if (!g || !g->hero || levelId() != "Glitch") return;
    g->hero->sprite->set_x(11.5);
    g->hero->sprite->set_y(8.4);
}

// The bird's glow: "fire" or "rest", when its body draws with one animated texture ("-" otherwise).
std::string glow(Firebird& b) {
    auto* s3 = dynamic_cast<Sprite3d*>(b.sprite.get());
    if (!s3) return "-";
    for (auto* m : s3->getMeshes()) {
        if (!m->material || m->name != rt::String("body01")) continue;
        auto* sh = m->material->mainPass()->getShader<h3d::shader::AnimatedTexture>();
        if (!sh || !sh->texture || m->material->get_texture()) return "-";
        return b.onFire ? "fire" : "rest";
    }
    return "-";
}

// "<x> <y> <fire|rest> <light|dark> <shadow height above the ground> <pillar lit>".
std::string bird() {
    auto* b = byId<Firebird>("firebird");
    Game* g = Game::inst.get();
    if (!b || !g || !g->level) return "-";
    auto* pillar = byId<ent::active::Active>("pilar");
    double ground = g->level->getHeight(b->sprite->x, b->sprite->y, b->sprite->get_z());
    double shadow = -9;
    if (b->shadow && b->shadow->obj && b->shadow->obj->parent) {
        // The blob lies 2.5 units up its model, scaled by a fifth, all in the bird's scale.
        auto& o = *b->shadow->obj;
        double s = o.parent->scaleZ;
        shadow = o.parent->z + s * (o.z + o.scaleZ * 2.5) - ground;
    }
    char t[160];
    std::snprintf(t, sizeof t, "%.2f %.2f %s %s %.2f %s", b->sprite->x, b->sprite->y, glow(*b).c_str(),
                  b->light ? "light" : "dark", shadow, pillar && pillar->isActive() ? "lit" : "unlit");
    return t;
}

int sparks() {
    Game* g = Game::inst.get();
    if (!g || !g->level || !g->level->root3d) return -1;
    int n = 0;
    for (auto& c : g->level->root3d->children)
        if (dynamic_cast<h3d::parts::Particles*>(c.get())) n++;
    return n;
}

// Sets the hero a tile from the sentinel, in front of it (or behind it), facing it.
void faceSentinel(bool front) {
    auto* s = byId<StoneSentinel>("sentinel");
    Game* g = Game::inst.get();
    if (!s || !g || !g->hero) return;
    auto& h = dynamic_cast<ent::z::Hero&>(*g->hero);
    s->set_state(MobState::Stand);
    double a = s->get_rotation() + (front ? 0 : M_PI);
    h.sprite->set_x(s->sprite->x + std::cos(a));
    h.sprite->set_y(s->sprite->y + std::sin(a));
    // The direction codes of the hero facing the sentinel: 6 right, 4 left, 9 down, 1 up.
    double back = std::atan2(-std::sin(a), -std::cos(a));
    int dir = std::abs(back) < M_PI / 4 ? 6 : std::abs(back) > 3 * M_PI / 4 ? 4 : back > 0 ? 9 : 1;
    h.setDir(dir);
}

}  // namespace

TEST(PlayTestGlitchCreatures, TheFirebirdCatchesFireAtTheLitPillarAndLightsTheOther) {
    constexpr int FRAMES = 900;
    Scenario s;
    s.screen(480, 270).atChapter(Step::Glitch).frames(FRAMES).watch("bird", bird);
    for (int f = 3; f < FRAMES; f += 5) s.call(f, safeSpot);
    auto r = play::play(s);
    auto& w = r.watches["bird"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    // At rest: its pale glow, no light, the shadow on the ground.
    char glow0[16], light0[16], lit0[16];
    double x0 = 0, y0 = 0, sh0 = 0;
    ASSERT_EQ(std::sscanf(w[5].c_str(), "%lf %lf %15s %15s %lf %15s", &x0, &y0, glow0, light0, &sh0, lit0), 6) << w[5];
    EXPECT_STREQ(glow0, "rest");
    EXPECT_STREQ(light0, "dark");
    EXPECT_STREQ(lit0, "unlit");
    EXPECT_NEAR(sh0, 0.1, 0.1) << "the shadow lies on the ground";
    // Placed with heading 0, it sets off towards +x, to the lit pillar, from its first step on.
    for (int f = 1; f <= 5; f++) {
        double xa = 0, xb = 0;
        std::sscanf(w[size_t(f - 1)].c_str(), "%lf", &xa);
        std::sscanf(w[size_t(f)].c_str(), "%lf", &xb);
        EXPECT_GT(xb, xa) << f << ": " << w[size_t(f - 1)] << " -> " << w[size_t(f)];
    }
    int fire = -1, lit = -1;
    for (int f = 5; f < FRAMES; f++) {
        if (fire < 0 && w[size_t(f)].find("fire light") != std::string::npos) fire = f;
        if (lit < 0 && w[size_t(f)].find(" lit") != std::string::npos) lit = f;
    }
    std::printf("fire at %d: %s; pillar lit at %d: %s\n", fire, fire >= 0 ? w[size_t(fire)].c_str() : "", lit,
                lit >= 0 ? w[size_t(lit)].c_str() : "");
    ASSERT_GT(fire, 5) << r.text();
    double xf = 0;
    std::sscanf(w[size_t(fire)].c_str(), "%lf", &xf);
    EXPECT_NEAR(xf, 16, 1) << "it catches fire at the lit pillar";
    ASSERT_GT(lit, fire) << "the burning bird lights the other pillar after the deflector";
    double sh = 0;
    std::sscanf(w[size_t(fire + 5)].c_str(), "%*f %*f %*s %*s %lf", &sh);
    EXPECT_NEAR(sh, 0.1, 0.1) << "burning, its shadow stays on the ground";
}

TEST(PlayTestGlitchCreatures, TheFirebirdAtRestAndBurningArePicturesToLookAt) {
    Scenario s;
    s.screen(480, 270).atChapter(Step::Glitch).frames(10);
    // On open ground in front of the hero: the one at rest, then burning.
    for (int f = 2; f < 10; f++)
        s.call(f, [f] {
            Game* g = Game::inst.get();
            auto* b = byId<Firebird>("firebird");
            if (!b || !g->hero) return;
            g->hero->sprite->set_x(15.5);
            g->hero->sprite->set_y(5.6);
            if (f == 6) b->setFire(true);
            b->sprite->set_x(14.3);
            b->sprite->set_y(6.4);
        });
    s.watch("bird", bird).screenshot(5, "firebird-rest").screenshot(9, "firebird-fire");
    auto r = play::play(s);
    ASSERT_EQ(r.watches["bird"].size(), 10u) << r.text();
    EXPECT_NE(r.watches["bird"][5].find("rest dark"), std::string::npos) << r.watches["bird"][5];
    EXPECT_NE(r.watches["bird"].back().find("fire light"), std::string::npos) << r.watches["bird"].back();
}

// Woken by the script, the sentinel leaves the others' collisions; the hero's blow from in front
// is blocked with sparks, the same from behind hurts it.
TEST(PlayTestGlitchCreatures, TheWokenSentinelBlocksBlowsFromInFrontWithSparks) {
    constexpr int FRONT = 200, BEHIND = 260, FRAMES = 320;
    Scenario s;
    s.screen(480, 270).atChapter(Step::Glitch).frames(FRAMES);
    for (int f = 3; f < FRONT - 5; f += 5) s.call(f, safeSpot);
    s.watch("sentinel", [] {
        auto* t = byId<StoneSentinel>("sentinel");
        Game* g = Game::inst.get();
        if (!t || !g) return std::string("-");
        bool collides = std::find(g->collides.begin(), g->collides.end(), rt::Ref<ent::Entity>(t)) != g->collides.end();
        char b[128];
        std::snprintf(b, sizeof b, "%s life %d %s %.2f %.2f sparks %d", MobState::name(t->state.kind), t->life,
                      collides ? "collides" : "passable", t->sprite->x, t->sprite->y, sparks());
        return std::string(b);
    });
    // The blow, as the hero's sword deals it through the hit protocol, with the block's sparks
    // the sword throws at the test point when the blow took nothing.
    for (int k = 0; k < 2; k++) {
        int f = k == 0 ? FRONT : BEHIND;
        bool front = k == 0;
        s.call(f, [front] {
            faceSentinel(front);
            auto* t = byId<StoneSentinel>("sentinel");
            Game* g = Game::inst.get();
            if (!t || !g || !g->hero || !t->canBeHit()) return;
            int life = t->life;
            t->hurt(g->hero.get(), g->hero->W ? g->hero->W : ent::Entity::defaultWeapon());
            if (t->life == life)
                ent::fx::Explode::sparksAt((t->sprite->x + g->hero->sprite->x) / 2, (t->sprite->y + g->hero->sprite->y) / 2,
                                           g->hero->sprite->get_z() + 1.3, t->get_rotation());
        });
    }
    auto r = play::play(s);
    auto& w = r.watches["sentinel"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    EXPECT_NE(w[2].find("collides"), std::string::npos) << "asleep, the statue blocks: " << w[2];
    auto life = [&](int f) {
        int l = -1;
        std::sscanf(w[size_t(f)].c_str(), "%*s life %d", &l);
        return l;
    };
    auto sparksAt = [&](int f) {
        auto at = w[size_t(f)].find("sparks ");
        return at == std::string::npos ? -1 : std::atoi(w[size_t(f)].c_str() + at + 7);
    };
    // Awake and walking before the first blow, out of the others' way.
    EXPECT_NE(w[FRONT - 10].find("passable"), std::string::npos) << w[FRONT - 10];
    EXPECT_EQ(w[FRONT - 10].find("Sleep"), std::string::npos) << w[FRONT - 10];
    int dodge = -1;
    for (int f = FRONT; f < BEHIND && dodge < 0; f++)
        if (w[size_t(f)].rfind("Dodge", 0) == 0) dodge = f;
    ASSERT_GE(dodge, 0) << "the blow from in front was not blocked\n" << r.text();
    EXPECT_EQ(life(dodge), life(FRONT - 1));
    EXPECT_GT(sparksAt(dodge), sparksAt(FRONT - 1)) << w[size_t(dodge)];
    int hurt = -1;
    for (int f = BEHIND; f < FRAMES && hurt < 0; f++)
        if (life(f) < life(BEHIND - 1)) hurt = f;
    EXPECT_GE(hurt, 0) << "the blow from behind did not hurt\n" << w[BEHIND + 20];
}

// Into the weapon's hearth and back, three times, the firebird burning and the sentinel woken the
// first time: each time in the hearth, every entity alive is one of the game's, the stays hold as
// many entities, and as many objects from the second stay on. (A missing animation's label of the
// glitch level, the dark slime's "jump02", was held by its 2-second timer into the hearth.)
TEST(PlayTestGlitchCreatures, LeavingTheGlitchThreeTimesKeepsTheEntities) {
    constexpr int CYCLE = 400, FRAMES = 10 + 3 * CYCLE;
    Scenario s;
    s.screen(480, 270).atChapter(Step::Glitch).frames(FRAMES).watch("level", levelId);
    s.watch("objects", [] {
        return std::to_string(play::liveObjects()) + " " + std::to_string(ent::Entity::liveCount());
    });
    for (int k = 0; k < 3; k++) {
        int b = 10 + k * CYCLE;
        if (k > 0) s.call(b, [] { Game::inst->logic->setLevel(rt::String("Glitch"), rt::String("start")); });
        for (int f = b + 3; f < b + 300; f += 5) s.call(f, safeSpot);
        s.call(b + 300, [] { Game::inst->logic->setLevel(rt::String("WeaponHearth"), rt::String("start")); });
    }
    // Entities alive out of the game's list, once the removed ones have dropped their callbacks.
    s.watch("kept", [] {
        if (!Game::inst || levelId() != "WeaponHearth") return std::string("-");
        ent::Entity::releaseRemoved();
        long n = long(ent::Entity::liveCount()) - long(Game::inst->entities.size());
        std::string t = std::to_string(n);
        if (n != 0)
            for (auto& [cls, count] : ent::removedEntityCensus()) t += " " + cls + " " + std::to_string(count);
        return t;
    });
    auto r = play::play(s);
    auto& level = r.watches["level"];
    auto& w = r.watches["objects"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    long o[3], e[3];
    for (int k = 0; k < 3; k++) {
        int end = 10 + (k + 1) * CYCLE - 3;
        EXPECT_EQ(level[size_t(10 + k * CYCLE + 200)], "Glitch") << k;
        o[k] = e[k] = -1;
        for (int f = end - 30; f < end; f++) {
            EXPECT_EQ(level[size_t(f)], "WeaponHearth") << f;
            long a = 0, c = 0;
            std::sscanf(w[size_t(f)].c_str(), "%ld %ld", &a, &c);
            if (o[k] < 0 || a < o[k]) o[k] = a;
            if (e[k] < 0 || c < e[k]) e[k] = c;
        }
        EXPECT_EQ(r.watches["kept"][size_t(end)], "0") << "entities alive out of the game's list after the stay " << k;
    }
    std::printf("in the hearth: %ld objects, %ld entities; the second time %ld, %ld; the third %ld, %ld\n", o[0], e[0],
                o[1], e[1], o[2], e[2]);
    EXPECT_EQ(e[1], e[0]);
    EXPECT_EQ(e[2], e[1]);
    // The objects: from the second stay on, exactly as many. The first may differ by one: the
    // renderer's shader buffers keep the textures of the last draw until the next one, and which
    // texture (and whether its GPU handle is made yet) is last differs after the first stay.
    EXPECT_LE(std::abs(o[1] - o[0]), 1);
    EXPECT_EQ(o[2], o[1]);
}

}  // namespace zglitch_more_play_test
