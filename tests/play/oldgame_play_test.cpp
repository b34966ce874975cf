// Play-tests of the retro minigames, the card game and the window puzzles in the real program. A
// driver run in every frame reads what is on screen and answers with keys as a player would: at
// the workshop's console robot (antik) it refuses paddle tennis and plays snake into the border, or
// plays invaders to the end aiming at the nearest monster; a pause in the middle freezes the game.
// In the past capital it plays the dealer's cards to four pairs (the first, fair game) and then
// loses the second; it solves the engineer's pipes with the cursor keys and gives up the mirrors.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ent/HeroApi.h"
#include "ent/z/Hero.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "logic/OldGame.h"
#include "map/Level.h"
#include "play/harness.h"
#include "play/sample_picture.h"
#include "play/style_watch.h"
#include "rt/Class.h"
#include "ui/CapitalGame.h"
#include "ui/Dialog.h"
#include "ui/Invader.h"
#include "ui/OldGame.h"
#include "ui/SelectMenu.h"
#include "ui/Snake.h"
#include "ui/UI.h"
#include "ui/enigma/Engineer.h"
#include "ui/enigma/Enigma08.h"

namespace oldgame_play_test {

using play::Scenario;

namespace {

void placeHero(double x, double y, int dir) {
    Game& g = *Game::inst;
    g.hero->sprite->set_x(x);
    g.hero->sprite->set_y(y);
    if (auto* h = dynamic_cast<ent::z::Hero*>(g.hero.get())) h->setDir(dir);
}

void travel(const char* level, int time, const char* anchor) {
    Game& g = *Game::inst;
    g.state->currentLevel = rt::String(level);
    g.state->currentTime = time;
    g.state->startAnchor = rt::String(anchor);
    g.changeLevel();
}

using style_watch::windowOf;

// Presses keys for one frame each, holds others, and runs a plan every frame.
struct Driver {
    std::vector<int32_t> tapped, held;
    int wait = 0;
    int answers = 0;  // yes/no lists answered
    std::vector<bool> yesNo;  // the answers to give, in turn (then yes)
    std::function<void(Driver&)> inGame;  // what to do while a minigame, card game or puzzle runs
    std::string lastText;
    int talksLeft = 1;  // talks to begin when nothing is open
    int idle = 0;

    void tap(int32_t k) {
        play::pushKey(true, k);
        tapped.push_back(k);
    }
    void hold(std::vector<int32_t> keys) {
        for (int32_t k : held)
            if (std::find(keys.begin(), keys.end(), k) == keys.end()) play::pushKey(false, k);
        for (int32_t k : keys)
            if (std::find(held.begin(), held.end(), k) == held.end()) play::pushKey(true, k);
        held = std::move(keys);
    }
    void operator()() {
        for (int32_t k : tapped) play::pushKey(false, k);
        tapped.clear();
        Game* g = Game::inst.get();
        if (!g || !g->ui) return;
        if (wait > 0) {
            wait--;
            return;
        }
        if (windowOf<ui::SelectMenu>()) {
            // A yes/no list: yes is the first line, no the second; keys count after its cool-down.
            hold({});
            if (!listSeen) {
                listSeen = true;
                wait = 20;
                return;
            }
            bool yes = size_t(answers) >= yesNo.size() || yesNo[size_t(answers)];
            if (!yes && !movedDown) {
                tap(SDLK_DOWN);
                movedDown = true;
                wait = 3;
                return;
            }
            tap(SDLK_g);
            movedDown = false;
            listSeen = false;
            answers++;
            wait = 8;
            return;
        }
        if (inGame && (g->oldGame || windowOf<ui::CapitalGame>() || started())) {
            inGame(*this);
            return;
        }
        hold({});
        if (g->ui->windows.empty() && !g->oldGame) {
            if (++idle > 20 && talksLeft > 0) {
                talksLeft--;
                idle = 0;
                tap(SDLK_g);
                wait = 10;
            }
            return;
        }
        idle = 0;
        // A speech box or a banner: read on.
        for (auto& w : g->ui->windows) {
            if (auto* p = dynamic_cast<ui::enigma::Puzzle*>(w.get()); p && p->begun) continue;
            if (dynamic_cast<ui::CapitalGame*>(w.get()) || dynamic_cast<ui::OldGame*>(w.get())) continue;
            if (auto* d = dynamic_cast<ui::Dialog*>(w.get())) lastText = d->text.utf8();
            tap(SDLK_g);
            wait = 5;
            return;
        }
    }
    bool movedDown = false;
    bool listSeen = false;
    static bool started() {
        auto* p = windowOf<ui::enigma::Puzzle>();
        return p && (p->start || p->resolved);
    }
};

// The game's state in one line: level, the running game style, the pad, data.win, the gold.
std::string modeWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->level) return "none";
    std::string s = g->level->id().utf8();
    if (g->oldGame) s += " oldgame";
    if (windowOf<ui::CapitalGame>()) s += " cards";
    if (windowOf<ui::enigma::Puzzle>()) s += " puzzle";
    if (g->input) s += g->input->currentState == InputState::MINIGAME ? " minipad" : g->input->currentState == InputState::EXPLORATION ? " explore" : " otherpad";
    if (!g->scriptData.isNull()) {
        auto w = rt::getField(g->scriptData, rt::String("win"));
        if (!w.isNull()) s += w.isTrue() ? " win=true" : " win=false";
    }
    if (g->ui->isPaused()) s += " paused";
    return s;
}

