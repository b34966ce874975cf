/*
 * Draws many small tiled elements with one draw call by writing them into a single vertex buffer.
 * The elements form a linked list in drawing order, where next owns and prev and batch are plain
 * pointers. Each frame sync updates the elements if hasUpdate is set, then rewrites the vertices
 * and uploads them, and draw only submits the buffer. Every element's tile therefore has to lie in
 * the texture of the batch's own tile, the one bound for the call.
 */
#include "h2d/SpriteBatch.h"

#include <cmath>

#include "h2d/RenderContext.h"
#include "h2d/col/Bounds.h"
#include "h3d/Buffer.h"
#include "h3d/Engine.h"
#include "h3d/Indexes.h"
#include "h3d/impl/MemoryManager.h"
#include "h3d/mat/Texture.h"
#include "rt/Reflect.h"

namespace h2d {

void BatchElement::construct(rt::Ref<Tile> tile) {
    x = y = 0;
    scaleX = scaleY = 1;
    rotation = 0;
    r = g = b = a = 1;
    t = std::move(tile);
    visible = true;
}

// batch is null once the element is out of a list, so a repeated call does nothing.
void BatchElement::remove() {
    if (batch) batch->remove(this);
}

void BasicElement::construct(rt::Ref<Tile> tile) {
    Super::construct(std::move(tile));
    // A friction of 1 means no slowing down, and update then skips the power computation.
    friction = 1;
}

// Gravity changes the speed before the speed moves the element: from rest, with gravity 100 and et
// 0.1, vy becomes 10 and y grows by 1. Returning true keeps the element in the batch.
bool BasicElement::update(double et) {
    vy += gravity * et;
    x += vx * et;
    y += vy * et;
    if (friction != 1) {
        // Friction is the factor per sixtieth of a second, which makes the slowdown independent of
        // the frame rate: 0.9 gives 0.9 after 1/60 s and 0.81 after 1/30 s.
        double p = std::pow(friction, et * 60);
        vx *= p;
        vy *= p;
    }
    return true;
}

void SpriteBatch::construct(rt::Ref<Tile> t, const rt::Ref<Sprite>& parent) {
    Super::construct(parent);
    tile = std::move(t);
}

SpriteBatch::~SpriteBatch() {
    // Unlink iteratively: a long chain of owning links must not free itself recursively.
    rt::Ref<BatchElement> e = std::move(first);
    while (e) {
        // An element still referenced elsewhere lives on with no batch, so its remove stays
        // harmless after the batch is gone.
        e->batch = nullptr;
        e->prev = nullptr;
        rt::Ref<BatchElement> n = std::move(e->next);
        e = std::move(n);
    }
}

// Links e at the end, or at the head when before is set, where it is drawn first and so lies
// underneath. The element must not be in a list already, since its links are overwritten.
rt::Ref<BatchElement> SpriteBatch::add(rt::Ref<BatchElement> e, bool before) {
    e->batch = this;
    if (!first) {
        first = e;
        last = e.get();
        e->prev = nullptr;
        e->next = nullptr;
    } else if (before) {
        e->prev = nullptr;
        e->next = first;
        first->prev = e.get();
        first = e;
    } else {
        e->prev = last;
        e->next = nullptr;
        last->next = e;
        last = e.get();
    }
    return e;
}

rt::Ref<BatchElement> SpriteBatch::alloc(rt::Ref<Tile> t) { return add(rt::create<BatchElement>(std::move(t))); }

// Ignores an element of another batch or of none. The extra reference matters because relinking
// can drop the last owner while e is still in use. For a sole element both neighbours are null,
// which empties first and last.
void SpriteBatch::remove(BatchElement* e) {
    if (e->batch != this) return;
    rt::Ref<BatchElement> keep(e);
    BatchElement* p = e->prev;
    rt::Ref<BatchElement> n = e->next;  // the element keeps its own next
    if (p)
        p->next = n;
    else
        first = n;
    if (n)
        n->prev = p;
    else
        last = p;
    e->prev = nullptr;
    e->batch = nullptr;
}

// Goes through remove so that each element loses its batch pointer, and frees the chain one link
// at a time.
void SpriteBatch::clear() {
    while (first) remove(first.get());
}

void SpriteBatch::sync(RenderContext& ctx) {
    Super::sync(ctx);
    if (hasUpdate) {
        rt::Ref<BatchElement> e = first;
        while (e) {
            // The next element is taken before update runs, since the current one may leave the
            // list during the call. A false result removes it.
            rt::Ref<BatchElement> n = e->next;
            if (!e->update(ctx.elapsedTime)) remove(e.get());
            e = n;
        }
    }
    // Comes after the updates so that the buffer holds this frame's positions.
    flush();
}

// Writes four vertices of eight floats for each visible element: position, texture coordinates and
// colour. Hidden elements take no space.
void SpriteBatch::fillVertices() {
    size_t pos = 0;
    for (BatchElement* e = first.get(); e; e = e->next.get()) {
        if (!e->visible) continue;
        // Grows by doubling and never shrinks: 0, 32, 64, 128. The write pointer is taken
        // afterwards because resizing can move the data.
        if (tmpBuf.size() < pos + 32) tmpBuf.resize(std::max(tmpBuf.size() * 2, pos + 32));
        float* v = tmpBuf.data() + pos;
        const Tile& t = *e->t;
        const float r = float(e->r), g = float(e->g), b = float(e->b), a = float(e->a);
        const float u = float(t.u), vv = float(t.v), u2 = float(t.u2), v2 = float(t.v2);
        float px[4], py[4];
        // Scales and then rotates around the element's position, with the tile's offset setting
        // the pivot: a 16 x 16 tile with dx and dy at -8 turns around its centre.
        if (hasRotationScale) {
            double ca = std::cos(e->rotation), sa = std::sin(e->rotation);
            const double cx[4] = {double(t.dx), double(t.dx + t.width), double(t.dx), double(t.dx + t.width)};
            const double cy[4] = {double(t.dy), double(t.dy), double(t.dy + t.height), double(t.dy + t.height)};
            for (int i = 0; i < 4; i++) {
                double x = cx[i] * e->scaleX, y = cy[i] * e->scaleY;
                px[i] = float(e->x + x * ca - y * sa);
                py[i] = float(e->y + x * sa + y * ca);
            }
        } else {
            // The right and bottom edges reach 0.1 further, so neighbours leave no seam.
            double sx = e->x + t.dx, sy = e->y + t.dy;
            px[0] = px[2] = float(sx);
            px[1] = px[3] = float(sx + t.width + 0.1);
            py[0] = py[1] = float(sy);
            py[2] = py[3] = float(sy + t.height + 0.1);
        }
        // The corners run top left, top right, bottom left, bottom right, in the same order as px
        // and py.
        const float us[4] = {u, u2, u, u2}, vs[4] = {vv, vv, v2, v2};
        for (int i = 0; i < 4; i++) {
            float* q = v + i * 8;
            q[0] = px[i], q[1] = py[i], q[2] = us[i], q[3] = vs[i];
            q[4] = r, q[5] = g, q[6] = b, q[7] = a;
        }
        pos += 32;
    }
    // Three visible elements fill 96 floats, which makes 12 vertices.
    bufferVertices = int(pos / 8);
}

// Reuses the buffer while it is large enough and otherwise replaces it. With an empty list only
// the count is reset, which is enough for drawWith to skip the batch.
void SpriteBatch::flush() {
    if (!first) {
        bufferVertices = 0;
        return;
    }
    fillVertices();
    if (buffer && !buffer->isDisposed()) {
        if (buffer->vertices >= bufferVertices) {
            // The count is passed because tmpBuf may hold older data past the vertices just
            // written.
            if (bufferVertices > 0) buffer->uploadVector(tmpBuf, 0, bufferVertices);
            return;
        }
        buffer->dispose();
        buffer = nullptr;
    }
    // Without a current engine no buffer is made and drawWith does nothing; a later flush tries
    // again.
    if (bufferVertices > 0 && h3d::Engine::CURRENT)
        buffer = h3d::Buffer::ofSubFloats(tmpBuf, 8, bufferVertices,
                                          {h3d::BufferFlag::Dynamic, h3d::BufferFlag::Quads, h3d::BufferFlag::RawFormat});
}

void SpriteBatch::draw(RenderContext& ctx) { drawWith(ctx, *this); }

// Draws this batch's vertices with obj as the drawable handed to the context, so another object
// can present them.
void SpriteBatch::drawWith(RenderContext& ctx, Drawable& obj) {
    if (!first || !buffer || buffer->isDisposed() || bufferVertices == 0) return;
    if (!ctx.beginDrawObject(obj, tile ? tile->getTexture() : nullptr)) return;
    // Two triangles for every four vertices, so the triangle count is half the vertex count: 12
    // vertices give 6.
    ctx.engine->renderBuffer(buffer.get(), ctx.engine->mem->quadIndexes.get(), 2, 0, bufferVertices / 2);
}

// Releases the buffer when the batch leaves the scene. The elements stay, so the next flush can
// build it again.
void SpriteBatch::onRemove() {
    Super::onRemove();
    if (buffer) buffer->dispose();
    buffer = nullptr;
}

// The base call comes first because it overwrites out; the elements then extend the children's
// box.
void SpriteBatch::getBoundsRec(Sprite* relativeTo, col::Bounds& out, bool forSize) {
    Super::getBoundsRec(relativeTo, out, forSize);
    for (BatchElement* e = first.get(); e; e = e->next.get()) {
        const Tile& t = *e->t;
        // Repeats the corner computation of fillVertices, so the two have to change together for
        // the bounds to match the drawing.
        if (hasRotationScale) {
            double ca = std::cos(e->rotation), sa = std::sin(e->rotation);
            const double cx[4] = {double(t.dx), double(t.dx + t.width), double(t.dx), double(t.dx + t.width)};
            const double cy[4] = {double(t.dy), double(t.dy), double(t.dy + t.height), double(t.dy + t.height)};
            for (int i = 0; i < 4; i++) {
                double x = cx[i] * e->scaleX, y = cy[i] * e->scaleY;
                // A point is a rectangle of no size: add it through the transform as a corner.
                double px = e->x + x * ca - y * sa, py = e->y + x * sa + y * ca;
                col::Bounds p;
                p.construct();
                // addBounds ignores a rectangle without a size, hence the tiny width and height.
                addBounds(relativeTo, p, px, py, 1e-9, 1e-9);
                out.addPoint(p.xMin, p.yMin);
            }
        } else {
            addBounds(relativeTo, out, e->x + t.dx, e->y + t.dy, t.width, t.height);
        }
    }
}

}  // namespace h2d

// Registers position, visibility and remove; scale, rotation and colour are not among the names.
QV_REFLECT(h2d::BatchElement, "h2d.BatchElement") {
    using E = h2d::BatchElement;
    b.constructor<rt::Ref<h2d::Tile>>();
    b.field("x", &E::x);
    b.field("y", &E::y);
    b.field("visible", &E::visible);
    b.method("remove", &E::remove);
}
QV_REFLECT(h2d::BasicElement, "h2d.BasicElement") {
    using E = h2d::BasicElement;
    b.constructor<rt::Ref<h2d::Tile>>();
    b.field("vx", &E::vx);
    b.field("vy", &E::vy);
    b.field("friction", &E::friction);
    b.field("gravity", &E::gravity);
}
// Registers the two switches that choose the rotated path and the per-frame updates, along with
// alloc for adding elements.
QV_REFLECT(h2d::SpriteBatch, "h2d.SpriteBatch") {
    using S = h2d::SpriteBatch;
    b.constructor<rt::Ref<h2d::Tile>, rt::Ref<h2d::Sprite>>();
    b.field("hasRotationScale", &S::hasRotationScale);
    b.field("hasUpdate", &S::hasUpdate);
    b.method("alloc", &S::alloc);
}
