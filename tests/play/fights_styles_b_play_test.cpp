// Play-tests of the pirate captain, the gem battle's champions, the magus's rhythm duel and the
// harbour's card master won by the keys a player presses, with the hero as the chapter gives him.
// Each case records the opponent's moves frame by frame and checks that every move of its pattern
// came before it fell and that the hero was hurt; a player who presses nothing (at the gem board
// and the card table, where nothing happens without him, one who swaps without aiming or sells
// every card) loses the same fight. Each gem battle is a case of its own (PlayTestGemQuest, one per
// champion), so that they run side by side.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ent/dd/Hero.h"
#include "ent/dd/Mob.h"
#include "ent/dd/PirateBoss.h"
#include "ent/z/Hero.h"
#include "game/Game.h"
#include "game/State.h"
#include "hxd/snd/Clock.h"
#include "logic/DDR.h"
#include "logic/cg/Board.h"
#include "logic/cg/CardGame.h"
#include "logic/cg/CardUI.h"
#include "logic/cg/Player.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/brawler_pilot.h"
#include "play/card_pilot.h"
#include "play/gem_pilot.h"
#include "play/fight_watch.h"
#include "play/harness.h"
#include "play/rhythm_presser.h"
#include "play/style_watch.h"
#include "ui/Dialog.h"
#include "ui/SelectMenu.h"
#include "ui/UI.h"
#include "ui/vq/VikingQuest.h"