// The open speech box's text.
std::string textWatch() {
    Game* g = Game::inst.get();
    std::string t;
    if (g && g->ui)
        for (auto& w : g->ui->windows)
            if (auto* d = dynamic_cast<ui::Dialog*>(w.get())) t = d->text.utf8();
    return t;
}

int firstWith(const std::vector<std::string>& w, const std::string& text, int from = 0) {
    for (size_t i = size_t(from); i < w.size(); i++)
        if (w[i].find(text) != std::string::npos) return int(i);
    return -1;
}

// Ends the run `after` frames once the open speech box's text has held `text`: what follows the
// last line a case checks is not played. The scenario's frames stay the bound of a run that never
// gets there.
void quitAfterText(Scenario& s, int from, int frames, const std::string& text, int after = 10) {
    auto seen = std::make_shared<int>(-1);
    for (int f = from; f < frames; f++)
        s.call(f, [seen, text, f, after] {
            if (*seen < 0 && textWatch().find(text) != std::string::npos) *seen = f;
            if (*seen >= 0 && f == *seen + after) {
                SDL_Event e{};
                e.type = SDL_QUIT;
                SDL_PushEvent(&e);
            }
        });
}

constexpr int ARRIVE = 60, TALK = 120;

Scenario atConsole(const std::shared_ptr<Driver>& d, int frames) {
    Scenario s;
    s.screen(480, 270).atChapter(Step::Intro).frames(frames).watch("mode", modeWatch).watch("text", textWatch);
    s.call(2, [] { travel("MagiMachinesInterior", 3, "entrance"); });
    s.call(ARRIVE, [] { placeHero(10.5, 5.3, 1); });
    for (int f = TALK; f < frames; f++) s.call(f, [d] { (*d)(); });
    return s;
}

}  // namespace

