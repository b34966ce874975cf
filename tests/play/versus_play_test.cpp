// Play-tests of the versus match in the real program, from chapter SF in the pyramid: the hero
// talks to the prophet, whose script creates the opponent, turns the camera and starts the match.
// Runs with injected stick and buttons (each round's opponent brought down to one point of life,
// so that one blow decides it) win both phases, in two runs to keep each short: the rounds, the
// script's "nextPhase", the win, a top-down hero where the fighter stood, the script resumed with
// "hero" and "p" bound.
// A run that stands idle (its hero brought low) loses: the death sequence, the lost rounds kept.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "ent/Entity.h"
#include "ent/sf/Hero.h"
#include "ent/sf/Prophet.h"
#include "ent/z/Hero.h"
#include "game/Game.h"
#include "game/State.h"
#include "h3d/Camera.h"
#include "h3d/col/Bounds.h"
#include "h3d/prim/BigPrimitive.h"
#include "h3d/scene/Scene.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "logic/ScriptEntity.h"
#include "logic/StreetFighter.h"
#include "map/Chunk.h"
#include "map/Level.h"
#include "map/ZLevel3d.h"
#include "play/fight_watch.h"
#include "play/harness.h"
#include "play/style_watch.h"
#include "ui/UI.h"

namespace versus_play_test {

using play::Scenario;

namespace {

logic::StreetFighter* match() { return style_watch::windowOf<logic::StreetFighter>(); }

bool levelFlag(const char* f) {
    Game* g = Game::inst.get();
    return g && g->state && g->state->getLevel(rt::String("Pyramid"))->flag(f);
}

// "phase P wins H-M states S/S lives L/L" while a match runs.
std::string matchWatch() {
    auto* m = match();
    if (!m || !m->hero || !m->mob) return "none";
    auto name = [](ent::sf::State s) { return std::to_string(static_cast<int>(s)); };
    return "phase " + std::to_string(m->phase) + " wins " + std::to_string(m->hero->win) + "-" +
           std::to_string(m->mob->win) + " states " + name(m->hero->state) + "/" + name(m->mob->state) + " lives " +
           std::to_string(m->hero->life) + "/" + std::to_string(m->mob->life) + (m->isKO ? " KO" : "");
}

std::string heroWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->hero) return "none";
    if (dynamic_cast<ent::sf::Hero*>(g->hero.get())) return "versus";
    if (dynamic_cast<ent::z::Hero*>(g->hero.get())) return "topdown";
    return "other";
}

// The script's bindings "hero" and "p": the kinds of the entities their handles hold.
std::string bindingsWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->script) return "none";
    auto kindOf = [&](const char* n) -> std::string {
        auto v = g->script->getVar(rt::String(n));
        auto* h = dynamic_cast<logic::ScriptEntity*>(v.object());
        if (!h || !h->e) return "-";
        if (h->e.get() == g->hero.get()) return "hero";
        if (dynamic_cast<ent::sf::Prophet*>(h->e.get())) return "prophet";
        return "other";
    };
    return kindOf("hero") + " " + kindOf("p");
}

// Each frame of a fight: the side to lose is brought down to `low` life once the fighters stand.
void lowerEachRound(Scenario& s, int from, int to, bool opponent, int low) {
    for (int f = from; f < to; f++)
        s.call(f, [opponent, low] {
            auto* m = match();
            if (!m || !m->hero || !m->mob || m->isKO) return;
            ent::sf::Fighter* f = opponent ? static_cast<ent::sf::Fighter*>(m->mob.get()) : m->hero.get();
            if (f->state == ent::sf::State::Stand && f->life > low) f->life = low;
        });
}

// A player at the keyboard, deciding at the start of each frame from what the match shows: once
// a round, from afar, the fireball's quarter motion (down, down-forward, forward, attack); then it
// walks at the opponent and punches from close by. Its keys go through SDL's event queue.
struct Bot {
    bool left = false, right = false, down = false, attack = false;
    int counter = 0, motionStep = -1, cooldown = 0;
};

