// The final hall's pilot: a player at the keyboard in "ZFinalBoss", steering the top-down hero by
// held arrow keys and the attack key from the frame's calls: the three crystals met where they go
// and broken by the sword, then the boss struck while its field is down. Shared by the chapter case
// of the hall and the boss's own fight cases.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "ent/z/Hero.h"
#include "ent/z/monsters/Hybrid.h"
#include "ent/z/objects/Crystal.h"
#include "game/Game.h"
#include "play/harness.h"

namespace hybrid_pilot {

// The keys held down, pressed and released only on a change (cleared at each case's start).
inline std::map<int32_t, bool> keysDown;
inline void hold(int32_t sym, bool want) {
    if (keysDown[sym] == want) return;
    keysDown[sym] = want;
    play::pushKey(want, sym);
}
inline void releaseAll() {
    for (auto& [sym, down] : keysDown)
        if (down) hold(sym, false);
}

// The boss of the hall, while it is there.
inline ent::z::monsters::Hybrid* bossOf() {
    Game* g = Game::inst.get();
    ent::z::monsters::Hybrid* b = nullptr;
    if (g)
        for (auto& e : g->entities)
            if (auto* h = dynamic_cast<ent::z::monsters::Hybrid*>(e.get()); h && !h->isRemoved()) b = h;
    return b;
}

// The hero turned to the nearest of the eight directions the keys give: while it faces another
// way, the arrows of that direction are held (a step, and the turn).
inline void face(ent::z::Hero& h, double dx, double dy) {
    double a = std::round(std::atan2(dy, dx) / (M_PI / 4)) * (M_PI / 4);
    int sx = int(std::lround(std::cos(a))), sy = int(std::lround(std::sin(a)));
    bool facing = std::abs(std::remainder(h.targetRotation - a, 2 * M_PI)) < 0.1;
    hold(SDLK_LEFT, !facing && sx < 0);
    hold(SDLK_RIGHT, !facing && sx > 0);
    hold(SDLK_UP, !facing && sy < 0);
    hold(SDLK_DOWN, !facing && sy > 0);
}

// Walks the top-down hero by the arrow keys towards (x, y) and, once within `reach`, swings the
// sword at it (the attack key tapped every few frames).
inline void walkAndStrike(double x, double y, double reach, int frame) {
    Game* g = Game::inst.get();
    if (!g || !g->hero) return;
    double dx = x - g->hero->sprite->x, dy = y - g->hero->sprite->y;
    bool near = std::abs(dx) < reach && std::abs(dy) < reach;
    hold(SDLK_LEFT, !near && dx < -0.2);
    hold(SDLK_RIGHT, !near && dx > 0.2);
    hold(SDLK_UP, !near && dy < -0.2);
    hold(SDLK_DOWN, !near && dy > 0.2);
    if (near) {
        // Facing the target before the swing.
        if (auto* h = dynamic_cast<ent::z::Hero*>(g->hero.get())) face(*h, dx, dy);
    }
    hold(SDLK_f, near && frame % 8 < 3);
}

// The final hall's crystals run on two turning circles (each round a centre that itself turns the
// other way round the boss), faster at times than the hero walks, and the futur's sword swings
// late and slowly: chased and struck where they are, they get away. A player meets one where it is
// going: of the lit crystals, the first place on its way that the hero reaches in time, inside the
// hall; there the hero waits, turns to where it comes from, and swings as it comes by.
struct CrystalPath {
    const ent::z::monsters::Hybrid& b;
    const ent::z::objects::Crystal& c;
    // The centre of its circle `t` frames from now, and where it is then.
    std::pair<double, double> centre(double t) const {
        double ba = b.ang - b.aspeed * t;
        return {b.sprite->x + b.ray * std::cos(ba), b.sprite->y + b.ray * std::sin(ba)};
    }
    std::pair<double, double> at(double t) const {
        auto [ox, oy] = centre(t);
        double ca = c.ang + c.speed * t;
        return {ox + c.ray * std::cos(ca), oy + c.ray * std::sin(ca)};
    }
};
// One frame of the chase of the lit crystals; false when none is left to meet.
inline bool interceptCrystal(ent::z::monsters::Hybrid& b) {
    Game* g = Game::inst.get();
    auto* h = g ? dynamic_cast<ent::z::Hero*>(g->hero.get()) : nullptr;
    if (!h || !h->W) return false;
    double hx = h->sprite->x, hy = h->sprite->y;
    double late = h->W->get(rt::String("lateness")).toFloat() * 60 + 6, range = h->W->get(rt::String("range")).toFloat();
    // The pillars' field lies inside the crystals' triangle: the hero waits a step outside the
    // circle, where the crystal passes in front of it.
    const double out = std::max(0.8, range * 0.6);
    ent::z::objects::Crystal* meet = nullptr;
    double best = 1e9, mx = 0, my = 0;
    for (auto& c : b.crystals) {
        if (!c || !c->breakable || c->isRemoved()) continue;
        CrystalPath path{b, *c};
        for (int t = int(late); t < 400 && t < best; t++) {
            auto [x, y] = path.at(t);
            auto [ox, oy] = path.centre(t);
            double d = std::hypot(x - ox, y - oy);
            if (d < 1) continue;
            double sx = x + (x - ox) / d * out, sy = y + (y - oy) / d * out;
            if (sx < 2.5 || sx > 28.5 || sy < 2.5 || sy > 22.5) continue;
            if (std::hypot(sx - hx, sy - hy) > h->speedRef * 0.8 * (t - late)) continue;
            best = t, mx = sx, my = sy, meet = c.get();
            break;
        }
    }
    if (!meet) return false;
    double dx = mx - hx, dy = my - hy;
    bool there = std::abs(dx) < 0.2 && std::abs(dy) < 0.2;
    hold(SDLK_LEFT, !there && dx < -0.1);
    hold(SDLK_RIGHT, !there && dx > 0.1);
    hold(SDLK_UP, !there && dy < -0.1);
    hold(SDLK_DOWN, !there && dy > 0.1);
    // The swing's middle comes some frames after the press: the crystal is due within reach then.
    auto [cx, cy] = CrystalPath{b, *meet}.at(late);
    double ex = cx - hx, ey = cy - hy;
    bool due = std::hypot(ex, ey) < std::max(1.0, range * 0.8);
    if (due && h->state.kind == ent::z::HeroState::Stand) face(*h, ex, ey);
    hold(SDLK_f, due);
    return true;
}

// One frame of the fight: the lit crystals broken, then the boss struck while its field is down;
// nothing held meanwhile or once it is dead.
inline void fight(int frame) {
    Game* g = Game::inst.get();
    auto* b = bossOf();
    if (!b || b->life <= 0 || !g->hero || g->hero->life <= 0) return releaseAll();
    if (interceptCrystal(*b)) return;
    if (b->breakable) return walkAndStrike(b->sprite->x, b->sprite->y, 1.6, frame);
    for (int32_t k : {SDLK_LEFT, SDLK_RIGHT, SDLK_UP, SDLK_DOWN, SDLK_f}) hold(k, false);
}

}  // namespace hybrid_pilot