TEST(PlayTestOldGame, SnakeLostAtTheBorderTheScriptGoesOnAndAPauseFreezesIt) {
    auto d = std::make_shared<Driver>();
    d->yesNo = {false, true};  // not paddle tennis; snake
    const int frames = 1300;
    auto snakeX = [] {
        Game* g = Game::inst.get();
        auto* w = g && g->oldGame ? dynamic_cast<ui::Snake*>(g->oldGame->uiOldGame.get()) : nullptr;
        return w ? std::to_string(int(w->snake->x * 10)) : std::string("-");
    };
    auto s = atConsole(d, frames);
    s.watch("snake", snakeX);
    // The pause menu over the running game, and closed again.
    s.call(560, [] { play::pushKey(true, SDLK_p); }).call(562, [] { play::pushKey(false, SDLK_p); });
    s.call(640, [] { play::pushKey(true, SDLK_ESCAPE); }).call(642, [] { play::pushKey(false, SDLK_ESCAPE); });
    quitAfterText(s, TALK, frames, "Game over");
    auto report = play::play(s);
    auto& m = report.watches["mode"];
    auto& x = report.watches["snake"];
    ASSERT_FALSE(m.empty()) << report.text();
    int start = firstWith(m, "oldgame");
    ASSERT_GT(start, 0) << m[100] << " / " << m[500] << " / " << report.watches["text"][300] << report.text();
    EXPECT_NE(m[size_t(start)].find("minipad"), std::string::npos) << m[size_t(start)];
    // Paused: the snake stands still; afterwards it moves on.
    int paused = firstWith(m, "paused");
    ASSERT_GT(paused, start) << report.text();
    int resumed = paused;
    while (resumed < frames && m[size_t(resumed)].find("paused") != std::string::npos) resumed++;
    EXPECT_GT(resumed - paused, 30);
    EXPECT_EQ(x[size_t(paused + 2)], x[size_t(resumed - 1)]);
    // Into the border: lost, the pad back to exploring, the script answers.
    int over = firstWith(m, "win=false");
    ASSERT_GT(over, resumed) << report.text();
    int back = firstWith(m, "explore", over);
    ASSERT_GT(back, over);
    EXPECT_EQ(m[size_t(back)].find("oldgame"), std::string::npos);
    EXPECT_GT(back - over, 55);  // the result stays a second on screen
    EXPECT_GT(firstWith(report.watches["text"], "Game over", back), 0) << report.text();
    EXPECT_TRUE(report.errors.empty()) << report.text();
}

TEST(PlayTestOldGame, InvadersWonByAimingAtTheNearestMonster) {
    auto d = std::make_shared<Driver>();
    d->yesNo = {false, false, false, true};
    d->inGame = [](Driver& dr) {
        Game* g = Game::inst.get();
        auto* w = g->oldGame ? dynamic_cast<ui::Invader*>(g->oldGame->uiOldGame.get()) : nullptr;
        if (!w || w->monsters.empty()) return dr.hold({});
        // The monster whose centre is nearest the gun's barrel, lowest first among equals.
        double gun = w->hero->x + 7.5, best = 1e9;
        for (auto& mo : w->monsters) {
            double c = mo->x + 6 - gun;
            if (std::abs(c) < std::abs(best)) best = c;
        }
        if (best > 1) dr.hold({SDLK_RIGHT, SDLK_g});
        else if (best < -1) dr.hold({SDLK_LEFT, SDLK_g});
        else dr.hold({SDLK_g});
    };
    const int frames = 3600;
    auto s = atConsole(d, frames);
    quitAfterText(s, TALK, frames, "High score");
    auto report = play::play(s);
    auto& m = report.watches["mode"];
    ASSERT_FALSE(m.empty()) << report.text();
    int won = firstWith(m, "win=true");
    ASSERT_GT(won, 0) << report.text();
    EXPECT_NE(m[size_t(won)].find("oldgame"), std::string::npos);
    EXPECT_GT(firstWith(report.watches["text"], "High score", won), 0) << report.text();
    EXPECT_EQ(m.back().find("oldgame"), std::string::npos) << m.back();
    EXPECT_NE(m.back().find("explore"), std::string::npos) << m.back();
    EXPECT_TRUE(report.errors.empty()) << report.text();
}

