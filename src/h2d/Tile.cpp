#include "h2d/Tile.h"

namespace h2d {

void Tile::construct(rt::Ref<rt::Object> tex, int x, int y, int w, int h, int dx, int dy) {
    innerTex = std::move(tex);
    this->x = x;
    this->y = y;
    width = w;
    height = h;
    this->dx = dx;
    this->dy = dy;
}

rt::Ref<Tile> Tile::sub(int x, int y, int w, int h, int dx, int dy) const {
    return rt::create<Tile>(innerTex, this->x + x, this->y + y, w, h, dx, dy);
}

}  // namespace h2d

QV_REFLECT(h2d::Tile, "h2d.Tile") {
    b.constructor<rt::Ref<rt::Object>, int, int, int, int, int, int>();
    b.field("dx", &h2d::Tile::dx);
    b.field("dy", &h2d::Tile::dy);
    b.field("x", &h2d::Tile::x);
    b.field("y", &h2d::Tile::y);
    b.field("width", &h2d::Tile::width);
    b.field("height", &h2d::Tile::height);
    b.method("sub", &h2d::Tile::sub);
}
