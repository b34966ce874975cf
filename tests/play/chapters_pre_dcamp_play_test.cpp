// Play-tests of the story's first chapter steps, from the new game's yard to the demons' camp: each
// step's ready-made state is loaded through the title, and the player's keys do what the step asks
// (read the cutscene, take the sword, cross the forest's time pad, win the duel, run the sewers
// through their monsters, buy the bronze ...) until the game's record holds the next step's state.
// The hero walks by held arrow keys towards the places of each step, as a player steers; a window
// that holds him (a line, an item shown, a question, the name entry) is read by confirm presses.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ent/HeroApi.h"
#include "ent/MonsterSlot.h"
#include "ent/active/CheckPoint.h"
#include "ent/active/Pushables.h"
#include "ent/p/Hero.h"
#include "ent/p/Mob.h"
#include "ent/z/Hero.h"
#include "ent/z/Mob.h"
#include "game/CloudSave.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "rt/Enum.h"
#include "map/Level.h"
#include "play/actives_play.h"
#include "play/chapter_steps.h"
#include "play/fight_watch.h"
#include "play/harness.h"
#include "play/hud_panels.h"
#include "play/style_watch.h"
#include "play/walk_arrow.h"
#include "ui/Bar.h"
#include "ui/Dialog.h"
#include "ui/Intro.h"
#include "ui/SelectMenu.h"
#include "ui/Title.h"
#include "ui/UI.h"

namespace chapters_pre_dcamp {

using play::Scenario;

namespace {

// The keys the pilot holds, pushed as key events when they change.
play::HeldKeys held;

using Dir = play::HeldKeys::Dir;
using enum play::HeldKeys::Dir;

void holdDir(Dir d) { held.holdDir(d); }

void releaseAll() {
    holdDir(NONE);
    play::holdKey(held.act, false, SDLK_g);
    play::holdKey(held.attack, false, SDLK_f);
    play::holdKey(held.cancel, false, SDLK_BACKSPACE);
}

// A tap every eight frames: down on the first, up on the fourth.
void tap(bool& h, int32_t sym, int t) { play::holdKey(h, t % 8 < 3, sym); }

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
    play::holdKey(held.act, false, SDLK_g);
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
        play::holdKey(held.act, false, SDLK_g);
        Dir d = walk_arrow::towards(x - heroX(), y - heroY(), yFirst, 0.2);
        if (d == NONE) return true;
        holdDir(d);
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
        play::holdKey(held.act, false, SDLK_g);
        holdDir(game() && game()->hero ? d : NONE);
        return false;
    };
}

// Walks towards `d` through a door, keeping to the lane (y for a door east or west, x for one north
// or south) until `done`.
Leg walkThrough(Dir d, double lane, std::function<bool()> done) {
    return [d, lane, done](int t) {
        if (done()) return true;
        if (heroHeld()) {
            holdDir(NONE);
            tap(held.act, SDLK_g, t);
            return false;
        }
        play::holdKey(held.act, false, SDLK_g);
        Game* g = game();
        if (!g || !g->hero || !g->level) {
            holdDir(NONE);
            return false;
        }
        bool across = d == LEFT || d == RIGHT;
        double off = lane - (across ? heroY() : heroX());
        if (std::abs(off) > 0.3)
            holdDir(across ? (off < 0 ? UP : DOWN) : (off < 0 ? LEFT : RIGHT));
        else
            holdDir(d);
        return false;
    };
}

// Faces a direction (a short tap against what stands there) and presses the action key.
Leg pressTowards(Dir d) {
    return [d](int t) {
        holdDir(t < 4 ? d : NONE);
        play::holdKey(held.act, t >= 4 && t < 7, SDLK_g);
        calmFor = 0;
        return t >= 8;
    };
}

// The same, then reads until no window is left.
Leg actTowards(Dir d) {
    Leg press = pressTowards(d);
    return [press](int t) { return t <= 8 ? (press(t), false) : readWindows(t); };
}

bool levelIs(const char* level, int period);

// The present forest's time pad, from its east side along its row onto it, as a player walks on
// it: a blow on the way that knocks the hero off the row, or past the pad without its taking
// him, sends him back to its east side to walk on again.
Leg ontoTheTimePad() {
    auto onRow = std::make_shared<bool>(false);
    return [onRow](int t) {
        if (levelIs("Forest", 0)) return true;
        if (heroHeld()) {
            holdDir(NONE);
            tap(held.act, SDLK_g, t);
            return false;
        }
        play::holdKey(held.act, false, SDLK_g);
        if (!game() || !game()->hero || !inLevel("Forest")) {
            holdDir(NONE);
            return false;
        }
        if (*onRow && (std::abs(heroY() - 5.6) > 0.25 || heroX() < 18.6)) *onRow = false;
        if (!*onRow) {
            Dir d = walk_arrow::towards(20.5 - heroX(), 5.6 - heroY(), false, 0.15);
            *onRow = d == NONE;
            holdDir(d);
            return false;
        }
        holdDir(LEFT);
        return false;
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

// The intro slideshow that opens a new game's cutscene reads no key and runs over a minute by its
// own clock (PlayTestAdventure.NewGamePlaysTheIntroThenTheYardSceneAndWakesUpInTheHouse watches it
// whole): a case of the story beyond it closes it once it shows, and the cutscene goes on.
Leg pastTheIntro() {
    return [](int) {
        if (auto* i = style_watch::windowOf<ui::Intro>()) {
            i->dispose();
            return true;
        }
        return inLevel("FirstVillageInterior");
    };
}

bool levelFlag(const char* level, const char* flag) {
    Game* g = game();
    auto rec = g && g->state ? g->state->getLevel(rt::String(level)) : nullptr;
    return rec && rec->flags && rec->flags->has(rt::String(flag)) && rec->flags->get(rt::String(flag)).isTrue();
}

bool hasItem(const char* kind) {
    Game* g = game();
    if (!g || !g->state) return false;
    for (auto& e : g->state->inventory)
        if (e.kind == rt::String(kind) && e.qty > 0) return true;
    return false;
}

// The living top-down monster of that kind nearest to the hero, or none.
ent::z::Mob* zMob(const char* kind) {
    Game* g = game();
    if (!g) return nullptr;
    for (auto& e : g->entities)
        if (auto* m = dynamic_cast<ent::z::Mob*>(e.get()); m && !m->isRemoved() && m->kindKey() == rt::String(kind))
            return m;
    return nullptr;
}

// Fights `target` with the sword until `done`: walks up to it, faces it and strikes.
Leg fight(std::function<ent::Entity*()> target, std::function<bool()> done) {
    return [target, done](int t) {
        if (done()) return true;
        if (heroHeld()) {
            holdDir(NONE);
            play::holdKey(held.attack, false, SDLK_f);
            tap(held.act, SDLK_g, t);
            return false;
        }
        play::holdKey(held.act, false, SDLK_g);
        ent::Entity* m = target();
        if (!m || !game()->hero) {
            holdDir(NONE);
            play::holdKey(held.attack, false, SDLK_f);
            return false;
        }
        double dx = m->sprite->x - heroX(), dy = m->sprite->y - heroY();
        Dir toward = std::abs(dx) > std::abs(dy) ? (dx < 0 ? LEFT : RIGHT) : (dy < 0 ? UP : DOWN);
        if (std::hypot(dx, dy) > 1.1) {
            play::holdKey(held.attack, false, SDLK_f);
            holdDir(toward);
            return false;
        }
        // Close: a short step towards it to face it, then the sword.
        int p = t % 12;
        holdDir(p < 2 ? toward : NONE);
        play::holdKey(held.attack, p >= 4 && p < 7, SDLK_f);
        return false;
    };
}

bool levelIs(const char* level, int period) {
    return chapters::levelWatch() == std::string(level) + " " + std::to_string(period);
}

std::string heroWatch() {
    Game* g = game();
    if (!g || !g->hero || !g->level) return "-";
    char b[80];
    std::snprintf(b, sizeof b, "%.2f %.2f life %d%s", heroX(), heroY(), g->hero->life, heroHeld() ? " held" : "");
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
    // Once the next step's state is held (and stays so for a few frames), the player quits: the
    // case costs only the frames the step needs.
    for (int f = 5 + chapters::TURN; f < frames; f++)
        s.call(f, [next] {
            pilot();
            static int heldFor = 0;
            heldFor = chapters::shortOf(next).empty() ? heldFor + 1 : 0;
            if (heldFor == 10) {
                SDL_Event e{};
                e.type = SDL_QUIT;
                SDL_PushEvent(&e);
            }
        });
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
    ASSERT_FALSE(r.watches.at("level").empty()) << r.text();
    // The way the hero went, every 20 frames: leg, position.
    std::string trace;
    auto& hero = r.watches.at("hero");
    auto& leg = r.watches.at("leg");
    for (size_t f = 0; f < hero.size(); f += 20) trace += std::to_string(f) + ":" + leg[f] + "@" + hero[f] + " ";
    EXPECT_EQ(o.shortAtEnd, "") << "legs done: " << leg.back() << ", hero " << hero.back() << "\n"
                                << trace << "\n"
                                << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    EXPECT_NE(r.status, -1) << r.crash;
    EXPECT_GE(o.reached, 0);
    std::printf("next state reached at frame %d (at most %d); level %s\n", o.reached, frames, r.watches.at("level").back().c_str());
}

}  // namespace

// A new game's state: the yard of the workshop, where the opening cutscene plays by itself (the
// intro slideshow first, closed here); its lines read, the machine throws the hero into the house
// of the present.
TEST(PlayTestAdventureChapters, Pre) {
    const int frames = 800;
    auto o = playStep(Step::Pre, Step::Intro, frames,
                      {pastTheIntro(), readUntil([] { return levelIs("FirstVillageInterior", 1); })});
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
                      {walkTo(16.5, 7.6), actTowards(RIGHT), walkTo(14.5, 11.6),
                       walkUntil(DOWN, [] { return inLevel("FirstVillage"); })});
    expectReached(o, frames);
}

