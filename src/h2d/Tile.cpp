/*
 * Cuts rectangles out of a texture and keeps each in two forms: pixels with a pivot, and corners
 * as fractions of the texture size. construct ends in setTexture, which derives the fractions, and
 * sub goes through construct, so center, split and gridFlatten get theirs the same way. The flips
 * swap fractions and scaleToSize changes the size alone; after that one form no longer follows
 * from the other, which is why clone copies both.
 */
#include "h2d/Tile.h"

#include <cmath>

#include "h3d/mat/Texture.h"
#include "hxd/BitmapData.h"
#include "hxd/Pixels.h"
#include "rt/Reflect.h"

namespace h2d {

void Tile::construct(rt::Ref<rt::Object> tex, int x, int y, int w, int h, int dx, int dy) {
    this->x = x;
    this->y = y;
    width = w;
    height = h;
    this->dx = dx;
    this->dy = dy;
    // Comes last, since the coordinates are computed from the rectangle set above.
    setTexture(std::move(tex));
}

void Tile::setTexture(rt::Ref<rt::Object> tex) {
    innerTex = std::move(tex);
    auto t = innerTex.cast<h3d::mat::Texture>();
    // Null or an object of another kind leaves the coordinates as they were, 0 in a new tile.
    if (!t) return;
    // Doubles keep the divisions from truncating: x 32 and width 16 on a texture 128 wide give u
    // 0.25 and u2 0.375.
    double w = t->width, h = t->height;
    u = x / w;
    v = y / h;
    u2 = (x + width) / w;
    v2 = (y + height) / h;
}

rt::Ref<Tile> Tile::sub(int x, int y, int w, int h, int dx, int dy) const {
    // The offsets are not checked against this tile's size. Coordinates come from the rectangle,
    // so a mirrored tile yields unmirrored parts.
    return rt::create<Tile>(innerTex, this->x + x, this->y + y, w, h, dx, dy);
}

rt::Ref<Tile> Tile::center() const { return sub(0, 0, width, height, -(width >> 1), -(height >> 1)); }

void Tile::flipX() {
    std::swap(u, u2);
    // The pivot is mirrored with the image: dx -2 at width 5 becomes -3, and a second flip gives
    // -2 again.
    dx = -(dx + width);
}

void Tile::flipY() {
    std::swap(v, v2);
    dy = -(dy + height);
}

void Tile::setPos(int px, int py) {
    x = px;
    y = py;
    if (auto* t = getTexture()) {
        u = double(x) / t->width;
        v = double(y) / t->height;
        u2 = double(x + width) / t->width;
        v2 = double(y + height) / t->height;
    }
}

void Tile::setSize(int w, int h) {
    width = w;
    height = h;
    if (auto* t = getTexture()) {
        u2 = double(x + width) / t->width;
        v2 = double(y + height) / t->height;
    }
}

void Tile::scaleToSize(int w, int h) {
    // u2 and v2 stay, so the same area is stretched; setSize would take in more of the texture.
    width = w;
    height = h;
}

rt::Ref<Tile> Tile::clone() const {
    // Created without a texture so that nothing is derived; the copied coordinates keep flips and
    // stretching.
    auto t = rt::create<Tile>(nullptr, x, y, width, height, dx, dy);
    t->innerTex = innerTex;
    t->u = u, t->v = v, t->u2 = u2, t->v2 = v2;
    return t;
}

std::vector<rt::Ref<Tile>> Tile::split(int frames, bool vertical) const {
    std::vector<rt::Ref<Tile>> out;
    if (!vertical) {
        // Whole frames only: 70 by 16 gives 4 frames of 17, and the last 2 pixels belong to none.
        if (frames == 0) frames = height == 0 ? 0 : int(std::trunc(double(width) / height));
        if (frames < 1) return out;
        int fw = int(std::trunc(double(width) / frames));
        for (int i = 0; i < frames; i++) out.push_back(sub(i * fw, 0, fw, height));
    } else {
        if (frames == 0) frames = width == 0 ? 0 : int(std::trunc(double(height) / width));
        if (frames < 1) return out;
        int fh = int(std::trunc(double(height) / frames));
        for (int i = 0; i < frames; i++) out.push_back(sub(0, i * fh, width, fh));
    }
    return out;
}

std::vector<rt::Ref<Tile>> Tile::gridFlatten(int size, int pdx, int pdy) const {
    std::vector<rt::Ref<Tile>> out;
    // Also guards the divisions below. A 50 by 34 tile at size 16 gives 2 rows of 3; the
    // remainders are dropped.
    if (size <= 0) return out;
    int rows = height / size, cols = width / size;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++) out.push_back(sub(c * size, r * size, size, size, pdx, pdy));
    return out;
}

