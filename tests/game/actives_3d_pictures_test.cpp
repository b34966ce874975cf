// Interactive objects of the 3D levels drawn on Mesa under the game's renderer: a lit pillar's
// point light brightens the floor around it (and nothing once it is switched off), and a particle
// fountain throws its drops up over the emitter. Pictures under QV_SCENE_PNG. Besides, "turn" on a
// part of an object's model.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "ent/active/Active.h"
#include "ent/active/Particles.h"
#include "ent/active/Portals.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h3d/Camera.h"
#include "h3d/Engine.h"
#include "h3d/Matrix.h"
#include "h3d/Quat.h"
#include "h3d/Vector.h"
#include "h3d/impl/FrameCapture.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/mat/DepthBuffer.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/parts/Particles.h"
#include "h3d/prim/Cube.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/LightSystem.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Scene.h"
#include "h3d/shader/AnimatedTexture.h"
#include "hxd/Pixels.h"
#include "map/fx/Composite.h"
#include "rt/Bytes.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/Map.h"
#include "sdl/GL.h"
#include "sprite3d_fixture.h"

namespace actives_3d_pictures_test {

using rt::Ref;

namespace {

constexpr int W = 160, H = 120;

// The 3D model sprite's fixture with an offscreen engine, the game in the future era, a dim
// directional light and a grey floor of 16 x 16 tiles at height 0, lit per pixel as the 3D levels
// light their ground.
class Actives3dPictures : public sprite3dtest::Sprite3dGlTest {
protected:
    Ref<h3d::mat::Texture> floorTex;

