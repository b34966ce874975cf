/*
 * Measures sprites by taking a rectangle in a sprite's own coordinates and carrying its corners up
 * the parent chain. The text, bitmap and animation measurers each work out such a local rectangle
 * and hand it to inBox, which places it in the box's coordinates. The comparisons then work on the
 * resulting axis-aligned bounds, so both rectangles must have been measured against the same box.
 */
#include "play/scene_rects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <map>
#include <memory>

#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/Font.h"
#include "h2d/Sprite.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "h3d/mat/Texture.h"
#include "play/sample_picture.h"

namespace scene_rects {

// Edges are compared inclusively: x ranges 0 to 10 and 10 to 20 touch here but do not overlap
// below.
bool touch(const Rect& a, const Rect& b) { return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1; }

bool overlap(const Rect& a, const Rect& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

bool inside(const Rect& a, const Rect& b) { return a.x0 >= b.x0 && a.y0 >= b.y0 && a.x1 <= b.x1 && a.y1 <= b.y1; }

Rect inBox(const h2d::Sprite* s, const h2d::Sprite* box, double x0, double y0, double x1, double y1, const std::string& what) {
    double xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    // The walk stops before applying the box's own transform. If the box is not an ancestor, it
    // runs on to the root.
    for (const h2d::Sprite* p = s; p && p != box; p = p->parent)
        for (int k = 0; k < 4; k++) {
            double c = std::cos(p->rotation), n = std::sin(p->rotation);
            // Scale comes first, then rotation, then the move: unrotated, x = 10 with scale 2 at
            // position 5 gives 25.
            double x = xs[k] * p->scaleX, y = ys[k] * p->scaleY;
            xs[k] = p->x + x * c - y * n;
            ys[k] = p->y + x * n + y * c;
        }
    Rect r;
    r.x0 = *std::min_element(xs, xs + 4), r.x1 = *std::max_element(xs, xs + 4);
    r.y0 = *std::min_element(ys, ys + 4), r.y1 = *std::max_element(ys, ys + 4);
    r.what = what;
    return r;
}

Rect ink(h2d::Text& t, const h2d::Sprite* box) {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    int x = 0, prev = -1;
    for (int i = 0; t.font && i < t.text.length(); i++) {
        int c = t.text.charCodeAt(i);
        h2d::FontChar* g = t.font->getGlyph(c);
        // A character without a glyph neither advances the pen nor becomes the previous one for
        // kerning.
        if (!g) continue;
        int k = g->getKerningOffset(prev);
        if (g->t && g->t->width > 0 && g->t->height > 0) {
            x0 = std::min(x0, double(x + k + g->t->dx));
            x1 = std::max(x1, double(x + k + g->t->dx + g->t->width));
            y0 = std::min(y0, double(g->t->dy));
            y1 = std::max(y1, double(g->t->dy + g->t->height));
        }
        x += k + g->width + t.letterSpacing;
        prev = c;
    }
    // Nothing was drawn, so the inverted start bounds collapse to a point at the text's origin.
    if (x1 < x0) x0 = x1 = y0 = y1 = 0;
    Rect r = inBox(&t, box, x0, y0, x1, y1, "\"" + t.text.utf8() + "\"");
    r.text = true;
    return r;
}

Rect bitmapRect(const h2d::Bitmap& b, const h2d::Sprite* box, const std::string& what) {
    double w = b.tile ? b.tile->width : 0, h = b.tile ? b.tile->height : 0, dx = b.tile ? b.tile->dx : 0, dy = b.tile ? b.tile->dy : 0;
    return inBox(&b, box, dx, dy, dx + w, dy + h, what);
}

Rect frameInk(const h2d::Anim& a, const h2d::Sprite* box, const std::string& what) {
    h2d::Tile* t = a.getFrame();
    if (!t || t->width <= 0 || t->height <= 0) return Rect{0, 0, 0, 0, what};
    double x0 = 0, y0 = 0, x1 = t->width, y1 = t->height;
    h3d::mat::Texture* tex = t->getTexture();
    // Kept across calls, so each sheet is loaded once per path, even one that yields no pixels.
    static std::map<std::string, std::unique_ptr<play::SamplePng>> sheets;
    // A picture's texture is named by its pack path.
    std::string path = !tex ? std::string() : !tex->resPath.isNull() && !tex->resPath.utf8().empty() ? tex->resPath.utf8() : tex->name.utf8();
    auto& sheet = sheets[path];
    if (!sheet && !path.empty()) sheet = std::make_unique<play::SamplePng>(path);
    if (sheet && sheet->px && t->x + t->width <= sheet->w && t->y + t->height <= sheet->h) {
        int l = t->width, r = -1, top = t->height, bottom = -1;
        // The low byte is alpha; pixels below 0x40 count as undrawn.
        for (int j = 0; j < t->height; j++)
            for (int i = 0; i < t->width; i++)
                if ((sheet->at(t->x + i, t->y + j) & 0xFF) >= 0x40) l = std::min(l, i), r = std::max(r, i), top = std::min(top, j), bottom = std::max(bottom, j);
        if (r < 0) return Rect{0, 0, 0, 0, what};
        bool mirrored = t->u > t->u2;
        // A mirrored frame swaps its sides: width 16 with ink in columns 2 to 5 gives 10 to 14.
        x0 = mirrored ? t->width - 1 - r : l, x1 = (mirrored ? t->width - l : r + 1);
        y0 = top, y1 = bottom + 1;
    }
    return inBox(&a, box, t->dx + x0, t->dy + y0, t->dx + x1, t->dy + y1, what);
}

std::string show(const Rect& r) {
    char b[96];
    std::snprintf(b, sizeof b, " [%g,%g %gx%g]", r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
    return r.what + b;
}

}  // namespace scene_rects
