// Play-test of the pyramid's old man as the player first sees him, from chapter SF: walked up to
// by the keys, he wears the prophet's own figure (his pale tunic and white hair, as in the match),
// not the shared villager's.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "ent/Npc.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "play/harness.h"

namespace pyramid_prophet_play_test {

using play::Scenario;

namespace {

// The model the hall's prophet wears, "-" without him.
std::string prophetModel() {
    Game* g = Game::inst.get();
    if (!g) return "-";
    for (auto& e : g->entities)
        if (auto* n = dynamic_cast<ent::Npc*>(e.get()); n && n->npcKind == rt::String("Prophet"))
            if (auto* s3 = dynamic_cast<Sprite3d*>(n->sprite.get())) return s3->modelPath.utf8();
    return "-";
}

}  // namespace

TEST(PlayTestPyramid, TheOldManWearsTheProphetsFigureBeforeTheMatch) {
    Scenario s;
    s.frames(60).screen(480, 270).atChapter(Step::SF).seed(3).watch("model", prophetModel);
    s.keyDown(10, SDLK_RIGHT).keyUp(24, SDLK_RIGHT).screenshot(59);
    auto r = play::play(s);
    ASSERT_FALSE(r.watches["model"].empty());
    EXPECT_EQ(r.watches["model"].back(), "futur/chars/Prophet/Model.FBX");
    ASSERT_EQ(r.pictures.size(), 1u);
    // His tunic's pale gold shows in the middle of the screen, where the camera frames the hall.
    const auto& p = r.pictures[0];
    double tunic = p.share(p.width / 4, p.height / 4, p.width * 3 / 4, p.height * 3 / 4,
                           [](int red, int green, int blue) { return red > 150 && green > 120 && blue < green - 30 && red >= green; });
    EXPECT_GT(tunic, 0.002);
}

}  // namespace pyramid_prophet_play_test
