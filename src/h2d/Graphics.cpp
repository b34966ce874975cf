/*
 * Collects the points of one shape at a time, turns them into triangles and draws these from GPU
 * buffers. With a fill on, vertices are stored as points arrive, while flush adds the fill's
 * indexes and the whole outline. So pindex, the number of the next shape's first vertex, must
 * agree with what the current part holds, and style changes flush before they take effect. The CPU
 * arrays stay after the upload, so that disposed buffers can be built again, until clear drops
 * them.
 */
#include "h2d/Graphics.h"

#include <cmath>
#include <limits>

#include "h2d/RenderContext.h"
#include "h3d/Buffer.h"
#include "h3d/Engine.h"
#include "h3d/Indexes.h"
#include "h3d/mat/Texture.h"
#include "hxd/earcut/Earcut.h"
#include "rt/Reflect.h"

namespace h2d {

GraphicsContent::~GraphicsContent() = default;

void GraphicsContent::clear() {
    // Must run before the parts are dropped, because it reaches their GPU buffers through them.
    dispose();
    tmp.clear();
    index.clear();
    buffers.clear();
}

void GraphicsContent::add(double x, double y, double u, double v, double r, double g, double b, double a) {
    // Eight floats make one vertex: position, texture coordinates, colour. The stride of 8 passed
    // in alloc and the limit in next depend on this layout.
    const float f[8] = {float(x), float(y), float(u), float(v), float(r), float(g), float(b), float(a)};
    tmp.insert(tmp.end(), f, f + 8);
}

bool GraphicsContent::next() {
    // 262144 floats are 32768 vertices of 8 floats. Indexes count from the start of their part, so
    // a caller that gets true must restart its vertex number at 0, as flush does.
    if (tmp.size() < 262144) return false;
    buffers.push_back(Part{std::move(tmp), std::move(index), nullptr, nullptr});
    // A moved-from vector has unspecified content; clearing makes the new part start empty.
    tmp.clear();
    index.clear();
    // These buffers belong to the vertices just moved away. The saved part starts without buffers
    // and gets its own in alloc.
    if (buffer) buffer->dispose();
    if (indexes) indexes->dispose();
    buffer = nullptr;
    indexes = nullptr;
    return true;
}

void GraphicsContent::alloc(h3d::Engine&) {
    // The current part is uploaded afresh whenever it has indexes; the saved parts below only when
    // a buffer is absent or disposed.
    if (!index.empty()) {
        buffer = h3d::Buffer::ofFloats(tmp, 8, {h3d::BufferFlag::RawFormat});
        indexes = h3d::Indexes::alloc(index);
    }
    for (auto& p : buffers) {
        if (!p.vbuf || p.vbuf->isDisposed()) p.vbuf = h3d::Buffer::ofFloats(p.buf, 8, {h3d::BufferFlag::RawFormat});
        if (!p.ibuf || p.ibuf->isDisposed()) p.ibuf = h3d::Indexes::alloc(p.idx);
    }
}

void GraphicsContent::render(h3d::Engine& engine) {
    // Saved parts are drawn even when the current one is empty (a split after the last shape
    // must not make the whole graphic vanish).
    if (index.empty() && buffers.empty()) return;
    bool missing = !index.empty() && (!buffer || buffer->isDisposed());
    for (auto& p : buffers) missing = missing || !p.vbuf || p.vbuf->isDisposed() || !p.ibuf || p.ibuf->isDisposed();
    if (missing) alloc(engine);
    // Saved parts hold the earlier shapes, so drawing them first keeps later shapes on top.
    for (auto& p : buffers) engine.renderIndexed(p.vbuf.get(), p.ibuf.get());
    if (!index.empty()) engine.renderIndexed(buffer.get(), indexes.get());
}

// Frees only the GPU side. The arrays stay, so the next render uploads them again.
void GraphicsContent::dispose() {
    for (auto& p : buffers) {
        if (p.vbuf) p.vbuf->dispose();
        if (p.ibuf) p.ibuf->dispose();
        p.vbuf = nullptr;
        p.ibuf = nullptr;
    }
    if (buffer) buffer->dispose();
    if (indexes) indexes->dispose();
    buffer = nullptr;
    indexes = nullptr;
}

void Graphics::construct(const rt::Ref<Sprite>& parent) {
    bevel = 0.25;
    // The identity transform for texture coordinates: addPoint then gives u = x and v = y.
    ma = 1, mb = 0, mc = 0, md = 1, mx = 0, my = 0;
    Super::construct(parent);
    content = rt::create<GraphicsContent>();
    // Without an engine the tile stays null; draw then passes no texture and getBoundsRec adds
    // nothing of its own.
    if (h3d::Engine::CURRENT) tile = Tile::fromColor(0xFFFFFF);
    clear();
}

// Points not yet flushed are dropped too. The line style is switched off, but the fill switch and
// colours keep their values.
void Graphics::clear() {
    content->clear();
    tmpPoints.clear();
    pindex = 0;
    lineSize = 0;
    constexpr double inf = std::numeric_limits<double>::infinity();
    // An inverted, infinite box lets the first point set all four limits.
    xMin = yMin = inf;
    xMax = yMax = -inf;
}

void Graphics::beginFill(int color, double alpha) {
    // The points gathered so far belong to the old style. Turning the fill on before they are
    // flushed would make flushFill index vertices that were never stored.
    flush();
    curR = ((color >> 16) & 0xFF) / 255.0;
    curG = ((color >> 8) & 0xFF) / 255.0;
    curB = (color & 0xFF) / 255.0;
    curA = alpha;
    doFill = true;
}

void Graphics::endFill() {
    // Must come before the switch: the pending points already have fill vertices, which still need
    // their indexes and must be counted in pindex.
    flush();
    doFill = false;
}

void Graphics::lineStyle(double size, int color, double alpha) {
    flush();
    lineSize = size;
    lineR = ((color >> 16) & 0xFF) / 255.0;
    lineG = ((color >> 8) & 0xFF) / 255.0;
    lineB = (color & 0xFF) / 255.0;
    lineA = alpha;
}

// The bounds follow the points themselves, so the width of an outline is not part of them. The
// stored fill vertex has the fill colour, while the remembered point carries the line colour for
// flushLine.
void Graphics::addVertex(double x, double y, double r, double g, double b, double a, double u, double v) {
    if (x < xMin) xMin = x;
    if (y < yMin) yMin = y;
    if (x > xMax) xMax = x;
    if (y > yMax) yMax = y;
    if (doFill) content->add(x, y, u, v, r, g, b, a);
    tmpPoints.push_back(GPoint{x, y, lineR, lineG, lineB, lineA});
}

void Graphics::addPoint(double x, double y) {
    addVertex(x, y, curR, curG, curB, curA, x * ma + y * mc + mx, x * mb + y * md + my);
}

void Graphics::drawRect(double x, double y, double w, double h) {
    flush();
    addPoint(x, y);
    addPoint(x + w, y);
    addPoint(x + w, y + h);
    addPoint(x, y + h);
    // Repeating the first corner closes the outline, so that flushLine joins the last edge to the
    // first; flushFill leaves the repeated point out.
    addPoint(x, y);
    flush();
}

void Graphics::drawCircle(double cx, double cy, double radius, int nsegments) {
    flush();
    // One segment for about four units of circumference: radius 10 gives 15.7, rounded up to 16.
    // At least 3 segments are used, also for radius 0.
    if (nsegments == 0) nsegments = int(std::ceil(std::abs(radius * 3.14 * 2 * 0.25)));
    if (nsegments < 3) nsegments = 3;
    double step = 2 * M_PI / nsegments;
    // Runs one step past the last segment, back to the starting point; the fill drops that point
    // by its tolerance.
    for (int k = 0; k <= nsegments; k++) {
        double a = k * step;
        addPoint(cx + std::cos(a) * radius, cy + std::sin(a) * radius);
    }
    flush();
}

// The fill goes first so that the outline lies over it. For a filled, outlined rectangle in an
// empty part, the fill takes vertices 0 to 4 and pindex becomes 5; the outline adds two for each
// of four corners, 5 to 12, and leaves pindex at 13. Either step may close the part, after which
// numbering restarts at 0.
void Graphics::flush() {
    if (tmpPoints.empty()) return;
    if (doFill) {
        flushFill(pindex);
        pindex += int(tmpPoints.size());
        if (content->next()) pindex = 0;
    }
    if (lineSize > 0) {
        flushLine(pindex);
        if (content->next()) pindex = 0;
    }
    tmpPoints.clear();
}

// Checks that the cross product has the same sign at each corner, wrapping round at the end. The
// square (0,0), (10,0), (10,10), (0,10) gives 100 each time. Three points in a line give 0, which
// counts as not positive, so a positive polygon with such a run is reported as not convex and
// takes the slower path.
bool Graphics::isConvex(const std::vector<GPoint>& points) {
    const size_t n = points.size();
    bool first = true, sign = false;
    for (size_t i = 0; i < n; i++) {
        const GPoint& p1 = points[i];
        const GPoint& p2 = points[(i + 1) % n];
        const GPoint& p3 = points[(i + 2) % n];
        bool s = (p2.x - p1.x) * (p3.y - p1.y) - (p2.y - p1.y) * (p3.x - p1.x) > 0;
        if (first) {
            sign = s;
            first = false;
        } else if (s != sign) {
            return false;
        }
    }
    return true;
}

void Graphics::flushFill(int start) {
    std::vector<GPoint> pts = tmpPoints;
    if (pts.size() <= 2) return;
    const GPoint& a = pts.front();
    const GPoint& b = pts.back();
    // Only the copy loses the closing point. Its vertex is already stored, which is why flush
    // advances pindex by the full point count.
    if (std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9) pts.pop_back();
    const int n = int(pts.size());
    if (n <= 2) return;
    if (isConvex(pts)) {
        // A fan around the first point: four corners give the triangles 0,1,2 and 0,2,3, offset by
        // start.
        for (int i = 1; i < n - 1; i++) {
            content->addIndex(start);
            content->addIndex(start + i);
            content->addIndex(start + i + 1);
        }
    } else {
        static hxd::earcut::Earcut* earcut = new hxd::earcut::Earcut();  // shared for the run
        for (int k : earcut->triangulate(pts)) content->addIndex(start + k);
    }
}

// Builds a strip along the points: vertices are made at each join, and each segment links them to
// those of the next join. It advances pindex while start stays at the first join, which the last
// segment of a closed line links back to.
void Graphics::flushLine(int start) {
    std::vector<GPoint> pts = tmpPoints;
    const int n = int(pts.size());
    if (n == 0) return;
    GPoint p = pts[0];
    GPoint prev = pts[size_t(n) - 1];
    const bool closed = p.x == prev.x && p.y == prev.y;
    int count, last;
    if (closed) {
        if (n == 1) {
            count = 1;
            last = 0;
            prev = p;
            return;  // a single point has no direction to join
        }
        count = n - 1;
        last = n - 2;
        prev = pts[size_t(n) - 2];
    } else {
        count = n;
        last = n - 1;
        if (n < 2) return;
        const GPoint& e1 = pts[size_t(n) - 1];
        const GPoint& e0 = pts[size_t(n) - 2];
        // An open line is extended straight on at both ends, so that its end joins are square.
        // From (0,0) to (10,0), the helper points are (20,0) and (-10,0); they get no vertices
        // themselves.
        pts.push_back(GPoint{2 * e1.x - e0.x, 2 * e1.y - e0.y, 0, 0, 0, 0});
        prev = GPoint{2 * pts[0].x - pts[1].x, 2 * pts[0].y - pts[1].y, 0, 0, 0, 0};
    }
    const double half = lineSize / 2;
    for (int i = 0; i < count; i++) {
        const GPoint& next = pts[size_t(i + 1) % pts.size()];
        // The normals of the incoming and outgoing segment; scaled to length 1 and added, they
        // give the direction of the mitre.
        double n1x = prev.y - p.y, n1y = p.x - prev.x;
        double r1 = 1 / std::sqrt(n1x * n1x + n1y * n1y);
        double n2x = p.y - next.y, n2y = next.x - p.x;
        double r2 = 1 / std::sqrt(n2x * n2x + n2y * n2y);
        double nx = n1x * r1 + n2x * r2, ny = n1y * r1 + n2y * r2;
        double nl = std::sqrt(nx * nx + ny * ny);
        nx /= nl, ny /= nl;
        // The cosine of half the turning angle, by which the half width is divided to reach the
        // mitre corner. With width 2 and a right angle at (10,0), coming from (0,0) and going to
        // (10,10), it is 0.707, and the corners are (9,1) and (11,-1).
        double size = nx * n1x * r1 + ny * n1y * r1;
        // Limits the mitre to ten half widths, since the cosine nears 0 when the line turns back
        // on itself.
        if (size < 0.1) size = 0.1;
        double mx_ = nx * half / size, my_ = ny * half / size;
        // With the default bevel of 0.25, this applies from a turn of about 151 degrees.
        const bool bevelled = size <= bevel;
        // The next join's first two vertices follow the two or three made here. Those first two
        // must end the incoming segment, whichever kind of join it is.
        int pnext = i == last ? start : pindex + (bevelled ? 3 : 2);
        if (!bevelled) {
            content->add(p.x + mx_, p.y + my_, 0, 0, p.r, p.g, p.b, p.a);
            content->add(p.x - mx_, p.y - my_, 0, 0, p.r, p.g, p.b, p.a);
            // The last point of an open line has no segment after it, so only its two vertices are
            // added.
            if (!(!closed && i >= count - 1)) {
                content->addIndex(pindex);
                content->addIndex(pindex + 1);
                content->addIndex(pnext);
                content->addIndex(pindex + 1);
                content->addIndex(pnext);
                content->addIndex(pnext + 1);
            }
            pindex += 2;
        } else {
            // Scales the perpendicular of the mitre so that its ends lie exactly half a width from
            // the incoming segment's centre line, on the edge of the strip.
            double k = half / (r1 * (n1y * mx_ - n1x * my_));
            double tx = -my_ * k, ty = mx_ * k;
            // The mitre vector points to the inside of the turn here. The inner side keeps its
            // single mitre corner, the outer side gets two, and the last triangle fills the wedge
            // between them.
            if ((next.x - p.x) * mx_ + (next.y - p.y) * my_ > 0) {
                content->add(p.x + mx_, p.y + my_, 0, 0, p.r, p.g, p.b, p.a);
                content->add(p.x - tx, p.y - ty, 0, 0, p.r, p.g, p.b, p.a);
                content->add(p.x + tx, p.y + ty, 0, 0, p.r, p.g, p.b, p.a);
                const int tri[9] = {pindex, pnext, pindex + 2, pindex + 2, pnext, pnext + 1, pindex, pindex + 1, pindex + 2};
                for (int t : tri) content->addIndex(t);
            } else {
                // The mirrored case: the inner corner is on the minus side, so it comes second to
                // keep the plus, minus order the incoming segment expects.
                content->add(p.x + tx, p.y + ty, 0, 0, p.r, p.g, p.b, p.a);
                content->add(p.x - mx_, p.y - my_, 0, 0, p.r, p.g, p.b, p.a);
                content->add(p.x - tx, p.y - ty, 0, 0, p.r, p.g, p.b, p.a);
                const int tri[9] = {pindex + 1, pnext, pindex + 2, pindex + 1, pnext, pnext + 1, pindex, pindex + 1, pindex + 2};
                for (int t : tri) content->addIndex(t);
            }
            pindex += 3;
        }
        prev = p;
        p = next;
    }
}

void Graphics::sync(RenderContext& ctx) {
    Super::sync(ctx);
    // Takes in a shape that was not ended by a style change, before the upload below. Points added
    // afterwards start a new shape.
    flush();
    if (ctx.engine && !content->index.empty() && (!content->buffer || content->buffer->isDisposed()))
        content->alloc(*ctx.engine);
}

void Graphics::draw(RenderContext& ctx) {
    if (!ctx.beginDrawObject(*this, tile ? tile->getTexture() : nullptr)) return;
    content->render(*ctx.engine);
}

void Graphics::onRemove() {
    Super::onRemove();
    // The shapes are lost with the removal and must be drawn again if the node is added back.
    clear();
}

void Graphics::getBoundsRec(Sprite* relativeTo, col::Bounds& out, bool forSize) {
    Super::getBoundsRec(relativeTo, out, forSize);
    if (tile) addBounds(relativeTo, out, xMin, yMin, xMax - xMin, yMax - yMin);
}

}  // namespace h2d

QV_REFLECT(h2d::GraphicsContent, "h2d._Graphics.GraphicsContent") {}

QV_REFLECT(h2d::Graphics, "h2d.Graphics") {
    using G = h2d::Graphics;
    b.constructor<rt::Ref<h2d::Sprite>>();
    b.field("bevel", &G::bevel);
    b.method("clear", &G::clear);
    b.method("beginFill", &G::beginFill);
    b.method("endFill", &G::endFill);
    b.method("lineStyle", &G::lineStyle);
    b.method("drawRect", &G::drawRect);
    b.method("drawCircle", &G::drawCircle);
}
