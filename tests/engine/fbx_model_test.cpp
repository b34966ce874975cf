// Converted FBX samples as the engine uses them: the skinned sample's joints follow its animation
// through the HMD library and the skinned mesh, and the viewer shows both samples from a local
// folder (converting them into its ".tmp/"), with the static sample's colours where they belong.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "h3d/Matrix.h"
#include "h3d/anim/LinearAnimation.h"
#include "h3d/anim/Skin.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/Skin.h"
#include "hxd/File.h"
#include "hxd/Pixels.h"
#include "hxd/fmt/hmd/Library.h"
#include "hxd/fmt/hmd/Reader.h"
#include "hxd/fs/BytesFileEntry.h"
#include "hxd/fs/Convert.h"
#include "hxd/fs/FileInput.h"
#include "hxd/res/Image.h"
#include "recording_driver.h"
#include "tool_run.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace fbx_model_test {

namespace stdfs = std::filesystem;

namespace {

std::string samples() { return std::string(std::getenv("QV_SOURCE") ? std::getenv("QV_SOURCE") : "..") + "/samples/fbx/"; }

// The sample converted as the local file system converts it, opened by the HMD library.
rt::Ref<hxd::fmt::hmd::Library> convertedSample(const std::string& name) {
    auto conv = rt::create<hxd::fs::ConvertFBX2HMD>();
    conv->srcPath = rt::String(samples() + name);
    conv->srcFilename = rt::String(name);
    conv->srcBytes = hxd::File::getBytes(conv->srcPath);
    auto entry = rt::create<hxd::fs::BytesFileEntry>(rt::String(name), conv->convertToBytes());
    auto header = rt::create<hxd::fmt::hmd::Reader>(rt::create<hxd::fs::FileInput>(entry))->readHeader();
    return rt::create<hxd::fmt::hmd::Library>(entry, header);
}

// Where the palette sends a bind-pose point.
std::vector<double> posed(const h3d::Matrix& m, double x, double y, double z) {
    return {x * m._11 + y * m._21 + z * m._31 + m._41, x * m._12 + y * m._22 + z * m._32 + m._42,
            x * m._13 + y * m._23 + z * m._33 + m._43};
}

void expectNear(const std::vector<double>& got, const std::vector<double>& want) {
    for (size_t k = 0; k < 3; k++) EXPECT_NEAR(got[k], want[k], 1e-4) << k;
}

rt::Ref<hxd::Pixels> readPng(const std::string& path) {
    auto bytes = hxd::File::getBytes(rt::String(path));
    auto info = hxd::res::image::readHeader(*bytes, rt::String(path));
    return hxd::res::image::decodePNG(*bytes, info->width, info->height, hxd::PixelFormat::BGRA, false);
}

// Pixels of a shadow on the grey floor: dark, and not the background's colour.
long shadowPixels(const hxd::Pixels& px) {
    long n = 0;
    for (int y = 0; y < px.height; y++)
        for (int x = 0; x < px.width; x++) {
            uint32_t c = uint32_t(px.getPixel(x, y)) & 0xFFFFFF;
            n += c != 0x202028u && (c >> 16 & 0xFF) < 60 && (c >> 8 & 0xFF) < 60 && (c & 0xFF) < 60;
        }
    return n;
}

}  // namespace

