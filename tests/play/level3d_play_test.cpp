// Play-test of the 3D level in the real program: a save in the futur period enters the sample
// Foreland, which is built as a map.ZLevel3d of one chunk; the hero starts at its anchor on the
// ground's height, its atlases read their mips from the packed caches, and the frame shows the
// level's soil, not the clear colour; the hero and a character are models in the level, and the
// hero's model runs while a move key is held.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ent/FighterBase.h"
#include "game/Game.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "rt/Trace.h"
#include "rt/Map.h"
#include "game/Sprite.h"
#include "game/BigTexture.h"
#include "game/Sprite3d.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "map/Chunk.h"
#include "map/ZLevel3d.h"
#include "play/foreland_slot.h"
#include "play/harness.h"

namespace level3d_play_test {

using play::Scenario;

namespace {

std::string levelFacts() {
    if (!Game::inst || !Game::inst->level) return "none";
    map::Level& l = *Game::inst->level;
    std::string s = l.getClass()->name().utf8() + " " + std::to_string(l.width) + "x" + std::to_string(l.height);
    if (auto* l3 = dynamic_cast<map::ZLevel3d*>(&l)) {
        int n = 0;
        for (auto& c : l3->chunks) n += c ? 1 : 0;
        s += " chunks=" + std::to_string(n);
    }
    return s;
}

std::string heroHeight() {
    Game* g = Game::inst.get();
    if (!g || !g->level || !g->hero || !g->hero->sprite) return "none";
    Sprite& s = *g->hero->sprite;
    char text[96];
    std::snprintf(text, sizeof text, "at %.1f,%.1f z=%.2f ground=%.2f", s.x, s.y, s.get_z(), g->level->getHeight(s.x, s.y, s.get_z()));
    return text;
}

// The animation the hero's model plays.
std::string heroAnim() {
    Game* g = Game::inst.get();
    if (!g || !g->hero || !g->hero->sprite || !g->hero->sprite->currentAnimObj) return "none";
    return g->hero->sprite->currentAnimObj->name.utf8();
}

// The entities drawn as models inside the level's 3D root, by kind and model file.
std::string models() {
    Game* g = Game::inst.get();
    if (!g || !g->level || !g->level->root3d) return "none";
    std::string s;
    for (auto& e : g->entities) {
        auto* m = e ? dynamic_cast<Sprite3d*>(e->sprite.get()) : nullptr;
        if (!m || !m->obj || m->obj->parent != g->level->root3d.get()) continue;
        if (e->kind.tag != ent::EntityKind::EHero && e->kind.tag != ent::EntityKind::ENpc) continue;
        s += (s.empty() ? "" : " ") + e->kind.toString().utf8() + "=" + m->modelPath.utf8();
    }
    return s;
}

// The level's atlases whose mips were read from the packs' cache files, of all of them.
std::string cachedMips() {
    auto* l = Game::inst ? dynamic_cast<map::ZLevel3d*>(Game::inst->level.get()) : nullptr;
    if (!l) return "none";
    int cached = 0, all = 0;
    for (auto& t : l->textures)
        if (t && t->mipMap && t->space && t->space->used) all++, cached += t->mipsFromCache ? 1 : 0;
    return std::to_string(cached) + "/" + std::to_string(all);
}

}  // namespace

TEST(PlayTestLevel3d, ASaveInTheFuturPeriodEntersThe3DForeland) {
    const std::string slot = play::forelandSlot();
    // After the first picture the player runs right for a while.
    auto r = play::play(Scenario()
                            .frames(64)
                            .halfScreen()  // the gallery's size
                            .inSlot(0, slot)
                            .screenshot(39)
                            .keyDown(42, SDLK_RIGHT)
                            .keyUp(56, SDLK_RIGHT)
                            .watch("level", levelFacts)
                            .watch("hero", heroHeight)
                            .watch("anim", heroAnim)
                            .watch("models", models)
                            .watch("mips", cachedMips));
    auto& w = r.watches["level"];
    ASSERT_EQ(w.size(), 64u) << r.text();
    EXPECT_EQ(w[39], "map.ZLevel3d 43x16 chunks=1") << r.text();
    // The anchor "hilltop" (27, 4) lies on the plateau's raised top, 4 levels up.
    // Every atlas read its mips from the cache files the build packed (res1.pak).
    // (the Foreland's own atlases and those of the pond's tile set, its banks and reeds)
    EXPECT_EQ(r.watches["mips"][39], "9/9") << r.text();
    EXPECT_EQ(r.watches["hero"][39], "at 27.5,4.9 z=4.00 ground=4.00") << r.text();
    ASSERT_EQ(r.pictures.size(), 1u);
    auto& p = r.pictures[0];
    // The middle of the frame shows the level, not the clear colour.
    int lit = 0;
    for (int y = -20; y <= 20; y += 4)
        for (int x = -20; x <= 20; x += 4)
            if ((p.at(p.width / 2 + x, p.height / 2 + y) >> 8) != 0) lit++;
    EXPECT_GT(lit, 100) << r.text();
    // The hero and the character (the prophet, in his own figure) are models in the level's 3D root.
    EXPECT_EQ(r.watches["models"][39], "ENpc(Prophet)=futur/chars/Prophet/Model.FBX EHero=futur/chars/Hero/Model.FBX") << r.text();
    // The hero's model stands, runs while the key is held, and stands again.
    auto& anim = r.watches["anim"];
    EXPECT_EQ(anim[39], "stand") << r.text();
    int running = 0;
    for (int f = 43; f <= 55; f++) running += anim[size_t(f)] == "run";
    EXPECT_GT(running, 8) << r.text();
    EXPECT_EQ(anim[63], "stand") << r.text();
}

// The hall's fire pit and the Glitch's mirror are models of the pack: the hearth hides the smoke
// of its fire pit under its roof, and the mirror is drawn as one, not as the missing model's box.
TEST(PlayTestLevel3d, TheHearthsSmokeAndTheGlitchsMirrorAreInThePack) {
    std::vector<std::string> missing;
    rt::setTraceHandler([&](const rt::String& v, const rt::TracePos&) {
        if (v.utf8().find("not found") != std::string::npos) missing.push_back(v.utf8());
    });
    auto level = [](const char* id) { return [=] { Game::inst->logic->setLevel(rt::String(id), rt::String("start")); }; };
    auto r = play::play(Scenario()
                            .screen(480, 270)
                            .frames(24)
                            .inSlot(0, play::forelandSlot())
                            .call(4, level("WeaponHearth"))
                            .call(14, level("Glitch"))
                            .watch("fog", [] {
                                Game* g = Game::inst.get();
                                auto o = g && g->level && g->level->root3d ? g->level->root3d->getObjectByName(rt::String("fog01")) : nullptr;
                                auto* m = o ? o->asMesh() : nullptr;
                                if (!m || !m->material) return std::string("none");
                                return std::string(m->material->mainPass()->culling == h3d::mat::Face::Both ? "hidden" : "shown");
                            })
                            .watch("mirror", [] {
                                Game* g = Game::inst.get();
                                if (!g) return std::string("none");
                                for (auto& e : g->entities)
                                    if (e && e->kind.tag == ent::EntityKind::EActive && e->kind.name == "Deflector")
                                        if (auto* m = dynamic_cast<Sprite3d*>(e->sprite.get()); m && m->obj)
                                            return m->modelPath.utf8() + (m->obj->getObjectByName(rt::String("mirror01")) ? " mirror01" : "");
                                return std::string("none");
                            }));
    rt::setTraceHandler(nullptr);
    ASSERT_EQ(r.watches["fog"].size(), 24u) << r.text();
    EXPECT_EQ(r.watches["fog"][12], "hidden") << r.text();
    EXPECT_EQ(r.watches["mirror"][22], "futur/objects/deflector/Model.FBX mirror01") << r.text();
    EXPECT_EQ(missing, std::vector<std::string>()) << r.text();
}

}  // namespace level3d_play_test