// The house's door waits for the sword: walked to straight from the bed and pushed against, it
// holds the hero and Deza calls him back; her sword and key taken, the same door leads out.
TEST(PlayTestAdventure, TheHouseDoorWaitsForTheSword) {
    const int frames = 1500;
    constexpr int PUSH = 90;  // frames the hero walks into the shut door
    auto o = playStep(Step::Start, Step::Village, frames,
                      {walkTo(14.5, 11.6), walkUntil(DOWN, [] { return route.t >= PUSH; }),
                       walkTo(14.5, 7.6, true), walkTo(16.5, 7.6), actTowards(RIGHT), walkTo(14.5, 11.6),
                       walkUntil(DOWN, [] { return inLevel("FirstVillage"); })},
                      [](Scenario& s) {
                          s.watch("sword", [] { return std::string(hasItem("Sword") ? "sword" : "-"); });
                      });
    expectReached(o, frames);
    auto& level = o.report.watches["level"];
    auto& sword = o.report.watches["sword"];
    for (size_t f = 0; f < level.size(); f++)
        if (level[f] == "FirstVillage 1") {
            EXPECT_EQ(sword[f], "sword") << "in the village without the sword at frame " << f;
            break;
        }
    // Deza's call held the hero at the door before he had the sword.
    auto& hero = o.report.watches["hero"];
    bool called = false;
    for (size_t f = 0; f < hero.size() && !called; f++)
        called = sword[f] == "-" && level[f] == "FirstVillageInterior 1" && hero[f].find("held") != std::string::npos &&
                 hero[f].rfind("14.", 0) == 0;
    EXPECT_TRUE(called) << "no call at the door";
}

namespace {

// The text of the speech box open now, or "".
std::string dialogText() {
    if (Game* g = game(); g && g->ui)
        for (auto& w : g->ui->windows)
            if (auto* d = dynamic_cast<ui::Dialog*>(w.get())) return d->text.utf8();
    return "";
}

// The character of that kind in the level: "x y", or "gone".
std::string characterAt(const char* kind) {
    if (Game* g = game(); g && g->level)
        for (auto& e : g->entities)
            if (e->isKind(ent::EntityKind::ENpc) && e->kind.name == rt::String(kind) && !e->isRemoved()) {
                char b[48];
                std::snprintf(b, sizeof b, "%.2f %.2f", e->sprite->x, e->sprite->y);
                return b;
            }
    return "gone";
}

}  // namespace

// Deza's sword and key taken, she is spoken to again: "Shall we go to the village?" answered yes,
// "Then follow me, the door is south.", and she leads the way: round her table and across the room
// to the door south, out through it ahead of the hero, who follows her out into the village.
TEST(PlayTestAdventure, DezaLeadsTheWayToTheDoorSouth) {
    const int frames = 1500;
    constexpr size_t LEADS = 2;  // the leg of the second talk, through her walk out
    auto o = playStep(Step::Start, Step::Village, frames,
                      {walkTo(16.5, 7.6), actTowards(RIGHT), actTowards(RIGHT), walkTo(14.5, 11.6),
                       walkUntil(DOWN, [] { return inLevel("FirstVillage"); })},
                      [](Scenario& s) {
                          s.watch("deza", [] { return inLevel("FirstVillageInterior") ? characterAt("Deza") : std::string("-"); });
                          s.watch("text", dialogText);
                      });
    expectReached(o, frames);
    auto& deza = o.report.watches["deza"];
    auto& leg = o.report.watches["leg"];
    auto& text = o.report.watches["text"];
    bool said = false, byTheDoor = false, gone = false;
    std::string start, trace;
    for (size_t f = 0; f < deza.size(); f++) {
        if (leg[f] != std::to_string(LEADS)) continue;
        said = said || text[f] == "Then follow me, the door is south.";
        double x = 0, y = 0;
        if (std::sscanf(deza[f].c_str(), "%lf %lf", &x, &y) == 2) {
            if (start.empty()) start = deza[f];
            // Her feet in the doorway's cell, below the room's last row.
            byTheDoor = byTheDoor || (std::abs(x - 14.5) < 0.3 && y > 12.2);
            if (f % 20 == 0) trace += deza[f] + "; ";
        }
        gone = gone || (byTheDoor && deza[f] == "gone");
    }
    EXPECT_TRUE(said) << "no \"follow me\"";
    EXPECT_TRUE(byTheDoor) << "she did not walk to the door: from " << start << ": " << trace;
    EXPECT_TRUE(gone) << "she did not go out ahead of the hero";
}

