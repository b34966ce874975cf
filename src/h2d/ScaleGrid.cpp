/*
 * Builds the quads of a nine-slice box into the tile group it extends. The setters only empty the
 * content; the next sync or bounds query finds it empty and calls updateContent, so several
 * changes in a row cost one rebuild. The corners are placed unscaled, then the edges, then the
 * centre.
 */
#include "h2d/ScaleGrid.h"

#include <cmath>

#include "h2d/RenderContext.h"
#include "rt/Reflect.h"

namespace h2d {

// t must not be null. The box starts at the tile's own size, where no piece is stretched.
void ScaleGrid::construct(rt::Ref<Tile> t, int bw, int bh, const rt::Ref<Sprite>& parent) {
    Super::construct(t, parent);
    borderWidth = bw;
    borderHeight = bh;
    width = t->width;
    height = t->height;
}

// Writing the field directly would leave the old quads in place, so size changes go through the
// setters.
void ScaleGrid::set_width(int v) { width = v, clear(); }
void ScaleGrid::set_height(int v) { height = v, clear(); }
void ScaleGrid::set_borderWidth(int v) { borderWidth = v, clear(); }
void ScaleGrid::set_borderHeight(int v) { borderHeight = v, clear(); }
void ScaleGrid::set_tileBorders(bool v) { tileBorders = v, clear(); }

void ScaleGrid::sync(RenderContext& ctx) {
    if (content->isEmpty()) {
        content->dispose();
        updateContent();
    }
    Super::sync(ctx);
}

// Bounds may be asked for before the first sync, so the quads are built here too.
void ScaleGrid::getBoundsRec(Sprite* relativeTo, col::Bounds& out, bool forSize) {
    if (content->isEmpty()) updateContent();
    Super::getBoundsRec(relativeTo, out, forSize);
}

void ScaleGrid::updateContent() {
    const Tile& t = *tile;
    const int bw = borderWidth, bh = borderHeight, W = width, H = height;
    const int tw = t.width, th = t.height, mw = tw - 2 * bw, mh = th - 2 * bh;
    const int u = W - 2 * bw, v = H - 2 * bh;
    // Sizes below the two borders (or, for repeated edges, a tile with no middle) build nothing.
    if (u < 0 || v < 0 || mw < 0 || mh < 0) return;
    auto put = [&](rt::Ref<Tile> p, int x, int y) { add(x, y, *p); };
    auto stretched = [&](rt::Ref<Tile> p, int w, int h) {
        p->scaleToSize(w, h);
        return p;
    };
    put(t.sub(0, 0, bw, bh), 0, 0);
    put(t.sub(tw - bw, 0, bw, bh), W - bw, 0);
    put(t.sub(0, th - bh, bw, bh), 0, H - bh);
    put(t.sub(tw - bw, th - bh, bw, bh), W - bw, H - bh);
    if (!tileBorders || mw <= 0 || mh <= 0) {
        put(stretched(t.sub(bw, 0, mw, bh), u, bh), bw, 0);
        put(stretched(t.sub(bw, th - bh, mw, bh), u, bh), bw, H - bh);
        put(stretched(t.sub(0, bh, bw, mh), bw, v), 0, bh);
        put(stretched(t.sub(tw - bw, bh, bw, mh), bw, v), W - bw, bh);
    } else {
        // Whole pieces first, then one cut to the rest. A tile 30 wide with borders of 10 has mw
        // 10; at W 65, u is 45, so four pieces start at 10, 20, 30 and 40 and a piece 5 wide fills
        // 50 to 55, where the right border begins.
        int n = int(std::trunc(double(u) / mw));
        for (int k = 0; k < n; k++) {
            put(t.sub(bw, 0, mw, bh), bw + k * mw, 0);
            put(t.sub(bw, th - bh, mw, bh), bw + k * mw, H - bh);
        }
        int r = u - n * mw;
        if (r > 0) {
            put(t.sub(bw, 0, r, bh), bw + n * mw, 0);
            put(t.sub(bw, th - bh, r, bh), bw + n * mw, H - bh);
        }
        int m = int(std::trunc(double(v) / mh));
        for (int k = 0; k < m; k++) {
            put(t.sub(0, bh, bw, mh), 0, bh + k * mh);
            put(t.sub(tw - bw, bh, bw, mh), W - bw, bh + k * mh);
        }
        int s = v - m * mh;
        if (s > 0) {
            put(t.sub(0, bh, bw, s), 0, bh + m * mh);
            put(t.sub(tw - bw, bh, bw, s), W - bw, bh + m * mh);
        }
    }
    // The centre is stretched even when the edges repeat.
    put(stretched(t.sub(bw, bh, mw, mh), u, v), bw, bh);
}

}  // namespace h2d

QV_REFLECT(h2d::ScaleGrid, "h2d.ScaleGrid") {
    using S = h2d::ScaleGrid;
    b.constructor<rt::Ref<h2d::Tile>, int, int, rt::Ref<h2d::Sprite>>();
    b.field("width", &S::width);
    b.field("height", &S::height);
    b.method("set_width", &S::set_width);
    b.method("set_height", &S::set_height);
}
