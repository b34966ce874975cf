// The chapter steps from the pirates' hideout to the sylves' forest, each loaded through the title
// and played by keys to the state of the next step:
// - Dd: the hideout's three screens fought, Vadid called by holding attack, the captain beaten, the
//   way north;
// - NCave: the north cavern's mammoth beaten, the passage to the vikings, Olaf's gear bought;
// - Vq: past the nine champions, the snow king beaten at the gem board by keys, his tear carrying
//   the hero to the sylves' forest;
// - Sylves: the prophet's medal and the way to Demonia (the level of the next helper's range).
// Each run ends a few frames after the live record holds what the next step gives.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ent/FighterBase.h"
#include "ent/dd/Hero.h"
#include "ent/dd/Mob.h"
#include "ent/dd/PirateBoss.h"
#include "ent/z/Hero.h"
#include "ent/z/Mob.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/brawler_pilot.h"
#include "play/chapter_steps.h"
#include "play/gem_pilot.h"
#include "play/harness.h"
#include "play/style_watch.h"
#include "ui/Dialog.h"
#include "ui/SelectMenu.h"
#include "ui/UI.h"
#include "ui/vq/Cell.h"
#include "ui/vq/Fighter.h"
#include "ui/vq/Level.h"
#include "ui/vq/Power.h"
#include "ui/vq/VikingQuest.h"

namespace chapters_dd_sylves_play_test {

using play::Scenario;

namespace {

constexpr int START = 5;
constexpr int LOADED = START + chapters::TURN;

using style_watch::windowOf;

// A player of the top-down levels: reads every line and answers yes to every question by the
// confirm key; otherwise walks to a place, faces a way and does what the case asks there.
struct Walker {
    int frame = 0, releaseAt = -1, nextTap = 0;
    int32_t tapped = 0;
    std::vector<int32_t> held;
    std::string log;

    void note(const std::string& s) {
        if (log.size() < 2000) log += std::to_string(frame) + " " + s + "; ";
    }
    void hold(std::vector<int32_t> keys) {
        for (int32_t k : held)
            if (std::find(keys.begin(), keys.end(), k) == keys.end()) play::pushKey(false, k);
        for (int32_t k : keys)
            if (std::find(held.begin(), held.end(), k) == held.end()) play::pushKey(true, k);
        held = std::move(keys);
    }
    void tap(int32_t sym) {
        hold({});
        play::pushKey(true, sym);
        tapped = sym;
        releaseAt = frame + 2;
        nextTap = frame + 6;
    }
    // False while the frame's keys are taken (a tap under way, a line read, a question answered).
    bool free() {
        frame++;
        if (tapped && frame >= releaseAt) {
            play::pushKey(false, tapped);
            tapped = 0;
        }
        if (tapped || frame < nextTap) return false;
        if (windowOf<ui::SelectMenu>()) {
            note("yes");
            tap(SDLK_g);
            return false;
        }
        if (windowOf<ui::Dialog>()) {
            tap(SDLK_g);
            return false;
        }
        return true;
    }
    // The developer's fast play (Shift held) on or off.
    bool fast = false;
    void fastPlay(bool on) {
        if (on == fast) return;
        fast = on;
        play::pushKey(on, SDLK_LSHIFT);
    }
    // Whether (x, y) is more than a few cells away: far enough to walk there in fast play.
    static bool far(double x, double y) {
        Game& g = *Game::inst;
        return std::max(std::abs(x - g.hero->sprite->x), std::abs(y - g.hero->sprite->y)) > 1.2;
    }
    // Walks towards (x, y) by the arrows; true once within `near` cells.
    bool walkTo(double x, double y, double near = 0.15) {
        Game& g = *Game::inst;
        double dx = x - g.hero->sprite->x, dy = y - g.hero->sprite->y;
        if (std::abs(dx) < near && std::abs(dy) < near) return true;
        std::vector<int32_t> keys;
        if (std::abs(dx) >= near) keys.push_back(dx < 0 ? SDLK_LEFT : SDLK_RIGHT);
        if (std::abs(dy) >= near) keys.push_back(dy < 0 ? SDLK_UP : SDLK_DOWN);
        hold(keys);
        return false;
    }
};

// The hero's place and the windows open, for a failure's report.
std::string heroWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->hero || !g->hero->sprite) return "-";
    char b[160];
    std::snprintf(b, sizeof b, "%.2f %.2f dir %d%s%s", g->hero->sprite->x, g->hero->sprite->y, int(g->hero->sprite->dir),
                  windowOf<ui::Dialog>() ? " dialog" : "", windowOf<ui::SelectMenu>() ? " menu" : "");
    return b;
}

