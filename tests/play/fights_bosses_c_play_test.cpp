// Play-tests of fights won by the keys a player presses, at normal speed, with the hero as the story
// has it there: the final boss in its top-down hall (the pilot shared with the hall's chapter case),
// the troll king in his hall, Cherry on the capital's roofs and the spider of the ghost wood's cave.
// Each case records the foe's moves frame by frame and checks that every move of its cycle came
// before it fell and that the hero was hurt; an idle case shows that a player who presses nothing
// loses (the hero dead, then the game-over menu).
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ent/p/Hero.h"
#include "ent/p/monsters/Cherry.h"
#include "ent/p/monsters/Spider.h"
#include "ent/p/monsters/Trolls.h"
#include "ent/p/objects/Lift.h"
#include "ent/p/projectiles/MonsterShots.h"
#include "ent/z/Hero.h"
#include "ent/z/monsters/Hybrid.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/fight_watch.h"
#include "play/harness.h"
#include "play/hybrid_pilot.h"
#include "play/platform_look.h"
#include "ui/SelectMenu.h"
#include "ui/UI.h"

namespace fights_bosses_c_play_test {

using play::Scenario;

namespace {

using fight_watch::endAfter;
using fight_watch::gameOverShown;

using platform_look::find;
using platform_look::flag;
using platform_look::levelId;

ent::p::Hero* platformHero() { return platform_look::hero(); }

// The platform hero's keys: the arrows, the attack key (F) and the jump (Space).
play::HeldKeys keys;

void releaseKeys() {
    keys.holdDir(play::HeldKeys::NONE);
    play::holdKey(keys.attack, false, SDLK_f);
    play::holdKey(keys.space, false, SDLK_SPACE);
}

// Walks the platform hero towards x; once within `reach`, turns to the target's side (a tap of its
// arrow while it faces away) and strikes (the attack key tapped every few frames).
void closeAndStrike(double x, double reach, int frame) {
    auto* h = platformHero();
    if (!h) return;
    double dx = x - h->sprite->x;
    bool near = std::abs(dx) < reach;
    bool facing = (dx > 0) == ((h->sprite->dir & 2) != 0) || std::abs(dx) < 0.2;
    play::HeldKeys::Dir d = play::HeldKeys::NONE;
    if (!near || !facing) d = dx > 0 ? play::HeldKeys::RIGHT : play::HeldKeys::LEFT;
    keys.holdDir(d);
    play::holdKey(keys.attack, near && facing && frame % 8 < 3, SDLK_f);
}

// The line of a fight: "life L" of the hero, " boss LIFE MOVE" while the boss is there and " boss 0 -"
// once it is gone, " over" while the game-over menu shows.
std::string fightLine(const ent::FighterBase* b, char move, bool& seen) {
    Game* g = Game::inst.get();
    if (!g || !g->hero) return "-";
    std::string s = "life " + std::to_string(g->hero->life);
    if (b) s += " boss " + std::to_string(b->life) + " " + move;
    else if (seen) s += " boss 0 -";
    seen = seen || b;
    if (gameOverShown()) s += " over";
    return s;
}

// A fight read back from its watch: "life L" of the hero, then " boss LIFE MOVE" while the boss is
// there (MOVE a letter of the boss's own), " over" while the game-over menu shows.
struct Fight {
    int arrived = -1, fell = -1, dead = -1, over = -1;  // frames
    int hurt = 0;                                       // the hero's life lost before the boss fell
    std::string moves;                                  // each move as it started
};

Fight fightOf(const std::vector<std::string>& w) {
    Fight f;
    int lastLife = -1;
    char lastMove = 0;
    for (size_t i = 0; i < w.size(); i++) {
        int life = 0, blife = 0;
        char move = 0;
        int n = std::sscanf(w[i].c_str(), "life %d boss %d %c", &life, &blife, &move);
        if (n < 1) continue;
        if (life <= 0 && f.dead < 0) f.dead = int(i);
        if (w[i].find(" over") != std::string::npos && f.over < 0) f.over = int(i);
        if (n < 3) continue;
        if (f.arrived < 0) f.arrived = int(i), lastLife = life;
        if (f.fell >= 0) continue;
        if (blife <= 0) {
            f.fell = int(i);
            continue;
        }
        if (move != lastMove && move != '-') f.moves += move;
        lastMove = move;
        if (life < lastLife) f.hurt += lastLife - life;
        lastLife = life;
    }
    return f;
}

// Every second's line of the watch, for the messages.
std::string trace(const std::vector<std::string>& w) {
    std::string t;
    for (size_t i = 0; i < w.size(); i += 60) t += std::to_string(i) + ": " + w[i] + "\n";
    return t;
}

// Every move of the cycle came before the boss fell, and the hero was hurt meanwhile but lives.
void expectWon(const Fight& f, const std::string& cycle, const std::vector<std::string>& w) {
    const std::string& last = w.back();
    ASSERT_GE(f.arrived, 0) << last;
    ASSERT_GT(f.fell, f.arrived) << f.moves << "\n" << trace(w);
    std::string missing;
    for (char c : cycle)
        if (f.moves.find(c) == std::string::npos) missing += c;
    EXPECT_EQ(missing, "") << "moves seen: " << f.moves << "\n" << trace(w);
    EXPECT_GT(f.hurt, 0);
    EXPECT_LT(f.dead, 0) << "the hero died at " << f.dead;
}

void printFight(const char* name, const Fight& f) {
    std::printf("%s: from frame %d, fell at %d (%d frames, %.1f s), moves %s, the hero lost %d life\n", name, f.arrived,
                f.fell, f.fell - f.arrived, (f.fell - f.arrived) / 60.0, f.moves.c_str(), f.hurt);
}

// The hero died while the boss stood, and the game-over menu came.
void expectLost(const Fight& f, const std::vector<std::string>& w) {
    std::printf("idle: from frame %d, the hero dead at %d, game over at %d\n", f.arrived, f.dead, f.over);
    ASSERT_GE(f.arrived, 0) << w.back();
    EXPECT_GT(f.dead, f.arrived) << trace(w);
    EXPECT_TRUE(f.fell < 0 || f.fell > f.dead) << "the boss fell first, at " << f.fell;
    EXPECT_GT(f.over, f.dead) << w.back();
}

// Plays a fight whose watch is "fight" and reads it back.
std::vector<std::string> playFight(const Scenario& s) {
    auto r = play::play(s);
    auto w = r.watches["fight"];
    EXPECT_GT(w.size(), 10u) << r.text();
    return w;
}

// A won fight: every move of `cycle` came before the boss fell, the hero hurt but alive.
void playWon(const Scenario& s, const char* name, const std::string& cycle) {
    auto w = playFight(s);
    ASSERT_GT(w.size(), 10u);
    auto b = fightOf(w);
    printFight(name, b);
    expectWon(b, cycle, w);
}

// A lost fight: the hero dead while the boss stood, then the game-over menu.
void playLost(const Scenario& s) {
    auto w = playFight(s);
    ASSERT_GT(w.size(), 10u);
    expectLost(fightOf(w), w);
}

// The final hall's boss: its moves are U (its field up, "controlling" the hall), R (a hero in the
// field thrown out of it), D (the field down, the crystals broken), H (hurt while open) and S (the
// field raised again, the crystals restored, the shockwave).
std::string hybridWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->hero || levelId() != "ZFinalBoss") return "-";
    std::string s = "life " + std::to_string(g->hero->life);
    if (auto* b = hybrid_pilot::bossOf()) {
        static int repulses = 0;
        char move = '-';
        if (b->repulses != repulses) move = 'R';
        else if (b->state.kind == ent::z::MobState::Special) move = 'S';
        else if (b->state.kind == ent::z::MobState::Hurt) move = 'H';
        else if (b->breakable) move = 'D';
        else if (b->state.kind == ent::z::MobState::Stand && !b->scriptLock) move = 'U';
        repulses = b->repulses;
        s += " boss " + std::to_string(b->life) + " " + move;
    }
    if (gameOverShown()) s += " over";
    return s;
}

