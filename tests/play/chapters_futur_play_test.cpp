// Play-tests of the story's futur chapters, one step to the next: each step's ready-made state is
// loaded through the title, the player does by keys what the step's level asks, and the game's
// record must then hold what the next step's ready-made state gives (`chapters::shortOf`).
//   Futur     the Foreland: the prophet's potion, then the stairs down to the Catacombs;
//   Catacombs the seal at the back of the vault gives Vadid its power; the world map's ship;
//             the capital's gate on the west road;
//   FCapital  Smug's man sells the belt and the boots, the girl's deal gives the library's key,
//             the library's door;
//   Library   the prophet tells his name and sends the hero to the wind valley;
//   WClimb    the 3D climb to the sky road, where the flight begins;
//   Shoot     the flight: the waves and the boss, then the pyramid;
//   SF        the versus match with the prophet, his welcome, the time stone and the boat to the
//             magi's island.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ent/Entity.h"
#include "ent/HeroApi.h"
#include "ent/s/Hero.h"
#include "ent/s/Mob.h"
#include "ent/sf/Fighter.h"
#include "ent/sf/Hero.h"
#include "ent/sf/Prophet.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "logic/StreetFighter.h"
#include "map/Level.h"
#include "play/chapter_steps.h"
#include "play/harness.h"
#include "ui/Banners.h"
#include "ui/Dialog.h"
#include "ui/LevelUp.h"
#include "ui/MenuKit.h"
#include "ui/SelectMenu.h"
#include "ui/UI.h"

namespace chapters_futur_play_test {

using play::Scenario;

namespace {

constexpr int BASE = 5;
constexpr int PLAY = BASE + chapters::TURN;  // the level shown, the player's keys may start

Scenario& press(Scenario& s, int frame, int32_t sym) { return s.keyDown(frame, sym).keyUp(frame + 2, sym); }
Scenario& hold(Scenario& s, int from, int to, int32_t sym) { return s.keyDown(from, sym).keyUp(to, sym); }
// Confirm pressed every `every` frames: talks, and reads the lines said (a press shows a page
// whole, the next closes it).
Scenario& confirms(Scenario& s, int from, int to, int every = 12) {
    for (int f = from; f < to; f += every) press(s, f, SDLK_g);
    return s;
}

// A key's event pushed from inside a frame, for the cases whose player decides from what the
// frame shows.
// A player who reacts to what the frame shows: keys held and let go by name, a press at most every
// eighth frame for the windows (the menus ignore presses during their cool-down).
struct Reactive {
    std::map<int32_t, bool> held;
    int lastPress = -100;
    void want(int32_t sym, bool down) {
        if (held[sym] == down) return;
        held[sym] = down;
        play::pushKey(down, sym);
    }
    void releaseAll() {
        for (auto& [sym, down] : held)
            if (down) play::pushKey(false, sym), down = false;
    }
    bool tap(int frame, int32_t sym) {
        if (frame - lastPress < 8) return false;
        lastPress = frame;
        if (held[sym]) play::pushKey(false, sym);
        play::pushKey(true, sym);
        held[sym] = true;
        return true;
    }
    // Lets go of a tapped key on the next frame.
    void settle(int frame) {
        if (frame - lastPress == 2)
            for (int32_t sym : {SDLK_RETURN, SDLK_BACKSPACE, SDLK_UP, SDLK_DOWN, SDLK_g}) want(sym, false);
    }
};

// The top window that waits for the player: the strip of an item got goes by itself, and the
// hero walks while it shows.
ui::Window* topWindow() {
    Game* g = Game::inst.get();
    if (!g || !g->ui) return nullptr;
    for (size_t i = g->ui->windows.size(); i-- > 0;)
        if (!dynamic_cast<ui::Achieve*>(g->ui->windows[i].get())) return g->ui->windows[i].get();
    return nullptr;
}

rt::String itemName(const char* id) { return ui::kit::member(Data::itemRow(rt::String(id)), "name").toString(); }

bool holds(const char* item) { return Game::inst && Game::inst->logic && Game::inst->logic->hasItem(rt::String(item)); }

// The windows of a talk or a shop answered as a player does: a dialog read on, a question said
// yes to, and in a shop's list the first of `items` not yet held bought, then the shop left.
// False when no window is open.
bool answerWindows(Reactive& p, int frame, const std::vector<const char*>& items) {
    ui::Window* w = topWindow();
    if (!w) return false;
    if (dynamic_cast<ui::Dialog*>(w) || dynamic_cast<ui::Announce*>(w)) {
        p.tap(frame, SDLK_RETURN);
        return true;
    }
    auto* m = dynamic_cast<ui::SelectMenu*>(w);
    if (!m) return true;  // a pop-up that goes by itself
    if (m->coolDown > 0) return true;
    int wanted = -1, back = -1;
    for (size_t i = 0; i < m->choices.size(); i++) {
        if (m->choices[i].isCancel) back = int(i);
        for (const char* it : items)
            if (wanted < 0 && !holds(it) && m->choices[i].text == itemName(it)) wanted = int(i);
    }
    bool buyList = false;
    for (auto& c : m->choices)
        for (const char* it : items) buyList = buyList || c.text == itemName(it);
    bool allHeld = true;
    for (const char* it : items) allHeld = allHeld && holds(it);
    // Everything bought: back out of the list, and out of the shop.
    if (buyList && wanted < 0) wanted = back;
    if (!buyList) wanted = allHeld && back >= 0 ? back : 0;
    if (m->curChoice < wanted) p.tap(frame, SDLK_DOWN);
    else if (m->curChoice > wanted) p.tap(frame, SDLK_UP);
    else p.tap(frame, SDLK_RETURN);
    return true;
}

// The hero's place, for the reports of failed runs.
std::string heroWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->hero || !g->hero->sprite || !g->level) return "-";
    char b[120];
    std::snprintf(b, sizeof b, "%s %.2f %.2f %.2f%s%s", g->level->id().utf8().c_str(), g->hero->sprite->x, g->hero->sprite->y,
                  g->hero->sprite->get_z(), g->heroApi && g->heroApi->isLocked() ? " locked" : "",
                  g->logic && !g->logic->event.isNull() ? " event" : "");
    return b;
}

