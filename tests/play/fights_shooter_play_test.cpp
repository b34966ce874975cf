// Play-tests of the shoot-em-up's boss fights won by the keys a player presses: the craft follows
// the boss (the lowest monster before it comes) by the arrows with the fire key held, at normal
// speed, with its life and weapon as the chapter gives them. Each case records the boss's attacks
// (the id each one starts, read from its cycle) and checks that every attack of the cycle came
// before the boss fell and that the craft was hit; a craft whose player presses nothing at a boss
// loses its life and the game is over. The rows before a boss are taken away as they come
// (the flight's course is the shoot-em-up's own play-test's), and the rematch's first boss, the
// same as the flight's, falls at a blow.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "ent/s/Hero.h"
#include "ent/s/Mob.h"
#include "ent/s/monsters/Bosses.h"
#include "game/Game.h"
#include "game/State.h"
#include "map/Level.h"
#include "play/fight_watch.h"
#include "play/harness.h"
#include "play/shooter_pilot.h"
#include "ui/LevelUp.h"
#include "ui/SelectMenu.h"
#include "ui/UI.h"

namespace fights_shooter_play_test {

using play::Scenario;

namespace {

using fight_watch::firstWith;

using shooter_pilot::bossOf;
using shooter_pilot::heroOf;

play::HeldKeys keys;

bool levelUpShown() {
    Game* g = Game::inst.get();
    if (g && g->ui)
        for (auto& w : g->ui->windows)
            if (auto* l = dynamic_cast<ui::LevelUp*>(w.get()); l && l->waiting) return true;
    return false;
}

// One frame of the player: under the boss (or the lowest monster that can be hit), firing; the
// level-up screen a kill may bring is closed by confirm.
void steer() {
    play::holdKey(keys.act, levelUpShown(), SDLK_RETURN);
    auto* h = heroOf();
    if (!h || h->isDead()) {
        keys.holdDir(play::HeldKeys::NONE);
        play::holdKey(keys.attack, false, SDLK_f);
        return;
    }
    ent::s::Mob* aim = shooter_pilot::targetOf();
    double dx = aim ? aim->sprite->x - h->sprite->x : 0;
    keys.holdDir(dx < -0.3 ? play::HeldKeys::LEFT : dx > 0.3 ? play::HeldKeys::RIGHT : play::HeldKeys::NONE);
    play::holdKey(keys.attack, true, SDLK_f);
}

// "life L" of the craft, then " boss KIND LIFE ATK LEFT" while a boss flies (the attack now
// running and the count of the cycle's attacks still to come), or "left LEVEL" once the flight is
// over; " over" while the game-over menu shows.
std::string fight() {
    Game* g = Game::inst.get();
    if (!g) return "-";
    std::string s;
    if (auto* h = heroOf()) {
        s = "life " + std::to_string(h->life);
        if (auto* b = bossOf()) {
            int32_t atk = -1;
            size_t left = 0;
            if (auto* v = dynamic_cast<ent::s::monsters::VedidBoss*>(b)) atk = v->atkId, left = v->bossAtk.size();
            if (auto* v = dynamic_cast<ent::s::monsters::PumpkinBoss*>(b)) atk = v->atkId, left = v->bossAtk.size();
            if (auto* v = dynamic_cast<ent::s::monsters::ZozodevovBoss*>(b)) atk = v->atkId, left = v->bossAtk.size();
            char t[160];
            std::snprintf(t, sizeof t, " boss %s %d %d %zu", b->kind.name.utf8().c_str(), b->life, atk, left);
            s += t;
        }
    } else {
        s = g->level ? "left " + g->level->id().utf8() : "-";
    }
    if (g->ui)
        for (auto& w : g->ui->windows)
            if (dynamic_cast<ui::SelectMenu*>(w.get())) s += " over";
    return s;
}

struct BossFight {
    int arrived = -1, fell = -1;  // frames
    int hurtDuring = 0;           // the craft's life lost meanwhile
    std::vector<int> moves;  // the attacks started, in order
};

// Reads the fight of boss `kind` from the watch.
BossFight fightOf(const std::vector<std::string>& w, const std::string& kind) {
    BossFight f;
    size_t lastLeft = size_t(-1);
    int lastLife = -1;
    for (size_t i = 0; i < w.size(); i++) {
        char k[64];
        int life = 0, blife = 0, atk = 0;
        size_t left = 0;
        if (std::sscanf(w[i].c_str(), "life %d boss %63s %d %d %zu", &life, k, &blife, &atk, &left) != 5 || kind != k) continue;
        if (f.arrived < 0) f.arrived = int(i), lastLeft = left, lastLife = life;
        if (blife <= 0) {
            if (f.fell < 0) f.fell = int(i);
            continue;
        }
        if (left != lastLeft) f.moves.push_back(atk);
        lastLeft = left;
        if (life < lastLife) f.hurtDuring += lastLife - life;
        lastLife = life;
    }
    return f;
}

std::string movesText(const std::vector<int>& m) {
    std::string s;
    for (int a : m) s += std::to_string(a);
    return s;
}

// The flight's rows taken away as they come, until the boss is there: how a fight is reached quickly.
void clearRows() {
    Game* g = Game::inst.get();
    if (!g || bossOf()) return;
    for (auto& f : std::vector<rt::Ref<ent::FighterBase>>(g->fighters))
        if (auto* m = dynamic_cast<ent::s::Mob*>(f.get()); m && !m->isRemoved() && !m->isBoss() && m->state != ent::s::MobState::Dead)
            m->set_state(ent::s::MobState::Dead);
}

// A boss of the rematch ahead of `boss` brought down once it stands: how that one is reached quickly.
void fellBefore(const std::string& boss) {
    static const char* const order[] = {"SVedidBoss", "SPumpkinBoss", "SZozodevovBoss"};
    auto* b = bossOf();
    if (!b || b->state != ent::s::MobState::Stand || b->life <= 0 || b->kind.name.utf8() == boss) return;
    bool before = false;
    for (const char* k : order) {
        if (k == boss) break;
        before = before || b->kind.name.utf8() == k;
    }
    if (!before) return;
    b->life = 1;
    b->isBlinking = false;
    b->hurt(Game::inst->hero.get(), ent::Entity::defaultWeapon(0));
}

// Every attack of the cycle came before the boss fell, and the craft was hit meanwhile.
void expectWholeCycle(const BossFight& b, const std::set<int>& cycle, const std::string& report) {
    ASSERT_GE(b.arrived, 0) << report;
    ASSERT_GT(b.fell, b.arrived) << report;
    std::set<int> seen(b.moves.begin(), b.moves.end());
    EXPECT_EQ(seen, cycle) << movesText(b.moves);
    EXPECT_GT(b.hurtDuring, 0);
}

void printFight(const char* name, const BossFight& b) {
    std::printf("%s: arrived at frame %d, fell at %d (%.1f s), attacks %s, the craft lost %d life\n", name, b.arrived, b.fell,
                (b.fell - b.arrived) / 60.0, movesText(b.moves).c_str(), b.hurtDuring);
}

}  // namespace

// The flight's Vedid boss: sprays (2), summons (1), a roll (0) and a roll into rings (3), all
// before it falls to the craft's fire; its death ends the flight at the pyramid.
TEST(PlayTestFights, ShooterVedidBoss) {
    Scenario s;
    // The flight leaves for the pyramid at frame 3,277 in both builds.
    const int N = 3420;
    s.screen(480, 270).atChapter(Step::Shoot).frames(N).watch("fight", fight);
    for (int f = 10; f < N; f++) s.call(f, [] { clearRows(); steer(); });
    auto r = play::play(s);
    auto& w = r.watches["fight"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    auto b = fightOf(w, "SVedidBoss");
    printFight("Vedid boss", b);
    expectWholeCycle(b, {0, 1, 2, 3}, w.back());
    EXPECT_GT(firstWith(w, "left Pyramid", b.fell), b.fell) << w.back();
}

// A player at the keyboard who presses nothing once the boss is there: the craft neither moves nor
// fires (a first key tap takes the touch pad's own fire away), loses its life and the game is over.
// The run ends half a second after the game over.
TEST(PlayTestFights, ShooterVedidBossIdle) {
    Scenario s;
    const int N = 5600;
    s.screen(480, 270).atChapter(Step::Shoot).frames(N).watch("fight", fight);
    s.keyDown(10, SDLK_LEFT).keyUp(12, SDLK_LEFT);
    for (int f = 10; f < N; f++) s.call(f, clearRows);
    fight_watch::endAfter(s, 10, N, fight_watch::gameOverShown, 30, 5);
    auto r = play::play(s);
    auto& w = r.watches["fight"];
    ASSERT_GT(w.size(), size_t(0)) << r.text();
    ASSERT_LE(w.size(), size_t(N)) << r.text();
    auto b = fightOf(w, "SVedidBoss");
    int dead = firstWith(w, "life 0 "), over = firstWith(w, " over");
    std::printf("idle at the Vedid boss: arrived at %d, the craft dead at %d, game over at %d\n", b.arrived, dead, over);
    ASSERT_GE(b.arrived, 0) << w.back();
    EXPECT_GT(dead, b.arrived) << w.back();
    EXPECT_GT(over, dead) << w.back();
}

// The rematch ("Shoot2", from the valley by the craft's pad): past its first boss, the Pumpkin
// boss's fans (0), sweep (2) and spiral (1), then the Zozodevov boss's volleys (0), homing salvo
// (1) and turn (2), each before it falls; the last one's death takes the hero to the brawler.
TEST(PlayTestFights, ShooterRebossPumpkinAndZozodevov) {
    Scenario s;
    const int N = 2700;
    s.screen(480, 270).atChapter(Step::Shoot2).frames(N).watch("fight", fight);
    s.keyDown(5, SDLK_RIGHT).keyUp(65, SDLK_RIGHT);
    for (int f = 80; f < N; f++)
        s.call(f, [] {
            fellBefore("SPumpkinBoss");
            steer();
        });
    auto r = play::play(s);
    auto& w = r.watches["fight"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    auto p = fightOf(w, "SPumpkinBoss"), z = fightOf(w, "SZozodevovBoss");
    printFight("Pumpkin boss", p);
    printFight("Zozodevov boss", z);
    expectWholeCycle(p, {0, 1, 2}, w.back());
    expectWholeCycle(z, {0, 1, 2}, w.back());
    EXPECT_GT(z.arrived, p.fell);
    EXPECT_GT(firstWith(w, "left RebossDD", z.fell), z.fell) << w.back();
}

// A player who presses nothing once a boss of the rematch is there (the valley walked by the
// arrows, the bosses before it felled at a blow): the craft loses its life to the boss's attacks
// and the game is over.
TEST(PlayTestFights, ShooterRebossIdle) {
    struct Row {
        const char* boss;
        int frames;
    };
    // The craft's end comes some hundreds of frames apart from one build to the other (the
    // compilers' floating-point results differ in the last bits, and the fight amplifies them):
    // the game over came at frame 2,502 at the Pumpkin boss in both builds, and at 3,068 and
    // 3,409 at the Zozodevov boss. The run ends half a second after the game over.
    for (const Row& row : {Row{"SPumpkinBoss", 2800}, Row{"SZozodevovBoss", 3800}}) {
        SCOPED_TRACE(row.boss);
        Scenario s;
        s.screen(480, 270).atChapter(Step::Shoot2).frames(row.frames).watch("fight", fight);
        s.keyDown(5, SDLK_RIGHT).keyUp(65, SDLK_RIGHT);
        std::string boss = row.boss;
        for (int f = 80; f < row.frames; f++) s.call(f, [boss] { fellBefore(boss); });
        fight_watch::endAfter(s, 80, row.frames, fight_watch::gameOverShown, 30, 5);
        auto r = play::play(s);
        auto& w = r.watches["fight"];
        ASSERT_GT(w.size(), size_t(0)) << r.text();
        ASSERT_LE(w.size(), size_t(row.frames)) << r.text();
        auto b = fightOf(w, boss);
        int dead = firstWith(w, "life 0 "), over = firstWith(w, " over");
        std::printf("idle at %s: arrived at %d, the craft dead at %d, game over at %d\n", row.boss, b.arrived, dead, over);
        ASSERT_GE(b.arrived, 0) << w.back();
        EXPECT_GT(dead, b.arrived) << w.back();
        EXPECT_GT(over, dead) << w.back();
    }
}
}  // namespace fights_shooter_play_test
