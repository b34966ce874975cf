// Play-tests of the boss Reno in the real program, from the chapter that opens in the laboratory
// entrance: the hero's first steps into the ring start the fight (spheres, glows, colour grading, gauge), the ring
// keeps the hero inside, a bolt the hero's sword strikes back hurts Reno, half his life hands the
// fight to the script (transformation, second phase, clones), and his defeat leaves him showing
// "defeat" with no sphere, no grading and no gauge.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "ent/Damage.h"
#include "ent/z/Hero.h"
#include "ent/z/monsters/Reno.h"
#include "ent/z/projectiles/RenoShots.h"
#include "game/Game.h"
#include "game/State.h"
#include "h2d/filter/Ambient.h"
#include "map/Level.h"
#include "map/fx/Scene.h"
#include "play/harness.h"
#include "play/hud_panels.h"
#include "h2d/col/Bounds.h"
#include "rt/Error.h"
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


void place(double x, double y, int dir) { play::placeHero(x, y, dir); }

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
    constexpr int WALK = 75, STRIKE = 300, HALF = 299, KILL_FROM = 1380, FRAMES = 1700;
    Scenario s;
    s.screen(480, 270).frames(FRAMES).atChapter(Step::Reno);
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
    s.watch("framing", hud_panels::framing);
    // The hero walks up into the hall, from its south end into the ring.
    s.keyDown(2, SDLK_UP).keyUp(WALK, SDLK_UP);
    // Out of the ring: the next frame puts the hero back on its edge.
    s.call(200, [] { place(2.5, 3.5, 9); });
    // At half life, with a bolt hovering just above the hero: the hero strikes it back upwards.
    s.call(HALF, [] {
        auto r = master();
        r->life /= 2;  // half his life: the returned bolt takes him below it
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
    // The kill: the sword strikes him as he starts to teleport out; the teleport ends during the
    // push-back and hides him, then the push-back ends with no life left. The defeat must show his
    // body all the same, and no clone may come back around the fallen boss.
    // It comes once he has stood a second in his aggro stance, so that no earlier teleport's
    // continuation is still pending, whatever the fight's random draws were before.
    struct Kill {
        int steady = 0, at = -1;
    };
    auto kill = std::make_shared<Kill>();
    for (int f = KILL_FROM; f < FRAMES; f++)
        s.call(f, [kill, f] {
            if (kill->at >= 0) {
                if (f == kill->at + 1) play::pushKey(true, SDLK_f);
                if (f == kill->at + 5) play::pushKey(false, SDLK_f);
                return;
            }
            auto r = master();
            bool steady = r && r->state.kind == MobState::Aggro && r->sprite->get_visible();
            kill->steady = steady ? kill->steady + 1 : 0;
            if (kill->steady < 60) return;
            kill->at = f;
            r->life = 1;
            r->set_isCollide(true);
            place(r->sprite->x, r->sprite->y + 1.5, 1);
            r->set_state(MobState(MobState::Tp));
        });
    s.watch("kill", [kill] { return std::to_string(kill->at); });
    s.screenshot(FRAMES - 1, "defeat");
    auto r = play::play(s);
    auto& reno = r.watches["reno"];
    ASSERT_EQ(reno.size(), size_t(FRAMES)) << r.text();
    auto& spheres = r.watches["spheres"];
    auto& grading = r.watches["grading"];
    auto& gauge = r.watches["gauge"];
    auto& renos = r.watches["renos"];
    // Nothing before the hero's first steps into the ring; then the script starts the fight: the
    // gauge, the grading, seven spheres, Reno and the hero both in the view under the gauge. The
    // spheres' way round the ring passes by the hero: he has a moment before anything reaches him.
    auto& life = r.watches["life"];
    int start = firstPrefix(reno, "1 ");
    ASSERT_GT(start, 20) << r.text();
    ASSERT_LT(start, WALK) << r.text();
    EXPECT_EQ(reno[size_t(start - 1)].substr(0, 8), "0 Stand ");
    EXPECT_EQ(gauge[size_t(start - 1)], "none");
    EXPECT_EQ(reno[size_t(start)].substr(0, 8), "1 Stand ") << r.text();
    EXPECT_EQ(grading[size_t(start)], "graded");
    EXPECT_EQ(gauge[size_t(start)], "gauge");
    EXPECT_EQ(r.watches["framing"][size_t(start)], "");
    EXPECT_EQ(spheres[size_t(start + 40)], "7");
    EXPECT_EQ(life[size_t(start + 90)], life[2]) << "the hero hurt in the fight's first moment";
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
    EXPECT_LT(std::stoi(reno[size_t(hurt)].substr(7)), std::stoi(reno[1].substr(8)) / 2);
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
    // The run plays in the program's own process: the kill's frame comes back as a watch.
    int killAt = std::stoi(r.watches["kill"].back());
    ASSERT_GE(killAt, 0) << r.text();
    EXPECT_LT(split, killAt);
    // The kill: the clones die with him, he stays showing "defeat"; no sphere, no gauge, and the
    // grading fades out and leaves the world scene.
    int dead = firstPrefix(reno, "3 Dead 0", killAt);
    ASSERT_GE(dead, 0) << r.text();
    EXPECT_EQ(reno[size_t(dead - 1)], "2 Hurt 0 hidden stance2") << r.text();
    EXPECT_EQ(renos[size_t(dead)], "1");
    EXPECT_EQ(reno.back(), "3 Dead 0 shown defeat");
    EXPECT_EQ(spheres.back(), "0");
    EXPECT_EQ(renos.back(), "1");
    EXPECT_EQ(gauge[size_t(dead)], "none");
    EXPECT_EQ(grading[size_t(dead)], "graded");  // fading for 1.1 s
    EXPECT_EQ(grading.back(), "plain");
}

namespace {

std::map<std::string, std::string>& tables() {
    static std::map<std::string, std::string> t;
    return t;
}

std::string kindName(MobState::Kind k) { return MobState::name(k); }

// Every table of the fight's rules, worked out on the level's own Reno and on clones and
// projectiles made beside him.
void workTables() {
    auto& t = tables();
    auto r = master();
    Game& g = *Game::inst;
    // The phase-1 bag: three draws are two attacks and a laugh, in some order; never a charge.
    {
        std::string out;
        r->actions.clear();
        for (int k = 0; k < 4; k++) {
            int attack = 0, laugh = 0, other = 0;
            for (int d = 0; d < 3; d++) {
                auto kind = r->drawAction();
                (kind == MobState::Attack ? attack : kind == MobState::Laugh ? laugh : other)++;
            }
            out += std::to_string(attack) + "A" + std::to_string(laugh) + "L" + std::to_string(other) + "? ";
        }
        t["bag"] = out;
    }
    // Side placements never repeat the last side.
    {
        int repeats = 0, last = Reno::lastId;
        for (int k = 0; k < 200; k++) {
            int side = Reno::chooseSide();
            repeats += side == last;
            last = side;
        }
        t["sides"] = std::to_string(repeats);
    }
    // Clone targets around a master at x 10.
    for (int nb : {2, 3, 4}) {
        std::string out;
        for (double x : Reno::cloneTargets(10, nb)) out += fmt(x) + " ";
        t["clones" + std::to_string(nb)] = out;
    }
    // Bolts by the facing of their thrower and their variant: direction, snaking widths, speed,
    // hit box top, and the snaking phase after one step.
    {
        std::string out;
        int savedDir = r->sprite->dir;
        for (int dir : {1, 4, 6, 9})
            for (double da : {0.0, -1.0, 1.0}) {
                r->sprite->dir = dir;
                auto b = rt::create<RenoBolt>(rt::Ref<ent::Entity>(r), 1, 13, 10, da);
                b->update(1);
                out += std::to_string(dir) + "/" + fmt(da) + ": " + fmt(b->ang) + " " + fmt(b->vx) + " " + fmt(b->vy) + " " +
                       fmt(b->speed) + " " + fmt(b->hitBounds->yMin) + " " + fmt(b->cpt) + "; ";
                b->remove();
            }
        r->sprite->dir = savedDir;
        t["bolts"] = out;
        t["mode"] = g.state->gameMode ? std::to_string(*g.state->gameMode) : "none";
    }
    // A sphere's angular speed drifts around its base by 0.01 at most, never changing by more than
    // 0.00025 an update, whatever the step.
    {
        auto sp = rt::create<RenoSphere>(r->area, rt::Ref<ent::Entity>(r), 5, 0);
        sp->canMove = true;
        sp->sprite->set_visible(false);
        double lo = 1, hi = -1, step = 0, last = sp->sp;
        for (int k = 0; k < 3000; k++) {
            sp->update(k % 2 ? 1 : 3);
            step = std::max(step, std::abs(sp->sp - last));
            last = sp->sp;
            if (k > 300) lo = std::min(lo, sp->sp - sp->spRef), hi = std::max(hi, sp->sp - sp->spRef);
        }
        t["drift"] = fmt(lo * 1000) + " " + fmt(hi * 1000) + " " + std::to_string(step <= 0.00025 + 1e-12);
        t["pushback"] = fmt(sp->pushbackAng() - sp->ang);
        sp->remove();
    }
    // Hurt by phase, state and attacker: life lost, state after, special move flag.
    {
        std::string out;
        auto hero = g.hero;
        auto row = [&](const char* name, int phase, MobState::Kind state, ent::Entity* by) {
            r->phase = phase;
            r->life = 1000;
            r->specialMove = false;
            r->state = MobState(state);
            r->set_isCollide(true);
            r->hurt(by, hero->W);
            out += std::string(name) + ": " + (r->life < 1000 ? "hurt" : "unhurt") + " " + kindName(r->state.kind) + " " +
                   (r->specialMove ? "special" : "-") + "; ";
            r->hurtLock = false;
            r->isBlinking = false;
        };
        auto power = rt::create<ent::PowerDamage>(rt::String("Deza"), 1);
        row("p1 special sword", 1, MobState::Special, hero.get());
        row("p1 laugh power", 1, MobState::Laugh, power.get());
        row("p1 laugh sword", 1, MobState::Laugh, hero.get());
        row("p2 aggro power", 2, MobState::Aggro, power.get());
        power->remove();
        // A hit in phase 2 leaving less than a fifth of the row's life (20) makes the next split 4.
        r->phase = 2;
        r->nb = 2;
        r->life = 4;
        r->state = MobState(MobState::Aggro);
        r->hurt(hero.get(), hero->W);
        out += "p2 low: nb " + std::to_string(r->nb) + "; ";
        r->hurtLock = false;
        r->isBlinking = false;
        // A clone dies at the first hit, with a puff, and leaves the list.
        auto c = rt::create<Reno>(rt::String("ZReno"), 13, 10, true);
        size_t before = Reno::renos().size();
        c->set_isCollide(true);
        c->hurt(hero.get(), hero->W);
        out += std::string("clone: ") + (c->isRemoved() ? "removed" : "alive") + " " +
               std::to_string(before - Reno::renos().size()) + " " + (c->isBoss() ? "boss" : "no gauge");
        t["hurt"] = out;
        r->life = 16;
        r->nb = 2;
    }
    // A returned bolt's damage factor by the phase it was thrown in.
    {
        std::string out;
        for (int phase : {1, 2}) {
            r->phase = 1;
            r->life = 100000;  // alive after the bolt, whatever it takes
            r->state = MobState(MobState::Laugh);
            r->set_isCollide(true);
            r->sprite->set_visible(true);
            r->hurtLock = false;
            r->isBlinking = false;
            auto b = rt::create<RenoBolt>(rt::Ref<ent::Entity>(r), phase, r->sprite->x, r->sprite->y + 0.5, 0.0);
            b->hurt = true;
            b->vx = b->vy = 0;
            b->speed = 0;
            g.hero->sprite->set_x(r->sprite->x + 6);
            b->update(1);
            rt::Value f = b->wstats ? b->wstats->get(rt::String("damageFactor")) : rt::Value();
            out += std::to_string(phase) + ": " + (f.isNull() ? std::string("-") : std::to_string(f.toInt())) + " ";
            if (!b->isRemoved()) b->remove();
        }
        t["factor"] = out;
        r->life = 16;
    }
    // Without a battle area the boss cannot be made.
    {
        auto saved = g.level->triggers;
        g.level->triggers.clear();
        try {
            rt::create<Reno>(rt::String("ZReno"), 5, 5, std::optional<bool>());
            t["noArea"] = "made";
        } catch (rt::Error& e) {
            t["noArea"] = e.message().utf8();
        }
        g.level->triggers = saved;
    }
}

}  // namespace

TEST(PlayTestReno, TheRulesOfTheFight) {
    Scenario s;
    s.screen(480, 270).frames(8).atChapter(Step::Reno).call(5, workTables);
    for (const char* k : {"bag", "sides", "clones2", "clones3", "clones4", "bolts", "mode", "drift", "pushback", "hurt", "factor", "noArea"})
        s.watch(k, [k] { return tables().count(k) ? tables()[k] : std::string("-"); });
    auto r = play::play(s);
    auto at = [&](const char* k) { return r.watches[k].back(); };
    std::printf("bolts: %s\nhurt: %s\n", at("bolts").c_str(), at("hurt").c_str());
    EXPECT_EQ(at("bag"), "2A1L0? 2A1L0? 2A1L0? 2A1L0? ") << r.text();
    EXPECT_EQ(at("sides"), "0");
    EXPECT_EQ(at("clones2"), "8.00 12.00 ");
    EXPECT_EQ(at("clones3"), "6.00 8.00 12.00 ");
    EXPECT_EQ(at("clones4"), "6.00 8.00 12.00 14.00 ");
    // Facing up, left, right, down; variant 0, -1, 1: angle, vx, vy, speed, hit-box top, phase.
    std::string sp = at("mode") == "0" ? "0.08" : "0.10";
    std::string expected;
    const char* angles[] = {"-1.57", "3.14", "0.00", "1.57"};
    int dirs[] = {1, 4, 6, 9};
    for (int i = 0; i < 4; i++)
        for (double da : {0.0, -1.0, 1.0}) {
            bool horizontal = dirs[i] == 4 || dirs[i] == 6;
            std::string w = da == 0 ? "0.15" : da < 0 ? "-2.00" : "2.00";
            expected += std::to_string(dirs[i]) + "/" + fmt(da) + ": " + angles[i] + " " + (horizontal ? "0.00" : w) + " " +
                        (horizontal ? w : "0.00") + " " + sp + " " + (da == 0 ? "-1.00" : "-0.75") + " " +
                        (da == 0 ? "0.50" : "0.08") + "; ";
        }
    EXPECT_EQ(at("bolts"), expected);
    EXPECT_EQ(at("drift").substr(at("drift").size() - 1), "1") << at("drift");
    double lo = 0, hi = 0;
    ASSERT_EQ(std::sscanf(at("drift").c_str(), "%lf %lf", &lo, &hi), 2);
    EXPECT_GE(lo, -10.3);
    EXPECT_LE(hi, 10.3);
    EXPECT_LT(lo, -5);  // it does drift both ways
    EXPECT_GT(hi, 5);
    EXPECT_EQ(at("pushback"), "3.14");
    // In phase 1 the special ignores blows and an ally's power only sends him away; in phase 2 the
    // power hurts as any blow.
    EXPECT_EQ(at("hurt").substr(0, at("hurt").find("p2 low")),
              "p1 special sword: unhurt Special -; p1 laugh power: unhurt Tp -; p1 laugh sword: hurt Hurt special; "
              "p2 aggro power: hurt Hurt -; ");
    EXPECT_NE(at("hurt").find("p2 low: nb 4; "), std::string::npos) << at("hurt");
    EXPECT_NE(at("hurt").find("clone: removed 1 no gauge"), std::string::npos) << at("hurt");
    EXPECT_EQ(at("factor"), "1: 5 2: 3 ");
    EXPECT_EQ(at("noArea"), "BattleArea not find");
}

}  // namespace reno_play_test
