// Chapter steps of the demon land, from `Demonia` to `DemoniaEnd`: each case loads its step through
// the title; the hero stands at the middle of the level, whose script starts a tactics battle (the
// hero and one companion against two troops). A player at the keyboard moves each unit next to an
// enemy and strikes; the victory leads on, and the live record must hold the next step's state
// (its flags, troops and Fame, level and period). At the war camp (`Demonia7`) the player first
// buys nine recruits at the army screen.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ent/HeroApi.h"
#include "ent/t/Fighter.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/State.h"
#include "logic/TacticsIA.h"
#include "play/chapter_steps.h"
#include "play/harness.h"
#include "play/tactics_pilot.h"
#include "ui/Dialog.h"
#include "ui/SelectMenu.h"
#include "ui/TacticsStrategy.h"
#include "h2d/Graphics.h"
#include "ui/UI.h"

namespace chapters_demonia_play_test {

namespace {

ui::TacticsStrategy* demoniaArmyScreen(Game& g) {
    for (auto& w : g.ui->windows)
        if (auto* s = dynamic_cast<ui::TacticsStrategy*>(w.get())) return s;
    return nullptr;
}

bool demoniaOtherWindow(Game& g) {
    for (auto& w : g.ui->windows)
        if (!dynamic_cast<ui::TacticsStrategy*>(w.get())) return true;
    return false;
}

std::string demoniaUnitName(const ent::Entity& u) { return u.kind.name.isNull() ? "Hero" : u.kind.name.utf8(); }

// A player at the keyboard, run at the end of every frame: it reads the screen as a player sees
// it and taps keys through SDL's queue. Speech boxes are closed; at the army screen it buys
// recruits until the army holds `recruits`, then leaves; in a battle each unit of the party walks
// next to the nearest enemy it reaches and strikes it (or waits when none is in reach).
struct DemoniaPlayer : play::KeyTaps {
    int recruits = 0;

    // The reachable free cell next to an enemy that the flood reaches with the most moves left.
    static logic::tactics::Cell goal(logic::TacticsIA& ia, ent::t::Fighter& u) {
        tactics_pilot::Goal g{ia, u};
        for (auto& m : ia.monsters) g.beside(*m);
        return g.cell;
    }

    void army(Game& g, ui::TacticsStrategy& s) {
        if (!s.ready || s.askConfirm || demoniaOtherWindow(g)) {
            if (demoniaOtherWindow(g)) tap(SDLK_SPACE);  // the tent's greeting, a purchase's "yes"
            return;
        }
        if (g.state->tacticsTroups->Recruit < recruits) {
            if (s.posCursor != 0) return tap(SDLK_LEFT);
            note("recruit");
            return tap(SDLK_SPACE);
        }
        note("leave");
        tap(SDLK_BACKSPACE);
    }

