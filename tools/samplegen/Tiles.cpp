// Tile sets painted from their ".tiles" sources, and the collision kinds' icons.
#include "Tiles.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "h3d/impl/FrameCapture.h"
#include "hxd/Pixels.h"

namespace samplegen::data {

namespace tiles_impl {
namespace {

// Pixels a tile side: 16, or the `cell` of the tile set being read (the smaller cells of the
// platform levels).
int TILE = 16;

// A fixed hash of a pixel position, so speckles and blotches fall the same way on every run.
uint32_t noise(int x, int y, int seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

uint32_t opaque(int rgb) { return 0xFF000000u | uint32_t(rgb & 0xFFFFFF); }

// The colour scaled by f (0..2), each channel clamped.
int scaled(int rgb, double f) {
    auto ch = [&](int s) { return std::clamp(int(std::lround(((rgb >> s) & 255) * f)), 0, 255) << s; };
    return ch(16) | ch(8) | ch(0);
}

struct Canvas {
    int width;
    std::vector<uint32_t>& px;
    void put(int x, int y, uint32_t argb) { px[size_t(y) * size_t(width) + size_t(x)] = argb; }
};

struct Rect {
    int x, y, w, h;  // pixels
};

void speckle(Canvas& c, Rect r, int rgb) {
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++) {
            uint32_t n = noise(x, y, rgb) % 23;
            c.put(x, y, opaque(n == 0 ? scaled(rgb, 1.2) : n == 1 ? scaled(rgb, 0.8) : rgb));
        }
}

void floorTiles(Canvas& c, Rect r, int rgb) {
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++) {
            bool grout = x % TILE == 0 || y % TILE == 0;
            bool dark = ((x / 8) + (y / 8)) % 2 == 1;
            c.put(x, y, opaque(grout ? scaled(rgb, 0.6) : dark ? scaled(rgb, 0.88) : rgb));
        }
}

void bricks(Canvas& c, Rect r, int rgb) {
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++) {
            int row = (y - r.y) / 8;
            bool mortar = (y - r.y) % 8 == 7 || (x - r.x + (row % 2) * 4) % 8 == 7;
            c.put(x, y, opaque(mortar ? scaled(rgb, 0.55) : noise(x, y, 7) % 9 == 0 ? scaled(rgb, 0.9) : rgb));
        }
}

// Water with two rows of crests per tile; the frame moves the crests along by 4 pixels.
void waves(Canvas& c, Rect r, int rgb, int frame) {
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++) {
            double crest = 3 + 1.5 * std::sin((x - r.x + frame * 4) * 2 * std::numbers::pi / TILE);
            int dy = (y - r.y) % 8;
            bool light = std::fabs(dy - crest) < 0.8;
            c.put(x, y, opaque(light ? scaled(rgb, 1.35) : rgb));
        }
}

void crate(Canvas& c, Rect r, int rgb) {
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++) {
            int lx = (x - r.x) % TILE, ly = (y - r.y) % TILE;
            bool edge = lx < 2 || ly < 2 || lx > 13 || ly > 13 || lx == ly || lx == 15 - ly;
            c.put(x, y, opaque(edge ? scaled(rgb, 0.6) : rgb));
        }
}

void disc(Canvas& c, double cx, double cy, double rad, uint32_t argb, Rect clip) {
    for (int y = clip.y; y < clip.y + clip.h; y++)
        for (int x = clip.x; x < clip.x + clip.w; x++)
            if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= rad * rad) c.put(x, y, argb);
}

void box(Canvas& c, Rect r, uint32_t argb) {
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++) c.put(x, y, argb);
}

// A tree over its whole region: a round crown above a trunk, transparent around them.
void tree(Canvas& c, Rect r, int rgb) {
    box(c, {r.x + r.w / 2 - 4, r.y + r.h * 3 / 5, 8, r.h * 2 / 5 - 1}, opaque(0x6B4423));
    double cx = r.x + r.w / 2.0, cy = r.y + r.h * 0.38, rad = std::min(r.w, r.h) * 0.47;
    disc(c, cx, cy, rad, opaque(scaled(rgb, 0.75)), r);
    disc(c, cx - rad * 0.15, cy - rad * 0.15, rad * 0.8, opaque(rgb), r);
}

// A machine of the workshop: a metal case with rivets and a lamp in its middle.
void machine(Canvas& c, Rect r, int rgb) {
    box(c, r, opaque(scaled(rgb, 0.55)));
    box(c, {r.x + 2, r.y + 2, r.w - 4, r.h - 4}, opaque(rgb));
    for (int y : {r.y + 4, r.y + r.h - 5})
        for (int x : {r.x + 4, r.x + r.w - 5}) c.put(x, y, opaque(scaled(rgb, 0.4)));
    disc(c, r.x + r.w / 2.0, r.y + r.h / 2.0, std::min(r.w, r.h) * 0.22, opaque(0xF0D040), r);
}

// A row of metal spikes on a dark bar, clear above them: a hazard read by its points. Each spike
// is a triangle a cell wide on the small cells (two on a cell of 16), its left flank lit, its
// right in shade and its tip white.
void spikes(Canvas& c, Rect r, int rgb) {
    int bar = std::max(1, r.h / 7), foot = r.y + r.h - bar, tall = r.h - bar;
    box(c, {r.x, foot, r.w, bar}, opaque(scaled(rgb, 0.35)));
    int n = std::max(1, (r.w + 2) / 8), w = r.w / n;
    for (int k = 0; k < n; k++) {
        double mid = r.x + k * w + (w - 1) / 2.0, half = w / 2.0;
        for (int x = r.x + k * w; x < r.x + (k + 1) * w; x++) {
            double d = x - mid;
            int h = int(std::lround(tall * (1 - std::abs(d) / (half + 0.5))));
            for (int y = foot - h; y < foot; y++) {
                bool tip = y == foot - tall && std::abs(d) < 0.6;
                c.put(x, y, opaque(tip ? 0xFFFFFF : d < -0.4 ? scaled(rgb, 1.15) : d > 0.4 ? scaled(rgb, 0.55) : scaled(rgb, 0.9)));
            }
        }
    }
}

