// Play-tests of the places where a player got stuck for good, each reached by the keys a player
// presses and then left:
// - the glitch's landing: from the antik world map the hero falls through the glitch; he lands out
//   of every breaker's line, stands there unharmed and walks onto the magic keys, which let him out;
// - a lost rhythm duel: the player presses every lane at once and misses; the hero dies, the
//   game-over menu comes, its confirm restarts the game and the arrows walk the hero again;
// - the workshop yard's machine: the hero walks onto its pad, Old Ferro's line opens once, confirm
//   closes it and the arrows walk the hero off the pad; and so with the other pads that say a line.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/Game.h"
#include "game/Program.h"
#include "game/Sprite.h"
#include "logic/DDR.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/fight_watch.h"
#include "play/harness.h"
#include "play/rhythm_presser.h"
#include "play/walk_arrow.h"
#include "ui/Banners.h"
#include "ui/Dialog.h"
#include "ui/SelectMenu.h"
#include "ui/Title.h"
#include "ui/UI.h"

namespace dead_ends_play_test {

using play::Scenario;
using Dir = play::HeldKeys::Dir;

namespace {

Game* game() { return Game::inst.get(); }

bool inLevel(const char* id) {
    Game* g = game();
    return g && g->level && g->hero && g->hero->sprite && g->level->id() == rt::String(id);
}

// The open line's text, "" without one.
std::string lineShown() {
    Game* g = game();
    if (!g || !g->ui) return "";
    for (auto& w : g->ui->windows)
        if (auto* d = dynamic_cast<ui::Dialog*>(w.get())) return d->text.utf8();
    return "";
}

// The open line's or announcement's text, "" without one.
std::string textOpen() {
    Game* g = game();
    if (!g || !g->ui) return "";
    for (auto& w : g->ui->windows) {
        if (auto* d = dynamic_cast<ui::Dialog*>(w.get())) return d->text.utf8();
        if (auto* a = dynamic_cast<ui::Announce*>(w.get())) return a->text.utf8();
    }
    return "";
}

bool textShown() {
    Game* g = game();
    if (!g || !g->ui) return false;
    for (auto& w : g->ui->windows)
        if (dynamic_cast<ui::Dialog*>(w.get()) || dynamic_cast<ui::Announce*>(w.get())) return true;
    return false;
}

// "<level> <x> <y> life <n>", " over" once the hero has died, " menu" with the game-over menu on
// screen, " line" with a line open.
std::string heroWatch() {
    Game* g = game();
    if (!g || !g->level || !g->hero || !g->hero->sprite) return "-";
    char b[128];
    std::snprintf(b, sizeof b, "%s %.2f %.2f life %d", g->level->id().utf8().c_str(), g->hero->sprite->x, g->hero->sprite->y,
                  g->hero->life);
    std::string s = b;
    if (g->logic && g->logic->died) s += " over";
    if (fight_watch::gameOverShown()) s += " menu";
    if (textShown()) s += " line";
    return s;
}

// The hero's x, y and life read back from a watch's line.
struct Seen {
    std::string level;
    double x = 0, y = 0;
    int life = -1;
};
Seen seen(const std::string& w) {
    Seen s;
    char level[64] = "";
    if (std::sscanf(w.c_str(), "%63s %lf %lf life %d", level, &s.x, &s.y, &s.life) == 4) s.level = level;
    return s;
}

// A player who reads: while a line or an announcement is open, confirm every eight frames and no
// arrow; otherwise the legs in turn, each held towards its place (in its level) by the arrows; a
// leg whose level is behind was left by a door.
struct Walker {
    struct Leg {
        const char* level;
        double x, y;
        bool yFirst = false;
        bool act = false;  // at the place, a step `dir` and the action key until the level changes
        Dir dir = Dir::NONE;
    };
    std::vector<Leg> legs;
    size_t at = 0;
    int t = 0;
    play::HeldKeys keys;