namespace fights_styles_b_play_test {

using play::Scenario;

namespace {

using fight_watch::firstWith;
using fight_watch::endAfter;
using fight_watch::gameOverShown;
using rhythm_presser::NotePresser;

// ---- The pirate captain ----

ent::dd::PirateBoss* captainOf() {
    Game* g = Game::inst.get();
    if (!g) return nullptr;
    for (auto& f : g->fighters)
        if (auto* b = dynamic_cast<ent::dd::PirateBoss*>(f.get()); b && !b->isRemoved()) return b;
    return nullptr;
}

// The hideout's first two screens won and their lessons learned, as a hero who comes back to the
// captain: the first screen's pirates are taken away, and the script skips to the captain.
void atTheCaptain() {
    for (const char* f : {"learnedJump", "comboJump", "comboVadid", "vadidHelp", "screen2", "learnedPunch", "comboPunch"})
        Game::inst->logic->setFlag(rt::String("PirateHideout.") + rt::String(f), rt::Value(true));
    auto* h = brawler_pilot::heroOf();
    for (auto& f : std::vector<rt::Ref<ent::FighterBase>>(Game::inst->fighters))
        if (auto* m = dynamic_cast<ent::dd::Mob*>(f.get()); m && h && !m->isBox() && m->canBeHit()) m->ddHurt(h, 100);
}

// "life L" of the hero, then " captain LIFE STATE" while the captain stands in the hideout, " over"
// while the game-over menu shows.
std::string captainFight() {
    Game* g = Game::inst.get();
    auto* h = brawler_pilot::heroOf();
    if (!g || !h) return "-";
    std::string s = "life " + std::to_string(h->life);
    if (auto* b = captainOf()) s += " captain " + std::to_string(b->life) + " " + std::to_string(int(b->state));
    if (gameOverShown()) s += " over";
    return s;
}

struct CaptainFight {
    int arrived = -1, fell = -1;
    int hurtDuring = 0;
    std::set<int> moves;  // the states the captain entered of his own
};

CaptainFight captainFightOf(const std::vector<std::string>& w) {
    CaptainFight c;
    int lastLife = -1, lastState = -1;
    for (size_t i = 0; i < w.size(); i++) {
        int life = 0, blife = 0, state = 0;
        if (std::sscanf(w[i].c_str(), "life %d captain %d %d", &life, &blife, &state) != 3) continue;
        if (c.arrived < 0) c.arrived = int(i), lastLife = life;
        if (blife <= 0) {
            if (c.fell < 0) c.fell = int(i);
            continue;
        }
        if (state != lastState) c.moves.insert(state);
        lastState = state;
        if (life < lastLife) c.hurtDuring += lastLife - life;
        lastLife = life;
    }
    return c;
}

// The captain's own moves: the punch, the hop away and the charge (with its grab and slam).
const std::set<int> kCaptainCycle = {int(ent::dd::MobState::Attack), int(ent::dd::MobState::Special),
                                     int(ent::dd::MobState::Charge)};

std::string statesText(const std::set<int>& m) {
    static const char* const names[] = {"stand", "patrol", "punch", "fall", "hurt", "dead", "escape", "hop", "jump", "stun", "charge"};
    std::string s;
    for (int v : m) s += (s.empty() ? "" : " ") + std::string(v >= 0 && v < 11 ? names[v] : "?");
    return s;
}

}  // namespace

// The pirate captain, met after the hideout's first two screens: the player lines up with him and
// punches and kicks by the keys as fast as the hero strikes; he punches, hops away and charges
// (grabbing and slamming the hero) before he falls, and the script leaves for the north cavern.
TEST(PlayTestFights, PirateCaptain) {
    Scenario s;
    const int N = 3300;
    s.screen(480, 270).atChapter(Step::Dd).frames(N).playerKeysOnly().watch("fight", captainFight);
    s.watch("level", [] { return Game::inst && Game::inst->level ? Game::inst->level->id().utf8() : std::string("-"); });
    s.call(20, atTheCaptain);
    for (int f = 40; f < N; f++) s.call(f, [] { brawler_pilot::steer(); });
    endAfter(s, 40, N, [] { return Game::inst->level && Game::inst->level->id() == rt::String("NorthCavern"); }, 30, 5);
    auto r = play::play(s);
    auto& w = r.watches["fight"];
    ASSERT_FALSE(w.empty()) << r.text();
    auto c = captainFightOf(w);
    std::printf("pirate captain: arrived at frame %d, fell at %d (%.1f s), moves %s, the hero lost %d life\n", c.arrived, c.fell,
                (c.fell - c.arrived) / 60.0, statesText(c.moves).c_str(), c.hurtDuring);
    ASSERT_GE(c.arrived, 0) << w.back();
    ASSERT_GT(c.fell, c.arrived) << w.back();
    for (int m : kCaptainCycle) EXPECT_TRUE(c.moves.count(m)) << statesText({m}) << " never came: " << statesText(c.moves);
    EXPECT_GT(c.hurtDuring, 0);
    EXPECT_GT(firstWith(r.watches["level"], "NorthCavern", c.fell), c.fell) << w.back();
}

// A player who presses nothing before the captain: he beats the hero down and the game is over.
TEST(PlayTestFights, PirateCaptainIdle) {
    Scenario s;
    const int N = 5200;
    s.screen(480, 270).atChapter(Step::Dd).frames(N).playerKeysOnly().watch("fight", captainFight);
    s.call(20, atTheCaptain);
    endAfter(s, 40, N, gameOverShown, 30, 5);
    auto r = play::play(s);
    auto& w = r.watches["fight"];
    ASSERT_FALSE(w.empty()) << r.text();
    auto c = captainFightOf(w);
    int dead = firstWith(w, "life 0 "), over = firstWith(w, " over");
    std::printf("idle at the pirate captain: arrived at %d, the hero dead at %d, game over at %d, moves %s\n", c.arrived, dead, over,
                statesText(c.moves).c_str());
    ASSERT_GE(c.arrived, 0) << w.back();
    EXPECT_GT(dead, c.arrived) << w.back();
    EXPECT_GT(over, dead) << w.back();
}


namespace {

// ---- The gem battle's champions ----

using ui::vq::VikingQuest;

// Where each champion stands in the village, in the order they fight (the snow king last), and the
// place below him from which the hero talks to him.
const double kChampionAt[VikingQuest::OPPONENTS][2] = {{7, 7}, {3, 3}, {5, 3}, {7, 3}, {9, 3}, {11, 3}, {3, 5}, {5, 5}, {11, 5}, {8, 2}};

using style_watch::windowOf;

// The champions before `n` beaten, the hero below `n`, facing him: how his turn is reached quickly.
void beforeChampion(int n) {
    Game::inst->logic->setFlag(rt::String("VikingVillage.tournaStart"), rt::Value(double(n)));
    play::placeHero(kChampionAt[n][0] + 0.5 + (n == 9 ? 0.1 : 0), kChampionAt[n][1] + 1.45, 1);
}

// A player at the keyboard: talks to the champion, reads his lines and says yes; at the board plays
// his turns as the gem pilot does (a power whenever he can, else the run of the most worth, swords
// first; `aimless`, the weakest run).
struct GemPlayer : play::KeyTaps {
    int champion = 0;
    bool aimless = false, fast = false, opened = false, quit = false;
    int closedAt = -1, talkedAt = -1000;

