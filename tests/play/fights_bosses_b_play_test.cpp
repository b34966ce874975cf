// Play-tests of top-down boss fights won by the keys a player presses: the hero walks by the
// arrows and swings by the attack key, at normal speed, at the level and with the gear the
// chapter gives him. A pilot reads the game each frame only to choose its keys, as a player looks:
// it steps out of a bomb's cross before the fuse ends, kicks a bomb at the boss when it can and
// strikes the boss when its guard is down; at the dark doubles it steps out of a swing and strikes
// during the recovery, and in the arena's side-scrolling form turns it back by a blow on the rotator.
// Each case records the boss's moves and checks that every move of its cycle came before the boss
// fell and that the hero was hurt; a hero whose player presses nothing loses: his life and the
// game, or, in the jail's guards' wing, his freedom (the guards' arrest starts the wing over).
// Each run ends half a second after its outcome.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ent/HeroApi.h"
#include "ent/active/Rotator.h"
#include "ent/z/Hero.h"
#include "ent/z/fx/Bomb.h"
#include "ent/z/monsters/DarkZido.h"
#include "ent/z/monsters/Guard.h"
#include "ent/z/monsters/MushBoom.h"
#include "ent/z/monsters/Plum.h"
#include "ent/z/monsters/Rocks.h"
#include "ent/z/monsters/Vadid.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/fight_watch.h"
#include "play/harness.h"
#include "rt/Number.h"