namespace {

// The rift before the demons' camp, at the end of the world map's path south from the camp.
constexpr double RIFT_X = 17.5;

// One story state brought to the rift: walked there from where its step stands (the past forest
// north to the world map, the ghost forest north to it), or placed at the camp beside it (a state
// whose step stands far off the map: the rift's answer is what is tested, not the way back).
struct RiftCase {
    Step step;
    bool opens;
    std::vector<Leg> way;  // empty: placed at the camp
};

// On the world map, from where the hero came in: down a row off the road (a traveller stands on
// it), east to the path's column and down it onto the rift.
std::vector<Leg> toTheRift(double fromX) {
    return {walkTo(fromX, 9.9), walkTo(RIFT_X, 9.9),
            walkUntil(DOWN, [] { return !dialogText().empty() || !inLevel("WorldMap"); })};
}

}  // namespace

// The rift before the demons' camp opens when the story has reached it. Every step of the way from
// the past forest to the capital is brought to the rift by keys: the hero with Deza at the first
// level, walked north out of the past forest onto the world map and down to the rift, as a new
// player goes within a minute; then the pass, the jail, the arena, the sewers and the capital,
// placed at the camp: each time the rift says it is shut ("The tear is shut ...") and the hero
// stays on the map. From the ghost forest, the one way beyond the capital's north gate, the hero
// walks out north onto the map and down to the rift, which throws him into the Foreland of the
// futur. Each state is loaded by the title's "Load game", one after another in one run.
TEST(PlayTestAdventure, TheRiftStaysShutUntilTheStoryHasComeThroughTheCapital) {
    static const std::vector<RiftCase> cases = {
        {Step::Forest2, false,
         [] {
             std::vector<Leg> w = {walkTo(11.0, 5.9), walkThrough(UP, 11.0, [] { return inLevel("WorldMap"); })};
             for (auto& l : toTheRift(2.5)) w.push_back(l);
             return w;
         }()},
        {Step::MPass, false, {}},
        {Step::Jail, false, {}},
        {Step::Col, false, {}},
        {Step::Sewers, false, {}},
        {Step::Capital, false, {}},
        {Step::Ghost, true,
         [] {
             std::vector<Leg> w = {walkTo(10.5, 9.6), walkThrough(UP, 10.5, [] { return inLevel("WorldMap"); })};
             for (auto& l : toTheRift(6.5)) w.push_back(l);
             return w;
         }()},
    };
    constexpr int HOLD = 60;  // frames the hero stays after the rift's answer, on the map or beyond
    const int frames = 5000;
    Scenario s;
    s.frames(frames).screen(480, 270).watch("level", chapters::levelWatch).watch("hero", heroWatch);
    s.watch("text", dialogText);
    // The case played now, and how far: "<case> load", "<case> walk" or "<case> answered".
    static size_t at;
    static int phase, since;
    enum { LOADING, WALKING, ANSWERED, DONE };
    s.watch("case", [] {
        static const char* names[] = {"load", "walk", "answered", "done"};
        return std::to_string(at) + " " + names[phase];
    });
    s.call(4, [] {
        at = 0;
        phase = LOADING;
        since = 0;
    });
    for (int f = 5; f < frames; f++)
        s.call(f, [] {
            if (phase == DONE) {
                // The quit a frame after the last case's watches.
                if (++since == 2) {
                    SDL_Event e{};
                    e.type = SDL_QUIT;
                    SDL_PushEvent(&e);
                }
                return;
            }
            const RiftCase& c = cases[at];
            since++;
            if (phase == LOADING) {
                if (since == 1) {
                    Step step = c.step;
                    bool placed = c.way.empty();
                    chapters::writeChapter(step, [placed](State& st) {
                        if (!placed) return;
                        st.currentLevel = rt::String("WorldMap");
                        st.currentTime = 0;
                        st.startAnchor = rt::String("demonCamp");
                        st.heroX = -1;
                    });
                    CloudSave::reset();
                    ui::Title::quickStart.reset();
                    Game::gotoTitle(true);
                } else if (since == 1 + chapters::LOAD) {
                    rt::Ref<State> st = CloudSave::load(0);
                    st->saveIndex = 0;
                    ui::Title::current->startGame(st);
                } else if (since > 1 + chapters::LOAD && game() && game()->level && game()->hero && !heroHeld()) {
                    route = Route();
                    route.legs = c.way.empty() ? std::vector<Leg>{walkUntil(DOWN, [] {
                                                     return !dialogText().empty() || !inLevel("WorldMap");
                                                 })}
                                               : c.way;
                    phase = WALKING;
                    since = 0;
                }
                return;
            }
            if (phase == WALKING) {
                pilot();
                if (route.at >= route.legs.size()) phase = ANSWERED, since = 0;
                else if (since > 1500) phase = ANSWERED, since = 0;  // lost on the way: the checks say so
                return;
            }
            // The answer read, then a moment where it leaves him (beyond the rift, once there).
            static int tapAt = 0;
            if (heroHeld()) {
                since = 0;
                play::holdKey(held.act, tapAt++ % 8 < 3, SDLK_g);
                return;
            }
            play::holdKey(held.act, false, SDLK_g);
            if (since < HOLD || (c.opens && !inLevel("Foreland") && since < 10 * HOLD)) return;
            releaseAll();
            if (at + 1 < cases.size()) {
                at++;
                phase = LOADING;
                since = 0;
            } else {
                phase = DONE;
                since = 0;
            }
        });
    auto r = play::run(s);
    auto& cs = r.watches["case"];
    auto& level = r.watches["level"];
    auto& text = r.watches["text"];
    auto& hero = r.watches["hero"];
    ASSERT_FALSE(cs.empty()) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    for (size_t i = 0; i < cases.size(); i++) {
        const RiftCase& c = cases[i];
        SCOPED_TRACE(rt::toValue(c.step).toString().utf8());
        std::string answer, end, trace;
        bool onMap = false;
        for (size_t f = 0; f < cs.size(); f++) {
            if (cs[f].rfind(std::to_string(i) + " ", 0) != 0) continue;
            if (cs[f].find(" load") != std::string::npos) continue;
            onMap = onMap || level[f] == "WorldMap 0";
            if (answer.empty() && !text[f].empty() && level[f] == "WorldMap 0") answer = text[f];
            end = level[f];
            if (f % 30 == 0) trace += level[f] + "@" + hero[f] + " ";
        }
        EXPECT_TRUE(onMap) << "never on the world map: " << trace;
        if (c.opens) {
            EXPECT_EQ(answer, "The air tears open... it pulls me in!") << trace;
            EXPECT_EQ(end, "Foreland 2") << trace;
        } else {
            EXPECT_EQ(answer.rfind("The tear is shut.", 0), 0u) << answer << "\n" << trace;
            EXPECT_EQ(end, "WorldMap 0") << "thrown through the rift: " << trace;
        }
        std::printf("%s: \"%s\", then %s\n", rt::toValue(c.step).toString().utf8().c_str(), answer.c_str(), end.c_str());
    }
    EXPECT_EQ(cs.back(), std::to_string(cases.size() - 1) + " done") << "the run ended at " << cs.back();
}

// The village: the old stone of the square leant on from below until it slides up, then east along
// the road to the forest.
TEST(PlayTestAdventureChapters, Village) {
    const int frames = 900;
    auto pushed = [] {
        auto* t = dynamic_cast<ent::active::PushingTomb*>(playactives::find("stone"));
        return t && t->pushed;
    };
    auto o = playStep(Step::Village, Step::Forest, frames,
                      {walkTo(14.5, 4.6), walkUntil(UP, pushed), walkTo(17.5, 5.9, true),
                       walkUntil(RIGHT, [] { return inLevel("Forest"); })},
                      [pushed](Scenario& s) { s.watch("stone", [pushed] { return std::string(pushed() ? "pushed" : "still"); }); });
    expectReached(o, frames);
    EXPECT_EQ(o.report.watches["stone"][5 + chapters::TURN], "still");
    auto& st = o.report.watches["stone"];
    EXPECT_NE(std::find(st.begin(), st.end(), "pushed"), st.end()) << "the stone did not move";
}

