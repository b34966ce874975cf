// Play-tests of the story's steps from the wing to the big machine's flight: each step's ready-made
// state loads through the title, the player does what its level asks by keys, and the game reaches
// the ready-made state of the next step.
// - Wing: in the wind valley of the futur, the hero walks into the ring of the old time stone, which
//   throws him back to the antik world map.
// - Antik: on the antik world map the hero walks east into the glitch and falls into the futur's.
// - Glitch: the hero walks from the landing, out of every breaker's line, onto the glow, takes the
//   five magic keys and the wing, and the glitch lets him out into the weapon's hearth.
// - GotKeys: the keys laid in the hearth begin the third act; the hero is back on the futur's world
//   map by the capital.
// - Act3: on the world map the hero walks to the laboratory's exit and boards the big machine.
// - BigThing: the hero flies against the wind under the crag to the big machine's hatch; the machine
//   flies into the glitch, whose entry cutscene ends on the futur's world map.
// And the wing compass, which the story gives in the third act: on the wing it leads from the world
// map of one era to that of the next.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "ent/z/Hero.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "rt/Map.h"
#include "game/State.h"
#include "ui/UI.h"
#include "h2d/Bitmap.h"
#include "h2d/Scene.h"
#include "h3d/shader/SinusDeform.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/chapter_steps.h"
#include "play/harness.h"

namespace chapters_wing_bigthing_play_test {

using play::Scenario;

namespace {

constexpr int BASE = 5;
// The hand-over's fade is over by then, and the loaded level takes the player's keys.
constexpr int PLAY = BASE + chapters::TURN;

// "<x> <y> <life>" of the hero, or "-".
std::string heroWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->hero || !g->hero->sprite || !g->level) return "-";
    char b[64];
    std::snprintf(b, sizeof b, "%.2f %.2f %d", g->hero->sprite->x, g->hero->sprite->y, g->hero->life);
    return b;
}

Scenario& hold(Scenario& s, int from, int to, int32_t sym) { return s.keyDown(from, sym).keyUp(to, sym); }

// Presses of confirm, one every 15 frames: the lines the characters say are read.
Scenario& readLines(Scenario& s, int from, int count) {
    for (int i = 0; i < count; i++) hold(s, from + 15 * i, from + 15 * i + 2, SDLK_g);
    return s;
}

// The step's state loaded through the title; the next step's shortfall watched, and the run ended
// a few frames after nothing is short.
Scenario chapter(Step step, Step next, int frames) {
    Scenario s;
    s.frames(frames).screen(480, 270).watch("level", chapters::levelWatch).watch("hero", heroWatch);
    s.watch("short", [next] { return chapters::shortOf(next); });
    chapters::loadThroughTitle(s, BASE, [step] { chapters::writeChapter(step); });
    chapters::endOnceReached(s, next, PLAY, frames);
    return s;
}

// The failures, the exit and the schedule are checked by `play::play`.

// The level watch's answers in order, each with the frame it began.
std::string levels(const play::Report& r) {
    std::string out, last;
    auto& w = r.watches.at("level");
    for (size_t f = 0; f < w.size(); f++)
        if (w[f] != last) out += (out.empty() ? "" : ", ") + std::to_string(f) + ": " + (last = w[f]);
    return out;
}

void expectReached(const play::Report& r, const char* what) {
    ASSERT_FALSE(r.watches.at("short").empty()) << r.text();
    EXPECT_EQ(r.watches.at("short").back(), "") << what << "; levels " << levels(r) << "\n" << r.text();
    std::printf("%s: levels %s; hero at the end %s\n", what, levels(r).c_str(), r.watches.at("hero").back().c_str());
}

}  // namespace

TEST(PlayTestAdventureChapters, Wing) {
    const int frames = PLAY + 200;
    Scenario s = chapter(Step::Wing, Step::Antik, frames);
    hold(s, PLAY, PLAY + 85, SDLK_UP);
    readLines(s, PLAY + 90, 4);
    auto r = play::play(s);
    expectReached(r, "the time stone of the wind valley");
}

TEST(PlayTestAdventureChapters, Antik) {
    const int frames = PLAY + 230;
    Scenario s = chapter(Step::Antik, Step::Glitch, frames);
    hold(s, PLAY, PLAY + 160, SDLK_RIGHT);
    readLines(s, PLAY + 170, 4);
    auto r = play::play(s);
    expectReached(r, "the glitch of the antik world map");
}

TEST(PlayTestAdventureChapters, Glitch) {
    const int frames = PLAY + 80;
    Scenario s = chapter(Step::Glitch, Step::GotKeys, frames);
    // The keys are held from a little before PLAY, as the level shows: down a step and left onto
    // the glow.
    hold(s, PLAY - 14, PLAY - 4, SDLK_DOWN);
    hold(s, PLAY - 10, PLAY + 10, SDLK_LEFT);
    readLines(s, PLAY + 20, 4);
    auto r = play::play(s);
    expectReached(r, "the magic keys in the glitch");
}

TEST(PlayTestAdventureChapters, GotKeys) {
    const int frames = PLAY + 140;
    Scenario s = chapter(Step::GotKeys, Step::Act3, frames);
    // From the hall's south door up the free way east of the fire pit to the hearth.
    hold(s, PLAY, PLAY + 75, SDLK_UP);
    readLines(s, PLAY + 85, 4);
    auto r = play::play(s);
    expectReached(r, "the keys in the weapon's hearth");
}