    void SetUp() override {
        Sprite3dTest::SetUp();
        if (IsSkipped()) return;
        openGl(W, H);
        if (HasFatalFailure()) return;
        Game::inst->state->currentTime = 2;
        auto* r = dynamic_cast<map::fx::Composite*>(s3d->renderer.get());
        r->light->get_color()->set(0.1, 0.1, 0.1, 1);
        s3d->lightSystem->ambientLight->set(0.15, 0.15, 0.15, 1);
        s3d->lightSystem->perPixelLighting = true;
        s3d->lightSystem->maxLightsPerObject = 6;
        auto c = rt::create<h3d::prim::Cube>(16.0, 16.0, 0.2);
        c->unindex();
        c->addNormals();
        c->addUniformUVs(1);
        c->translate(0, 0, -0.2);
        floorTex = h3d::mat::Texture::fromColor(0xA0A0A0);
        auto floor = rt::create<h3d::scene::Mesh>(c, rt::create<h3d::mat::Material>(floorTex), s3d);
        floor->material->mainPass()->enableLights = true;
        auto& cam = *s3d->camera;
        cam.pos->set(8, 15, 9);
        cam.target->set(8, 7, 0.5);
        cam.zNear = 1;
        cam.zFar = 60;
        cam.update();
    }
    void TearDown() override {
        if (floorTex) floorTex->dispose();
        floorTex = nullptr;
        closeGl();
    }
    void render(const char* name) { renderScene(W, H, std::string("actives-") + name); }
    // The screen pixel of a world point.
    std::pair<int, int> project(double x, double y, double z) const {
        return sprite3dtest::screenPoint(*s3d->camera->m, x, y, z, W, H);
    }
    // Brightness (r + g + b, 0 to 765) of the picture at a world point.
    int lum(double x, double y, double z) const {
        auto [sx, sy] = project(x, y, z);
        auto c = uint32_t(pixels->getPixel(sx, sy));
        return int((c >> 16) & 255) + int((c >> 8) & 255) + int(c & 255);
    }
};

}  // namespace

// The pillar's flame carries a warm point light: lit, the floor around the pillar is much brighter
// than far from it and than the same floor with the pillar switched off.
TEST_F(Actives3dPictures, PillarLightsTheFloorAroundIt) {
    // A pillar model: the house of the sample content holds a part named "flame01".
    files->files["futur/objects/lightPilar/Model.FBX"] = files->files.at("futur/maps/capital/house.FBX");
    files->files["futur/objects/lightPilar/house.png"] = files->files.at("futur/maps/capital/house.png");
    files->files["futur/objects/lightPilar/flame[ALPHA].png"] = files->files.at("futur/maps/capital/flame[ALPHA].png");
    render("floor");
    auto dark = pixels;
    auto pillar = ent::active::Active::create(rt::String("LightPilar"), rt::Value(true), 8.5, 8.5);
    auto* lp = dynamic_cast<ent::active::LightPilar*>(pillar.get());
    ASSERT_TRUE(lp);
    ASSERT_TRUE(lp->flame) << "the model's flame";
    ASSERT_TRUE(lp->pt);
    // The flame plays the cells of its own picture of fire, blended over what is behind it.
    auto* flame = dynamic_cast<h3d::scene::Mesh*>(lp->flame.get());
    ASSERT_TRUE(flame && flame->material);
    auto* cells = flame->material->mainPass()->getShader<h3d::shader::AnimatedTexture>();
    ASSERT_TRUE(cells && cells->texture) << "the flame's cells play";
    EXPECT_GE(cells->texture->name.indexOf(rt::String("flame[ALPHA].png")), 0) << cells->texture->name.utf8();
    EXPECT_EQ(flame->material->blendMode, h2d::BlendMode::Alpha);
    auto* s3 = dynamic_cast<Sprite3d*>(pillar->sprite.get());
    ASSERT_TRUE(s3 && s3->obj);
    if (!s3->obj->parent) s3d->addChild(s3->obj);
    pillar->update(1);
    render("pillarLit");
    auto lit = pixels;
    // Floor points in front of the pillar (towards the camera), near and far.
    double px = pillar->sprite->x, py = pillar->sprite->y;
    int nearLit = lum(px + 1.5, py + 1.5, 0), farLit = lum(px + 6, py + 6, 0);
    pixels = dark;
    int nearDark = lum(px + 1.5, py + 1.5, 0);
    EXPECT_GT(nearLit, nearDark + 90) << "the flame lights the floor";
    EXPECT_GT(nearLit, farLit + 60) << "more near the pillar than far from it";
    pillar->activate(false);
    pillar->update(1);
    render("pillarOff");
    EXPECT_LT(lum(px + 1.5, py + 1.5, 0), nearDark + 30) << "switched off, the floor is dark again";
    pillar->remove();
}

// The fountain: after two seconds its drops rise over the emitter in a plume that widens as it
// rises.
TEST_F(Actives3dPictures, FountainThrowsItsDropsUpOverTheEmitter) {
    // A drop picture: a light blue disc.
    {
        auto drop = hxd::Pixels::alloc(16, 16, hxd::PixelFormat::RGBA);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                uint8_t* p = &drop->bytes->data[size_t((y * 16 + x) * 4)];
                bool in = (x - 7.5) * (x - 7.5) + (y - 7.5) * (y - 7.5) < 56;
                p[0] = 120, p[1] = 200, p[2] = 255, p[3] = in ? 255 : 0;
            }
        std::string file = "/tmp/qv_actives3d_drop_" + std::to_string(::getpid()) + ".png";
        h3d::impl::FrameCapture::writePng(*drop, file);
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::remove(file.c_str());
        files->files["futur/fx/particles/drop.png"] = rt::Bytes::of(bytes);
    }
    // Seen from the side, a little above the ground, in daylight.
    s3d->lightSystem->ambientLight->set(0.9, 0.9, 0.9, 1);
    auto& cam = *s3d->camera;
    cam.pos->set(8.5, 20, 3);
    cam.target->set(8.5, 8.5, 2.5);
    cam.update();
    render("noFountain");
    auto before = pixels;
    auto value = rt::Value(rt::create<rt::Anon>());
    rt::setField(value, rt::String("emit"), rt::Value(4));
    rt::setField(value, rt::String("power"), rt::Value(2));
    rt::setField(value, rt::String("size"), rt::Value(0.6));
    rt::setField(value, rt::String("angle"), rt::Value(0));
    rt::setField(value, rt::String("p"), rt::Value(rt::String("drop")));
    auto em = ent::active::Active::create(rt::String("Particles"), value, 8.5, 8.5);
    auto* f = dynamic_cast<ent::active::Particles*>(em.get());
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->parts) << "a 3D emitter draws a particle group";
    if (!f->parts->parent) s3d->addChild(f->parts);
    for (int i = 0; i < 120; i++) em->update(1);
    EXPECT_GT(f->parts->count, 200);
    render("fountain");
    // Where the picture changed: above the emitter's base, centred on it, reaching high; below the
    // ground line (the floor in front of the emitter) nothing.
    auto changed = [&](int x, int y) {
        auto a = uint32_t(pixels->getPixel(x, y)), b = uint32_t(before->getPixel(x, y));
        int d = 0;
        for (int k = 0; k < 24; k += 8) d += std::abs(int((a >> k) & 255) - int((b >> k) & 255));
        return d > 60;
    };
    auto [bx, by] = project(8.5, 8.5, 0);
    int above = 0, below = 0, top = H;
    double sumX = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            if (!changed(x, y)) continue;
            if (y <= by) {
                above++;
                sumX += x;
                top = std::min(top, y);
            } else if (y > by + 4) {
                below++;
            }
        }
    EXPECT_GT(above, 300) << "drops over the emitter";
    EXPECT_LT(below, 20) << "nothing in front of it on the floor";
    EXPECT_NEAR(above ? sumX / above : 0, bx, 10) << "centred on the emitter";
    EXPECT_LT(top, by - 40) << "reaching high";
    em->remove();
}

}  // namespace actives_3d_pictures_test