// The forest of the present: the plate in the glade opens the grid, and the hero's line names the
// way on, the time machine's pad behind it. Walked past half on it, along the road's lower side to
// its end, the pad does nothing; stood on fully, it throws the hero into the past, where Deza comes
// to by the road, hears his name and joins him, and the checkpoint by the road teaches saving.
TEST(PlayTestAdventureChapters, Forest) {
    const int frames = 2400;
    constexpr size_t HALF_ON = 5, ONTO_PAD = 8;  // the legs that pass half on the pad and walk onto it
    auto o = playStep(Step::Forest, Step::Forest2, frames,
                      {walkTo(10.5, 6.9), walkTo(10.5, 8.9), readUntil([] { return true; }), walkTo(16.5, 6.4, true),
                       walkUntil(UP, [] { return heroY() <= 6.2; }), walkUntil(RIGHT, [] { return heroX() >= 20.3; }),
                       readUntil([] { return route.t >= 30; }), walkTo(20.5, 5.6),
                       walkUntil(LEFT, [] { return levelIs("Forest", 0); }), readUntil([] { return !heroHeld(); }),
                       walkTo(7.5, 6.9), walkTo(5.5, 6.9), walkTo(5.5, 5.6), actTowards(UP),
                       readUntil([] { return chapters::shortOf(Step::Forest2).empty(); })},
                      [](Scenario& s) {
                          s.watch("text", [] {
                              if (Game* g = game(); g && g->ui)
                                  for (auto& w : g->ui->windows)
                                      if (auto* d = dynamic_cast<ui::Dialog*>(w.get())) return d->text.utf8();
                              return std::string();
                          });
                      });
    expectReached(o, frames);
    auto& level = o.report.watches["level"];
    auto& leg = o.report.watches["leg"];
    auto& hero = o.report.watches["hero"];
    auto& text = o.report.watches["text"];
    // The line the plate brings as the hero steps on it names the pad.
    std::string line;
    for (size_t f = 0; f < text.size() && line.empty(); f++)
        if (leg[f] == "1") line = text[f];
    EXPECT_NE(line.find("pad"), std::string::npos) << "the plate's line: " << line;
    // Half on the pad, in passing along the road's lower side (about half of his feet's box on the
    // pad's), nothing happened; the pad took him once he walked fully onto it.
    double passedOn = -1;
    for (size_t f = 0; f < hero.size(); f++) {
        double x = 0, y = 0;
        if (leg[f] == std::to_string(HALF_ON) && std::sscanf(hero[f].c_str(), "%lf %lf", &x, &y) == 2 && std::abs(x - 19.5) < 0.2)
            passedOn = std::clamp((5.9 - (y - 0.6)) / 0.6, 0.0, 1.0);
    }
    EXPECT_GE(passedOn, 0.4) << "did not pass half on the pad";
    EXPECT_LE(passedOn, 0.85) << "did not pass half on the pad";
    size_t past = std::find(level.begin(), level.end(), "Forest 0") - level.begin();
    ASSERT_LT(past, level.size());
    EXPECT_EQ(leg[past], std::to_string(ONTO_PAD)) << hero[past];
}

// The past forest with Deza: the two of them move the trunk on the east road, which goes on to the
// mountain pass.
TEST(PlayTestAdventureChapters, Forest2) {
    const int frames = 1000;
    auto o = playStep(Step::Forest2, Step::MPass, frames,
                      {walkThrough(RIGHT, 6.4, [] { return inLevel("MountainPass"); })});
    expectReached(o, frames);
}

// The same way on as a new player takes it, at the first level (30 life, as the story's route
// leaves a player who fought little): the trunk pushed with Deza, east into the mountain pass with
// the arrow held until the road's crystal takes him, where he stands a few seconds pressing
// nothing, as one does on arriving. A death there (reached at once, not fought), "Continue" chosen
// by the keys, and again nothing pressed where the game brings him back; then he walks the road
// north to the jail. Both times he has his moment before a blow, he lives, and his figure never
// goes under the HUD's panels.
TEST(PlayTestAdventure, ANewPlayerArrivesInThePassWithAMomentToActAndWalksOn) {
    constexpr int IDLE = 360;  // frames the player looks before pressing anything (6 s)
    constexpr size_t LOOK = 1, DEATH = 2, LOOK_AGAIN = 3;  // the legs
    const int frames = 3000;
    Scenario s;
    s.frames(frames).screen(1280, 720).watch("level", chapters::levelWatch).watch("hero", heroWatch);
    s.watch("leg", [] { return std::to_string(route.at); });
    s.watch("hud", [] { return inLevel("MountainPass") ? hud_panels::heroMeets() : std::string("-"); });
    chapters::loadThroughTitle(s, 5, [] {
        chapters::writeChapter(Step::Forest2, [](State& st) {
            st.level = State::get(Step::Forest)->level;
            st.life = st.level->life;
        });
    });
    // The pass's crystal, lit once the hero has touched it.
    auto onCrystal = [] {
        auto* c = inLevel("MountainPass") ? dynamic_cast<ent::active::CheckPoint*>(playactives::find("check1")) : nullptr;
        return c && c->isActive();
    };
    s.call(5 + chapters::TURN - 1, [onCrystal] {
        route = Route();
        // A blow may throw him back west into the forest: then he walks in again.
        static Leg east, north, road;
        east = walkThrough(RIGHT, 6.4, onCrystal);
        road = walkTo(13, 5.9);
        north = walkThrough(UP, 13, [] { return inLevel("Jail"); });
        auto look = [](int t) {
            releaseAll();
            return t >= IDLE;
        };
        route.legs = {east, look,
                      [](int t) {
                          static bool menuSeen = false;
                          Game* g = game();
                          if (t == 0) {
                              // Dead as a last blow leaves him, at once: the death is not what is tested.
                              menuSeen = false;
                              auto* h = dynamic_cast<ent::z::Hero*>(g->hero.get());
                              h->life = 0;
                              h->set_state(ent::z::HeroState(ent::z::HeroState::Dead));
                          }
                          bool menu = fight_watch::gameOverShown();
                          menuSeen = menuSeen || menu;
                          holdDir(NONE);
                          if (menu) tap(held.act, SDLK_g, t);
                          else play::holdKey(held.act, false, SDLK_g);
                          return menuSeen && !menu && inLevel("MountainPass") && g->logic && !g->logic->died &&
                                 g->hero->life > 0 && !heroHeld();
                      },
                      look,
                      [](int t) {
                          static bool onRoad = false;
                          if (t == 0) onRoad = false;
                          if (inLevel("Forest")) onRoad = false, east(t);
                          else if (!onRoad) onRoad = road(t);
                          else north(t);
                          return inLevel("Jail");
                      }};
        frameNow = 5 + chapters::TURN - 1;
    });
    for (int f = 5 + chapters::TURN; f < frames; f++)
        s.call(f, [] {
            pilot();
            static int inJail = 0;
            if (inLevel("Jail") && ++inJail == 5) {
                SDL_Event e{};
                e.type = SDL_QUIT;
                SDL_PushEvent(&e);
            }
        });
    auto r = play::run(s);
    auto& level = r.watches["level"];
    auto& hero = r.watches["hero"];
    auto& hud = r.watches["hud"];
    auto& leg = r.watches["leg"];
    ASSERT_FALSE(level.empty()) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    std::string trace;
    for (size_t f = 0; f < hero.size(); f += 20) trace += std::to_string(f) + ":" + leg[f] + "@" + hero[f] + " ";
    auto lifeAt = [&](size_t f) {
        auto p = hero[f].find("life ");
        return p == std::string::npos ? 1000 : std::stoi(hero[f].substr(p + 5));
    };
    // Each look: where it began, and the frames until the first blow (-1: none).
    auto look = [&](size_t which, double& x, double& y) {
        size_t from = std::find(leg.begin(), leg.end(), std::to_string(which)) - leg.begin();
        if (from >= leg.size()) return -2;
        std::sscanf(hero[from].c_str(), "%lf %lf", &x, &y);
        for (size_t f = from; f < leg.size() && leg[f] == std::to_string(which); f++)
            if (lifeAt(f) < lifeAt(from)) return int(f - from);
        return -1;
    };
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int hurt = look(LOOK, x0, y0), hurtAgain = look(LOOK_AGAIN, x1, y1);
    ASSERT_NE(hurt, -2) << "never reached the crystal\n" << trace;
    ASSERT_NE(hurtAgain, -2) << "never back after the death\n" << trace;
    EXPECT_EQ(hurt, -1) << "hurt " << hurt << " frames after he arrived on the crystal at " << x0 << " " << y0 << "\n" << trace;
    EXPECT_EQ(hurtAgain, -1) << "hurt " << hurtAgain << " frames after \"Continue\" at " << x1 << " " << y1 << "\n" << trace;
    // Brought back where the crystal took him.
    EXPECT_LT(std::hypot(x1 - x0, y1 - y0), 1.0) << x0 << " " << y0 << " then " << x1 << " " << y1;
    int lowest = 1000, under = 0;
    for (size_t f = 0; f < hero.size(); f++) {
        if (level[f] != "MountainPass 0") continue;
        if (leg[f] != std::to_string(DEATH)) lowest = std::min(lowest, lifeAt(f));
        if (hud[f] != "-" && !hud[f].empty() && under++ == 0)
            ADD_FAILURE() << "under the HUD at frame " << f << ":" << hud[f] << " " << hero[f];
    }
    std::printf("on the crystal at %.2f %.2f, back at %.2f %.2f; lowest life in the pass %d; %d frames under the HUD\n",
                x0, y0, x1, y1, lowest, under);
    EXPECT_GT(lowest, 0) << trace;
    EXPECT_EQ(level.back(), "Jail 0") << trace;
}


