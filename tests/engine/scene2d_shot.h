// Drawing a 2D scene into a texture and reading it back, for the tests that check pixels.
#pragma once

#include <initializer_list>

#include "h2d/Bitmap.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "h3d/Engine.h"
#include "h3d/mat/Texture.h"
#include "hxd/Pixels.h"

namespace scene2dtest {

// The scene drawn into a fresh w x h target cleared to opaque black.
inline rt::Ref<hxd::Pixels> renderPixels(h3d::Engine& e, h2d::Scene& s, int w = 64, int h = 64) {
    auto t = rt::create<h3d::mat::Texture>(w, h, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
    e.pushTarget(t);
    e.clear(int(0xFF000000));
    s.render(e);
    e.popTarget();
    auto px = t->capturePixels();
    t->dispose();
    return px;
}

// A w x h bitmap of one colour at (x, y).
inline rt::Ref<h2d::Bitmap> colorBox(int rgb, int w, int h, double x, double y, const rt::Ref<h2d::Sprite>& parent = nullptr) {
    auto b = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(rgb, w, h), parent);
    b->setPos(x, y);
    return b;
}

}  // namespace scene2dtest
