// Play-tests of the story's first chapter steps, from the new game's yard to the demons' camp: each
// step's ready-made state is loaded through the title, and the player's keys do what the step asks
// (read the cutscene, take the sword, cross the forest's time pad, win the duel, run the sewers
// through their monsters, buy the bronze ...) until the game's record holds the next step's state.
// The hero walks by held arrow keys towards the places of each step, as a player steers; a window
// that holds him (a line, an item shown, a question, the name entry) is read by confirm presses.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ent/HeroApi.h"
#include "ent/p/Hero.h"
#include "ent/p/Mob.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "map/Level.h"
#include "play/chapter_steps.h"
#include "play/harness.h"
#include "ui/SelectMenu.h"
#include "ui/UI.h"

namespace chapters_pre_dcamp {

using play::Scenario;

namespace {

// The keys the pilot holds, pushed as key events when they change.
struct HeldKeys {
    bool left = false, right = false, up = false, down = false, act = false, attack = false, cancel = false;
};
HeldKeys held;

void setKey(bool& h, bool want, int32_t sym) {
    if (h == want) return;
    h = want;
    SDL_Event e{};
    e.type = want ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = want ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    SDL_PushEvent(&e);
}

enum Dir { NONE, LEFT, RIGHT, UP, DOWN };

void holdDir(Dir d) {
    setKey(held.left, d == LEFT, SDLK_LEFT);
    setKey(held.right, d == RIGHT, SDLK_RIGHT);
    setKey(held.up, d == UP, SDLK_UP);
    setKey(held.down, d == DOWN, SDLK_DOWN);
}

void releaseAll() {
    holdDir(NONE);
    setKey(held.act, false, SDLK_g);
    setKey(held.attack, false, SDLK_f);
    setKey(held.cancel, false, SDLK_BACKSPACE);
}

// A tap every eight frames: down on the first, up on the fourth.
void tap(bool& h, int32_t sym, int t) { setKey(h, t % 8 < 3, sym); }

Game* game() { return Game::inst.get(); }

bool inLevel(const char* id) {
    Game* g = game();
    return g && g->level && g->hero && g->level->id() == rt::String(id);
}

// A window holds the hero: a line, a question, an item shown, the name entry, a shop.
bool heroHeld() {
    Game* g = game();
    return g && g->heroApi && g->heroApi->isLocked();
}

double heroX() { return game()->hero->sprite->x; }
double heroY() { return game()->hero->sprite->y; }

// One leg of a route: called each frame with the frames since it began; true once done.
using Leg = std::function<bool(int)>;

struct Route {
    std::vector<Leg> legs;
    size_t at = 0;
    int t = 0;
    std::vector<int> doneAt;  // frame each leg ended
};
Route route;
int frameNow = 0;

void pilot() {
    frameNow++;
    if (route.at >= route.legs.size()) {
        releaseAll();
        return;
    }
    if (route.legs[route.at](route.t++)) {
        releaseAll();
        route.at++;
        route.t = 0;
        route.doneAt.push_back(frameNow);
    }
}

// Reads whatever window holds the hero; true once none has held him for `calm` frames.
int calmFor = 0;
bool readWindows(int t, int calm = 20) {
    holdDir(NONE);
    if (heroHeld()) {
        calmFor = 0;
        tap(held.act, SDLK_g, t);
        return false;
    }
    setKey(held.act, false, SDLK_g);
    return ++calmFor >= calm;
}

// Walks to (x, y) in cells, along x first, then y; windows on the way are read.
Leg walkTo(double x, double y, bool yFirst = false) {
    return [x, y, yFirst](int t) {
        Game* g = game();
        if (!g || !g->hero || !g->level) return false;
        if (heroHeld()) {
            holdDir(NONE);
            tap(held.act, SDLK_g, t);
            return false;
        }
        setKey(held.act, false, SDLK_g);
        double dx = x - heroX(), dy = y - heroY();
        bool xDone = std::abs(dx) < 0.2, yDone = std::abs(dy) < 0.2;
        if (xDone && yDone) return true;
        bool doX = yFirst ? yDone : !xDone;
        holdDir(doX ? (dx < 0 ? LEFT : RIGHT) : (dy < 0 ? UP : DOWN));
        return false;
    };
}

// Holds a direction until `done` (windows on the way are read).
Leg walkUntil(Dir d, std::function<bool()> done) {
    return [d, done](int t) {
        if (done()) return true;
        if (heroHeld()) {
            holdDir(NONE);
            tap(held.act, SDLK_g, t);
            return false;
        }
        setKey(held.act, false, SDLK_g);
        holdDir(game() && game()->hero ? d : NONE);
        return false;
    };
}

// Faces a direction (a short tap against what stands there), presses the action key, then reads
// until no window is left.
Leg actTowards(Dir d) {
    return [d](int t) {
        if (t < 4) {
            holdDir(d);
            return false;
        }
        if (t < 8) {
            holdDir(NONE);
            setKey(held.act, t < 7, SDLK_g);
            calmFor = 0;
            return false;
        }
        return readWindows(t);
    };
}

// Reads windows until `done`.
Leg readUntil(std::function<bool()> done) {
    return [done](int t) {
        if (done()) return true;
        readWindows(t);
        return false;
    };
}

bool levelIs(const char* level, int period) {
    return chapters::levelWatch() == std::string(level) + " " + std::to_string(period);
}

std::string heroWatch() {
    Game* g = game();
    if (!g || !g->hero || !g->level) return "-";
    char b[64];
    std::snprintf(b, sizeof b, "%.2f %.2f%s", heroX(), heroY(), heroHeld() ? " held" : "");
    return b;
}

struct Outcome {
    play::Report report;
    std::string shortAtEnd;
    int reached = -1;  // first frame the next step's state was held
};

// Loads `step` through the title, flies `legs` from the level's first frame, and compares the
// record with `next` every frame.
Outcome playStep(Step step, Step next, int frames, std::vector<Leg> legs, std::function<void(Scenario&)> more = {}) {
    Scenario s;
    s.frames(frames).screen(480, 270).watch("level", chapters::levelWatch).watch("hero", heroWatch);
    s.watch("short", [next] { return chapters::shortOf(next); });
    s.watch("leg", [] { return std::to_string(route.at); });
    chapters::loadThroughTitle(s, 5, [step] { chapters::writeChapter(step); });
    s.call(5 + chapters::TURN - 1, [legs] {
        route = Route();
        route.legs = legs;
        frameNow = 5 + chapters::TURN - 1;
    });
    for (int f = 5 + chapters::TURN; f < frames; f++) s.call(f, pilot);
    if (more) more(s);
    Outcome o;
    o.report = play::run(s);
    auto& sh = o.report.watches["short"];
    if (!sh.empty()) o.shortAtEnd = sh.back();
    for (size_t f = 0; f < sh.size() && o.reached < 0; f++)
        if (sh[f].empty()) o.reached = int(f);
    return o;
}

// The case's account: where each leg ended and when the next state was reached.
void expectReached(const Outcome& o, int frames) {
    auto& r = o.report;
    ASSERT_EQ(r.watches.at("level").size(), size_t(frames)) << r.text();
    EXPECT_EQ(o.shortAtEnd, "") << "legs done: " << r.watches.at("leg").back() << ", hero "
                                << r.watches.at("hero").back() << "\n"
                                << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    EXPECT_NE(r.status, -1) << r.crash;
    std::printf("next state reached at frame %d of %d; level %s\n", o.reached, frames, r.watches.at("level").back().c_str());
}

}  // namespace

// A new game's state: the yard of the workshop, where the opening cutscene plays by itself; its
// lines read, the machine throws the hero into the house of the present.
TEST(PlayTestAdventureChapters, Pre) {
    const int frames = 700;
    auto o = playStep(Step::Pre, Step::Intro, frames, {readUntil([] { return levelIs("FirstVillageInterior", 1); })});
    expectReached(o, frames);
}

// Woken in the house: Deza's lines on the bed, read.
TEST(PlayTestAdventureChapters, Intro) {
    const int frames = 500;
    auto o = playStep(Step::Intro, Step::Start, frames, {readUntil([] { return chapters::shortOf(Step::Start).empty(); })});
    expectReached(o, frames);
}

// Deza by the table gives the sword and the key of the village gate and says her name; out by the
// door south to the village.
TEST(PlayTestAdventureChapters, Start) {
    const int frames = 1300;
    auto o = playStep(Step::Start, Step::Village, frames,
                      {walkTo(7.5, 3.6), actTowards(RIGHT), walkTo(5.5, 7.6),
                       walkUntil(DOWN, [] { return inLevel("FirstVillage"); })});
    expectReached(o, frames);
}

// The village: east along the road to the forest.
TEST(PlayTestAdventureChapters, Village) {
    const int frames = 500;
    auto o = playStep(Step::Village, Step::Forest, frames,
                      {walkTo(10.5, 5.9, true), walkUntil(RIGHT, [] { return inLevel("Forest"); })});
    expectReached(o, frames);
}

// The forest of the present: the plate in the glade opens the grid, the time machine's pad throws
// the hero into the past, where Deza comes to by the road, hears his name and joins him, and the
// checkpoint by the road teaches saving.
TEST(PlayTestAdventureChapters, Forest) {
    const int frames = 2200;
    auto o = playStep(Step::Forest, Step::Forest2, frames,
                      {walkTo(10.5, 6.9), walkTo(10.5, 8.9), readUntil([] { return true; }), walkTo(16.5, 6.9, true),
                       walkTo(18.5, 5.85, true), walkUntil(RIGHT, [] { return levelIs("Forest", 0); }),
                       readUntil([] { return !heroHeld(); }), walkTo(7.5, 6.9), walkTo(5.5, 6.9), walkTo(5.5, 5.6),
                       actTowards(UP), readUntil([] { return chapters::shortOf(Step::Forest2).empty(); })});
    expectReached(o, frames);
}

// The past forest with Deza: the two of them move the trunk on the east road, which goes on to the
// mountain pass.
TEST(PlayTestAdventureChapters, Forest2) {
    const int frames = 700;
    auto o = playStep(Step::Forest2, Step::MPass, frames,
                      {walkTo(3.5, 6.9, true), walkUntil(RIGHT, [] { return inLevel("MountainPass"); })});
    expectReached(o, frames);
}

}  // namespace chapters_pre_dcamp
