/*
 * Turns box fills and borders into coloured quads and appends them to the tile group's content as
 * raw vertices. The static builders work out geometry and corner colours into a plain list; the
 * border methods run them and pass the list on to addQuad, while fillRect builds its single quad
 * directly.
 */
#include "h2d/css/Fill.h"

#include <algorithm>
#include <cmath>

#include "h2d/Tile.h"
#include "rt/Reflect.h"

namespace h2d::css {

void Fill::construct(const rt::Ref<h2d::Sprite>& parent) { Super::construct(h2d::Tile::fromColor(0xFFFFFF), parent); }

// Each vertex is eight floats: position, texture coordinates, then red, green, blue and alpha
// scaled to 0..1, so 0xFF800000 becomes 0.502, 0, 0, 1. The corners go in as top left, top right,
// bottom left, bottom right.
void Fill::addQuad(const FillQuad& q) {
    auto& c = *content;
    auto vertex = [&](double x, double y, float u, float v, uint32_t col) {
        const float d[8] = {float(x), float(y), u, v, float((col >> 16 & 0xFF) / 255.0), float((col >> 8 & 0xFF) / 255.0),
                            float((col & 0xFF) / 255.0), float((col >> 24) / 255.0)};
        c.tmp.insert(c.tmp.end(), d, d + 8);
    };
    vertex(q.x, q.y, 0, 0, q.topLeft);
    vertex(q.x + q.w, q.y, 1, 0, q.topRight);
    vertex(q.x, q.y + q.h, 0, 1, q.bottomLeft);
    vertex(q.x + q.w, q.y + q.h, 1, 1, q.bottomRight);
    // The vertices bypass the content's own methods here, so its bounds have to be widened by
    // hand.
    c.xMin = std::min(c.xMin, q.x);
    c.yMin = std::min(c.yMin, q.y);
    c.xMax = std::max(c.xMax, q.x + q.w);
    c.yMax = std::max(c.yMax, q.y + q.h);
}

namespace {
void fillAddAll(Fill& f, const std::vector<FillQuad>& qs) {
    for (auto& q : qs) f.addQuad(q);
}
}  // namespace

// Shares no code with rectQuads, so a change to how a kind maps to corner colours has to be made
// in both.
void Fill::fillRect(const FillStyle& f, double x, double y, double w, double h) {
    // The one quad of rectQuads, without a list (charts fill thousands of cells).
    switch (f.kind) {
        case FillStyle::Kind::Transparent: return;
        case FillStyle::Kind::Color: addQuad({x, y, w, h, f.a, f.a, f.a, f.a}); return;
        case FillStyle::Kind::Gradient: addQuad({x, y, w, h, f.a, f.b, f.c, f.d}); return;
    }
}

void Fill::lineRect(const FillStyle& fill, double x, double y, double w, double h, double size) {
    std::vector<FillQuad> qs;
    lineQuads(qs, fill, x, y, w, h, size);
    fillAddAll(*this, qs);
}

void Fill::lineRoundRect(const FillStyle& fill, double x, double y, double w, double h, double size, double radius) {
    std::vector<FillQuad> qs;
    roundLineQuads(qs, fill, x, y, w, h, size, radius);
    fillAddAll(*this, qs);
}

// Mixing 0xFF000000 and 0xFF0000FF at 0.25 keeps alpha at 255 and gives blue 63.75, cut to 63:
// 0xFF00003F.
uint32_t Fill::interp(uint32_t p, uint32_t q, double v) {
    uint32_t out = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        double c = double(p >> shift & 0xFF) * (1 - v) + double(q >> shift & 0xFF) * v;
        // A border wider than half its box mixes outside 0..1: keep each channel a byte.
        uint32_t b = c > 0 ? (c >= 255 ? 255u : uint32_t(c)) : 0u;
        out |= b << shift;
    }
    return out;
}

void Fill::rectQuads(std::vector<FillQuad>& out, const FillStyle& f, double x, double y, double w, double h) {
    switch (f.kind) {
        case FillStyle::Kind::Transparent: return;
        case FillStyle::Kind::Color: out.push_back({x, y, w, h, f.a, f.a, f.a, f.a}); return;
        case FillStyle::Kind::Gradient: out.push_back({x, y, w, h, f.a, f.b, f.c, f.d}); return;
    }
}

// Top and bottom own the corners and the sides are shortened by 2 * size, so no pixel is covered
// twice and translucent borders stay even. For 100 x 50 and size 2, the left side is 2 wide,
// starts at y + 2 and is 46 high.
void Fill::lineQuads(std::vector<FillQuad>& out, const FillStyle& f, double x, double y, double w, double h, double size) {
    if (!(size > 0) || f.kind == FillStyle::Kind::Transparent) return;
    if (f.kind == FillStyle::Kind::Color) {
        uint32_t c = f.a;
        out.push_back({x, y, w, size, c, c, c, c});
        out.push_back({x, y + h - size, w, size, c, c, c, c});
        out.push_back({x, y + size, size, h - 2 * size, c, c, c, c});
        out.push_back({x + w - size, y + size, size, h - 2 * size, c, c, c, c});
        return;
    }
    double px = size / w, py = size / h;
    uint32_t a = f.a, b = f.b, c = f.c, d = f.d;
    // Colours of the full gradient at the inner edges of the top strip (a2, b2) and bottom strip
    // (c2, d2); the side strips start and end on them, so the joins match.
    uint32_t a2 = interp(a, c, py), b2 = interp(b, d, py), c2 = interp(a, c, 1 - py), d2 = interp(b, d, 1 - py);
    out.push_back({x, y, w, size, a, b, a2, b2});
    out.push_back({x, y + h - size, w, size, c2, d2, c, d});
    out.push_back({x, y + size, size, h - 2 * size, a2, interp(a2, b2, px), c2, interp(c2, d2, px)});
    out.push_back({x + w - size, y + size, size, h - 2 * size, interp(a2, b2, 1 - px), b2, interp(c2, d2, 1 - px), d2});
}

// With w 100, h 50, size 2 and radius 8, the top run starts at x + 8 and is 84 wide; the left run
// starts at y + 10 and is 30 high.
void Fill::roundLineQuads(std::vector<FillQuad>& out, const FillStyle& f, double x, double y, double w, double h,
                          double size, double radius) {
    if (!(size > 0) || f.kind != FillStyle::Kind::Color) return;
    uint32_t c = f.a;
    out.push_back({x + radius, y, w - 2 * radius, size, c, c, c, c});
    out.push_back({x + radius, y + h - size, w - 2 * radius, size, c, c, c, c});
    out.push_back({x, y + size + radius, size, h - 2 * size - 2 * radius, c, c, c, c});
    out.push_back({x + w - size, y + size + radius, size, h - 2 * size - 2 * radius, c, c, c, c});
}

}  // namespace h2d::css

QV_REFLECT(h2d::css::Fill, "h2d.css.Fill") {
    b.constructor<rt::Ref<h2d::Sprite>>();
}