void door(Canvas& c, Rect r, int rgb) {
    box(c, r, opaque(scaled(rgb, 0.5)));
    box(c, {r.x + 2, r.y + 2, r.w - 4, r.h - 2}, opaque(rgb));
    for (int y = r.y + 4; y < r.y + r.h; y += 4) box(c, {r.x + 2, y, r.w - 4, 1}, opaque(scaled(rgb, 0.8)));
    disc(c, r.x + r.w - 5.5, r.y + r.h * 0.55, 1.5, opaque(0xE0C040), r);
}

// A place's doorway on a map, transparent around it: an arch of pale stone in a dark outline over
// a door of boards in the colour with a gold ring, and a dark step under it, so that it reads on
// grass, sand and rock alike. Over a region two tiles tall it is one tall gate.
void doorway(Canvas& c, Rect r, int rgb) {
    double cx = r.x + r.w / 2.0, spring = r.y + r.w / 2.0;  // the arch's centre
    auto inside = [&](int x, int y, double inset) {
        double px = x + 0.5, py = y + 0.5, half = r.w / 2.0 - inset;
        if (px < cx - half || px > cx + half || py < r.y + inset) return false;
        if (py >= spring) return true;
        return (px - cx) * (px - cx) + (py - spring) * (py - spring) <= half * half;
    };
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++) {
            if (y == r.y + r.h - 1) {
                if (inside(x, y, 0.5)) c.put(x, y, opaque(0x201810));
            } else if (inside(x, y, 3.5)) {
                bool seam = (x - r.x) % 3 == 1;
                c.put(x, y, opaque(seam ? scaled(rgb, 0.6) : rgb));
            } else if (inside(x, y, 1.5)) {
                c.put(x, y, opaque(noise(x, y, 11) % 5 == 0 ? 0xC8BEA0 : 0xF0E8D0));
            } else if (inside(x, y, 0.5)) {
                c.put(x, y, opaque(0x201810));
            }
        }
    disc(c, r.x + r.w - 5.5, r.y + r.h * 0.6, 1.3, opaque(0xFFD840), r);
}

// A soft shadow: black at a third of its strength inside an ellipse over the region.
void shade(Canvas& c, Rect r) {
    double cx = r.x + r.w / 2.0, cy = r.y + r.h / 2.0, rx = r.w / 2.0, ry = r.h / 2.0;
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++) {
            double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1) c.put(x, y, 0x55000000u);
        }
}

// Trodden earth: blotches of four pixels a little lighter or darker, a speckle, and here and
// there a pebble lit from above with its shadow under it.
void earth(Canvas& c, Rect r, int rgb) {
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++) {
            double f = 0.92 + 0.04 * double(noise(x / 4, y / 4, rgb + 1) % 5);
            uint32_t n = noise(x, y, rgb) % 19;
            c.put(x, y, opaque(scaled(rgb, n == 0 ? f * 1.15 : n == 1 ? f * 0.82 : f)));
        }
    for (int y = r.y + 1; y < r.y + r.h - 2; y += 5)
        for (int x = r.x + 1; x < r.x + r.w - 3; x += 5) {
            uint32_t n = noise(x, y, rgb + 2);
            if (n % 3) continue;
            int px = x + int(n / 3 % 3), py = y + int(n / 9 % 3) % 2;
            box(c, {px, py, 2, 1}, opaque(scaled(rgb, 1.3)));
            box(c, {px, py + 1, 2, 1}, opaque(scaled(rgb, 0.6)));
        }
}

// A rock face: stones of half a tile around jittered centres (at least three pixels), each lit on
// its upper left and dark along its joints.
void rock(Canvas& c, Rect r, int rgb) {
    const int cell = std::max(3, TILE / 2);
    auto centre = [&](int cx, int cy, double& ox, double& oy) {
        uint32_t n = noise(cx, cy, rgb + 3);
        ox = cx * cell + 1 + double(n % uint32_t(cell - 2));
        oy = cy * cell + 1 + double(n / 8 % uint32_t(cell - 2));
    };
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++) {
            double best = 1e9, second = 1e9, bx = 0, by = 0;
            int bcx = 0, bcy = 0;
            for (int j = -1; j <= 1; j++)
                for (int i = -1; i <= 1; i++) {
                    int cx = x / cell + i, cy = y / cell + j;
                    double ox, oy;
                    centre(cx, cy, ox, oy);
                    double d = (x + 0.5 - ox) * (x + 0.5 - ox) + (y + 0.5 - oy) * (y + 0.5 - oy);
                    if (d < best) second = best, best = d, bx = ox, by = oy, bcx = cx, bcy = cy;
                    else if (d < second) second = d;
                }
            double joint = std::sqrt(second) - std::sqrt(best);
            double tone = 0.85 + 0.05 * double(noise(bcx, bcy, rgb + 4) % 5);
            double lit = ((bx - x) + (by - y)) / (2.0 * cell);  // toward the stone's upper left: lighter
            int col = joint < 1.0 ? scaled(rgb, 0.6) : scaled(rgb, tone * (1 + 0.25 * std::clamp(lit, -1.0, 1.0)));
            c.put(x, y, opaque(col));
        }
}

// Boards laid across: four-pixel planks with dark seams, a grain and a nail at their ends.
void planks(Canvas& c, Rect r, int rgb) {
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++) {
            int row = (y - r.y) / 4, ly = (y - r.y) % 4;
            int lx = (x - r.x + row * 5) % TILE;
            bool seam = ly == 3 || lx == 0;
            bool grain = noise(x / 3, y, rgb) % 4 == 0;
            bool nail = ly == 1 && (lx == 2 || lx == TILE - 2);
            c.put(x, y, opaque(seam ? scaled(rgb, 0.55) : nail ? scaled(rgb, 0.4) : grain ? scaled(rgb, 0.9) : rgb));
        }
}

// Steel plates: a bevel lit on top and left, rivets in the corners, a faint brushed line.
void plates(Canvas& c, Rect r, int rgb) {
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++) {
            int lx = (x - r.x) % TILE, ly = (y - r.y) % TILE;
            double f = lx == 0 || ly == 0 ? 1.3 : lx == TILE - 1 || ly == TILE - 1 ? 0.55 : (ly % 3 == 1 ? 0.96 : 1.0);
            bool rivet = (lx == 2 || lx == TILE - 3) && (ly == 2 || ly == TILE - 3);
            c.put(x, y, opaque(scaled(rgb, rivet ? 0.5 : f)));
        }
}

