// The 3D model sprite's tests: a game of the fixture pack under which a file system of the
// content generator's future models (futur/..., sfxBank/rtc/...) is layered; tests add and remove
// files there. Sprites step their animations on a fixed clock.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "game/Sprite3d.h"
#include "game_fixture.h"
#include "hxd/fs/FileSystem.h"

namespace h3d {
class Engine;
class Matrix;
}
namespace h3d::scene {
class Object;
class Scene;
}
namespace hxd {
class Pixels;
}

namespace sprite3dtest {

// The pixel of a w x h picture where the camera matrix m shows the world point (x, y, z).
std::pair<int, int> screenPoint(const h3d::Matrix& m, double x, double y, double z, int w, int h);

// Paths to bytes; a folder exists when a file lies below it. Unknown paths raise NotFound.
class ContentFs : public hxd::fs::FileSystem {
public:
    std::map<std::string, rt::Ref<rt::Bytes>> files;
    int gets = 0;

    rt::Ref<hxd::fs::FileEntry> getRoot() override;
    rt::Ref<hxd::fs::FileEntry> get(const rt::String& path) override;
    bool exists(const rt::String& path) override;
};

class Sprite3dTest : public gametest::GameTest {
protected:
    static std::map<std::string, rt::Ref<rt::Bytes>>* content;  // null until generated
    static std::string contentError;
    static void SetUpTestSuite();

    rt::Ref<ContentFs> files;

    void SetUp() override;
    void TearDown() override;
    // A game in a level (the top-down fixture level) whose hero has an item in slot 0 when sword.
    Game& start(bool sword = false);
    static rt::Ref<Sprite3d> make(const ent::EntityKind& k) { return rt::create<Sprite3d>(k); }
    // Advances the object's animation by dt seconds and writes it into the scene, as a frame does.
    static void step(h3d::scene::Object& o, double dt);
    // Frames of the game and of the sprite's model, each 1/60 s.
    void frames(Sprite3d& s, int n);
};

// The same with a real GL engine offscreen (Mesa) of w x h pixels, the game in 3D, its scene drawn
// through the game's renderer under a directional light: for tests that read pixels back.
class Sprite3dGlTest : public Sprite3dTest {
protected:
    rt::Ref<h3d::Engine> gl;
    h3d::scene::Scene* s3d = nullptr;
    rt::Ref<hxd::Pixels> pixels;

    // Call from SetUp after Sprite3dTest::SetUp (fatal failures end the set-up).
    void openGl(int w, int h);
    // Call from TearDown in place of Sprite3dTest::TearDown.
    void closeGl();
    // Draws the scene into a w x h target and reads it into `pixels`; with QV_SCENE_PNG set, also
    // writes it to "<QV_SCENE_PNG>-<name>.png".
    void renderScene(int w, int h, const std::string& name);
};

}  // namespace sprite3dtest