TEST(FbxModel, SkinnedSampleJointsFollowItsAnimation) {
    rectest::RecordingEngine re;
    re.driver->setInputs({"position", "normal", "uv", "weights", "indexes"});
    auto lib = convertedSample("bar_skinned_walk.fbx");
    auto root = rt::create<h3d::scene::Object>();
    auto obj = lib->makeObject();
    root->addChild(obj);
    auto* skin = dynamic_cast<h3d::scene::Skin*>(obj->getObjectByName("Bar").get());
    ASSERT_TRUE(skin);
    const auto& data = *skin->getSkinData();
    ASSERT_EQ(data.allJoints.size(), 2u);
    EXPECT_EQ(data.allJoints[0]->name.utf8(), "Hip");
    EXPECT_EQ(data.allJoints[1]->name.utf8(), "Knee");
    EXPECT_EQ(data.boundJoints.size(), 2u);
    // The middle control points are shared half and half; the top ones follow the knee alone.
    auto anim = lib->loadAnimation();
    ASSERT_TRUE(anim);
    EXPECT_EQ(anim->name.utf8(), "Walk");
    EXPECT_EQ(anim->frameCount, 3);
    EXPECT_NEAR(anim->sampling, 30, 1e-9);
    skin->playAnimation(anim);
    skin->currentAnimation->loop = false;

    auto ctx = rt::createEmpty<h3d::scene::SceneContext>();
    auto step = [&](double dt) {
        ctx->visibleFlag = true;
        ctx->frame++;
        ctx->elapsedTime = dt;
        root->syncRec(*ctx);
    };
    // The knee stands 1 above the hip (z is up) and turns about y: 0, -45 then -90 degrees; a
    // point 1 above it (the bar's top) swings round it out to the side, while the knee stays.
    const double h = std::sqrt(0.5);
    struct Key {
        double dt;
        std::vector<double> top;
    };
    for (const Key& k : {Key{0, {0, 0, 2}}, Key{1.0 / 30, {h, 0, 1 + h}}, Key{1.0 / 30, {1, 0, 1}}}) {
        SCOPED_TRACE(k.top[0]);
        step(k.dt);
        expectNear({skin->currentAbsPose[1]->_41, skin->currentAbsPose[1]->_42, skin->currentAbsPose[1]->_43}, {0, 0, 1});
        expectNear(posed(*skin->currentPalette[1], 0, 0, 2), k.top);
        expectNear(posed(*skin->currentPalette[0], 0, 0, 0), {0, 0, 0});
    }
    obj->dispose();
}

TEST(FbxModel, ViewerShowsModelsOfALocalFolder) {
    if (!std::getenv("QV_TOOLS")) FAIL() << test::kNeedsEnv;
    stdfs::path dir = stdfs::temp_directory_path() / ("qv_fbx_view_" + std::to_string(::getpid()));
    stdfs::remove_all(dir);
    stdfs::create_directories(dir);
    for (const char* f : {"panel_two_materials.fbx", "panel_red.png", "panel_blue.png", "bar_skinned_walk.fbx", "bar_stripes.png"})
        stdfs::copy_file(samples() + f, dir / f);
    std::string shot = (dir / "shot.png").string();

    auto r = test::runTool("qornval-view", "--frames 2 --screenshot " + shot + " " + (dir / "panel_two_materials.fbx").string());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("model \"Panel\", 1 models, 0 animations"), std::string::npos) << r.out;
    EXPECT_TRUE(stdfs::exists(dir / ".tmp/panel_two_materials.hmd"));
    // The panel stands on the floor, lit: the red quad left of the blue one, each a patch of its
    // texture's colour.
    auto px = readPng(shot);
    ASSERT_TRUE(px);
    long red = 0, blue = 0, redX = 0, blueX = 0;
    for (int y = 0; y < px->height; y++)
        for (int x = 0; x < px->width; x++) {
            uint32_t c = uint32_t(px->getPixel(x, y));
            int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
            if (r > 150 && g < 40 && b < 40) red++, redX += x;
            if (b > 150 && r < 40 && g < 40) blue++, blueX += x;
        }
    EXPECT_GT(red, 5000);
    EXPECT_GT(blue, 5000);
    EXPECT_NEAR(double(red) / double(blue), 1, 0.2);
    if (red && blue) { EXPECT_LT(redX / red + 50, blueX / blue); }
    EXPECT_EQ(uint32_t(px->getPixel(4, 4)) & 0xFFFFFF, 0x202028u);  // the background above the floor
    EXPECT_GT(shadowPixels(*px), 1000) << "the panel casts its shadow on the floor";

    // The skinned sample bends between its first two frames.
    std::string bar = (dir / "bar_skinned_walk.fbx").string(), shot2 = (dir / "shot2.png").string();
    auto first = test::runTool("qornval-view", "--frames 1 --screenshot " + shot + " " + bar);
    auto second = test::runTool("qornval-view", "--frames 2 --screenshot " + shot2 + " " + bar);
    ASSERT_EQ(first.status, 0) << first.out;
    ASSERT_EQ(second.status, 0) << second.out;
    EXPECT_NE(first.out.find("model \"Bar\", 1 models, 1 animations"), std::string::npos) << first.out;
    auto a = readPng(shot), b = readPng(shot2);
    ASSERT_TRUE(a && b);
    int differ = 0;
    for (int y = 0; y < a->height; y++)
        for (int x = 0; x < a->width; x++) differ += a->getPixel(x, y) != b->getPixel(x, y);
    EXPECT_GT(differ, 500);
    // Straight at the second frame: it stands up, twice as tall as wide, in the orange and teal
    // bands of its texture, and casts a shadow.
    long orange = 0, teal = 0;
    int left = b->width, right = -1, top = b->height, bottom = -1;
    for (int y = 0; y < b->height; y++)
        for (int x = 0; x < b->width; x++) {
            uint32_t c = uint32_t(b->getPixel(x, y));
            int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), bl = int(c & 0xFF);
            bool isOrange = r > 160 && g > 70 && g < 170 && bl < 60, isTeal = r < 40 && g > 70 && bl > 70 && std::abs(g - bl) < 30;
            if (!isOrange && !isTeal) continue;
            orange += isOrange, teal += isTeal;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    EXPECT_GT(orange, 5000);
    EXPECT_GT(teal, 5000);
    EXPECT_GT(bottom - top, (right - left) * 3 / 2) << left << ".." << right << " x " << top << ".." << bottom;
    EXPECT_GT(shadowPixels(*b), 1000) << "the bar casts its shadow on the floor";
    stdfs::remove_all(dir);
}

