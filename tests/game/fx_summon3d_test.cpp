// The ally summon's futur form with the generated emblem models: the game's view becomes the
// emblem's own scene, filmed from the ally's camera object; at the emblem's end the level's view,
// the camera and the entities come back with the ally's ambience and the screen damage, then the
// full-screen emblem plays and the level's ambience returns.
#include <gtest/gtest.h>

#include "sprite3d_fixture.h"

#include <string>
#include <utility>
#include <vector>

#include "ent/FighterBase.h"
#include "ent/fx/Invocation.h"
#include "game/Game.h"
#include "game/SceneView.h"
#include "game/Scroll.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h3d/Camera.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/Scene.h"
#include "map/fx/Env.h"
#include "rt/Bytes.h"
#include "global/Serializer.h"
#include "ui/UI.h"

namespace fx_summon3d_test {

using sprite3dtest::Sprite3dTest;

TEST_F(Sprite3dTest, FuturSummonFilmsTheEmblemThenGivesTheLevelBack) {
    // The summon's ambient profiles beside the fixture's own, each told apart by its gamma.
    std::string ambient = gametest::ambientTxt();
    const std::pair<const char*, double> profiles[] = {{"Invoc_futur", 2.1}, {"Deza_futur", 2.2}, {"Rariza_futur", 2.3}};
    for (auto [name, gamma] : profiles) {
        auto env = rt::create<map::fx::Env>();
        env->gamma = gamma;
        ambient += std::string(name) + "=" + Serializer::run(env->getState()).utf8() + "\n";
    }
    files->files["extra/ambient.txt"] = rt::Bytes::of(std::vector<uint8_t>(ambient.begin(), ambient.end()));
    map::fx::Env::resetProfiles();
    Game& g = start();
    g.state->currentTime = 2;
    struct Row {
        const char* kind;
        const char* camera;
        double share;
    };
    for (Row r : {Row{"Rariza", "Camera007", 0.25}, Row{"Deza", "Camera003", 0.25}}) {
        auto before = g.view;
        auto inv = rt::create<ent::fx::Invocation>(rt::String(r.kind), false, nullptr);
        ASSERT_TRUE(inv->emblem) << r.kind;
        ASSERT_NE(g.view, before);
        auto* scene = dynamic_cast<h3d::scene::Scene*>(g.s3d.get());
        ASSERT_TRUE(scene);
        EXPECT_EQ(inv->emblem->obj->parent, scene);
        auto& cam = *scene->camera;
        EXPECT_DOUBLE_EQ(cam.zNear, 0.4);
        EXPECT_DOUBLE_EQ(cam.zFar, 200);
        EXPECT_DOUBLE_EQ(cam.fovY, 68.03);
        ASSERT_TRUE(cam.follow) << r.kind;
        EXPECT_EQ(cam.follow->pos->name, rt::String(r.camera));
        EXPECT_EQ(cam.follow->target->name, rt::String(r.camera) + rt::String(".Target"));
        EXPECT_TRUE(g.scroll->lock);
        EXPECT_TRUE(g.ui->lockEntities);
        EXPECT_EQ(g.env->targetName.utf8(), "Invoc_futur");
        // The emblem's animation: 45 frames at 30 a second.
        int n = 0;
        for (; n < 200 && inv->emblem; n++) {
            rt::Ref<Sprite3d> e = inv->emblem;
            frames(*e, 1);
        }
        EXPECT_NEAR(n, 90, 3) << r.kind;
        EXPECT_FALSE(inv->emblem);
        EXPECT_EQ(g.view, before);
        EXPECT_FALSE(g.scroll->lock);
        EXPECT_FALSE(g.ui->lockEntities);
        EXPECT_TRUE(inv->damaged);
        EXPECT_EQ(g.env->targetName.utf8(), std::string(r.kind) + "_futur");
        // The full-screen emblem plays its animation once (30 frames at 30 a second), then the
        // level's own ambience comes back.
        ASSERT_TRUE(inv->fullscreen);
        for (n = 0; n < 200 && inv->fullscreen; n++) {
            rt::Ref<Sprite3d> f = inv->fullscreen;
            frames(*f, 1);
        }
        EXPECT_NEAR(n, 60, 3) << r.kind;
        EXPECT_FALSE(inv->fullscreen);
        EXPECT_EQ(g.env->targetName.utf8(), map::fx::Env::levelProfileName().utf8());
    }
}

}  // namespace fx_summon3d_test