// A toadstool on a transparent tile: a stem and a domed cap in the colour with pale spots.
void mushroom(Canvas& c, Rect r, int rgb) {
    double cx = r.x + r.w / 2.0;
    box(c, {int(cx) - 2, r.y + r.h / 2, 4, r.h / 2 - 2}, opaque(0xE8DCC0));
    box(c, {int(cx) - 2, r.y + r.h - 3, 4, 1}, opaque(0xB0A080));
    Rect top{r.x, r.y, r.w, r.h / 2 + 2};
    disc(c, cx, r.y + r.h / 2.0 + 1, r.w * 0.45, opaque(scaled(rgb, 0.7)), top);
    disc(c, cx, r.y + r.h / 2.0 + 1.5, r.w * 0.40, opaque(rgb), top);
    for (auto [dx, dy] : {std::pair{-3.0, -3.0}, {2.5, -4.5}, {3.5, -1.0}, {-0.5, -6.0}})
        disc(c, cx + dx * r.w / 16, r.y + r.h / 2.0 + dy * r.h / 16, 1.0, opaque(0xF8F0E0), top);
}

// A lantern hung on a wall, on a transparent tile: a bracket, a dark frame and a warm glass.
void lantern(Canvas& c, Rect r, int rgb) {
    int cx = r.x + r.w / 2;
    box(c, {cx - 1, r.y + 2, 2, 3}, opaque(0x302820));
    box(c, {cx - 4, r.y + 5, 8, 8}, opaque(0x302820));
    box(c, {cx - 3, r.y + 6, 6, 6}, opaque(rgb));
    box(c, {cx - 1, r.y + 7, 2, 3}, opaque(scaled(rgb, 1.4)));
    box(c, {cx - 5, r.y + 13, 10, 1}, opaque(0x302820));
}

// A few loose stones on a transparent tile, each lit on top.
void stones(Canvas& c, Rect r, int rgb) {
    for (auto [sx, sy, rad] : {std::tuple{4.5, 11.0, 2.6}, {10.5, 12.0, 3.2}, {8.0, 6.5, 1.8}}) {
        double x = r.x + sx * r.w / 16, y = r.y + sy * r.h / 16;
        disc(c, x, y, rad, opaque(scaled(rgb, 0.6)), r);
        disc(c, x - 0.4, y - 0.5, rad - 0.8, opaque(rgb), r);
        disc(c, x - 0.8, y - 1.0, rad * 0.35, opaque(scaled(rgb, 1.3)), r);
    }
}

// A grass lip seen from the side, over the whole region: blades of the colour, lit at their tips
// and uneven along the top, over a darker foot whose lower edge is ragged, so that a row of it
// reads as turf, not as tiles.
void turf(Canvas& c, Rect r, int rgb) {
    for (int x = r.x; x < r.x + r.w; x++) {
        int foot = r.h - 1 - int(noise(x, 0, rgb + 5) % 2);
        for (int y = r.y; y < r.y + r.h; y++) {
            int ly = y - r.y;
            double f = ly == 0 ? (noise(x, y, rgb) % 3 ? 1.25 : 1.05) : ly >= foot ? 0.62 : ly >= foot - 1 ? 0.78 : 1.0;
            if (ly > 0 && ly < foot - 1 && noise(x / 2, y, rgb + 6) % 5 == 0) f = 0.88;  // a blade's shadow
            c.put(x, y, opaque(scaled(rgb, f)));
        }
    }
}

// Grass seen from above, over the whole region: patches of three tones a little lighter or darker,
// tufts of three blades (dark at their foot, lit at their tips) and a speckle, so that a meadow of
// one tile repeated reads as grass, not as a flat colour. The pattern is the tile's own, so that
// it meets its neighbours without a seam.
void meadow(Canvas& c, Rect r, int rgb) {
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++) {
            int lx = (x - r.x) % TILE, ly = (y - r.y) % TILE;
            // Patches of 4 x 4 pixels, their corners broken by the speckle.
            double f = 0.95 + 0.05 * double(noise(lx / 4, ly / 4, rgb + 11) % 3);
            uint32_t n = noise(x, y, rgb) % 17;
            c.put(x, y, opaque(scaled(rgb, n == 0 ? f * 1.12 : n == 1 ? f * 0.88 : f)));
        }
    for (int ty = r.y; ty < r.y + r.h; ty += TILE)
        for (int tx = r.x; tx < r.x + r.w; tx += TILE)
            for (int k = 0; k < 3; k++) {
                // Each tuft in its own third of the tile, so that they do not meet.
                uint32_t n = noise(tx + k, ty, rgb + 12);
                int bx = tx + 1 + int(n % uint32_t(TILE - 4)), by = ty + 1 + k * (TILE / 3) + int(n / 16 % 3);
                // Blades lit from above over their shadowed foot.
                for (int dx = 0; dx < 3; dx++) c.put(bx + dx, by + 2, opaque(scaled(rgb, 0.8)));
                c.put(bx, by + 1, opaque(scaled(rgb, 1.12)));
                c.put(bx + 1, by + 1, opaque(scaled(rgb, 1.06)));
                c.put(bx + 2, by + 1, opaque(scaled(rgb, 1.12)));
                c.put(bx + 1, by, opaque(scaled(rgb, 1.18)));
            }
}

// A ledge of stone seen from the side, over the whole region: the rock's stones under a lip lit
// from above (a bright edge, uneven along its length, and a lit row under it) with a ragged shadow
// under the lip, so that a floor of it reads as the top of the rock with depth beneath.
void ledge(Canvas& c, Rect r, int rgb) {
    rock(c, r, scaled(rgb, 0.92));
    for (int x = r.x; x < r.x + r.w; x++) {
        uint32_t n = noise(x, r.y, rgb + 13);
        c.put(x, r.y, opaque(scaled(rgb, n % 4 ? 1.5 : 1.3)));
        c.put(x, r.y + 1, opaque(scaled(rgb, n % 3 ? 1.22 : 1.1)));
        if (n % 5 < 3) c.put(x, r.y + 2, opaque(scaled(rgb, 0.62)));
    }
}