// Every 100th frame of a watch, for a failure's report.
std::string sampled(const std::vector<std::string>& w) {
    std::string out;
    for (size_t f = 0; f < w.size(); f += 100) out += std::to_string(f) + ": " + w[f] + "\n";
    return out;
}

std::string levelAndShort(Step next) { return chapters::levelWatch() + " | " + chapters::shortOf(next); }

}  // namespace

// Dd: the pirates' hideout, its three screens, played by keys as the brawler's pilot plays them:
// punches and kicks lined up with the nearest pirate, then the crates; the lessons between the
// screens, the spinning kick, then the rising punch; while the script walks the hero on to the next
// screen, Shift plays it fast. At the second screen's row of pirates the player chooses Vadid on
// the HUD by his digit, holds attack until the gauge calls him and throws him into the row; the
// captain falls to his fists. The hideout is destroyed, its gold paid, the way leads north to the cavern of the past.
TEST(PlayTestAdventureChapters, Dd) {
    const int frames = 9000;
    Scenario s;
    s.frames(frames).screen(480, 270).option("--dev").watch("short", [] { return levelAndShort(Step::NCave); });
    s.watch("fight", brawler_pilot::fight);
    chapters::loadThroughTitle(s, START, [] { chapters::writeChapter(Step::Dd); });
    auto fast = std::make_shared<bool>(false);
    for (int f = LOADED + 5; f < frames; f++)
        s.call(f, [fast] {
            auto* h = brawler_pilot::heroOf();
            brawler_pilot::steer();
            // While the script walks the hero to the next screen, Shift held plays it fast.
            bool walked = h && brawler_pilot::inHideout() && h->lock;
            if (walked != *fast) play::pushKey(*fast = walked, SDLK_LSHIFT);
        });
    chapters::endOnceReached(s, Step::NCave, LOADED, frames);
    auto r = play::run(s);
    auto& w = r.watches["short"];
    ASSERT_FALSE(w.empty()) << r.text();
    auto& fight = r.watches["fight"];
    int carried = -1;
    for (size_t f = 0; f < fight.size() && carried < 0; f++)
        if (fight[f].find("vadid 1") != std::string::npos) carried = int(f);
    std::printf("Vadid carried at frame %d; ended at frame %d: %s\n", carried, r.framesRun, w.back().c_str());
    if (std::getenv("QV_DD_DUMP")) std::printf("%s", sampled(fight).c_str());
    EXPECT_GE(carried, 0) << fight.back();
    EXPECT_EQ(w.back(), "NorthCavern 0 | ") << fight.back();
}

namespace {

rt::Ref<ent::z::Mob> cavernBoss() {
    for (auto& f : Game::inst->fighters)
        if (auto* m = dynamic_cast<ent::z::Mob*>(f.get()); m && m->kindKey() == rt::String("ZGolem") && m->life > 0)
            return rt::Ref<ent::z::Mob>(m);
    return nullptr;
}

bool inLevel(const char* id) { return Game::inst && Game::inst->level && Game::inst->level->id() == rt::String(id); }

}  // namespace