h3d::mat::Texture* Tile::getTexture() const { return dynamic_cast<h3d::mat::Texture*>(innerTex.get()); }

bool Tile::isDisposed() const {
    if (!innerTex) return true;
    auto* t = getTexture();
    // An object that is not an h3d texture counts as not disposed.
    return t && t->isDisposed();
}

rt::Ref<Tile> Tile::fromPixels(const hxd::Pixels& pixels) {
    auto& p = const_cast<hxd::Pixels&>(pixels);
    auto padded = p.makeSquare(true);
    auto tex = h3d::mat::Texture::fromPixels(*padded);
    return rt::create<Tile>(rt::Ref<rt::Object>(tex), 0, 0, pixels.width, pixels.height);
}

rt::Ref<Tile> Tile::fromBitmap(const hxd::BitmapData& bmp) {
    auto tex = h3d::mat::Texture::fromBitmap(bmp);
    return rt::create<Tile>(rt::Ref<rt::Object>(tex), 0, 0, bmp.get_width(), bmp.get_height());
}

rt::Ref<Tile> Tile::fromColor(int color, int w, int h, double alpha) {
    auto tex = h3d::mat::Texture::fromColor(color, alpha);
    // Built as 1 by 1 so that the coordinates span 0 to 1 of the 1x1 texture; the size is then set
    // directly, because deriving from a width of 50 would give u2 50.
    auto t = rt::create<Tile>(rt::Ref<rt::Object>(tex), 0, 0, 1, 1);
    t->width = w;
    t->height = h;
    return t;
}

rt::Ref<Tile> Tile::fromTexture(const rt::Ref<h3d::mat::Texture>& t) {
    // t is read here and must not be null.
    return rt::create<Tile>(rt::Ref<rt::Object>(t), 0, 0, t->width, t->height);
}

}  // namespace h2d

QV_REFLECT(h2d::Tile, "h2d.Tile") {
    b.constructor<rt::Ref<rt::Object>, int, int, int, int, int, int>();
    b.field("innerTex", &h2d::Tile::innerTex);
    b.field("u", &h2d::Tile::u);
    b.field("v", &h2d::Tile::v);
    b.field("u2", &h2d::Tile::u2);
    b.field("v2", &h2d::Tile::v2);
    b.field("dx", &h2d::Tile::dx);
    b.field("dy", &h2d::Tile::dy);
    b.field("x", &h2d::Tile::x);
    b.field("y", &h2d::Tile::y);
    b.field("width", &h2d::Tile::width);
    b.field("height", &h2d::Tile::height);
    b.method("setTexture", &h2d::Tile::setTexture);
    b.method("sub", &h2d::Tile::sub);
    b.method("center", &h2d::Tile::center);
    b.method("flipX", &h2d::Tile::flipX);
    b.method("setPos", &h2d::Tile::setPos);
    b.method("setSize", &h2d::Tile::setSize);
    b.method("scaleToSize", &h2d::Tile::scaleToSize);
    b.method("clone", &h2d::Tile::clone);
    b.staticMethod("fromTexture", &h2d::Tile::fromTexture);
    b.staticMethod("fromColor", &h2d::Tile::fromColor);
}