void botFrame(Bot& b) {
    auto* m = match();
    bool fighting = m && m->hero && m->mob && !m->isKO && m->hero->state != ent::sf::State::Sleep;
    if (!fighting) {
        play::holdKey(b.left, false, SDLK_LEFT), play::holdKey(b.right, false, SDLK_RIGHT), play::holdKey(b.down, false, SDLK_DOWN);
        play::holdKey(b.attack, false, SDLK_f);
        return;
    }
    double d = m->mob->sprite->x - m->hero->sprite->x;
    bool toRight = d > 0;
    int round = m->phase * 3 + m->hero->win + m->mob->win;
    (void)round;
    if (b.motionStep < 0 && b.counter >= 0 && std::abs(d) > 2.5 && m->hero->state == ent::sf::State::Stand &&
        b.cooldown-- <= 0) {
        b.cooldown = 30;
        b.motionStep = 0;
    }
    if (b.motionStep >= 0) {
        // Two frames each: down; down and forward; forward; forward and attack; all let go.
        int step = b.motionStep++ / 2;
        play::holdKey(b.down, step <= 1, SDLK_DOWN);
        play::holdKey(toRight ? b.right : b.left, step >= 1 && step <= 3, toRight ? SDLK_RIGHT : SDLK_LEFT);
        play::holdKey(toRight ? b.left : b.right, false, toRight ? SDLK_LEFT : SDLK_RIGHT);
        play::holdKey(b.attack, step == 3, SDLK_f);
        if (step >= 4) b.motionStep = -1;
        return;
    }
    play::holdKey(b.down, false, SDLK_DOWN);
    if (std::abs(d) > 1.15) {
        play::holdKey(b.right, toRight, SDLK_RIGHT);
        play::holdKey(b.left, !toRight, SDLK_LEFT);
        play::holdKey(b.attack, false, SDLK_f);
        return;
    }
    play::holdKey(b.left, false, SDLK_LEFT), play::holdKey(b.right, false, SDLK_RIGHT);
    int c = b.counter++ % 12;
    play::holdKey(b.attack, c < 3, SDLK_f);
}

// The hero walks right to the prophet and talks to him; the match opens the pause menu as it
// starts, which Escape closes.
Scenario& talkToProphet(Scenario& s) {
    s.keyDown(20, SDLK_RIGHT).keyUp(50, SDLK_RIGHT);
    for (int f = 60; f < 120; f += 15) s.keyDown(f, SDLK_g).keyUp(f + 3, SDLK_g);
    s.keyDown(170, SDLK_ESCAPE).keyUp(172, SDLK_ESCAPE);
    return s;
}

}  // namespace