// NCave: the north cavern. The player walks up to the stone golem and strikes it with the sword until
// it falls (its hoard paid), walks north through the passage to the vikings' village, and there to
// Olaf, who sells the viking gear and enters him in the tournament.
TEST(PlayTestAdventureChapters, NCave) {
    const int frames = 2400;
    auto p = std::make_shared<Walker>();
    Scenario s;
    s.frames(frames).screen(480, 270).watch("short", [] { return levelAndShort(Step::Vq); });
    s.watch("boss", [] {
        if (!inLevel("NorthCavern")) return std::string("-");
        auto b = cavernBoss();
        return b ? "life " + std::to_string(b->life) : std::string("down");
    });
    s.watch("log", [p] { return p->log; }).watch("hero", heroWatch);
    chapters::loadThroughTitle(s, START, [] { chapters::writeChapter(Step::NCave); });
    for (int f = LOADED; f < frames; f++)
        s.call(f, [p] {
            if (!p->free()) return;
            Game& g = *Game::inst;
            if (!g.hero || !g.hero->sprite) return;
            if (inLevel("NorthCavern")) {
                if (auto b = cavernBoss()) {
                    // Below the golem, facing it: a swing every few frames.
                    double bx = b->sprite->x, by = b->sprite->y;
                    if (!p->walkTo(bx, by + 0.9, 0.25)) return;
                    if (p->frame % 12 < 4) return p->hold({SDLK_UP});
                    p->note("swing");
                    return p->tap(SDLK_f);
                }
                // The passage north.
                p->walkTo(9.9, 0.2, 0.1);
                return;
            }
            if (inLevel("VikingVillage")) {
                // Olaf (7, 7), from below.
                if (!p->walkTo(7.5, 8.45, 0.12)) return;
                if (g.hero->sprite->dir != 1) return p->hold({SDLK_UP});
                p->note("talk");
                return p->tap(SDLK_g);
            }
            p->hold({});
        });
    chapters::endOnceReached(s, Step::Vq, LOADED, frames);
    auto r = play::run(s);
    auto& w = r.watches["short"];
    ASSERT_FALSE(w.empty()) << r.text();
    std::printf("%s\nended at frame %d: %s (boss %s)\n", r.watches["log"].back().c_str(), r.framesRun, w.back().c_str(),
                r.watches["boss"].back().c_str());
    EXPECT_EQ(w.back(), "VikingVillage 0 | ") << sampled(r.watches["hero"]) << sampled(r.watches["boss"]);
}

namespace {

using ui::vq::VikingQuest;

// The champions in the order they fight, the snow king last: where each stands.
constexpr int CHAMPIONS = 10;
const double championAt[CHAMPIONS][2] = {{7, 7}, {3, 3}, {5, 3}, {7, 3}, {9, 3}, {11, 3}, {3, 5}, {5, 5}, {11, 5}, {8, 2}};

// The village's ring: one free column (x 9.5) joins the free rows between the champions.
constexpr double LANE = 9.5;

// A player of the tournament: walks to the champion whose turn has come, talks from below him and
// says yes (again after a lost battle); at the gem board plays as the gem pilot does (a power
// whenever he can, else the run of the most worth, swords first). Shift is held for the developer's
// fast play at the board, over lines and on long walks.
struct Tourney : Walker {
    bool walkFast = false;

    // The champion the hero faces next (the village's count of wins).
    int next() const {
        rt::Value v = Game::inst->logic->getFlag(rt::String("VikingVillage.tournaStart"));
        return v.isNull() ? 0 : int(v.toFloat());
    }
    // Towards (x, y) by the lane: along a row only, else first to the lane and along it; in fast
    // play while the next turn is far.
    bool route(double x, double y) {
        Game& g = *Game::inst;
        double hx = g.hero->sprite->x, hy = g.hero->sprite->y;
        if (std::abs(hy - y) < 0.12) return walkFast = far(x, y), walkTo(x, y, 0.1);
        if (std::abs(hx - LANE) >= 0.1) return walkFast = far(LANE, hy), walkTo(LANE, hy, 0.1), false;
        return walkFast = far(LANE, y), walkTo(LANE, y, 0.1), false;
    }
    void walk() {
        if (!free()) return;
        if (!inLevel("VikingVillage")) return hold({});
        int n = next();
        if (n >= CHAMPIONS) return hold({});
        double x = championAt[n][0] + 0.5, y = championAt[n][1] + 1.45;
        // The king stands above the row of champions: from the row below it, up between them.
        if (n == 9) {
            x += 0.1;
            double hy = Game::inst->hero->sprite->y;
            if (hy > 4.6 && !route(x, y + 1)) return;
            if (!walkTo(x, y, 0.06)) return;
        } else if (!route(x, y)) {
            return;
        }
        if (Game::inst->hero->sprite->dir != 1) return hold({SDLK_UP});
        note("talk " + std::to_string(n));
        tap(SDLK_g);
    }
    void battle(VikingQuest& w) {
        frame++;
        if (tapped && frame >= releaseAt) {
            play::pushKey(false, tapped);
            tapped = 0;
        }
        if (tapped || frame < nextTap) return;
        // The board takes a press every third frame.
        if (int32_t key = gem_pilot::nextKey(w)) {
            Walker::tap(key);
            releaseAt = frame + 1;
            nextTap = frame + 3;
        }
    }
    void step() {
        VikingQuest* w = VikingQuest::inst;
        walkFast = false;
        if (w) {
            battle(*w);
        } else {
            walk();
        }
        fastPlay(w || walkFast || windowOf<ui::Dialog>() || windowOf<ui::SelectMenu>());
    }
};

}  // namespace

