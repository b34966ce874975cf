// The script API's 3D interludes run from scripts in a headless game over the content generator's
// models: a scene played over a 3D level, and the time-travel tunnel with its travel script.
#include <gtest/gtest.h>

#include "script_cut.h"
#include "sprite3d_fixture.h"

#include <string>

#include "game/Game.h"
#include "game/SceneView.h"
#include "game/Scroll.h"
#include "game/Sprite3d.h"
#include "h3d/Camera.h"
#include "h3d/Vector.h"
#include "h3d/scene/Object.h"
#include "h2d/Scene.h"
#include "h3d/scene/Scene.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "logic/ScriptGlobals.h"
#include "map/ZLevel3d.h"
#include "map/fx/DeformShader.h"
#include "rt/Bytes.h"
#include "ui/UI.h"

namespace script_scenes_test {

using rt::String;

class ScriptScenesTest : public sprite3dtest::Sprite3dTest, protected script_cut::Cut {
protected:
    using script_cut::Cut::text;  // the log, not the game fixture's text helper

    void TearDown() override {
        drop();
        Sprite3dTest::TearDown();
    }
    void load(const std::string& src) {
        restart(src);
    }
    static h3d::scene::Scene* scene(Game& g) { return dynamic_cast<h3d::scene::Scene*>(g.s3d.get()); }
    // Frames with the model's animation stepped, until the log holds `until` (at most n frames).
    int runUntil(const std::string& until, int n, const rt::Ref<rt::Object>& model) {
        for (int i = 0; i < n; i++) {
            if (log.size() && log.back() == until) return i;
            frame(1.0);
            if (auto* s = dynamic_cast<Sprite3d*>(model.get()); s && s->obj) step(*s->obj, 1.0 / 60);
        }
        return -1;
    }
};

// A scene plays once over the 3D level in a view of its own, the level's bend set aside and the
// world held; then everything is as it was. Its clip planes come from the list or the defaults.
TEST_F(ScriptScenesTest, SceneOverThe3dLevel) {
    Game& g = startGame(stateAt("Castle", 2));
    auto* level = dynamic_cast<map::ZLevel3d*>(g.level.get());
    ASSERT_TRUE(level && level->deform);
    level->deform->amount = 0.3;
    rt::Ref<SceneView> view = g.view;
    h3d::scene::Scene* levelScene = scene(g);
    struct Row {
        const char* call;
        double zNear, zFar;
        const char* follow;  // the camera object followed, or "none"
    };
    const Row rows[] = {
        {"playScene('scenes/Awakening', 'Cam', [0.5])", 0.5, 0, "Cam"},
        {"playScene('scenes/Awakening')", 0.2, 100, "none"},
    };
    for (auto& r : rows) {
        load(std::string("function main() { preloadScene('scenes/Awakening'); log('loaded'); ") + r.call + "; log('played'); }");
        ASSERT_EQ(run(), "") << r.call;
        EXPECT_EQ(text(), "") << r.call;
        frame();
        EXPECT_EQ(text(), "loaded") << r.call;
        auto* s = scene(g);
        ASSERT_TRUE(s && s != levelScene) << r.call;
        EXPECT_NE(g.view, view);
        EXPECT_EQ(s->camera->zNear, r.zNear) << r.call;
        EXPECT_EQ(s->camera->zFar, r.zFar) << r.call;
        EXPECT_EQ(s->camera->follow ? s->camera->follow->pos->name.utf8() : "none", r.follow) << r.call;
        EXPECT_DOUBLE_EQ(s->camera->fovY, std::string(r.follow) == "Cam" ? 40 : 68.03) << r.call;
        EXPECT_EQ(level->deform->amount, 0);
        EXPECT_TRUE(g.scroll->lock);
        EXPECT_TRUE(g.ui->lockEntities);
        auto model = cut->api->sceneObj;
        ASSERT_TRUE(model);
        // The sample scene's animation lasts a second; the script goes on one update after it.
        int n = runUntil("played", 200, model);
        EXPECT_GT(n, 55) << r.call;
        EXPECT_EQ(text(), "loaded played") << r.call;
        EXPECT_EQ(g.view, view);
        EXPECT_EQ(scene(g), levelScene);
        EXPECT_EQ(level->deform->amount, 0.3);
        EXPECT_FALSE(g.scroll->lock);
        EXPECT_FALSE(g.ui->lockEntities);
        EXPECT_FALSE(cut->api->sceneObj);
    }
    // A missing model fails before anything changes.
    load("function main() { playScene('scenes/Nowhere'); }");
    EXPECT_NE(run().find("scenes/Nowhere"), std::string::npos);
    EXPECT_EQ(g.view, view);
    EXPECT_FALSE(g.scroll->lock);
}

TEST_F(ScriptScenesTest, SceneNeedsA3dLevel) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    rt::Ref<SceneView> view = g.view;
    load("function main() { playScene('scenes/Awakening'); }");
    EXPECT_EQ(run(), "extra/rtc/cut.js:1: Null access");
    EXPECT_EQ(g.view, view);
}