    void operator()() {
        t++;
        Game* g = game();
        if (!g || !g->hero || !g->hero->sprite || !g->level || !g->ui) return keys.holdDir(Dir::NONE);
        if (textShown() || (g->heroApi && g->heroApi->isLocked())) {
            keys.holdDir(Dir::NONE);
            return play::holdKey(keys.act, t % 8 < 2, SDLK_g);
        }
        play::holdKey(keys.act, false, SDLK_g);
        if (at >= legs.size()) return keys.holdDir(Dir::NONE);
        const Leg& l = legs[at];
        if (!inLevel(l.level)) {
            if (l.act) at++;
            return keys.holdDir(Dir::NONE);
        }
        Dir d = walk_arrow::towards(l.x - g->hero->sprite->x, l.y - g->hero->sprite->y, l.yFirst, 0.2);
        if (d == Dir::NONE && l.act) {
            keys.holdDir(t % 16 < 3 ? l.dir : Dir::NONE);
            return play::holdKey(keys.act, t % 16 >= 6 && t % 16 < 9, SDLK_g);
        }
        if (d == Dir::NONE) at++;
        keys.holdDir(d);
    }
};

// The frames of a watch whose line starts with `level`, the first and the last; -1 without one.
std::pair<int, int> spanOf(const std::vector<std::string>& w, const std::string& level) {
    int first = -1, last = -1;
    for (size_t f = 0; f < w.size(); f++)
        if (w[f].rfind(level + " ", 0) == 0) {
            if (first < 0) first = int(f);
            last = int(f);
        }
    return {first, last};
}

std::string trace(const std::vector<std::string>& w, int every) {
    std::string s;
    for (size_t f = 0; f < w.size(); f += size_t(every)) s += std::to_string(f) + ": " + w[f] + "\n";
    return s;
}

}  // namespace

// From the antik map the player walks down a little and east into the glitch, reads the four
// lines, and lands in the futur's glitch; he stands still three seconds, then walks south-west
// onto the magic keys' glow, which takes him on to the weapon's hearth.
TEST(PlayTestDeadEnds, TheGlitchLandingIsSurvivedAndLeftByTheKeys) {
    constexpr int FRAMES = 900, STAND = 180;
    Scenario s;
    s.screen(480, 270).frames(FRAMES).atChapter(Step::Antik).watch("hero", heroWatch);
    s.keyDown(20, SDLK_DOWN).keyUp(30, SDLK_DOWN);
    s.keyDown(32, SDLK_RIGHT).keyUp(212, SDLK_RIGHT);
    for (int i = 0; i < 4; i++) s.keyDown(230 + 20 * i, SDLK_g).keyUp(232 + 20 * i, SDLK_g);
    auto walker = std::make_shared<Walker>();
    walker->legs = {{"Glitch", 14.5, 5.3, true}, {"Glitch", 13.0, 5.3, false, true, Dir::LEFT}};
    auto landed = std::make_shared<int>(-1);
    for (int f = 300; f < FRAMES; f++)
        s.call(f, [walker, landed, f] {
            if (*landed < 0 && inLevel("Glitch")) *landed = f;
            if (*landed >= 0 && f >= *landed + STAND) (*walker)();
        });
    s.screenshot(300 + STAND - 60, "landed");
    fight_watch::endAfter(s, 300, FRAMES, [] { return inLevel("WeaponHearth"); }, 20, 5);
    auto r = play::play(s);
    auto& w = r.watches["hero"];
    auto [in, out] = spanOf(w, "Glitch");
    ASSERT_GE(in, 0) << trace(w, 20);
    // Standing at the landing, then walking: never hurt, never the game over.
    for (int f = in; f <= out; f++) {
        Seen h = seen(w[size_t(f)]);
        EXPECT_EQ(h.life, seen(w[size_t(in)]).life) << "frame " << f << "\n" << trace(w, 20);
        EXPECT_EQ(w[size_t(f)].find(" over"), std::string::npos) << "frame " << f;
        if (h.life != seen(w[size_t(in)]).life) break;
    }
    EXPECT_GT(out, in + STAND) << trace(w, 20);
    EXPECT_EQ(spanOf(w, "WeaponHearth").first, out + 1) << "the keys let him out\n" << trace(w, 20);
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

// The way to the duel, then the player who has not learned it: every lane at once every 0.18 s for
// seven seconds, then nothing. The gauge runs out, the hero dies, the game-over menu comes; its
// confirm restarts the game, and held arrows walk the hero.
TEST(PlayTestDeadEnds, ALostRhythmDuelEndsInTheGameOverAndPlaysOn) {
    constexpr int FRAMES = 2300, START = rhythm_presser::TALK + 170;
    auto nobody = std::make_shared<rhythm_presser::NotePresser>();
    nobody->never = true;
    Scenario s;
    s.screen(480, 270).frames(FRAMES).watch("hero", heroWatch);
    rhythm_presser::toTheDuel(s, nobody, START);
    struct Player {
        play::KeyTaps taps;
        play::HeldKeys keys;
        int t = 0, duelFor = 0, menuFor = 0, walked = 0;
        bool lost = false;  // the duel was lost: from then on the player plays on
        std::vector<int32_t> up;
    };
    auto p = std::make_shared<Player>();
    for (int f = START; f < FRAMES; f++)
        s.call(f, [p] {
            p->t++;
            for (int32_t k : p->up) play::pushKey(false, k);
            p->up.clear();
            bool tap = p->taps.tick();
            Game* g = game();
            if (!g || !g->hero || !g->logic) return;
            if (g->DDR && !g->logic->died && g->hero->life > 0) {
                if (++p->duelFor < 7 * 60 && p->duelFor % 11 == 0)
                    for (int32_t k : {SDLK_LEFT, SDLK_DOWN, SDLK_UP, SDLK_RIGHT}) {
                        play::pushKey(true, k);
                        p->up.push_back(k);
                    }
                return;
            }
            // The game-over menu: confirm once its keys count.
            p->menuFor = fight_watch::gameOverShown() ? p->menuFor + 1 : 0;
            if (p->menuFor > 20 && tap) return p->taps.tap(SDLK_g);
            // Played on: the hero walks west a while (not while the script still takes him to the
            // stage and the duel has yet to begin).
            p->lost = p->lost || g->logic->died || g->hero->life <= 0;
            if (p->lost && !g->logic->died && g->hero->life > 0 && !g->DDR && !textShown() && p->walked < 40) {
                p->walked++;
                p->keys.holdDir(Dir::LEFT);
            } else {
                p->keys.holdDir(Dir::NONE);
            }
        });
    fight_watch::endAfter(s, START, FRAMES, [p] { return p->walked >= 40; }, 5, 5);
    auto r = play::play(s);
    auto& w = r.watches["hero"];
    int over = fight_watch::firstWith(w, " over");
    ASSERT_GT(over, START) << trace(w, 50);
    EXPECT_EQ(seen(w[size_t(over)]).life, 0) << w[size_t(over)];
    int menu = fight_watch::firstWith(w, " menu", over);
    ASSERT_GT(menu, over) << "the lost duel's death leads to the game-over menu\n" << trace(w, 50);
    EXPECT_LT(menu, over + 180) << trace(w, 50);
    // After the confirm: a new game, the hero alive and walking by the arrows.
    int again = -1;
    for (int f = menu; f < int(w.size()) && again < 0; f++)
        if (w[size_t(f)].find(" over") == std::string::npos && seen(w[size_t(f)]).life > 0) again = f;
    ASSERT_GT(again, menu) << trace(w, 50);
    Seen a = seen(w[size_t(again)]), b = seen(w.back());
    EXPECT_LT(b.x, a.x - 0.5) << w[size_t(again)] << " then " << w.back() << "\n" << trace(w, 50);
    std::printf("died at frame %d, the menu at %d, played on from %d: %s\n", over, menu, again, w[size_t(again)].c_str());
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

// Into the workshop yard as the route goes, past Old Ferro's greeting, then west onto the time
// machine's pad: its line opens once; confirm closes it and the arrows walk the hero off the pad.
// Back on the pad, the line opens once more.
TEST(PlayTestDeadEnds, AMachinePadLineLetsTheHeroStepOff) {
    constexpr int FRAMES = 1500;
    const std::string line = "Without its cog, that machine won't turn.";
    auto walker = std::make_shared<Walker>();
    walker->legs = {
        // The antik map round the glitch to the workshop's gate, as the route goes.
        {"WorldMap", 6.2, 8.9}, {"WorldMap", 6.2, 10.7, true}, {"WorldMap", 13.5, 10.7},
        {"WorldMap", 13.5, 9.6, true}, {"WorldMap", 15.5, 9.6}, {"WorldMap", 15.5, 8.6, true},
        {"WorldMap", 15.5, 8.6, false, true, Dir::NONE},
        // The yard: up the road past the greeting, west onto the pad, east off it, and once more.
        {"MagiMachines", 8.5, 6.5, true}, {"MagiMachines", 4.0, 5.5, true}, {"MagiMachines", 6.5, 5.5},
        {"MagiMachines", 4.0, 5.5}, {"MagiMachines", 6.5, 5.5},
    };
    Scenario s;
    s.screen(480, 270).frames(FRAMES).atChapter(Step::Antik).watch("hero", heroWatch).watch("line", lineShown);
    for (int f = 5; f < FRAMES; f++) s.call(f, [walker] { (*walker)(); });
    fight_watch::endAfter(s, 5, FRAMES, [walker] { return walker->at >= walker->legs.size(); }, 90, 5);
    auto r = play::play(s);
    auto& w = r.watches["hero"];
    auto& lines = r.watches["line"];
    ASSERT_EQ(lines.size(), w.size());
    int opened = 0, firstOpen = -1;
    for (size_t f = 0; f < lines.size(); f++)
        if (lines[f].find(line) != std::string::npos && (f == 0 || lines[f - 1].find(line) == std::string::npos)) {
            opened++;
            if (firstOpen < 0) firstOpen = int(f);
        }
    ASSERT_GT(firstOpen, 0) << "the pad's line\n" << trace(w, 30);
    EXPECT_EQ(opened, 2) << "once for each step onto the pad\n" << trace(w, 30);
    Seen last = seen(w.back());
    EXPECT_EQ(last.level, "MagiMachines") << w.back();
    EXPECT_GT(last.x, 5.5) << "off the pad: " << w.back() << "\n" << trace(w, 30);
    EXPECT_EQ(lines.back(), "");
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

// The other pads that say a line, each entered as `--level` enters it, the hero set two steps from
// the pad: walked onto by an arrow, the line opens once; confirm closes it and the opposite arrow
// walks him off. The items follow one another in one run, each a span of frames.
TEST(PlayTestDeadEnds, EveryLinePadLetsTheHeroStepOff) {
    struct Pad {
        const char* level;  // --level's argument
        const char* id;     // the level's id
        const char* line;   // the start of what the pad says
        double x, y, onX;   // the hero set at (x, y); the pad's side he walks to, along x
    };
    static const Pad pads[] = {
        {"Foreland:antik", "Foreland", "An old stone.", 22.5, 5.5, 24.5},
        {"Capital:futur", "Capital", "Locked. The library's key", 1.6, 6.9, 0.5},
        {"Pyramid:futur", "Pyramid", "The old man in the middle", 33.0, 47.5, 31.5},
    };
    constexpr int SPAN = 330, PLACE = 130;
    const int frames = int(std::size(pads)) * SPAN;
    Scenario s;
    s.screen(480, 270).frames(frames).option("--level").option(pads[0].level).watch("hero", heroWatch).watch("text", textOpen);
    for (size_t i = 0; i < std::size(pads); i++) {
        const Pad pad = pads[i];
        const int b = int(i) * SPAN;
        if (i > 0)
            s.call(b, [pad] {
                ui::Title::quickState = Program::levelStart(pad.level);
                Game::gotoTitle(true);
            });
        s.call(b + PLACE, [pad] { play::placeHero(pad.x, pad.y, pad.onX < pad.x ? 4 : 6); });
        auto walker = std::make_shared<Walker>();
        walker->legs = {{pad.id, pad.onX, pad.y}, {pad.id, pad.x, pad.y}};
        for (int f = b + PLACE + 2; f < b + SPAN; f++) s.call(f, [walker] { (*walker)(); });
    }
    auto r = play::play(s);
    auto& w = r.watches["hero"];
    auto& text = r.watches["text"];
    ASSERT_EQ(int(w.size()), frames) << r.text();
    for (size_t i = 0; i < std::size(pads); i++) {
        const Pad& pad = pads[i];
        int opened = 0;
        for (int f = int(i) * SPAN + PLACE; f < int(i + 1) * SPAN; f++)
            if (text[size_t(f)].rfind(pad.line, 0) == 0 && text[size_t(f - 1)].rfind(pad.line, 0) != 0) opened++;
        std::vector<std::string> span(w.begin() + long(i) * SPAN, w.begin() + long(i + 1) * SPAN);
        EXPECT_EQ(opened, 1) << pad.level << "\n" << trace(span, 20);
        Seen end = seen(w[size_t(i + 1) * SPAN - 1]);
        EXPECT_EQ(end.level, pad.id);
        EXPECT_LT(std::abs(end.x - pad.x), 0.5) << pad.level << ": walked off the pad, " << w[size_t(i + 1) * SPAN - 1];
        EXPECT_EQ(text[size_t(i + 1) * SPAN - 1], "") << pad.level;
    }
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

}  // namespace dead_ends_play_test