// Vq: the vikings' tournament, past its nine champions (the gem battle's fights play each of them
// by keys): the player walks to the snow king, talks, accepts and beats him at the gem board by
// keys, as the gem pilot plays. Shift is held for fast play at the board, while lines are read and
// on the long stretches of the walks. The king's tear carries the hero to the sylves' forest of
// the present.
TEST(PlayTestAdventureChapters, Vq) {
    const int frames = 9000;
    auto p = std::make_shared<Tourney>();
    Scenario s;
    s.frames(frames).timeout(300).screen(480, 270).option("--dev").watch("short", [] { return levelAndShort(Step::Sylves); });
    s.watch("log", [p] { return p->log; }).watch("hero", heroWatch);
    s.watch("quest", [] {
        VikingQuest* w = VikingQuest::inst;
        return w ? "mob " + std::to_string(w->mob->life) + " mode " + std::to_string(w->modeSelect) : std::string("closed");
    });
    chapters::loadThroughTitle(s, START, [] {
        chapters::writeChapter(Step::Vq, [](State& st) {
            st.getLevel(rt::String("VikingVillage"))->flags->set(rt::String("tournaStart"), rt::Value(9.0));
        });
    });
    for (int f = LOADED + 4; f < frames; f++) s.call(f, [p] { p->step(); });
    chapters::endOnceReached(s, Step::Sylves, LOADED, frames);
    auto r = play::run(s);
    auto& w = r.watches["short"];
    ASSERT_FALSE(w.empty()) << r.text();
    std::printf("%s\nended at frame %d: %s\n", r.watches["log"].back().c_str(), r.framesRun, w.back().c_str());
    if (std::getenv("QV_VQ_DUMP"))
        for (size_t f = size_t(std::atoi(std::getenv("QV_VQ_DUMP"))); f < r.watches["quest"].size() && f < size_t(std::atoi(std::getenv("QV_VQ_DUMP"))) + 150; f += 3)
            std::printf("%zu %s | %s\n", f, r.watches["quest"][f].c_str(), r.watches["hero"][f].c_str());
    EXPECT_EQ(w.back(), "SylvesForest 1 | ") << sampled(r.watches["hero"]) << sampled(r.watches["quest"]);
}

// Sylves: the sylves' forest. The player walks from the forest's entrance up to the prophet at the
// top (north first, then east above the left dragon, out of the column it guards), holding Shift
// for fast play on the long stretches; talks to him, accepts his medal and goes to Demonia
// ("Demonia0").
TEST(PlayTestAdventureChapters, Sylves) {
    const int frames = 1100;
    auto p = std::make_shared<Walker>();
    auto leg = std::make_shared<int>(0);
    Scenario s;
    s.frames(frames).screen(480, 270).option("--dev").watch("short", [] { return levelAndShort(Step::Demonia); });
    s.watch("log", [p] { return p->log; }).watch("hero", heroWatch);
    chapters::loadThroughTitle(s, START, [] { chapters::writeChapter(Step::Sylves); });
    for (int f = LOADED + 4; f < frames; f++)
        s.call(f, [p, leg] {
            if (!p->free()) return;
            if (!inLevel("SylvesForest")) return p->hold({});
            static const double way[][2] = {{3.5, 1.7}, {13.5, 1.7}, {13.5, 10.0}, {17.5, 10.0}, {17.5, 2.9}};
            if (*leg < 5) {
                p->fastPlay(Walker::far(way[*leg][0], way[*leg][1]));
                if (p->walkTo(way[*leg][0], way[*leg][1], 0.15)) p->note("leg " + std::to_string((*leg)++));
                return;
            }
            p->fastPlay(false);
            if (Game::inst->hero->sprite->y > 2.6 || Game::inst->hero->sprite->dir != 1) return p->hold({SDLK_UP});
            p->note("talk");
            p->tap(SDLK_g);
        });
    chapters::endOnceReached(s, Step::Demonia, LOADED, frames);
    auto r = play::run(s);
    auto& w = r.watches["short"];
    ASSERT_FALSE(w.empty()) << r.text();
    std::printf("%s\nended at frame %d: %s\n", r.watches["log"].back().c_str(), r.framesRun, w.back().c_str());
    EXPECT_EQ(w.back(), "Demonia0 0 | ") << sampled(r.watches["hero"]);
}

}  // namespace chapters_dd_sylves_play_test