namespace {

// In the capital: the dealer's game or a puzzle, a character at a time.
Scenario inCapital(const std::shared_ptr<Driver>& d, int frames, double hx, double hy) {
    Scenario s;
    s.screen(480, 270).atChapter(Step::Capital).frames(frames).watch("mode", modeWatch).watch("text", textWatch);
    s.watch("gold", [] {
        Game* g = Game::inst.get();
        return g && g->state ? std::to_string(g->state->gold) : std::string("-");
    });
    s.call(ARRIVE, [hx, hy] { placeHero(hx, hy, 1); });
    for (int f = TALK; f < frames; f++) s.call(f, [d] { (*d)(); });
    return s;
}

// Picks pairs by their identities: the cursor moved with the arrows, then confirm.
void pickPairs(Driver& dr) {
    auto* w = windowOf<ui::CapitalGame>();
    if (!w || w->lock || w->gameOver || dr.wait > 0) return;
    int target = -1;
    if (w->played.size() == 1) {
        for (int i = 0; i < 9; i++)
            if (w->board[size_t(i)] != w->played[0] && w->board[size_t(i)]->id == w->played[0]->id) target = i;
    } else if (w->played.empty()) {
        for (int i = 0; i < 9 && target < 0; i++)
            if (w->board[size_t(i)]->hide && w->board[size_t(i)]->id != 0) target = i;
    }
    if (target < 0) return;
    int at = w->selected;
    if (at % 3 < target % 3) dr.tap(SDLK_RIGHT);
    else if (at % 3 > target % 3) dr.tap(SDLK_LEFT);
    else if (at / 3 < target / 3) dr.tap(SDLK_DOWN);
    else if (at / 3 > target / 3) dr.tap(SDLK_UP);
    else dr.tap(SDLK_g), dr.wait = 3;
    dr.wait = std::max(dr.wait, 1);
}

}  // namespace

TEST(PlayTestOldGame, TheDealersFairGameGivesFourPairsAndTheSecondIsLost) {
    auto d = std::make_shared<Driver>();
    d->inGame = pickPairs;
    d->talksLeft = 2;  // a second game once the first is over
    const int frames = 2600;
    auto s = inCapital(d, frames, 16.5, 6.3);
    quitAfterText(s, TALK, frames, "The joker! 3 pairs");
    // Who says the open speech box's words: the name it shows.
    s.watch("speaker", [] {
        Game* g = Game::inst.get();
        std::string n = "-";
        if (g && g->ui)
            for (auto& w : g->ui->windows)
                if (auto* d = dynamic_cast<ui::Dialog*>(w.get())) n = d->speaker.name.isNull() ? "none" : d->speaker.name.utf8();
        return n;
    });
    auto report = play::play(s);
    auto& m = report.watches["mode"];
    auto& t = report.watches["text"];
    auto& gold = report.watches["gold"];
    ASSERT_FALSE(m.empty()) << report.text();
    // The dealer's question, his first line, goes under his name.
    int asked = firstWith(t, "A game of cards?");
    ASSERT_GT(asked, 0) << report.text();
    EXPECT_EQ(report.watches["speaker"][size_t(asked)], "Gambler");
    int first = firstWith(m, "cards");
    ASSERT_GT(first, 0) << report.text();
    int end1 = firstWith(t, "All four pairs", first);
    std::string seq;
    for (size_t i = 1; i < t.size(); i++)
        if (t[i] != t[i - 1] || m[i] != m[i - 1]) seq += std::to_string(i) + ": " + m[i] + " | " + t[i] + " | " + gold[i] + "\n";
    ASSERT_GT(end1, first) << seq;
    EXPECT_EQ(std::stoi(gold[size_t(end1)]) - std::stoi(gold[size_t(first)]), 40);
    int second = firstWith(m, "cards", end1);
    ASSERT_GT(second, end1) << report.text();
    int end2 = firstWith(t, "The joker! 3 pairs", second);
    ASSERT_GT(end2, second) << report.text();
    EXPECT_EQ(std::stoi(gold[size_t(end2)]) - std::stoi(gold[size_t(second)]), 30);
    EXPECT_TRUE(report.errors.empty()) << report.text();
}

