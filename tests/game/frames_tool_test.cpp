// The frames tool over the built pack, as a process: a kind's listing, the coverage of every row,
// the sprite drawn with its shadow on Mesa (read back at its pivot), and its refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "hxd/File.h"
#include "hxd/Pixels.h"
#include "hxd/res/Image.h"
#include "tool_run.h"

namespace frames_tool_test {

namespace {

test::ToolRun run(const std::string& args) { return test::runTool("qornval-frames", args); }

bool has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

}  // namespace

TEST(FramesTool, ListsAKindsAnimations) {
    if (!std::getenv("QV_TOOLS") || !hxd::File::exists(rt::String("res.pak"))) FAIL() << test::kNeedsEnv << "; " << test::kNeedsBuildFolder;
    auto r = run("EHero --period 1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "EHero in style 0, period 1: sheet \"present/chars/hero.png\", 53 animations")) << r.out;
    EXPECT_TRUE(has(r.out, "0,0 16x32  offset -8,-32")) << r.out;  // stand_up: the first row, pivot 8, 32
    EXPECT_TRUE(has(r.out, "attack_up")) << r.out;
    // The database's layouts: a monster's image of size 8 without width.
    auto m = run("\"EMob(SampleMobSmall)\"");
    EXPECT_EQ(m.status, 0) << m.out;
    EXPECT_TRUE(has(m.out, "sheet \"extra/monsters/sampleMobSmall.png\", 1 animations")) << m.out;
    EXPECT_TRUE(has(m.out, "0,16 16x16  offset -8,-16")) << m.out;
    // The catalogue's errors, one line and status 1; a wrong command line, status 2.
    auto missing = run("\"ENpc(Nobody)\"");
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(has(missing.out, "qornval-frames: ENpc(Nobody): Null access")) << missing.out;
    auto bad = run("\"EFx(NoSuchFx)\"");
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(has(bad.out, "unknown EFx argument: NoSuchFx")) << bad.out;
    EXPECT_EQ(run("EHero --style").status, 2);
    EXPECT_EQ(run("").status, 2);
    EXPECT_EQ(run("EHero --screenshot x.png").status, 2);
}

TEST(FramesTool, EveryRowBuildsFromThePack) {
    if (!std::getenv("QV_TOOLS") || !hxd::File::exists(rt::String("res.pak"))) FAIL() << test::kNeedsEnv << "; " << test::kNeedsBuildFolder;
    auto r = run("--all");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, " passed, 0 failed\n")) << r.out;
}

// The hero stands on its pivot in the middle of the window, four times its size: its frame above
// the pivot, its shadow (drawn under it, a see-through darkening) just below, background beyond.
TEST(FramesTool, DrawsTheSpriteAndItsShadowAtThePivot) {
    if (!std::getenv("QV_TOOLS") || !hxd::File::exists(rt::String("res.pak"))) FAIL() << test::kNeedsEnv << "; " << test::kNeedsBuildFolder;
    std::string shot = (std::filesystem::temp_directory_path() / ("qv_frames_" + std::to_string(::getpid()) + ".png")).string();
    auto r = run("EHero --period 1 --anim move --frames 3 --screenshot " + shot);
    ASSERT_EQ(r.status, 0) << r.out;
    size_t at = r.out.find("pivot at ");
    ASSERT_NE(at, std::string::npos) << r.out;
    int px = 0, py = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str() + at, "pivot at %d,%d", &px, &py), 2);
    auto bytes = hxd::File::getBytes(rt::String(shot));
    auto info = hxd::res::image::readHeader(*bytes, rt::String(shot));
    auto img = hxd::res::image::decodePNG(*bytes, info->width, info->height, hxd::PixelFormat::BGRA, false);
    std::remove(shot.c_str());
    auto rgb = [&](int x, int y) { return uint32_t(img->getPixel(x, y)) & 0xFFFFFF; };
    const uint32_t background = 0x406080;
    EXPECT_EQ(rgb(4, 4), background);
    EXPECT_NE(rgb(px, py - 8), background);  // inside the frame (16 x 32 at 4 times)
    EXPECT_NE(rgb(px, py - 120), background);
    EXPECT_EQ(rgb(px, py - 140), background);  // above the frame
    // The shadow below the pivot: the background darkened, each channel, but not blotted out.
    uint32_t shade = rgb(px, py + 4);
    for (int c = 0; c < 24; c += 8) {
        EXPECT_LT((shade >> c) & 0xFF, (background >> c) & 0xFF) << std::hex << shade;
        EXPECT_GT((shade >> c) & 0xFF, ((background >> c) & 0xFF) / 4) << std::hex << shade;
    }
    EXPECT_EQ(rgb(px, py + 40), background);
}

}  // namespace frames_tool_test