// The spider of the ghost wood's cave: R (resting on its thread), D (dropping), U (climbing back),
// F (let go, falling) and W (walking after the hero on the ground).
std::string spiderWatch() {
    static bool seen = false;
    namespace mon = ent::p::monsters;
    auto* sp = find<mon::Spider>();
    char move = '-';
    if (sp) {
        using S = ent::p::MobState;
        if (sp->state == S::Stand) move = 'R';
        else if (sp->state == S::Patrol) move = sp->patrolY == sp->yMax ? 'D' : 'U';
        else if (sp->state == S::Fall) move = 'F';
        else if (sp->state == S::Aggro) move = 'W';
    }
    return fightLine(sp && sp->life > 0 ? sp : nullptr, move, seen);
}

// Into the cave under the ghost wood, its other monsters away and the hero a few steps west of the
// spider's thread: how the spider's fight is reached quickly.
void toTheSpider(Scenario& s) {
    s.screen(480, 270).atChapter(Step::Sewers).playerKeysOnly();
    s.call(5, [] {
        Game::inst->state->currentTime = 0;
        Game::inst->logic->setLevel(rt::String("GhostForestCave"), rt::String("start"));
    });
    s.call(40, [] {
        Game* g = Game::inst.get();
        for (auto& f : std::vector<rt::Ref<ent::FighterBase>>(g->fighters))
            if (auto* m = dynamic_cast<ent::p::Mob*>(f.get()); m && !dynamic_cast<ent::p::monsters::Spider*>(m)) m->remove();
        auto* h = platformHero();
        h->sprite->set_x(41.5);
        h->sprite->set_y(19.999);
        h->zAcc = 0;
    });
}

