// Play-test of the 3D levels' interactive objects in the real program, in the sample
// "Lightworks" (futur period): the pod records the hero's walk over one arm of the light-walk
// puzzle and keeps it as a ghost (a moment hung on the recording fires as the ghost passes it);
// keeping it lights the puzzle, which the ghost and the hero then walk together until every plate
// is dark: the script lights the second pillar (its flame's light) and bursts the rock. The hero
// then presses the piston to the bottom (the script is told) and strikes the rotator, which turns
// the world over to platform play. In the sample "Foreland", a time switch to the antik period
// swings the 3D camera up over the hero, keeps the 3D level's textures and carries the forest's
// record across the change.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ent/FighterBase.h"
#include "ent/Npc.h"
#include "ent/active/Active.h"
#include "ent/active/MagiDalle.h"
#include "ent/active/MultiPod.h"
#include "ent/active/Pistons.h"
#include "ent/active/Portals.h"
#include "ent/active/PuzzleLight.h"
#include "ent/active/Rotator.h"
#include "ent/active/TimeSwitch.h"
#include "ent/p/Hero.h"
#include "game/BigTexture.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h3d/Camera.h"
#include "h3d/Vector.h"
#include "h3d/scene/Scene.h"
#include "h3d/scene/Light.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "map/ZLevel3d.h"
#include "play/actives_play.h"
#include "play/foreland_slot.h"
#include "play/harness.h"
#include "rt/Error.h"