TEST(PlayTestAdventureChapters, Act3) {
    const int frames = PLAY + 230;
    Scenario s = chapter(Step::Act3, Step::BigThing, frames);
    hold(s, PLAY, PLAY + 160, SDLK_LEFT);
    readLines(s, PLAY + 170, 4);
    auto r = play::play(s);
    expectReached(r, "the big machine boarded");
}

TEST(PlayTestAdventureChapters, BigThing) {
    const int frames = PLAY + 450;
    Scenario s = chapter(Step::BigThing, Step::Final, frames);
    // East against the gusts, over the spur; past it, down under the crag; on to the hatch. Then
    // the lines aboard and at the glitch's entry are read.
    hold(s, PLAY, PLAY + 360, SDLK_RIGHT);
    hold(s, PLAY + 165, PLAY + 200, SDLK_DOWN);
    readLines(s, PLAY + 330, 7);
    auto r = play::play(s);
    expectReached(r, "the flight into the glitch");
}

// The glitch's entry cutscene belongs to the big machine's landing: walked into on foot before the
// flight, it leaves the hero in the glitch, marks nothing and waits for the next entry.
TEST(PlayTestGlitch, OnFootTheMachinesLandingPlaysNoEntry) {
    Scenario s;
    s.screen(480, 270).atChapter(Step::Glitch).frames(40).watch("level", chapters::levelWatch);
    s.call(5, [] {
        Game& g = *Game::inst;
        g.hero->sprite->set_x(32.5);
        g.hero->sprite->set_y(8.9);
    });
    s.watch("entry", [] {
        Game* g = Game::inst.get();
        if (!g || !g->state) return std::string("-");
        auto flag = [g](const char* level, const char* f) {
            auto rec = g->state->getLevel(rt::String(level));
            return rec && rec->flags && rec->flags->get(rt::String(f)).isTrue() ? std::string(f) : std::string("");
        };
        std::string pending;
        for (auto& n : g->state->pendingRtc) pending += " " + n.utf8();
        return flag("Glitch", "entered") + "|" + flag("WorldMap", "glitch") + "|" + pending;
    });
    auto r = play::play(s);
    ASSERT_EQ(r.watches["entry"].size(), 40u) << r.text();
    EXPECT_EQ(r.watches["entry"][4], "||");
    EXPECT_EQ(r.watches["entry"].back(), "|| Glitch_enter");
    EXPECT_EQ(r.watches["level"].back(), "Glitch 2");
}

// The wing compass (the third act's last gift): on the wing over a world map, the key of the next
// era lands the hero on the world map of the era after it, the antik after the futur and the past
// after the antik, while the old era's picture melts away over the new one; the hero takes the keys
// again once it has gone. Off the wing the key does nothing.
TEST(PlayTestWorldMapTravel, TheWingCompassLeadsFromEraToEra) {
    // The melt lasts about 340 frames: each travel waits for it.
    constexpr int MELT = 360;
    const int frames = PLAY + 2 * MELT + 20;
    Scenario s;
    s.frames(frames).screen(480, 270).watch("level", chapters::levelWatch);
    // "<pictures melting on the HUD> <hero locked>".
    s.watch("melt", [] {
        Game* g = Game::inst.get();
        if (!g || !g->ui || !g->ui->s2d || !g->heroApi) return std::string("-");
        int n = 0;
        for (auto& c : g->ui->s2d->children)
            if (auto* b = dynamic_cast<h2d::Bitmap*>(c.get()); b && b->getShader<h3d::shader::SinusDeform>()) n++;
        return std::to_string(n) + (g->heroApi->isLocked() ? " locked" : " free");
    });
    chapters::loadThroughTitle(s, BASE, [] { chapters::writeChapter(Step::Act3); });
    auto takeOff = [] {
        Game* g = Game::inst.get();
        g->logic->quickAddItem(rt::String("Wing"));
        g->logic->quickAddItem(rt::String("WingTravel"));
        if (auto* h = dynamic_cast<ent::z::Hero*>(g->hero.get())) h->wingTakeoff(true);
    };
    hold(s, PLAY, PLAY + 2, SDLK_TAB);
    s.call(PLAY + 10, takeOff);
    hold(s, PLAY + 50, PLAY + 52, SDLK_TAB);
    s.screenshot(PLAY + 110, "melt");
    s.call(PLAY + 50 + MELT, takeOff);
    hold(s, PLAY + 60 + MELT, PLAY + 62 + MELT, SDLK_TAB);
    auto r = play::play(s);
    auto& w = r.watches.at("level");
    auto& m = r.watches.at("melt");
    ASSERT_EQ(w.size(), size_t(frames)) << r.text();
    EXPECT_EQ(w[PLAY + 48], "WorldMap 2") << levels(r);
    EXPECT_EQ(m[PLAY + 48], "0 free");
    EXPECT_EQ(w[PLAY + 58], "WorldMap 3") << levels(r);
    EXPECT_EQ(m[PLAY + 58], "1 locked");
    EXPECT_EQ(m[PLAY + 40 + MELT], "0 free");
    EXPECT_EQ(w[frames - 1], "WorldMap 0") << levels(r);
    EXPECT_EQ(m[frames - 1], "1 locked");
}

}  // namespace chapters_wing_bigthing_play_test
