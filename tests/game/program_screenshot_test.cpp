// --screenshot through the program: the last frame drawn lands in a PNG file of the window's size
// (what it shows depends on the machine's speed: the play-test PlayTestProgramOptions checks the
// picture on the stepped clock); a file that cannot be written ends the run with status 1 and says
// why.
#include <unistd.h>

#include <filesystem>

#include "hxd/Pixels.h"
#include "hxd/res/Image.h"
#include "program_fixture.h"
#include "rt/Bytes.h"
#include "tool_run.h"

namespace program_screenshot_test {

using namespace progtest;

TEST(ProgramScreenshot, LastFrameIsWrittenAsPng) {
    ProgramFolder folder;
    if (!folder) FAIL() << test::kNeedsEnv;
    std::string png = folder.dir + "/out.png";
    auto o = folder.run("", "--verbose --window 320x200 --screenshot " + png);
    ASSERT_EQ(o.status, 0) << o.out;
    EXPECT_NE(o.out.find("qornval: screenshot " + png), std::string::npos) << o.out;
    std::string bytes = contentOf(png);
    ASSERT_GT(bytes.size(), 8u);
    auto b = rt::create<rt::Bytes>();
    b->data.assign(bytes.begin(), bytes.end());
    uint32_t w = uint32_t(uint8_t(bytes[16])) << 24 | uint32_t(uint8_t(bytes[17])) << 16 | uint32_t(uint8_t(bytes[18])) << 8 | uint8_t(bytes[19]);
    uint32_t h = uint32_t(uint8_t(bytes[20])) << 24 | uint32_t(uint8_t(bytes[21])) << 16 | uint32_t(uint8_t(bytes[22])) << 8 | uint8_t(bytes[23]);
    ASSERT_EQ(w, 320u);
    ASSERT_EQ(h, 200u);
    auto px = hxd::res::image::decodePNG(*b, int(w), int(h), hxd::PixelFormat::RGBA, false);
    EXPECT_EQ(px->width, 320);

    // A folder that does not exist: the run says so and fails.
    o = folder.run("", "--screenshot " + folder.dir + "/missing/out.png");
    EXPECT_EQ(o.status, 1) << o.out;
    EXPECT_NE(o.out.find("qornval: Can't write " + folder.dir + "/missing/out.png"), std::string::npos) << o.out;

    o = folder.run("", "--help");
    EXPECT_NE(o.out.find("--screenshot FILE.png"), std::string::npos) << o.out;
}

}  // namespace program_screenshot_test
