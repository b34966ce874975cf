#include "h2d/Tile.h"

#include "h3d/mat/Texture.h"
#include "rt/Reflect.h"

namespace h2d {

void Tile::construct(rt::Ref<rt::Object> tex, int x, int y, int w, int h, int dx, int dy) {
    this->x = x;
    this->y = y;
    width = w;
    height = h;
    this->dx = dx;
    this->dy = dy;
    setTexture(std::move(tex));
}

void Tile::setTexture(rt::Ref<rt::Object> tex) {
    innerTex = std::move(tex);
    auto t = innerTex.cast<h3d::mat::Texture>();
    if (!t) return;
    double w = t->width, h = t->height;
    u = x / w;
    v = y / h;
    u2 = (x + width) / w;
    v2 = (y + height) / h;
}

rt::Ref<Tile> Tile::sub(int x, int y, int w, int h, int dx, int dy) const {
    return rt::create<Tile>(innerTex, this->x + x, this->y + y, w, h, dx, dy);
}

rt::Ref<Tile> Tile::fromTexture(const rt::Ref<h3d::mat::Texture>& t) {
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
    b.staticMethod("fromTexture", &h2d::Tile::fromTexture);
}