// The tunnel shows in a view of its own with the HUD over it while the destination's travel
// script runs; the script goes on when that is done, and timeFXEnd brightens the tunnel to white
// over about 67 updates before the game's own view comes back.
TEST_F(ScriptScenesTest, TimeTravelTunnel) {
    const char* travel = "function on_travel() { wait(0.5); setFlag('travel_tunnel'); } function init() { setFlag('travel_init'); }";
    files->files["extra/script/futur/WeaponHearth.js"] = rt::Bytes::ofString(String(travel));
    Game& g = startGame(stateAt("HouseInterior", 0));
    rt::Ref<SceneView> view = g.view;
    h3d::scene::Scene* levelScene = scene(g);
    load("function main() { timeFXStart(); log('travelled'); timeFXEnd(); log('back'); }");
    ASSERT_EQ(run(), "");
    auto* s = scene(g);
    ASSERT_TRUE(s && s != levelScene);
    EXPECT_TRUE(g.force3D);
    EXPECT_TRUE(g.scroll->lock);
    ASSERT_TRUE(s->camera->follow);
    EXPECT_EQ(s->camera->follow->pos->name.utf8(), "Camera003");
    EXPECT_EQ(s->camera->follow->target->name.utf8(), "Camera003.Target");
    EXPECT_EQ(s->camera->up->y, -1);
    EXPECT_EQ(s->camera->zNear, 0.2);
    // The HUD draws over the tunnel.
    ASSERT_EQ(g.view->passes.size(), 2u);
    EXPECT_EQ(g.view->passes[1].get(), hxd::IRef<hxd::AppScene>(g.ui->s2d.get()).get());
    auto tunnel = cut->api->timeObj;
    ASSERT_TRUE(tunnel);
    // The light's change (a half second), then the travel script's half second.
    int n = runUntil("travelled", 200, nullptr);
    EXPECT_GE(n, 55);
    EXPECT_LE(n, 70);
    EXPECT_TRUE(g.logic->hasFlag(String("travel_tunnel")));
    EXPECT_FALSE(g.logic->hasFlag(String("travel_init")));
    EXPECT_EQ(g.view->passes.size(), 2u);
    n = runUntil("back", 200, nullptr);
    EXPECT_GE(n, 66);
    EXPECT_LE(n, 68);
    EXPECT_GT(dynamic_cast<Sprite3d&>(*tunnel).get_color()->x, 3);
    EXPECT_EQ(g.view, view);
    EXPECT_EQ(scene(g), levelScene);
    EXPECT_FALSE(g.force3D);
    EXPECT_FALSE(g.scroll->lock);
    EXPECT_FALSE(cut->api->_timeFXEnd);
}

}  // namespace script_scenes_test
