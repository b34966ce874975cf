/*
 * Collects quads as plain floats, uploads them to a GPU buffer and draws all or a range of them in
 * one call. add and addPoint append to tmp and widen the extents; sync, or doRender at the latest,
 * turns tmp into the buffer through alloc. tmp outlives the upload, so a lost or disposed buffer
 * can be made again from it. The group adds a default colour, a range counted in quads and the
 * tile whose texture is bound, while the content counts in triangles.
 */
#include "h2d/TileGroup.h"

#include <algorithm>
#include <limits>

#include "h2d/RenderContext.h"
#include "h3d/Buffer.h"
#include "h3d/Engine.h"
#include "h3d/Indexes.h"
#include "h3d/impl/MemoryManager.h"
#include "h3d/mat/Texture.h"
#include "rt/Reflect.h"

namespace h2d {

void TileLayerContent::construct() { clear(); }

void TileLayerContent::clear() {
    tmp.clear();
    if (buffer) buffer->dispose();
    buffer = nullptr;
    // Reversed infinities let the first quad or point set the extents whole, whatever its
    // position.
    constexpr double inf = std::numeric_limits<double>::infinity();
    xMin = yMin = inf;
    xMax = yMax = -inf;
}

int TileLayerContent::triCount() const {
    // Four vertices make two triangles, hence half. Once a buffer exists its own count is used, so
    // floats appended to tmp later count after the next upload.
    if (buffer) return buffer->totalVertices() / 2;
    // A quad is 4 vertices of 8 floats, so 32 floats are 2 triangles.
    return int(tmp.size() / 16);
}

void TileLayerContent::add(int x, int y, double r, double g, double b, double a, const Tile& t) {
    // A 16 by 16 tile with pivot -8, -8 added at (100, 50) covers 92 to 108 and 42 to 58.
    const float X = float(x + t.dx), Y = float(y + t.dy), W = float(t.width), H = float(t.height);
    const float fr = float(r), fg = float(g), fb = float(b), fa = float(a);
    const float u = float(t.u), v = float(t.v), u2 = float(t.u2), v2 = float(t.v2);
    // Corners run top left, top right, bottom left, bottom right; both triangles of the quad
    // depend on this order.
    const float q[32] = {X,     Y,     u,  v,  fr, fg, fb, fa, X + W, Y,     u2, v,  fr, fg, fb, fa,
                         X,     Y + H, u,  v2, fr, fg, fb, fa, X + W, Y + H, u2, v2, fr, fg, fb, fa};
    tmp.insert(tmp.end(), q, q + 32);
    xMin = std::min(xMin, double(x + t.dx));
    yMin = std::min(yMin, double(y + t.dy));
    xMax = std::max(xMax, double(x + t.dx + t.width));
    yMax = std::max(yMax, double(y + t.dy + t.height));
}

void TileLayerContent::addPoint(double x, double y, int color) {
    // Unsigned, so that shifting by 24 brings in no sign bits: 0x80FF0000 gives red 1 and alpha
    // 128 / 255.
    uint32_t c = uint32_t(color);
    const float v[8] = {float(x), float(y), 0, 0, float(((c >> 16) & 0xFF) / 255.0), float(((c >> 8) & 0xFF) / 255.0),
                        float((c & 0xFF) / 255.0), float((c >> 24) / 255.0)};
    tmp.insert(tmp.end(), v, v + 8);
    xMin = std::min(xMin, x);
    yMin = std::min(yMin, y);
    xMax = std::max(xMax, x);
    yMax = std::max(yMax, y);
}

void TileLayerContent::alloc(h3d::Engine&) {
    if (tmp.empty()) return;
    buffer = h3d::Buffer::ofFloats(tmp, 8, {h3d::BufferFlag::Quads, h3d::BufferFlag::RawFormat});
}

void TileLayerContent::doRender(h3d::Engine& engine, int minTri, int count) {
    if (!buffer || buffer->isDisposed()) alloc(engine);
    // Still null when there was nothing to upload.
    if (!buffer) return;
    engine.renderBuffer(buffer.get(), engine.mem->quadIndexes.get(), 2, minTri, count);
}

void TileLayerContent::dispose() {
    // Frees the GPU side alone; tmp and the extents stay for a later upload.
    if (buffer) buffer->dispose();
    buffer = nullptr;
}

void TileGroup::construct(rt::Ref<Tile> t, const rt::Ref<Sprite>& parent) {
    Super::construct(parent);
    tile = std::move(t);
    rangeMin = rangeMax = -1;
    curColor = rt::create<h3d::Vector>(1, 1, 1, 1);
    content = rt::create<TileLayerContent>();
}

void TileGroup::setDefaultColor(int rgb, double alpha) {
    // Applies to quads added from now on, since add writes the colour into the vertices.
    curColor->set(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

void TileGroup::add(int x, int y, const Tile& t) {
    content->add(x, y, curColor->x, curColor->y, curColor->z, curColor->w, t);
}

void TileGroup::addColor(int x, int y, double r, double g, double b, double a, const Tile& t) {
    content->add(x, y, r, g, b, a, t);
}

void TileGroup::clear() { content->clear(); }

void TileGroup::sync(RenderContext& ctx) {
    Super::sync(ctx);
    // Uploads ahead of drawing; without an engine it is left to a later pass.
    if ((!content->buffer || content->buffer->isDisposed()) && ctx.engine) content->alloc(*ctx.engine);
}

void TileGroup::draw(RenderContext& ctx) { drawWith(ctx, *this); }

void TileGroup::drawWith(RenderContext& ctx, Drawable& obj) {
    int n = content->triCount();
    if (n == 0) return;
    if (!ctx.beginDrawObject(obj, tile ? tile->getTexture() : nullptr)) return;
    // Quads become triangles, with rangeMax exclusive: of 10 quads, range 2 to 5 gives triangles 4
    // to 10, which is quads 2, 3 and 4. A negative rangeMin starts at the first quad, and a
    // rangeMax of 0 or less runs to the end.
    int min = rangeMin < 0 ? 0 : rangeMin * 2;
    int max = (0 < rangeMax && rangeMax < 2 * n) ? rangeMax * 2 : n;
    if (max > n) max = n;  // a range past the end draws what there is
    if (max <= min || !ctx.engine) return;
    content->doRender(*ctx.engine, min, max - min);
}

void TileGroup::onRemove() {
    // The buffer goes with the removal; a group that is added again uploads anew in sync.
    content->dispose();
    Super::onRemove();
}

void TileGroup::getBoundsRec(Sprite* relativeTo, col::Bounds& out, bool forSize) {
    Super::getBoundsRec(relativeTo, out, forSize);
    addBounds(relativeTo, out, content->xMin, content->yMin, content->xMax - content->xMin, content->yMax - content->yMin);
}

}  // namespace h2d

QV_REFLECT(h2d::TileLayerContent, "h2d._TileGroup.TileLayerContent") {
    b.method("clear", &h2d::TileLayerContent::clear);
    b.method("triCount", &h2d::TileLayerContent::triCount);
}

QV_REFLECT(h2d::TileGroup, "h2d.TileGroup") {
    using T = h2d::TileGroup;
    b.constructor<rt::Ref<h2d::Tile>, rt::Ref<h2d::Sprite>>();
    b.field("tile", &T::tile);
    b.field("rangeMin", &T::rangeMin);
    b.field("rangeMax", &T::rangeMax);
    b.method("setDefaultColor", &T::setDefaultColor);
    b.method("clear", &T::clear);
}