// Cherry on the capital's roofs: her actions by number, 0 (a leap to the roof's middle), 1 (a kick
// and its bolt), 2 (a kick jump landing in place), 3 (a kick jump and a leap) and 4 (a hop run).
std::string cherryWatch() {
    static bool seen = false;
    auto* c = find<ent::p::monsters::Cherry>();
    bool fighting = c && flag("cherryFight") && c->state != ent::p::MobState::Start && c->life > 0;
    char move = fighting && c->state == ent::p::MobState::Jump && c->lastAction >= 0 ? char('0' + c->lastAction) : '-';
    std::string line = fightLine(fighting ? c : nullptr, move, seen);
    auto* h = platformHero();
    char at[120];
    std::snprintf(at, sizeof at, " at %.1f %.1f cherry %.2f %.2f z %.2f %s %d", h ? h->sprite->x : 0.0, h ? h->sprite->y : 0.0,
                  c ? c->sprite->x : 0.0, c ? c->sprite->y : 0.0, c ? c->zAcc : 0.0,
                  c ? c->sprite->get_currentAnim().utf8().c_str() : "", c ? int(c->sprite->get_currentFrame()) : 0);
    return line + at;
}

// The troll king in his hall: A (a rock thrown), J (a leap to another perch, stalactites falling
// where he lands), S (standing on a perch or on the floor); then where the hero and the king are,
// the nearest rock (its x from the hero's) and the stalactites (x/y), for the messages.
std::string kingWatch() {
    static bool seen = false;
    Game* g = Game::inst.get();
    if (!g || !g->level || g->level->id() != rt::String("TrollHall")) return "-";
    auto* k = find<ent::p::monsters::KingTroll>();
    char move = '-';
    if (k && k->phase == 1) {
        using S = ent::p::MobState;
        move = k->state == S::Attack ? 'A' : k->state == S::Jump ? 'J' : k->state == S::Stand ? 'S' : '-';
    }
    std::string line =
        fightLine(k && k->phase == 1 && k->life > 0 && k->state != ent::p::MobState::Dead ? k : nullptr, move, seen);
    auto* h = platformHero();
    double rock = 99;
    std::string stalactites;
    for (auto& e : g->entities) {
        if (auto* r = dynamic_cast<ent::p::projectiles::BigRock*>(e.get()); r && !r->isRemoved() && h &&
            std::abs(r->sprite->x - h->sprite->x) < std::abs(rock))
            rock = r->sprite->x - h->sprite->x;
        if (auto* t = dynamic_cast<ent::p::objects::Stalactite*>(e.get()); t && !t->isRemoved()) {
            char b[40];
            std::snprintf(b, sizeof b, " s%.0f/%.0f", t->sprite->x, t->sprite->y);
            stalactites += b;
        }
    }
    char at[120];
    std::snprintf(at, sizeof at, " at %.2f %.1f king %.1f %.1f rock %.1f", h ? h->sprite->x : 0.0, h ? h->sprite->y : 0.0,
                  k ? k->sprite->x : 0.0, k ? k->sprite->y : 0.0, rock);
    return line + at + stalactites;
}

