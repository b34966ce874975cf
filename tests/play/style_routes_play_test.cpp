// Play-tests of the ways the story leads into each game style, as README's "Game styles" table
// gives them (read from README.md, each row matched with a route of keys of its own): each row
// starts from its chapter's ready-made state and reaches the style by the player's keys alone (held arrows, the action key beside a character, the sword, yes to a
// question), steered from the hero's position as the screen shows it. The routes follow one another
// in one run: each next chapter is loaded by the title a few frames after the style before shows.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/CloudSave.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "logic/StreetFighter.h"
#include "logic/cg/CardGame.h"
#include "map/Level.h"
#include "map/ZLevel3d.h"
#include "play/chapter_steps.h"
#include "play/harness.h"
#include "play/readme_table.h"
#include "play/style_watch.h"
#include "play/walk_arrow.h"
#include "ui/CapitalGame.h"
#include "ui/SelectMenu.h"
#include "ui/Title.h"
#include "ui/UI.h"
#include "ui/enigma/Puzzle.h"
#include "ui/vq/VikingQuest.h"

namespace style_routes_play_test {

using play::Scenario;
using Dir = play::HeldKeys::Dir;

namespace {

Game* game() { return Game::inst.get(); }

using style_watch::styleWatch;
using style_watch::windowOf;

std::string where() {
    Game* g = game();
    if (!g || !g->level || !g->hero) return "-";
    char b[64];
    std::snprintf(b, sizeof b, " %.2f %.2f", g->hero->sprite->x, g->hero->sprite->y);
    return g->level->id().utf8() + b;
}

// styleWatch's answer, then the kind of game the level plays: its controller's mode and, for the
// modes that walk a map, whether the level is a 3D one.
std::string kindWatch() {
    Game* g = game();
    std::string s = styleWatch();
    if (!g || !g->level) return s;
    static const char* const modes[] = {"top-down", "platform", "world map", "shoot-em-up", "brawler"};
    s += " ";
    s += g->mode >= 0 && g->mode < 5 ? modes[g->mode] : "?";
    s += dynamic_cast<map::ZLevel3d*>(g->level.get()) ? " 3D" : " 2D";
    return s;
}

bool inLevel(const char* id) {
    Game* g = game();
    return g && g->level && g->hero && g->level->id() == rt::String(id);
}

// A leg of a route, walked in its level: to a place (x, y), x first unless `yFirst`; or, with a
// direction and no key, that arrow held until the level changes; or, with a key, a short step
// towards the direction (facing it) and the key pressed, again and again, until `until` holds
// (or the level changes when none is given).
struct Leg {
    const char* level;
    double x = 0, y = 0;
    bool yFirst = false;
    Dir dir = Dir::NONE;
    int32_t key = 0;
    std::function<bool()> until;
};

Leg to(const char* level, double x, double y, bool yFirst = false) { return {level, x, y, yFirst, Dir::NONE, 0, {}}; }
Leg hold(const char* level, Dir d) { return {level, 0, 0, false, d, 0, {}}; }
Leg press(const char* level, Dir d, int32_t key, std::function<bool()> until = {}) {
    return {level, 0, 0, false, d, key, std::move(until)};
}

// The player: walks the legs in turn, reads every line that holds the hero and takes the first
// offer of a list (yes).
struct Walker {
    std::vector<Leg> legs;
    size_t at = 0;
    int t = 0, listFor = 0;
    play::HeldKeys keys;
    bool striking = false;

    // Lets go of every key the walker holds.
    void release() {
        keys.holdDir(Dir::NONE);
        play::holdKey(keys.act, false, SDLK_g);
        play::holdKey(striking, false, SDLK_f);
    }