namespace {

// The pipes: each wrong cell swapped with a later cell showing the image it needs.
void solvePipes(Driver& dr) {
    auto* p = windowOf<ui::enigma::Engineer>();
    if (!p || !p->start || p->resolved || dr.wait > 0) return;
    auto l = ui::enigma::Engineer::pipesLayout();
    int target = -1;
    if (p->pressId) {
        int c = *p->pressId;
        for (int o = c + 1; o < 25 && target < 0; o++)
            if (!l.locked[size_t(o)] && p->pipes[size_t(o)]->id == l.ids[size_t(c)]) target = o;
    } else {
        for (int c = 0; c < 25 && target < 0; c++)
            if (p->pipes[size_t(c)]->id != l.ids[size_t(c)]) target = c;
    }
    if (target < 0) return;
    int at = p->selected;
    if (at % 5 < target % 5) dr.tap(SDLK_RIGHT);
    else if (at % 5 > target % 5) dr.tap(SDLK_LEFT);
    else if (at / 5 < target / 5) dr.tap(SDLK_DOWN);
    else if (at / 5 > target / 5) dr.tap(SDLK_UP);
    else dr.tap(SDLK_g);
    dr.wait = 1;
}

}  // namespace

TEST(PlayTestOldGame, ThePipesSolvedByKeysAndTheMirrorsGivenUp) {
    auto d = std::make_shared<Driver>();
    d->inGame = solvePipes;
    const int frames = 3400;
    auto s = inCapital(d, frames, 14.5, 7.3);
    // Mid-solve: the engineer's window is open from frame 140 to 600.
    constexpr int PICTURE = 300;
    s.screenshot(PICTURE, "pipes");
    // Then, once the engineer's thanks are read and the street is free again, the optician, whose
    // mirrors are given up: cancel, and yes to the question.
    auto thanked = std::make_shared<int>(-1);
    for (int f = TALK; f < frames; f++)
        s.call(f, [d, thanked, f] {
            Game* g = Game::inst.get();
            if (*thanked == -1 && textWatch().find("The steam flows again") != std::string::npos) *thanked = 0;
            if (*thanked == 0 && g && g->ui && g->ui->windows.empty() && !windowOf<ui::enigma::Puzzle>()) *thanked = f;
            if (*thanked <= 0) return;
            if (f == *thanked + 30) placeHero(6.5, 12.3, 1);
            if (f == *thanked + 32) {
                d->talksLeft = 1;
                d->inGame = [](Driver& dr) {
                    auto* p = windowOf<ui::enigma::Enigma08>();
                    if (p && p->start && !p->resolved && dr.wait == 0) dr.tap(SDLK_ESCAPE), dr.wait = 20;
                };
            }
        });
    quitAfterText(s, TALK, frames, "Light is a tricky thing");
    auto report = play::play(s);
    auto& m = report.watches["mode"];
    auto& t = report.watches["text"];
    ASSERT_FALSE(m.empty()) << report.text();
    int pipes = firstWith(m, "puzzle");
    ASSERT_GT(pipes, 0) << report.text();
    // The picture shows the puzzle, not the capital: left of the board stands the boiler, red,
    // where the capital's street is sand.
    EXPECT_NE(m[size_t(PICTURE)].find("puzzle"), std::string::npos) << m[size_t(PICTURE)];
    ASSERT_EQ(report.pictures.size(), 1u) << report.text();
    EXPECT_TRUE(play::near(report.pictures[0].at(188, 165), 0x8a3a2aff, 8)) << std::hex << report.pictures[0].at(188, 165);
    int solved = firstWith(t, "The steam flows again", pipes);
    ASSERT_GT(solved, pipes) << report.text();
    int mirrors = firstWith(m, "puzzle", solved);
    ASSERT_GT(mirrors, solved) << report.text();
    EXPECT_GT(firstWith(t, "Give up", mirrors), mirrors) << report.text();
    EXPECT_GT(firstWith(t, "Light is a tricky thing", mirrors), mirrors) << report.text();
    EXPECT_EQ(m.back().find("puzzle"), std::string::npos) << m.back();
    EXPECT_TRUE(report.errors.empty()) << report.text();
}

}  // namespace oldgame_play_test