    void step() {
        bool ready = tick();
        auto* g = Game::inst.get();
        if (!g || !g->ui || !g->state || !ready) return;
        if (auto* s = demoniaArmyScreen(*g)) return army(*g, *s);
        for (auto& w : g->ui->windows)
            if (dynamic_cast<ui::Dialog*>(w.get())) return tap(SDLK_SPACE);
        auto* ia = g->tacticsIA.get();
        if (!ia || ia->transitionEnCours || ia->finished || ia->deathEnCours || ia->isTalking) return;
        if (ia->sel && !ia->sel->isRemoved()) {
            auto& menu = *ia->sel;
            if (menu.coolDown > 0) return;
            int want = ia->defaultAttackTarget(*ia->currentFighter) ? 0 : 1;  // attack, else wait
            if (menu.curChoice < want) return tap(SDLK_DOWN);
            if (menu.curChoice > want) return tap(SDLK_UP);
            note((want == 0 ? "attack " : "wait ") + demoniaUnitName(*ia->currentFighter));
            return tap(SDLK_SPACE);
        }
        if (g->heroApi && g->heroApi->isLocked()) return;
        if (ia->curf) return tap(SDLK_SPACE);
        if (ia->action && ia->lastAlly) {
            auto c = goal(*ia, *ia->lastAlly);
            if (tactics_pilot::cursorTo(*this, *ia, c.x, c.y)) {
                note("move " + std::to_string(c.x) + "," + std::to_string(c.y));
                tap(SDLK_SPACE);
            }
            return;
        }
        if (ia->target && ia->target->pSide && !ia->target->played) {
            note("select " + demoniaUnitName(*ia->target));
            tap(SDLK_SPACE);
        }
    }
};

std::string demoniaBoard() {
    auto* g = Game::inst.get();
    auto* ia = g ? g->tacticsIA.get() : nullptr;
    if (!ia) return "-";
    std::string s = ia->actifPlayer.isNull() ? "?" : ia->actifPlayer.utf8();
    for (auto& u : ia->fighters)
        s += " " + demoniaUnitName(*u) + "@" + std::to_string(u->get_px()) + "," + std::to_string(u->get_py()) + ":" + std::to_string(u->life);
    return s;
}

std::string demoniaFameWatch() {
    auto* g = Game::inst.get();
    if (!g || !g->state || !g->state->tacticsTroups) return "-";
    auto& t = *g->state->tacticsTroups;
    return "Fame " + std::to_string(t.Fame) + " R" + std::to_string(t.Recruit) + " D" + std::to_string(t.Demon) + " C" +
           std::to_string(t.Catapult);
}

// Loads `step` through the title and lets the player fight its battle, for at most `frames` frames:
// the run ends a few frames after the live record holds the state of `next`; it must hold it at
// the end, and the run reports no error. The party's two
// units strike once each.
void playDemoniaStep(Step step, Step next, int frames, int recruits = 0) {
    auto player = std::make_shared<DemoniaPlayer>();
    player->recruits = recruits;
    play::Scenario s;
    s.frames(frames).screen(480, 270);
    s.watch("level", chapters::levelWatch).watch("board", demoniaBoard).watch("army", demoniaFameWatch);
    s.watch("player", [player] {
        player->step();
        return player->log;
    });
    s.watch("short", [next] { return chapters::shortOf(next); });
    // A speech box on screen with the touch pad's joystick ring still shown: the ring lay over the
    // words of a box in the screen's lower left (the war camp's townsman).
    s.watch("ring", [] {
        Game* g = Game::inst.get();
        if (!g || !g->ui || !g->input || !g->input->pad || !g->input->pad->visible) return std::string("-");
        for (auto& w : g->ui->windows)
            if (dynamic_cast<ui::Dialog*>(w.get())) return std::string("over a speech box");
        return std::string("-");
    });
    chapters::loadThroughTitle(s, 5, [step] { chapters::writeChapter(step); });
    chapters::endOnceReached(s, next, 5 + chapters::TURN, frames);
    auto r = play::run(s);
    auto& shortLines = r.watches["short"];
    ASSERT_FALSE(shortLines.empty()) << r.text();
    int reached = -1;
    for (size_t f = 0; f < shortLines.size() && reached < 0; f++)
        if (shortLines[f].empty()) reached = int(f);
    std::printf("reached at frame %d; player: %s\n", reached, r.watches["player"].back().c_str());
    EXPECT_EQ(shortLines.back(), "");
    // The player runs in the scenario's process: its orders are read from its log. Two strikes;
    // one where the great priest falls first (his last words end his soldier).
    const std::string& log = r.watches["player"].back();
    auto count = [&log](const std::string& what) {
        int n = 0;
        for (size_t i = log.find(what); i != std::string::npos; i = log.find(what, i + 1)) n++;
        return n;
    };
    EXPECT_GE(count(" attack "), 1) << log;
    EXPECT_LE(count(" attack "), 2) << log;
    EXPECT_EQ(count(" wait "), 0) << log;
    EXPECT_EQ(count(" recruit;"), recruits) << log;
    EXPECT_TRUE(r.errors.empty()) << r.text();
    int ringOver = -1;
    for (size_t f = 0; f < r.watches["ring"].size() && ringOver < 0; f++)
        if (r.watches["ring"][f] != "-") ringOver = int(f);
    EXPECT_EQ(ringOver, -1) << "the joystick's ring shown with a speech box";
    if (::testing::Test::HasFailure())
        for (size_t f = 0; f < shortLines.size(); f += 50)
            std::printf("%zu %s | %s | %s\n", f, r.watches["level"][f].c_str(), r.watches["army"][f].c_str(),
                        r.watches["board"][f].c_str());
}

}  // namespace

// The gate: the guards fall, the gate's flag is set, on to the ash plains.
TEST(PlayTestAdventureChapters, Demonia) { playDemoniaStep(Step::Demonia, Step::Demonia1, 895); }

// The ash plains: the plains' renown gives the army its first rank of Fame.
TEST(PlayTestAdventureChapters, Demonia1) { playDemoniaStep(Step::Demonia1, Step::Demonia11, 910); }

TEST(PlayTestAdventureChapters, Demonia11) { playDemoniaStep(Step::Demonia11, Step::Demonia2, 915); }

TEST(PlayTestAdventureChapters, Demonia2) { playDemoniaStep(Step::Demonia2, Step::Demonia3, 900); }

TEST(PlayTestAdventureChapters, Demonia3) { playDemoniaStep(Step::Demonia3, Step::Demonia4, 925); }

TEST(PlayTestAdventureChapters, Demonia4) { playDemoniaStep(Step::Demonia4, Step::Demonia5, 910); }

// The demon pens: Poutros and the catapult join the army (the hero's "addPoutros" and
// "addCatapult"); the pens' own flag comes only after the ember bridge.
TEST(PlayTestAdventureChapters, Demonia5) { playDemoniaStep(Step::Demonia5, Step::Demonia6, 905); }

// The ember bridge sets the flag of the pens behind it (Demonia5), not its own.
TEST(PlayTestAdventureChapters, Demonia6) { playDemoniaStep(Step::Demonia6, Step::Demonia7, 915); }

// The war camp: nine recruits bought at the army screen (100 + 125 + ... + 300 Fame), then the
// battle; the camp's renown sets the Fame of the next step.
TEST(PlayTestAdventureChapters, Demonia7) { playDemoniaStep(Step::Demonia7, Step::Demonia8, 1260, 9); }

// The demon walls set their own flag and the ember bridge's (Demonia6).
TEST(PlayTestAdventureChapters, Demonia8) { playDemoniaStep(Step::Demonia8, Step::Demonia9, 895); }

TEST(PlayTestAdventureChapters, Demonia9) { playDemoniaStep(Step::Demonia9, Step::DemoniaEnd, 660); }

// The demon throne: the last battle, then the time stone carries the hero to the futur's
// Windvalley2.
TEST(PlayTestAdventureChapters, DemoniaEnd) { playDemoniaStep(Step::DemoniaEnd, Step::Wing, 700); }

}  // namespace chapters_demonia_play_test