    void operator()() {
        t++;
        Game* g = game();
        if (!g || !g->hero || !g->level || !g->ui) return keys.holdDir(Dir::NONE);
        bool list = windowOf<ui::SelectMenu>() != nullptr;
        if (list || (g->heroApi && g->heroApi->isLocked())) {
            keys.holdDir(Dir::NONE);
            play::holdKey(striking, false, SDLK_f);
            // A list's keys count after its cool-down: the first line (yes) is taken then.
            listFor = list ? listFor + 1 : 0;
            if (!list || listFor > 20) play::holdKey(keys.act, t % 8 < 3, SDLK_g);
            return;
        }
        play::holdKey(keys.act, false, SDLK_g);
        play::holdKey(striking, false, SDLK_f);
        if (at >= legs.size()) return keys.holdDir(Dir::NONE);
        const Leg& l = legs[at];
        if (!inLevel(l.level)) {
            // The leg's level is behind: the door was taken.
            if (l.dir != Dir::NONE) at++;
            return keys.holdDir(Dir::NONE);
        }
        if (l.key) {
            if (l.until && l.until()) {
                at++;
                return keys.holdDir(Dir::NONE);
            }
            keys.holdDir(t % 16 < 3 ? l.dir : Dir::NONE);
            bool down = t % 16 >= 6 && t % 16 < 9;
            return l.key == SDLK_f ? play::holdKey(striking, down, SDLK_f) : play::holdKey(keys.act, down, l.key);
        }
        if (l.dir != Dir::NONE) return keys.holdDir(l.dir);
        Dir d = walk_arrow::towards(l.x - g->hero->sprite->x, l.y - g->hero->sprite->y, l.yFirst, 0.2);
        if (d == Dir::NONE) at++;
        keys.holdDir(d);
    }
};

struct Route {
    const char* style;  // the README row's style
    Step chapter;       // its chapter step
    const char* words;  // what the row's third column says the route's keys do
    std::vector<Leg> legs;
    const char* shows;  // what styleWatch holds once the style runs
    int frames;         // at most, to the style
};

bool levelFlag(const char* level, const char* flag) {
    Game* g = game();
    auto rec = g && g->state ? g->state->getLevel(rt::String(level)) : nullptr;
    return rec && rec->flags && rec->flags->has(rt::String(flag)) && rec->flags->get(rt::String(flag)).isTrue();
}

std::vector<Route> routes() {
    // A character at tile (x, y) is spoken to from the middle of the tile before it: the arrow walks
    // the hero up against it, facing it, and the key talks.
    return {
        // The styles that are their chapter's level.
        {"top-down, 2D", Step::Village, "the first village is one", {}, "FirstVillage top-down 2D", 20},
        {"top-down, 3D", Step::Futur, "the Foreland is one", {}, "Foreland top-down 3D", 20},
        {"platform", Step::Sewers, "the sewers are one", {}, "Sewers platform 2D", 20},
        {"platform, 3D", Step::WClimb, "the wind valley's climb", {}, "WindvalleyClimb platform 3D", 20},
        {"shoot-em-up", Step::Shoot, "the futur's sky is one", {}, "Shooter shoot-em-up", 20},
        {"world map", Step::Keys, "the present's map", {}, "WorldMap world map 2D", 20},
        {"world map", Step::Act3, "in 3D", {}, "WorldMap world map 3D", 20},
        {"brawler", Step::Dd, "the pirates' hideout is one", {}, "PirateHideout brawler", 20},
        // Stepping into the laboratory's hall starts the battle against the robots.
        {"laboratory", Step::Labo, "walk north into the laboratory's hall", {hold("Labo", Dir::UP)}, "labo", 200},
        // The harbour's card master (9, 8): his talk gives the first cards, his challenge comes on
        // the sword.
        {"card duel", Step::PCapital, "the card master by the quay: confirm (the first three cards), then strike him with the sword and say yes",
         {to("Capital", 8.5, 8.5),
          press("Capital", Dir::RIGHT, SDLK_g, [] { return levelFlag("CapitalInterior", "introCards"); }),
          press("Capital", Dir::RIGHT, SDLK_f)},
         "cards", 700},
        // The past capital: the engineer (14, 6), the card player (16, 5), and the magus (8, 3) in
        // his hall behind the north-west door (4, 3).
        {"puzzles", Step::Capital, "the engineer in the square", {to("Capital", 14.5, 7.5, true), press("Capital", Dir::UP, SDLK_g)}, "puzzle", 600},
        {"card game of chance", Step::Capital, "the card player east of the square: face him, confirm, yes",
         {to("Capital", 15.5, 5.5, true), press("Capital", Dir::RIGHT, SDLK_g)}, "chance", 600},
        {"rhythm duel", Step::Capital, "the north-west door of the square, the magus on the stage: stand below him, face him, confirm, yes",
         {to("Capital", 4.5, 5.5, true), hold("Capital", Dir::UP), to("MagusHall", 8.5, 4.5), press("MagusHall", Dir::UP, SDLK_g)},
         "rhythm", 1000},
        // The antik world map's workshop gate, the yard's door, the console robot (10, 4) inside.
        {"retro minigames", Step::Antik,
         "round the glitch to the workshop's gate (confirm); in the yard, the door north-west; inside, the console robot in the east: face it, confirm, yes",
         {to("WorldMap", 6.2, 8.9), to("WorldMap", 6.2, 10.7, true), to("WorldMap", 13.5, 10.7), to("WorldMap", 13.5, 9.6, true),
          to("WorldMap", 15.5, 9.6), to("WorldMap", 15.5, 8.6, true), press("WorldMap", Dir::UP, SDLK_g),
          to("MagiMachines", 8.5, 2.6, true), to("MagiMachines", 6.5, 2.6), hold("MagiMachines", Dir::UP),
          to("MagiMachinesInterior", 5.5, 5.6, true), to("MagiMachinesInterior", 10.5, 5.5), press("MagiMachinesInterior", Dir::UP, SDLK_g)},
         "oldgame", 1500},
        // The pyramid's prophet (43, 47), three tiles east of where the hero lands in the hall.
        {"versus", Step::SF, "walk east to the old man in the middle of the pyramid's hall, three tiles from where the hero lands; stop before him, facing him, and confirm",
         {to("Pyramid", 42.6, 47.9), press("Pyramid", Dir::RIGHT, SDLK_g)}, "versus", 600},
        // The tournament's first champion, Olaf (7, 7): the hero lands against him, facing him.
        {"gem quest", Step::Vq, "Olaf, before whom the hero lands by the village's ring: confirm, yes",
         {press("VikingVillage", Dir::NONE, SDLK_g)}, "gems", 600},
        // The demons' land: the middle of its first field.
        {"tactics", Step::Demonia, "the battle starts where the hero stands in it", {to("Demonia0", 8.5, 6.5, true)}, "tactics", 600},
    };
}

// A row of README's route table: its style, the chapter steps its second column names and the
// words of its second and third columns.
struct Row {
    std::string style;
    std::vector<std::string> steps;
    std::string does;
};

// The route table of README.md's "Game styles" section: the table whose head names the style and
// the `--chapter` step.
std::vector<Row> readmeRows(std::string& problem) {
    std::vector<Row> rows;
    auto head = [](const std::vector<std::string>& c) { return c[0] == "style" && c[1] == "`--chapter`"; };
    for (auto& c : play::readmeTable(3, head, problem)) {
        Row r{c[0], {}, c[1] + " " + c[2]};
        for (size_t b = c[1].find('`'); b != std::string::npos; b = c[1].find('`', b + 1)) {
            size_t e = c[1].find('`', b + 1);
            if (e == std::string::npos) break;
            r.steps.push_back(c[1].substr(b + 1, e - b - 1));
            b = e;
        }
        rows.push_back(r);
    }
    if (rows.empty() && problem.empty()) problem = "README.md has no route table";
    return rows;
}

std::string stepName(Step s) { return rt::toValue(s).toString().utf8(); }

// Every route in one run: the first from the program's start in its chapter, each next from its
// chapter's ready-made state loaded by the title's "Load game" (as a player's program goes from a
// game to another), once the style before has shown a few frames. A route with legs is walked by a
// walker of its own, whose keys are let go when its style has shown. `phase` tells which route each
// frame belongs to: "load <route>" while the title loads it, "<route>" from the frame after, "end"
// once all have run.
struct RouteRun {
    // The title's fade to black and the level's load, from the title's "Load game" on.
    static constexpr int FADE = 150;

