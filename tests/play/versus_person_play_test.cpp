// Play-test of the versus match as a person plays it, from chapter SF: a pilot that looks only at
// what is drawn (where the two figures and the fireballs show on screen, how high a figure's feet
// are drawn, the power gauge's drawn length, the announcer's words and the menus on screen),
// decides at most every fifth of a second and presses the keys a person would. A lost match ends
// in the game-over menu, whose "continue" starts the pyramid again from the save, which keeps the
// rounds lost; the pilot walks back to the prophet and fights again, until it wins.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ent/sf/Effects.h"
#include "ent/sf/Hero.h"
#include "ent/sf/Prophet.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h2d/Bitmap.h"
#include "h2d/Tile.h"
#include "h3d/Matrix.h"
#include "h3d/scene/Object.h"
#include "logic/StreetFighter.h"
#include "play/fight_watch.h"
#include "play/harness.h"
#include "play/style_watch.h"
#include "play/view3d.h"
#include "ui/UI.h"

namespace versus_person_play_test {

using play::Scenario;

namespace {

constexpr int W = 480, H = 270;  // the window the pilot looks at

logic::StreetFighter* match() { return style_watch::windowOf<logic::StreetFighter>(); }

// ---- what the screen shows

// A model as drawn: where its origin (a figure's feet, a fireball's middle) shows on screen, in
// pixels, how high it is drawn in the world and which way it is drawn facing on screen.
struct Drawn {
    bool seen = false;
    double x = 0, height = 0;
    int facing = 1;  // +1 toward the screen's right
};

Drawn drawnOf(ent::Entity* e) {
    Drawn d;
    auto* s = e ? dynamic_cast<Sprite3d*>(e->sprite.get()) : nullptr;
    if (!s || !s->obj || !s->obj->get_visible()) return d;
    const h3d::Matrix& at = *s->obj->getAbsPos();
    double y;
    if (!play::onScreen3d(at._41, at._42, at._43, W, H, d.x, y)) return d;
    d.seen = true;
    d.height = at._43;
    d.facing = at._11 < 0 ? -1 : 1;
    return d;
}

struct Look {
    bool match = false;       // the match's bars are drawn
    bool gameOver = false;    // the game-over menu is drawn
    bool paused = false;      // the pause menu is drawn
    bool announcing = false;  // the announcer's words or the black fade between rounds are drawn
    Drawn hero, mob;
    double unit = 1;             // pixels a tile spans along the fighters' row
    bool gaugeFull = false;      // the hero's power gauge drawn at its full length
    std::vector<Drawn> fireballs;
};

Look look() {
    Look l;
    Game* g = Game::inst.get();
    if (!g) return l;
    l.gameOver = fight_watch::gameOverShown();
    l.paused = g->ui && g->ui->isPaused();
    auto* m = match();
    if (!m || !m->hBar.over || !m->hBar.over->visible) return l;
    l.match = true;
    l.hero = drawnOf(m->hero.get());
    l.mob = drawnOf(m->mob.get());
    l.gaugeFull = m->hBar.power && m->hBar.power->tile && m->hBar.power->tile->width >= m->hBar.width - 160;
    l.announcing = !m->announcer.empty() || m->blackScreen;
    // The screen's scale along the row: where a point a tile past the hero's feet shows.
    if (auto* s = m->hero ? dynamic_cast<Sprite3d*>(m->hero->sprite.get()) : nullptr; s && s->obj) {
        const h3d::Matrix& at = *s->obj->getAbsPos();
        double x0, x1, y;
        if (play::onScreen3d(at._41, at._42, at._43, W, H, x0, y) && play::onScreen3d(at._41 + 1, at._42, at._43, W, H, x1, y))
            l.unit = std::max(1.0, std::abs(x1 - x0));
    }
    for (auto& e : g->entities)
        if (auto* f = dynamic_cast<ent::sf::Hadoken*>(e.get()); f && !f->isRemoved())
            if (Drawn d = drawnOf(f); d.seen) l.fireballs.push_back(d);
    return l;
}

// ---- the person at the keys

enum Key : unsigned { KLeft = 1, KRight = 2, KUp = 4, KDown = 8, KAttack = 16, KConfirm = 32 };

// A person at the keys, who looks at the screen at most every DECIDE frames and holds the keys of
// what he decided (a motion's, frame by frame) until he looks again: at the game-over menu,
// "continue"; on foot in the hall, east to the prophet and confirm; in the match nothing while
// the announcer speaks, and else, the first that fits: he guards (holds the arrow away) from a
// fireball flying at the hero within 5 tiles; with the power gauge drawn full, the super move's
// double quarter motion and the sword; with the opponent in the air within 3 tiles, the uppercut's
// motion; from farther than 3.5 tiles, the fireball's quarter motion (when none of the hero's
// flies), else he guards; from farther than 1.3, he walks at him; from closer, a punch, then he
// guards.
struct Person {
    static constexpr int DECIDE = 12;  // frames at least between two decisions
    play::HeldKeys k;
    bool attack = false, confirm = false, escape = false;
    int frame = 0, nextDecision = 0;
    unsigned fwdKey = KRight;  // toward the opponent, as last seen
    int lastForward = -100;    // the last press of that arrow
    std::vector<unsigned> plan;  // the keys held in each frame to come, decided at once
    size_t at = 0;
    unsigned holding = 0;  // held after the plan ran out
    int approach = -1;     // frame the walk to the prophet began
    int decisions = 0, lastDecision = -1, closest = 1 << 20;
    double floorHeight = 0;  // the opponent's feet on the floor, the lowest seen
    bool floorSeen = false;

