#include "h2d/css/Fill.h"

#include <cmath>

namespace h2d::css {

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
    uint32_t a2 = interp(a, c, py), b2 = interp(b, d, py), c2 = interp(a, c, 1 - py), d2 = interp(b, d, 1 - py);
    out.push_back({x, y, w, size, a, b, a2, b2});
    out.push_back({x, y + h - size, w, size, c2, d2, c, d});
    out.push_back({x, y + size, size, h - 2 * size, a2, interp(a2, b2, px), c2, interp(c2, d2, px)});
    out.push_back({x + w - size, y + size, size, h - 2 * size, interp(a2, b2, 1 - px), b2, interp(c2, d2, 1 - px), d2});
}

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