    bool won() const {
        rt::Value v = Game::inst->logic->getFlag(rt::String("VikingVillage.tournaStart"));
        return !v.isNull() && int(v.toFloat()) > champion;
    }
    void step() {
        // The developer's fast play held throughout (Shift): the turns' animations go by eight
        // times as fast, the moves are the same.
        if (!fast) play::pushKey(fast = true, SDLK_LSHIFT);
        bool ready = tick();
        VikingQuest* w = VikingQuest::inst;
        opened = opened || w;
        if (opened && !w && closedAt < 0) {
            closedAt = frame;
            // Beaten, the player who aims talks to the champion again, as the champion asks.
            if (!aimless && !won()) opened = false, closedAt = -1;
        }
        // The run ends as the board closes on a win (the village counts it as the board closes),
        // or a second after it closed on a loss: the script has counted the battle.
        if (closedAt >= 0 && (won() || frame >= closedAt + 60) && !quit) {
            quit = true;
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
        }
        if (!ready || !Game::inst || !Game::inst->ui) return;
        if (!w) {
            if (windowOf<ui::SelectMenu>() || windowOf<ui::Dialog>()) return tap(SDLK_g);
            // Nothing shown and no battle: the player talks to the champion (again, a second
            // later, when his line did not come).
            if (!opened && frame - talkedAt > 60) {
                talkedAt = frame;
                return tap(SDLK_g);
            }
            return;
        }
        // The board reads each press as it comes (no cool-down): a key held one frame, the next
        // one the frame after its release.
        if (int32_t key = gem_pilot::nextKey(*w, aimless)) {
            tap(key, 1);
            nextTap = frame + 2;
        }
    }
};

// "open SIDE hero H mob M mana R Y G B" while the board is open (whose turn, both lives, the
// champion's mana), "closed" otherwise; then " beaten N", the village's count of wins.
std::string gemFight() {
    Game* g = Game::inst.get();
    if (!g || !g->logic) return "-";
    std::string s = "closed";
    if (VikingQuest* w = VikingQuest::inst) {
        char t[160];
        std::snprintf(t, sizeof t, "open %s hero %d mob %d mana %d %d %d %d", w->currPlayer == w->mob ? "mob" : "hero", w->hero->life,
                      w->mob->life, w->mob->mana(0), w->mob->mana(1), w->mob->mana(2), w->mob->mana(3));
        s = t;
    }
    rt::Value v = g->logic->getFlag(rt::String("VikingVillage.tournaStart"));
    return s + " beaten " + (v.isNull() ? std::string("0") : std::to_string(int(v.toFloat())));
}

struct GemFight {
    int attempts = 0;  // the battles fought, the last one read
    int opened = -1, won = -1, closed = -1;
    int heroLost = 0, heroLeft = -1;
    std::set<std::string> moves;  // the champion's powers used, and "swords" for a strike
};

// Reads the battle against champion `n` from the watch: a power is known by the mana it took from
// the champion in his turn, a strike of swords by the life the hero lost in a turn without power.
GemFight gemFightOf(const std::vector<std::string>& w, int n) {
    GemFight f;
    size_t last = 0;
    for (size_t i = 0; i < w.size(); i++)
        if (w[i].rfind("open ", 0) == 0 && (i == 0 || w[i - 1].rfind("open ", 0) != 0)) f.attempts++, last = i;
    const auto& powers = VikingQuest::opponent(n).powers;
    int lastMana[4] = {0, 0, 0, 0}, lastHero = -1, mobTurnLoss = 0;
    bool powerThisTurn = false;
    std::string lastSide;
    for (size_t i = last; i < w.size(); i++) {
        char side[8];
        int hero = 0, mob = 0, mana[4], beaten = 0;
        if (std::sscanf(w[i].c_str(), "open %7s hero %d mob %d mana %d %d %d %d beaten %d", side, &hero, &mob, &mana[0], &mana[1], &mana[2],
                        &mana[3], &beaten) != 8) {
            if (f.opened >= 0 && f.closed < 0) f.closed = int(i);
            if (f.closed >= 0 && f.won < 0 && w[i].find("beaten " + std::to_string(n + 1)) != std::string::npos) f.won = int(i);
            continue;
        }
        if (f.opened < 0) f.opened = int(i), lastHero = hero, std::copy(mana, mana + 4, lastMana);
        std::string s = side;
        if (s != lastSide) {
            if (lastSide == "mob" && !powerThisTurn && mobTurnLoss > 0) f.moves.insert("swords");
            powerThisTurn = false, mobTurnLoss = 0;
        }
        if (s == "mob") {
            for (const auto& p : powers) {
                bool paid = false, all = true;
                for (size_t c = 0; c < 4; c++) {
                    int cost = p.cost[c];
                    if (cost > 0) paid = true;
                    if (cost > 0 && lastMana[c] - mana[c] < cost) all = false;
                }
                if (paid && all) f.moves.insert(p.kind), powerThisTurn = true;
            }
            if (hero < lastHero) mobTurnLoss += lastHero - hero;
        }
        if (hero < lastHero) f.heroLost += lastHero - hero;
        lastSide = s, lastHero = hero, f.heroLeft = hero;
        std::copy(mana, mana + 4, lastMana);
    }
    return f;
}

std::string namesText(const std::set<std::string>& m) {
    std::string s;
    for (auto& v : m) s += (s.empty() ? "" : " ") + v;
    return s;
}

// The seed of each champion's battle won by keys: one whose board lets him use each of his powers
// and strike with swords before he falls (the board's gems are a random draw).
const uint64_t kChampionSeed[VikingQuest::OPPONENTS] = {4, 3, 1, 1, 3, 3, 6, 1, 1, 1};

Scenario gemBattle(int n, int frames, const std::shared_ptr<GemPlayer>& p, uint64_t seed = 1) {
    Scenario s;
    // A lost battle and its replay may take some thousands of frames: time enough for them in the
    // sanitizer build.
    s.screen(480, 270).atChapter(Step::Vq).seed(seed).frames(frames).timeout(300).option("--dev").playerKeysOnly().watch("fight", gemFight);
    // The question on screen with its answers: the speaker's name and the words it shows.
    s.watch("asked", [] {
        auto* d = windowOf<ui::Dialog>();
        if (!d || !windowOf<ui::SelectMenu>()) return std::string("-");
        return (d->speaker.name.isNull() ? std::string("none") : d->speaker.name.utf8()) + " | " + d->text.utf8();
    });
    s.call(3, [n] { beforeChampion(n); });
    for (int f = 5; f < frames; f++) s.call(f, [p] { p->step(); });
    return s;
}

}  // namespace

// Each champion of the vikings' tournament, the snow king last, met when his turn has come: the
// player talks to him, accepts, and swaps runs of swords (the biggest run when there is none) by
// the cursor keys and confirm. The champion uses each of his powers and strikes with swords before
// he falls; the village counts the win. One case per champion.
class PlayTestGemQuest : public testing::TestWithParam<int> {};

TEST_P(PlayTestGemQuest, ChampionBeatenByKeys) {
    const int n = GetParam();
    const int N = n == 9 ? 10000 : 6000;  // the king's battle is the longest
    auto p = std::make_shared<GemPlayer>();
    p->champion = n;
    auto r = play::play(gemBattle(n, N, p, kChampionSeed[n]));
    auto& w = r.watches["fight"];
    ASSERT_FALSE(w.empty()) << r.text();
    auto f = gemFightOf(w, n);
    std::printf("champion %d (%s): battle %d opened at frame %d, won at %d (%d frames at fast play, %.1f s of play), moves %s, "
                "the hero lost %d life (%d left)\n",
                n, VikingQuest::opponent(n).name, f.attempts, f.opened, f.closed, f.closed - f.opened, (f.closed - f.opened) * 8 / 60.0,
                namesText(f.moves).c_str(), f.heroLost, f.heroLeft);
    ASSERT_GE(f.opened, 0) << w.back();
    // The champion asks under his name, as the village's other people do.
    static const char* const kNames[VikingQuest::OPPONENTS] = {"Olaf",   "Bjorn", "Sigrid", "Ragnar", "Leif",
                                                                "Astrid", "Gunnar", "Ivar",  "Harald", "Snow King"};
    auto& asked = r.watches["asked"];
    auto question = std::find_if(asked.begin(), asked.end(), [](const std::string& a) { return a != "-"; });
    ASSERT_NE(question, asked.end()) << "no question asked";
    EXPECT_EQ(*question, std::string(kNames[n]) + " | Fight me at the gem board?");
    EXPECT_GT(f.won, f.opened) << w.back();
    for (const auto& pw : VikingQuest::opponent(n).powers) EXPECT_TRUE(f.moves.count(pw.kind)) << pw.kind << " never used: " << namesText(f.moves);
    EXPECT_TRUE(f.moves.count("swords")) << "never struck with swords: " << namesText(f.moves);
    EXPECT_GT(f.heroLost, 0);
}

INSTANTIATE_TEST_SUITE_P(Each, PlayTestGemQuest, testing::Range(0, int(VikingQuest::OPPONENTS)));


// The gem board waits for the hero's swap without end: a player who presses nothing is never
// beaten, nor does he win. The nearest to him, a player who swaps the first run the board lists,
// the weakest, and never aims at swords, loses to the first champion and to the snow king: the
// champion says so, and the village counts no win.
TEST(PlayTestFights, GemQuestIdle) {
    for (int n : {0, 9}) {
        SCOPED_TRACE("champion " + std::to_string(n));
        const int N = 3000;
        auto p = std::make_shared<GemPlayer>();
        p->champion = n;
        p->aimless = true;
        auto r = play::play(gemBattle(n, N, p));
        auto& w = r.watches["fight"];
        ASSERT_FALSE(w.empty()) << r.text();
        auto f = gemFightOf(w, n);
        std::printf("aimless at champion %d: opened at frame %d, closed at %d, moves %s, the hero lost %d life (%d left)\n", n, f.opened,
                    f.closed, namesText(f.moves).c_str(), f.heroLost, f.heroLeft);
        ASSERT_GE(f.opened, 0) << w.back();
        ASSERT_GT(f.closed, f.opened) << w.back();
        EXPECT_EQ(f.heroLeft, 0);
        EXPECT_EQ(f.won, -1);
        EXPECT_NE(w.back().find("closed beaten " + std::to_string(n)), std::string::npos) << w.back();
    }
}

namespace {

// ---- The rhythm duel ----

// "duel HP HITS/NOTES" and, for each note on its way, " LANE:APPROACH" (the approach time in
// hundredths of a second: the chart's speed there); " chart" and the chart's own lanes and speeds
// the first frame of the duel; " beaten" once the magus is beaten, " over" on the game over.
std::string rhythmFight() {
    Game* g = Game::inst.get();
    if (!g || !g->level) return "-";
    std::string s;
    if (auto* d = g->DDR.get()) {
        char t[64];
        std::snprintf(t, sizeof t, "duel %.2f %d/%zu", d->hp, d->nbHits, d->partition.size());
        s = t;
        for (auto& b : d->musicBalls)
            if (!b->isBack && b->col >= 0 && b->col <= 3)
                s += " " + std::to_string(b->col) + ":" + std::to_string(int(std::lround(b->approachTime * 100)));
        static bool charted = false;
        if (!charted && !d->partition.empty()) {
            charted = true;
            s += " chart";
            for (auto& n : d->partition) s += " " + std::to_string(n.c) + ":" + std::to_string(int(std::lround(n.ar * 100)));
        }
    } else {
        s = "walk";
    }
    if (g->hasFlag(rt::String("magusBeaten"))) s += " beaten";
    if (g->logic && g->logic->died) s += " over";
    return s;
}

struct RhythmDuel {
    int started = -1, won = -1, over = -1;
    double startHp = -1, lowestHp = 1e9;
    std::set<std::string> moves, chart;  // lanes ("lane N") and speeds ("speed A") seen, and the chart's
};

RhythmDuel rhythmDuelOf(const std::vector<std::string>& w) {
    RhythmDuel r;
    for (size_t i = 0; i < w.size(); i++) {
        const std::string& line = w[i];
        if (r.won < 0 && line.find(" beaten") != std::string::npos) r.won = int(i);
        if (r.over < 0 && line.find(" over") != std::string::npos) r.over = int(i);
        double hp = 0;
        if (std::sscanf(line.c_str(), "duel %lf", &hp) != 1) continue;
        if (r.started < 0) r.started = int(i), r.startHp = hp;
        r.lowestHp = std::min(r.lowestHp, hp);
        size_t chartAt = line.find(" chart");
        std::string notes = line.substr(0, chartAt), chart = chartAt == std::string::npos ? "" : line.substr(chartAt + 6);
        auto read = [](const std::string& text, std::set<std::string>& into) {
            size_t at = 0;
            while ((at = text.find(':', at)) != std::string::npos) {
                size_t lane = text.rfind(' ', at), end = text.find(' ', at);
                into.insert("lane " + text.substr(lane + 1, at - lane - 1));
                into.insert("speed " + text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
                at++;
            }
        };
        read(notes, r.moves);
        read(chart, r.chart);
    }
    return r;
}

Scenario rhythmDuel(const std::shared_ptr<NotePresser>& p, int frames) {
    Scenario s;
    s.screen(480, 270).frames(frames).playerKeysOnly().watch("fight", rhythmFight);
    rhythm_presser::toTheDuel(s, p, frames);
    endAfter(
        s, rhythm_presser::TALK, frames,
        [] {
            Game& g = *Game::inst;
            return g.hasFlag(rt::String("magusBeaten")) || (g.logic && g.logic->died);
        },
        30, 5);
    return s;
}

}  // namespace

// The magus's rhythm duel, played by the lane keys as the notes reach the line, one note in ten
// let go by (the gauge falls at each): every lane and every speed of the chart came, the gauge
// fell, and the duel was won, the magus beaten.
TEST(PlayTestFights, RhythmDuel) {
    auto p = std::make_shared<NotePresser>();
    p->every = 10;
    const int N = 2500;
    auto r = play::play(rhythmDuel(p, N));
    auto& w = r.watches["fight"];
    ASSERT_FALSE(w.empty()) << r.text();
    auto d = rhythmDuelOf(w);
    std::printf("rhythm duel: started at frame %d, won at %d (%.1f s), moves %s, the gauge fell from %.2f to %.2f\n", d.started, d.won,
                (d.won - d.started) / 60.0, namesText(d.moves).c_str(), d.startHp, d.lowestHp);
    ASSERT_GE(d.started, 0) << w.back();
    ASSERT_GT(d.won, d.started) << w.back();
    EXPECT_FALSE(d.chart.empty());
    EXPECT_EQ(d.moves, d.chart);
    EXPECT_LT(d.lowestHp, d.startHp);
    EXPECT_EQ(d.over, -1) << w.back();
}

// A player who presses nothing: the gauge runs out, the hero dies and the game is over.
TEST(PlayTestFights, RhythmDuelIdle) {
    auto p = std::make_shared<NotePresser>();
    p->never = true;
    const int N = 2300;
    auto r = play::play(rhythmDuel(p, N));
    auto& w = r.watches["fight"];
    ASSERT_FALSE(w.empty()) << r.text();
    auto d = rhythmDuelOf(w);
    std::printf("idle at the rhythm duel: started at frame %d, game over at %d\n", d.started, d.over);
    ASSERT_GE(d.started, 0) << w.back();
    EXPECT_GT(d.over, d.started) << w.back();
    EXPECT_EQ(d.won, -1);
    EXPECT_EQ(r.facts.life, std::optional<int32_t>(0));
}

namespace {

// ---- The card duel ----

// A player at the keyboard before the harbour's card master: talks to him (his first cards), then
// strikes him with the sword for a duel; lines read and questions answered yes; in his turn each
// hand card played when it can be paid (placed in the first row the computer leaves open), sold
// otherwise; `seller` sells every card, placing none.
struct CardPlayer : card_pilot::CardKeys {
    bool seller = false, dueled = false;
    int frame = 0, duelGoneAt = -1;

