// Play-tests of the brawler's rematch in the pirates' hold: the captain and his big mate come back,
// and the hero, as the chapter gives him, walks in from the capital and fights them by the keys a
// player presses. The won case records both foes' moves frame by frame and checks that every move
// of their patterns came before they fell and that the hero was hurt; a player who presses nothing
// once in the hold is beaten. QV_REMATCH_SEED=N plays both with another seed of the random source.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ent/dd/Hero.h"
#include "ent/dd/Mob.h"
#include "ent/dd/PirateBoss.h"
#include "ent/dd/Pirates.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/brawler_pilot.h"
#include "play/fight_watch.h"
#include "play/harness.h"

namespace fights_rematch_play_test {

using play::Scenario;

namespace {

using fight_watch::firstWith;
using fight_watch::endAfter;
using fight_watch::gameOverShown;

std::string levelId() {
    Game* g = Game::inst.get();
    return g && g->level ? g->level->id().utf8() : "";
}

bool inHold() { return levelId() == "RebossDD"; }

template <class T>
T* foe() {
    Game* g = Game::inst.get();
    if (!g) return nullptr;
    for (auto& f : g->fighters)
        if (auto* m = dynamic_cast<T*>(f.get()); m && !m->isRemoved()) return m;
    return nullptr;
}

// " NAME LIFE STATE" of a foe while it stands in the hold; once it was seen and has gone (its
// death blink over), " NAME 0 5" (dead).
std::string foeText(const char* name, ent::dd::Mob* m, bool& seen) {
    if (m) seen = true;
    if (!m && !seen) return "";
    char at[48] = "";
    if (m) std::snprintf(at, sizeof at, " at %.1f %.1f", m->sprite->x, m->sprite->y);
    return std::string(" ") + name + " " + std::to_string(m ? m->life : 0) + " " +
           std::to_string(m ? int(m->state) : int(ent::dd::MobState::Dead)) + at;
}

// The fight as a line: "life L state S[ held]" of the hero (held: locked out of sight in the
// captain's grab), then each foe, " over" while the game-over menu shows, " beaten" once the hold's
// script holds the pair beaten.
std::string rematchFight() {
    static bool captainSeen = false, mateSeen = false;
    Game* g = Game::inst.get();
    auto* h = brawler_pilot::heroOf();
    if (!g || !h || !inHold()) return "-";
    char at[48];
    std::snprintf(at, sizeof at, " at %.1f %.1f", h->sprite->x, h->sprite->y);
    std::string s = "life " + std::to_string(h->life) + " state " + std::to_string(int(h->state)) + at;
    if (h->lock && !h->sprite->get_visible()) s += " held";
    s += foeText("captain", foe<ent::dd::PirateBoss>(), captainSeen);
    s += foeText("mate", foe<ent::dd::PirateBig>(), mateSeen);
    if (gameOverShown()) s += " over";
    if (brawler_pilot::flag("RebossDD.bossBeaten")) s += " beaten";
    return s;
}

struct Foe {
    int fell = -1;
    std::set<int> moves;  // the states it entered while alive
};

struct Rematch {
    int arrived = -1;  // both foes in the hold
    int hurt = 0;      // life the hero lost before both fell
    bool grabbed = false, slammed = false;
    Foe captain, mate;
    int fell() const { return captain.fell < 0 || mate.fell < 0 ? -1 : std::max(captain.fell, mate.fell); }
};

// Reads " NAME LIFE STATE" from a line; false when the foe is not in it.
bool foeOf(const std::string& line, const char* name, int& life, int& state) {
    auto at = line.find(std::string(" ") + name + " ");
    return at != std::string::npos && std::sscanf(line.c_str() + at + std::string(name).size() + 2, "%d %d", &life, &state) == 2;
}

Rematch rematchOf(const std::vector<std::string>& w) {
    Rematch r;
    int lastLife = -1, lastCaptain = -1, lastMate = -1;
    bool held = false;
    for (size_t i = 0; i < w.size(); i++) {
        int life = 0, hstate = 0, cl = 0, cs = 0, ml = 0, ms = 0;
        if (std::sscanf(w[i].c_str(), "life %d state %d", &life, &hstate) != 2) continue;
        if (!foeOf(w[i], "captain", cl, cs) || !foeOf(w[i], "mate", ml, ms)) continue;
        if (r.arrived < 0) r.arrived = int(i), lastLife = life;
        auto see = [&](Foe& f, int flife, int state, int& last) {
            if (f.fell >= 0) return;
            if (flife <= 0) {
                f.fell = int(i);
                return;
            }
            if (state != last) f.moves.insert(state);
            last = state;
        };
        see(r.captain, cl, cs, lastCaptain);
        see(r.mate, ml, ms, lastMate);
        if (r.fell() >= 0) continue;
        if (life < lastLife) r.hurt += lastLife - life;
        lastLife = life;
        // The grab holds the hero out of sight; the slam throws him down as it lets go.
        bool nowHeld = w[i].find(" held") != std::string::npos;
        if (nowHeld && cs == int(ent::dd::MobState::Charge)) r.grabbed = true;
        if (held && !nowHeld && hstate == int(ent::dd::State::Fall)) r.slammed = true;
        held = nowHeld;
    }
    return r;
}

// The captain's own moves: the punch, the hop away and the charge (its grab and slam checked
// apart); his mate's: the punch and the backward hop that evades a light blow.
const std::set<int> kCaptainCycle = {int(ent::dd::MobState::Attack), int(ent::dd::MobState::Special),
                                     int(ent::dd::MobState::Charge)};
const std::set<int> kMateCycle = {int(ent::dd::MobState::Attack), int(ent::dd::MobState::Special)};

std::string statesText(const std::set<int>& m) {
    static const char* const names[] = {"stand", "patrol", "punch", "fall", "hurt", "dead", "escape", "hop", "jump", "stun", "charge"};
    std::string s;
    for (int v : m) s += (s.empty() ? "" : " ") + std::string(v >= 0 && v < 11 ? names[v] : "?");
    return s;
}

// The random source's seed: `plain`, or QV_REMATCH_SEED's.
uint64_t seedOf(uint64_t plain) {
    const char* given = std::getenv("QV_REMATCH_SEED");
    return given ? std::strtoull(given, nullptr, 10) : plain;
}

// The rematch from its chapter's state: the capital by the hold's door, the hero walked in by the
// up arrow; `fight` steers each frame once in the hold.
Scenario rematch(int frames, uint64_t seed, std::function<void()> fight) {
    Scenario s;
    s.screen(480, 270).atChapter(Step::RebossDD).seed(seed).frames(frames).playerKeysOnly().watch("fight", rematchFight);
    auto up = std::make_shared<bool>(false);
    for (int f = 5; f < frames; f++)
        s.call(f, [up, fight] {
            play::holdKey(*up, levelId() == "Capital", SDLK_UP);
            if (inHold()) fight();
        });
    return s;
}

}  // namespace

// The rematch won by the keys: the player lines up with the nearest of the pair and punches and
// kicks as fast as the hero strikes. The captain punches, hops away and charges, grabbing and
// slamming the hero; the mate punches and hops back from light blows; both fall, and the hold's
// script holds them beaten.
TEST(PlayTestFights, PirateRematch) {
    const int N = 4500;
    // A seed whose fight brings the captain's grab and slam (with 1 he charges but never catches
    // the hero).
    uint64_t seed = seedOf(4);
    Scenario s = rematch(N, seed, [] { brawler_pilot::brawlSpinning(); });
    endAfter(s, 40, N, [] { return brawler_pilot::flag("RebossDD.bossBeaten"); }, 30, 5);
    auto r = play::play(s);
    auto& w = r.watches["fight"];
    ASSERT_FALSE(w.empty()) << r.text();
    auto m = rematchOf(w);
    std::printf("pirate rematch (seed %d): arrived at frame %d, fell at %d (%d frames, %.1f s), captain %s%s%s, mate %s, "
                "the hero lost %d life\n",
                int(seed), m.arrived, m.fell(), m.fell() - m.arrived, (m.fell() - m.arrived) / 60.0, statesText(m.captain.moves).c_str(),
                m.grabbed ? " grab" : "", m.slammed ? " slam" : "", statesText(m.mate.moves).c_str(), m.hurt);
    ASSERT_GE(m.arrived, 0) << w.back();
    ASSERT_GT(m.fell(), m.arrived) << w.back();
    for (int mv : kCaptainCycle) EXPECT_TRUE(m.captain.moves.count(mv)) << "the captain's " << statesText({mv}) << " never came: " << statesText(m.captain.moves);
    for (int mv : kMateCycle) EXPECT_TRUE(m.mate.moves.count(mv)) << "the mate's " << statesText({mv}) << " never came: " << statesText(m.mate.moves);
    EXPECT_TRUE(m.grabbed) << "the captain's charge never grabbed the hero";
    EXPECT_TRUE(m.slammed) << "the captain never slammed the hero down";
    EXPECT_GT(m.hurt, 0);
    EXPECT_GT(firstWith(w, " beaten", m.fell()), m.fell()) << w.back();
}

// A player who walks into the hold and then presses nothing: the pair beat him down and the game
// is over.
TEST(PlayTestFights, PirateRematchIdle) {
    const int N = 9000;
    Scenario s = rematch(N, seedOf(1), [] {});
    endAfter(s, 40, N, gameOverShown, 30, 5);
    auto r = play::play(s);
    auto& w = r.watches["fight"];
    ASSERT_FALSE(w.empty()) << r.text();
    auto m = rematchOf(w);
    int dead = firstWith(w, "life 0 "), over = firstWith(w, " over");
    std::printf("idle at the pirate rematch: arrived at %d, the hero dead at %d, game over at %d, captain %s, mate %s\n", m.arrived, dead,
                over, statesText(m.captain.moves).c_str(), statesText(m.mate.moves).c_str());
    ASSERT_GE(m.arrived, 0) << w.back();
    EXPECT_GT(dead, m.arrived) << w.back();
    EXPECT_GT(over, dead) << w.back();
    EXPECT_EQ(m.fell(), -1) << "the pair fell without a blow";
}

}  // namespace fights_rematch_play_test