namespace actives3d_play_test {

using play::Scenario;

namespace {

using playactives::find;
using playactives::get;
using playactives::put;

void callScript(const char* name) { Game::inst->script->call(rt::String(name), {}, [] {}); }

std::string fmt(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

// The puzzle's plates, from its controller at cell (11, 2): place (row i, column j) is centred at
// (12 + 2j, 2.9999 + 2i); the centre, where walks start, is (16, 6.9999).
std::pair<double, double> plate(int place) { return {12.0 + 2 * (place % 5), 2.9999 + 2 * (place / 5)}; }
const std::pair<double, double> CENTRE = plate(12);

std::string flags() {
    std::string s;
    for (const char* f : {"ghostPassed", "puzzleFailed", "puzzleSolved", "pilarLit", "rocksBurst", "pistonDown"})
        if (Game::inst->logic->getFlag(rt::String(f)).isTrue()) s += (s.empty() ? "" : " ") + std::string(f);
    return s;
}

std::string slot() {
    auto s = rt::create<State>();
    s->currentLevel = rt::String("Lightworks");
    s->currentTime = 2;
    s->startAnchor = rt::String("start");
    s->saveIndex = 0;
    s->equip = {rt::String("Sword")};  // the hero strikes with it
    return s->serializeWithoutPrevSave().utf8();
}

}  // namespace

TEST(PlayTestActives3d, GhostAndHeroSolveTheLightPuzzlePistonAndRotator) {
    // The ghost's arm (below the centre) and the hero's (above it and round the east side): no one
    // walker can tread every lit plate, as the plates beside the centre are dark.
    const std::vector<int> ghostWalk = {17, 22, 21, 20, 15};
    const std::vector<int> heroWalk = {7, 2, 1, 0, 5, 3, 4, 9, 14, 19, 24, 23};
    Scenario s;
    s.screen(320, 180).inSlot(0, slot());
    int f = 6;
    s.call(f, [] {
        put(CENTRE.first, CENTRE.second);
        callScript("startRecord");
    });
    for (int p : ghostWalk) {
        f += 4;
        auto at = plate(p);
        s.call(f, [at] { put(at.first, at.second); });
        if (p == 22) s.call(f + 2, [] { callScript("markGhost"); });
    }
    // Kept with the hero on the arm's last plate (a ghost standing off the plates would spoil the
    // walk); the hero goes back to the centre at once.
    f += 4;
    const int saved = f;
    s.call(f, [] {
        callScript("saveGhost");
        put(CENTRE.first, CENTRE.second);
    });
    for (int p : heroWalk) {
        f += 3;
        auto at = plate(p);
        s.call(f, [at] { put(at.first, at.second); });
    }
    const int walked = f;
    // The piston's top is the 4 x 4 cells of columns 26 to 29 and rows 2 to 5.
    const int onPiston = walked + 2;
    s.call(onPiston, [] { put(28, 4); });
    // Below the rotator (at 30, 12), facing it, the hero strikes; the turn takes 50 steps.
    const int strike = onPiston + 56;
    const int frames = strike + 56;
    s.frames(frames);
    s.call(strike - 4, [] {
        put(30, 13.3);
        Game::inst->hero->set_rotation(-M_PI / 2);
        Game::inst->hero->targetRotation = -M_PI / 2;
    });
    s.keyDown(strike, SDLK_f).keyUp(strike + 3, SDLK_f);
    // The rotator before the blow (its wheel of arrows turning) and as it turns the world.
    s.screenshot(strike - 1, "rotator").screenshot(strike + 20, "turning");
    s.watch("flags", flags)
        .watch("level", [] {
            auto* l = Game::inst ? dynamic_cast<map::ZLevel3d*>(Game::inst->level.get()) : nullptr;
            return l ? l->id().utf8() : std::string("-");
        })
        .watch("puzzle", [] {
            auto* pz = get<ent::active::PuzzleLight>("puzzle");
            int lit = 0;
            for (auto& d : pz->dalles) lit += d && d->isActive() ? 1 : 0;
            return std::string(pz->isActive() ? "on " : "off ") + std::to_string(lit);
        })
        .watch("ghosts", [] {
            auto* pod = get<ent::active::MultiPod>("pod");
            std::string s = std::to_string(pod->playing.size());
            for (auto& p : pod->playing) s += " " + fmt(p.e->sprite->x) + "," + fmt(p.e->sprite->y);
            return s + (pod->record ? " recording" : "");
        })
        .watch("piston", [] {
            auto* p = get<ent::active::Piston>("piston");
            return fmt(p->baseZ) + (p->isActive() ? " down" : "");
        })
        .watch("mips", [] {
            auto* l = Game::inst ? dynamic_cast<map::ZLevel3d*>(Game::inst->level.get()) : nullptr;
            if (!l) return std::string("-");
            int cached = 0, all = 0;
            for (auto& t : l->textures)
                if (t && t->mipMap && t->space && t->space->used) all++, cached += t->mipsFromCache ? 1 : 0;
            return std::to_string(cached) + "/" + std::to_string(all);
        })
        .watch("pillars", [] {
            std::string s;
            for (const char* id : {"pilarLit", "pilar"}) {
                auto* p = get<ent::active::LightPilar>(id);
                s += std::string(s.empty() ? "" : ", ") + (p->flame ? "flame" : "no flame") +
                     (p->pt && p->pt->get_visible() ? " light" : "") + (p->listed() ? " listed" : "");
            }
            return s;
        })
        .watch("rock", [] {
            auto* r = find("rock");
            auto* s3 = r ? dynamic_cast<Sprite3d*>(r->sprite.get()) : nullptr;
            return s3 ? std::to_string(s3->getMeshes().size()) : std::string("-");
        })
        .watch("hero", [] {
            Game& g = *Game::inst;
            std::string cls = dynamic_cast<ent::p::Hero*>(g.hero.get()) ? "platform" : "top-down";
            auto* r = get<ent::active::Rotator>("rotator");
            return cls + (g.forcePlatform ? " forced" : "") + (r->changing ? " turning" : "");
        });
    auto t0 = std::chrono::steady_clock::now();
    auto r = play::play(s);
    std::printf("Lightworks play-test: %.1f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    auto& w = r.watches;
    ASSERT_EQ(w["flags"].size(), size_t(frames)) << r.text();
    EXPECT_EQ(w["level"][5], "Lightworks") << r.text();
    // Its atlases read their mips from the packed caches (the mip cache tool tours every 3D level).
    EXPECT_EQ(w["mips"][5], "5/5") << r.text();
    // Recording: no ghost yet; kept, one ghost starting from the centre, and the puzzle lit.
    EXPECT_EQ(w["ghosts"][saved - 1].substr(0, 1), "0") << r.text();
    EXPECT_EQ(w["ghosts"][saved], "1 16.00,7.00") << r.text();
    EXPECT_EQ(w["puzzle"][saved - 1], "off 0");
    EXPECT_EQ(w["puzzle"][saved], "on 17") << r.text();
    // The ghost walks its arm again and stands on its last plate.
    EXPECT_EQ(w["ghosts"][walked], "1 12.00,9.00") << r.text();
    // Solved: every plate dark, the puzzle off, never failed; the hook passed by the ghost fired.
    EXPECT_EQ(w["puzzle"][walked + 2], "off 0") << r.text();
    EXPECT_EQ(w["flags"][walked + 2], "ghostPassed puzzleSolved pilarLit rocksBurst") << r.text();
    // The pillar lit from the start has its flame's light on, listed among the lights that
    // brighten the scene; the other lights up when the puzzle is solved.
    EXPECT_EQ(w["pillars"][5], "flame light listed, flame") << r.text();
    EXPECT_EQ(w["pillars"][walked + 2], "flame light listed, flame light listed") << r.text();
    // The rock's five stones fly off and are gone.
    EXPECT_EQ(w["rock"][saved], "5");
    EXPECT_EQ(w["rock"][strike], "0") << r.text();
    // The piston goes down under the hero, 0.01 a step, and tells the script once at the bottom.
    EXPECT_EQ(w["piston"][onPiston - 1], "0.00") << r.text();
    EXPECT_EQ(w["piston"][onPiston], "0.01") << r.text();
    EXPECT_EQ(w["piston"][onPiston + 49], "0.50") << r.text();
    EXPECT_EQ(w["piston"][onPiston + 50], "0.50 down") << r.text();
    EXPECT_EQ(w["flags"][onPiston + 49].find("pistonDown"), std::string::npos) << r.text();
    EXPECT_NE(w["flags"][onPiston + 50].find("pistonDown"), std::string::npos) << r.text();
    // The strike turns the world over: the platform hero stands in the turned level.
    EXPECT_EQ(w["hero"][strike - 1], "top-down");
    EXPECT_EQ(w["hero"].back(), "platform forced") << r.text();
    // Before the blow, the frame's west, east and bottom edges show the woods and the hedge round
    // the hall, never the pale sky past the map's edges (the white light pillars stand at the west
    // edge in the frame's upper half).
    ASSERT_EQ(r.pictures.size(), 2u);
    auto& p = r.pictures[0];
    for (int y = p.height / 4; y < p.height; y += 8) {
        if (y > p.height / 2) { EXPECT_FALSE(p.paleSky(1, y)) << p.label << " at the west edge, " << y; }
        EXPECT_FALSE(p.paleSky(p.width - 2, y)) << p.label << " at the east edge, " << y;
    }
    for (int x = 0; x < p.width; x += 8) EXPECT_FALSE(p.paleSky(x, p.height - 2)) << p.label << " at the bottom, " << x;
}

namespace {

// Where the 3D camera stands for the time switch's swing at progress t: "t=..." when it stands
// there for some t, else "free".
std::string cameraSwing() {
    Game* g = Game::inst.get();
    auto* scene = g ? dynamic_cast<h3d::scene::Scene*>(g->s3d.get()) : nullptr;
    if (!scene || !scene->camera || !g->hero) return "none";
    h3d::Camera& c = *scene->camera;
    Sprite& h = *g->hero->sprite;
    double hz = h.get_z(), k = (c.pos->z - hz) / 20, t = (k - 1) / 0.45;
    double y = h.y + 0.5 + k * std::max(0.0, 1 - 2 * t) * 14.5;
    bool on = std::abs(c.pos->x - h.x) < 1e-6 && std::abs(c.pos->y - y) < 1e-6 && std::abs(c.target->x - h.x) < 1e-6 &&
              std::abs(c.target->y - h.y) < 1e-6 && std::abs(c.target->z - (hz + 0.71)) < 1e-6 && t > -1e-9 && t < 1 + 1e-9;
    char b[32];
    std::snprintf(b, sizeof b, "t=%.6f", t);
    return on ? b : "free";
}

std::string period() {
    Game* g = Game::inst.get();
    if (!g || !g->level || !g->state) return "none";
    return g->level->getClass()->name().utf8() + " time=" + std::to_string(g->state->currentTime.value_or(-1));
}

std::string sylves() {
    Game* g = Game::inst.get();
    if (!g || !g->state || !g->state->sylves) return "none";
    auto& r = *g->state->sylves;
    return std::string(r.mush ? "mush" : "-") + " killed=" + std::to_string(r.killed.size());
}

}  // namespace

// The hero steps onto a switch to the antik period in the 3D Foreland: during the half of the
// effect spent in the future the camera rises from behind the hero to look down on it; at the
// peak the 3D level's textures are kept for the next 3D level and the forest's record in play
// goes into the progress record; the antik Foreland is then built in 2D.
TEST(PlayTestActives3d, TimeSwitchSwingsTheCameraAndCarriesTheRecordAcross) {
    auto r = play::play(Scenario()
                            .frames(240)
                            .screen(480, 270)
                            .inSlot(0, play::forelandSlot())
                            .call(40,
                                  [] {
                                      Game& g = *Game::inst;
                                      SylvesRecord rec;
                                      rec.mush = true;
                                      rec.killed = {7, 9};
                                      g.sylvesState = rec;
                                      Sprite& h = *g.hero->sprite;
                                      ent::active::Active::create(rt::String("TimeSwitch"), rt::Value(rt::String("AntikFutur")), h.x + 3, h.y + 0.5);
                                  })
                            .call(42,
                                  [] {
                                      Game& g = *Game::inst;
                                      for (auto& e : g.entities)
                                          if (auto* t = dynamic_cast<ent::active::TimeSwitch*>(e.get())) {
                                              g.hero->sprite->set_x(t->sprite->x);
                                              g.hero->sprite->set_y(t->sprite->y);
                                          }
                                  })
                            .watch("camera", cameraSwing)
                            .watch("period", period)
                            .watch("sylves", sylves)
                            .watch("kept", [] { return std::string(map::ZLevel3d::SAVE_TEX ? "kept" : "none"); }));
    auto& period = r.watches["period"];
    auto& camera = r.watches["camera"];
    ASSERT_EQ(period.size(), 240u) << r.text();
    EXPECT_EQ(period[41], "map.ZLevel3d time=2") << r.text();
    EXPECT_EQ(camera[41], "free") << r.text();
    EXPECT_EQ(r.watches["kept"][41], "none") << r.text();
    // The step onto the switch (frame 42) starts the effect; from the next frame the camera follows
    // the swing, one 120th further each frame, up to the peak 121 frames later.
    int peak = -1;
    for (int f = 42; f < 240 && peak < 0; f++)
        if (period[size_t(f)] != period[41]) peak = f;
    ASSERT_EQ(peak, 42 + 121) << r.text();
    EXPECT_EQ(camera[42], "free") << r.text();
    for (int f = 43; f < peak; f++) {
        const std::string& c = camera[size_t(f)];
        ASSERT_EQ(c.rfind("t=", 0), 0u) << "frame " << f << r.text();
        EXPECT_NEAR(std::stod(c.substr(2)), (f - 42) / 120.0, 1e-5) << "frame " << f << r.text();
    }
    EXPECT_EQ(period[size_t(peak)], "map.ZLevel2d time=3") << r.text();
    EXPECT_EQ(r.watches["kept"][size_t(peak)], "kept") << r.text();
    EXPECT_EQ(r.watches["sylves"][size_t(peak)], "mush killed=2") << r.text();
    EXPECT_EQ(r.watches["sylves"][41], "none") << r.text();
}

}  // namespace actives3d_play_test