// A lit window in a wall of bricks, over the whole region: the wall's courses in a dark blue-grey
// round a dark frame whose four panes glow in the colour, brighter at their top, over a pale sill.
void window(Canvas& c, Rect r, int rgb) {
    bricks(c, r, 0x5E5E70);
    int fx = r.x + r.w / 6, fy = r.y + r.h / 6, fw = r.w - 2 * (r.w / 6), fh = r.h - r.h / 6 - r.h / 4;
    box(c, {fx, fy, fw, fh}, opaque(0x2A2434));
    for (int y = fy + 1; y < fy + fh - 1; y++)
        for (int x = fx + 1; x < fx + fw - 1; x++) {
            bool bar = x == fx + fw / 2 || y == fy + fh / 2;
            if (!bar) c.put(x, y, opaque(scaled(rgb, y < fy + fh / 2 ? 1.12 : 0.92)));
        }
    box(c, {fx - 1, fy + fh, fw + 2, 1}, opaque(0xA8A8B4));
}

// A pitched roof seen from above over its whole region: courses of shingles, the upper slope lit
// and the lower in shade, a ridge along the middle, dark eaves under it and dark verges at its
// ends.
void roof(Canvas& c, Rect r, int rgb) {
    const int mid = r.h / 2;
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++) {
            int lx = x - r.x, ly = y - r.y;
            bool upper = ly < mid;
            int course = upper ? (mid - 1 - ly) / 4 : (ly - mid) / 4, fy = upper ? (mid - 1 - ly) % 4 : (ly - mid) % 4;
            bool joint = (lx + course * 4) % 8 == 0 && fy != 3;
            double f = upper ? 1.12 : 0.82;
            if (fy == 3) f *= 0.7;  // the course's lower edge
            else if (joint) f *= 0.8;
            else if (noise(x, y, rgb) % 11 == 0) f *= 0.92;
            if (std::abs(ly - mid) <= 1) f = ly < mid ? 1.35 : 1.2;  // the ridge
            if (ly >= r.h - 2 || ly < 1 || lx < 2 || lx >= r.w - 2) f = 0.45;  // eaves and verges
            c.put(x, y, opaque(scaled(rgb, f)));
        }
}

// A few small flowers in the grass on a transparent tile: petals in the colour round a pale heart.
void flowers(Canvas& c, Rect r, int rgb) {
    for (auto [fx, fy] : {std::pair{4.0, 5.0}, {11.5, 3.5}, {8.5, 10.5}, {3.0, 12.5}, {13.0, 12.0}}) {
        double x = r.x + fx * r.w / 16, y = r.y + fy * r.h / 16;
        c.put(int(x), int(y) + 2, opaque(0x2E6A2A));  // a stalk
        for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) c.put(int(x) + dx, int(y) + dy, opaque(rgb));
        c.put(int(x), int(y), opaque(0xF8E8A0));
    }
}

// A fallen trunk seen from above, lying along its region's longer side on a transparent tile: a
// round body of bark in the colour, lit along one flank and shaded along the other, furrowed
// lengthwise; the sawn end at the top shows pale wood in rings round a dark heart, a broken stub of
// a branch sticks out of its side, and its shadow falls on the ground beside it.
void fallenLog(Canvas& c, Rect r, int rgb) {
    bool tall = r.h >= r.w;
    int len = tall ? r.h : r.w, across = tall ? r.w : r.h;
    int half = across * 3 / 8;                // the trunk's radius across
    double mid = across / 2.0;
    // (a, b): a along the trunk from its sawn end, b across it.
    auto put = [&](int a, int b, uint32_t argb) {
        if (a < 0 || b < 0 || a >= len || b >= across) return;
        c.put(tall ? r.x + b : r.x + a, tall ? r.y + a : r.y + b, argb);
    };
    int endLen = std::max(3, half);           // the end's ellipse, seen slanting
    for (int a = 2; a < len - 1; a++)
        put(a, int(mid + half), 0x60101808u);  // the shadow beside it
    for (int a = 1; a < len - 1; a++)
        for (int b = 0; b < across; b++) {
            double d = (b + 0.5 - mid) / half;  // -1 .. 1 across the round
            if (std::abs(d) > 1) continue;
            bool rounded = a > len - 3 && std::abs(d) > 0.6;  // the far end's round
            if (rounded) continue;
            double f = 1.15 - 0.55 * (d + 1) / 2;             // lit on one flank
            bool furrow = (b + (noise(b, a / 5, rgb) % 2)) % 3 == 0 && noise(b, a, rgb) % 5 != 0;
            if (furrow) f *= 0.72;
            if (std::abs(d) > 0.85) f *= 0.6;                 // its outline
            put(a, b, opaque(scaled(rgb, f)));
        }
    // The sawn end: rings of pale wood round a dark heart, a dark rim.
    for (int a = 0; a < endLen * 2; a++)
        for (int b = 0; b < across; b++) {
            double u = (b + 0.5 - mid) / half, v = (a + 0.5 - endLen) / endLen;
            double rr = std::sqrt(u * u + v * v);
            if (rr > 1 || a > endLen + 1) continue;
            int wood = 0xD8B078;
            uint32_t col = rr > 0.82 ? opaque(scaled(rgb, 0.55))
                           : rr < 0.22 ? opaque(0x6A4424)
                           : int(rr * 7) % 2 ? opaque(scaled(wood, 0.82))
                                             : opaque(wood);
            put(a, b, col);
        }
    // A broken stub of a branch on the lit flank, two thirds along.
    int sa = len * 2 / 3, sb = int(mid - half) - 1;
    for (int k = 0; k < 3; k++) {
        put(sa + k, sb, opaque(scaled(rgb, 0.6)));
        put(sa + k, sb + 1, opaque(scaled(rgb, 1.1)));
    }
    put(sa + 1, sb - 1, opaque(scaled(rgb, 0.6)));
}

