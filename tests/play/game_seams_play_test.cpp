// Play-tests of the game object where its steps call into other subsystems, in the real program:
// a level change ends the monsters' strength that a level script raised, a GL context loss
// rebuilds the 3D level and keeps what the game changed in its collision and heights, the pause
// keys give way while the renderer shows the card game, and the developer info key shows and
// hides the HUD's info text.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "h2d/Text.h"
#include "h3d/Engine.h"
#include "h3d/scene/Scene.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "map/ZLevel3d.h"
#include "map/fx/Composite.h"
#include "play/foreland_slot.h"
#include "play/harness.h"
#include "ui/UI.h"

namespace game_seams_play_test {

using play::Scenario;

namespace {

std::string yesNo(bool b) { return b ? "yes" : "no"; }

rt::Ref<logic::Script> runner;

// A script of the first level: the monsters made from now on are three times as strong, then the
// road east to the Foreland.
void strongerThenTravel() {
    runner = rt::create<logic::Script>(rt::String("Strength"), rt::String());
    runner->load(rt::String("function go() { setMobPower(3); goto('Foreland', 'west', 'antik'); }"));
    runner->call(rt::String("go"), {}, [] {});
}

// The level, then each monster's life over its row's life.
std::string mobLives() {
    Game* g = Game::inst.get();
    if (!g || !g->level) return "none";
    std::string s = g->currentLevelId().utf8();
    for (auto& e : g->fighters) {
        if (!e || e->kind.tag != ent::EntityKind::EMob) continue;
        int row = cdb::member(Data::monster->resolve(rt::Value(e->kind.name), false), "life").toInt();
        s += " " + e->kind.name.utf8() + "=" + std::to_string(e->life) + "/" + std::to_string(row);
    }
    return s;
}

map::ZLevel3d* level3d() { return Game::inst ? dynamic_cast<map::ZLevel3d*>(Game::inst->level.get()) : nullptr; }

// The cells the game changes below: their collision kinds, bridge, heights and curve.
std::string changedCells() {
    auto* l = level3d();
    if (!l || !l->collideTag || !l->extraCollide) return "none";
    auto at = [l](int x, int y) { return int64_t(x) + int64_t(y) * l->width; };
    const map::Curve* c = l->curveAt(at(6, 6));
    char text[160];
    std::snprintf(text, sizeof text, "tag=%d extra=%d,%d bridge=%.1f height=%d low=%d curve=%s", int(l->collideTag->at(at(7, 7))),
                  int(l->extraCollide->at(at(3, 3))), int(l->extraCollide->at(at(8, 8))), l->bridgeAt(at(3, 3)),
                  l->heightAt(at(5, 5)), l->lowAt(at(5, 5)), c ? std::to_string(c->height).c_str() : "none");
    return text;
}

// What a piston, a monster slot, a script and a bent bridge change in the level as it is played.
void changeCells() {
    auto* l = level3d();
    if (!l) return;
    auto at = [l](int x, int y) { return size_t(x + y * l->width); };
    l->setBridge(3, 3, 6);
    l->setExtraCollide(8, 8, rt::String("MobOnly"));
    l->setCollide(7, 7, rt::String("Full"));
    l->heights[at(5, 5)] = 9;
    l->lowHeights[at(5, 5)] = 7;
    if (l->curves.size() <= at(6, 6)) l->curves.resize(at(6, 6) + 1);
    map::Curve c;
    c.height = -2, c.x = 6, c.y = 6, c.w = 1, c.h = 1;
    l->curves[at(6, 6)] = c;
}

map::fx::Composite* renderer() {
    auto* s = Game::inst ? dynamic_cast<h3d::scene::Scene*>(Game::inst->s3d.get()) : nullptr;
    return s ? dynamic_cast<map::fx::Composite*>(s->renderer.get()) : nullptr;
}

}  // namespace

// A script's monster strength lasts as long as its level: in the next level the monsters have
// their rows' lives again.
TEST(PlayTestGameSeams, LevelChangeEndsTheScriptsMonsterStrength) {
    auto r = play::play(Scenario()
                            .screen(480, 270)
                            .frames(12)
                            .call(5, strongerThenTravel)
                            .watch("power", [] { return std::to_string(logic::Logic::mobPower); })
                            .watch("mobs", mobLives));
    auto& mobs = r.watches["mobs"];
    ASSERT_EQ(mobs.size(), 12u) << r.text();
    EXPECT_EQ(mobs[4], "MagiMachines ZRat=3/3 ZSlime=5/5") << r.text();
    EXPECT_EQ(mobs[5], "Foreland ZSlime=5/5") << r.text();
    EXPECT_EQ(mobs[11], mobs[5]) << r.text();
    EXPECT_EQ(r.watches["power"][5], "1");
    if (runner) runner->dispose();
    runner = nullptr;
}

// The engine's context comes back: the 3D level rebuilds its GPU content from its data, and the
// collision kinds, bridges, heights and curves the game changed since stay as they were.
TEST(PlayTestGameSeams, ContextLossKeepsTheChangedCollisionAndHeights) {
    auto r = play::play(Scenario()
                            .screen(480, 270)
                            .frames(14)
                            .inSlot(0, play::forelandSlot())
                            .call(6, changeCells)
                            .call(8, [] { h3d::Engine::CURRENT->onContextLost(); })
                            .watch("cells", changedCells)
                            .watch("chunks", [] {
                                auto* l = level3d();
                                int n = 0;
                                if (l)
                                    for (auto& c : l->chunks) n += c ? 1 : 0;
                                return std::to_string(n);
                            }));
    auto& w = r.watches["cells"];
    ASSERT_EQ(w.size(), 14u) << r.text();
    EXPECT_NE(w[5], w[6]) << r.text();
    EXPECT_EQ(w[6], "tag=" + std::to_string(int(map::CollideKind::Full)) + " extra=" + std::to_string(int(map::CollideKind::Bridge)) + "," +
                        std::to_string(int(map::CollideKind::MobOnly)) + " bridge=6.0 height=9 low=7 curve=-2.000000")
        << r.text();
    EXPECT_EQ(w[8], w[6]) << r.text();
    EXPECT_EQ(w[13], w[6]) << r.text();
    EXPECT_EQ(r.watches["chunks"][13], "1") << r.text();
    ASSERT_TRUE(r.facts.hero) << r.text();
}

// P pauses unless the renderer shows the card game; once the card game is gone it pauses again.
TEST(PlayTestGameSeams, NoPauseWhileTheRendererShowsTheCardGame) {
    auto r = play::play(Scenario()
                            .screen(480, 270)
                            .frames(20)
                            .call(3, [] { renderer()->cardGame = true; })
                            .keyDown(5, SDLK_p)
                            .keyUp(7, SDLK_p)
                            .call(10, [] { renderer()->cardGame = false; })
                            .keyDown(12, SDLK_p)
                            .keyUp(14, SDLK_p)
                            .watch("paused", [] { return yesNo(Game::inst && Game::inst->ui && Game::inst->ui->isPaused()); }));
    auto& w = r.watches["paused"];
    ASSERT_EQ(w.size(), 20u) << r.text();
    EXPECT_EQ(w[9], "no") << r.text();
    EXPECT_EQ(w[13], "yes") << r.text();
}

// In developer mode F1 (or I) shows the HUD's frame-rate text and the setting that keeps it; the
// next press hides both.
TEST(PlayTestGameSeams, InfoKeyShowsAndHidesTheHudsInfoText) {
    auto r = play::play(Scenario()
                            .screen(480, 270)
                            .frames(20)
                            .call(3, [] { GameProps::Props->set(rt::String("dev"), true); })
                            .keyDown(5, SDLK_F1)
                            .keyUp(7, SDLK_F1)
                            .keyDown(12, SDLK_i)
                            .keyUp(14, SDLK_i)
                            .watch("info", [] {
                                Game* g = Game::inst.get();
                                if (!g || !g->ui || !g->ui->gameInfo) return std::string("none");
                                return yesNo(g->ui->gameInfo->visible) + " " +
                                       yesNo(GameProps::Props->get(rt::String("showInfos")).isTrue()) + " " +
                                       g->ui->gameInfo->text.utf8();
                            }));
    auto& w = r.watches["info"];
    ASSERT_EQ(w.size(), 20u) << r.text();
    EXPECT_EQ(w[4].substr(0, 6), "no no ") << r.text();
    EXPECT_EQ(w[10], "yes yes 60fps") << r.text();
    EXPECT_EQ(w[15].substr(0, 6), "no no ") << r.text();
}

}  // namespace game_seams_play_test
