// Play-test of the platform hero's own 3D animations in the futur's "WindvalleyClimb" (chapter
// "WClimb"): walking, jumping, striking with the sword and landing, each frame plays an animation
// of his model, and no name of an animation is ever written over the picture.
#include <SDL.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ent/p/Hero.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h2d/Text.h"
#include "h3d/anim/Animation.h"
#include "h3d/scene/Object.h"
#include "map/Platform3d.h"
#include "play/harness.h"

namespace hero3d_anims_play_test {

using play::Scenario;

namespace {

// "<current animation> <model animation playing: 1/0> <label shown: the label's text or ->", or
// "-" outside the 3D climb.
std::string heroAnimWatch() {
    Game* g = Game::inst.get();
    if (!g || !dynamic_cast<map::Platform3d*>(g->level.get())) return "-";
    auto* h = dynamic_cast<ent::p::Hero*>(g->hero.get());
    auto* s3 = h ? dynamic_cast<Sprite3d*>(h->sprite.get()) : nullptr;
    if (!s3) return "-";
    bool playing = s3->obj && s3->obj->currentAnimation;
    std::string label = s3->animText && s3->animText->parent ? s3->animText->text.utf8() : "-";
    return s3->get_currentAnim().utf8() + " " + (playing ? "1" : "0") + " " + label;
}

}  // namespace

TEST(PlayTestHero3dAnims, JumpsAndStrokesPlayHisModelsAnimationsWithNoNameOnScreen) {
    constexpr int FRAMES = 200;
    Scenario s;
    s.screen(480, 270).atChapter(Step::WClimb).frames(FRAMES).watch("anim", heroAnimWatch);
    // East, a jump on the way, then two sword strokes on the ground.
    s.keyDown(20, SDLK_RIGHT).keyUp(70, SDLK_RIGHT);
    s.keyDown(30, SDLK_g).keyUp(40, SDLK_g);
    s.screenshot(38, "jump");
    s.keyDown(110, SDLK_f).keyUp(112, SDLK_f);
    s.screenshot(115, "attack");
    s.keyDown(150, SDLK_f).keyUp(152, SDLK_f);
    auto r = play::play(s);
    auto& w = r.watches["anim"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    std::set<std::string> seen;
    for (int f = 10; f < FRAMES; f++) {
        const std::string& v = w[size_t(f)];
        ASSERT_NE(v, "-") << "frame " << f;
        seen.insert(v.substr(0, v.find(' ')));
        // His model plays what he asks for, and no label names it.
        EXPECT_EQ(v.substr(v.find(' ')), " 1 -") << "frame " << f << ": " << v;
    }
    // With his sword worn, his second jump is the one with the sword drawn.
    for (const char* a : {"stand", "run_sword", "jump01", "jump02_sword", "attack"}) EXPECT_TRUE(seen.count(a)) << a << " never played";
    // Near the climb's west end the view stops at the rock's west column: the floor reaches the
    // screen's left edge (its lowest sixth is the rock), not the blank past the level's edge.
    ASSERT_EQ(r.pictures.size(), 2u);
    for (const auto& p : r.pictures) {
        int blank = 0;
        for (int y = p.height * 5 / 6; y < p.height; y++) blank += p.at(1, y) == 0xFFFFFFFFu || p.paleSky(1, y);
        EXPECT_EQ(blank, 0) << p.label << ": the view shows past the level's west edge";
    }
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

}  // namespace hero3d_anims_play_test

namespace hero3d_anims_play_test {

// The futur's climb, the platform level in 3D, on half the desktop's size each way, the hero set
// on the floor a few steps before the first rock: the README's picture of the platform style in 3D.
// No pale sky past the map shows at the picture's bottom corners.
TEST(PlayTestHero3dAnims, TheClimbIn3DAsTheReadmeShowsIt) {
    constexpr int FRAMES = 61;
    Scenario s;
    s.frames(FRAMES).halfScreen().atChapter(Step::WClimb).watch("anim", heroAnimWatch).screenshot(FRAMES - 1, "climb");
    s.call(5, [] { Game::inst->hero->sprite->set_x(25.5); });
    auto r = play::play(s);
    ASSERT_EQ(r.watches["anim"].size(), size_t(FRAMES)) << r.text();
    EXPECT_NE(r.watches["anim"][FRAMES - 1], "-") << "not the 3D climb";
    ASSERT_EQ(r.pictures.size(), 1u) << r.text();
    const auto& p = r.pictures[0];
    EXPECT_EQ(p.width, 960);
    for (int x : {4, p.width - 5}) EXPECT_FALSE(p.paleSky(x, p.height - 5)) << x << ": " << std::hex << p.at(x, p.height - 5);
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

}  // namespace hero3d_anims_play_test
