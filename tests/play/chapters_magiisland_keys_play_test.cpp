// Play-tests of the story from the magi island to the world map's pirate flag: each chapter step
// from `MagiIsland` to `Keys` loads through the title, the player does what the step's level asks
// (by keys: walking, the action button, reading the lines, the shop, the puzzle) and the game's
// record then holds the next step's state (see play/chapter_steps.h).
//
// The player is a small pilot run every frame in the scenario's process: a list of goals (walk to
// a cell, face a way and press action, read what is open, wait for a condition), each holding the
// keys it needs until it is reached.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ent/FighterBase.h"
#include "ent/l/Fighter.h"
#include "ent/l/Mob.h"
#include "ent/p/Hero.h"
#include "ent/p/monsters/Cherry.h"
#include "ent/z/Hero.h"
#include "ent/z/Mob.h"
#include "ent/z/fx/Bomb.h"
#include "ent/z/monsters/Plum.h"
#include "ent/z/monsters/Reno.h"
#include "game/Game.h"
#include "ent/HeroApi.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "logic/LaboModeIA.h"
#include "logic/LaboUI.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/chapter_steps.h"
#include "play/harness.h"
#include "ui/Dialog.h"
#include "ui/SelectMenu.h"
#include "ui/Shop.h"
#include "ui/UI.h"
#include "ui/Window.h"