namespace {

// A new game's way by keys, from the title's menu to the mountain pass: the yard and the house,
// the village's stone, the present forest's plate and time pad, the past forest's trunk met alone
// and pushed with Deza.
std::vector<Leg> fromNewGameToThePass() {
    auto pushed = [] {
        auto* t = dynamic_cast<ent::active::PushingTomb*>(playactives::find("stone"));
        return t && t->pushed;
    };
    return {// The yard and the house.
                  pastTheIntro(), readUntil([] { return levelIs("FirstVillageInterior", 1); }),
                  readUntil([] { return !heroHeld() && calmFor >= 20; }),
                  walkTo(16.5, 7.6), actTowards(RIGHT), walkTo(14.5, 11.6),
                  walkUntil(DOWN, [] { return inLevel("FirstVillage"); }),
                  // The village: round Lina to the old stone, leant on from below, then east.
                  walkTo(9.5, 4.6), walkTo(14.5, 4.6), walkUntil(UP, pushed), walkTo(17.5, 5.9, true),
                  walkUntil(RIGHT, [] { return inLevel("Forest"); }),
                  // The present forest: the plate, then onto the pad from its east side.
                  walkTo(10.5, 6.9), walkTo(10.5, 8.9), readUntil([] { return true; }), walkTo(16.5, 6.4, true),
                  ontoTheTimePad(), readUntil([] { return !heroHeld(); }),
                  // The past forest: west along the road past the trunk's spot to Deza.
                  walkTo(7.5, 6.9), walkTo(5.5, 6.9), walkTo(5.5, 5.6), actTowards(UP),
                  readUntil([] { return !heroHeld() && calmFor >= 20; }),
                  // Back east with her, through the trunk's spot to the pass.
                  walkThrough(RIGHT, 6.4, [] { return inLevel("MountainPass"); })};
}

constexpr int MENU = 660;  // the title's logos, the game logo and the flash are over by then

// From a fresh profile's title: "New game", the empty first slot and the first mode chosen by
// confirm presses, then `legs` flown from MENU + 40; the player quits 5 frames after `end` first
// holds.
play::Report playFromNewGame(Scenario& s, int frames, std::vector<Leg> legs, std::function<bool()> end) {
    s.throughTitle().screen(480, 270).frames(frames).watch("level", chapters::levelWatch).watch("hero", heroWatch);
    s.watch("leg", [] { return std::to_string(route.at); });
    for (int f : {MENU + 5, MENU + 15, MENU + 25}) s.keyDown(f, SDLK_RETURN).keyUp(f + 2, SDLK_RETURN);
    s.call(MENU + 40, [legs] {
        route = Route();
        route.legs = legs;
        frameNow = MENU + 40;
    });
    auto ended = std::make_shared<int>(0);
    for (int f = MENU + 41; f < frames; f++)
        s.call(f, [end, ended] {
            pilot();
            if (end() && ++*ended == 5) {
                SDL_Event e{};
                e.type = SDL_QUIT;
                SDL_PushEvent(&e);
            }
        });
    return play::run(s);
}

}  // namespace

// The story's first chapters by keys alone, as a player first meets the game on a fresh profile:
// the title's logos, "New game", the empty first slot and the first mode; the yard's cutscene
// read (its intro slideshow closed once it shows); woken in the house, Deza's sword and key taken; out of the door into the first village,
// its old stone leant on and east to the forest; the plate in the glade, the time pad into the
// past, where the first step west from the pad meets the fallen trunk before Deza has joined ("Too
// heavy for one"); Deza woken by the road and her lines read; then back east, where the two of
// them push the trunk, and on into the mountain pass. Nothing is placed: the keys steer the hero
// from what the screen shows (his position).
TEST(PlayTestAdventure, TheStoryByKeysFromNewGameToTheMountainPass) {
    const int frames = MENU + 6000;
    Scenario s;
    s.watch("short", [] { return chapters::shortOf(Step::Village); });
    s.watch("shortPass", [] { return chapters::shortOf(Step::MPass); });
    s.watch("text", [] {
        if (Game* g = game(); g && g->ui)
            for (auto& w : g->ui->windows)
                if (auto* d = dynamic_cast<ui::Dialog*>(w.get())) return d->text.utf8();
        return std::string();
    });
    // In the pass, the player quits.
    auto r = playFromNewGame(s, frames, fromNewGameToThePass(), [] { return inLevel("MountainPass"); });
    auto& level = r.watches["level"];
    ASSERT_FALSE(level.empty()) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    EXPECT_NE(r.status, -1) << r.crash;
    auto first = [&level](const std::string& want) {
        return int(std::find(level.begin(), level.end(), want) - level.begin());
    };
    int yard = first("MagiMachines 3"), house = first("FirstVillageInterior 1"), village = first("FirstVillage 1"),
        forest = first("Forest 1"), past = first("Forest 0"), pass = first("MountainPass 0");
    std::printf("yard at frame %d, house %d, village %d, forest %d, past forest %d, pass %d\n", yard, house, village,
                forest, past, pass);
    std::string trace;
    auto& hero = r.watches["hero"];
    auto& leg = r.watches["leg"];
    for (size_t f = 0; f < hero.size(); f += 40) trace += std::to_string(f) + ":" + leg[f] + "@" + hero[f] + " ";
    EXPECT_LT(yard, house);
    EXPECT_LT(house, village);
    EXPECT_LT(village, forest);
    EXPECT_LT(forest, past);
    // In the village with Deza's gifts and her name, as the chapter "Village" holds them.
    ASSERT_LT(village, int(level.size())) << trace;
    EXPECT_EQ(r.watches["short"][size_t(village)], "");
    // The trunk, met alone on the way west, then pushed with Deza.
    auto& text = r.watches["text"];
    int alone = int(std::find(text.begin(), text.end(), "Too heavy for one.") - text.begin());
    int push = int(std::find(text.begin(), text.end(), "One, two... push!") - text.begin());
    EXPECT_LT(alone, int(text.size())) << "the trunk was not met alone";
    EXPECT_LT(push, int(text.size())) << "the trunk was not pushed\n" << trace;
    EXPECT_LT(alone, push);
    ASSERT_LT(pass, int(level.size())) << "never in the pass: legs done " << leg.back() << ", hero " << hero.back()
                                       << "\n" << trace;
    EXPECT_EQ(r.watches["shortPass"][size_t(pass)], "");
}