namespace actives_3d_pictures_test {

namespace {

// The sample house (parts "house01", "flag01", "flame01") as the model of an object kind.
void houseModel(sprite3dtest::ContentFs& fs, const std::string& folder) {
    fs.files["futur/" + folder + "/Model.FBX"] = fs.files.at("futur/maps/capital/house.FBX");
    for (const char* picture : {"house.png", "flame[ALPHA].png"})
        fs.files["futur/" + folder + "/" + picture] = fs.files.at(std::string("futur/maps/capital/") + picture);
}

// The rotation about z of a part turned only about z.
double zAngle(const h3d::scene::Object& o) { return 2 * std::atan2(o.qRot->z, o.qRot->w); }

}  // namespace

// "turn" on a 3D object turns the named part of its model a quarter turn further each time, at
// 0.01 x speed a step: to -pi/2, then to -pi. A part the model lacks fails with its name.
TEST_F(Actives3dPictures, TurnTurnsTheModelsPartQuarterByQuarter) {
    houseModel(*files, "objects/statue");
    auto a = ent::active::Active::create(rt::String("Statue"), rt::Value(), 8.5, 8.5);
    auto* s3 = dynamic_cast<Sprite3d*>(a->sprite.get());
    ASSERT_TRUE(s3 && s3->obj);
    auto flag = s3->obj->getObjectByName(rt::String("flag01"));
    ASSERT_TRUE(flag);
    auto v = rt::Value(rt::create<rt::Anon>());
    rt::setField(v, rt::String("name"), rt::Value(rt::String("flag01")));
    rt::setField(v, rt::String("speed"), rt::Value(5));
    for (double end : {-M_PI / 2, -M_PI}) {
        SCOPED_TRACE(end);
        int ended = 0, steps = 0;
        a->scriptSpecial(rt::String("turn"), v, [&] { ended++; });
        while (!ended && steps < 100) a->update(1), steps++;
        EXPECT_EQ(ended, 1);
        EXPECT_NEAR(steps, M_PI / 2 / 0.05, 1);
        double got = zAngle(*flag);
        EXPECT_NEAR(std::remainder(got - end, 2 * M_PI), 0, 1e-6);
    }
    try {
        rt::setField(v, rt::String("name"), rt::Value(rt::String("mast")));
        a->scriptSpecial(rt::String("turn"), v, nullptr);
        ADD_FAILURE() << "no failure";
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.message().utf8(), "mast not found");
    }
    a->remove();
}

}  // namespace actives_3d_pictures_test
