// The box fill: a tile group over a white tile whose quads carry the colours of filled and
// bordered boxes (plain rectangles, rectangle borders and the straight parts of rounded-rectangle
// borders), in one colour or a four-corner gradient. The quad geometry is computed apart, so it can
// be checked without a scene.
#pragma once

#include <cstdint>
#include <vector>

#include "h2d/TileGroup.h"
#include "h2d/css/Style.h"

namespace h2d::css {

struct FillQuad {
    double x, y, w, h;
    uint32_t topLeft, topRight, bottomLeft, bottomRight;  // 0xAARRGGBB
    bool operator==(const FillQuad&) const = default;
};

class Fill : public h2d::TileGroup {
    QV_CLASS(Fill, h2d::TileGroup)
public:
    void construct(const rt::Ref<h2d::Sprite>& parent = nullptr);
    void fillRect(const FillStyle& fill, double x, double y, double w, double h);
    void lineRect(const FillStyle& fill, double x, double y, double w, double h, double size);
    void lineRoundRect(const FillStyle& fill, double x, double y, double w, double h, double size, double radius);
    // One quad of the given corner colours (0xAARRGGBB), texture corners (0,0)..(1,1).
    void addQuad(const FillQuad& q);
    // A vertex without texture coordinates straight into the content (four make a quad).
    void addPoint(double x, double y, uint32_t color) { content->addPoint(x, y, int(color)); }

    // Nothing for Transparent; one quad otherwise.
    static void rectQuads(std::vector<FillQuad>& out, const FillStyle& fill, double x, double y, double w, double h);
    // The border of width `size` inside the rectangle: top, bottom, left, right. A gradient border
    // shows the gradient the filled rectangle would. Nothing for Transparent or size <= 0.
    static void lineQuads(std::vector<FillQuad>& out, const FillStyle& fill, double x, double y, double w, double h,
                          double size);
    // The straight parts of a rounded rectangle's border (the corners are drawn apart); only for
    // a single colour and size > 0.
    static void roundLineQuads(std::vector<FillQuad>& out, const FillStyle& fill, double x, double y, double w,
                               double h, double size, double radius);
    // Each channel of p and q mixed: p * (1 - v) + q * v, its integer part kept within 0..255.
    static uint32_t interp(uint32_t p, uint32_t q, double v);
};

}  // namespace h2d::css