// Arrived in the mountain pass beside its door back to the forest, as the story brings him there, a
// player stands looking round with no key pressed. A rat of the pass, brought to his east side
// at once, against him (the pass's creatures keep to its middle and east: on their own they come
// later), bites him again and again, each bite knocking him west towards the door, but no
// knock-back carries him through it: he is hurt and, 10 s on, is still in the pass.
TEST(PlayTestAdventure, NoBlowCarriesAnIdleArrivalThroughTheDoorBeside) {
    constexpr int IDLE = 600;
    const int frames = 5 + chapters::TURN + IDLE;
    const std::string pass = "MountainPass 0";
    Scenario s;
    s.frames(frames).screen(480, 270).watch("level", chapters::levelWatch).watch("hero", heroWatch);
    chapters::loadThroughTitle(s, 5, [] { chapters::writeChapter(Step::MPass); });
    s.call(5 + chapters::TURN, [] {
        for (auto& e : std::vector<rt::Ref<ent::Entity>>(game()->entities))
            if (auto* slot = dynamic_cast<ent::MonsterSlot*>(e.get())) slot->wakeup(false);
    });
    s.call(5 + chapters::TURN + 2, [] {
        if (auto* rat = zMob("ZRat")) {
            rat->sprite->set_x(heroX() + 0.4);
            rat->sprite->set_y(heroY());
        }
    });
    auto r = play::run(s);
    auto& level = r.watches["level"];
    auto& hero = r.watches["hero"];
    ASSERT_EQ(level.size(), size_t(frames)) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    int arrived = int(std::find(level.begin(), level.end(), pass) - level.begin());
    ASSERT_LT(arrived, frames) << level.back();
    auto lifeAt = [&](size_t f) {
        auto p = hero[f].find("life ");
        return p == std::string::npos ? -1 : std::stoi(hero[f].substr(p + 5));
    };
    int hurts = 0, left = -1;
    for (size_t f = size_t(arrived) + 1; f < level.size() && left < 0; f++) {
        if (level[f] != pass) left = int(f);
        else if (lifeAt(f) >= 0 && lifeAt(f) < lifeAt(f - 1)) hurts++;
    }
    std::string trace;
    for (size_t f = size_t(arrived); f < hero.size(); f += 60) trace += std::to_string(f) + ":" + level[f] + "@" + hero[f] + " ";
    std::printf("arrived at frame %d; hurt %d times; %s\n", arrived, hurts, left < 0 ? "never left" : "left");
    EXPECT_EQ(left, -1) << "carried out to " << (left < 0 ? "" : level[size_t(left)]) << " at frame " << left << "\n" << trace;
    EXPECT_GE(hurts, 1) << "never struck: nothing was knocked back\n" << trace;
}

namespace {

// The mountain pass's road north in steps: a creeper's blast or a mole's blow knocks the hero
// aside, and each step walks him back onto the road.
std::vector<Leg> throughThePass() {
    return {walkTo(12.5, 5.9), walkTo(12.5, 3.5), walkTo(12.5, 1.5), walkUntil(UP, [] { return inLevel("Jail"); })};
}

// The jail: the lever in the cell's corner, the crate on the way, the door east.
std::vector<Leg> outOfTheJail() {
    return {walkTo(4.5, 2.6),  actTowards(UP),         walkTo(4.5, 5.6),
            walkTo(10.5, 5.6), walkTo(10.5, 3.6),      actTowards(UP),
            walkTo(12.5, 5.6, true), walkThrough(RIGHT, 5.6, [] { return inLevel("Colosseum"); })};
}

// The arena: the gambler's bet, a push at the shut east door, the duel with Vadid, then the door
// east to the sewers.
std::vector<Leg> throughTheArena() {
    return {walkTo(4.5, 3.7),
            actTowards(UP),
            walkTo(16.5, 6.9, true),
            walkUntil(RIGHT, [] { return route.t >= 60; }),
            walkTo(9.5, 9.6, true),
            fight([] { return static_cast<ent::Entity*>(zMob("ZVadid")); },
                  [] { return levelFlag("Colosseum", "vadidBeaten"); }),
            walkTo(16.5, 6.9, true),
            walkThrough(RIGHT, 6.9, [] { return inLevel("Sewers"); })};
}

}  // namespace

// The mountain pass: north along the path to the jail.
TEST(PlayTestAdventureChapters, MPass) {
    const int frames = 900;
    auto o = playStep(Step::MPass, Step::Jail, frames, throughThePass());
    expectReached(o, frames);
}

// The jail: the lever in the corner of the cell lifts the bars, the crate hides the hero on his
// way, and he leaves it by the door east to the arena.
TEST(PlayTestAdventureChapters, Jail) {
    const int frames = 1000;
    auto o = playStep(Step::Jail, Step::Col, frames, outOfTheJail(),
                      [](Scenario& s) {
                          s.watch("bars", [] { return std::string(levelFlag("Jail", "barsOpen") ? "open" : "shut"); });
                          s.watch("box", [] {
                              Game* g = game();
                              bool box = g && g->state && g->state->heroFlags &&
                                         (*g->state->heroFlags & (1 << int(EntityFlag::FBox)));
                              return std::string(box ? "box" : "-");
                          });
                      });
    expectReached(o, frames);
    auto& box = o.report.watches["box"];
    EXPECT_NE(std::find(box.begin(), box.end(), "box"), box.end()) << "the crate was not used";
    EXPECT_EQ(box.back(), "-");
    EXPECT_EQ(o.report.watches["bars"].back(), "open");
}