// A case's run: the chapter loaded through the title, the watches of the next step's record, the
// level and the hero; it ends a few frames after the record holds the next step's state.
Scenario chapterRun(Step step, Step next, int frames) {
    Scenario s;
    s.frames(frames).screen(480, 270).watch("short", [next] { return chapters::shortOf(next); });
    s.watch("level", chapters::levelWatch).watch("hero", heroWatch);
    chapters::loadThroughTitle(s, BASE, [step] { chapters::writeChapter(step); });
    chapters::endOnceReached(s, next, PLAY, frames);
    return s;
}

// The first frame whose watch reads `value` (-1: none).
int firstAt(const std::vector<std::string>& w, const std::string& value) {
    for (size_t f = 0; f < w.size(); f++)
        if (w[f] == value) return int(f);
    return -1;
}

// Whether the run reached the next step's record and level, with no error; the run ends once the
// next step's record is held.
void expectReached(const play::Report& r, const char* level) {
    ASSERT_TRUE(r.watches.count("short") && r.watches.count("hero")) << r.text();
    auto& shortW = r.watches.at("short");
    ASSERT_FALSE(shortW.empty()) << r.text();
    EXPECT_EQ(shortW.back(), "") << r.watches.at("hero").back();
    if (shortW.back() != "")
        for (size_t f = 0; f < shortW.size(); f += 20)
            std::printf("%zu: %s | %s\n", f, r.watches.at("hero")[f].c_str(), shortW[f].c_str());
    EXPECT_EQ(r.watches.at("level").back(), level);
    EXPECT_TRUE(r.errors.empty()) << r.text();
    std::printf("reached %s at frame %d, ended at frame %d\n", level, firstAt(shortW, ""), r.framesRun);
}

}  // namespace

// The Foreland of the futur, from its west anchor (13, 4): down past the statue to the prophet by
// the pond (18, 10), who gives a green potion; then round him and down the ramp of the stairs at
// the meadow's west edge (13, 10), which lead into the Catacombs.
TEST(PlayTestAdventureChapters, Futur) {
    const int frames = PLAY + 780;
    Scenario s = chapterRun(Step::Futur, Step::Catacombs, frames);
    int t = PLAY;
    hold(s, t, t + 60, SDLK_RIGHT);
    hold(s, t + 62, t + 140, SDLK_DOWN);
    hold(s, t + 142, t + 146, SDLK_LEFT);
    confirms(s, t + 150, t + 330);
    // The potion's pop-up goes by itself; then west below the pit, and up into the stairs.
    hold(s, t + 620, t + 655, SDLK_LEFT);
    hold(s, t + 657, t + 668, SDLK_UP);
    hold(s, t + 670, t + 740, SDLK_LEFT);
    auto r = play::run(s);
    expectReached(r, "Catacombs 2");
}