    std::vector<Route> list;
    size_t i = 0;
    int t = 0, shown = 0;
    bool ended = false, quit = false;
    Walker walker;

    // The frames the run needs (its calls start at frame 5).
    int frames() const {
        int n = 5;
        for (size_t k = 0; k < list.size(); k++) n += (k > 0 ? chapters::LOAD + FADE : 0) + list[k].frames + 40;
        return n;
    }
    std::string phase() const {
        if (ended) return "end";
        return (i > 0 && t <= chapters::LOAD + 1 ? "load " : "") + std::to_string(i);
    }
    void operator()() {
        if (ended) {
            // The frame that takes the quit is not watched: it comes a frame after "end" shows.
            play::pushQuitOnce(quit);
            return;
        }
        int at = t++;
        if (at == 0) {
            walker = Walker();
            walker.legs = list[i].legs;
        }
        if (i > 0 && at == 0) {
            ui::Title::quickStart.reset();
            Game::gotoTitle(true);
        }
        if (i > 0 && at < chapters::LOAD) return;
        if (i > 0 && at == chapters::LOAD) {
            // The slot is written only now that the game is gone: a game may save to its slot as
            // it ends (the retro game does).
            chapters::writeChapter(list[i].chapter);
            CloudSave::reset();
            rt::Ref<State> st = CloudSave::load(0);
            if (!ui::Title::current || !st) rt::throwError("no title or no slot to load");
            st->saveIndex = 0;
            ui::Title::current->startGame(st);
            return;
        }
        shown = styleWatch().find(list[i].shows) != std::string::npos ? shown + 1 : 0;
        if (shown == 0 && !list[i].legs.empty()) walker();
        if (shown < 5 && at < (i > 0 ? chapters::LOAD + FADE : 0) + list[i].frames + 35) return;
        walker.release();
        t = shown = 0;
        ended = ++i == list.size();
    }
};

// The routes README's table gives, in its order: each row's steps, each with the route of its
// style and step. What does not match (a row or a step without a route, a route of a step its row
// does not name, a route whose words its row does not say) is a problem.
std::vector<Route> readmeRoutes(std::vector<std::string>& problems) {
    std::string problem;
    auto rows = readmeRows(problem);
    if (!problem.empty()) problems.push_back(problem);
    auto all = routes();
    std::vector<Route> out;
    for (auto& row : rows) {
        if (row.steps.empty()) problems.push_back("row \"" + row.style + "\" names no chapter step");
        for (auto& step : row.steps) {
            const Route* found = nullptr;
            for (auto& r : all)
                if (row.style == r.style && step == stepName(r.chapter)) found = &r;
            if (!found) {
                problems.push_back("row \"" + row.style + "\", step " + step + ": no route");
                continue;
            }
            if (row.does.find(found->words) == std::string::npos)
                problems.push_back("row \"" + row.style + "\" does not say \"" + found->words + "\"");
            out.push_back(*found);
        }
    }
    for (auto& r : all) {
        bool named = false;
        for (auto& row : rows)
            for (auto& step : row.steps) named = named || (row.style == r.style && step == stepName(r.chapter));
        if (!named) problems.push_back(std::string("route \"") + r.style + "\" from " + stepName(r.chapter) + ": no such row and step");
    }
    return out;
}

}  // namespace

// README's route table and the routes the play below walks name the same styles and steps, and
// each route walks what its row says.
TEST(PlayTestStyleRoutes, EveryRowOfReadmesRouteTableHasItsRoute) {
    std::vector<std::string> problems;
    auto list = readmeRoutes(problems);
    for (auto& p : problems) ADD_FAILURE() << p;
    EXPECT_EQ(list.size(), routes().size());
}

// Each route of README's table from its chapter to its style, by keys.
TEST(PlayTestStyleRoutes, EachStyleIsReachedFromItsChapterByKeys) {
    const char* only = std::getenv("QV_ROUTE");  // one route alone, while a route is mended
    std::vector<std::string> problems;
    auto run = std::make_shared<RouteRun>();
    for (auto& route : readmeRoutes(problems))
        if (!only || std::string(only) == route.style) run->list.push_back(route);
    ASSERT_FALSE(run->list.empty()) << "no route " << (only ? only : "in README.md");
    const int frames = run->frames();
    Scenario s;
    s.frames(frames).screen(480, 270).noPlaceholders().atChapter(run->list[0].chapter).watch("style", kindWatch).watch("where", where);
    s.watch("phase", [run] { return run->phase(); });
    for (int f = 5; f < frames; f++) s.call(f, [run] { (*run)(); });
    auto r = play::run(s);
    auto& st = r.watches["style"];
    auto& w = r.watches["where"];
    auto& phase = r.watches["phase"];
    EXPECT_TRUE(!phase.empty() && phase.back() == "end") << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    for (size_t k = 0; k < run->list.size(); k++) {
        const Route& route = run->list[k];
        int from = -1, at = -1;
        std::string trace;
        for (size_t f = 0; f < st.size() && at < 0; f++) {
            if (phase[f] != std::to_string(k)) continue;
            if (from < 0) from = int(f);
            if ((f - size_t(from)) % 40 == 0) trace += std::to_string(f) + ": " + w[f] + " | " + st[f] + "\n";
            if (st[f].find(route.shows) != std::string::npos) at = int(f);
        }
        EXPECT_GE(at, 0) << route.style << " from " << stepName(route.chapter) << ":\n" << trace;
        std::printf("%s from %s: at frame %d (its run from frame %d)\n", route.style, stepName(route.chapter).c_str(), at, from);
    }
}

}  // namespace style_routes_play_test