// A wooden table seen from above over its whole region, on a transparent tile: a top of boards in
// the colour (their seams along its length) inside a darker rim, lit on its upper edge, its shadow
// on the floor below; a cloth runner across its middle, and on it a bowl and a candle.
void table(Canvas& c, Rect r, int rgb) {
    int inset = std::max(1, TILE / 8);
    Rect top{r.x + inset, r.y + inset, r.w - 2 * inset, r.h - 2 * inset - 2};
    box(c, {top.x + 1, top.y + top.h, top.w, 2}, 0x70100804u);  // the shadow under its front edge
    for (int y = top.y; y < top.y + top.h; y++)
        for (int x = top.x; x < top.x + top.w; x++) {
            int lx = x - top.x, ly = y - top.y;
            bool rim = lx == 0 || ly == 0 || lx == top.w - 1 || ly == top.h - 1;
            bool seam = !rim && (ly % 5 == 4);
            bool grain = noise(x / 3, y, rgb) % 5 == 0;
            double f = rim ? (ly == 0 ? 0.85 : 0.5) : seam ? 0.7 : grain ? 0.9 : ly == 1 ? 1.15 : 1.0;
            c.put(x, y, opaque(scaled(rgb, f)));
        }
    // The runner: a pale cloth across the middle with a red border.
    int rx = top.x + top.w / 2 - top.w / 8, rw = std::max(4, top.w / 4);
    for (int y = top.y + 1; y < top.y + top.h - 1; y++)
        for (int x = rx; x < rx + rw; x++)
            c.put(x, y, opaque(x == rx || x == rx + rw - 1 ? 0xB04040 : 0xE8E0C8));
    // A bowl on the left of the runner and a candle on its right.
    double by = top.y + top.h * 0.45;
    disc(c, top.x + top.w * 0.25, by, 2.8, opaque(0x5A3A20), r);
    disc(c, top.x + top.w * 0.25, by, 1.8, opaque(0xC89048), r);
    int cx = int(top.x + top.w * 0.75);
    box(c, {cx - 1, int(by) - 1, 3, 3}, opaque(0xF0E8D0));
    c.put(cx, int(by) - 2, opaque(0xF8D040));
    c.put(cx, int(by) - 3, opaque(0xFFF0A0));
}

// A tear in the air over its whole region, on a transparent tile: a slit of white light that
// zigzags down the region, widest at its middle, rimmed in a bright shade of the colour and wrapped
// in a glow of it that fades out round it; a few sparks of the colour float beside it.
void rift(Canvas& c, Rect r, int rgb) {
    for (int y = r.y; y < r.y + r.h; y++) {
        double t = (y - r.y + 0.5) / r.h, bulge = std::sin(std::numbers::pi * t);
        double half = 0.16 * r.w * bulge, glow = 1 + 0.3 * r.w * bulge;
        double cx = r.x + r.w / 2.0 + 0.1 * r.w * std::sin(t * 11.0) * bulge;
        for (int x = r.x; x < r.x + r.w; x++) {
            double d = std::abs(x + 0.5 - cx) - half;  // pixels outside the slit's edge
            if (d < -0.8) c.put(x, y, opaque(0xFBF0FF));
            else if (d < 0.6) c.put(x, y, opaque(scaled(rgb, 1.35)));
            else if (d < glow) c.put(x, y, (uint32_t(0xB0 * (1 - d / glow)) << 24) | uint32_t(rgb & 0xFFFFFF));
        }
    }
    for (int k = 0; k < 4; k++) {
        int x = r.x + int(noise(k, 1, rgb) % uint32_t(r.w)), y = r.y + int(noise(k, 2, rgb) % uint32_t(r.h));
        if ((x - r.x) * 3 < r.w || (x - r.x) * 3 > 2 * r.w) c.put(x, y, opaque(scaled(rgb, 1.5)));
    }
}

void paintStyle(const SourceLine& line, Canvas& c, const std::string& style, Rect r, int rgb, int frame) {
    if (style == "speckle") speckle(c, r, rgb);
    else if (style == "floor") floorTiles(c, r, rgb);
    else if (style == "bricks") bricks(c, r, rgb);
    else if (style == "waves") waves(c, r, rgb, frame);
    else if (style == "crate") crate(c, r, rgb);
    else if (style == "tree") tree(c, r, rgb);
    else if (style == "machine") machine(c, r, rgb);
    else if (style == "spikes") spikes(c, r, rgb);
    else if (style == "door") door(c, r, rgb);
    else if (style == "doorway") doorway(c, r, rgb);
    else if (style == "shade") shade(c, r);
    else if (style == "earth") earth(c, r, rgb);
    else if (style == "rock") rock(c, r, rgb);
    else if (style == "planks") planks(c, r, rgb);
    else if (style == "plates") plates(c, r, rgb);
    else if (style == "mushroom") mushroom(c, r, rgb);
    else if (style == "lantern") lantern(c, r, rgb);
    else if (style == "stones") stones(c, r, rgb);
    else if (style == "turf") turf(c, r, rgb);
    else if (style == "meadow") meadow(c, r, rgb);
    else if (style == "ledge") ledge(c, r, rgb);
    else if (style == "window") window(c, r, rgb);
    else if (style == "roof") roof(c, r, rgb);
    else if (style == "flowers") flowers(c, r, rgb);
    else if (style == "log") fallenLog(c, r, rgb);
    else if (style == "table") table(c, r, rgb);
    else if (style == "rift") rift(c, r, rgb);
    else if (style == "clear") return;  // transparent: a water layer's tile where there is no water
    else line.fail("unknown style '" + style + "'");
}

