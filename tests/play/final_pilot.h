// The final boss's fights played by a player's keys (tests/play/fights_final_play_test.cpp): what
// the pilot reads of the fight, one frame of its keys on foot and in flight, the watches the cases
// record and what they read of them.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ent/p/Hero.h"
#include "ent/p/monsters/Armor.h"
#include "ent/p/monsters/Hybrid.h"
#include "ent/p/monsters/HybridShoot.h"
#include "ent/p/projectiles/HybridShots.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "map/Level.h"
#include "play/fight_watch.h"
#include "play/harness.h"
#include "play/platform_look.h"

namespace final_pilot {

namespace mon = ent::p::monsters;

inline play::HeldKeys& keys() {
    static play::HeldKeys k;
    return k;
}
inline int& tick() {
    static int t = 0;
    return t;
}
inline void resetKeys() {
    keys() = play::HeldKeys();
    tick() = 0;
}

inline ent::p::Hero* heroOf() { return platform_look::hero(); }
using platform_look::find;
using platform_look::levelId;

template <class T>
int countOf() {
    Game* g = Game::inst.get();
    int n = 0;
    if (g)
        for (auto& e : g->entities)
            if (dynamic_cast<T*>(e.get()) && !e->isRemoved()) n++;
    return n;
}

using fight_watch::gameOverShown;

inline void releaseAll() {
    auto& k = keys();
    k.holdDir(play::HeldKeys::NONE);
    play::holdKey(k.attack, false, SDLK_f);
    play::holdKey(k.space, false, SDLK_SPACE);
}

// ---------------------------------------------------------------- on foot

inline bool groundFell() {
    auto* b = find<mon::Hybrid>();
    return levelId() != "PFinalBoss" || (b && b->state == ent::p::MobState::Dead);
}

// "life L" of the hero, then " boss STATE ATTACK LIFE" while the ground boss is there; "left
// LEVEL" once the shaft is left; " over" while the game-over menu shows.
inline std::string groundWatch() {
    Game* g = Game::inst.get();
    auto* h = heroOf();
    if (!g || !h || !g->level) return "-";
    if (levelId() != "PFinalBoss") return "left " + levelId();
    std::string s = "life " + std::to_string(h->life);
    if (auto* b = find<mon::Hybrid>()) {
        char t[80];
        std::snprintf(t, sizeof t, " boss %d %d %d", int(b->state), b->attack, b->life);
        s += t;
    }
    if (gameOverShown()) s += " over";
    return s;
}

struct GroundFight {
    int arrived = -1, fell = -1;  // frames
    int hurtDuring = 0;           // the hero's life lost meanwhile
    std::string moves;            // the attacks started, in order ('0' to '3'; '4' the teleport)
    std::string wounds;           // per wound, the attack last started ('-' before the first)
};

inline GroundFight groundFightOf(const std::vector<std::string>& w) {
    GroundFight f;
    int lastState = -1, lastLife = -1;
    for (size_t i = 0; i < w.size(); i++) {
        int life = 0, st = 0, atk = 0, blife = 0;
        if (std::sscanf(w[i].c_str(), "life %d boss %d %d %d", &life, &st, &atk, &blife) != 4) continue;
        if (f.arrived < 0) f.arrived = int(i), lastLife = life;
        if (blife <= 0 || st == int(ent::p::MobState::Dead)) {
            if (f.fell < 0) f.fell = int(i);
            continue;
        }
        if (st == int(ent::p::MobState::Special) && lastState != st && atk >= 0) f.moves += char('0' + atk);
        lastState = st;
        if (life < lastLife) {
            f.hurtDuring += lastLife - life;
            f.wounds += f.moves.empty() ? '-' : f.moves.back();
        }
        lastLife = life;
    }
    return f;
}

// The ledge under feet at row `row` around x: its first and last solid columns (none: {x, x}).
inline std::pair<int, int> ledgeAt(double x, int row) {
    auto& l = *Game::inst->level;
    int i = int(std::floor(x));
    if (!l.collide(i + 0.5, row + 0.5)) return {i, i};
    int a = i, b = i;
    while (a > 1 && l.collide(a - 0.5, row + 0.5)) a--;
    while (b < l.width - 2 && l.collide(b + 1.5, row + 0.5)) b++;
    return {a, b};
}

// Whether the column above the hero is clear of ledges up to `top` (a jump there meets none).
inline bool clearAbove(double x, double from, double top) {
    auto& l = *Game::inst->level;
    for (double y = from - 2.5; y > top - 2.5; y -= 1)
        for (double dx : {-0.9, 0.0, 0.9})
            if (l.collide(x + dx, y)) return false;
    return true;
}

// Whether a ledge lies under column x within the rows a fall crosses before the view wraps.
inline bool ledgeBelow(double x, double y) {
    auto& l = *Game::inst->level;
    if (x < 1 || x > l.width - 2) return false;
    for (double dy = 1; dy < 25; dy += 1)
        if (l.collide(x, y + dy)) return true;
    return false;
}

// A star bolt coming at the hero: a flying one whose line passes within reach of his middle in
// the next steps, or one still circling the view's middle near him (it flies off outwards).
struct BoltThreat {
    bool flying = false, circling = false, above = false;
};

inline BoltThreat boltThreat(double hx, double hy) {
    using ent::p::projectiles::HybridBolt;
    BoltThreat t;
    Game* g = Game::inst.get();
    double hc = hy - 1, cx = g->scroll ? g->scroll->x : hx, cy = g->scroll ? g->scroll->y : hy;
    for (auto& e : g->entities) {
        auto* m = dynamic_cast<HybridBolt*>(e.get());
        if (!m || m->isRemoved() || m->sprite->get_currentAnim().utf8().rfind("explode", 0) == 0) continue;
        if (m->sleep > 0) {
            if (std::hypot(hx - cx, hc - (cy - 0.5)) < m->dist + 2.5) t.circling = true;
            continue;
        }
        double vx = std::cos(m->ang) * m->speed, vy = std::sin(m->ang) * m->speed, rx = m->sprite->x - hx, ry = m->sprite->y - hc;
        double vv = vx * vx + vy * vy, at = vv > 0 ? std::clamp(-(rx * vx + ry * vy) / vv, 0.0, 24.0) : 0;
        if (std::hypot(rx + vx * at, ry + vy * at) < 1.6) {
            t.flying = true;
            t.above = t.above || vy > std::abs(vx);
        }
    }
    return t;
}

// One frame of the player on foot. It goes level with the boss: from above, by stepping off the
// ledges one below the other (a hero below the boss falls past the view's bottom and comes back at
// its top, as the shaft goes), or by a jump when the boss stands a little higher with nothing in
// the way; a boss casting in the air rises with the view, so the hero above it waits for it. Level
// with it, the hero keeps a few tiles from it on its ledge, faces it and swings. It dodges as a
// player who looks: it jumps the star bolts flying level at it and steps away from those coming
// from above or still circling the view's middle; through the laser it keeps its ledge, which the
// climbing view carries down through the beams once; through the charge it keeps its ledge too,
// far from the boss; and it falls beside the boss, never onto it.
inline void steerGround() {
    auto& k = keys();
    int t = ++tick();
    auto* h = heroOf();
    auto* b = find<mon::Hybrid>();
    if (levelId() != "PFinalBoss" || !h || h->state.kind == ent::p::HeroState::Dead || !b ||
        b->state == ent::p::MobState::Dead || !b->sprite->get_visible() || h->isLocked()) {
        releaseAll();
        return;
    }
    double hx = h->sprite->x, hy = h->sprite->y, bx = b->sprite->x, by = b->sprite->y;
    double dx = bx - hx, dy = by - hy;  // dy > 0: the boss is lower
    bool ground = h->get_onGround();
    bool casting = b->state == ent::p::MobState::Special && b->attack >= 1 && b->attack <= 3;
    bool level = std::abs(dy) < 1.2;
    int row = int(std::lround(hy));
    auto [l0, l1] = ground ? ledgeAt(hx, row) : std::pair<int, int>{int(hx), int(hx)};
    double want = hx;
    bool jump = false;
    bool laser = b->state == ent::p::MobState::Special && b->attack == 3;
    bool charge = b->state == ent::p::MobState::Special && b->attack == 0;
    auto bolts = boltThreat(hx, hy);
    double cx = Game::inst->scroll ? Game::inst->scroll->x : hx;
    bool dodge = false;
    if (bolts.flying && ground && !bolts.above) {
        // A bolt coming level with the hero: jumped.
        jump = dodge = true;
    } else if ((bolts.flying || bolts.circling) && ground) {
        // Bolts coming from above, or circling the view's middle: away from the middle.
        want = std::clamp(hx + (hx > cx ? 3.0 : -3.0), l0 + 0.7, l1 + 0.3);
        dodge = true;
    } else if (laser && ground) {
        // The laser: the climbing view carries the hero's ledge down through its beams once;
        // going down after the boss, which rides at the view's bottom, would cross them again.
        // The hero stays on his ledge, clear of the boss's body as it rides up past him.
        if (std::abs(dx) < 2.5) want = std::clamp(bx + (dx > 0 ? -3.0 : 3.0), l0 + 0.7, l1 + 0.3);
    } else if (charge && ground) {
        // The charge: its dashes end on the ledges' tops; the hero keeps to his own ledge (off its
        // end he would fall through their lines), as far from the boss as it lets him.
        want = std::clamp(bx + (dx > 0 ? -7.0 : 7.0), l0 + 0.7, l1 + 0.3);
    } else if (level || (casting && dy > 0 && dy < 12)) {
        // Four tiles on the hero's side of the boss, kept on the ledge.
        double side = dx > 0 ? -1 : 1;
        want = bx + side * 4;
        if (ground) want = std::clamp(want, l0 + 0.7, l1 + 0.3);
    } else if (ground && dy < 0 && dy > -6 && clearAbove(hx, hy, by)) {
        jump = true;
        want = bx;
    } else if (ground) {
        // Off the end of the ledge nearer the boss.
        want = bx < (l0 + l1 + 1) / 2.0 ? l0 - 1.5 : l1 + 2.5;
    } else {
        // Falling: over a ledge to land on, the nearest (the shaft's middle has none), drifting
        // towards the boss but not onto it, whose body hurts.
        want = hx + (std::abs(dx) < 3 && dy > 0 ? (dx > 0 ? -0.6 : 0.6) : dx > 0 ? 0.4 : -0.4);
        if (!ledgeBelow(hx, hy))
            for (int o = 1; o < 20; o++) {
                if (ledgeBelow(hx - o, hy)) {
                    want = hx - o - 1;
                    break;
                }
                if (ledgeBelow(hx + o, hy)) {
                    want = hx + o + 1;
                    break;
                }
            }
    }
    bool faceRight = dx > 0;
    bool facing = faceRight ? h->lastLR == 6 : h->lastLR == 4;
    play::HeldKeys::Dir d = play::HeldKeys::NONE;
    if (std::abs(want - hx) > 0.4)
        d = want > hx ? play::HeldKeys::RIGHT : play::HeldKeys::LEFT;
    else if (!facing)
        d = faceRight ? play::HeldKeys::RIGHT : play::HeldKeys::LEFT;
    k.holdDir(d);
    bool jumping = h->state.kind == ent::p::HeroState::Jump;
    play::holdKey(k.space, (jump && !k.space) || (jumping && k.space && (dodge || hy > by - 0.5)), SDLK_SPACE);
    // The slash flies level with the hero's middle: swing while level and facing the boss.
    play::holdKey(k.attack, level && facing && t % 2 == 0, SDLK_f);
}

// ---------------------------------------------------------------- in the sky

inline mon::HybridShoot* skyBoss() { return levelId() == "SFinalBoss" ? find<mon::HybridShoot>() : nullptr; }

inline bool skyFell() {
    auto* b = skyBoss();
    return (!levelId().empty() && levelId() != "SFinalBoss") || (b && (b->state == ent::p::MobState::Dead || b->life <= 0));
}

// "life L" of the hero, then " sky STATE ARMOURED LIFE ATTACK parts HMCB bots N amibes N lasers N
// missiles N beams N" while the flying boss is there (each part 'o' alive or 'x' broken); "left
// LEVEL" once the sky is left; " over" while the game-over menu shows.
inline std::string skyWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->hero || !g->level) return "-";
    if (levelId() != "SFinalBoss") return "left " + levelId();
    std::string s = "life " + std::to_string(g->hero->life);
    if (auto* b = skyBoss()) {
        std::string parts;
        for (auto* p : {b->head.get(), b->mouth.get(), b->chest.get(), b->corpse.get()}) parts += p && p->dead ? "x" : "o";
        char t[200];
        std::snprintf(t, sizeof t, " sky %d %d %d %d parts %s bots %zu amibes %zu lasers %zu missiles %d beams %d",
                      int(b->state), int(b->isArmored), b->life, b->lastAttack, parts.c_str(), b->bots.size(),
                      b->amibes.size(), b->lasers.size(), countOf<ent::p::projectiles::HybridMissile>(), b->beams);
        s += t;
    }
    if (gameOverShown()) s += " over";
    return s;
}