// Into the troll king's hall at its corridor's end, from the sewers' state.
void toTheKing(Scenario& s) {
    s.screen(480, 270).atChapter(Step::Sewers).playerKeysOnly();
    s.call(5, [] {
        Game::inst->state->currentTime = 0;
        Game::inst->logic->setLevel(rt::String("TrollHall"), rt::String("start"));
    });
}

// The troll king's hazards as a player sees them. A big rock rolling or bouncing at the hero along
// its floor, near enough to be jumped now.
bool rockComing(double hx, double hy) {
    for (auto& e : Game::inst->entities)
        if (auto* r = dynamic_cast<ent::p::projectiles::BigRock*>(e.get()); r && !r->isRemoved()) {
            double dx = r->sprite->x - hx;
            bool towards = r->sprite->dir == (dx < 0 ? 6 : 4);
            if (r->sprite->y > hy - 3 && r->sprite->y < hy + 0.5 && r->zAcc < 0.25 && towards && std::abs(dx) < 3.0)
                return true;
        }
    return false;
}

// Whether a rock falling through the air would come down on a hero that from now on walks `dir`
// (-1, 0 or 1) at its speed: each falling rock's flight followed a second ahead, down to the floor.
bool rockFallsOn(double hx, double hy, int dir, double speed) {
    for (auto& e : Game::inst->entities)
        if (auto* r = dynamic_cast<ent::p::projectiles::BigRock*>(e.get()); r && !r->isRemoved()) {
            double x = r->sprite->x, y = r->sprite->y, v = r->zAcc, step = r->sprite->dir == 6 ? 0.15 : -0.15;
            if (y > hy - 1.5 && v < 0.25) continue;  // on the floor or bouncing low: jumped instead
            for (int t = 1; t <= 60 && y < hy; t++) {
                x += step;
                v = std::min(v + 0.018, 0.7);
                y += v;
                if (std::abs(x - (hx + dir * speed * t)) < 1.2 && y > hy - 2.2) return true;
            }
        }
    return false;
}

// Whether a hero standing at x would be under a stalactite still above its head (with a margin).
bool underStalactite(double x, double hy) {
    auto* h = platformHero();
    auto& hb = *h->collideBounds;
    for (auto& e : Game::inst->entities)
        if (auto* t = dynamic_cast<ent::p::objects::Stalactite*>(e.get()); t && !t->isRemoved()) {
            auto& b = *t->collideBounds;
            double sx = t->sprite->x;
            if (t->sprite->y + b.yMin > hy) continue;  // already past the hero's feet
            if (x + hb.xMax > sx + b.xMin - 0.2 && x + hb.xMin < sx + b.xMax + 0.2) return true;
        }
    return false;
}

