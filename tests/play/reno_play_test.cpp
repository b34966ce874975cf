// Play-tests of the boss Reno in the real program, from the chapter that opens in the laboratory
// entrance: the level script starts the fight (spheres, glows, colour grading, gauge), the ring
// keeps the hero inside, a bolt the hero's sword strikes back hurts Reno, half his life hands the
// fight to the script (transformation, second phase, clones), and his defeat leaves him showing
// "defeat" with no sphere, no grading and no gauge.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ent/z/Hero.h"
#include "ent/z/monsters/Reno.h"
#include "ent/z/projectiles/RenoShots.h"
#include "game/Game.h"
#include "game/State.h"
#include "h2d/filter/Ambient.h"
#include "map/Level.h"
#include "map/fx/Scene.h"
#include "play/harness.h"
#include "ui/UI.h"

namespace reno_play_test {

using ent::z::MobState;
using ent::z::monsters::Reno;
using ent::z::projectiles::RenoBolt;
using ent::z::projectiles::RenoSphere;
using play::Scenario;

namespace {

rt::Ref<Reno> master() {
    if (!Game::inst) return nullptr;
    for (auto& f : Game::inst->fighters)
        if (auto* r = dynamic_cast<Reno*>(f.get()); r && !r->slave && !r->isRemoved()) return rt::Ref<Reno>(r);
    return nullptr;
}

template <class T>
int countOf() {
    int n = 0;
    if (Game::inst)
        for (auto& e : Game::inst->entities) n += dynamic_cast<T*>(e.get()) != nullptr && !e->isRemoved();
    return n;
}

ent::z::Hero& hero() { return dynamic_cast<ent::z::Hero&>(*Game::inst->hero); }

void place(double x, double y, int dir) {
    auto& h = hero();
    h.sprite->set_x(x);
    h.sprite->set_y(y);
    h.setDir(dir);
    double a = dir == 6 ? 0 : dir == 4 ? M_PI : dir == 1 ? -M_PI / 2 : M_PI / 2;
    h.targetRotation = a;
    h.set_rotation(a);
}

std::string fmt(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

// "phase state life visible anim"
std::string renoFacts() {
    auto r = master();
    if (!r) return "-";
    return std::to_string(r->phase) + " " + MobState::name(r->state.kind) + " " + std::to_string(r->life) + " " +
           (r->sprite->get_visible() ? "shown" : "hidden") + " " + r->sprite->get_currentAnim().utf8();
}

std::string grading() {
    Game* g = Game::inst.get();
    if (!g || !g->sfx || !g->sfx->fx) return "-";
    return g->sfx->fx->filter ? "graded" : "plain";
}

std::string levelId() { return Game::inst && Game::inst->level ? Game::inst->level->id().utf8() : "-"; }

int firstFrame(const std::vector<std::string>& w, const std::string& v, int from = 0) {
    for (size_t f = size_t(from); f < w.size(); f++)
        if (w[f] == v) return int(f);
    return -1;
}

int firstPrefix(const std::vector<std::string>& w, const std::string& v, int from = 0) {
    for (size_t f = size_t(from); f < w.size(); f++)
        if (w[f].rfind(v, 0) == 0) return int(f);
    return -1;
}

}  // namespace

TEST(PlayTestReno, TheFightFromStartToDefeat) {
    constexpr int STRIKE = 300, HALF = 299, KILL = 1500, FRAMES = 1700;
    Scenario s;
    s.halfScreen().frames(FRAMES).atChapter(Step::Reno);
    s.call(3, [] { Game::inst->state->equip = {rt::String("Sword")}; });
    s.watch("level", levelId).watch("reno", renoFacts).watch("grading", grading);
    s.watch("spheres", [] { return std::to_string(countOf<RenoSphere>()); });
    s.watch("bolts", [] {
        std::string out;
        if (Game::inst)
            for (auto& e : Game::inst->entities)
                if (auto* b = dynamic_cast<RenoBolt*>(e.get()); b && !b->isRemoved())
                    out += fmt(b->sprite->x) + "," + fmt(b->sprite->y) + (b->hurt ? " back " : " ");
        return out.empty() ? std::string("-") : out;
    });
    s.watch("life", [] { return Game::inst && Game::inst->hero ? std::to_string(Game::inst->hero->life) : "-"; });
    s.watch("renos", [] { return std::to_string(Reno::renos().size()); });
    s.watch("gauge", [] { return Game::inst && Game::inst->ui && Game::inst->ui->hasBossBar() ? "gauge" : "none"; });
    s.watch("hero", [] {
        if (!Game::inst || !Game::inst->hero) return std::string("-");
        return fmt(Game::inst->hero->sprite->x) + " " + fmt(Game::inst->hero->sprite->y);
    });
    // Out of the ring: the next frame puts the hero back on its edge.
    s.call(200, [] { place(2.5, 3.5, 9); });
    // At half life, with a bolt hovering just above the hero: the hero strikes it back upwards.
    s.call(HALF, [] {
        auto r = master();
        r->life = 10;
        r->sprite->set_x(13);
        r->sprite->set_y(7);
        r->sprite->set_visible(true);
        r->set_isCollide(true);
        r->sprite->dir = 9;
        r->state = MobState(MobState::Laugh);
        place(13, 12, 1);
        auto b = rt::create<RenoBolt>(rt::Ref<ent::Entity>(r), 1, 13, 11.3, 0.0);
        b->speed = 0;
    });
    s.keyDown(STRIKE, SDLK_f).keyUp(STRIKE + 4, SDLK_f);
    s.screenshot(STRIKE + 2, "fight");
    s.call(KILL, [] {
        auto r = master();
        place(r->sprite->x, r->sprite->y + 1.5, 1);
        r->life = 1;
        r->set_isCollide(true);
        r->state = MobState(MobState::Aggro);
    });
    s.keyDown(KILL + 1, SDLK_f).keyUp(KILL + 5, SDLK_f);
    s.screenshot(FRAMES - 1, "defeat");
    auto r = play::play(s);
    auto& reno = r.watches["reno"];
    ASSERT_EQ(reno.size(), size_t(FRAMES)) << r.text();
    auto& spheres = r.watches["spheres"];
    auto& grading = r.watches["grading"];
    auto& gauge = r.watches["gauge"];
    auto& renos = r.watches["renos"];
    // The script started the fight as the hero walked in: the gauge, the grading, seven spheres.
    EXPECT_EQ(reno[1].substr(0, 8), "1 Stand ") << r.text();
    EXPECT_EQ(grading[1], "graded");
    EXPECT_EQ(gauge[1], "gauge");
    EXPECT_EQ(spheres[40], "7");
    // The hero thrown out of the ring stands on its edge (90 % of the ellipse's radii) the next frame.
    double hx = 0, hy = 0;
    ASSERT_EQ(std::sscanf(r.watches["hero"][201].c_str(), "%lf %lf", &hx, &hy), 2) << r.text();
    double a = 5 * 1.1 * 0.9, b = 5 * 0.8 * 0.9, e = (hx - 13) * (hx - 13) / (a * a) + (hy - 10) * (hy - 10) / (b * b);
    EXPECT_NEAR(e, 1.0, 0.02) << r.watches["hero"][201];
    // The bolt struck back flies up into Reno and hurts him five times over: below half his life,
    // the script's handler transforms him into his second phase, and he splits into clones.
    int hurt = firstPrefix(reno, "1 Hurt ", STRIKE);
    ASSERT_GE(hurt, 0) << r.text();
    EXPECT_LT(hurt, STRIKE + 40);
    EXPECT_LT(std::stoi(reno[size_t(hurt)].substr(7)), 10);
    EXPECT_NE(r.watches["bolts"][size_t(STRIKE + 5)].find("back"), std::string::npos) << r.watches["bolts"][size_t(STRIKE + 5)];
    int power = firstPrefix(reno, "1 Tp", hurt);
    for (const char* anim : {"power", "power_loop", "power_blink", "power_full"}) {
        int f = -1;
        for (size_t k = size_t(hurt); k < reno.size() && f < 0; k++)
            if (reno[k].size() > std::strlen(anim) && reno[k].substr(reno[k].size() - std::strlen(anim) - 1) == std::string(" ") + anim) f = int(k);
        EXPECT_GE(f, power) << anim << "\n" << r.text();
    }
    int phase2 = firstPrefix(reno, "2 ", hurt);
    ASSERT_GE(phase2, 0) << r.text();
    EXPECT_EQ(spheres[size_t(phase2)], "0");  // absorbed by the transformation
    int split = firstFrame(renos, "3", phase2);
    EXPECT_GE(split, phase2) << r.text();
    EXPECT_LT(split, KILL);
    // The kill: the clones die with him, he stays showing "defeat"; no sphere, no gauge, and the
    // grading fades out and leaves the world scene.
    int dead = firstPrefix(reno, "3 Dead 0", KILL);
    ASSERT_GE(dead, 0) << r.text();
    EXPECT_EQ(renos[size_t(dead)], "1");
    EXPECT_EQ(reno.back(), "3 Dead 0 shown defeat");
    EXPECT_EQ(spheres.back(), "0");
    EXPECT_EQ(gauge[size_t(dead)], "none");
    EXPECT_EQ(grading[size_t(dead)], "graded");  // fading for 1.1 s
    EXPECT_EQ(grading.back(), "plain");
}

}  // namespace reno_play_test
