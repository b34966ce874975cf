/*
 * Keeps a copy of the screen and writes it out as a PNG. configure sets the path, capture
 * refreshes the kept picture during the run, and finish writes it at the end; an empty path turns
 * both of these off. The picture goes through writeScreenPng, which makes it opaque, and then
 * writePng, which checks and encodes it.
 */
#include "h3d/impl/FrameCapture.h"

#include <png.h>

#include <algorithm>
#include <cstdio>

#include "h3d/Engine.h"
#include "hxd/CommandLine.h"
#include "hxd/Pixels.h"
#include "hxd/System.h"
#include "rt/Error.h"

namespace h3d::impl {

void FrameCapture::configure() {
    auto p = hxd::CommandLine::option("screenshot");
    path = p ? *p : std::string();
}

void FrameCapture::capture(Engine& engine) {
    if (path.empty() || !engine.driver || engine.width <= 0 || engine.height <= 0) return;
    // The frame loop counts the frame being drawn once it is done: this one is the last when the
    // count then reaches the limit.
    int limit = hxd::System::frameLimit;
    // With a limit of 10, framesRun 8 gives 9 and is skipped, while framesRun 9 gives 10 and is
    // read. A negative limit reads every frame.
    if (!everyFrame && limit >= 0 && hxd::System::framesRun + 1 < limit) return;
    // The picture is reused from frame to frame and replaced only when the engine's size changes.
    if (!last || last->width != engine.width || last->height != engine.height)
        last = hxd::Pixels::alloc(engine.width, engine.height, hxd::PixelFormat::RGBA);
    // A failed read also drops the earlier picture, so finish reports that there is no frame
    // instead of writing an old one.
    if (!engine.driver->captureFrame(*last)) last = nullptr;
}

void FrameCapture::writePng(const hxd::Pixels& px, const std::string& file) {
    // The byte count is worked out in 64 bits and checked here because libpng gets a bare pointer
    // and cannot check the buffer's length.
    if (!px.bytes || px.innerFormat != hxd::PixelFormat::RGBA ||
        !px.bytes->inRange(px.offset, int64_t(px.width) * px.height * 4))
        rt::throwError(rt::String(("Can't write " + file + ": not an RGBA picture").c_str()));
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(px.width);
    img.height = png_uint_32(px.height);
    img.format = PNG_FORMAT_RGBA;
    // Rows stored bottom first are written from the end (a negative stride).
    bool flip = px.hasFlag(hxd::Flags::FlipY);
    png_int_32 stride = png_int_32(px.width * 4);
    if (!png_image_write_to_file(&img, file.c_str(), 0, px.bytes->data.data() + px.offset, flip ? -stride : stride, nullptr)) {
        std::string msg = img.message;
        png_image_free(&img);
        rt::throwError(rt::String(("Can't write " + file + ": " + msg).c_str()));
    }
}

void FrameCapture::writeScreenPng(const hxd::Pixels& px, const std::string& file) {
    if (!px.bytes || px.innerFormat != hxd::PixelFormat::RGBA ||
        !px.bytes->inRange(px.offset, int64_t(px.width) * px.height * 4))
        return writePng(px, file);  // says what is wrong
    // Alpha is overwritten in a copy, since the caller's picture must stay as it is.
    auto opaque = hxd::Pixels::alloc(px.width, px.height, hxd::PixelFormat::RGBA);
    const uint8_t* from = px.bytes->data.data() + px.offset;
    uint8_t* to = opaque->bytes->data.data() + opaque->offset;
    size_t n = size_t(px.width) * size_t(px.height) * 4;
    std::copy(from, from + n, to);
    for (size_t i = 3; i < n; i += 4) to[i] = 0xFF;
    // The rows were copied in stored order, so the flag has to go with them or the PNG would come
    // out upside down.
    opaque->setFlag(hxd::Flags::FlipY, px.hasFlag(hxd::Flags::FlipY));
    writePng(*opaque, file);
}

bool FrameCapture::finish(const std::string& program) {
    if (path.empty()) return true;
    if (!last) {
        std::fprintf(stderr, "%s: no frame drawn; %s not written\n", program.c_str(), path.c_str());
        return false;
    }
    try {
        writeScreenPng(*last, path);
    } catch (const rt::Error& e) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), e.message().utf8().c_str());
        return false;
    }
    std::printf("%s: screenshot %s (%dx%d)\n", program.c_str(), path.c_str(), last->width, last->height);
    return true;
}

}  // namespace h3d::impl