// A border set, from the colours of its two grounds: a plain set shows the inside ground
// reaching a quarter of a cell into the outside cells around it (4 pixels of a 16-pixel cell,
// 2 of a 7-pixel one; its outer half a shore's rim of the colour `rim`, when one is given; with
// `ragged=1` wandering a pixel further and shorter along each side); a "u" set the inside ground
// on three sides of its four edge-middle tiles; a bottom set a shadow band under an edge. A corner
// set (drawn over the inside ground's own cell where two sides meet the outside) stays clear: the
// plain set's reach into the cells beside already rounds that corner, and the outside ground
// painted along the cell's edges showed as a line of it inside the inside ground.
void border(Canvas& c, const std::string& mode, Rect r, int inside, int rim, bool ragged) {
    const int band = std::max(2, (TILE + 3) / 4), round = band - 1, rimWidth = band / 2;
    if (mode == "corner") return;
    // How far the inside ground reaches out of a side at a point along it: a ragged set's reach
    // wanders a pixel further and shorter along the side, as a shore eaten into rock would, in
    // a wave that repeats with the cell so that a side of several cells runs on without a seam.
    auto reach = [&](int along, int side) {
        if (!ragged) return band;
        double a = 2 * std::numbers::pi * double(along) / TILE;
        double w = 0.8 * std::sin(a + 1.7 * side) + 0.6 * std::sin(2 * a + 2.9 * side + 1);
        return band + std::clamp(int(std::lround(w)), -1, 1);
    };
    auto plainIn = [&](int lx, int ly) {
        int l = TILE - band, h = 2 * TILE + band;
        if (lx < TILE - reach(ly, 0) || lx >= 2 * TILE + reach(ly, 1) || ly < TILE - reach(lx, 2) || ly >= 2 * TILE + reach(lx, 3))
            return false;
        if (lx < l || lx >= h || ly < l || ly >= h) return true;
        // Round the outer corners a little.
        int cx = std::clamp(lx, l + round, h - 1 - round), cy = std::clamp(ly, l + round, h - 1 - round);
        return (lx - cx) * (lx - cx) + (ly - cy) * (ly - cy) <= round * round;
    };
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++) {
            int lx = x - r.x, ly = y - r.y;
            int tx = lx / TILE, ty = ly / TILE, fx = lx % TILE, fy = ly % TILE;
            bool in = false;
            int rgb = inside;
            if (mode.empty()) {
                in = plainIn(lx, ly);
                if (in && rim >= 0)
                    for (auto [dx, dy] : {std::pair{rimWidth, 0}, {-rimWidth, 0}, {0, rimWidth}, {0, -rimWidth}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}})
                        if (!plainIn(lx + dx, ly + dy)) rgb = rim;
            } else if (mode == "u") {
                bool top = fy < band, left = fx < band, right = fx >= TILE - band, bottom = fy >= TILE - band;
                if (tx == 1 && ty == 0) in = top || left || right;
                if (tx == 0 && ty == 1) in = top || left || bottom;
                if (tx == 2 && ty == 1) in = top || right || bottom;
                if (tx == 1 && ty == 2) in = left || right || bottom;
            } else {  // bottom: a shadow that fades over the top of the cell
                if (fy < 6) c.put(x, y, uint32_t(0x60 - fy * 0x10) << 24);
                continue;
            }
            if (in) c.put(x, y, opaque(noise(x, y, rgb) % 17 == 0 ? scaled(rgb, 0.85) : rgb));
        }
}

// A flat tile set's colour of tile (column, row): red and green name the tile.
uint32_t flatColour(int column, int row) { return opaque((16 + 14 * column) << 16 | (16 + 14 * row) << 8 | 0x80); }

// Every tile of the region painted its flat colour, except where the region left it transparent.
void flatten(Canvas& c, Rect r) {
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++) {
            uint32_t& p = c.px[size_t(y) * size_t(c.width) + size_t(x)];
            if (p >> 24) p = flatColour(x / TILE, y / TILE);
        }
}

void setTileProps(const SourceLine& line, Tileset& ts, std::vector<Json>& tileProps, int x, int y, int w, int h,
                  const Options& o) {
    for (auto& [key, value] : o.named) {
        if (key == "colour" || key == "priority" || key == "style" || key == "value" || key == "mode" || key == "shade" ||
            key == "group" || key == "rim" || key == "ragged")
            continue;
        Json v;
        if (key == "collide") v = Json(value);
        else if (key == "hideHero" || key == "soilRepeat") v = Json(toInt(line, value));
        else if (key == "cover" || key == "randomPos") v = Json(value == "true");
        else line.fail("unknown tile property '" + key + "'");
        for (int j = 0; j < h; j++)
            for (int i = 0; i < w; i++) tileProps[size_t((x + i) + (y + j) * ts.columns)].set(key, v);
    }
}

std::string option(const SourceLine& line, const Options& o, const char* key) {
    auto it = o.named.find(key);
    if (it == o.named.end()) line.fail(std::string("missing ") + key + "=");
    return it->second;
}

Json makeSet(const char* kind, int x, int y, int w, int h, Json opts) {
    Json s = Json::object();
    s.set("t", kind);
    s.set("x", x);
    s.set("y", y);
    s.set("w", w);
    s.set("h", h);
    s.set("opts", std::move(opts));
    return s;
}

}  // namespace
}  // namespace tiles_impl

int Tileset::tileOf(const SourceLine& line, const std::string& ref) const {
    size_t at = ref.find('@');
    auto it = names.find(ref.substr(0, at));
    if (it == names.end()) line.fail("no tile named '" + ref.substr(0, at) + "' in " + source);
    if (at == std::string::npos) return it->second;
    std::string d = ref.substr(at + 1);
    size_t comma = d.find(',');
    if (comma == std::string::npos) line.fail("a tile inside a region is NAME@DX,DY, not '" + ref + "'");
    int dx = toInt(line, d.substr(0, comma)), dy = toInt(line, d.substr(comma + 1));
    int x = it->second % columns + dx, y = it->second / columns + dy;
    if (x < 0 || y < 0 || x >= columns || y >= rows) line.fail("'" + ref + "' lies outside the tile set");
    return x + y * columns;
}

std::string Tileset::collideOf(int tile) const {
    const Json& list = *props.find("props");
    if (tile < 0 || size_t(tile) >= list.items().size()) return "";
    const Json* c = list.items()[size_t(tile)].find("collide");
    return c ? c->asString() : "";
}

