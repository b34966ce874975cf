// The sample models as maintainers use them: the writer tool regenerates the checked-in files
// exactly, the viewer draws the animated sample (it moves between frames), and the skinned sample
// loaded through the program's own resource path frees everything once its objects are disposed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

#include "failure.h"
#include "h3d/anim/LinearAnimation.h"
#include "h3d/anim/Skin.h"
#include "h3d/scene/Skin.h"
#include "hxd/File.h"
#include "hxd/Pixels.h"
#include "hxd/fs/BytesFileEntry.h"
#include "hxd/res/Image.h"
#include "hxd/res/Model.h"
#include "recording_driver.h"
#include "tool_run.h"

namespace hmd_sample_test {

namespace {

std::string sourceDir() {
    const char* s = std::getenv("QV_SOURCE");
    return s ? s : "";
}

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

rt::Ref<hxd::Pixels> readPng(const std::string& path) {
    auto bytes = hxd::File::getBytes(rt::String(path));
    auto info = hxd::res::image::readHeader(*bytes, rt::String(path));
    return hxd::res::image::decodePNG(*bytes, info->width, info->height, hxd::PixelFormat::BGRA, false);
}

std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("qv_hmdsample_" + std::to_string(::getpid()) + "_" + name)).string();
}

}  // namespace

TEST(HmdSample, WriterToolRegeneratesTheSamples) {
    if (!std::getenv("QV_TOOLS") || sourceDir().empty()) FAIL() << test::kNeedsEnv;
    std::string out = tempPath("out");
    std::filesystem::create_directories(out);
    auto r = test::runTool("qornval-hmdsample", out);
    ASSERT_EQ(r.status, 0) << r.out;
    std::string samples = sourceDir() + "/samples/models/";
    for (const char* model : {"bend_cylinder.hmd", "pedestal.hmd"})
        EXPECT_EQ(fileBytes(out + "/" + model), fileBytes(samples + model)) << model;
    // Pictures by their pixels: the PNG encoder's bytes may vary with its version.
    for (const char* picture : {"bend_cylinder.png", "pedestal.png"}) {
        auto a = readPng(out + "/" + picture), b = readPng(samples + picture);
        ASSERT_TRUE(a && b) << picture;
        ASSERT_EQ(a->width, b->width);
        for (int y = 0; y < a->height; y++)
            for (int x = 0; x < a->width; x++) ASSERT_EQ(a->getPixel(x, y), b->getPixel(x, y)) << picture;
    }
    std::filesystem::remove_all(out);
    EXPECT_EQ(test::runTool("qornval-hmdsample", "").status, 2);
}

TEST(HmdSample, ViewerDrawsTheAnimatedModel) {
    if (!std::getenv("QV_TOOLS") || sourceDir().empty()) FAIL() << test::kNeedsEnv;
    std::string model = sourceDir() + "/samples/models/bend_cylinder.hmd";
    std::string shot1 = tempPath("1.png"), shot30 = tempPath("30.png");
    auto r1 = test::runTool("qornval-view", "--frames 1 --screenshot " + shot1 + " " + model);
    ASSERT_EQ(r1.status, 0) << r1.out;
    EXPECT_NE(r1.out.find("model \"Cylinder\", 1 models, 2 animations, playing \"Bend\""), std::string::npos) << r1.out;
    auto r30 = test::runTool("qornval-view", "--frames 30 --screenshot " + shot30 + " " + model);
    ASSERT_EQ(r30.status, 0) << r30.out;
    auto a = readPng(shot1), b = readPng(shot30);
    ASSERT_TRUE(a && b);
    // The striped texture's orange is the model's alone (the floor is grey, the sky dark blue).
    auto orange = [](const hxd::Pixels& p) {
        int n = 0;
        for (int y = 0; y < p.height; y++)
            for (int x = 0; x < p.width; x++) {
                uint32_t c = uint32_t(p.getPixel(x, y));
                int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, bl = c & 0xFF;
                n += r > 150 && r > g + 60 && g > bl + 30;
            }
        return n;
    };
    EXPECT_GT(orange(*a), 2000);
    EXPECT_GT(orange(*b), 2000);
    // The bend moves the upper half: many pixels change between frames 1 and 30.
    int changed = 0;
    for (int y = 0; y < a->height; y++)
        for (int x = 0; x < a->width; x++) changed += a->getPixel(x, y) != b->getPixel(x, y);
    EXPECT_GT(changed, 5000);

    auto swing = test::runTool("qornval-view", "--frames 1 --anim Swing " + model);
    EXPECT_EQ(swing.status, 0) << swing.out;
    EXPECT_NE(swing.out.find("playing \"Swing\""), std::string::npos) << swing.out;
    auto unknown = test::runTool("qornval-view", "--frames 1 --anim Run " + model);
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.out.find("Animation Run not found !"), std::string::npos) << unknown.out;
    std::remove(shot1.c_str());
    std::remove(shot30.c_str());
}