// The arena: the gambler's bet taken first ("Shall I bet on you?", yes), which is on the duel: it
// opens nothing, and the east door stays shut to a hero who walks into it. Stepping into the
// arena's middle starts the duel (the crowd learns the challenger's name), and Vadid's life shows
// from then on, not before; the hero's sword wounds Vadid, who, a step before the east door, names
// himself, tells that the guards took Deza to the capital (she leaves the party), and opens the
// door down to the sewers; the gambler pays the bet's 20 gold once the duel is won.
TEST(PlayTestAdventureChapters, Col) {
    const int frames = 3000;
    constexpr size_t AT_DOOR = 3, FIGHT = 5;  // the legs that push at the shut door and fight
    auto o = playStep(Step::Col, Step::Sewers, frames, throughTheArena(),
                      [](Scenario& s) {
                          s.watch("vadid", [] {
                              auto* v = zMob("ZVadid");
                              if (!v) return std::string("-");
                              char b[80];
                              std::snprintf(b, sizeof b, "%.2f %.2f life %d", v->sprite->x, v->sprite->y, v->life);
                              return std::string(b);
                          });
                          s.watch("bet", [] {
                              Game* g = game();
                              if (!g || !g->state || !inLevel("Colosseum")) return std::string("-");
                              bool deza = false;
                              for (auto& m : g->state->team) deza = deza || m.k == rt::String("Deza");
                              bool bar = g->ui && g->ui->bossBar && g->ui->bossBar->visible && g->ui->bossBar->parent;
                              return std::string(levelFlag("Colosseum", "bet") ? "bet" : "-") + " gold " +
                                     std::to_string(g->gold()) + (deza ? " deza" : "") + (bar ? " bar" : "") +
                                     (levelFlag("Colosseum", "fightAnnounced") ? " duel" : "") +
                                     (levelFlag("Colosseum", "vadidNamed") ? " named" : "");
                          });
                      });
    expectReached(o, frames);
    auto& bet = o.report.watches["bet"];
    auto& leg = o.report.watches["leg"];
    auto& level = o.report.watches["level"];
    // The bet taken, nothing paid yet; the east door shut while the hero pushes at it.
    std::string atDoor;
    for (size_t f = 0; f < leg.size(); f++)
        if (leg[f] == std::to_string(AT_DOOR)) {
            atDoor = bet[f];
            EXPECT_EQ(level[f], "Colosseum 0") << "through the door before the duel, at frame " << f;
        }
    EXPECT_EQ(atDoor, "bet gold 200 deza") << "before the duel";
    // Vadid's life shows only once the duel has begun (as the hero steps into the arena's middle),
    // and Deza is in the party until its end.
    bool barSeen = false;
    int barEarly = -1, dezaGone = -1;
    for (size_t f = 0; f < bet.size(); f++) {
        bool duel = bet[f].find(" duel") != std::string::npos;
        if (bet[f].find(" bar") != std::string::npos) {
            if (!duel && barEarly < 0) barEarly = int(f);
            barSeen = barSeen || leg[f] == std::to_string(FIGHT);
        }
        if (bet[f].find(" named") == std::string::npos && bet[f] != "-" && bet[f].find(" deza") == std::string::npos &&
            dezaGone < 0)
            dezaGone = int(f);
    }
    EXPECT_EQ(barEarly, -1) << "the boss bar shows before the duel (leg " << leg[size_t(std::max(barEarly, 0))] << ")";
    EXPECT_EQ(dezaGone, -1) << "Deza gone before the duel's end";
    EXPECT_TRUE(barSeen) << "no boss bar during the duel";
    // Once the duel is won, Deza gone and the bet paid: 20 gold more than when Vadid was named
    // (the duel's blows may have brought drops of their own before).
    int named = -1, last = -1;
    for (size_t f = 0; f < bet.size(); f++)
        if (bet[f] != "-") {
            if (named < 0 && bet[f].find(" named") != std::string::npos) named = int(f);
            last = int(f);
        }
    ASSERT_GE(named, 0) << "Vadid never named himself";
    auto goldAt = [&](int f) { return std::atoi(bet[size_t(f)].c_str() + bet[size_t(f)].find("gold ") + 5); };
    EXPECT_EQ(bet[size_t(last)].find(" deza"), std::string::npos) << bet[size_t(last)];
    EXPECT_EQ(goldAt(last) - goldAt(named), 20) << bet[size_t(named)] << " then " << bet[size_t(last)];
    std::printf("at the door before the duel: %s; when Vadid was named: %s; leaving: %s\n", atDoor.c_str(),
                bet[size_t(named)].c_str(), bet[size_t(last)].c_str());
}

namespace {

ent::p::Hero* platformHero() {
    Game* g = game();
    return g ? dynamic_cast<ent::p::Hero*>(g->hero.get()) : nullptr;
}

int platformMobs() {
    Game* g = game();
    int n = 0;
    if (g)
        for (auto& e : g->entities)
            if (auto* m = dynamic_cast<ent::p::Mob*>(e.get()); m && !m->isRemoved() && m->life > 0) n++;
    return n;
}

// One frame through the sewers: right along the low tunnel, a held jump before the lava pit and
// another over the pikes, the sword for a monster within reach, strokes across the pool, and the
// lines by the capital's door read.
int jumpHeld = 0;
int waitBudget = 300;
bool throughTheSewers(int t) {
    if (inLevel("Capital")) return true;
    auto* h = platformHero();
    if (!h || !inLevel("Sewers")) {
        releaseAll();
        return false;
    }
    if (heroHeld()) {
        holdDir(NONE);
        play::holdKey(held.attack, false, SDLK_f);
        tap(held.act, SDLK_g, t);
        return false;
    }
    double x = h->sprite->x, y = h->sprite->y;
    using S = ent::p::HeroState;
    bool jump = false, strike = false;
    Dir d = RIGHT;
    // A monster ahead within reach: face it and strike; one a little further ahead (a bat under the
    // roof) is waited for, a while.
    for (auto& e : game()->entities) {
        auto* m = dynamic_cast<ent::p::Mob*>(e.get());
        if (!m || m->isRemoved() || m->life <= 0) continue;
        double dx = m->sprite->x - x, dy = m->sprite->y - y;
        if (std::abs(dx) < 2.2 && dy > -3 && dy < 1.5) {
            d = (t / 6) % 2 == 0 ? (dx < 0 ? LEFT : RIGHT) : NONE;
            strike = (t / 6) % 2 == 1;
            break;
        }
        if (dx > 0 && dx < 5 && dy > -6 && dy < 1.5 && waitBudget > 0 && !h->underwater) {
            waitBudget--;
            d = NONE;
        }
    }
    if (jumpHeld > 0) {
        jump = --jumpHeld > 0;
        d = RIGHT;
    } else if (h->state.kind == S::Stand && ((x > 9.6 && x < 11.5) || (x > 17.6 && x < 19.2)) && y > 17) {
        jumpHeld = 14;
        jump = true;
        d = RIGHT;
    }
    if (h->underwater) jump = true, d = RIGHT;  // strokes keep the hero at the surface
    holdDir(d);
    play::holdKey(held.act, jump, SDLK_g);
    play::holdKey(held.attack, strike && !jump, SDLK_f);
    return false;
}

}  // namespace

// The sewers, a platform level: from the arena's door the hero jumps the lava pit and the pikes,
// fights the slime, the rat and the bat of the low tunnel (two of them at least fall to his sword)
// and swims the pool; by the
// capital's door Deza and Vadid wait with the gravity gem, and the door leads up into the capital.
TEST(PlayTestAdventureChapters, Sewers) {
    const int frames = 1800;
    auto o = playStep(Step::Sewers, Step::Capital, frames, {throughTheSewers}, [](Scenario& s) {
        s.watch("mobs", [] { return inLevel("Sewers") ? std::to_string(platformMobs()) : std::string("-"); });
    });
    expectReached(o, frames);
    auto& mobs = o.report.watches["mobs"];
    int most = 0, least = 99;
    for (auto& m : mobs)
        if (m != "-") most = std::max(most, std::stoi(m)), least = std::min(least, std::stoi(m));
    std::printf("monsters in the sewers: %d, at the least %d\n", most, least);
    EXPECT_EQ(most, 3);
    EXPECT_LE(least, most - 2) << "fewer than two monsters killed";
}