// The place nearest to `want` (within the hall's floor between the columns) out from under every
// stalactite; `want` itself when none hangs over it.
double clearOf(double want, double hy) {
    double best = want, gap = 1e9;
    for (double x = 526; x <= 545; x += 0.05) {
        if (underStalactite(x, hy)) continue;
        if (std::abs(x - want) < gap) best = x, gap = std::abs(x - want);
    }
    return best;
}

// The jump key: pressed when `want` and the hero stands, then held through the jump's rise (its
// height grows while the key is down) and let go, so that the next jump is a new press.
void jumpKey(bool want, bool onGround, int frame) {
    static int pressedAt = -100;
    if (keys.space) {
        if (frame - pressedAt >= 16) play::holdKey(keys.space, false, SDLK_SPACE);
    } else if (want && onGround) {
        play::holdKey(keys.space, true, SDLK_SPACE);
        pressedAt = frame;
    }
}

// One frame of the king's fight. He is out of the sword's reach but on the lowest perches (the
// floors of row 31 round the columns 523 and 548): there the hero jumps up beside him from the
// hall's floor and strikes, once the rock he throws from there has gone by; elsewhere it waits on
// the floor between the columns, jumping the rocks that roll at it and stepping out from under the
// rocks falling at it and the stalactites his landings shake loose.
void fightTheKing(int frame) {
    auto* k = find<ent::p::monsters::KingTroll>();
    auto* h = platformHero();
    if (!k || !h || h->isDead() || k->life <= 0 || k->state == ent::p::MobState::Dead) return releaseKeys();
    double hx = h->sprite->x, hy = h->sprite->y;
    bool onGround = h->state.kind == ent::p::HeroState::Stand;
    bool low = k->phase == 1 && k->state != ent::p::MobState::Jump && std::abs(k->sprite->y - 31) < 0.2;
    bool onPerch = std::abs(hy - 31) < 0.3;
    bool falling = underStalactite(hx, hy);
    auto toward = [&](double x) {
        keys.holdDir(std::abs(hx - x) < 0.1 ? play::HeldKeys::NONE : hx < x ? play::HeldKeys::RIGHT : play::HeldKeys::LEFT);
    };
    if (onPerch && low) {
        jumpKey(false, onGround, frame);
        return closeAndStrike(k->sprite->x, 2.3, frame);
    }
    // A rock falling on the hero: out from under it, standing still if that is enough.
    static int evadeUntil = -1;
    static play::HeldKeys::Dir evade = play::HeldKeys::NONE;
    if (onGround && frame >= evadeUntil && rockFallsOn(hx, hy, 0, h->speed)) {
        evade = !rockFallsOn(hx, hy, -1, h->speed) ? play::HeldKeys::LEFT : play::HeldKeys::RIGHT;
        evadeUntil = frame + 20;
    }
    if (frame < evadeUntil) {
        keys.holdDir(evade);
        play::holdKey(keys.attack, false, SDLK_f);
        return jumpKey(false, onGround, frame);
    }
    // A rock coming: jumped where the hero stands, high over it while it rolls or bounces by.
    static int dodgeUntil = -1;
    if (rockComing(hx, hy) && onGround && !keys.space) dodgeUntil = frame + 24;
    if (frame < dodgeUntil) {
        keys.holdDir(play::HeldKeys::NONE);
        play::holdKey(keys.attack, false, SDLK_f);
        return jumpKey(true, onGround, frame);
    }
    bool left = k->sprite->x < 535;
    double launch = left ? 529.2 : 542.8;
    // The rock he throws from the low perch rolls off its edge past the launch place: let go by first.
    bool rockInWay = false;
    for (auto& e : Game::inst->entities)
        if (auto* r = dynamic_cast<ent::p::projectiles::BigRock*>(e.get()); r && !r->isRemoved())
            rockInWay = rockInWay || std::abs(r->sprite->x - launch) < 3.5 || std::abs(r->sprite->x - k->sprite->x) < 7;
    if (!low || falling || rockInWay || k->state == ent::p::MobState::Attack || underStalactite(launch, hy)) {
        // Off the perch to the floor between the columns, clear of the stalactites.
        play::holdKey(keys.attack, false, SDLK_f);
        if (onPerch) keys.holdDir(hx < 535 ? play::HeldKeys::RIGHT : play::HeldKeys::LEFT);
        else toward(clearOf(falling || low ? hx : std::clamp(hx, 530.0, 541.0), hy));
        return jumpKey(false, onGround, frame);
    }
    // From the floor beside the perch's inner edge: a jump towards the perch.
    bool there = std::abs(hx - launch) < 0.4;
    if (onGround && !there) {
        toward(launch);
        return jumpKey(false, onGround, frame);
    }
    keys.holdDir(there && onGround ? play::HeldKeys::NONE : left ? play::HeldKeys::LEFT : play::HeldKeys::RIGHT);
    jumpKey(there, onGround, frame);
    play::holdKey(keys.attack, false, SDLK_f);
}

}  // namespace