// The Catacombs: up the aisle between the pillars to the seal at the back of the vault, where
// Vadid takes its power (his power rises to 1) and hears the north bridge's rock split; out on the
// world map, the smugglers' ship is seen from the west road, whose gate leads into the capital.
TEST(PlayTestAdventureChapters, Catacombs) {
    const int frames = PLAY + 880;
    Scenario s = chapterRun(Step::Catacombs, Step::FCapital, frames);
    int t = PLAY;
    hold(s, t, t + 120, SDLK_UP);
    confirms(s, t + 125, t + 600);
    hold(s, t + 620, t + 860, SDLK_RIGHT);
    confirms(s, t + 660, t + 760, 20);
    auto r = play::run(s);
    expectReached(r, "Capital 2");
}

// The capital of the futur: Smug's man (7, 10) sells the belt and the boots (each equipped as it
// comes), the girl (13, 10) makes her deal and lends the library's key, and the library's door in
// the square's west wall (0, 6) opens to it.
TEST(PlayTestAdventureChapters, FCapital) {
    const int frames = PLAY + 1760;
    Scenario s = chapterRun(Step::FCapital, Step::Library, frames);
    // The player: west to Smug's man and a talk; his shop; east to the girl and a talk; north,
    // then west along the square to the door.
    struct Walk {
        Reactive keys;
        int phase = 0, since = 0;
    };
    auto p = std::make_shared<Walk>();
    for (int f = PLAY; f < frames; f++)
        s.call(f, [p, f] {
            Game* g = Game::inst.get();
            if (!g || !g->hero || !g->level || g->level->id() != rt::String("Capital")) return p->keys.releaseAll();
            Reactive& k = p->keys;
            k.settle(f);
            double x = g->hero->sprite->x, y = g->hero->sprite->y;
            switch (p->phase) {
                case 0:  // to Smug's man, who stands west of the gate
                    k.want(SDLK_LEFT, x > 8.6);
                    if (x <= 8.6 && k.tap(f, SDLK_g)) p->phase = 1, p->since = f;
                    break;
                case 1:  // his talk and shop
                    if (!answerWindows(k, f, {"SmugBelt", "SmugBoots"}) && f - p->since > 30 && holds("SmugBoots"))
                        p->phase = 2;
                    break;
                case 2:  // to the girl by the tower
                    k.want(SDLK_RIGHT, x < 12.3);
                    if (x >= 12.3 && k.tap(f, SDLK_g)) p->phase = 3, p->since = f;
                    break;
                case 3:  // her deal
                    if (!answerWindows(k, f, {}) && f - p->since > 30 && holds("LibKey")) p->phase = 4;
                    break;
                case 4:  // north to the row of the door, then west to it (the square's greeting read)
                    if (answerWindows(k, f, {})) {
                        k.want(SDLK_UP, false), k.want(SDLK_LEFT, false);
                        break;
                    }
                    k.want(SDLK_UP, y > 7.2);
                    k.want(SDLK_LEFT, y <= 7.2);
                    break;
            }
        });
    auto r = play::run(s);
    expectReached(r, "Library 2");
}

// The library: up the aisle between the shelves to the prophet (8, 2), who tells his name and
// sends the hero up the wind valley.
TEST(PlayTestAdventureChapters, Library) {
    const int frames = PLAY + 320;
    Scenario s = chapterRun(Step::Library, Step::WClimb, frames);
    int t = PLAY;
    hold(s, t, t + 90, SDLK_UP);
    confirms(s, t + 95, frames - 2);  // the last press released inside the run
    auto r = play::run(s);
    expectReached(r, "WindvalleyClimb 2");
}

