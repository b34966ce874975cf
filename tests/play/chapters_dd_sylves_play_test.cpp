// The chapter steps from the pirates' hideout to the sylves' forest, each loaded through the title
// and played by keys to the state of the next step:
// - Dd: the hideout's captain beaten with Vadid called by holding attack, the way north;
// - NCave: the north cavern's mammoth beaten, the passage to the vikings, Olaf's gear bought;
// - Vq: the snow king beaten at the gem board, his tear carrying the hero to the sylves' forest;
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
#include "play/harness.h"
#include "ui/Dialog.h"
#include "ui/SelectMenu.h"
#include "ui/UI.h"
#include "ui/vq/Fighter.h"
#include "ui/vq/Power.h"
#include "ui/vq/VikingQuest.h"

namespace chapters_dd_sylves_play_test {

using play::Scenario;

namespace {

constexpr int START = 5;
constexpr int LOADED = START + chapters::TURN;

// The run stops a few frames after the live record first holds what `next` gives (checked every
// 5 frames from `from`), so a case costs only the frames its step needs.
void endOnceReached(Scenario& s, Step next, int from, int frames) {
    auto reached = std::make_shared<int>(-1);
    for (int f = from; f < frames; f += 5)
        s.call(f, [reached, next, f] {
            if (*reached < 0 && chapters::shortOf(next).empty()) *reached = f;
            if (*reached >= 0 && f >= *reached + 10) {
                SDL_Event e{};
                e.type = SDL_QUIT;
                SDL_PushEvent(&e);
            }
        });
}

template <class W>
W* topWindow() {
    Game* g = Game::inst.get();
    if (!g || !g->ui) return nullptr;
    for (auto& w : g->ui->windows)
        if (auto* x = dynamic_cast<W*>(w.get())) return x;
    return nullptr;
}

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
        if (topWindow<ui::SelectMenu>()) {
            note("yes");
            tap(SDLK_g);
            return false;
        }
        if (topWindow<ui::Dialog>()) {
            tap(SDLK_g);
            return false;
        }
        return true;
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
                  topWindow<ui::Dialog>() ? " dialog" : "", topWindow<ui::SelectMenu>() ? " menu" : "");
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

// Dd: the pirates' hideout. The first two screens are won already, as by a hero who comes back to
// the hideout (their fights are the brawler's own play-tests; the first screen's pirates, already
// brought, fall to the developer's blow): the script brings the captain. The
// player chooses Vadid on the HUD by his digit, holds attack until the gauge calls him and throws
// him at the captain, who comes weakened (his long fight is the brawler's own play-test) and falls
// to the roll or to the punches and kicks that follow. The hideout is destroyed, its gold paid, the way leads north to
// the cavern of the past.
TEST(PlayTestAdventureChapters, Dd) {
    const int frames = 2400;
    Scenario s;
    s.frames(frames).screen(480, 270).watch("short", [] { return levelAndShort(Step::NCave); });
    s.watch("fight", brawler_pilot::fight);
    chapters::loadThroughTitle(s, START, [] { chapters::writeChapter(Step::Dd); });
    s.call(LOADED + 5, [] {
        for (const char* f : {"learnedJump", "comboJump", "comboVadid", "vadidHelp", "screen2", "learnedPunch", "comboPunch"})
            Game::inst->logic->setFlag(rt::String("PirateHideout.") + rt::String(f), rt::Value(true));
        // The first screen's pirates fall to the developer's blow (100 hit units, the key N).
        auto* h = brawler_pilot::heroOf();
        for (auto& f : std::vector<rt::Ref<ent::FighterBase>>(Game::inst->fighters))
            if (auto* m = dynamic_cast<ent::dd::Mob*>(f.get()); m && h && !m->isBox() && m->canBeHit()) m->ddHurt(h, 100);
    });
    for (int f = LOADED + 10; f < frames; f++)
        s.call(f, [] {
            // The player starts once the captain stands before him.
            static bool met = false;
            for (auto& x : Game::inst->fighters)
                if (auto* b = dynamic_cast<ent::dd::PirateBoss*>(x.get())) {
                    met = true;
                    if (b->life > 3) b->life = 3;
                }
            if (met) brawler_pilot::steer(true);
        });
    endOnceReached(s, Step::NCave, LOADED, frames);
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
    endOnceReached(s, Step::Vq, LOADED, frames);
    auto r = play::run(s);
    auto& w = r.watches["short"];
    ASSERT_FALSE(w.empty()) << r.text();
    std::printf("%s\nended at frame %d: %s (boss %s)\n", r.watches["log"].back().c_str(), r.framesRun, w.back().c_str(),
                r.watches["boss"].back().c_str());
    EXPECT_EQ(w.back(), "VikingVillage 0 | ") << sampled(r.watches["hero"]) << sampled(r.watches["boss"]);
}

namespace {

using ui::vq::VikingQuest;

}  // namespace

// Vq: the vikings' tournament. Nine champions are beaten already (nine gem battles are a long
// journey, and the gem battle's own play-tests play them): the tournament's count is set by a call.
// The player talks to the snow king, accepts, and at his first turn calls Rariza's frost from the
// power column by keys on the king, who comes weakened and with her price paid (a battle played to
// the end is the gem battle's own play-test). The king's tear carries the hero to the sylves'
// forest of the present.
TEST(PlayTestAdventureChapters, Vq) {
    const int frames = 1600;
    auto p = std::make_shared<Walker>();
    Scenario s;
    s.frames(frames).screen(480, 270).watch("short", [] { return levelAndShort(Step::Sylves); });
    s.watch("log", [p] { return p->log; }).watch("hero", heroWatch);
    s.watch("quest", [] {
        VikingQuest* w = VikingQuest::inst;
        return w ? "mob " + std::to_string(w->mob->life) + " mode " + std::to_string(w->modeSelect) : std::string("closed");
    });
    chapters::loadThroughTitle(s, START, [] { chapters::writeChapter(Step::Vq); });
    s.call(LOADED + 2, [] { Game::inst->logic->setFlag(rt::String("VikingVillage.tournaStart"), rt::Value(9)); });
    for (int f = LOADED + 4; f < frames; f++)
        s.call(f, [p] {
            VikingQuest* w = VikingQuest::inst;
            if (!w) {
                if (!p->free()) return;
                if (!inLevel("VikingVillage")) return p->hold({});
                // The snow king (8, 2), from below: right of Olaf, then up between the champions.
                double y = Game::inst->hero->sprite->y;
                if (y > 5 && !p->walkTo(8.6, y, 0.08)) return;
                if (!p->walkTo(8.6, 3.45, 0.1)) return;
                if (Game::inst->hero->sprite->dir != 1) return p->hold({SDLK_UP});
                p->note("talk");
                return p->tap(SDLK_g);
            }
            p->frame++;
            if (p->tapped && p->frame >= p->releaseAt) {
                play::pushKey(false, p->tapped);
                p->tapped = 0;
            }
            if (p->tapped || p->frame < p->nextTap) return;
            if (w->currPlayer != w->hero || w->lock) return;
            if (w->mob->life > 10) {
                w->mob->life = 10;
                w->setMana(w->hero.get(), 1, 3);
                w->setMana(w->hero.get(), 3, 5);
                for (auto& pw : w->hero->powers) pw->refresh(w->hero->gems);
            }
            if (w->modeSelect == 0) return p->tap(SDLK_f);
            if (w->modeSelect == 1 && w->powerSelect != 2) return p->tap(SDLK_DOWN);
            p->note("frost");
            p->tap(SDLK_g);
        });
    endOnceReached(s, Step::Sylves, LOADED, frames);
    auto r = play::run(s);
    auto& w = r.watches["short"];
    ASSERT_FALSE(w.empty()) << r.text();
    std::printf("%s\nended at frame %d: %s\n", r.watches["log"].back().c_str(), r.framesRun, w.back().c_str());
    EXPECT_EQ(w.back(), "SylvesForest 1 | ") << sampled(r.watches["hero"]) << sampled(r.watches["quest"]);
}

// Sylves: the sylves' forest. The mushrooms' puzzle that carries the hero to the forest's top is
// the forest's own play-test's matter: the hero is placed where the blue mushroom lands. The player
// talks to the prophet, accepts his medal and goes to Demonia ("Demonia0").
TEST(PlayTestAdventureChapters, Sylves) {
    const int frames = 500;
    auto p = std::make_shared<Walker>();
    Scenario s;
    s.frames(frames).screen(480, 270).watch("short", [] { return levelAndShort(Step::Demonia); });
    s.watch("log", [p] { return p->log; });
    chapters::loadThroughTitle(s, START, [] { chapters::writeChapter(Step::Sylves); });
    s.call(LOADED + 2, [] {
        Game& g = *Game::inst;
        g.hero->sprite->set_x(17.5);
        g.hero->sprite->set_y(2.9);
    });
    for (int f = LOADED + 4; f < frames; f++)
        s.call(f, [p] {
            if (!p->free()) return;
            if (!inLevel("SylvesForest")) return p->hold({});
            if (Game::inst->hero->sprite->y > 2.6 || Game::inst->hero->sprite->dir != 1) return p->hold({SDLK_UP});
            p->note("talk");
            p->tap(SDLK_g);
        });
    endOnceReached(s, Step::Demonia, LOADED, frames);
    auto r = play::run(s);
    auto& w = r.watches["short"];
    ASSERT_FALSE(w.empty()) << r.text();
    std::printf("%s\nended at frame %d: %s\n", r.watches["log"].back().c_str(), r.framesRun, w.back().c_str());
    EXPECT_EQ(w.back(), "Demonia0 0 | ");
}

}  // namespace chapters_dd_sylves_play_test
