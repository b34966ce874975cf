// The screenshot helper: the frame on the default surface read before it is presented, and
// pictures written as PNG files that read back the same way up.
#include "gpu_fixture.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "h3d/impl/FrameCapture.h"
#include "hxd/Pixels.h"
#include "hxd/System.h"
#include "hxd/res/Image.h"
#include "rt/Bytes.h"

namespace frame_capture_test {

using namespace gputest;
using h3d::impl::FrameCapture;

namespace {

rt::Ref<hxd::Pixels> readPng(const std::string& file, int w, int h) {
    std::ifstream in(file, std::ios::binary);
    auto b = rt::create<rt::Bytes>();
    b->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return hxd::res::image::decodePNG(*b, w, h, hxd::PixelFormat::RGBA, false);
}

}  // namespace

TEST_F(GpuTest, FrameIsCapturedAndWrittenTheRightWayUp) {
    std::string file = "frame_capture_" + std::to_string(::getpid()) + ".png";
    // Nothing is read without a path.
    FrameCapture::path.clear();
    FrameCapture::last = nullptr;
    FrameCapture::capture(*engine);
    EXPECT_FALSE(FrameCapture::last);

    // The default surface: green, then red in the zone from y 32 down (render zones count from
    // the top, as the screen does).
    engine->clear(int(0xFF00FF00));
    engine->setRenderZone(0, 32, 64, 32);
    engine->clear(int(0xFFFF0000));
    engine->setRenderZone();
    FrameCapture::path = file;
    FrameCapture::capture(*engine);
    ASSERT_TRUE(FrameCapture::last);
    EXPECT_EQ(FrameCapture::last->width, engine->width);
    EXPECT_EQ(uint32_t(FrameCapture::last->getPixel(5, 5)), 0xFF00FF00u);
    EXPECT_EQ(uint32_t(FrameCapture::last->getPixel(5, 60)), 0xFFFF0000u);
    ASSERT_TRUE(FrameCapture::finish("test"));
    auto back = readPng(file, engine->width, engine->height);
    EXPECT_EQ(uint32_t(back->getPixel(5, 5)), 0xFF00FF00u);
    EXPECT_EQ(uint32_t(back->getPixel(5, 60)), 0xFFFF0000u);

    // The screen's picture is opaque whatever the frame buffer's alpha (a half-clear frame read
    // back as it is shows washed out in a viewer); its colours are kept.
    // (the frame as a 3D level's blending leaves it, alpha below one in places)
    FrameCapture::last = hxd::Pixels::alloc(4, 4, hxd::PixelFormat::RGBA);
    FrameCapture::last->setPixel(1, 2, int32_t(0x40336699));
    ASSERT_TRUE(FrameCapture::finish("test"));
    back = readPng(file, 4, 4);
    EXPECT_EQ(uint32_t(back->getPixel(1, 2)), 0xFF336699u);
    EXPECT_EQ(uint32_t(back->getPixel(0, 0)) >> 24, 0xFFu);

    // A picture stored top row first is written as it is.
    auto px = hxd::Pixels::alloc(2, 2, hxd::PixelFormat::RGBA);
    px->setPixel(0, 0, int32_t(0xFF0000FF));
    px->setPixel(1, 1, int32_t(0x80FFFFFF));
    FrameCapture::writePng(*px, file);
    back = readPng(file, 2, 2);
    EXPECT_EQ(uint32_t(back->getPixel(0, 0)), 0xFF0000FFu);
    EXPECT_EQ(uint32_t(back->getPixel(1, 1)), 0x80FFFFFFu);
    EXPECT_EQ(errorOf([&] { FrameCapture::writePng(*px, "/nonexistent-dir/x.png"); }).rfind("Can't write /nonexistent-dir/x.png: ", 0), 0u);
    std::remove(file.c_str());
    FrameCapture::path.clear();
    FrameCapture::last = nullptr;
}

// A run with a frame limit reads back its last frame only (a read-back stalls the frame); without
// a limit every frame is read, and a caller may ask for the frames it wants.
TEST_F(GpuTest, OnlyTheLastFrameOfALimitedRunIsRead) {
    int savedLimit = hxd::System::frameLimit, savedRun = hxd::System::framesRun;
    FrameCapture::path = "(test)";
    engine->clear(int(0xFF0000FF));
    struct Row {
        int limit, run;
        bool every, read;
    };
    const Row rows[] = {
        {10, 0, false, false}, {10, 8, false, false}, {10, 9, false, true}, {1, 0, false, true},
        {-1, 0, false, true},  {10, 3, true, true},
    };
    for (auto& r : rows) {
        hxd::System::frameLimit = r.limit;
        hxd::System::framesRun = r.run;
        FrameCapture::everyFrame = r.every;
        FrameCapture::last = nullptr;
        FrameCapture::capture(*engine);
        EXPECT_EQ(bool(FrameCapture::last), r.read) << r.limit << " " << r.run << " " << r.every;
    }
    hxd::System::frameLimit = savedLimit;
    hxd::System::framesRun = savedRun;
    FrameCapture::everyFrame = false;
    FrameCapture::path.clear();
    FrameCapture::last = nullptr;
}

}  // namespace frame_capture_test