// The wind valley's climb in 3D: east over the first step, the ledge, the pit and the steps, to
// the sky road at the east end (77, 18), where the flying machine takes off into the shoot-em-up.
TEST(PlayTestAdventureChapters, WClimb) {
    const int frames = PLAY + 860;
    Scenario s = chapterRun(Step::WClimb, Step::Shoot, frames);
    int t = PLAY;
    hold(s, t, t + 800, SDLK_RIGHT);
    // The jump held for 15 frames as the hero comes to the first step, the ledge, the pit and the
    // two steps.
    auto jumpAt = std::make_shared<int>(-1);
    for (int f = t; f < t + 800; f++)
        s.call(f, [jumpAt, f] {
            static const double takeOff[] = {9.0, 26.0, 44.8, 54.6, 64.4};
            Game* g = Game::inst.get();
            if (!g || !g->hero || !g->level || g->level->id() != rt::String("WindvalleyClimb")) return;
            double x = g->hero->sprite->x;
            bool before = false;
            for (double o : takeOff) before = before || (x > o && x < o + 0.6);
            if (*jumpAt < 0 && before) {
                *jumpAt = f;
                play::pushKey(true, SDLK_g);
            } else if (*jumpAt >= 0 && f - *jumpAt == 15) {
                play::pushKey(false, SDLK_g);
            } else if (*jumpAt >= 0 && f - *jumpAt > 40) {
                *jumpAt = -1;
            }
        });
    confirms(s, t + 800, frames - 2, 20);
    auto r = play::run(s);
    expectReached(r, "Shooter 2");
}

// The flight is a long journey: the pilot keeps under the lowest monster, firing, and (as the
// shoot-em-up's own play-test does) the craft is made unhurt and the boss, whose fight the fights'
// play-test plays, falls at a blow once it stands, so the case is about the level's course: the
// waves, the boss, and the landing at the pyramid.
TEST(PlayTestAdventureChapters, Shoot) {
    const int frames = PLAY + 3800;
    Scenario s = chapterRun(Step::Shoot, Step::SF, frames);
    s.call(PLAY, [] { GameProps::Props->set("godMode", true); });
    auto pilot = std::make_shared<Reactive>();
    for (int f = PLAY + 5; f < frames; f++)
        s.call(f, [pilot] {
            Game* g = Game::inst.get();
            auto* h = g ? dynamic_cast<ent::s::Hero*>(g->hero.get()) : nullptr;
            if (!h || h->isDead()) return pilot->releaseAll();
            ent::s::Mob* aim = nullptr;
            for (auto& e : g->fighters)
                if (auto* m = dynamic_cast<ent::s::Mob*>(e.get()); m && !m->isRemoved() && m->canBeHit())
                    if (!aim || m->isBoss() || (!aim->isBoss() && m->sprite->y > aim->sprite->y)) aim = m;
            double dx = aim ? aim->sprite->x - h->sprite->x : 0;
            pilot->want(SDLK_LEFT, dx < -0.3);
            pilot->want(SDLK_RIGHT, dx > 0.3);
            pilot->want(SDLK_f, true);
            // The level-up screen a kill may bring waits for confirm.
            bool levelUp = false;
            for (auto& w : g->ui ? g->ui->windows : std::vector<rt::Ref<ui::Window>>{})
                if (auto* u = dynamic_cast<ui::LevelUp*>(w.get()); u && u->waiting) levelUp = true;
            pilot->want(SDLK_RETURN, levelUp);
            if (aim && aim->isBoss() && aim->state == ent::s::MobState::Stand && aim->life > 0) {
                aim->life = 1;
                aim->isBlinking = false;
                aim->hurt(h, ent::Entity::defaultWeapon(0));
            }
        });
    auto r = play::run(s);
    expectReached(r, "Pyramid 2");
}

// The pyramid, past the prophet's versus match (the versus play-tests fight it by keys): the case
// starts with the match won, the hall's "fightDone" that its end sets. Back west along the hall
// in fast play (Shift): the prophet's welcome, the time stone on the altar by the landing, and the
// big boat to the magi's island.
TEST(PlayTestAdventureChapters, SF) {
    const int frames = PLAY + 700;
    Scenario s;
    s.frames(frames).screen(480, 270).option("--dev").watch("short", [] { return chapters::shortOf(Step::MagiIsland); });
    s.watch("level", chapters::levelWatch).watch("hero", heroWatch);
    chapters::loadThroughTitle(s, BASE, [] {
        chapters::writeChapter(Step::SF, [](State& st) {
            st.getLevel(rt::String("Pyramid"))->flags->set(rt::String("fightDone"), rt::Value(true));
        });
    });
    auto keys = std::make_shared<Reactive>();
    for (int f = PLAY; f < frames; f++)
        s.call(f, [keys, f] {
            Reactive& k = *keys;
            k.settle(f);
            bool reading = answerWindows(k, f, {});
            k.want(SDLK_LSHIFT, true);
            k.want(SDLK_LEFT, !reading);
        });
    chapters::endOnceReached(s, Step::MagiIsland, PLAY, frames);
    auto r = play::run(s);
    expectReached(r, "MagiIsland 2");
}

}  // namespace chapters_futur_play_test