    // Whether the case has seen what it needs: the master's card won, or the seller's duel lost
    // and its lines read.
    bool over() const {
        if (Game::inst->logic->hasCard(rt::String("knight"))) return true;
        return seller && duelGoneAt >= 0 && frame - duelGoneAt > 240 && Game::inst->ui->windows.empty();
    }

    void step() {
        frame++;
        if (!ready()) return;
        Game& g = *Game::inst;
        auto* cg = logic::cg::CardGame::current;
        if (!cg && dueled && duelGoneAt < 0) duelGoneAt = frame;
        if (!cg) {
            if (!g.ui->windows.empty()) return press(SDLK_RETURN);
            // Talked to until he has given the cards, then struck for a duel (again after a lost
            // one, but by the seller) until his card is won; a tap towards him first, that the
            // hero faces him.
            rt::Value intro = g.logic->getFlag(rt::String("CapitalInterior.introCards"));
            if (g.logic->hasCard(rt::String("knight")) || (seller && dueled)) return;
            if (frame % 60 == 0) return press(SDLK_RIGHT);
            if (frame % 60 == 20) return press(intro.isNull() || !intro.isTrue() ? SDLK_g : SDLK_f);
            return;
        }
        dueled = true;
        if (cg->state.tag != logic::cg::State::Hero || cg->lockKeys) return;
        if (!g.ui->windows.empty()) return press(SDLK_RETURN);
        playTurn(*cg, seller);
    }
};

// "duel TAG hero LIFE ia LIFE gold GOLD placed N" while a duel runs (the computer's gold and the
// cards on his side of the board), "off" otherwise; " knight" once the master's card is the hero's.
std::string cardFight() {
    Game* g = Game::inst.get();
    if (!g || !g->logic) return "-";
    std::string s = "off";
    auto* cg = logic::cg::CardGame::current;
    if (cg && cg->hero && cg->ia) {
        int placed = 0;
        for (auto& row : cg->ia->board)
            for (auto& c : row) placed += c != nullptr;
        char t[128];
        std::snprintf(t, sizeof t, "duel %d hero %d ia %d gold %d placed %d", int(cg->state.tag), cg->hero->life, cg->ia->life,
                      cg->ia->gold, placed);
        s = t;
    }
    if (g->logic->hasCard(rt::String("knight"))) s += " knight";
    return s;
}

struct CardDuel {
    int duels = 0;  // the duels fought, the last one read
    int started = -1, ended = -1;
    int heroLost = 0, iaLeft = -1, heroLeft = -1;
    std::set<std::string> moves;  // the computer's: "play" a card placed, "sell" a card sold, "strike" the hero struck
};

// Reads the last duel of the watch (a lost one may come before it).
CardDuel cardDuelOf(const std::vector<std::string>& w) {
    CardDuel d;
    size_t last = 0;
    for (size_t i = 0; i < w.size(); i++)
        if (w[i].rfind("duel ", 0) == 0 && (i == 0 || w[i - 1].rfind("duel ", 0) != 0)) d.duels++, last = i;
    int lastHero = -1, lastGold = -1, lastPlaced = -1, lastTag = -1;
    for (size_t i = last; i < w.size(); i++) {
        int tag = 0, hero = 0, ia = 0, gold = 0, placed = 0;
        if (std::sscanf(w[i].c_str(), "duel %d hero %d ia %d gold %d placed %d", &tag, &hero, &ia, &gold, &placed) != 5) {
            if (d.started >= 0 && d.ended < 0) d.ended = int(i);
            continue;
        }
        if (d.started < 0) d.started = int(i), lastHero = hero, lastGold = gold, lastPlaced = placed;
        if (tag == logic::cg::State::IA || lastTag == logic::cg::State::IA) {
            if (placed > lastPlaced) d.moves.insert("play");
            if (gold > lastGold) d.moves.insert("sell");
        }
        if (hero < lastHero) d.moves.insert("strike"), d.heroLost += lastHero - hero;
        lastHero = hero, lastGold = gold, lastPlaced = placed, lastTag = tag;
        d.iaLeft = ia, d.heroLeft = hero;
    }
    return d;
}

Scenario cardDuel(const std::shared_ptr<CardPlayer>& p, int frames) {
    Scenario s;
    // A seed whose first duel the master plays, sells and strikes in before he falls (his hand is a
    // random draw).
    s.screen(480, 270).atChapter(Step::PCapital).seed(4).frames(frames).playerKeysOnly().watch("fight", cardFight);
    // Before the card master (9, 8), facing him, placed as the way to the rhythm duel places the hero.
    s.call(30, [] { rhythm_presser::placeHero(8.5, 8.5, 6); });
    for (int f = 40; f < frames; f++) s.call(f, [p] { p->step(); });
    endAfter(s, 40, frames, [p] { return p->over(); }, 30, 5);
    return s;
}

}  // namespace

// The harbour's card master: the player takes his first cards, strikes him for a duel and plays his
// hand by keys; the master plays and sells his cards and strikes the hero before his life is gone,
// and his card is given.
TEST(PlayTestFights, CardDuel) {
    auto p = std::make_shared<CardPlayer>();
    const int N = 4000;
    auto r = play::play(cardDuel(p, N));
    auto& w = r.watches["fight"];
    ASSERT_FALSE(w.empty()) << r.text();
    auto d = cardDuelOf(w);
    std::printf("card duel: duel %d started at frame %d, ended at %d (%.1f s), moves %s, the hero lost %d life (%d left, the master %d)\n",
                d.duels, d.started, d.ended, (d.ended - d.started) / 60.0, namesText(d.moves).c_str(), d.heroLost, d.heroLeft, d.iaLeft);
    ASSERT_GE(d.started, 0) << w.back();
    ASSERT_GT(d.ended, d.started) << w.back();
    EXPECT_LE(d.iaLeft, 0);
    for (const char* m : {"play", "sell", "strike"}) EXPECT_TRUE(d.moves.count(m)) << m << " not among " << namesText(d.moves);
    EXPECT_NE(w.back().find("knight"), std::string::npos) << w.back();
}

// A player who sells every card he draws and places none: the master's cards strike him unopposed,
// the duel is lost, the master keeps his card.
TEST(PlayTestFights, CardDuelIdle) {
    auto p = std::make_shared<CardPlayer>();
    p->seller = true;
    const int N = 3000;
    auto r = play::play(cardDuel(p, N));
    auto& w = r.watches["fight"];
    ASSERT_FALSE(w.empty()) << r.text();
    auto d = cardDuelOf(w);
    std::printf("the seller at the card duel: started at frame %d, ended at %d, moves %s, the hero lost %d life (%d left, the master %d)\n",
                d.started, d.ended, namesText(d.moves).c_str(), d.heroLost, d.heroLeft, d.iaLeft);
    ASSERT_GE(d.started, 0) << w.back();
    ASSERT_GT(d.ended, d.started) << w.back();
    EXPECT_LE(d.heroLeft, 0);
    EXPECT_GT(d.iaLeft, 0);
    EXPECT_EQ(w.back(), "off") << w.back();
}

}  // namespace fights_styles_b_play_test