// The first phase: two rounds won, the opponent stands up, the script's "nextPhase" stages his
// transformation and the second phase begins with its first round.
TEST(PlayTestVersus, InjectedInputWinsFirstPhase) {
    const int frames = 1900;
    Scenario s;
    s.screen(640, 360).atChapter(Step::SF).seed(7).frames(frames);
    talkToProphet(s);
    s.watch("match", matchWatch).watch("hero", heroWatch);
    s.watch("flags", [] { return std::string(levelFlag("transformed") ? "transformed" : "-"); });
    auto bot = std::make_shared<Bot>();
    for (int f = 200; f < frames; f++) s.call(f, [bot] { botFrame(*bot); });
    lowerEachRound(s, 200, frames, true, 1);
    // The run ends half a second after the second phase's fighters stand.
    fight_watch::endAfter(
        s, 200, frames,
        [] {
            auto* m = match();
            return m && m->hero && m->mob && m->phase == 1 && m->hero->win == 0 && m->mob->win == 0 &&
                   m->hero->state == ent::sf::State::Stand;
        },
        30, 5);
    auto r = play::play(s);
    auto& m = r.watches["match"];
    ASSERT_FALSE(m.empty()) << r.text();
    auto seen = [&](const std::string& w) { return std::find(m.begin(), m.end(), w) != m.end(); };
    EXPECT_TRUE(seen("phase 1 wins 0-0 states 28/29 lives 180/0 KO")) << "the opponent standing up";
    EXPECT_TRUE(seen("phase 1 wins 0-0 states 17/17 lives 120/120")) << "the second phase's round life";
    bool fighting = false;
    for (auto& w : m) fighting = fighting || w.rfind("phase 1 wins 0-0 states 0/", 0) == 0;
    EXPECT_TRUE(fighting) << m.back();
    EXPECT_EQ(r.watches["flags"].back(), "transformed");
    EXPECT_EQ(r.watches["hero"].back(), "versus");
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

// The second phase (flag "phase2": no standing up), two rounds won: the win's end puts a top-down
// hero where the fighter stood, the script resumes (its flag set after the match) and binds
// "hero" and "p".
TEST(PlayTestVersus, InjectedInputWinsSecondPhase) {
    const int frames = 1700;
    Scenario s;
    s.screen(640, 360).atChapter(Step::SF).seed(11).frames(frames);
    s.call(10, [] { Game::inst->logic->setFlag(rt::String("phase2")); });
    talkToProphet(s);
    s.watch("match", matchWatch).watch("hero", heroWatch).watch("bindings", bindingsWatch);
    s.watch("flags", [] { return std::string(levelFlag("fightDone") ? "fight" : "-"); });
    // Entities alive, in the game's list or not: the effects of the fight are freed once done.
    s.watch("alive", [] { return std::to_string(ent::Entity::liveCount()); });
    auto bot = std::make_shared<Bot>();
    for (int f = 200; f < frames; f++) s.call(f, [bot] { botFrame(*bot); });
    lowerEachRound(s, 200, frames, true, 1);
    auto r = play::play(s);
    auto& m = r.watches["match"];
    ASSERT_FALSE(m.empty()) << r.text();
    bool won = false;
    for (auto& w : m) won = won || w.rfind("phase 1 wins 2-0", 0) == 0;
    EXPECT_TRUE(won) << m.back();
    EXPECT_EQ(m.back(), "none");
    EXPECT_EQ(r.watches["hero"].back(), "topdown");
    EXPECT_EQ(r.watches["flags"].back(), "fight");
    EXPECT_EQ(r.watches["bindings"].back(), "hero prophet");
    // The top-down hero, the beaten opponent (the script's "p") and the prophet's talking figure,
    // which the script took away but still holds until the level is left; no blow's flash, trail
    // or fireball, no versus hero.
    EXPECT_EQ(r.watches["alive"].back(), "3");
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

TEST(PlayTestVersus, IdleHeroLoses) {
    const int frames = 1500;
    Scenario s;
    s.screen(640, 360).atChapter(Step::SF).seed(3).frames(frames);
    talkToProphet(s);
    s.watch("match", matchWatch);
    s.watch("lost", [] {
        Game* g = Game::inst.get();
        if (!g || !g->state || !g->logic) return std::string("none");
        return std::to_string(g->state->sfLostRounds) + (g->logic->died ? " died" : "");
    });
    // The idle hero's life is gone once it stands: it falls at once, so each round is the opponent's.
    lowerEachRound(s, 200, 1200, false, 0);
    // The game-over menu's "continue" restarts the level from the state, which is saved.
    for (int f = 1250; f < 1300; f += 10) s.keyDown(f, SDLK_g).keyUp(f + 2, SDLK_g);
    s.watch("hero", heroWatch);
    s.watch("alive", [] {
        return std::to_string(ent::Entity::liveCount()) + " " + std::to_string(Game::inst->entities.size());
    });
    auto r = play::play(s);
    auto& lost = r.watches["lost"];
    std::printf("last: %s | %s\n", r.watches["match"].back().c_str(), lost.back().c_str());
    EXPECT_NE(std::find(lost.begin(), lost.end(), "2 died"), lost.end());
    EXPECT_EQ(r.watches["match"].back(), "none");
    EXPECT_EQ(r.watches["hero"].back(), "topdown");
    std::string saved;
    for (auto& [path, text] : r.documents)
        if (path.find("Qornval") != std::string::npos && text.find("sfLostRoundsi2") != std::string::npos) saved = path;
    EXPECT_FALSE(saved.empty()) << "the lost rounds are not in the save";
    // The level restarted: every entity alive is one of its own, none kept from the match (the
    // match's continuation into the old script went with it).
    EXPECT_EQ(r.watches["alive"].back(), "2 2");
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

// In developer mode N knocks the opponent out once the fighters stand: his life is gone at a blow
// (pressed again when he blocks it) and the round is the hero's. The pause menu the match opens with
// is closed by the menu key (the developer's Escape also skips the script).
TEST(PlayTestVersus, DeveloperBlowKnocksTheOpponentOut) {
    const int frames = 700;
    Scenario s;
    s.screen(480, 270).atChapter(Step::SF).seed(7).frames(frames).option("--dev");
    s.keyDown(20, SDLK_RIGHT).keyUp(50, SDLK_RIGHT);
    for (int f = 60; f < 120; f += 15) s.keyDown(f, SDLK_g).keyUp(f + 3, SDLK_g);
    s.keyDown(170, SDLK_p).keyUp(172, SDLK_p);
    auto held = std::make_shared<bool>(false);
    for (int f = 200; f < frames; f++)
        s.call(f, [held, f] {
            auto* m = match();
            bool standing = m && m->hero && m->mob && !m->isKO && m->mob->state == ent::sf::State::Stand;
            play::holdKey(*held, standing && f % 12 == 0, SDLK_n);
        });
    s.watch("match", matchWatch);
    auto r = play::play(s);
    auto& m = r.watches["match"];
    ASSERT_FALSE(m.empty()) << r.text();
    int standing = -1, out = -1, won = -1;
    for (size_t f = 0; f < m.size(); f++) {
        if (standing < 0 && m[f].rfind("phase 0 wins 0-0 states 0/0 lives ", 0) == 0) standing = int(f);
        if (out < 0 && m[f].find("/0 KO") != std::string::npos) out = int(f);
        if (won < 0 && m[f].rfind("phase 0 wins 1-0", 0) == 0) won = int(f);
    }
    ASSERT_GE(standing, 0) << m.back();
    EXPECT_GT(out, standing) << m.back();
    EXPECT_GE(won, out) << m.back();
    std::printf("standing at %d, knocked out at %d, round won at %d\n", standing, out, won);
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

// A hero thrown by the opponent and still getting up is a body like any other: the opponent's
// sweep, started once his throw is over, stops at the hero's body rather than sliding into it (a
// fighter's own throw alone carries it over the other). The fighters are put in place and the
// opponent's moves started by direct calls; nothing decides an outcome.
TEST(PlayTestVersus, AThrownHeroGettingUpStopsTheOpponentsSweep) {
    using S = ent::sf::State;
    const int frames = 620;
    Scenario s;
    s.screen(480, 270).atChapter(Step::SF).seed(7).frames(frames);
    talkToProphet(s);
    // Once the round's fight is on: the opponent holds still, then throws the hero before him.
    s.call(400, [] {
        auto* m = match();
        if (!m || !m->hero || !m->mob) return;
        m->mob->canFight = false;
        m->hero->sprite->set_x(42), m->mob->sprite->set_x(43.2);
        m->mob->set_state(S::Catch);
    });
    // His throw over and the hero getting up where the toss left him: the opponent put 1.6 before
    // him, facing him, sweeps.
    auto swept = std::make_shared<int>(-1);
    for (int f = 401; f < frames; f++)
        s.call(f, [swept, f] {
            auto* m = match();
            if (*swept >= 0 || !m || !m->hero || !m->mob) return;
            if (m->mob->state != S::Stand || m->hero->state != S::Catched || m->hero->sprite->get_currentAnim() != rt::String("standup"))
                return;
            *swept = f;
            double side = m->mob->sprite->x > m->hero->sprite->x ? 1 : -1;
            m->mob->sprite->set_x(m->hero->sprite->x + 1.6 * side);
            m->mob->setScaleX(-side);
            m->mob->set_state(S::KickDown);
        });
    s.watch("sweep", [swept] {
        auto* m = match();
        if (*swept < 0 || !m || !m->hero || !m->mob) return std::string("-");
        char b[96];
        std::snprintf(b, sizeof b, "%d %d %.3f %.3f %.3f", int(m->hero->state), int(m->mob->state), m->hero->sprite->x,
                      m->mob->sprite->x, std::max(m->hero->sprite->get_z() - m->hero->oz, m->mob->sprite->get_z() - m->mob->oz));
        return std::string(b);
    });
    auto r = play::play(s);
    ASSERT_TRUE(r.errors.empty()) << r.text();
    auto& w = r.watches["sweep"];
    int swept0 = -1, thrownFrames = 0;
    double closest = 1e9;
    for (size_t f = 0; f < w.size(); f++) {
        int hs = 0, ms = 0;
        double hx = 0, mx = 0, up = 0;
        if (std::sscanf(w[f].c_str(), "%d %d %lf %lf %lf", &hs, &ms, &hx, &mx, &up) != 5 || ms != int(S::KickDown)) continue;
        if (swept0 < 0) swept0 = int(f);
        thrownFrames += hs == int(S::Catched);
        if (up < 0.01) closest = std::min(closest, std::abs(mx - hx));
    }
    ASSERT_GE(swept0, 0) << "no sweep after the throw: " << r.text();
    EXPECT_GT(thrownFrames, 0) << "the hero was up before the sweep";
    EXPECT_GE(closest, 0.999) << "the sweep slid into the hero getting up";
}

// The match drawn at 1920 and at 960 pixels wide (the gallery's size): the bars, the timer, both
// fighters and the hero's fireball with its light in flight, then the knock-out's letters.
TEST(PlayTestVersus, MatchPictures) {
    for (int width : {1920, 960}) {
        Scenario s;
        s.screen(width, width * 9 / 16).atChapter(Step::SF).seed(7).frames(425);
        talkToProphet(s);
        auto bot = std::make_shared<Bot>();
        for (int f = 200; f < 400; f++) s.call(f, [bot] { botFrame(*bot); });
        lowerEachRound(s, 200, 400, true, 1);
        s.watch("match", matchWatch);
        // The street camera looks at the fighters' row from 8.5 tiles away (the level leaves it room),
        // so that the fighters are seen whole, feet included.
        s.watch("aim", [] {
            auto* m = match();
            auto* scene = dynamic_cast<h3d::scene::Scene*>(Game::inst->s3d.get());
            if (!m || !m->hero || !scene || !scene->camera) return std::string("-");
            char d[64];
            std::snprintf(d, sizeof d, "%.2f %.2f", scene->camera->target->y - m->hero->sprite->y,
                          scene->camera->pos->y - m->hero->sprite->y);
            return std::string(d);
        });
        // The floor, flat and unbent, is built in rectangles of several cells: at most one quad in
        // four cells, the chunks' boxes still spanning the whole map.
        s.watch("floor", [] {
            auto* l = dynamic_cast<map::ZLevel3d*>(Game::inst->level.get());
            if (!l) return std::string("-");
            int triangles = 0;
            auto box = rt::create<h3d::col::Bounds>();
            for (auto& c : l->chunks)
                if (c) triangles += c->sprim->triCount(), box->addBounds(*c->bounds);
            bool whole = box->xMin == 0 && box->yMin == 0 && box->xMax == l->width && box->yMax == l->height;
            return std::string(triangles > 0 && triangles <= l->width * l->height / 8 && whole ? "merged" : "cells");
        });
        // The announcer's letters on screen, with their alphas.
        s.watch("letters", [] {
            auto* m = match();
            if (!m) return std::string("-");
            std::string out = std::to_string(m->announcer.size());
            for (auto& b : m->announcer) out += " " + std::to_string(int(b->alpha * 100));
            return out;
        });
        // The knock-out falls at frame 369, its "O" half a second after its "K": both stand at 420.
        s.screenshot(362, "fireball" + std::to_string(width)).screenshot(420, "ko" + std::to_string(width));
        auto r = play::play(s);
        ASSERT_EQ(r.pictures.size(), 2u) << r.text();
        EXPECT_TRUE(r.errors.empty()) << r.text();
        EXPECT_EQ(r.watches["aim"][362], "0.00 8.50") << width;
        EXPECT_EQ(r.watches["floor"][362], "merged") << width;
        // The knock-out reads "KO": both letters up, one each side of the screen's middle, in the
        // letters' orange (not only the "K").
        EXPECT_EQ(r.watches["letters"][420], "2 100 100") << width;
        {
            auto& ko = r.pictures[1];
            auto orange = [](int red, int green, int blue) { return red > 200 && red > green + 50 && blue < 120; };
            int mid = ko.width / 2, y0 = ko.height * 7 / 20, y1 = ko.height * 13 / 20;
            double k = ko.share(mid - ko.width / 6, y0, mid, y1, orange), o = ko.share(mid, y0, mid + ko.width / 6, y1, orange);
            EXPECT_GT(k, 0.05) << width << " the K";
            EXPECT_GT(o, 0.05) << width << " the O";
        }
        auto& p = r.pictures[0];
        // The left bar's portrait and the timer ring are drawn (not the scene's colour there).
        int differ = 0;
        uint32_t bg = p.at(p.width / 2, p.height - 2);
        for (int x = 0; x < p.width / 3; x += 4) differ += p.at(x, p.height / 10) != bg;
        EXPECT_GT(differ, 10) << width;
        // The camera looks level along the floor, its horizon across the middle of the frame; below
        // it, at the right edge, the ground and the wood east of the arena go on into the distance:
        // never the pale sky past the map's east end.
        for (auto& q : r.pictures)
            for (int y = q.height * 29 / 50; y < q.height * 7 / 10; y += 4) {
                EXPECT_FALSE(q.paleSky(q.width - 2, y))
                    << q.label << " at the right edge, " << y << ": " << std::hex << q.at(q.width - 2, y) << std::dec
                    << " (the sky past the map)";
            }
    }
}

}  // namespace versus_play_test