namespace oldgame_play_test {

namespace {

// Starts a minigame directly, past its intro, for a picture of it in play.
void startMinigame(const char* name) {
    Game& g = *Game::inst;
    if (g.oldGame) g.switchOldGame(false);
    g.switchOldGame(true, rt::Value(rt::String(name)));
    if (g.oldGame) g.oldGame->uiOldGame->intro = 0;
}

// Opens a puzzle on the optician and solves it in place (its report then runs the reveal).
void solvedPuzzle(const char* name) {
    Game& g = *Game::inst;
    g.logic->enigma(nullptr, rt::String(name), [](bool) {});
    auto* p = windowOf<ui::enigma::Puzzle>();
    if (!p) return;
    if (auto* m = dynamic_cast<ui::enigma::Enigma08*>(p)) {
        const int target[6] = {0, 23, 33, 3, 21, 30};
        for (int i = 0; i < 6; i++) m->mirrors[size_t(i)]->id = -1;
        for (int i = 0; i < 6; i++) m->moveMirror(*m->mirrors[size_t(i)], target[i]);
        m->updateRay();
    } else if (auto* e = dynamic_cast<ui::enigma::Engineer*>(p)) {
        auto l = e->layout();
        for (size_t c = 0; c < e->pipes.size(); c++)
            for (size_t o = c + 1; o < e->pipes.size() && e->pipes[c]->id != l.ids[c]; o++)
                if (!l.locked[o] && e->pipes[o]->id == l.ids[c]) e->swap(int32_t(c), int32_t(o));
    }
}

}  // namespace

// Pictures of each game in play and each puzzle solved (QV_PICTURES writes them).
TEST(PlayTestOldGame, GalleryOfTheGamesAndThePuzzles) {
    Scenario s;
    s.halfScreen().atChapter(Step::Capital).frames(1000);
    const char* games[] = {"pong", "snake", "pacman", "invader"};
    for (int i = 0; i < 4; i++) {
        s.call(60 + 100 * i, [n = games[i]] { startMinigame(n); });
        s.screenshot(60 + 100 * i + 90, games[i]);
    }
    s.call(455, [] {
        Game& g = *Game::inst;
        if (g.oldGame) g.switchOldGame(false);
        rt::create<ui::CapitalGame>(true);
    });
    s.screenshot(470, "cards");
    s.call(480, [] {
        if (auto* w = windowOf<ui::CapitalGame>()) w->remove();
    });
    const char* puzzles[] = {"engineer", "peintura", "optic"};
    for (int i = 0; i < 3; i++) {
        s.call(500 + 150 * i, [n = puzzles[i]] { solvedPuzzle(n); });
        // Once the HUD's status panel has slid away from the back button's corner and the title
        // has typed itself out.
        s.screenshot(500 + 150 * i + 100, puzzles[i]);
        s.call(500 + 150 * i + 110, [] { Game::inst->logic->enigmaClear(); });
    }
    s.watch("title", [] {
        auto* p = windowOf<ui::enigma::Puzzle>();
        if (!p) return std::string("-");
        return (p->pos < 0 ? "typed " : "typing ") + p->pageText.utf8();
    });
    auto report = play::play(s);
    EXPECT_EQ(report.pictures.size(), 8u) << report.text();
    EXPECT_TRUE(report.errors.empty()) << report.text();
    // The pipes' six squares hold none of the lock mark's grey (its rim once spilt a grey column
    // onto the last elbow, a stray segment on the board wherever that piece lay).
    {
        play::SamplePng strip("extra/enigma/pipes.png");
        ASSERT_TRUE(strip.px);
        int grey = 0;
        for (int y = 0; y < strip.h; y++)
            for (int x = 0; x < 96; x++) grey += play::near(strip.at(x, y) | 0xFF, 0xD0D0D8FF, 40) && (strip.at(x, y) & 0xFF) > 0x40;
        EXPECT_EQ(grey, 0) << "the lock mark's grey on the pipes";
    }
    // Each puzzle's picture shows its whole heading: its row's number, then its title.
    const char* titles[] = {"N 04 - The engineer's pipes", "N 05 - The painter's mosaic", "N 06 - The mirrors"};
    for (int i = 0; i < 3; i++) {
        const std::string& title = report.watches["title"][size_t(500 + 150 * i + 100)];
        EXPECT_EQ(title.rfind(std::string("typed ") + titles[i] + " <br/>", 0), 0u) << title;  // the page's breaks after it
    }
    // The optician's mirrors are played on the pieces: the platform level's sword button, which
    // stood over the puzzle's right side, is gone with the rest of the pad, and the puzzle's dark
    // panel shows there.
    ASSERT_EQ(report.pictures.size(), 8u);
    // The touch pad's cross (left) and button (right) stand beside the console, not on it: the
    // console's sides read the same at their height as above them, untinted by the pad.
    for (int g = 0; g < 4; g++) {
        const auto& pic = report.pictures[size_t(g)];
        for (int x : {216, 744})
            for (int y : {340, 378, 396})
                EXPECT_TRUE(play::near(pic.at(x, y), pic.at(x, 160), 8)) << pic.label << " " << x << "," << y << ": " << std::hex << pic.at(x, y);
    }
    // The dealer's nine cards face down on the game's cream panel.
    const auto& cards = report.pictures[4];
    ASSERT_EQ(cards.label, "cards");
    EXPECT_TRUE(play::near(cards.at(250, 300), 0xF4E6C4FF, 8)) << std::hex << cards.at(250, 300);
    auto blue = [](int red, int green, int blue) { return blue > red + 40 && blue > green + 20; };
    EXPECT_GT(cards.share(260, 50, 700, 490, blue), 0.5) << "the cards' backs";
    const auto& optic = report.pictures[7];
    ASSERT_EQ(optic.label, "optic");
    const int spots[][2] = {{668, 357}, {675, 330}, {680, 385}, {650, 340}};
    for (auto& p : spots)
        EXPECT_TRUE(play::near(optic.at(p[0], p[1]), 0x22262EFF, 8)) << p[0] << "," << p[1] << ": " << std::hex << optic.at(p[0], p[1]);
    // The back button stands alone in its corner: the status panel (its life figures, bars and
    // bag), which showed under it through the veil, has slid away. Right of the button, where
    // the life bar stood, no pixel has the veiled bar's pink (red well over green).
    for (auto* picture : {&report.pictures[5], &report.pictures[6], &report.pictures[7]}) {
        int pink = 0;
        for (int y = 20; y < 45; y++)
            for (int x = 58; x < 100; x++) {
                uint32_t c = picture->at(x, y);
                pink += int(c >> 24) - int((c >> 16) & 255) > 40;
            }
        EXPECT_EQ(pink, 0) << picture->label;
    }
}

}  // namespace oldgame_play_test