namespace {

// The capital: the townsman's badge, then the north gate.
std::vector<Leg> throughTheCapital() {
    return {walkTo(7.5, 10.6, true), actTowards(UP), walkTo(10.9, 4.6),
            walkThrough(UP, 10.9, [] { return inLevel("GhostForest"); })};
}

// The haunted forest, north to the world map.
std::vector<Leg> throughTheGhostForest() {
    return {walkTo(10.5, 9.6), walkThrough(UP, 10.5, [] { return inLevel("WorldMap"); })};
}

}  // namespace

// The capital: the townsman gives the badge a guard lost, which opens the north gate to the haunted
// forest.
TEST(PlayTestAdventureChapters, Capital) {
    const int frames = 1300;
    auto o = playStep(Step::Capital, Step::Ghost, frames, throughTheCapital());
    expectReached(o, frames);
}

// The haunted forest: its whisper heard on the way, north to the world map.
TEST(PlayTestAdventureChapters, Ghost) {
    const int frames = 800;
    auto o = playStep(Step::Ghost, Step::DCamp, frames, throughTheGhostForest());
    expectReached(o, frames);
}

// The story from New game through the capital to the rift in one run, by keys alone, in the order
// the story gives: the new game's way to the mountain pass, then the pass, the jail, the arena's
// bet and duel, the sewers, the capital's badge and north gate and the ghost forest, each level's
// way played as its chapter step's case plays it, but from what the player made of the one before
// (his level, his life, his gold), not from a ready-made state; then down the world map to the
// rift, which, the story having come that way, throws him into the Foreland of the futur. On
// arrival in each level up to the ghost forest the game's record comes to hold what that step's
// ready-made state holds (the steps beyond buy the bronze with gold a played run need not have).
TEST(PlayTestAdventure, TheStoryByKeysFromNewGameThroughTheCapitalToTheRift) {
    const int frames = MENU + 16000;
    struct Arrival {
        const char* level;
        std::optional<Step> step;  // the step whose state the record holds there
    };
    static const Arrival arrivals[] = {{"MountainPass", Step::MPass}, {"Jail", Step::Jail},
                                       {"Colosseum", Step::Col},      {"Sewers", Step::Sewers},
                                       {"Capital", Step::Capital},    {"GhostForest", Step::Ghost},
                                       {"WorldMap", {}},              {"Foreland", {}}};
    Scenario s;
    // For each level of the way, whether the record holds what its step's ready-made state holds
    // ("held"), looked at every 5 frames while the hero is there.
    static bool heldIn[std::size(arrivals)];
    std::fill(std::begin(heldIn), std::end(heldIn), false);
    for (size_t i = 0; i < std::size(arrivals); i++)
        s.watch(std::string("held ") + arrivals[i].level, [i] {
            const Arrival& a = arrivals[i];
            if (!heldIn[i] && inLevel(a.level) && frameNow % 5 == 0)
                heldIn[i] = !a.step || chapters::shortOf(*a.step).empty();
            return std::string(heldIn[i] ? "held" : "-");
        });
    s.watch("vadid", [] {
        auto* v = zMob("ZVadid");
        return v ? std::to_string(v->life) : std::string("-");
    });
    std::vector<Leg> legs = fromNewGameToThePass();
    for (auto& more : {throughThePass(), outOfTheJail(), throughTheArena()}) legs.insert(legs.end(), more.begin(), more.end());
    legs.push_back([](int) { return jumpHeld = 0, waitBudget = 300, true; });
    legs.push_back(throughTheSewers);
    for (auto& more : {throughTheCapital(), throughTheGhostForest(), toTheRift(6.5)})
        legs.insert(legs.end(), more.begin(), more.end());
    legs.push_back(readUntil([] { return inLevel("Foreland"); }));
    auto r = playFromNewGame(s, frames, legs, [] { return heldIn[std::size(arrivals) - 1]; });
    auto& level = r.watches["level"];
    ASSERT_FALSE(level.empty()) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    EXPECT_NE(r.status, -1) << r.crash;
    std::string trace;
    auto& hero = r.watches["hero"];
    auto& leg = r.watches["leg"];
    auto& vadid = r.watches["vadid"];
    for (size_t f = 0; f < hero.size(); f += 60)
        trace += std::to_string(f) + ":" + leg[f] + "@" + level[f] + " " + hero[f] + " V" + vadid[f] + "\n";
    int last = -1;
    for (auto& a : arrivals) {
        int at = -1;
        for (size_t f = 0; f < level.size() && at < 0; f++)
            if (level[f].rfind(std::string(a.level) + " ", 0) == 0) at = int(f);
        auto& held = r.watches[std::string("held ") + a.level];
        int heldAt = int(std::find(held.begin(), held.end(), "held") - held.begin());
        if (a.step)
            std::printf("%s from frame %d, its step's state held from %d\n", a.level, at, heldAt);
        else
            std::printf("%s from frame %d\n", a.level, at);
        ASSERT_GE(at, 0) << "never in " << a.level << ": legs done " << leg.back() << "\n" << trace;
        EXPECT_GT(at, last) << a.level << " out of the story's order";
        EXPECT_LT(heldAt, int(held.size())) << a.level << ": the record lacks what its step holds";
        last = at;
    }
}

// Before the demons' camp: the smith's bronze sword and armour bought (the sword, then down to the
// armour), and the camp's rift throws the hero into the Foreland of the futur.
TEST(PlayTestAdventureChapters, DCamp) {
    const int frames = 2000;
    Leg shop = [](int t) {
        bool sword = hasItem("BronzeSword"), armour = hasItem("BronzeArmor");
        ui::SelectMenu* list = nullptr;
        if (Game* g = game(); g && g->ui)
            for (auto& w : g->ui->windows)
                if (auto* l = dynamic_cast<ui::SelectMenu*>(w.get())) list = l;
        if (!heroHeld()) return sword && armour && t > 30;
        if (sword && armour) {
            play::holdKey(held.act, false, SDLK_g);
            tap(held.cancel, SDLK_BACKSPACE, t);
        } else if (sword && list && list->choices.size() == 3 && list->curChoice == 0) {  // the wares, on the sword
            play::holdKey(held.act, false, SDLK_g);
            play::holdKey(held.down, t % 8 < 3, SDLK_DOWN);
        } else {
            play::holdKey(held.down, false, SDLK_DOWN);
            tap(held.act, SDLK_g, t);
        }
        return false;
    };
    auto o = playStep(Step::DCamp, Step::Futur, frames,
                      {pressTowards(LEFT), shop, walkUntil(DOWN, [] { return levelIs("Foreland", 2); })},
                      [](Scenario& s) {
                          s.watch("menu", [] {
                              std::string out;
                              if (Game* g = game(); g && g->ui)
                                  for (auto& w : g->ui->windows)
                                      if (auto* l = dynamic_cast<ui::SelectMenu*>(w.get()))
                                          out += std::to_string(l->curChoice) + "/" + std::to_string(l->choices.size()) + " ";
                              return out;
                          });
                      });
    expectReached(o, frames);
}

}  // namespace chapters_pre_dcamp
