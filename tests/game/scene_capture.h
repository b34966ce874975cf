// A 2D scene drawn into a square target on the GPU and read back, for the game's picture tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/scene2d_shot.h"
#include "h2d/Scene.h"
#include "h3d/Engine.h"
#include "h3d/impl/FrameCapture.h"
#include "hxd/Pixels.h"

namespace scenecapture {

struct Rgb {
    int r, g, b;
};

// The pixel at (x, y) from the top of a capture stored bottom row first.
inline Rgb at(const hxd::Pixels& p, int x, int y) {
    const uint8_t* d = p.bytes->data.data() + ((p.height - 1 - y) * p.width + x) * 4;
    return {d[0], d[1], d[2]};
}

// The scene drawn over opaque black into a size × size target.
inline rt::Ref<hxd::Pixels> render(h3d::Engine& e, h2d::Scene& s, int size = 64) { return scene2dtest::renderPixels(e, s, size, size); }

// Writes the capture as QV_PICTURES/<name>.png when that folder is set, to be looked at.
inline void save(const hxd::Pixels& p, const std::string& name) {
    if (const char* dir = std::getenv("QV_PICTURES")) h3d::impl::FrameCapture::writePng(p, std::string(dir) + "/" + name + ".png");
}

}  // namespace scenecapture
