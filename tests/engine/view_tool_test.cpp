// The viewer tool as the program really runs: the sample font and its atlas image shown from their
// folder, each frame written to a PNG that is read back; and its refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "hxd/File.h"
#include "hxd/Pixels.h"
#include "hxd/res/Image.h"
#include "tool_run.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace view_tool_test {

namespace {

test::ToolRun run(const std::string& args) { return test::runTool("qornval-view", args); }

// The decoded screenshot, top row first.
rt::Ref<hxd::Pixels> readPng(const std::string& path) {
    auto bytes = hxd::File::getBytes(rt::String(path));
    auto info = hxd::res::image::readHeader(*bytes, rt::String(path));
    return hxd::res::image::decodePNG(*bytes, info->width, info->height, hxd::PixelFormat::BGRA, false);
}

}  // namespace

TEST(ViewTool, ShowsAFontAndAnImageAndWritesTheFrame) {
    const char* src = std::getenv("QV_SOURCE");
    if (!std::getenv("QV_TOOLS") || !src) FAIL() << test::kNeedsEnv;
    std::string font = std::string(src) + "/tests/fixtures/extra/font/small.fnt";
    std::string shot = (std::filesystem::temp_directory_path() / ("qv_view_" + std::to_string(::getpid()) + ".png")).string();
    auto r = run("--frames 2 --screenshot " + shot + " " + font);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("font \"Small\", 32 characters, line height 9"), std::string::npos) << r.out;
    auto px = readPng(shot);
    ASSERT_TRUE(px);
    // The background far from the text; some glyph pixels (white) on the sample line.
    EXPECT_EQ(uint32_t(px->getPixel(px->width - 4, px->height - 4)) & 0xFFFFFF, 0x202028u);
    int white = 0;
    for (int y = 8; y < 8 + 27; y++)
        for (int x = 8; x < 400; x++) white += (uint32_t(px->getPixel(x, y)) & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_GT(white, 100);
    // The atlas as an image.
    auto img = run("--frames 1 --screenshot " + shot + " " + std::string(src) + "/tests/fixtures/extra/font/small.png");
    EXPECT_EQ(img.status, 0) << img.out;
    EXPECT_NE(img.out.find("image 128x16"), std::string::npos) << img.out;
    std::remove(shot.c_str());
    // No such file, and no packs in the working directory (the tests run in the build folder,
    // where res.pak exists but holds no such path).
    auto missing = run("--frames 1 no/such/file.png");
    EXPECT_NE(missing.status, 0);
    EXPECT_EQ(run("").status, 2);
}

}  // namespace view_tool_test