// The final hall: the hero breaks the three crystals where they come by, strikes the boss while its
// field is down, is thrown out of the field raised again over it and meets the robots the crystals
// woke; the boss falls after its field was up, thrown the hero out, dropped and been raised again. The run
// ends half a second after its fall.
TEST(PlayTestFights, Hybrid) {
    Scenario s;
    const int N = 2100;
    hybrid_pilot::keysDown.clear();
    s.screen(480, 270).atChapter(Step::ZBoss).playerKeysOnly().frames(N).watch("fight", hybridWatch);
    for (int f = 10; f < N; f++) s.call(f, [f] { hybrid_pilot::fight(f); });
    endAfter(s, 10, N, [] {
        auto* b = hybrid_pilot::bossOf();
        return gameOverShown() || (b && b->life <= 0);
    });
    playWon(s, "final boss in its hall", "URDHS");
}

// A player who presses nothing in the final hall: the field sweeping over the hero and the robots
// the crystals wake hurt it until it dies, and the game is over.
TEST(PlayTestFights, HybridIdle) {
    Scenario s;
    const int N = 2600;
    s.screen(480, 270).atChapter(Step::ZBoss).playerKeysOnly().frames(N).watch("fight", hybridWatch);
    endAfter(s, 10, N, gameOverShown);
    playLost(s);
}