// The viewer run in the model's folder with its bare name converts it there; a folder where the
// converted files cannot go is named in the failure.
TEST(FbxModel, ViewerOpensAModelByARelativeName) {
    if (!std::getenv("QV_TOOLS")) FAIL() << test::kNeedsEnv;
    stdfs::path dir = stdfs::temp_directory_path() / ("qv_fbx_relative_" + std::to_string(::getpid()));
    stdfs::remove_all(dir);
    stdfs::create_directories(dir);
    for (const char* f : {"panel_two_materials.fbx", "panel_red.png", "panel_blue.png"}) stdfs::copy_file(samples() + f, dir / f);
    // The tool run from the folder itself.
    auto runIn = [&](const stdfs::path& folder) {
        std::string view = stdfs::absolute(std::getenv("QV_TOOLS")).string() + "/qornval-view";
        std::string cmd = "cd '" + folder.string() + "' && '" + view + "' --frames 1 panel_two_materials.fbx 2>&1";
        test::ToolRun r{-1, ""};
        if (FILE* p = ::popen(cmd.c_str(), "r")) {
            char buf[4096];
            for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
            int st = ::pclose(p);
            r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        }
        return r;
    };

    auto r = runIn(dir);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("model \"Panel\", 1 models, 0 animations"), std::string::npos) << r.out;
    EXPECT_TRUE(stdfs::exists(dir / ".tmp/panel_two_materials.hmd"));

    // A file where the cache folder goes stops the superuser too, as a read-only folder would stop others.
    stdfs::remove_all(dir / ".tmp");
    std::ofstream(dir / ".tmp") << "in the way";
    auto blocked = runIn(dir);
    std::string folder = stdfs::canonical(dir).string() + "/.tmp/";
    EXPECT_NE(blocked.out.find("Can't create folder " + folder + " for converted files: File exists"), std::string::npos)
        << blocked.out;
    stdfs::remove_all(dir);
}

}  // namespace fbx_model_test