namespace oldgame_play_test {

// A 4:3 screen (the reason for its size, with the HUD at 256 x 192): the touch pad's cross and
// button take the lower half, and the console, raised above them, reaches the top-left corner.
// The HUD's status panel has stepped out of its way; the menu icon (the pause) stays beside it.
TEST(PlayTestOldGame, OnA4By3ScreenTheConsoleLeavesTheCornerAndThePadClear) {
    Scenario s;
    s.screen(1024, 768).atChapter(Step::Capital).frames(41);
    s.call(30, [] { startMinigame("snake"); });
    s.screenshot(40, "snake");
    auto report = play::play(s);
    ASSERT_EQ(report.pictures.size(), 1u) << report.text();
    EXPECT_TRUE(report.errors.empty()) << report.text();
    const auto& pic = report.pictures[0];
    // Where the life bar stood, left of the console, no pixel has its pink (red well over green).
    int pink = 0;
    for (int y = 30; y < 60; y++)
        for (int x = 100; x < 155; x++) {
            uint32_t c = pic.at(x, y);
            pink += int(c >> 24) - int((c >> 16) & 255) > 40;
        }
    EXPECT_EQ(pink, 0);
    // The bag of the menu icon, at the screen's left.
    EXPECT_TRUE(play::near(pic.at(66, 60), 0xC08040FF, 8)) << std::hex << pic.at(66, 60);
    // The console reaches into the panel's width (which ran to x 228): its grey frame at x 175.
    EXPECT_TRUE(play::near(pic.at(175, 100), 0x5D5D66FF, 8)) << std::hex << pic.at(175, 100);
}

}  // namespace oldgame_play_test
