// Play-test of the top-down hero's 3D stances in the futur's Foreland (chapter "Futur"): after a
// blow of the sword he stands on guard in his model's own "stand_battle", then calms down and puts
// the sword away, and no name of a missing animation is ever written over him.
#include <SDL.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ent/z/Hero.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "h2d/Text.h"
#include "h3d/anim/Animation.h"
#include "h3d/scene/Object.h"
#include "play/harness.h"

namespace zhero_stance_play_test {

using play::Scenario;

namespace {

// "<current animation> <model animation playing: 1/0> <label: its text or -> <sword shown: 1/0>",
// or "-" without the 3D hero.
std::string stanceWatch() {
    Game* g = Game::inst.get();
    auto* h = g ? dynamic_cast<ent::z::Hero*>(g->hero.get()) : nullptr;
    auto* s3 = h ? dynamic_cast<Sprite3d*>(h->sprite.get()) : nullptr;
    if (!s3) return "-";
    bool playing = s3->obj && s3->obj->currentAnimation;
    std::string label = s3->animText && s3->animText->parent ? s3->animText->text.utf8() : "-";
    return s3->get_currentAnim().utf8() + " " + (playing ? "1" : "0") + " " + label + " " + (s3->enableWeapon ? "1" : "0");
}

}  // namespace

TEST(PlayTestZHeroStance, AfterABlowHeStandsOnGuardInHisModelsStanceThenSheathesWithNoNameOnScreen) {
    constexpr int FRAMES = 500, BLOW = 40;
    Scenario s;
    s.screen(480, 270).atChapter(Step::Futur).frames(FRAMES).watch("hero", stanceWatch);
    // On the open sand in the middle of the Foreland; a step east turns him, so that his stance
    // shows in profile.
    s.call(5, [] {
        Sprite& h = *Game::inst->hero->sprite;
        h.set_x(20.5);
        h.set_y(5.5);
    });
    s.keyDown(12, SDLK_DOWN).keyUp(15, SDLK_DOWN);
    s.screenshot(BLOW - 2, "calm");
    s.keyDown(BLOW, SDLK_f).keyUp(BLOW + 3, SDLK_f);
    s.screenshot(BLOW + 80, "on-guard");
    auto r = play::play(s);
    auto& w = r.watches["hero"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    std::set<std::string> seen;
    int guardFrom = -1, guardTo = -1;
    for (int f = 10; f < FRAMES; f++) {
        const std::string& v = w[size_t(f)];
        ASSERT_NE(v, "-") << "frame " << f;
        std::string anim = v.substr(0, v.find(' '));
        seen.insert(anim);
        if (anim == "stand_battle") {
            if (guardFrom < 0) guardFrom = f;
            guardTo = f;
            EXPECT_EQ(v.substr(v.size() - 1), "1") << "on guard with the sword out, frame " << f;
        }
        // His model plays what he asks for, and no label names it.
        EXPECT_EQ(v.substr(v.find(' '), 4), " 1 -") << "frame " << f << ": " << v;
    }
    EXPECT_TRUE(seen.count("attack_sword")) << r.text();  // his strike with the sword drawn
    // The stance follows the blow and holds for about 150 frames before the calm one.
    ASSERT_GT(guardFrom, BLOW) << r.text();
    EXPECT_LT(guardFrom, BLOW + 40);
    EXPECT_GT(guardTo - guardFrom, 100);
    EXPECT_TRUE(seen.count("sheathe")) << "the sword is put away once all is calm";
    EXPECT_EQ(w.back().substr(w.back().size() - 1), "0") << w.back();
    EXPECT_EQ(r.pictures.size(), 2u);
}

}  // namespace zhero_stance_play_test