namespace chapters_magiisland_keys_play_test {

using play::Scenario;

namespace {

// ---- the pilot's hands: keys held until let go, taps released the next frame

std::map<int32_t, bool> held;
std::vector<int32_t> tapped;

void hold(int32_t sym, bool down) {
    if (held[sym] == down) return;
    held[sym] = down;
    play::pushKey(down, sym);
}

void letGo() {
    for (auto& [sym, down] : held)
        if (down) hold(sym, false);
}

void tap(int32_t sym) {
    hold(sym, true);
    tapped.push_back(sym);
}

// ---- what the pilot sees

Game* game() { return Game::inst.get(); }

bool inLevel(const char* id) {
    Game* g = game();
    return g && g->level && g->hero && g->currentLevelId() == rt::String(id);
}

// The windows that wait for the player: an achievement's pop-up goes by itself.
size_t openWindows() {
    Game* g = game();
    size_t n = 0;
    if (g && g->ui)
        for (auto& w : g->ui->windows) n += w->getClass()->name() != rt::String("ui.Achieve");
    return n;
}

std::string dialogText() {
    Game* g = game();
    if (!g || !g->ui) return "";
    for (auto& w : g->ui->windows)
        if (auto* d = dynamic_cast<ui::Dialog*>(w.get())) return d->text.utf8();
    return "";
}

bool flag(const char* key) {
    Game* g = game();
    return g && g->logic && g->state && g->logic->hasFlag(rt::String(key));
}

double heroX() { return game()->hero->sprite->x; }
double heroY() { return game()->hero->sprite->y; }

// ---- goals: each answers true once reached; the pilot then takes the next one

using Goal = std::function<bool()>;

struct Pilot {
    std::vector<Goal> goals;
    size_t at = 0;
    int pause = 0;
    std::string reached;  // the goals reached, as their numbers
};

Pilot pilot;

void fly() {
    for (int32_t sym : tapped) hold(sym, false);
    tapped.clear();
    if (pilot.pause > 0) {
        pilot.pause--;
        return;
    }
    if (pilot.at >= pilot.goals.size()) return;
    if (pilot.goals[pilot.at]()) {
        letGo();
        pilot.reached += std::to_string(pilot.at) + " ";
        pilot.at++;
        pilot.pause = 4;
    }
}

// Presses confirm every few frames while a line, a question or an announcement is open: the
// player reads it. True while something is open.
bool readOpen() {
    static int beat = 0;
    if (!openWindows()) return false;
    letGo();
    if (beat++ % 6 == 0) tap(SDLK_RETURN);
    return true;
}

// Walks on a top-down level towards the cell's point (x, y): across first, then along; what opens
// on the way is read. A hero held up by a character in the way for a third of a second has come
// as near as he can.
Goal walkTo(const char* level, double x, double y) {
    struct Progress {
        double x = 0, y = 0;
        int still = 0;
    };
    auto p = std::make_shared<Progress>();
    return [level, x, y, p] {
        if (!inLevel(level)) {
            letGo();
            return false;
        }
        if (readOpen()) return false;
        double dx = x - heroX(), dy = y - heroY();
        bool acrossDone = std::abs(dx) < 0.3, alongDone = std::abs(dy) < 0.3;
        if (std::abs(heroX() - p->x) + std::abs(heroY() - p->y) < 0.15) {
            if (++p->still > 20 && std::abs(dx) + std::abs(dy) < 1.2) return true;
        } else {
            p->x = heroX(), p->y = heroY(), p->still = 0;
        }
        hold(SDLK_RIGHT, !acrossDone && dx > 0);
        hold(SDLK_LEFT, !acrossDone && dx < 0);
        hold(SDLK_DOWN, acrossDone && !alongDone && dy > 0);
        hold(SDLK_UP, acrossDone && !alongDone && dy < 0);
        return acrossDone && alongDone;
    };
}

// Turns the hero by a short press of the arrow, then presses action.
Goal actToward(int32_t arrow) {
    auto step = std::make_shared<int>(0);
    return [arrow, step] {
        if (openWindows()) return *step > 0;
        switch ((*step)++) {
            case 0: hold(arrow, true); return false;
            case 1: hold(arrow, false); return false;
            case 2: return false;
            case 3: tap(SDLK_g); return false;
            default: return *step > 8;
        }
    };
}

// Walks up to the character of that kind (the nearest way, across then along), turns to it and
// presses action, again until something opens.
Goal talkTo(const char* kind) {
    auto beat = std::make_shared<int>(0);
    return [kind, beat] {
        if (openWindows()) {
            letGo();
            return true;
        }
        ent::Entity* who = nullptr;
        for (auto& e : game()->entities)
            if (e->kind.tag == ent::EntityKind::ENpc && e->kind.name == rt::String(kind) && !e->isRemoved()) who = e.get();
        if (!who) return false;
        double dx = who->sprite->x - heroX(), dy = who->sprite->y - heroY();
        int b = (*beat)++;
        if (std::abs(dx) + std::abs(dy) > 1.4 && b % 40 < 30) {
            bool across = std::abs(dx) > 0.9;
            hold(SDLK_RIGHT, across && dx > 0);
            hold(SDLK_LEFT, across && dx < 0);
            hold(SDLK_DOWN, !across && dy > 0);
            hold(SDLK_UP, !across && dy < 0);
            return false;
        }
        letGo();
        if (b % 10 == 0) {
            int32_t arrow = std::abs(dx) > std::abs(dy) ? (dx > 0 ? SDLK_RIGHT : SDLK_LEFT) : (dy > 0 ? SDLK_DOWN : SDLK_UP);
            tap(arrow);
        } else if (b % 10 == 4) {
            tap(SDLK_g);
        }
        return false;
    };
}

// Reads every line and question open (confirm, the first answer), until the screen stays clear
// for `quiet` frames.
Goal readAll(int quiet = 30) {
    auto calm = std::make_shared<int>(0);
    auto beat = std::make_shared<int>(0);
    return [quiet, calm, beat] {
        if (openWindows()) {
            *calm = 0;
            if ((*beat)++ % 6 == 0) tap(SDLK_RETURN);
            return false;
        }
        return ++*calm >= quiet;
    };
}

// walkTo with the developer's Shift held (the game at eight times its speed) over each leg but its
// last cell, so that the hero does not run past its end.
Goal runTo(const char* level, double x, double y) {
    Goal walk = walkTo(level, x, y);
    return [walk, level, x, y] {
        bool far = false;
        if (inLevel(level) && !openWindows()) {
            double dx = std::abs(x - heroX()), dy = std::abs(y - heroY());
            far = (dx >= 0.3 ? dx : dy) > 1;
        }
        hold(SDLK_LSHIFT, far);
        return walk();
    };
}

Goal until(std::function<bool()> pred) {
    return [pred] { return pred(); };
}

// A goal made when its turn comes, from what the game shows then.
Goal later(std::function<Goal()> make) {
    auto goal = std::make_shared<Goal>();
    return [make, goal] {
        if (!*goal) *goal = make();
        return (*goal)();
    };
}

// The lamps puzzle of a pedestal: its pages read (each shown whole, then turned) up to the
// question, whose last confirm hands over to the puzzle; the cursor then taken down and right to
// the lamp lit last, and confirmed. The reveal runs by itself.
Goal solveLamps() {
    auto step = std::make_shared<int>(0);
    auto wait = std::make_shared<int>(0);
    return [step, wait] {
        if (++*wait < 10) return false;
        *wait = 0;
        if (*step == 0) {
            ui::Dialog* d = nullptr;
            for (auto& w : game()->ui->windows)
                if (auto* x = dynamic_cast<ui::Dialog*>(w.get())) d = x;
            if (!d) return false;
            if (d->pageText.utf8().find("Which lamp") != std::string::npos && d->pos < 0) *step = 1;
            tap(SDLK_RETURN);
            return false;
        }
        static const int32_t keys[] = {0, SDLK_DOWN, SDLK_RIGHT, SDLK_RETURN};
        if (*step == 1) {  // the puzzle shows
            (*step)++;
            *wait = -30;
            return false;
        }
        if (*step <= 4) {
            tap(keys[*step - 1]);
            (*step)++;
            return false;
        }
        return true;
    };
}

// The merchant's window: buys every line the buy list offers (the first line still offered,
// each question answered yes), then leaves by the cancel lines.
Goal buyEverything(std::vector<const char*> wanted) {
    auto beat = std::make_shared<int>(0);
    return [wanted, beat] {
        Game* g = game();
        auto& ws = g->ui->windows;
        if (!openWindows()) return *beat > 30;
        if ((*beat)++ % 6 != 0) return false;
        bool all = true;
        for (auto* k : wanted) all = all && g->logic->hasItem(rt::String(k));
        ui::Shop* shop = nullptr;
        for (auto& w : ws)
            if (auto* x = dynamic_cast<ui::Shop*>(w.get())) shop = x;
        ui::Window* top = nullptr;
        for (auto& w : ws)
            if (w->getClass()->name() != rt::String("ui.Achieve")) top = w.get();
        if (!shop || !shop->list || top != static_cast<ui::Window*>(shop->list.get())) {
            tap(SDLK_RETURN);  // a question (yes first), a line, the item received
            return false;
        }
        auto& menu = *shop->list;
        bool buyList = false;
        for (auto& c : menu.choices)
            if (c.text.utf8().find("Steel") != std::string::npos) buyList = true;
        int want = 0;
        if (all) {  // the cancel line, else the last one: back, then out
            want = int(menu.choices.size()) - 1;
            for (size_t i = 0; i < menu.choices.size(); i++)
                if (menu.choices[i].isCancel) want = int(i);
        } else if (buyList)
            for (size_t i = 0; i < menu.choices.size(); i++)
                if (menu.choices[i].callb && !menu.choices[i].isCancel) {
                    want = int(i);
                    break;
                }
        if (menu.curChoice < want)
            tap(SDLK_DOWN);
        else if (menu.curChoice > want)
            tap(SDLK_UP);
        else
            tap(SDLK_RETURN);
        return false;
    };
}

// The scenario of a chapter case: slot 0 holds `from`'s state, loaded through the title; the pilot
// starts when the level shows; the watch "short" says what the record lacks of `next`'s state, and
// the run ends a few frames after it lacks nothing.
// With `dev`, the run is in developer mode, whose keys the long journeys and fights take.
// `after` changes the slot's state: the case then starts past a long fight of its step.
Scenario chapterCase(Step from, Step next, int frames, std::vector<Goal> goals, bool dev = false,
                     std::function<void(State&)> after = {}) {
    Scenario s;
    s.frames(frames).screen(480, 270);
    if (dev) s.option("--dev");
    s.watch("short", [next] { return chapters::shortOf(next); });
    s.watch("level", chapters::levelWatch);
    s.watch("goals", [] { return pilot.reached; });
    s.watch("said", [] {
        std::string top = openWindows() ? game()->ui->windows.back()->getClass()->name().utf8() : "";
        return dialogText() + " [" + std::to_string(openWindows()) + " " + top + "]";
    });
    s.watch("labo", [] {
        Game* g = game();
        if (!g || !g->laboModeIA) return std::string("-");
        auto& ia = *g->laboModeIA;
        std::string out = "robots";
        for (auto& m : ia.monsters) out += " " + std::to_string(m ? m->life : -1);
        auto menu = ia.laboUI ? ia.laboUI->selectMenu : nullptr;
        out += menu ? " menu " + std::to_string(menu->curChoice) + (menu->isHidding ? " hiding" : "") + " x " +
                          std::to_string(int(menu->get_x()))
                    : " no menu";
        if (ia.laboUI && ia.laboUI->choiceMode) out += " choice";
        return out;
    });
    s.watch("plum", [] {
        Game* g = game();
        if (!g) return std::string("-");
        for (auto& e : g->entities)
            if (auto* p = dynamic_cast<ent::z::monsters::Plum*>(e.get()); p && !p->isRemoved()) {
                char b[96];
                std::snprintf(b, sizeof b, "profil %d life %d %s%s", p->profil, p->life, ent::z::MobState::name(p->state.kind),
                              p->shieldUp() ? " shield" : "");
                return std::string(b);
            }
        return std::string("-");
    });
    s.watch("hero", [] {
        Game* g = game();
        if (!g || !g->hero || !g->hero->sprite) return std::string("-");
        char b[64];
        std::snprintf(b, sizeof b, "%.2f %.2f%s", heroX(), heroY(), g->heroApi && g->heroApi->isLocked() ? " locked" : "");
        return std::string(b);
    });
    chapters::loadThroughTitle(s, 5, [from, after] { chapters::writeChapter(from, after); });
    auto shared = std::make_shared<std::vector<Goal>>(std::move(goals));
    s.call(5 + chapters::TURN, [shared] {
        pilot = Pilot{};
        pilot.goals = *shared;
    });
    for (int f = 6 + chapters::TURN; f < frames; f++) s.call(f, fly);
    chapters::endOnceReached(s, next, 5 + chapters::TURN, frames);
    return s;
}

// Plays the case and checks that the next step's state is reached.
void expectNextStep(const Scenario& s, const char* nextLevel) {
    auto r = play::play(s);
    auto& w = r.watches["short"];
    ASSERT_FALSE(w.empty()) << r.text();
    std::printf("goals reached: %s\nlevel at the end: %s\n", r.watches["goals"].back().c_str(),
                r.watches["level"].back().c_str());
    if (!w.back().empty()) std::printf("%s\n", r.text().c_str());
    EXPECT_EQ(w.back(), "") << "goals reached: " << r.watches["goals"].back();
    EXPECT_EQ(r.watches["level"].back().rfind(nextLevel, 0), 0u) << r.watches["level"].back();
}

}  // namespace

// The magi island in the futur: from the jetty up the path to the machine's rock; the sand dug
// away from the pedestal, its lamps puzzle solved and the stone set; through the machine's door,
// whose cutscene takes Rariza in, leaves Vadid and sends the party to the capital of the present.
TEST(PlayTestAdventureChapters, MagiIsland) {
    std::vector<Goal> goals = {
        walkTo("MagiIsland", 18.5, 17.5), walkTo("MagiIsland", 23.5, 12.5), actToward(SDLK_UP), readAll(),
        walkTo("MagiIsland", 23.5, 11.5), actToward(SDLK_UP), solveLamps(), readAll(60),
        walkTo("MagiIsland", 21.5, 11.5), walkTo("MagiIsland", 21.5, 10.4), readAll(),
        until([] { return inLevel("Capital"); }),
    };
    expectNextStep(chapterCase(Step::MagiIsland, Step::PCapital, 5 + chapters::TURN + 950, goals), "Capital 1");
}

// The capital of the present: the card master's introduction gives the first three cards, the
// smith's steel gear is bought line by line, and the ladder in the north-east climbs to the roofs.
TEST(PlayTestAdventureChapters, PCapital) {
    std::vector<Goal> goals = {
        talkTo("Gambler"), readAll(),
        walkTo("Capital", 16.5, 6.5), actToward(SDLK_UP), buyEverything({"SteelSword", "SteelBelt", "SteelBoots"}),
        readAll(), walkTo("Capital", 20.5, 1.5),
        until([] { return inLevel("CapitalRunner"); }),
    };
    expectNextStep(chapterCase(Step::PCapital, Step::Runner, 5 + chapters::TURN + 1680, goals), "CapitalRunner 1");
}

// Cherry's rooftops: the hero walks onto the roof, where her entrance fills her bar, then runs on
// east past her, jumping and shooting, off the roof; her chase starts there and she runs off past
// the view's right edge, and her trail leads the hero to the mine.
TEST(PlayTestAdventureChapters, Runner) {
    auto cherryAhead = [] {
        Game* g = game();
        for (auto& e : g->entities)
            if (auto* c = dynamic_cast<ent::p::monsters::Cherry*>(e.get()); c && !c->isRemoved()) return c->sprite->x - heroX();
        return 99.0;
    };
    auto beat = std::make_shared<int>(0);
    Goal run = [cherryAhead, beat] {
        if (!inLevel("CapitalRunner")) return false;
        if (flag("cherryChase")) return true;
        if (openWindows()) {
            letGo();
            if ((*beat)++ % 6 == 0) tap(SDLK_RETURN);
            return false;
        }
        hold(SDLK_RIGHT, true);
        double d = cherryAhead();
        int b = (*beat)++;
        if (d > 0 && d < 6 && b % 12 == 0) tap(SDLK_f);
        if (d > -1 && d < 2.5 && b % 12 == 6) tap(SDLK_SPACE);
        return false;
    };
    std::vector<Goal> goals = {run, readAll(), until([] { return inLevel("Mine"); })};
    expectNextStep(chapterCase(Step::Runner, Step::Mine, 5 + chapters::TURN + 520, goals), "Mine 1");
}

// The mine, past Plum's two fights (the Plum play-tests fight her): the case starts with both
// won, her "plum1Dead" and "plum2Dead" that the fights' ends set. From the entrance the hero walks
// the mine's halls east past their monsters (the game eight times faster by Shift, but for each
// leg's last cell) to her arena, down and east through it, and up to the road to the laboratory's
// entrance.
TEST(PlayTestAdventureChapters, Mine) {
    std::vector<Goal> goals = {
        until([] { return inLevel("Mine"); }), runTo("Mine", 3.5, 6.5), runTo("Mine", 27.5, 6.5), runTo("Mine", 28.5, 11.5),
        runTo("Mine", 36.5, 11.5), runTo("Mine", 38.5, 11.5), runTo("Mine", 38.5, 6.5),
        until([] { return inLevel("LaboEntrance"); }),
    };
    auto bothFought = [](State& st) {
        for (const char* f : {"plum1Dead", "plum2Dead"}) st.getLevel(rt::String("Mine"))->flags->set(rt::String(f), rt::Value(true));
    };
    expectNextStep(chapterCase(Step::Mine, Step::Reno, 5 + chapters::TURN + 720, goals, true, bothFought), "LaboEntrance 1");
}

// A level flag of the slot's state set, as a fight's end sets it.
std::function<void(State&)> fought(const char* level, const char* flag) {
    return [level, flag](State& st) { st.getLevel(rt::String(level))->flags->set(rt::String(flag), rt::Value(true)); };
}

// The laboratory's entrance, past Reno's fight (the Reno play-test fights him by the sword): the
// case starts with him beaten, the level's "done" that his death sets, and the player walks up to
// the north door, which opens the laboratory.
TEST(PlayTestAdventureChapters, Reno) {
    // He stands where the level places him, maybe before the door: the hero goes up by the side
    // of the door that he leaves free.
    Goal toTheDoor = later([] {
        double column = 12.9;
        for (auto& f : game()->fighters)
            if (dynamic_cast<ent::z::monsters::Reno*>(f.get()) && std::abs(f->sprite->x - 13) < 1.5)
                column = f->sprite->x > 13 ? 12.2 : 13.8;
        return runTo("LaboEntrance", column, 1.2);
    });
    std::vector<Goal> goals = {
        until([] { return inLevel("LaboEntrance"); }), readAll(60), toTheDoor, until([] { return inLevel("Labo"); }),
    };
    expectNextStep(chapterCase(Step::Reno, Step::Labo, 5 + chapters::TURN + 240, goals, true, fought("LaboEntrance", "done")),
                   "Labo 1");
}

// The laboratory, past its battle (the laboratory play-tests fight it by its commands): the case
// starts with the robots beaten, the level's "won" that the battle's end sets; the north-east
// machine takes the hero to the futur.
TEST(PlayTestAdventureChapters, Labo) {
    std::vector<Goal> goals = {
        until([] { return inLevel("Labo"); }), readAll(), runTo("Labo", 15.5, 3.5), readAll(),
        until([] { return inLevel("WeaponHearth"); }),
    };
    expectNextStep(chapterCase(Step::Labo, Step::Act2, 5 + chapters::TURN + 300, goals, true, fought("Labo", "won")),
                   "WeaponHearth 2");
}

// The weapons' hearth in the futur, at the start of the second act: walking in plays its cutscene
// (the hybrid's name, the old game pad, the portal), and the portal in the north wall leads to the
// magi island.
TEST(PlayTestAdventureChapters, Act2) {
    std::vector<Goal> goals = {
        walkTo("WeaponHearth", 18.5, 8.5), readAll(60), walkTo("WeaponHearth", 18.5, 2.4),
        until([] { return inLevel("MagiIsland"); }),
    };
    expectNextStep(chapterCase(Step::Act2, Step::GetVadid, 5 + chapters::TURN + 420, goals), "MagiIsland 2");
}

// Back on the magi island through the portal: Vadid, who kept watch over the machine, joins again
// and the machine sends the party to the world map of the present, by the capital.
TEST(PlayTestAdventureChapters, GetVadid) {
    std::vector<Goal> goals = {
        walkTo("MagiIsland", 18.5, 17.5), walkTo("MagiIsland", 20.5, 17.5), actToward(SDLK_UP), readAll(),
        until([] { return inLevel("WorldMap"); }),
    };
    expectNextStep(chapterCase(Step::GetVadid, Step::Keys, 5 + chapters::TURN + 250, goals), "WorldMap 1");
}

// The world map of the present, from the capital's road: the pirates' flag caught on a fence
// (the cell east of the anchor) shows the hideout; the road to the western shore is a long
// journey, run with the developer's Shift: west to the north road, up it to the shore, and west
// into the pirates' door.
TEST(PlayTestAdventureChapters, Keys) {
    std::vector<Goal> goals = {
        runTo("WorldMap", 22.5, 40.5),
        readAll(),
        runTo("WorldMap", 5.5, 40.5),
        runTo("WorldMap", 5.5, 10.5),
        runTo("WorldMap", 2.5, 10.5),
    };
    expectNextStep(chapterCase(Step::Keys, Step::Dd, 5 + chapters::TURN + 300, goals, true), "PirateHideout 1");
}

}  // namespace chapters_magiisland_keys_play_test