struct SkyFight {
    int arrived = -1, fell = -1;
    int hurtDuring = 0;
    // The moves, in order: 'B' robots, 'M' missiles, 'A' amoebas, 'L' laser robots, 'W' the beam,
    // then the bare boss's '0' bolt, '1' rear attack, '2' volley.
    std::string moves;
};

inline SkyFight skyFightOf(const std::vector<std::string>& w) {
    SkyFight f;
    int lastLife = -1, lastState = -1;
    size_t last[5] = {0, 0, 0, 0, 0};
    for (size_t i = 0; i < w.size(); i++) {
        int life = 0, st = 0, arm = 0, blife = 0, atk = 0, missiles = 0, beams = 0;
        char parts[8] = {};
        size_t bots = 0, amibes = 0, lasers = 0;
        if (std::sscanf(w[i].c_str(), "life %d sky %d %d %d %d parts %7s bots %zu amibes %zu lasers %zu missiles %d beams %d", &life,
                        &st, &arm, &blife, &atk, parts, &bots, &amibes, &lasers, &missiles, &beams) != 11) {
            if (f.arrived >= 0 && f.fell < 0 && w[i].rfind("left ", 0) == 0) f.fell = int(i);
            continue;
        }
        if (f.arrived < 0) f.arrived = int(i), lastLife = life;
        if (f.fell >= 0) continue;
        if (st == int(ent::p::MobState::Dead) || blife <= 0) {
            f.fell = int(i);
            continue;
        }
        size_t now[5] = {bots, size_t(missiles), amibes, lasers, size_t(beams)};
        const char tag[5] = {'B', 'M', 'A', 'L', 'W'};
        for (int k = 0; k < 5; k++) {
            if (now[k] > last[k] && (f.moves.empty() || f.moves.back() != tag[k])) f.moves += tag[k];
            last[k] = now[k];
        }
        if (st == int(ent::p::MobState::Attack) && lastState != st && atk >= 0) f.moves += char('0' + atk);
        lastState = st;
        if (life < lastLife) f.hurtDuring += lastLife - life;
        lastLife = life;
    }
    return f;
}

