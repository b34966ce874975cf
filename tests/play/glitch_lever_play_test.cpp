// Play-tests where the interactive objects of the base class meet the rest of the program: a
// glitch of the futur period touched by the hero runs the level script's "onEnterGlitch" (bound to
// the glitch) and blocks the hero; in the sample "Mine" a lever switched while the attack button is
// held leaves the hero's press timer preset, so that releasing the button then lays no bomb.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/active/Active.h"
#include "ent/z/Hero.h"
#include "ent/z/fx/Bomb.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "play/actives_play.h"
#include "play/harness.h"

namespace glitch_lever_play_test {

using play::Scenario;

namespace {

using playactives::put;

std::string fmt(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

std::string flag(const char* name) {
    if (!Game::inst || !Game::inst->logic) return "-";
    rt::Value v = Game::inst->logic->getFlag(rt::String(name));
    return v.isNull() ? std::string("-") : v.toString().utf8();
}

std::string slot(const char* level, int time, const char* anchor) {
    auto s = rt::create<State>();
    s->currentLevel = rt::String(level);
    s->currentTime = time;
    if (anchor) s->startAnchor = rt::String(anchor);
    s->saveIndex = 0;
    return s->serializeWithoutPrevSave().utf8();
}

// Every fighter but the hero leaves, so that nothing wanders into the scene.
void alone() {
    auto& g = *Game::inst;
    auto list = g.entities;
    for (auto& e : list)
        if (e.get() != g.hero.get() && dynamic_cast<ent::FighterBase*>(e.get())) e->remove();
}

}  // namespace

TEST(PlayTestGlitch, TheFuturGlitchCallsTheLevelScriptAndBlocksTheHero) {
    // The glitch's disc (radius 5) around its middle, 4 tiles east of the hero: walking east the
    // hero reaches its box and stops there.
    auto r = play::play(Scenario()
                            .screen(480, 270)
                            .frames(90)
                            .inSlot(0, slot("Glitch", 2, "start"))
                            .call(5,
                                  [] {
                                      alone();
                                      // Row 4 is level ground all along (rows 2 and 3 rise in the middle).
                                      put(12.5, 4.9);
                                      ent::active::Active::create(rt::String("Glitch"), rt::Value(), 19.5, 4.9,
                                                                  rt::String("timeGlitch"));
                                  })
                            .keyDown(10, SDLK_RIGHT)
                            .keyUp(80, SDLK_RIGHT)
                            .watch("entered", [] { return flag("glitchEntered"); })
                            .watch("hero", [] { return Game::inst ? fmt(Game::inst->hero->sprite->x) : "-"; }));
    auto& entered = r.watches["entered"];
    auto& hero = r.watches["hero"];
    ASSERT_EQ(entered.size(), 90u) << r.text();
    EXPECT_EQ(entered[9], "-");
    EXPECT_EQ(entered.back(), "timeGlitch") << r.text();
    // Blocked at the edge of the glitch's 9 x 9 box (x from 5), never inside it.
    double x = std::stod(hero.back());
    EXPECT_GT(x, 13.5) << r.text();
    EXPECT_LT(x, 15.0) << r.text();
    EXPECT_EQ(hero[85], hero[89]);
}

TEST(PlayTestMineLever, ALeverSwitchedDuringAPressLaysNoBomb) {
    // The hero with bombs holds attack while the lever beside it is switched (as its action or a
    // script does): without the preset, releasing attack would lay a bomb. A later tap of attack
    // alone does lay one.
    auto r = play::play(Scenario()
                            .screen(480, 270)
                            .frames(80)
                            .inSlot(0, slot("Mine", 1, nullptr))
                            .call(3,
                                  [] {
                                      alone();
                                      Game::inst->state->inventory.push_back({rt::String("Bombs"), 5});
                                      ent::active::Active::create(rt::String("Lever"), rt::Value(), 21.5, 4.9999,
                                                                  rt::String("pullLever"));
                                      put(21.5, 5.9);
                                  })
                            .keyDown(10, SDLK_f)
                            .call(11, [] { playactives::find("pullLever")->activate(true); })
                            .keyUp(13, SDLK_f)
                            .keyDown(40, SDLK_f)
                            .keyUp(42, SDLK_f)
                            .watch("lever",
                                   [] {
                                       auto* l = playactives::find("pullLever");
                                       return std::string(!l ? "-" : l->isActive() ? "on" : "off");
                                   })
                            .watch("bombs", [] {
                                int n = 0;
                                if (Game::inst)
                                    for (auto& e : Game::inst->entities) n += dynamic_cast<ent::z::fx::Bomb*>(e.get()) ? 1 : 0;
                                return std::to_string(n);
                            }));
    auto& lever = r.watches["lever"];
    auto& bombs = r.watches["bombs"];
    ASSERT_EQ(lever.size(), 80u) << r.text();
    EXPECT_EQ(lever[10], "off");
    EXPECT_EQ(lever[11], "on") << r.text();
    EXPECT_EQ(bombs[30], "0") << r.text();
    EXPECT_EQ(bombs[45], "1") << r.text();  // the tap alone lays one: bombs are on
}

}  // namespace glitch_lever_play_test