Tileset readTileset(const std::filesystem::path& file) {
    using namespace tiles_impl;
    Tileset ts;
    ts.source = file.string();
    std::vector<Json> tileProps;
    Json sets = Json::array();
    std::map<std::string, int> groundColours;
    std::vector<bool> used;
    std::vector<Rect> flatRegions;  // what the flat twin paints in its colour codes
    TILE = 16;
    for (auto& line : readSource(file)) {
        auto ws = words(line.text);
        const std::string& what = ws[0];
        if (what == "cell") {
            if (ws.size() != 2 || ts.columns != 0) line.fail("expected before 'grid': cell PIXELS");
            TILE = toInt(line, ws[1]);
            if (TILE < 4 || TILE > 32) line.fail("a cell is 4 to 32 pixels");
            ts.tileSize = TILE;
            continue;
        }
        if (what == "image") {
            if (ws.size() != 2) line.fail("expected: image PATH");
            ts.image = ws[1];
            continue;
        }
        if (what == "grid") {
            if (ws.size() != 3) line.fail("expected: grid COLUMNS ROWS");
            ts.columns = toInt(line, ws[1]);
            ts.rows = toInt(line, ws[2]);
            if (ts.columns < 1 || ts.rows < 1 || ts.columns > 64 || ts.rows > 64) line.fail("a grid is 1 to 64 tiles each way");
            ts.pixels.assign(size_t(ts.columns * TILE) * size_t(ts.rows * TILE), 0);
            tileProps.assign(size_t(ts.columns * ts.rows), Json::object());
            used.assign(size_t(ts.columns * ts.rows), false);
            continue;
        }
        if (ts.image.empty() || ts.columns == 0) line.fail("'image' and 'grid' come first");
        if (what == "flat") {
            if (ws.size() != 2) line.fail("expected: flat PATH");
            ts.flatImage = ws[1];
            continue;
        }
        if (what == "soils") {
            if (ws.size() != 2) line.fail("expected: soils SIZE");
            ts.soilSize = toInt(line, ws[1]);
            // The level's material loader takes square pictures whose side is a power of two.
            if (ts.soilSize < 16 || ts.soilSize > 1024 || (ts.soilSize & (ts.soilSize - 1)))
                line.fail("a soil picture's side is a power of two from 16 to 1024");
            continue;
        }
        Canvas canvas{ts.columns * TILE, ts.pixels};
        // Positional words: name(s) then X Y [W H].
        bool isBorder = what == "border", isProps = what == "props";
        size_t nNames = isBorder ? 2 : isProps ? 0 : 1;
        size_t nNums = isBorder ? 2 : 4;
        Options o = Options::of(line, ws, 1);
        if (o.positional.size() != nNames + nNums) line.fail("expected " + std::to_string(nNames) + " name(s) and " + std::to_string(nNums) + " numbers before the options");
        std::vector<int> n;
        for (size_t i = nNames; i < o.positional.size(); i++) n.push_back(toInt(line, o.positional[i]));
        std::string mode = o.named.count("mode") ? o.named["mode"] : "";
        int w = 0, h = 0;
        if (isBorder) {
            if (mode.empty()) w = 3, h = 3;
            else if (mode == "corner") w = 2, h = 2;
            else if (mode == "u") w = 3, h = 3;
            else if (mode == "bottom") w = 3, h = 1;
            else line.fail("a border's mode is corner, u or bottom");
        } else {
            w = n[2], h = n[3];
        }
        int x = n[0], y = n[1];
        std::string name = nNames ? o.positional[0] : "";
        bool anim = what == "group" && startsWith(name, "anim");
        int paintW = anim ? w * w : w;  // an animation's frames follow its first one
        if (w < 1 || h < 1 || x < 0 || y < 0 || x + paintW > ts.columns || y + h > ts.rows)
            line.fail("the region lies outside the " + std::to_string(ts.columns) + " x " + std::to_string(ts.rows) + " grid");
        if (isProps) {
            setTileProps(line, ts, tileProps, x, y, w, h, o);
            continue;
        }
        for (int j = 0; j < h; j++)
            for (int i = 0; i < paintW; i++) {
                size_t k = size_t(x + i + (y + j) * ts.columns);
                if (used[k]) line.fail("the region overlaps another one at tile " + std::to_string(x + i) + "," + std::to_string(y + j));
                used[k] = true;
            }
        Rect r{x * TILE, y * TILE, w * TILE, h * TILE};
        Json opts = Json::object();
        if (isBorder) {
            const std::string &in = o.positional[0], &out = o.positional[1];
            for (auto* g : {&in, &out})
                if (!groundColours.count(*g)) line.fail("border of '" + *g + "', which is no ground defined above");
            if ((o.named.count("rim") || o.named.count("ragged")) && !mode.empty()) line.fail("a rim or a ragged edge is for a plain border");
            int rim = o.named.count("rim") ? toColour(line, o.named["rim"]) : -1;
            border(canvas, mode, r, groundColours[in], rim, o.named.count("ragged") && o.named["ragged"] == "1");
            flatRegions.push_back(r);
            opts.set("borderIn", in);
            opts.set("borderOut", out);
            if (!mode.empty()) opts.set("borderMode", mode);
            sets.push(makeSet("border", x, y, w, h, std::move(opts)));
            continue;
        }
        if (ts.names.count(name)) line.fail("a second region named '" + name + "'");
        ts.names[name] = x + y * ts.columns;
        int colour = toColour(line, option(line, o, "colour"));
        if (what == "ground") {
            groundColours[name] = colour;
            paintStyle(line, canvas, o.named.count("style") ? o.named["style"] : "speckle", r, colour, 0);
            flatRegions.push_back(r);
            opts.set("name", name);
            if (o.named.count("priority")) opts.set("priority", toInt(line, o.named["priority"]));
            sets.push(makeSet("ground", x, y, w, h, std::move(opts)));
            // A ground whose tiles are a group of its name as well: the textured ground of the 3D
            // levels (soilRepeat 0) shows the picture named after the tile's group.
            if (o.named.count("group")) {
                Json g = Json::object();
                g.set("name", name);
                sets.push(makeSet("group", x, y, w, h, std::move(g)));
            }
        } else if (what == "group" || what == "object" || what == "tile") {
            std::string style = option(line, o, "style");
            if (anim) {
                for (int f = 0; f < w; f++) paintStyle(line, canvas, style, {r.x + f * w * TILE, r.y, r.w, r.h}, colour, f);
            } else {
                paintStyle(line, canvas, style, r, colour, 0);
            }
            flatRegions.push_back({r.x, r.y, paintW * TILE, r.h});  // a shade painted below stays a shade
            if (what != "tile") {
                opts.set("name", name);
                if (o.named.count("value")) opts.set("value", parseJson(o.named["value"], line.where()));
                sets.push(makeSet(what.c_str(), x, y, w, h, std::move(opts)));
            }
            // An object's shadow: a group over the object and a group NAME_shade of its width and
            // one row, painted as a shadow, where the level build finds the object's shadow tiles.
            if (what == "object" && o.named.count("shade")) {
                std::string at = o.named["shade"];
                size_t comma = at.find(',');
                if (comma == std::string::npos) line.fail("shade=X,Y");
                int sx = toInt(line, at.substr(0, comma)), sy = toInt(line, at.substr(comma + 1));
                if (sx < 0 || sy < 0 || sx + w > ts.columns || sy >= ts.rows) line.fail("the shade lies outside the grid");
                for (int i = 0; i < w; i++) {
                    size_t k = size_t(sx + i + sy * ts.columns);
                    if (used[k]) line.fail("the shade overlaps another region");
                    used[k] = true;
                }
                shade(canvas, {sx * TILE, sy * TILE, w * TILE, TILE});
                Json g = Json::object();
                g.set("name", name);
                sets.push(makeSet("group", x, y, w, h, std::move(g)));
                Json gs = Json::object();
                gs.set("name", name + "_shade");
                sets.push(makeSet("group", sx, sy, w, 1, std::move(gs)));
            }
        } else {
            line.fail("unknown line '" + what + "'");
        }
        setTileProps(line, ts, tileProps, x, y, w, h, o);
    }
    if (ts.image.empty() || ts.columns == 0) throw std::runtime_error(file.string() + ":0: no image or grid");
    if (ts.soilSize) {
        std::string folder = ts.image.substr(0, ts.image.rfind('.'));
        for (auto& [name, colour] : groundColours) {
            Tileset::Soil soil{folder + "/" + name + ".jpg", std::vector<uint32_t>(size_t(ts.soilSize * ts.soilSize))};
            Canvas c{ts.soilSize, soil.pixels};
            speckle(c, {0, 0, ts.soilSize, ts.soilSize}, colour);
            ts.soils.push_back(std::move(soil));
        }
    }
    if (!ts.flatImage.empty()) {
        ts.flatPixels = ts.pixels;
        Canvas c{ts.columns * TILE, ts.flatPixels};
        for (auto& r : flatRegions) flatten(c, r);
    }
    ts.props = Json::object();
    ts.props.set("stride", ts.columns);
    ts.props.set("sets", std::move(sets));
    Json list = Json::array();
    for (auto& p : tileProps) list.push(std::move(p));
    ts.props.set("props", std::move(list));
    return ts;
}