namespace fights_bosses_b_play_test {

using ent::z::MobState;
using play::Scenario;

namespace {

using fight_watch::firstWith;

play::HeldKeys keys;

Game* game() { return Game::inst.get(); }

ent::z::Hero* heroOf() {
    Game* g = game();
    return g && g->hero ? dynamic_cast<ent::z::Hero*>(g->hero.get()) : nullptr;
}

template <class T>
T* first() {
    if (!game()) return nullptr;
    for (auto& e : game()->entities)
        if (auto* b = dynamic_cast<T*>(e.get()); b && !b->isRemoved()) return b;
    return nullptr;
}

template <class T>
int alive() {
    int n = 0;
    if (game())
        for (auto& e : game()->entities)
            if (auto* b = dynamic_cast<T*>(e.get()); b && !b->isRemoved()) n++;
    return n;
}

bool gameOver() { return game() && game()->logic && game()->logic->died; }

bool freeAt(double x, double y) {
    Game* g = game();
    return g && g->level && g->level->getCollide(rt::clampToInt(std::floor(x)), rt::clampToInt(std::floor(y))) == rt::String("No");
}

bool flagSet(const char* f) { return game() && game()->logic && game()->logic->hasFlag(rt::String(f)); }

// The end of a fight's watch line: `mark` once the foe is beaten, " over" once the game is over.
std::string outcome(bool beaten, const char* mark) { return std::string(beaten ? mark : "") + (gameOver() ? " over" : ""); }

// ---- the pilot's hands

void letGo() {
    keys.holdDir(play::HeldKeys::NONE);
    play::holdKey(keys.attack, false, SDLK_f);
}

// A tap of attack: pressed this frame, released the next.
void strike() { play::holdKey(keys.attack, !keys.attack, SDLK_f); }

// An arrow toward (x, y): the axis whose gap is larger first, unless `yFirst` asks for the vertical
// one; nothing within `tol` on both.
void walkTo(double x, double y, double tol = 0.12, bool yFirst = false) {
    auto* h = heroOf();
    double dx = x - h->sprite->x, dy = y - h->sprite->y;
    bool needX = std::abs(dx) > tol, needY = std::abs(dy) > tol;
    play::HeldKeys::Dir horiz = dx < 0 ? play::HeldKeys::LEFT : play::HeldKeys::RIGHT;
    play::HeldKeys::Dir vert = dy < 0 ? play::HeldKeys::UP : play::HeldKeys::DOWN;
    if (needY && (yFirst || !needX || std::abs(dy) > std::abs(dx)))
        keys.holdDir(vert);
    else if (needX)
        keys.holdDir(horiz);
    else
        keys.holdDir(play::HeldKeys::NONE);
}

// ---- bombs

// Where a bomb lies or lands.
void spotOf(const ent::z::fx::Bomb& b, double& x, double& y) {
    if (b.sprite->get_z() > 0) {
        x = b.destX, y = b.destY;
    } else {
        x = b.sprite->x, y = b.sprite->y;
    }
}

// Whether a bomb's cross, when it goes off, may reach the point (x, y): a cell's margin around
// its row and column.
bool inCross(const ent::z::fx::Bomb& b, double x, double y) {
    double bx = 0, by = 0;
    spotOf(b, bx, by);
    double reach = b.maxDist + 0.9;
    bool row = std::abs(std::floor(y - 0.25) - std::floor(by - 0.25)) < 0.5 || std::abs(y - by) < 0.8;
    bool col = std::abs(std::floor(x) - std::floor(bx)) < 0.5 || std::abs(x - bx) < 0.8;
    return (row && std::abs(x - bx) < reach) || (col && std::abs(y - by) < reach);
}

// A point counts as threatened by a bomb whose fuse runs short, or that has gone off.
bool threatened(double x, double y, const ent::z::fx::Bomb* except = nullptr) {
    if (!game()) return false;
    for (auto& e : game()->entities) {
        auto* b = dynamic_cast<ent::z::fx::Bomb*>(e.get());
        if (!b || b->isRemoved() || b == except) continue;
        if ((b->exploded() || b->time > 0.9 || b->sprite->get_z() > 0) && inCross(*b, x, y)) return true;
    }
    return false;
}

// The nearest free point, a cell or two away, out of every threatening cross; false if none.
bool shelter(double& x, double& y) {
    auto* h = heroOf();
    double best = 1e9;
    bool found = false;
    for (int dy = -3; dy <= 3; dy++)
        for (int dx = -3; dx <= 3; dx++) {
            double cx = std::floor(h->sprite->x) + dx + 0.5, cy = std::floor(h->sprite->y) + dy + 0.6;
            if (!freeAt(cx, cy) || threatened(cx, cy)) continue;
            double d = std::abs(cx - h->sprite->x) + std::abs(cy - h->sprite->y);
            if (d < best) best = d, x = cx, y = cy, found = true;
        }
    return found;
}

// Steps out of a cross that will burst soon; true while it does.
bool dodge() {
    auto* h = heroOf();
    if (!threatened(h->sprite->x, h->sprite->y)) return false;
    double x = 0, y = 0;
    if (!shelter(x, y)) return false;
    walkTo(x, y, 0.1);
    play::holdKey(keys.attack, false, SDLK_f);
    return true;
}

// ---- Plum

using ent::z::monsters::Plum;

// Kicks a bomb at rest along a row or a column at Plum when she stands in that line: the hero
// walks behind the bomb, on its line, and swings at it. True while it works at one.
bool kickAtPlum(Plum& p) {
    auto* h = heroOf();
    ent::z::fx::Bomb* pick = nullptr;
    double best = 1e9;
    int sx = 0, sy = 0;
    for (auto& e : game()->entities) {
        auto* b = dynamic_cast<ent::z::fx::Bomb*>(e.get());
        if (!b || b->isRemoved() || b->exploded() || b->sprite->get_z() > 0 || b->speed > 0) continue;
        double bx = b->sprite->x, by = b->sprite->y, px = p.sprite->x, py = p.sprite->y;
        int kx = 0, ky = 0;
        if (std::abs(py - by) < 0.7 && std::abs(px - bx) > 0.8 && std::abs(px - bx) < 8)
            kx = px > bx ? 1 : -1;
        else if (std::abs(px - bx) < 0.6 && std::abs(py - by) > 0.8 && std::abs(py - by) < 8)
            ky = py > by ? 1 : -1;
        else
            continue;
        if (!freeAt(bx - kx, by - ky) || threatened(bx - kx, by - ky, b)) continue;
        // Only from behind the bomb, and only when the walk there ends before its fuse.
        double along = kx ? (bx - h->sprite->x) * kx : (by - h->sprite->y) * ky;
        double across = kx ? h->sprite->y - by : h->sprite->x - bx;
        if (along < 0.5) continue;
        double steps = (std::abs(across) + std::max(0.0, along - 1.1)) / 0.067 + 12;
        if (b->time + steps / 60 > 1.9) continue;
        if (steps < best) best = steps, pick = b, sx = kx, sy = ky;
    }
    if (!pick) return false;
    double bx = pick->sprite->x, by = pick->sprite->y;
    double hx = h->sprite->x, hy = h->sprite->y;
    // On the bomb's line first, then toward the bomb until it is within reach.
    double along = sx ? (bx - hx) * sx : (by - hy) * sy;
    double across = sx ? hy - by : hx - bx;
    if (std::abs(across) > 0.2) {
        walkTo(sx ? hx : bx, sy ? hy : by, 0.15);
        play::holdKey(keys.attack, false, SDLK_f);
        return true;
    }
    keys.holdDir(sx > 0 ? play::HeldKeys::RIGHT : sx < 0 ? play::HeldKeys::LEFT : sy > 0 ? play::HeldKeys::DOWN : play::HeldKeys::UP);
    int want = sx > 0 ? 6 : sx < 0 ? 4 : sy > 0 ? 9 : 1;
    if (along < 1.3 && h->sprite->dir == want)
        strike();
    else
        play::holdKey(keys.attack, false, SDLK_f);
    return true;
}

// Strikes a foe at (x, y) from its row or column, next to it and facing it; `reach` is how far
// from its feet a blow still lands. In the air (`aloft`) it is kept a little away from. A tall
// foe (`fromSide`) is struck from its row only: above it the hero would stand in its body. Without
// `swing` the hero only takes his place, facing it.
void strikeAt(double px, double py, bool aloft, double reach = 1.0, bool fromSide = false, bool swing = true) {
    auto* h = heroOf();
    double hx = h->sprite->x, hy = h->sprite->y;
    double dx = px - hx, dy = py - hy;
    bool horizontal = fromSide || std::abs(dx) >= std::abs(dy);
    if (fromSide && std::abs(dx) < 0.5) dx = hx < px ? 0.5 : -0.5;
    if (aloft) {
        walkTo(px - (horizontal ? (dx > 0 ? 2 : -2) : 0), py - (horizontal ? 0 : (dy > 0 ? 2 : -2)), 0.3);
        play::holdKey(keys.attack, false, SDLK_f);
        return;
    }
    int want = horizontal ? (dx > 0 ? 6 : 4) : (dy > 0 ? 9 : 1);
    if ((horizontal ? std::abs(dy) < 0.45 : std::abs(dx) < 0.4) && std::hypot(dx, dy) < reach + 0.4) {
        keys.holdDir(play::HeldKeys::NONE);
        if (h->sprite->dir != want)
            keys.holdDir(want == 6 ? play::HeldKeys::RIGHT : want == 4 ? play::HeldKeys::LEFT : want == 9 ? play::HeldKeys::DOWN : play::HeldKeys::UP);
        if (swing)
            strike();
        else
            play::holdKey(keys.attack, false, SDLK_f);
        return;
    }
    if (horizontal)
        walkTo(px - (dx > 0 ? reach : -reach), py, 0.15, std::abs(dx) > reach * 0.8);
    else
        walkTo(px, py - (dy > 0 ? reach : -reach), 0.15, false);
    play::holdKey(keys.attack, false, SDLK_f);
}

// A few cells from a foe at (x, y), level with it.
void levelWith(double x, double y) {
    auto* h = heroOf();
    double tx = x + (h->sprite->x < x ? -3 : 3);
    if (!freeAt(tx, y)) tx = x - (tx - x);
    walkTo(tx, y, 0.4);
    play::holdKey(keys.attack, false, SDLK_f);
}

// One frame of the player at Plum's fight. In her last profile he holds back a blow that may end
// her until she has thrown her row of bombs, as a player meets an attack he does not know yet: he
// reads a blow's worth on her life bar.
void steerPlum() {
    static bool rowSeen = false;
    static int lastLife = -1, blow = 0;
    auto* h = heroOf();
    if (!h || h->life <= 0 || gameOver()) return letGo();
    Plum* p = first<Plum>();
    if (!p || p->life <= 0) return letGo();
    if (p->profil == 4 && p->state.kind == MobState::Attack) rowSeen = true;
    if (p->profil >= 3 && lastLife > p->life) blow = std::max(blow, lastLife - p->life);
    lastLife = p->life;
    if (dodge()) return;
    if (p->profil == 1) {
        if (kickAtPlum(*p)) return;
        // Nothing to kick: keep away from her.
        return levelWith(p->sprite->x, p->sprite->y);
    }
    if (p->profil == 4 && !rowSeen && p->life <= blow) return levelWith(p->sprite->x, p->sprite->y);
    strikeAt(p->sprite->x, p->sprite->y, p->sprite->get_z() > 0.3);
}

// Walks to the nearest free cell at least `dist` from (x, y); false when standing at one.
bool keepAway(double x, double y, double dist) {
    auto* h = heroOf();
    if (std::hypot(h->sprite->x - x, h->sprite->y - y) >= dist) return false;
    double best = 1e9, tx = 0, ty = 0;
    for (int dy = -12; dy <= 12; dy++)
        for (int dx = -12; dx <= 12; dx++) {
            double cx = std::floor(h->sprite->x) + dx + 0.5, cy = std::floor(h->sprite->y) + dy + 0.6;
            if (!freeAt(cx, cy) || !freeAt(cx, cy - 0.5) || std::hypot(cx - x, cy - y) < dist + 0.5) continue;
            double d = std::hypot(cx - h->sprite->x, cy - h->sprite->y);
            if (d < best) best = d, tx = cx, ty = cy;
        }
    if (best > 1e8) return false;
    walkTo(tx, ty, 0.2);
    play::holdKey(keys.attack, false, SDLK_f);
    return true;
}

// "hero LIFE plum PROFILE LIFE STATE rocks N", " dead" once the fight's end (the level flag
// `beaten`) is set, " over" once the game is over.
std::string plumFight(const char* beaten) {
    auto* h = heroOf();
    if (!h) return "-";
    std::string s = "hero " + std::to_string(h->life);
    if (auto* p = first<Plum>()) {
        char b[128];
        std::snprintf(b, sizeof b, " plum %d %d %s rocks %d", p->profil, p->life, MobState::name(p->state.kind),
                      alive<ent::z::monsters::BombRock>());
        s += b;
    }
    return s + outcome(flagSet(beaten), " dead");
}

struct Fight {
    int arrived = -1, fell = -1;  // frames
    int hurt = 0;                 // the hero's life lost meanwhile
    std::vector<std::string> moves;  // the moves started, in order
};

std::string movesText(const std::vector<std::string>& m) {
    std::string s;
    for (auto& a : m) s += (s.empty() ? "" : " ") + a;
    return s;
}

// What a frame of a fight's watch shows: the hero and his life, whether the fight may start there
// and whether the foe is beaten there.
struct Frame {
    bool shown = false;
    int life = 0;
    bool starts = false, ends = false;
};

// A fight read from its watch. `see(line, nullptr)` tells what a frame shows; `see(line, &moves)`
// also adds the moves the frame starts, and is called on each frame of the fight, in order, from
// its start to the frame before the foe is beaten. The hero's life lost sums his falls in life.
template <class See>
Fight readFight(const std::vector<std::string>& w, See see) {
    Fight f;
    int lastLife = -1;
    for (size_t i = 0; i < w.size(); i++) {
        Frame fr = see(w[i], nullptr);
        if (!fr.shown) continue;
        if (f.arrived < 0) {
            if (!fr.starts) continue;
            f.arrived = int(i), lastLife = fr.life;
        }
        if (fr.ends) {
            f.fell = int(i);
            break;
        }
        see(w[i], &f.moves);
        if (fr.life < lastLife) f.hurt += lastLife - fr.life;
        lastLife = fr.life;
    }
    return f;
}

// The moves a foe's state starts, by name, when it changes from the frame before.
void movesByState(const std::string& state, std::string& last, const std::map<std::string, std::string>& names,
                  std::vector<std::string>& moves) {
    if (state != last)
        if (auto m = names.find(state); m != names.end()) moves.push_back(m->second);
    last = state;
}

// Plum's moves from the watch, by what she does: a bomb thrown at a cell ("throw", her first
// profile's attack), a volley ("volley"), a hop or a jump ("jump"), a row of bombs ("row", her last
// profile's attack), rocks called down ("rocks"). The fight starts when she first patrols and ends
// when her defeat is set.
Fight plumOf(const std::vector<std::string>& w) {
    std::string lastState;
    int lastRocks = 0;
    return readFight(w, [&](const std::string& line, std::vector<std::string>* moves) {
        Frame fr;
        int profil = 0, plife = 0, rocks = 0;
        char st[32];
        if (std::sscanf(line.c_str(), "hero %d plum %d %d %31s rocks %d", &fr.life, &profil, &plife, st, &rocks) != 5) return fr;
        std::string state = st;
        fr.shown = true, fr.starts = state == "Patrol", fr.ends = line.find(" dead") != std::string::npos;
        if (!moves) return fr;
        if (state != lastState) {
            if (state == "Attack") moves->push_back(profil == 4 ? "row" : "throw");
            if (state == "Special") moves->push_back("volley");
            if (state == "Jump") moves->push_back("jump");
        }
        if (rocks > lastRocks) moves->push_back("rocks");
        lastState = state, lastRocks = rocks;
        return fr;
    });
}

// Runs a fight: `steer` (when given) plays each frame from `from` on, and the run ends half a
// second after `over` first holds.
play::Report fight(Scenario s, int from, void (*steer)(), bool (*over)()) {
    if (steer)
        for (int f = from; f < s.frameCount; f++) s.call(f, steer);
    fight_watch::endAfter(s, from, s.frameCount, over);
    return play::play(s);
}

// A fight won: every move of `cycle` came before the foe fell, the hero was hurt and the game
// never ended. Prints the fight's line.
void expectWon(const char* name, const std::vector<std::string>& w, const Fight& f, const std::set<std::string>& cycle) {
    std::printf("%s: the fight from frame %d, won at %d (%.1f s), moves %s, the hero lost %d life\n", name, f.arrived, f.fell,
                (f.fell - f.arrived) / 60.0, movesText(f.moves).c_str(), f.hurt);
    ASSERT_FALSE(w.empty());
    ASSERT_GE(f.arrived, 0) << w.back();
    ASSERT_GT(f.fell, f.arrived) << w.back();
    std::set<std::string> seen(f.moves.begin(), f.moves.end());
    for (auto& m : cycle) EXPECT_TRUE(seen.count(m)) << m << " never came: " << movesText(f.moves);
    EXPECT_GT(f.hurt, 0);
    EXPECT_EQ(firstWith(w, " over"), -1) << w.back();
}

// A fight lost by a player who does nothing: the hero dead once the fight began, the game over
// after, and the foe never beaten (its watch never shows `beaten`). Prints the outcome.
void expectIdleLoss(const char* name, const std::vector<std::string>& w, const Fight& f, const char* beaten) {
    int dead = firstWith(w, "hero 0 "), over = firstWith(w, " over");
    std::set<std::string> seen(f.moves.begin(), f.moves.end());
    std::printf("idle at %s: the fight from %d, the hero dead at %d (%.1f s), game over at %d, moves %s\n", name, f.arrived,
                dead, (dead - f.arrived) / 60.0, over, movesText({seen.begin(), seen.end()}).c_str());
    ASSERT_FALSE(w.empty());
    ASSERT_GE(f.arrived, 0) << w.back();
    EXPECT_GT(dead, f.arrived) << w.back();
    EXPECT_GE(over, dead) << w.back();
    EXPECT_EQ(firstWith(w, beaten), -1) << w.back();
}

// The mine with the hero at the gap into Plum's arena; he walks in by the arrow (the arena's edge
// starts her fight).
Scenario plumArena(int frames) {
    Scenario s;
    s.screen(480, 270).atChapter(Step::Mine).frames(frames).playerKeysOnly().watch("fight", [] { return plumFight("plum1Dead"); });
    s.call(5, [] { play::placeHero(23.5, 6.6, 6); });
    s.keyDown(8, SDLK_RIGHT).keyUp(70, SDLK_RIGHT);
    return s;
}

// The mine after Plum's first stand (her "plum1Dead" set, as her first fight's end sets it) with the
// hero in her arena, west of where she gets up again; he walks on east by the arrow (the arena's
// deeper edge starts her second stand).
Scenario plumSecondArena(int frames) {
    Scenario s;
    s.screen(480, 270).atChapter(Step::Mine).frames(frames).playerKeysOnly().watch("fight", [] { return plumFight("plum2Dead"); });
    s.call(5, [] {
        Game::inst->logic->setFlag(rt::String("plum1Dead"));
        play::placeHero(34.5, 6.6, 6);
    });
    s.keyDown(8, SDLK_RIGHT).keyUp(40, SDLK_RIGHT);
    return s;
}

// ---- the stone golem

// The north cavern's golem while it stands.
ent::z::Mob* golemOf() {
    if (!game()) return nullptr;
    for (auto& f : game()->fighters)
        if (auto* m = dynamic_cast<ent::z::Mob*>(f.get()); m && !m->isRemoved() && m->kindKey() == rt::String("ZGolem")) return m;
    return nullptr;
}

// "hero LIFE gold G golem LIFE STATE" while it stands, " beaten" once the cavern's "bossDone" is set
// (its fall), " over" once the game is over.
std::string golemFight() {
    auto* h = heroOf();
    if (!h || !game()->state) return "-";
    std::string s = "hero " + std::to_string(h->life) + " gold " + std::to_string(game()->state->gold);
    if (auto* m = golemOf()) s += " golem " + std::to_string(m->life) + " " + MobState::name(m->state.kind);
    return s + outcome(flagSet("bossDone"), " beaten");
}

// The golem's moves from the watch: it stands guard ("guard") and is knocked back by a blow
// ("knocked"). The fight starts with the first frame that shows it and ends with its fall.
Fight golemFightOf(const std::vector<std::string>& w) {
    std::string last;
    return readFight(w, [&](const std::string& line, std::vector<std::string>* moves) {
        Frame fr;
        int gold = 0, life = 0;
        char st[32] = "";
        int n = std::sscanf(line.c_str(), "hero %d gold %d golem %d %31s", &fr.life, &gold, &life, st);
        if (n < 2) return fr;
        fr.shown = true, fr.starts = n == 4, fr.ends = line.find(" beaten") != std::string::npos;
        if (moves && n == 4) movesByState(st, last, {{"Stand", "guard"}, {"Hurt", "knocked"}}, *moves);
        return fr;
    });
}

// One frame of the player at the golem: below it, facing it, the sword swung.
void steerGolem() {
    auto* h = heroOf();
    auto* m = golemOf();
    if (!h || h->life <= 0 || !m || m->life <= 0) return letGo();
    strikeAt(m->sprite->x, m->sprite->y, false);
}

// The north cavern as the chapter has it, the hero at its south entrance below the golem.
Scenario northCavern(int frames) {
    Scenario s;
    s.screen(480, 270).atChapter(Step::NCave).frames(frames).playerKeysOnly().watch("fight", golemFight);
    return s;
}

// ---- the giant mushroom

using ent::z::monsters::MushBoom;

// One frame of the player at the mushroom: away from it while it dives (its rings of blasts reach
// six cells), else at it from its side, sword first.
void steerMush() {
    auto* h = heroOf();
    if (!h || h->life <= 0 || gameOver()) return letGo();
    MushBoom* m = first<MushBoom>();
    if (!m || m->life <= 0 || m->state.kind == MobState::Dead) return letGo();
    if (m->state.kind == MobState::Special) {
        if (!keepAway(m->sprite->x, m->sprite->y, 7.5)) letGo();
        return;
    }
    strikeAt(m->sprite->x, m->sprite->y, false, 1.3, true);
}

// "hero LIFE mush STATE LIFE at DISTANCE", " beaten" once its death is told, " over" once the game
// is over.
std::string mushFight() {
    auto* h = heroOf();
    if (!h) return "-";
    std::string s = "hero " + std::to_string(h->life);
    if (auto* m = first<MushBoom>()) {
        char b[96];
        std::snprintf(b, sizeof b, " mush %s %d at %.0f", MobState::name(m->state.kind), m->life,
                      std::hypot(m->sprite->x - h->sprite->x, m->sprite->y - h->sprite->y));
        s += b;
    }
    return s + outcome(flagSet("mushBeaten"), " beaten");
}

// The mushroom's moves from the watch: the volleys (Attack) and the dives (Special); the fight
// starts when it first sees the hero and ends when its death is told.
Fight mushOf(const std::vector<std::string>& w) {
    std::string last;
    return readFight(w, [&](const std::string& line, std::vector<std::string>* moves) {
        Frame fr;
        int mlife = 0;
        char st[32];
        if (std::sscanf(line.c_str(), "hero %d mush %31s %d", &fr.life, st, &mlife) != 3) return fr;
        std::string state = st;
        fr.shown = true, fr.starts = state != "Stand" && state != "Start", fr.ends = line.find(" beaten") != std::string::npos;
        if (moves) movesByState(state, last, {{"Attack", "Attack"}, {"Special", "Special"}}, *moves);
        return fr;
    });
}

// The spore hollow with the present's hero as the mine's chapter gives him (the hollow is off the
// story's road): he comes in at its west side, where the mushroom is summoned.
Scenario sporeHollow(int frames) {
    Scenario s;
    s.screen(480, 270).atChapter(Step::Mine).frames(frames).playerKeysOnly().watch("fight", mushFight);
    s.call(5, [] { Game::inst->logic->setLevel(rt::String("SporeHollow"), rt::String("start")); });
    return s;
}

// ---- the duel against Vadid

using ent::z::monsters::Vadid;

bool heroHeld() { return game() && game()->heroApi && game()->heroApi->isLocked(); }

// While a window holds the hero (the crowd's announcement), the player reads it by the action key.
bool readWindow() {
    if (!heroHeld()) {
        play::holdKey(keys.act, false, SDLK_g);
        return false;
    }
    keys.holdDir(play::HeldKeys::NONE);
    play::holdKey(keys.attack, false, SDLK_f);
    play::holdKey(keys.act, !keys.act, SDLK_g);
    return true;
}

// Into the arena's middle, whose edge starts the duel: up from the entrance.
bool enterArena() {
    auto* h = heroOf();
    if (!h || flagSet("fightAnnounced")) return false;
    walkTo(9.5, 9.6, 0.15, true);
    return true;
}

// One frame of the player at the duel: at Vadid with the sword whenever he is at hand. Until Vadid
// has dodged once, the player, who does not know his windows yet, stays at hand through a window
// after a landing or a charge without striking, and strikes as it closes, as Vadid turns to go: a
// blow outside his windows, which he dodges (a fast player's blows mostly fall inside the windows
// or miss him as he flees, and show the dodge only on some courses).
void steerVadid() {
    static bool dodged = false, held = false;
    static int windowsHeld = 0;
    auto* h = heroOf();
    if (!h || h->life <= 0 || gameOver()) return letGo();
    if (readWindow() || enterArena()) return;
    Vadid* v = first<Vadid>();
    if (!v || flagSet("vadidBeaten")) return letGo();
    if (v->state.kind == MobState::Dodge) dodged = true;
    bool aloft = v->sprite->get_z() > 0.3;
    // A few windows at most: he may flee out of reach as one closes.
    bool hold = !dodged && v->hurtAllowed && !aloft && windowsHeld < 3;
    if (hold && !held) windowsHeld++;
    held = hold;
    strikeAt(v->sprite->x, v->sprite->y, aloft, 0.9, false, !hold);
}

// "hero LIFE vadid STATE LIFE POWER" (POWER 1 while his leap runs), " beaten" once the duel is won,
// " over" once the game is over.
std::string vadidFight() {
    auto* h = heroOf();
    if (!h) return "-";
    std::string s = "hero " + std::to_string(h->life);
    if (auto* v = first<Vadid>()) {
        char b[96];
        std::snprintf(b, sizeof b, " vadid %s %d %d", MobState::name(v->state.kind), v->life, v->powerplay ? 1 : 0);
        s += b;
    }
    return s + outcome(flagSet("vadidBeaten"), " beaten");
}

// Vadid's moves from the watch: his charge ("charge", an attack without the leap), his leap
// ("leap"), his dodge ("dodge") and his flight after a wound ("flee"); the duel starts with his
// first leap and ends when he is beaten.
Fight vadidOf(const std::vector<std::string>& w) {
    std::string last;
    int lastPower = 0;
    return readFight(w, [&](const std::string& line, std::vector<std::string>* moves) {
        Frame fr;
        int vlife = 0, power = 0;
        char st[32];
        if (std::sscanf(line.c_str(), "hero %d vadid %31s %d %d", &fr.life, st, &vlife, &power) != 4) return fr;
        fr.shown = true, fr.starts = power, fr.ends = line.find(" beaten") != std::string::npos;
        if (!moves) return fr;
        if (power && !lastPower) moves->push_back("leap");
        // An attack without the leap is his charge.
        if (st != last && std::string(st) == "Attack" && !power) moves->push_back("charge");
        movesByState(st, last, {{"Dodge", "dodge"}, {"Flee", "flee"}}, *moves);
        lastPower = power;
        return fr;
    });
}

Scenario colosseum(int frames) {
    Scenario s;
    s.screen(480, 270).atChapter(Step::Col).frames(frames).playerKeysOnly().watch("fight", vadidFight);
    return s;
}

// ---- the guards' captain

using ent::z::monsters::Captain;

// One frame of the player at the captain: at him with the sword, a blow each three quarters of a
// second (a player who strikes as fast as he can keeps him reeling, and never sees his sword).
void steerCaptain() {
    static int sinceBlow = 1000;
    auto* h = heroOf();
    if (!h || h->life <= 0 || gameOver()) return letGo();
    if (readWindow()) return;
    Captain* c = first<Captain>();
    if (!c || c->life <= 0) return letGo();
    sinceBlow++;
    if (sinceBlow < 45) return letGo();
    bool before = keys.attack;
    // From his side, clear of the sleeping guard north of him; from any side when that way is shut.
    strikeAt(c->sprite->x, c->sprite->y, false, 0.8, sinceBlow < 150);
    if (keys.attack && !before) sinceBlow = 0;
}

// "hero LIFE captain STATE LIFE" while he stands, "hero LIFE down" once he has fallen, " over"
// once the game is over.
std::string captainFight() {
    auto* h = heroOf();
    if (!h) return "-";
    char at[40];
    std::snprintf(at, sizeof at, "hero %d at %.0f", h->life, h->sprite->x);
    std::string s = at;
    auto* c = first<Captain>();
    if (c && c->life > 0)
        s += std::string(" captain ") + MobState::name(c->state.kind) + " " + std::to_string(c->life);
    else
        s += " down";
    return s + outcome(false, "");
}

// The captain's moves from the watch: his chase ("chase", Aggro) and his sword ("sword", Attack);
// the fight starts when he first chases and ends when he falls.
Fight captainOf(const std::vector<std::string>& w) {
    std::string last;
    return readFight(w, [&](const std::string& line, std::vector<std::string>* moves) {
        Frame fr;
        int clife = 0;
        char st[32];
        bool standing = std::sscanf(line.c_str(), "hero %d at %*d captain %31s %d", &fr.life, st, &clife) == 3;
        fr.ends = !standing && std::sscanf(line.c_str(), "hero %d", &fr.life) == 1 && line.find(" down") != std::string::npos;
        fr.shown = standing || fr.ends, fr.starts = standing && std::string(st) == "Aggro";
        if (moves) movesByState(st, last, {{"Aggro", "chase"}, {"Attack", "sword"}}, *moves);
        return fr;
    });
}

// The jail's guards' wing with the hero of the jail's chapter a few steps north of the captain,
// clear of the patrols' views.
Scenario guardsWing(int frames) {
    Scenario s;
    s.screen(480, 270).atChapter(Step::Jail).frames(frames).playerKeysOnly().watch("fight", captainFight);
    s.call(5, [] { play::placeHero(131.5, 32.6, 9); });
    return s;
}

// ---- the dark doubles

using ent::z::monsters::DarkZido;

ent::active::Rotator* rotatorOf() {
    if (!game()) return nullptr;
    for (auto& e : game()->entities)
        if (auto* r = dynamic_cast<ent::active::Rotator*>(e.get()); r && !r->isRemoved()) return r;
    return nullptr;
}

bool platformForm() { return game() && game()->forcePlatform; }

// The doubles still standing (the hidden container is none of them).
std::vector<DarkZido*> doubles() {
    std::vector<DarkZido*> v;
    if (game())
        for (auto& f : game()->fighters)
            if (auto* d = dynamic_cast<DarkZido*>(f.get());
                d && !dynamic_cast<ent::z::monsters::DarkZidoContainer*>(d) && !d->isRemoved() && d->life > 0)
                v.push_back(d);
    return v;
}

// One frame of the player in the side-scrolling form: along the floor to the rotator, facing it,
// the sword at it, which turns the arena back.
void steerPlatform() {
    auto* r = rotatorOf();
    auto* h = game() ? game()->hero.get() : nullptr;
    if (!r || !h || r->changing) return letGo();
    double dx = r->sprite->x - h->sprite->x;
    if (std::abs(dx) > 1.3) {
        keys.holdDir(dx < 0 ? play::HeldKeys::LEFT : play::HeldKeys::RIGHT);
        play::holdKey(keys.attack, false, SDLK_f);
        return;
    }
    bool facing = std::abs(std::cos(h->get_rotation()) - (dx < 0 ? -1 : 1)) < 0.5;
    keys.holdDir(facing ? play::HeldKeys::NONE : dx < 0 ? play::HeldKeys::LEFT : play::HeldKeys::RIGHT);
    if (facing)
        strike();
    else
        play::holdKey(keys.attack, false, SDLK_f);
}

// Steps away from the doubles that threaten: the free arrow that leaves the hero farthest from the
// nearest of them.
void stepAway(const std::vector<DarkZido*>& from) {
    auto* h = heroOf();
    double hx = h->sprite->x, hy = h->sprite->y, best = -1;
    play::HeldKeys::Dir pick = play::HeldKeys::NONE;
    const play::HeldKeys::Dir dirs[] = {play::HeldKeys::LEFT, play::HeldKeys::RIGHT, play::HeldKeys::UP, play::HeldKeys::DOWN};
    const double steps[][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int k = 0; k < 4; k++) {
        double x = hx + steps[k][0] * 0.8, y = hy + steps[k][1] * 0.8;
        if (!freeAt(x, y) || !freeAt(x + steps[k][0] * 0.8, y + steps[k][1] * 0.8)) continue;
        double nearest = 1e9;
        for (auto* d : from) nearest = std::min(nearest, std::hypot(x - d->sprite->x, y - d->sprite->y));
        if (nearest > best) best = nearest, pick = dirs[k];
    }
    keys.holdDir(pick);
    play::holdKey(keys.attack, false, SDLK_f);
}

// One frame of the player at the doubles, in the top-down form: out of reach of a double whose
// blow is coming (its swing starts, or it may start one, at full alpha with its blow ready), then
// at one whose swing has passed, sword first; never swinging toward the rotator near him (a blow
// on it turns the arena). In the side-scrolling form, to the rotator to turn it back. A swing
// sweeps in the first half second of the double's Attack; the rest of it is its recovery.
void steerDoubles() {
    static std::map<const void*, int> swingFrom;
    static int frame = 0;
    frame++;
    auto* h = heroOf();
    Game* g = game();
    if (!g || !g->hero || g->hero->life <= 0 || gameOver()) return letGo();
    if (g->heroApi && g->heroApi->isLocked()) return letGo();
    if (platformForm()) return steerPlatform();
    if (!h) return letGo();
    auto ds = doubles();
    if (ds.empty()) return letGo();
    double hx = h->sprite->x, hy = h->sprite->y;
    auto distTo = [&](const DarkZido* d) { return std::hypot(d->sprite->x - hx, d->sprite->y - hy); };
    std::vector<DarkZido*> threats, targets;
    for (auto* d : ds) {
        bool attack = d->state.kind == MobState::Attack;
        if (!attack) swingFrom.erase(d);
        else if (!swingFrom.count(d)) swingFrom[d] = frame;
        bool swinging = attack && frame - swingFrom[d] < 45;
        bool ready = d->state.kind == MobState::Patrol && d->sprite->get_alpha() == 1 && d->attackDelay < 15;
        // A faded double about to come back to full alpha may swing at once.
        bool recovering = d->state.kind == MobState::Patrol && d->sprite->get_alpha() >= 0.68 && d->sprite->get_alpha() < 1;
        if ((swinging && distTo(d) < 2.8) || (ready && distTo(d) < 2.2) || (recovering && distTo(d) < 2.6))
            threats.push_back(d);
        else if (d->sprite->get_alpha() == 1 && !swinging && !ready) targets.push_back(d);
    }
    if (!threats.empty()) return stepAway(threats);
    // Off the rotator first (back from the side-scrolling form the hero stands by it).
    auto* r = rotatorOf();
    double byRotator = r ? std::hypot(r->sprite->x - hx, r->sprite->y - hy) : 1e9;
    if (byRotator < 1.2) {
        walkTo(hx, r->sprite->y - 3, 0.2);
        play::holdKey(keys.attack, false, SDLK_f);
        return;
    }
    // A blow at (x, y) that may sweep the rotator: it stands within the sword's reach on that side
    // of the hero. The doubles wait by the rotator at the arena's wall: a hero who kept off them
    // there never struck them.
    auto sweepsRotator = [&](double x, double y) {
        return r && byRotator < 3.2 && (r->sprite->x - hx) * (x - hx) + (r->sprite->y - hy) * (y - hy) > 0;
    };
    DarkZido* aim = nullptr;
    for (auto* d : targets)
        if (!aim || distTo(d) < distTo(aim)) aim = d;
    if (!aim) {
        // None to strike: a little apart from the nearest, waiting for its swing.
        DarkZido* near = ds[0];
        for (auto* d : ds)
            if (distTo(d) < distTo(near)) near = d;
        if (distTo(near) < 2.2) return stepAway({near});
        return letGo();
    }
    strikeAt(aim->sprite->x, aim->sprite->y, false, 1.1);
    if (sweepsRotator(aim->sprite->x, aim->sprite->y)) play::holdKey(keys.attack, false, SDLK_f);
}

// "hero LIFE FORM d STATE[ rotator] LIFE ... turns N", " won" once no double stands, " over" once
// the game is over. FORM is "top" or "side".
std::string doublesFight() {
    Game* g = game();
    if (!g || !g->hero || !g->state || g->state->currentLevel != rt::String("DarkArena")) return "-";
    std::string s = "hero " + std::to_string(g->hero->life) + (platformForm() ? " side" : " top");
    int n = 0;
    for (auto& f : g->fighters)
        if (auto* d = dynamic_cast<DarkZido*>(f.get());
            d && !dynamic_cast<ent::z::monsters::DarkZidoContainer*>(d) && !d->isRemoved()) {
            char b[96];
            std::snprintf(b, sizeof b, " d %s%s %d", MobState::name(d->state.kind), d->willOfChangeMode ? "+rotator" : "",
                          d->life);
            s += b;
            n += d->life > 0;
        }
    return s + outcome(n == 0, " won");
}

// The doubles' moves from the watch: their runs at the hero ("run", Patrol), their blows at him
// ("sword", Attack), a run for the rotator ("rotator"), the arena turned by a double's blow on it
// ("turn") and turned back ("back"). The fight starts with the first frame that shows a double and
// ends when none stands.
Fight doublesOf(const std::vector<std::string>& w) {
    std::vector<std::string> last;
    std::string lastForm;
    return readFight(w, [&](const std::string& line, std::vector<std::string>* moves) {
        Frame fr;
        char form[8];
        if (std::sscanf(line.c_str(), "hero %d %7s", &fr.life, form) != 2) return fr;
        fr.shown = true, fr.starts = line.find(" d ") != std::string::npos, fr.ends = line.find(" won") != std::string::npos;
        if (!moves) return fr;
        std::vector<std::string> states;
        for (size_t at = line.find(" d "); at != std::string::npos; at = line.find(" d ", at + 3)) {
            char st[40];
            if (std::sscanf(line.c_str() + at + 3, "%39s", st) == 1) states.push_back(st);
        }
        for (size_t k = 0; k < states.size(); k++) {
            std::string was = k < last.size() ? last[k] : "";
            movesByState(states[k], was, {{"Patrol", "run"}, {"Attack", "sword"}, {"Patrol+rotator", "rotator"}}, *moves);
        }
        if (lastForm == "top" && std::string(form) == "side") moves->push_back("turn");
        if (lastForm == "side" && std::string(form) == "top") moves->push_back("back");
        last = states, lastForm = form;
        return fr;
    });
}

// The dark arena with the hero of the second act (the futur's hero at the level the story gives
// him after the laboratory), come in at its start.
Scenario darkArena(int frames) {
    Scenario s;
    s.screen(480, 270).atChapter(Step::Act2).frames(frames).playerKeysOnly().watch("fight", doublesFight);
    s.call(5, [] { Game::inst->logic->setLevel(rt::String("DarkArena"), rt::String("start")); });
    return s;
}

}  // namespace

// Plum's first stand, in the mine: in her first profile she throws bombs at cells and volleys
// of them, and only bombs wound her (her own, that she walks into or that the hero kicks at her).
// At two thirds of her life she raises her shield, calls rocks down, hops and volleys; at a third
// she also throws rows of bombs. The sword breaks her shield and wounds her while it is down;
// beaten, she kneels. The moves checked are those of every profile's cycle: the throw, the
// volley, the jump, the rocks and the row.
TEST(PlayTestFights, Plum) {
    // Her first profile lasts until she has met three bombs, which takes from a few hundred frames
    // to some thousands as her wanderings and her throws fall, and her last one until her row came;
    // the run ends half a second after the win.
    auto r = fight(plumArena(11000), 45, steerPlum, [] { return flagSet("plum1Dead"); });
    auto& w = r.watches["fight"];
    expectWon("Plum", w, plumOf(w), {"throw", "volley", "jump", "rocks", "row"});
}

// A player who walks into the middle of Plum's arena and presses nothing more: her bombs wear the
// hero down, nine life a blast, until the game is over (in 7,000 to 16,000 frames as her blasts
// fall, most of them in her shielded profile; the run ends half a second after).
TEST(PlayTestFights, PlumIdle) {
    Scenario s = plumArena(20000);
    s.keyDown(72, SDLK_RIGHT).keyUp(110, SDLK_RIGHT);
    auto r = fight(s, 45, nullptr, gameOver);
    auto& w = r.watches["fight"];
    expectIdleLoss("Plum", w, plumOf(w), " dead");
}

// Plum's second stand, deeper in the mine's arena: knelt after her first fight, she gets up in her
// shielded profile (rocks called down, hops, volleys), and at a third of her life throws rows of
// bombs; the sword breaks her shield and wounds her while it is down, until she kneels again.
TEST(PlayTestFights, PlumSecondStand) {
    auto r = fight(plumSecondArena(8000), 45, steerPlum, [] { return flagSet("plum2Dead"); });
    auto& w = r.watches["fight"];
    expectWon("Plum's second stand", w, plumOf(w), {"volley", "jump", "rocks", "row"});
}

// A player who walks on into the arena's depth, which gets Plum up again, then back into the
// arena's middle, and presses nothing more: her bombs wear the hero down until the game is over. He
// comes worn from her first stand, with a fifth of his life (at full life her blasts take some
// 10,000 frames to end him).
TEST(PlayTestFights, PlumSecondStandIdle) {
    Scenario s = plumSecondArena(8000);
    s.call(6, [] { Game::inst->hero->life = std::max(1, Game::inst->hero->life / 5); });
    s.keyDown(50, SDLK_LEFT).keyUp(125, SDLK_LEFT);
    auto r = fight(s, 45, nullptr, gameOver);
    auto& w = r.watches["fight"];
    expectIdleLoss("Plum's second stand", w, plumOf(w), " dead");
}

// The north cavern's stone golem, the boss that guards the passage north: it stands guard and never
// leaves its place (the sample's generic monster of its row: no moves of its own); the hero walks up
// below it and strikes it, the blow knocks it back (the chapter's hero fells it with one), and its
// fall pays its hoard (1,050 gold) and sets the cavern's end.
TEST(PlayTestFights, StoneGolem) {
    auto r = fight(northCavern(2000), 10, steerGolem, [] { return flagSet("bossDone"); });
    auto& w = r.watches["fight"];
    auto f = golemFightOf(w);
    std::printf("the golem: the fight from frame %d, won at %d (%.1f s), moves %s, the hero lost %d life\n", f.arrived, f.fell,
                (f.fell - f.arrived) / 60.0, movesText(f.moves).c_str(), f.hurt);
    ASSERT_GE(f.arrived, 0) << w.back();
    ASSERT_GT(f.fell, f.arrived) << w.back();
    std::set<std::string> seen(f.moves.begin(), f.moves.end());
    for (const char* m : {"guard", "knocked"}) EXPECT_TRUE(seen.count(m)) << m << " never came: " << movesText(f.moves);
    int before = 0, after = 0, life = 0;
    ASSERT_EQ(std::sscanf(w[size_t(f.arrived)].c_str(), "hero %d gold %d", &life, &before), 2);
    ASSERT_EQ(std::sscanf(w.back().c_str(), "hero %d gold %d", &life, &after), 2);
    EXPECT_EQ(after - before, 1050) << w.back();
    EXPECT_EQ(firstWith(w, " over"), -1) << w.back();
}

// A player who presses nothing in the north cavern: the golem stands guard where it is and never
// comes at the hero, so he is neither beaten nor let through: after fifteen seconds it stands at
// full life, the hero unhurt, and the passage north stays closed.
TEST(PlayTestFights, StoneGolemIdle) {
    auto r = fight(northCavern(900), 10, nullptr, gameOver);
    auto& w = r.watches["fight"];
    ASSERT_EQ(w.size(), 900u) << r.text();
    auto f = golemFightOf(w);
    ASSERT_GE(f.arrived, 0) << w.back();
    EXPECT_EQ(f.fell, -1) << w.back();
    EXPECT_EQ(f.hurt, 0) << w.back();
    EXPECT_EQ(w.back(), w[size_t(f.arrived)]);
    EXPECT_EQ(r.facts.level, std::optional<std::string>("NorthCavern"));
}

// The giant mushroom, summoned as the hero comes in: it throws its volleys of spore bombs
// (Attack) and dives at every wound, bursting out in rings of blasts (Special); the sword brings
// it down and its death is told to the hollow's script.
TEST(PlayTestFights, MushBoom) {
    auto r = fight(sporeHollow(3000), 30, steerMush, [] { return flagSet("mushBeaten"); });
    auto& w = r.watches["fight"];
    expectWon("MushBoom", w, mushOf(w), {"Attack", "Special"});
}

// A player who walks a few steps in and presses nothing more: the mushroom, risen, comes at the
// hero and its volleys end him.
TEST(PlayTestFights, MushBoomIdle) {
    Scenario s = sporeHollow(4800);
    s.keyDown(260, SDLK_RIGHT).keyUp(350, SDLK_RIGHT);
    auto r = fight(s, 30, nullptr, gameOver);
    auto& w = r.watches["fight"];
    expectIdleLoss("the mushroom", w, mushOf(w), " beaten");
}

// The duel against Vadid in the colosseum, by the sword: he opens with his leap and its shock
// wave, lines up and charges or leaps again, and flees after each wound; his life spent, he yields
// and the duel is won. His dodge answers a blow outside his windows after a charge or a landing.
TEST(PlayTestFights, VadidDuel) {
    auto r = fight(colosseum(3000), 10, steerVadid, [] { return flagSet("vadidBeaten"); });
    auto& w = r.watches["fight"];
    expectWon("VadidDuel", w, vadidOf(w), {"leap", "charge", "dodge", "flee"});
}

// A player who walks into the arena, reads the announcement and presses nothing more: Vadid's
// charges and leaps end the hero and the game is over.
TEST(PlayTestFights, VadidDuelIdle) {
    auto r = fight(colosseum(3900), 10, [] {
        if (!readWindow() && !enterArena()) letGo();
    }, gameOver);
    auto& w = r.watches["fight"];
    expectIdleLoss("Vadid", w, vadidOf(w), " beaten");
}

// The guards' captain, a fighting guard: he chases the hero and swings his sword, again and
// again, until the hero's sword brings him down.
TEST(PlayTestFights, GuardCaptain) {
    auto r = fight(guardsWing(2400), 10, steerCaptain, [] {
        auto* c = first<Captain>();
        return !c || c->life <= 0;
    });
    auto& w = r.watches["fight"];
    expectWon("GuardCaptain", w, captainOf(w), {"chase", "sword"});
}

// A player who steps up to the captain and presses nothing more: the captain's sword wears him
// down until a guard of the wing sees him and arrests him (the wing starts over, the hero back at
// the jail's start), or until he falls and the game is over.
TEST(PlayTestFights, GuardCaptainIdle) {
    Scenario s = guardsWing(900);
    s.keyDown(20, SDLK_DOWN).keyUp(32, SDLK_DOWN);
    auto r = fight(s, 10, nullptr, [] {
        auto* h = heroOf();
        return gameOver() || (h && h->sprite->x < 100);
    });
    auto& w = r.watches["fight"];
    ASSERT_FALSE(w.empty()) << r.text();
    auto f = captainOf(w);
    int dead = firstWith(w, "hero 0 "), over = firstWith(w, " over"), arrested = -1;
    for (size_t i = size_t(std::max(f.arrived, 0)); i < w.size() && arrested < 0; i++) {
        int x = 999;
        if (std::sscanf(w[i].c_str(), "hero %*d at %d", &x) == 1 && x < 100) arrested = int(i);
    }
    std::printf("idle at the captain: the fight from %d, the hero dead at %d, game over at %d, arrested at %d, he lost %d life, "
                "moves %s\n",
                f.arrived, dead, over, arrested, f.hurt, movesText(f.moves).c_str());
    ASSERT_GE(f.arrived, 0) << w.back();
    EXPECT_TRUE(arrested > f.arrived || (dead > f.arrived && over >= dead)) << w.back();
    EXPECT_GT(f.hurt, 0);
    EXPECT_EQ(firstWith(w, " down"), -1) << w.back();
}

// The dark doubles in their arena, by the sword: they run at the hero and strike, and one of them
// sets off for the rotator, strikes it and the arena turns to its side-scrolling form, where they
// cannot be wounded; the hero's blow on the rotator turns it back. The fight needs that whole
// cycle before the last double falls.
TEST(PlayTestFights, DarkDouble) {
    auto r = fight(darkArena(6000), 10, steerDoubles, [] {
        return game() && game()->level && game()->state->currentLevel == rt::String("DarkArena") && doubles().empty();
    });
    auto& w = r.watches["fight"];
    expectWon("DarkDouble", w, doublesOf(w), {"run", "sword", "rotator", "turn", "back"});
}

// A player who comes into the arena and presses nothing more: the doubles' blows end the hero and
// the game is over.
TEST(PlayTestFights, DarkDoubleIdle) {
    auto r = fight(darkArena(1500), 10, nullptr, gameOver);
    auto& w = r.watches["fight"];
    expectIdleLoss("the doubles", w, doublesOf(w), " won");
}

}  // namespace fights_bosses_b_play_test