// One frame of the player in the sky: level with the part it is after (head, mouth, chest, corpse,
// then the bare boss), some tiles to its left, the attack key held so that the slashes fly at it.
inline void steerSky() {
    auto& k = keys();
    auto* h = heroOf();
    auto* b = skyBoss();
    if (!h || h->state.kind == ent::p::HeroState::Dead || !b || b->state == ent::p::MobState::Dead) {
        releaseAll();
        return;
    }
    ent::p::Mob* aim = b;
    for (auto* p : {b->head.get(), b->mouth.get(), b->chest.get(), b->corpse.get()})
        if (p && !p->dead) {
            aim = p;
            break;
        }
    double mid = aim->hitBounds ? (aim->hitBounds->yMin + aim->hitBounds->yMax) / 2 : -0.5;
    double dy = aim->sprite->y + mid - (h->sprite->y + (h->collideBounds ? h->collideBounds->yMin * 0.5 : -1));
    double dx = aim->sprite->x - 7 - h->sprite->x;
    play::holdKey(k.up, dy < -0.3, SDLK_UP);
    play::holdKey(k.down, dy > 0.3, SDLK_DOWN);
    play::holdKey(k.left, dx < -1.5, SDLK_LEFT);
    play::holdKey(k.right, dx > 1.5, SDLK_RIGHT);
    play::holdKey(k.attack, true, SDLK_f);
}

}  // namespace final_pilot