    void apply(unsigned keys) {
        bool wasForward = fwdKey == KRight ? k.right : k.left;
        if ((keys & fwdKey) && !wasForward) lastForward = frame;
        play::holdKey(k.left, keys & KLeft, SDLK_LEFT);
        play::holdKey(k.right, keys & KRight, SDLK_RIGHT);
        play::holdKey(k.up, keys & KUp, SDLK_UP);
        play::holdKey(k.down, keys & KDown, SDLK_DOWN);
        play::holdKey(attack, keys & KAttack, SDLK_f);
        play::holdKey(confirm, keys & KConfirm, SDLK_g);
    }
    void hold(unsigned keys, int n) {
        for (int i = 0; i < n; i++) plan.push_back(keys);
    }
    void step() {
        frame++;
        play::holdKey(escape, false, SDLK_ESCAPE);
        if (at < plan.size()) {
            apply(plan[at++]);
            return;
        }
        apply(holding);
        if (frame < nextDecision) return;
        plan.clear(), at = 0;
        if (lastDecision >= 0) closest = std::min(closest, frame - lastDecision);
        lastDecision = frame, decisions++;
        decide(look());
        nextDecision = frame + std::max<int>(DECIDE, int(plan.size()));
        if (at < plan.size()) apply(plan[at++]);
    }

