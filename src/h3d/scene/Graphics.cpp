/*
 * Turns pen commands into vertices of one growing primitive, in one of two ways. With is3D off,
 * lineTo writes four vertices per segment at once and the line shader gives them width; with it
 * on, points gather in tmpPoints until a flush, when flushLine builds them into a ribbon. Box uses
 * the same commands to outline a bounds and redraws after a change.
 */
#include "h3d/scene/Graphics.h"

#include <cmath>

#include "h3d/col/Bounds.h"
#include "h3d/mat/Data.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/prim/BigPrimitive.h"
#include "h3d/shader/LineShader.h"
#include "h3d/shader/VertexColorAlpha.h"
#include "rt/Reflect.h"

namespace h3d::scene {

void Graphics::construct(const rt::Ref<Object>& parent) {
    // Twelve floats per vertex: position 3, normal or segment direction 3, uv 2, colour 4. The
    // pushes in lineTo and flushLine must keep this order.
    bprim = rt::create<prim::BigPrimitive>(12);
    bprim->isStatic = false;
    Super::construct(bprim, nullptr, parent);
    mat::Pass* pass = material->mainPass();
    lineShader = rt::create<shader::LineShader>(1.5, 1.0);
    lineShader->setPriority(-100);
    pass->addShader(lineShader);
    auto vc = rt::create<shader::VertexColorAlpha>();
    vc->setPriority(-100);
    pass->addShader(vc);
    pass->set_culling(mat::Face::None);
}

void Graphics::lineStyle(double size, int color, double alpha) {
    // Points gathered so far must be built with the old width, which flushLine reads from
    // lineSize.
    flush();
    if (size > 0 && size != lineSize) {
        lineSize = size;
        if (!is3D) lineShader->width = size;
    }
    setColor(color, alpha);
}

// 0xFF8000 gives 1, about 0.502 and 0. It applies to points added from now on, so one ribbon can
// change colour along its length.
void Graphics::setColor(int color, double alpha) {
    uint32_t c = uint32_t(color);
    curR = ((c >> 16) & 255) / 255.0;
    curG = ((c >> 8) & 255) / 255.0;
    curB = (c & 255) / 255.0;
    curA = alpha;
}

void Graphics::moveTo(double x, double y, double z) {
    if (is3D) {
        flush();
        lineTo(x, y, z);
        return;
    }
    curX = x, curY = y, curZ = z;
}

void Graphics::lineTo(double x, double y, double z) {
    if (is3D) {
        tmpPoints.push_back({x, y, z, curR, curG, curB, curA});
        return;
    }
    // The four vertices share the start point and carry the segment as a direction; the uv pair
    // tells the corners apart.
    const double dx = x - curX, dy = y - curY, dz = z - curZ;
    bprim->begin(4, 6);
    bprim->bounds->addPoint(curX, curY, curZ);
    bprim->bounds->addPoint(x, y, z);
    static const double uvs[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (const auto& uv : uvs) {
        for (double v : {curX, curY, curZ, dx, dy, dz, uv[0], uv[1], curR, curG, curB, curA}) bprim->pushVertexValue(v);
    }
    for (int i : {0, 1, 2, 2, 3, 1}) bprim->pushIndex(i);
    curX = x, curY = y, curZ = z;
}

void Graphics::flush() {
    if (!is3D || tmpPoints.empty()) return;
    flushLine();
    tmpPoints.clear();
}

void Graphics::flushLine() {
    std::vector<GPoint>& pts = tmpPoints;
    const size_t n = pts.size();
    // Copies, since the push_back below may move the vector's storage; second is taken after it
    // for the same reason.
    const GPoint first = pts[0], last = pts[n - 1];
    const bool closed = first.x == last.x && first.y == last.y && first.z == last.z;
    size_t count;
    GPoint prev;
    if (closed) {
        // The repeated end point is dropped: a square given as five points makes four vertex
        // pairs, the first preceded by the fourth point.
        count = n == 1 ? 1 : n - 1;
        prev = n == 1 ? first : pts[n - 2];
    } else {
        // Both ends continue straight: one extension point after the end, one before the start.
        count = n;
        const GPoint& before = pts[n - 2];
        // Points (0,0) and (2,0) give (4,0) here and (-2,0) for prev.
        pts.push_back({2 * last.x - before.x, 2 * last.y - before.y, 2 * last.z - before.z, 0, 0, 0, 0});
        const GPoint& second = pts[1];
        prev = {2 * first.x - second.x, 2 * first.y - second.y, 2 * first.z - second.z, 0, 0, 0, 0};
    }
    for (size_t i = 0; i < count; i++) {
        const double t = double(i % 2);  // 0 at the first point, then 1, 0, 1...
        const GPoint p = pts[i];
        const GPoint& next = pts[(i + 1) % pts.size()];
        double n1x = prev.y - p.y, n1y = p.x - prev.x;
        double r1 = 1 / std::sqrt(n1x * n1x + n1y * n1y);
        double n2x = p.y - next.y, n2y = next.x - p.x;
        double r2 = 1 / std::sqrt(n2x * n2x + n2y * n2y);
        double nx = n1x * r1 + n2x * r2, ny = n1y * r1 + n2y * r2;
        double nl = 1 / std::sqrt(nx * nx + ny * ny);
        nx *= nl, ny *= nl;
        // Dividing by the cosine of half the turn keeps the band's width through a corner. Going
        // (0,0), (1,0), (1,1) at size 1, the unit normals (0,1) and (-1,0) make half 0.707 and the
        // offset (-0.5, 0.5).
        double half = lineSize * 0.5 / (nx * n1x * r1 + ny * n1y * r1);
        double mx = nx * half, my = ny * half;
        const bool openEnd = !closed && i == count - 1;
        bprim->begin(2, openEnd ? 0 : 6);
        for (double v : {p.x + mx, p.y + my, p.z, 0.0, 0.0, 1.0, 0.0, t, p.r, p.g, p.b, p.a}) bprim->pushVertexValue(v);
        for (double v : {p.x - mx, p.y - my, p.z, 0.0, 0.0, 1.0, 1.0, t, p.r, p.g, p.b, p.a}) bprim->pushVertexValue(v);
        if (!openEnd) {
            // Indexes count from this begin's first vertex: 2 is the next pair, while -6 at i = 3
            // closes a four-point loop onto its first pair.
            int k = closed && i == count - 1 ? -2 * int(i) : 2;
            for (int idx : {0, 1, k, k, 1, k + 1}) bprim->pushIndex(idx);
        }
        prev = p;
    }
}

void Graphics::clear() {
    // Empties tmpPoints too, so that pending points do not appear after the clear.
    flush();
    bprim->clear();
}

void Graphics::sync(SceneContext& ctx) {
    Super::sync(ctx);
    flush();
    bprim->flush();
}

void Graphics::draw(SceneContext& ctx) {
    // Lines added since sync still make this frame.
    flush();
    bprim->flush();
    Super::draw(ctx);
}

void Graphics::onRemove() {
    Super::onRemove();
    bprim->clear();
}

void Box::construct(int c, const rt::Ref<col::Bounds>& b, bool depth, const rt::Ref<Object>& parent) {
    // Inverted extents that no real box matches, so the first sync draws.
    prevXMin = prevYMin = prevZMin = 1e9;
    prevXMax = prevYMax = prevZMax = -1e9;
    Super::construct(parent);
    color = c;
    bounds = b;
    if (!depth) material->mainPass()->depth(true, mat::Compare::Always);
}

hxd::IRef<col::Collider> Box::getLocalCollider() { return nullptr; }

void Box::sync(SceneContext& ctx) {
    double x0 = -0.5, y0 = -0.5, z0 = -0.5, x1 = 0.5, y1 = 0.5, z1 = 0.5;
    if (bounds) {
        x0 = bounds->xMin, y0 = bounds->yMin, z0 = bounds->zMin;
        x1 = bounds->xMax, y1 = bounds->yMax, z1 = bounds->zMax;
    }
    // Values are compared, not the reference, so bounds edited in place are noticed.
    if (x0 == prevXMin && y0 == prevYMin && z0 == prevZMin && x1 == prevXMax && y1 == prevYMax && z1 == prevZMax) return;
    prevXMin = x0, prevYMin = y0, prevZMin = z0;
    prevXMax = x1, prevYMax = y1, prevZMax = z1;
    clear();
    lineStyle(1, color);
    moveTo(x0, y0, z0);
    // Four bottom edges, one upright and four top edges in a single stroke; the three other
    // uprights follow, twelve edges in all.
    const double loop[9][3] = {{x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1},
                               {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}};
    for (const auto& p : loop) lineTo(p[0], p[1], p[2]);
    const double uprights[3][2] = {{x1, y0}, {x0, y1}, {x1, y1}};
    for (const auto& u : uprights) {
        moveTo(u[0], u[1], z0);
        lineTo(u[0], u[1], z1);
    }
    Super::sync(ctx);
}

}  // namespace h3d::scene

QV_REFLECT(h3d::scene::Graphics, "h3d.scene.Graphics") {
    using G = h3d::scene::Graphics;
    b.constructor<rt::Ref<h3d::scene::Object>>();
    b.method("lineStyle", &G::lineStyle);
    b.method("setColor", &G::setColor);
    b.method("moveTo", &G::moveTo);
    b.method("lineTo", &G::lineTo);
    b.method("clear", &G::clear);
}

QV_REFLECT(h3d::scene::Box, "h3d.scene.Box") {
    using B = h3d::scene::Box;
    b.constructor<int, rt::Ref<h3d::col::Bounds>, bool, rt::Ref<h3d::scene::Object>>();
    b.field("color", &B::color);
    b.field("bounds", &B::bounds);
}
