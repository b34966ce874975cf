// The cell walk of a ground layer: wall pieces for every height step under a higher neighbour
// (straight sides, curved or diagonal inner corners), the crests of special-height cells and the
// outer-corner pieces of slope cells, each copied into the chunk's merged primitives, with the
// collision kinds and height overrides they bring. The generator is re-seeded per cell, and every
// piece draws once in a fixed order, so variants do not depend on the neighbours' pieces.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "cdb/Parser.h"
#include "h3d/col/Bounds.h"
#include "h3d/prim/BigPrimitive.h"
#include "map/Chunk.h"
#include "map/ZLevel3dBuild.h"

namespace map {

namespace zlevel3d_walls {
namespace {

// Placement corner and the piece's left and up cells by quarter turns.
const int CORNER[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
// For q = 1 the piece's left is the cell above on the map, (0, -1), and its up is the cell to the
// right, (1, 0). These tables and CORNER must turn the same way, or a wall asks the wrong
// neighbours whether its top is reached.
const int LEFT[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
const int UP[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

// What became of a piece. Skipped placed nothing, Middle is a step with more wall above it,
// Unmatched is a water step without a top, and Full closes with its ground part. Callers raise the
// walking height only on Full and tag straight sides on anything but Skipped.
enum class Outcome { Skipped, Middle, Unmatched, Full };

bool is(const rt::String& a, const char* b) { return !a.isNull() && a == rt::String(b); }

}  // namespace
}  // namespace zlevel3d_walls

// The state of one cell during the walk. h is the height its walls start from, peak the highest of
// its four side neighbours, and code the slope code: height in the bits from 4 up, corner number
// plus one in the low three, 0 for no slope.
struct ZLevel3d::Walk {
    ZLevel3d& level;
    Build& b;
    int32_t X = 0, Y = 0, i = 0;
    int32_t h = 0, peak = 0;
    bool isWaterTile = false, special = false;
    int32_t code = 0;
    rt::Ref<Chunk> chunk;

    // Low height of the cell at an offset from this one. When besideCell names no cell, the plain
    // row-major index goes to lowAt instead.
    int32_t low(int dx, int dy) const {
        int32_t x = X + dx, y = Y + dy;
        int64_t n = level.besideCell(Y, x, y);
        return level.lowAt(n >= 0 ? n : int64_t(x) + int64_t(y) * level.width);
    }

    // Copies the packed range [s, e) of the asset into p at the piece's origin.
    void add(h3d::prim::BigPrimitive& p, const Asset& a, int32_t s, int32_t e, int q, double z, double du, double dv) {
        // Both ends pack a vertex count in the low 16 bits and a triangle count in the high 16.
        // From s = 0x00020004 to e = 0x0006000A the difference is 0x00040006, so 6 vertices and 4
        // triangles are copied, starting after 4 and 2. Each half of e must be at least that half
        // of s, or the subtraction borrows across.
        if (!a.buf || e == s) return;
        // Chunk primitives hold positions relative to the chunk's own origin. The corner offset
        // brings the piece back over its cell after the turn about its origin.
        double ox = X + CORNER_X(q) - chunk->x, oy = Y + CORNER_Y(q) - chunk->y;
        p.addSub(*a.buf, a.idx, s & 0xFFFF, s >> 16, (e - s) & 0xFFFF, (e - s) >> 16, ox, oy, z, q * std::numbers::pi / 2, 1,
                 ASTRIDE, du, dv);
        // Counts copied ranges, not walls: a piece split between two primitives adds 2.
        b.pieces++;
    }
    static int CORNER_X(int q) { return zlevel3d_walls::CORNER[q][0]; }
    static int CORNER_Y(int q) { return zlevel3d_walls::CORNER[q][1]; }
    void whole(h3d::prim::BigPrimitive& p, const Asset& a, int q, double z) {
        // Packs the asset's full size as the end of the range, so an asset must stay under 65536
        // vertices and 32768 triangles to fit.
        add(p, a, 0, int32_t(a.buf ? a.buf->size() / ASTRIDE : 0) | int32_t((a.idx.size() / 3) << 16), q, z, 0, 0);
    }
    void groundPart(const Asset& a, int q, double z) {
        // The ground part goes to sprim with the same turn and height as its wall. The bounds grow
        // even when the asset has none.
        if (a.ground) whole(*chunk->sprim, *a.ground, q, z);
        grow(q, z);
    }
    void grow(int q, double z) {
        (void)q;
        // Bounds take level coordinates, unlike the chunk-relative vertices, and cover one step of
        // 2 above z.
        chunk->bounds->addPoint(X, Y, z);
        chunk->bounds->addPoint(X + 1, Y + 1, z + 2);
    }

    // The wall emission: bottom step of a water tile, middle or top steps, single step. A
    // `middle` given forces the middle test's answer (slope pieces).
    zlevel3d_walls::Outcome emit(const Asset& a, int q, int32_t at, int32_t hh, int32_t pk, bool waterStep, h3d::prim::BigPrimitive& T,
                                 double u, std::optional<bool> middle = std::nullopt) {
        using zlevel3d_walls::Outcome;
        const BigTextureElement* ce = b.cliffElement.get();
        // The shift is given in fractions of the cliff element, so it is scaled by the element's
        // size in the big texture. Without an element nothing shifts.
        double U = ce ? u * ce->su : 0, V = ce ? u * ce->sv : 0;
        // parts holds two packed ends that cut the asset into [0, p0) and [p0, p1). With no parts
        // both ranges are empty, and the wall itself shows only where the whole asset is copied.
        int32_t p0 = a.parts.empty() ? 0 : a.parts[0], p1 = a.parts.size() < 2 ? 0 : a.parts[1];
        h3d::prim::BigPrimitive& ip = *chunk->iprim;
        grow(q, at);
        // The lowest step of a water tile is handled before the general rules, so a forced
        // `middle` has no say here.
        if (at == hh && waterStep) {
            // A left or up neighbour whose low height is one step up ends the wall here, as does a
            // peak only one step up. Then the second range goes to T with the ground; otherwise
            // both ranges go to the inner primitive.
            bool matched = low(LEFT_X(q), LEFT_Y(q)) == hh + 2 || low(UP_X(q), UP_Y(q)) == hh + 2;
            add(ip, a, 0, p0, q, hh, 0, V);
            if (matched || pk - 2 == hh) {
                add(T, a, p0, p1, q, hh, 0, 0);
                groundPart(a, q, hh);
                return Outcome::Full;
            }
            add(ip, a, p0, p1, q, hh, U, V);
            return Outcome::Unmatched;
        }
        // Walls of two steps or more are cut into parts. With hh = 0 and pk = 6 the steps are 4, 2
        // and 0: 4 is the top, while 2 and 0 are middles unless the left or up neighbour lies at 4
        // or 2 respectively.
        if (pk != hh + 2) {
            bool mid = middle ? *middle
                              : low(LEFT_X(q), LEFT_Y(q)) != at + 2 && at != pk - 2 && low(UP_X(q), UP_Y(q)) != at + 2;
            if (mid) {
                // A middle step above the bottom lies wholly in the inner primitive. At the bottom
                // the first range goes to T, unshifted.
                if (at != hh) {
                    add(ip, a, 0, p1, q, at, U, V);
                } else {
                    add(ip, a, p0, p1, q, hh, U, V);
                    add(T, a, 0, p0, q, hh, 0, 0);
                }
                return Outcome::Middle;
            }
            // A top step shows its second range in T. Its first range joins the inner primitive
            // when more wall lies below, and T when this is also the bottom.
            add(T, a, p0, p1, q, at, 0, 0);
            if (at != hh)
                add(ip, a, 0, p0, q, at, U, V);
            else
                add(T, a, 0, p0, q, at, 0, 0);
            groundPart(a, q, at);
            return Outcome::Full;
        }
        // A wall of a single step is copied uncut, including anything the asset holds past p1.
        whole(T, a, q, at);
        groundPart(a, q, at);
        return Outcome::Full;
    }
    static int LEFT_X(int q) { return zlevel3d_walls::LEFT[q][0]; }
    static int LEFT_Y(int q) { return zlevel3d_walls::LEFT[q][1]; }
    static int UP_X(int q) { return zlevel3d_walls::UP[q][0]; }
    static int UP_Y(int q) { return zlevel3d_walls::UP[q][1]; }

    // The set, target and shift of a piece at step `at`; false when there is no set to use.
    bool choose(int32_t at, const Build::Set*& set, h3d::prim::BigPrimitive*& T, double& u) {
        if (special) {
            // Special cells use set 0 for their bottom step and set 1 above it. In the capital a
            // bottom step at height 3 or more takes set 1 too, so h = 4 starts with set 1 and h =
            // 2 with set 0.
            size_t lv = (at == h && !(b.isCapital && at >= 3)) ? 0 : 1;
            if (lv >= b.specialSets.size()) return false;
            set = &b.specialSets[lv];
            T = lv < b.specialInner.size() && b.specialInner[lv] ? chunk->iprim.get() : chunk->cprim.get();
            u = 0;
            return true;
        }
        // Steps below -4 take the deep set: -6 does, -4 does not.
        set = at < -4 ? &b.deep() : &b.cliffSets;
        T = chunk->cprim.get();
        u = b.cliffUvShift;
        return true;
    }

    void tag(CollideKind k) {
        // The first tag wins. The walk goes from the highest step down, so the topmost piece
        // decides.
        if (level.collideTag->at(i) == CollideKind::No) level.collideTag->set(i, k);
    }
    void override(int32_t v) {
        // -100 marks a height not overridden yet, so here too the first and highest piece is kept.
        if (size_t(i) < b.heightOverride.size() && b.heightOverride[size_t(i)] == -100) b.heightOverride[size_t(i)] = v;
    }

    // One wall piece of kind (0 straight, 2 curve, 3 diagonal).
    zlevel3d_walls::Outcome piece(int kind, int q, int32_t at) {
        using zlevel3d_walls::Outcome;
        const Build::Set* set = nullptr;
        h3d::prim::BigPrimitive* T = nullptr;
        double u = 0;
        if (!choose(at, set, T, u)) return Outcome::Skipped;
        // The conditional yields a temporary list, which the reference keeps alive to the end of
        // the method. A kind the set lacks counts as an empty list.
        const auto& list = size_t(kind) < set->size() ? (*set)[size_t(kind)] : std::vector<rt::Ref<Asset>>();
        // The draw comes before the checks that may drop the piece, so a dropped piece still
        // advances the generator and the later pieces of the cell keep their variants.
        int32_t index = b.draw(int32_t(list.size()));
        // Steps below the slope's top height are left to the outer-corner loop at the end of
        // cellWalk.
        if (code && at < (code >> 4)) return Outcome::Skipped;
        // A kind without variants places nothing and tags nothing.
        if (list.empty() || !list[size_t(index)]) return Outcome::Skipped;
        return emit(*list[size_t(index)], q, at, h, peak, isWaterTile, *T, u);
    }
};

void ZLevel3d::cellWalk(Build& b, LayerData& l, TileInfos& t) {
    using namespace zlevel3d_walls;
    // Reads outside the layer count as empty cells.
    auto value = [&](int64_t i) { return i >= 0 && uint64_t(i) < l.data.size() ? l.data[size_t(i)] : 0; };
    auto soilOf = [&](int v) {
        // A layer value is the tile number plus one, with 0 for no tile.
        const TileProps* p = v >= 1 ? t.propsOf(v - 1) : nullptr;
        return p ? p->soilRepeat : 0;
    };
    for (int32_t Y = height - 1; Y >= 0; Y--)
        for (int32_t X = 0; X < width; X++) {
            int32_t i = X + Y * width;
            int v = value(i);
            if (!v) continue;
            b.rand->init(i ^ 0xCAFFE);
            Walk w{*this, b, X, Y, i, 0, 0, false, false, 0, nullptr};
            w.code = size_t(i) < b.slopeCodes.size() ? b.slopeCodes[size_t(i)] : 0;
            // A slope cell walks from its low height; its other height, from heights, is the foot
            // of the outer-corner pieces.
            w.h = w.code ? lowHeights[size_t(i)] : heights[size_t(i)];
            // Slope cells are left out here because they look for water in their neighbours
            // instead.
            w.isWaterTile = soilOf(v) == 5 && !w.code;
            w.special = b.special(i);
            w.chunk = getChunk(X, Y);
            auto hAt = [&](int32_t x, int32_t y) {
                int64_t n = besideCell(Y, x, y);
                // A missing neighbour counts as level with this cell, so the map's edge raises no
                // wall.
                return n >= 0 ? heights[size_t(n)] : w.h;
            };
            // Diagonal neighbours do not count: they only choose between curved and diagonal
            // corners.
            w.peak = std::max({hAt(X, Y - 1), hAt(X - 1, Y), hAt(X + 1, Y), hAt(X, Y + 1)});
            rt::String decoded = size_t(i) < decodedCollide.size() ? cdb::member(decodedCollide[size_t(i)], "id").asString() : rt::String();
            // A peak of h gives no step at all. The crest part below needs at to land exactly on
            // h, which takes an even difference: h = 0 with peak 4 visits 2 and 0.
            for (int32_t at = w.peak - 2; at >= w.h; at -= 2) {
                int m = 0;
                // One bit per higher neighbour, row by row: 1, 2, 4 above, 8 and 16 beside, 32,
                // 64, 128 below.
                const int nb[8][3] = {{-1, -1, 1}, {0, -1, 2}, {1, -1, 4}, {-1, 0, 8}, {1, 0, 16}, {-1, 1, 32}, {0, 1, 64}, {1, 1, 128}};
                for (auto& n : nb)
                    if (int64_t c = besideCell(Y, X + n[0], Y + n[1]); c >= 0 && heights[size_t(c)] > at) m |= n[2];
                // The pieces clear bits of m as they use them, while the crests still need the
                // whole mask.
                const int full = m;
                auto side = [&](int bit, int q, CollideKind k) {
                    if (!(m & bit)) return;
                    // A used side is cleared, so the four calls after the corners pass over it.
                    m &= ~bit;
                    if (w.piece(0, q, at) != Outcome::Skipped) w.tag(k);
                };
                // A ladder's two sides are taken first, as straight pieces with the first claim on
                // the tag. Its cell skips the corner step altogether.
                if (is(decoded, "VLadder")) {
                    side(0x02, 0, CollideKind::Top);
                    side(0x40, 2, CollideKind::Bottom);
                } else if (is(decoded, "Ladder")) {
                    side(0x08, 3, CollideKind::Left);
                    side(0x10, 1, CollideKind::Right);
                } else {
                    struct Corner {
                        int sides, q, curve;
                        CollideKind tag;
                        int na[2], nb2[2];
                    };
                    // Each corner needs two adjoining sides and turns curved when both diagonals
                    // at the far ends of those sides are higher too. With m = 0x2E, the first row
                    // takes 0x0A and finds 0x24 left, so it is a curve.
                    const Corner corners[4] = {{0x0A, 0, 0x20 | 0x04, CollideKind::BottomRight, {-1, 0}, {0, -1}},
                                               {0x12, 1, 0x01 | 0x80, CollideKind::BottomLeft, {1, 0}, {0, -1}},
                                               {0x48, 3, 0x01 | 0x80, CollideKind::TopRight, {-1, 0}, {0, 1}},
                                               {0x50, 2, 0x20 | 0x04, CollideKind::TopLeft, {1, 0}, {0, 1}}};
                    for (auto& c : corners) {
                        if ((m & c.sides) != c.sides) continue;
                        // The sides are used up, so three higher sides give one corner and one
                        // straight piece: 0x1A becomes the up-left corner and a right wall.
                        m &= ~c.sides;
                        bool curve = (m & c.curve) == c.curve;
                        // In the capital, two special cells on the corner's sides force the curve.
                        if (!curve && b.isCapital && b.special(X + c.na[0] + (Y + c.na[1]) * int64_t(width)) &&
                            b.special(X + c.nb2[0] + (Y + c.nb2[1]) * int64_t(width)))
                            curve = true;
                        Outcome o = w.piece(curve ? 2 : 3, c.q, at);
                        // A diagonal that reaches its top can be stood on, so the cell takes the
                        // height of the step's upper edge. Curves set neither height nor tag here.
                        if (!curve && o == Outcome::Full) {
                            w.override(at + 2);
                            w.tag(c.tag);
                        }
                    }
                }
                side(0x40, 2, CollideKind::Bottom);
                side(0x08, 3, CollideKind::Left);
                side(0x10, 1, CollideKind::Right);
                side(0x02, 0, CollideKind::Top);
                if (at == w.h && w.special && !is(decoded, "Bridge")) {
                    // Crest pieces from the crenel set, at the lowest higher side neighbour.
                    const int sides[4][3] = {{0, -1, 0x02}, {-1, 0, 0x08}, {1, 0, 0x10}, {0, 1, 0x40}};
                    // The crest sits on the lowest of the higher sides. With 2 above and 4 to the
                    // left, c is 2 and the left side drops out of k; the diagonal bits stay for
                    // the curve test.
                    int32_t c = INT32_MAX;
                    for (auto& s : sides)
                        if (full & s[2]) c = std::min(c, hAt(X + s[0], Y + s[1]));
                    if (c != INT32_MAX) {
                        int k = full;
                        for (auto& s : sides)
                            if ((k & s[2]) && hAt(X + s[0], Y + s[1]) != c) k &= ~s[2];
                        size_t lv = (c == w.h && !(b.isCapital && c >= 3)) ? 0 : 2;
                        auto crest = [&](int kind, int q) -> Outcome {
                            if (lv >= b.specialSets.size()) return Outcome::Skipped;
                            const auto& list = size_t(kind) < b.specialSets[lv].size() ? b.specialSets[lv][size_t(kind)] : std::vector<rt::Ref<Asset>>();
                            int32_t index = b.draw(int32_t(list.size()));
                            if (w.code && (w.code >> 4) > c) return Outcome::Skipped;
                            if (list.empty() || !list[size_t(index)]) return Outcome::Skipped;
                            const Asset& a = *list[size_t(index)];
                            h3d::prim::BigPrimitive& T = lv < b.specialInner.size() && b.specialInner[lv] ? *w.chunk->iprim : *w.chunk->cprim;
                            int32_t p0 = a.parts.empty() ? 0 : a.parts[0], p1 = a.parts.size() < 2 ? 0 : a.parts[1];
                            if (c == w.h + 2) {
                                w.whole(T, a, q, c);
                                w.groundPart(a, q, c);
                                return Outcome::Full;
                            }
                            // The same middle test as in emit, one level higher: it looks for a
                            // left or up neighbour at c + 2.
                            if (w.low(Walk::LEFT_X(q), Walk::LEFT_Y(q)) != c + 2 && w.low(Walk::UP_X(q), Walk::UP_Y(q)) != c + 2) {
                                w.add(*w.chunk->iprim, a, 0, p1, q, c, 0, 0);
                                return Outcome::Middle;
                            }
                            w.add(T, a, p0, p1, q, c, 0, 0);
                            w.add(*w.chunk->iprim, a, 0, p0, q, c, 0, 0);
                            w.groundPart(a, q, c);
                            return Outcome::Full;
                        };
                        auto setKind = [&](int dx, int dy, CollideKind kk) {
                            // This c is a cell index and hides the crest height. The kind is
                            // overwritten without asking, so a neighbour walked earlier loses its
                            // own tag, and one walked later finds its tag taken.
                            if (int64_t c = besideCell(Y, X + dx, Y + dy); c >= 0) collideTag->set(int32_t(c), kk);
                        };
                        struct Crest {
                            int sides, q, curve;
                            CollideKind tag;
                            int n1[2];
                            CollideKind k1;
                            int n2[2];
                            CollideKind k2;
                            int n3[2];
                            CollideKind k3;
                        };
                        const Crest crests[4] = {
                            {0x0A, 0, 0x24, CollideKind::BottomRight, {-1, 0}, CollideKind::HalfRight, {0, -1}, CollideKind::HalfBottom, {-1, -1}, CollideKind::SmallBR},
                            {0x12, 1, 0x81, CollideKind::BottomLeft, {1, 0}, CollideKind::HalfLeft, {0, -1}, CollideKind::HalfBottom, {1, -1}, CollideKind::SmallBL},
                            {0x48, 3, 0x81, CollideKind::TopRight, {-1, 0}, CollideKind::HalfRight, {0, 1}, CollideKind::HalfTop, {-1, 1}, CollideKind::SmallTR},
                            {0x50, 2, 0x24, CollideKind::TopLeft, {1, 0}, CollideKind::HalfLeft, {0, 1}, CollideKind::HalfTop, {1, 1}, CollideKind::SmallTL}};
                        for (auto& cr : crests) {
                            if ((k & cr.sides) != cr.sides) continue;
                            k &= ~cr.sides;
                            // A curved crest marks the three neighbours around the corner, two
                            // halves and a small one, where a diagonal marks this cell itself.
                            if ((k & cr.curve) == cr.curve) {
                                setKind(cr.n1[0], cr.n1[1], cr.k1);
                                setKind(cr.n2[0], cr.n2[1], cr.k2);
                                setKind(cr.n3[0], cr.n3[1], cr.k3);
                                crest(2, cr.q);
                            } else {
                                collideTag->set(i, cr.tag);
                                if (crest(3, cr.q) == Outcome::Full) {
                                    w.override(c + 2);
                                    w.tag(cr.tag);
                                }
                            }
                        }
                        const struct {
                            int bit, q, dx, dy;
                            CollideKind nk, own;
                        } crestSides[4] = {{0x40, 2, 0, 1, CollideKind::HalfTop, CollideKind::Bottom},
                                           {0x08, 3, -1, 0, CollideKind::HalfRight, CollideKind::Left},
                                           {0x10, 1, 1, 0, CollideKind::HalfLeft, CollideKind::Right},
                                           {0x02, 0, 0, -1, CollideKind::HalfBottom, CollideKind::Top}};
                        for (auto& s : crestSides) {
                            if (!(k & s.bit)) continue;
                            // The neighbour gets its half kind even when the crest piece is then
                            // skipped.
                            setKind(s.dx, s.dy, s.nk);
                            if (crest(0, s.q) != Outcome::Skipped) w.tag(s.own);
                        }
                    }
                }
            }
            // Outer-corner pieces of a slope cell.
            if (w.code) {
                int32_t bb = heights[size_t(i)], S = w.code >> 4;
                // The low three bits hold d + 1. Bit 0 of d points left instead of right and bit 1
                // up instead of down: code 0x43 gives S = 4 and d = 2, the right and upper
                // neighbours.
                int d = (w.code & 7) - 1;
                int32_t hx = X + ((d & 1) ? -1 : 1), vy = Y + ((d & 2) ? -1 : 1);
                auto waterAtCell = [&](int32_t x, int32_t y) {
                    int64_t n = besideCell(Y, x, y);
                    return n >= 0 && soilOf(value(n)) == 5 && heights[size_t(n)] == bb;
                };
                bool waterFlag = waterAtCell(hx, Y) || waterAtCell(X, vy);
                // Turns the corner number into quarter turns: 0, 1, 2, 3 become 0, 1, 3, 2.
                int q = d ^ (d >> 1);
                for (int32_t s = S - 2; s >= bb; s -= 2) {
                    const Build::Set* set = nullptr;
                    h3d::prim::BigPrimitive* T = nullptr;
                    double u = 0;
                    int32_t saveH = w.h;
                    // choose compares the step with h to find the bottom, and for these pieces the
                    // bottom is bb. The old value returns before any exit from the loop body.
                    w.h = bb;
                    bool ok = w.choose(s, set, T, u);
                    w.h = saveH;
                    if (!ok) continue;
                    const auto& list = set->size() > 1 ? (*set)[1] : std::vector<rt::Ref<Asset>>();
                    int32_t index = b.draw(int32_t(list.size()));
                    if (list.empty() || !list[size_t(index)]) continue;
                    // The middle test is forced: just the top step, S - 2, closes with ground,
                    // whatever the neighbours' heights. From S = 4 and bb = 0 the steps are 2,
                    // full, then 0, middle.
                    Outcome o = w.emit(*list[size_t(index)], q, s, bb, S, waterFlag, *T, u, s != S - 2);
                    if (o == Outcome::Full) {
                        w.override(s + 2);
                        const CollideKind corner[4] = {CollideKind::CornerBR, CollideKind::CornerBL, CollideKind::CornerTR, CollideKind::CornerTL};
                        w.tag(corner[d & 3]);
                    }
                }
            }
        }
}

}  // namespace map