    void decide(const Look& l) {
        holding = 0;
        if (l.gameOver) {
            // The game-over menu: "continue" (its first choice).
            hold(KConfirm, 3);
            approach = -1;
            return;
        }
        if (l.paused) {
            if (!escape) play::holdKey(escape, true, SDLK_ESCAPE);
            return;
        }
        if (!l.match) {
            // On foot in the hall: east to the prophet and talk to him.
            if (approach < 0) {
                approach = frame;
                hold(KRight, 30);
                return;
            }
            if (frame - approach < 400) hold(KConfirm, 3);
            return;
        }
        approach = -1;
        if (!l.hero.seen || !l.mob.seen || l.announcing) return;
        unsigned fwd = l.mob.x > l.hero.x ? KRight : KLeft, back = fwd == KRight ? KLeft : KRight;
        fwdKey = fwd;
        double d = std::abs(l.mob.x - l.hero.x) / l.unit;
        // The opponent's feet over the floor: a jump.
        if (!floorSeen || l.mob.height < floorHeight) floorHeight = l.mob.height, floorSeen = true;
        bool mobUp = l.mob.height - floorHeight > 0.3;
        bool coming = false, mine = false;
        for (auto& f : l.fireballs) {
            double towardHero = (l.hero.x - f.x) * f.facing;
            if (towardHero > 0 && towardHero / l.unit < 5) coming = true;
            if (towardHero < 0) mine = true;
        }
        if (coming) {
            hold(back, DECIDE);
            return;
        }
        if (l.gaugeFull && !mobUp) {
            // The gauge flashes full: the super move's double quarter motion and the sword.
            for (int q = 0; q < 2; q++) hold(KDown, 2), hold(KDown | fwd, 2), hold(fwd, 2);
            hold(fwd | KAttack, 3), hold(0, 3);
            return;
        }
        if (mobUp && d < 3) {
            // The uppercut's motion: forward, down, down-forward and the sword.
            hold(fwd, 2), hold(KDown, 2), hold(KDown | fwd, 2), hold(KDown | fwd | KAttack, 3), hold(0, 1);
            return;
        }
        if (d > 3.5) {
            // The quarter motion, once the last step forward has left the hands' memory (a step
            // just before it would make it the uppercut's motion).
            if (!mine && frame - lastForward > 22) {
                // The fireball's quarter motion from standing still: down, down-forward, forward, sword.
                hold(KDown, 2), hold(KDown | fwd, 2), hold(fwd, 2), hold(fwd | KAttack, 3), hold(0, 3);
            } else {
                hold(back, DECIDE);
            }
            return;
        }
        if (d > 1.3) {
            holding = fwd;
            return;
        }
        hold(KAttack, 3), hold(back, DECIDE - 3);
    }
};

// ---- what the match did, read after the run (never by the pilot)

// "match N lost L phase P wins H-M drops D..." while a match runs (N counted from 1, L the rounds
// lost in the state, D the amounts the opponent's life fell by at a time in this match), "none
// lost L" between matches, with " won" once the top-down hero is back after the win.
struct Matches {
    int n = 0, lastMob = -1;
    bool in = false;
    std::set<int> drops;
};
std::string matchLine(const std::shared_ptr<Matches>& c) {
    Game* g = Game::inst.get();
    if (!g || !g->state) return "-";
    std::string lost = std::to_string(g->state->sfLostRounds);
    auto* m = match();
    if (!m || !m->hero || !m->mob) {
        c->in = false;
        bool won = g->state->getLevel(rt::String("Pyramid"))->flag("fightDone");
        return "none lost " + lost + (won ? " won" : "");
    }
    if (!c->in) c->in = true, c->n++, c->drops.clear(), c->lastMob = -1;
    if (c->lastMob > m->mob->life) c->drops.insert(c->lastMob - m->mob->life);
    c->lastMob = m->mob->life;
    std::string out = "match " + std::to_string(c->n) + " lost " + lost + " phase " + std::to_string(m->phase) +
                      " wins " + std::to_string(m->hero->win) + "-" + std::to_string(m->mob->win) + " drops";
    for (int d : c->drops) out += " " + std::to_string(d);
    return out;
}

// The two fighters each frame of a match: "<hero x> <hero z> <opponent x> <opponent z> <throw>",
// heights over the floor, throw 1 while one holds the other in a throw (which tosses him over on
// purpose); "-" between rounds and matches (the fighters put back at their starts).
std::string bodies() {
    auto* m = match();
    if (!m || !m->hero || !m->mob || !m->hero->sprite || !m->mob->sprite) return "-";
    using S = ent::sf::State;
    if (m->hero->state == S::Sleep || m->mob->state == S::Sleep) return "-";
    auto throwing = [](S s) { return s == S::Catch || s == S::Catched; };
    char b[120];
    std::snprintf(b, sizeof b, "%.3f %.3f %.3f %.3f %d", m->hero->sprite->x, m->hero->sprite->get_z() - m->hero->oz,
                  m->mob->sprite->x, m->mob->sprite->get_z() - m->mob->oz,
                  throwing(m->hero->state) || throwing(m->mob->state) ? 1 : 0);
    return b;
}

// What the frames of `bodies` show of the fighters' bodies (the hero 1.8 tall, the opponent 2.2):
// frames where both stand on the floor closer than `apart`; frames where one is inside the other
// at any height (closer than half that, their heights meeting over half the hero's); side swaps
// between two frames on the floor (not through a throw, nor over a jump).
struct Contact {
    int close = 0, inside = 0, swaps = 0;
    std::string first;
};
Contact contactOf(const std::vector<std::string>& w, double apart) {
    Contact c;
    bool had = false;
    double lastSide = 0;
    for (size_t f = 0; f < w.size(); f++) {
        double hx, hz, mx, mz;
        int thr;
        if (std::sscanf(w[f].c_str(), "%lf %lf %lf %lf %d", &hx, &hz, &mx, &mz, &thr) != 5) {
            had = false;
            continue;
        }
        double d = mx - hx, meet = std::min(hz + 1.8, mz + 2.2) - std::max(hz, mz);
        bool floor = hz < 0.01 && mz < 0.01 && !thr;
        auto fault = [&](int& n, const char* what) {
            if (n++ == 0 && c.first.empty()) c.first = std::string(what) + " at frame " + std::to_string(f) + ": " + w[f];
        };
        if (floor && std::abs(d) < apart) fault(c.close, "close");
        if (!thr && std::abs(d) < apart / 2 && meet > 0.9) fault(c.inside, "inside");
        if (floor && had && lastSide * d < 0) fault(c.swaps, "swapped");
        had = floor;
        if (floor) lastSide = d;
    }
    return c;
}

}  // namespace

// From chapter SF with no round lost yet: the pilot fights, loses or wins; each lost match ends in
// the death sequence and "continue", the pyramid starts again from the save with the rounds lost
// in it, and the pilot walks back to the prophet. It wins within three matches, the opponent's
// every blow taken counting one more for each round lost before it; its decisions came at least
// 12 frames apart. Over every frame of every match, the two fighters' bodies never stood inside
// each other, and they never swapped sides by going through each other on the floor.
TEST(PlayTestVersusPerson, APersonWinsWithinAFewMatchesAndTheFightersStayApart) {
    const int N = 42000;
    Scenario s;
    s.screen(W, H).atChapter(Step::SF).seed(7).frames(N).playerKeysOnly().timeout(900);
    auto person = std::make_shared<Person>();
    for (int f = 10; f < N; f++) s.call(f, [person] { person->step(); });
    auto counted = std::make_shared<Matches>();
    s.watch("match", [counted] { return matchLine(counted); });
    s.watch("bodies", bodies);
    // The pilot's decisions: the fewest frames between two, and whether it made a hundred.
    s.watch("decisions", [person] { return std::to_string(person->closest) + (person->decisions > 100 ? " many" : " few"); });
    // The run ends a second after the top-down hero is back, the match won.
    fight_watch::endAfter(
        s, 200, N,
        [] {
            Game* g = Game::inst.get();
            return g && g->state && !match() && g->state->getLevel(rt::String("Pyramid"))->flag("fightDone");
        },
        60, 10);
    // Run without the report's account printed: its frames of fighters' places fill pages.
    auto r = play::run(s);
    auto& w = r.watches["match"];
    ASSERT_FALSE(w.empty()) << r.text();
    // Each match: the rounds lost before it and after it, and the blows the opponent took in it.
    struct Match {
        int lostBefore = -1, lostAfter = -1;
        std::string drops;
    };
    std::vector<Match> ms;
    int wonAt = -1;
    for (size_t f = 0; f < w.size(); f++) {
        int n = 0, lost = 0, at = 0;
        if (std::sscanf(w[f].c_str(), "match %d lost %d phase %*d wins %*d-%*d drops%n", &n, &lost, &at) >= 2 && at > 0) {
            if (size_t(n) > ms.size()) ms.push_back({}), ms.back().lostBefore = lost;
            ms.back().lostAfter = lost;
            ms.back().drops = w[f].substr(size_t(at)) + " ";
        } else if (wonAt < 0 && w[f].find(" won") != std::string::npos) {
            wonAt = int(f);
        }
    }
    for (size_t i = 0; i < ms.size(); i++)
        std::printf("match %zu: rounds lost before %d, after %d; the opponent's life fell by%s\n", i + 1, ms[i].lostBefore,
                    ms[i].lostAfter, ms[i].drops.c_str());
    std::printf("won at frame %d (%.1f min)\n", wonAt, wonAt / 3600.0);
    ASSERT_GT(wonAt, 0) << w.back();
    ASSERT_GE(ms.size(), 1u);
    EXPECT_LE(ms.size(), 3u) << "a person who retries wins within a few matches";
    EXPECT_EQ(ms[0].lostBefore, 0);
    for (size_t i = 0; i + 1 < ms.size(); i++) {
        // A lost match: two rounds more, and the save the pyramid starts again from keeps them all.
        EXPECT_GE(ms[i].lostAfter, ms[i].lostBefore + 2) << i;
        EXPECT_EQ(ms[i + 1].lostBefore, ms[i].lostAfter) << i;
    }
    // A blow of 5 (a punch, an uppercut's strike) took one more for each round lost before the
    // match began.
    for (auto& m : ms) EXPECT_NE(m.drops.find(" " + std::to_string(5 + m.lostBefore) + " "), std::string::npos) << m.lostBefore;
    std::string saved;
    for (auto& [path, text] : r.documents)
        if (text.find("sfLostRoundsi" + std::to_string(ms.back().lostBefore)) != std::string::npos) saved = path;
    if (ms.back().lostBefore > 0) {
        EXPECT_FALSE(saved.empty()) << "the lost rounds are not in the save";
    }
    auto& d = r.watches["decisions"].back();
    int closest = 0;
    ASSERT_EQ(std::sscanf(d.c_str(), "%d", &closest), 1) << d;
    EXPECT_NE(d.find("many"), std::string::npos) << d;
    EXPECT_GE(closest, Person::DECIDE);
    auto c = contactOf(r.watches["bodies"], 0.75);
    std::printf("fighters on the floor closer than 0.75: %d frames, inside each other: %d, sides swapped: %d; %s\n",
                c.close, c.inside, c.swaps, c.first.c_str());
    EXPECT_EQ(c.close, 0) << c.first;
    EXPECT_EQ(c.inside, 0) << c.first;
    EXPECT_EQ(c.swaps, 0) << c.first;
    EXPECT_TRUE(r.errors.empty()) << (r.errors.empty() ? "" : r.errors.front().message);
}

}  // namespace versus_person_play_test