// The field's push: a hero who walks into the crystals' triangle is thrown out of it, hurt for 15
// (the difficulty's share of it) when he can be hit and not at all when he cannot. The hero walks at
// the boss by the arrows, in god mode for the first three pushes and without it for three more, the
// later ones of which find him still blinking from the blow before: none of those hurts him either.
TEST(PlayTestFights, HybridFieldPushesAHeroWhoCannotBeHitOutUnhurt) {
    Scenario s;
    const int N = 2000, GOD = 3, ALL = 6;
    hybrid_pilot::keysDown.clear();
    s.screen(480, 270).atChapter(Step::ZBoss).playerKeysOnly().frames(N);
    s.call(10, [] { GameProps::Props->set("godMode", true); });
    for (int f = 10; f < N; f++)
        s.call(f, [] {
            Game* g = Game::inst.get();
            auto* b = hybrid_pilot::bossOf();
            if (!b || !g->hero || b->scriptLock || b->repulses >= ALL) return hybrid_pilot::releaseAll();
            if (b->repulses >= GOD) GameProps::Props->set("godMode", false);
            double dx = b->sprite->x - g->hero->sprite->x, dy = b->sprite->y - g->hero->sprite->y;
            hybrid_pilot::hold(SDLK_LEFT, dx < -0.3);
            hybrid_pilot::hold(SDLK_RIGHT, dx > 0.3);
            hybrid_pilot::hold(SDLK_UP, dy < -0.3);
            hybrid_pilot::hold(SDLK_DOWN, dy > 0.3);
        });
    endAfter(s, 10, N, [] {
        auto* b = hybrid_pilot::bossOf();
        return b && b->repulses >= ALL;
    });
    // "life L pushes R god G blow D": the hero's life, the pushes so far, god mode, and what a blow of
    // 15 takes from the hero at the game's difficulty.
    s.watch("push", [] {
        Game* g = Game::inst.get();
        auto* b = hybrid_pilot::bossOf();
        if (!g || !g->hero || !b || levelId() != "ZFinalBoss") return std::string("-");
        bool god = GameProps::Props->get(rt::String("godMode")).isTrue();
        int blow = int(std::ceil(15 * g->logic->getDamages()));
        return "life " + std::to_string(g->hero->life) + " pushes " + std::to_string(b->repulses) + " god " +
               std::to_string(god) + " blow " + std::to_string(blow);
    });
    auto r = play::play(s);
    auto& w = r.watches["push"];
    int lastLife = -1, lastPushes = 0, godPushes = 0, hits = 0, pushes = 0;
    std::string drops;
    for (size_t f = 0; f < w.size(); f++) {
        int life = 0, n = 0, god = 0, blow = 0;
        if (std::sscanf(w[f].c_str(), "life %d pushes %d god %d blow %d", &life, &n, &god, &blow) != 4) continue;
        if (n > lastPushes && god) godPushes += n - lastPushes;
        if (lastLife >= 0 && life < lastLife) {
            drops += std::to_string(f) + ": " + std::to_string(lastLife - life) + (god ? " in god mode" : "") + "; ";
            EXPECT_FALSE(god) << "frame " << f << ": hurt in god mode";
            EXPECT_EQ(lastLife - life, blow) << "frame " << f;
            if (lastLife - life == blow) hits++;
        }
        lastLife = life, lastPushes = n, pushes = n;
    }
    std::printf("pushes %d (%d in god mode), blows %d: %s\n", pushes, godPushes, hits, drops.c_str());
    EXPECT_EQ(pushes, ALL) << w.back();
    EXPECT_GE(godPushes, GOD);
    // Hurt by a push without god mode, and thrown out unhurt while blinking from that blow.
    EXPECT_GE(hits, 1) << drops;
    EXPECT_LT(hits, ALL - GOD) << drops;
}

// The cave's spider: the hero watches it drop and climb back, then walks in under its thread; it
// lets go, lands and walks at the hero, who strikes it down while it comes.
TEST(PlayTestFights, Spider) {
    Scenario s;
    const int N = 1000;
    toTheSpider(s);
    s.frames(N).watch("fight", spiderWatch);
    static bool watched;
    watched = false;
    for (int f = 45; f < N; f++)
        s.call(f, [f] {
            auto* sp = find<ent::p::monsters::Spider>();
            auto* h = platformHero();
            if (!sp || !h || sp->life <= 0 || h->isDead()) return releaseKeys();
            using S = ent::p::MobState;
            // Down its thread and back up before the hero goes in under it.
            watched = watched || (sp->state == S::Patrol && sp->patrolY == sp->yMin);
            if (!watched) return releaseKeys();
            if (sp->state == S::Stand || sp->state == S::Patrol) {
                play::holdKey(keys.attack, false, SDLK_f);
                return keys.holdDir(sp->sprite->x > h->sprite->x + 0.3 ? play::HeldKeys::RIGHT : play::HeldKeys::NONE);
            }
            closeAndStrike(sp->sprite->x, 1.6, f);
        });
    playWon(s, "spider", "RDUFW");
}

// A player who walks in under the spider's thread and then presses nothing: it lets go, lands and
// walks into the hero again and again until the hero dies, and the game is over.
TEST(PlayTestFights, SpiderIdle) {
    Scenario s;
    const int N = 2500;
    toTheSpider(s);
    s.frames(N).watch("fight", spiderWatch);
    static bool under;
    under = false;
    for (int f = 45; f < 400; f++)
        s.call(f, [] {
            auto* sp = find<ent::p::monsters::Spider>();
            auto* h = platformHero();
            under = under || !sp || !h || h->sprite->x > sp->sprite->x - 0.2;
            keys.holdDir(under ? play::HeldKeys::NONE : play::HeldKeys::RIGHT);
        });
    endAfter(s, 10, N, gameOverShown);
    playLost(s);
}

