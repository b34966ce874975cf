// Fuzz target of image files: header sniffing, the GIF reader with frame composition, and the PNG
// and JPEG decoders. Every input must end in a picture or an rt::Error, never a crash or a hang.
#include <cstddef>
#include <cstdint>

#include "format/gif/Reader.h"
#include "format/gif/Tools.h"
#include "hxd/res/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = [] {
        rt::Registry::registerAll();
        return true;
    }();
    (void)registered;
    auto bytes = rt::Bytes::of(std::vector<uint8_t>(data, data + size));
    const rt::String path("fuzz.img");
    try {
        auto inf = hxd::res::image::readHeader(*bytes, path);
        // Large pictures are valid but slow the search down; the size caps have their own tests.
        if (int64_t(inf->width) * inf->height <= (1 << 20)) {
            auto pixels = hxd::res::image::decode(*bytes, *inf, hxd::PixelFormat::RGBA, true, path);
            pixels->getPixel(0, 0);
        }
    } catch (const rt::Error&) {
    }
    // The GIF reader on its own, whatever the signature, with every frame composed.
    try {
        auto gif = format::gif::Reader(*bytes).read();
        const auto& screen = gif.logicalScreenDescriptor;
        if (int64_t(screen.width) * screen.height <= (1 << 20)) {
            int frames = 0;
            for (const auto& b : gif.blocks) frames += std::holds_alternative<format::gif::Frame>(b);
            for (int i = 0; i < frames && i < 8; i++) format::gif::Tools::extractFullBGRA(gif, i);
        }
    } catch (const rt::Error&) {
    }
    return 0;
}