TEST(HmdSample, SkinnedSampleFreesWhatItMade) {
    if (sourceDir().empty()) FAIL() << test::kNeedsEnv;
    auto bytes = hxd::File::getBytes(rt::String(sourceDir() + "/samples/models/bend_cylinder.hmd"));
    rectest::RecordingEngine re;
    // One round first: shader records and the shared fallback texture are made once per program.
    auto round = [&](bool check) {
        auto res = rt::create<hxd::res::Model>(rt::create<hxd::fs::BytesFileEntry>("bend_cylinder.hmd", bytes));
        auto lib = res->toHmd();
        auto obj = lib->makeObject();
        auto* skin = dynamic_cast<h3d::scene::Skin*>(obj.get());
        ASSERT_TRUE(skin);
        obj->playAnimation(lib->loadAnimation());
        ASSERT_TRUE(obj->currentAnimation);
        obj->currentAnimation->update(0.5);
        obj->currentAnimation->sync(false);
        skin->syncJoints();
        if (check) {
            // Every vertex's three weights add up to one.
            auto& data = *skin->skinData;
            lib->loadSkin(lib->header->geometries[0], data);
            ASSERT_EQ(data.vertexWeights.size(), size_t(data.vertexCount) * 3);
            for (int v = 0; v < data.vertexCount; v++)
                EXPECT_NEAR(data.vertexWeights[size_t(3 * v)] + data.vertexWeights[size_t(3 * v + 1)] +
                                data.vertexWeights[size_t(3 * v + 2)],
                            1, 1e-6);
        }
        obj->dispose();
    };
    round(false);
    int before = rt::Object::liveObjects();
    round(true);
    EXPECT_EQ(rt::Object::liveObjects(), before);
}

TEST(HmdSample, JointsFollowTheBend) {
    if (sourceDir().empty()) FAIL() << test::kNeedsEnv;
    auto bytes = hxd::File::getBytes(rt::String(sourceDir() + "/samples/models/bend_cylinder.hmd"));
    rectest::RecordingEngine re;
    auto lib = rt::create<hxd::res::Model>(rt::create<hxd::fs::BytesFileEntry>("bend_cylinder.hmd", bytes))->toHmd();
    auto obj = lib->makeObject();
    auto* skin = dynamic_cast<h3d::scene::Skin*>(obj.get());
    ASSERT_TRUE(skin);
    auto anim = obj->playAnimation(lib->loadAnimation("Bend"));
    // Middle (1 above Base) and Top (1 above Middle) each turn by a = 0.7 (1 - cos(2 pi f / 60)) / 2
    // about y, so Top stands at (sin a, 0, 1 + cos a) and its own axis points along (sin 2a, 0, cos 2a).
    for (int f : {0, 15, 30, 45}) {
        SCOPED_TRACE(f);
        anim->setFrame(f);
        anim->sync(false);
        skin->syncJoints();
        double a = 0.7 * (1 - std::cos(2 * std::numbers::pi * f / 60)) / 2;
        const h3d::Matrix& top = *skin->currentAbsPose.at(2);
        EXPECT_NEAR(std::fabs(top._41), std::sin(a), 1e-5);
        EXPECT_NEAR(top._42, 0, 1e-5);
        EXPECT_NEAR(top._43, 1 + std::cos(a), 1e-5);
        EXPECT_NEAR(std::fabs(top._31), std::sin(2 * a), 1e-5);
        EXPECT_NEAR(top._33, std::cos(2 * a), 1e-5);
        // Both bend the same way.
        EXPECT_GE(top._41 * top._31, 0);
    }
    obj->dispose();
}

}  // namespace hmd_sample_test