void writePicture(const std::filesystem::path& file, int width, int height, const std::vector<uint32_t>& pixels) {
    std::filesystem::create_directories(file.parent_path());
    if (file.extension() == ".jpg") {
        std::vector<uint8_t> rgb;
        for (uint32_t p : pixels) rgb.push_back(uint8_t(p >> 16)), rgb.push_back(uint8_t(p >> 8)), rgb.push_back(uint8_t(p));
        tjhandle tj = tjInitCompress();
        unsigned char* buf = nullptr;
        unsigned long size = 0;
        bool ok = tjCompress2(tj, rgb.data(), width, width * 3, height, TJPF_RGB, &buf, &size, TJSAMP_444, 95, 0) == 0;
        std::string error = ok ? "" : tjGetErrorStr2(tj);
        std::string bytes = ok ? std::string(reinterpret_cast<const char*>(buf), size) : "";
        tjFree(buf);
        tjDestroy(tj);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!ok || !(out << bytes)) throw std::runtime_error(file.string() + ":0: can't write: " + error);
        return;
    }
    auto px = hxd::Pixels::alloc(width, height, hxd::PixelFormat::RGBA);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) px->setPixel(x, y, int32_t(pixels[size_t(y) * size_t(width) + size_t(x)]));
    h3d::impl::FrameCapture::writePng(*px, file.string());
}

std::vector<uint32_t> paintCollideIcons(const std::vector<std::string>& kinds, int& width, int& height) {
    using namespace tiles_impl;
    TILE = 16;
    width = 8 * TILE;
    height = int((kinds.size() + 7) / 8) * TILE;
    std::vector<uint32_t> px(size_t(width) * size_t(height), 0);
    Canvas c{width, px};
    for (size_t k = 0; k < kinds.size(); k++) {
        const std::string& kind = kinds[k];
        int ox = int(k % 8) * TILE, oy = int(k / 8) * TILE;
        // A colour per kind, from its name, so neighbouring icons differ.
        uint32_t hash = 5381;
        for (char ch : kind) hash = hash * 33 + uint8_t(ch);
        int rgb = int(0x404040 + (hash & 0x7F7F7F));
        for (int y = 0; y < TILE; y++)
            for (int x = 0; x < TILE; x++) {
                double fx = (x + 0.5) / TILE, fy = (y + 0.5) / TILE;
                bool solid;
                if (kind == "No") solid = false;
                else if (kind == "Full") solid = true;
                else if (kind == "Bottom") solid = fy > 0.75;
                else if (kind == "Top") solid = fy < 0.25;
                else if (kind == "Left") solid = fx < 0.25;
                else if (kind == "Right") solid = fx > 0.75;
                else if (kind == "BottomLeft") solid = fx < fy;
                else if (kind == "BottomRight") solid = fx + fy > 1;
                else if (kind == "TopLeft") solid = fx + fy < 1;
                else if (kind == "TopRight") solid = fy < fx;
                else if (kind == "CornerBL") solid = fx < 0.25 || fy > 0.75;
                else if (kind == "CornerBR") solid = fx > 0.75 || fy > 0.75;
                else if (kind == "CornerTL") solid = fx < 0.25 || fy < 0.25;
                else if (kind == "CornerTR") solid = fx > 0.75 || fy < 0.25;
                else if (kind == "HalfBottom") solid = fy > 0.5;
                else if (kind == "HalfTop") solid = fy < 0.5;
                else if (kind == "HalfLeft") solid = fx < 0.5;
                else if (kind == "HalfRight") solid = fx > 0.5;
                else if (kind == "Horizontal") solid = fy > 0.3 && fy < 0.7;
                else if (kind == "Vertical") solid = fx > 0.3 && fx < 0.7;
                else if (kind == "Small") solid = fx >= 0.2 && fx < 0.8 && fy >= 0.3 && fy < 0.9;
                else if (kind == "SmallBL") solid = fx < 0.5 && fy > 0.5;
                else if (kind == "SmallBR") solid = fx > 0.5 && fy > 0.5;
                else if (kind == "SmallTL") solid = fx < 0.5 && fy < 0.5;
                else if (kind == "SmallTR") solid = fx > 0.5 && fy < 0.5;
                else solid = (x + y) % 4 < 2;  // kinds that block some entities only: hatched
                if (solid) c.put(ox + x, oy + y, 0xC0000000u | uint32_t(rgb));
                else if (x == 0 || y == 0 || x == TILE - 1 || y == TILE - 1) c.put(ox + x, oy + y, 0x60FFFFFFu);
            }
    }
    return px;
}

}  // namespace samplegen::data