// Cherry's fight on the roof: the hero steps on (her entrance fills her bar), then keeps at her and
// strikes; she falls after every action of her bag came.
TEST(PlayTestFights, RunnerBoss) {
    Scenario s;
    const int N = 2000;
    s.screen(480, 270).atChapter(Step::Runner).playerKeysOnly().frames(N).watch("fight", cherryWatch);
    for (int f = 10; f < N; f++)
        s.call(f, [f] {
            auto* c = find<ent::p::monsters::Cherry>();
            auto* h = platformHero();
            if (!c || !h || h->isDead() || c->life <= 0 || c->state == ent::p::MobState::Dead) return releaseKeys();
            if (!flag("cherryFight") || c->state == ent::p::MobState::Start) {
                play::holdKey(keys.attack, false, SDLK_f);
                return keys.holdDir(h->sprite->x < 10.5 ? play::HeldKeys::RIGHT : play::HeldKeys::NONE);
            }
            closeAndStrike(std::min(c->sprite->x, 44.0), 1.6, f);
        });
    playWon(s, "Cherry on the roofs", "01234");
}

// A player who walks to the roof's middle and then presses nothing: Cherry's kicks, bolts and leaps wear
// the hero down until it dies, and the game is over.
TEST(PlayTestFights, RunnerBossIdle) {
    Scenario s;
    const int N = 3600;
    s.screen(480, 270).atChapter(Step::Runner).playerKeysOnly().frames(N).watch("fight", cherryWatch);
    for (int f = 10; f < N; f++)
        s.call(f, [] {
            auto* h = platformHero();
            keys.holdDir(h && h->sprite->x < 20 ? play::HeldKeys::RIGHT : play::HeldKeys::NONE);
        });
    endAfter(s, 10, N, gameOverShown);
    playLost(s);
}

// The troll king's fall, or the game over: where his cases' runs end.
bool kingFightOver() {
    auto* k = find<ent::p::monsters::KingTroll>();
    return gameOverShown() || (flag("kingFight") && (!k || k->state == ent::p::MobState::Dead));
}

// The troll king: the hero walks into the hall (the script wakes his second phase), waits on the
// floor while he throws rocks and leaps between his perches, jumping the rocks and stepping out from
// under the stalactites, jumps up to him when he stands on a low perch and strikes; he falls after
// rocks and leaps came. Which perches he leaps to is his own draw: the wait for a low one runs from
// 20 s to well over a minute.
TEST(PlayTestFights, KingTroll) {
    Scenario s;
    const int N = 8000;
    toTheKing(s);
    s.frames(N).watch("fight", kingWatch);
    for (int f = 40; f < N; f++) s.call(f, [f] { fightTheKing(f); });
    endAfter(s, 40, N, kingFightOver);
    playWon(s, "troll king", "AJS");
}

// A player who walks into the hall as far as its floor goes (to the lowest perch's edge, past where
// the fight starts) and then presses nothing: the rocks the king throws roll into the hero until it
// dies, and the game is over.
TEST(PlayTestFights, KingTrollIdle) {
    Scenario s;
    const int N = 3000;
    toTheKing(s);
    s.frames(N).watch("fight", kingWatch);
    for (int f = 40; f < 400; f++)
        s.call(f, [] {
            auto* h = platformHero();
            keys.holdDir(h && h->sprite->x < 518 ? play::HeldKeys::RIGHT : play::HeldKeys::NONE);
        });
    endAfter(s, 40, N, kingFightOver);
    playLost(s);
}

}  // namespace fights_bosses_c_play_test
