/*
 * Builds and maintains the 2D scene tree, and turns each node's local transform into a cached
 * absolute one. A change sets posChanged; the next sync, draw or bounds query recomputes the node
 * from its parent's cached values and marks its direct children, so a change moves down one level
 * at a time and parents must be fresh before children. Within a frame, sync runs first and drawRec
 * second, with opacity carried down in the context's globalAlpha. A node with a filter is drawn
 * into a texture in its own local space, and the filter's result is shown in its place. Tree edits
 * keep the parent links and the allocated flag in step, which decides when onAdd, onRemove and
 * filter binding run.
 */
#include "h2d/Sprite.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "h2d/Drawable.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/col/Bounds.h"
#include "h2d/col/Matrix.h"
#include "h2d/col/Point.h"
#include "h2d/Tile.h"
#include "h3d/Engine.h"
#include "h3d/impl/TextureCache.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "rt/Value.h"

namespace h2d {

namespace {
// The shared drawable that plain sprites draw tiles with (made on first use, kept for the run).
rt::Ref<Drawable>& nullDrawable() {
    static rt::Ref<Drawable> d;
    return d;
}
}  // namespace

// Without a parent the identity values set here are already the right absolute transform, so
// posChanged stays false; with one they still have to be combined with the parent's.
void Sprite::construct(const rt::Ref<Sprite>& p) {
    x = y = 0;
    scaleX = scaleY = 1;
    rotation = 0;
    visible = true;
    alpha = 1;
    matA = 1, matB = 0, matC = 0, matD = 1;
    absX = absY = 0;
    posChanged = bool(p);
    if (p) p->addChild(this);
}

// Children can outlive this node through references held elsewhere, so their raw parent pointers
// are cleared. The test leaves alone a child that already names another parent.
Sprite::~Sprite() {
    for (auto& c : children)
        if (c->parent == this) c->parent = nullptr;
}

void Sprite::addChild(const rt::Ref<Sprite>& s) { addChildAt(s, int(children.size())); }

// Inserts s at pos, taking it from its current parent first. The position is clamped after that
// removal: with three children, moving the first to position 3 leaves a list of two, so it is
// inserted at 2, the end.
void Sprite::addChildAt(const rt::Ref<Sprite>& s0, int pos) {
    rt::Ref<Sprite> s = s0;  // kept while it moves between lists
    if (!s) rt::throwNullAccess();
    // The walk starts at this node, so adding a node to itself is caught as well as adding one of
    // its ancestors. It must come before any change to the lists.
    for (Sprite* p = this; p; p = p->parent)
        if (p == s.get()) rt::throwError(rt::String("Recursive addChild"));
    if (s->parent) {
        // A move is not a removal: no onRemove on the way.
        bool old = s->allocated;
        // removeChild calls onRemove only on an allocated node, so the flag is lowered for the
        // call and then restored. The code below needs the old value to tell a move from a first
        // entry.
        s->allocated = false;
        s->parent->removeChild(s);
        s->allocated = old;
    }
    if (pos < 0) pos = 0;
    if (pos > int(children.size())) pos = int(children.size());
    children.insert(children.begin() + pos, s);
    // The node came from a live scene and lands in a tree that is not live, so here the move does
    // count as leaving the scene.
    if (!allocated && s->allocated) s->onRemove();
    s->parent = this;
    s->parentContainer = parentContainer;
    s->posChanged = true;
    // In a live tree a newcomer gets the full onAdd, while a node that was already live only hears
    // that its parent changed and keeps its filter bound.
    if (allocated) {
        if (!s->allocated)
            s->onAdd();
        else
            s->onParentChanged();
    }
}

// A node that is not a child is ignored. The local reference keeps the child alive once the list
// drops its own, and parent is cleared only after onRemove, so an override can still reach the
// scene through getScene.
void Sprite::removeChild(const rt::Ref<Sprite>& s0) {
    rt::Ref<Sprite> s = s0;
    int i = getChildIndex(s.get());
    if (i < 0) return;
    children.erase(children.begin() + i);
    if (s->allocated) s->onRemove();
    s->parent = nullptr;
    if (s->parentContainer) s->setParentContainer(nullptr);
    s->posChanged = true;
}

// Passes the container on to the whole subtree, so that no descendant keeps a pointer to one it
// has left.
void Sprite::setParentContainer(Sprite* c) {
    parentContainer = c;
    for (auto& ch : children) ch->setParentContainer(c);
}

void Sprite::removeChildren() {
    while (!children.empty()) removeChild(children[0]);
}

void Sprite::remove() {
    if (parent) parent->removeChild(this);
}

// Compares by identity in a linear search; -1 stands for a stranger or null.
int Sprite::getChildIndex(const Sprite* s) const {
    for (size_t i = 0; i < children.size(); i++)
        if (children[i].get() == s) return int(i);
    return -1;
}

Scene* Sprite::getScene() {
    Sprite* p = this;
    while (p->parent) p = p->parent;
    return dynamic_cast<Scene*>(p);
}

// The old filter is unbound while the field still names it, and the new one is bound once it is
// stored. Outside a live scene only the field changes, and onAdd does the binding later. Setting
// the same filter again in a live scene unbinds and rebinds it.
rt::Ref<filter::Filter> Sprite::set_filter(const rt::Ref<filter::Filter>& f) {
    rt::Ref<filter::Filter> old = filter;
    if (allocated && old) old->unbind(*this);
    filter = f;
    if (allocated && f) f->bind(*this);
    return f;
}

// Marks this node live before its children, so a parent's filter is bound before theirs.
void Sprite::onAdd() {
    allocated = true;
    if (filter) {
        rt::Ref<filter::Filter> f = filter;
        f->bind(*this);
    }
    // The index is checked against the current size at each step and the child is held by a
    // reference, since a callback may change the list while it is being walked.
    for (size_t i = 0; i < children.size(); i++) {
        rt::Ref<Sprite> c = children[i];
        c->onAdd();
    }
}

// Mirrors onAdd from the top down. The filter field is kept, so a node that is added again gets
// its filter bound again.
void Sprite::onRemove() {
    allocated = false;
    if (filter) {
        rt::Ref<filter::Filter> f = filter;
        f->unbind(*this);
    }
    for (size_t i = 0; i < children.size(); i++) {
        rt::Ref<Sprite> c = children[i];
        c->onRemove();
    }
}

// A plain node has nothing to update itself; it passes the notice down so that overriding
// descendants receive it.
void Sprite::onParentChanged() {
    for (size_t i = 0; i < children.size(); i++) {
        rt::Ref<Sprite> c = children[i];
        c->onParentChanged();
    }
}

rt::String Sprite::toString() const {
    rt::String cls = getClass() ? getClass()->name() : rt::String("h2d.Sprite");
    if (name.isNull()) return cls;
    return name + "(" + cls + ")";
}

// Combines the local transform with the parent's cached one, which must already be fresh. For a
// parent at absX 100 with matA 2 and matC 0, a child at x 10 gets absX 120. posChanged is left as
// it is; clearing it is up to the caller.
void Sprite::calcAbsPos() {
    if (parent) {
        const Sprite& P = *parent;
        if (rotation == 0) {
            matA = scaleX * P.matA;
            matB = scaleX * P.matB;
            matC = scaleY * P.matC;
            matD = scaleY * P.matD;
        } else {
            double cr = std::cos(rotation), sr = std::sin(rotation);
            // Scale is applied before rotation. At scale 1 and a quarter turn this gives a = 0, b
            // = 1, c = -1, d = 0, so the local point (1, 0) goes to (0, 1).
            double a = scaleX * cr, b = scaleX * sr, c = -scaleY * sr, d = scaleY * cr;
            matA = a * P.matA + b * P.matC;
            matB = a * P.matB + b * P.matD;
            matC = c * P.matA + d * P.matC;
            matD = c * P.matB + d * P.matD;
        }
        absX = x * P.matA + y * P.matC + P.absX;
        absY = x * P.matB + y * P.matD + P.absY;
    } else {
        if (rotation == 0) {
            matA = scaleX, matB = 0, matC = 0, matD = scaleY;
        } else {
            double cr = std::cos(rotation), sr = std::sin(rotation);
            matA = scaleX * cr;
            matB = scaleX * sr;
            matC = -scaleY * sr;
            matD = scaleY * cr;
        }
        absX = x;
        absY = y;
    }
}

// Only direct children are marked. Each of them marks its own when it is refreshed, so deeper
// nodes cost nothing until they are reached.
void Sprite::refreshAbsPos() {
    calcAbsPos();
    for (auto& c : children) c->posChanged = true;
    posChanged = false;
}

// The parent goes first because its refresh may set this node's posChanged, which is tested only
// afterwards.
void Sprite::syncPos() {
    if (parent) parent->syncPos();
    if (posChanged) refreshAbsPos();
}

// Works in place on the given point, or on a new one at the origin when there is none. Both inputs
// are copied first because pt->x is overwritten before y is computed.
rt::Ref<col::Point> Sprite::localToGlobal(rt::Ref<col::Point> pt) {
    syncPos();
    if (!pt) pt = rt::create<col::Point>(0, 0);
    double px = pt->x, py = pt->y;
    pt->x = absX + px * matA + py * matC;
    pt->y = absY + px * matB + py * matD;
    return pt;
}

rt::Ref<col::Point> Sprite::globalToLocal(rt::Ref<col::Point> pt) {
    syncPos();
    sceneToLocal(pt->x, pt->y);
    return pt;
}

// Undoes the translation, then applies the inverse of the 2x2 part. With matA = matD = 2, no
// rotation and absX 100, a scene x of 120 gives 20 * 2 / 4 = 10. The determinant must not be zero,
// so neither scale may be.
void Sprite::sceneToLocal(double& x, double& y) const {
    double dx = x - absX, dy = y - absY;
    double invDet = 1 / (matA * matD - matB * matC);
    x = (dx * matD - dy * matC) * invDet;
    y = (dy * matA - dx * matB) * invDet;
}

void Sprite::getMatrix(col::Matrix& m) const {
    m.a = matA, m.b = matB, m.c = matC, m.d = matD, m.x = absX, m.y = absY;
}

namespace {
// A box of zero width or height counts as empty too, not only an inverted one.
bool boundsEmpty(const col::Bounds& b) { return b.xMax <= b.xMin || b.yMax <= b.yMin; }
}  // namespace

// Both ancestor chains are synced up front because getBoundsRec refreshes only from this node
// downwards. A given out is emptied and reused.
rt::Ref<col::Bounds> Sprite::getBounds(Sprite* relativeTo, rt::Ref<col::Bounds> out) {
    if (out)
        out->empty();
    else
        out = rt::create<col::Bounds>();
    if (relativeTo) relativeTo->syncPos();
    if (relativeTo != this) syncPos();
    getBoundsRec(relativeTo, *out, false);
    if (boundsEmpty(*out)) {
        // Nothing has a size, so a 2 x 2 box around the local origin is added and then collapsed
        // to its centre. An unscaled node at (50, 30) gives 49..51 by 29..31, which becomes the
        // point (50, 30).
        addBounds(relativeTo, *out, -1, -1, 2, 2);
        out->xMin = out->xMax = (out->xMin + out->xMax) / 2;
        out->yMin = out->yMax = (out->yMin + out->yMax) / 2;
    }
    return out;
}

rt::Ref<col::Bounds> Sprite::getSize(rt::Ref<col::Bounds> out) {
    if (out)
        out->empty();
    else
        out = rt::create<col::Bounds>();
    syncPos();
    // Measuring in the parent's space keeps this node's own scale and rotation in the result.
    getBoundsRec(parent, *out, true);
    if (boundsEmpty(*out)) {
        addBounds(parent, *out, -1, -1, 2, 2);
        out->xMin = out->xMax = (out->xMin + out->xMax) / 2;
        out->yMin = out->yMax = (out->yMin + out->yMax) / 2;
    }
    // Makes the box relative to the node's position: 40..60 in the parent with x at 50 becomes
    // -10..10.
    out->xMin -= x;
    out->xMax -= x;
    out->yMin -= y;
    out->yMax -= y;
    return out;
}

// Replaces out with the union of the visible children's boxes; a plain node adds no extent of its
// own. Since earlier content of out is lost, an override has to call this first and add its own
// area afterwards.
void Sprite::getBoundsRec(Sprite* relativeTo, col::Bounds& out, bool forSize) {
    if (posChanged) refreshAbsPos();
    size_t n = children.size();
    if (n == 0) {
        out.empty();
        return;
    }
    if (n == 1) {
        Sprite& c = *children[0];
        if (c.visible)
            c.getBoundsRec(relativeTo, out, forSize);
        else
            out.empty();
        return;
    }
    // out serves as scratch space for one child after another, so the union is gathered in locals.
    // If no child is visible the infinities stay inverted, which boundsEmpty recognises.
    constexpr double inf = std::numeric_limits<double>::infinity();
    double xmin = inf, ymin = inf, xmax = -inf, ymax = -inf;
    for (size_t i = 0; i < children.size(); i++) {
        rt::Ref<Sprite> c = children[i];
        if (!c->visible) continue;
        out.empty();
        c->getBoundsRec(relativeTo, out, forSize);
        if (out.xMin < xmin) xmin = out.xMin;
        if (out.yMin < ymin) ymin = out.yMin;
        if (out.xMax > xmax) xmax = out.xMax;
        if (out.yMax > ymax) ymax = out.yMax;
    }
    out.set(xmin, ymin, xmax, ymax);
}

void Sprite::addBounds(Sprite* rel, col::Bounds& out, double dx, double dy, double w, double h) {
    if (w <= 0 || h <= 0) return;
    // All four corners are needed, since under rotation each of them can be the outermost.
    const double xs[4] = {dx, dx + w, dx, dx + w};
    const double ys[4] = {dy, dy, dy + h, dy + h};
    if (!rel) {
        for (int i = 0; i < 4; i++)
            out.addPoint(xs[i] * matA + ys[i] * matC + absX, xs[i] * matB + ys[i] * matD + absY);
        return;
    }
    // In the node's own space the rectangle is already aligned, so two opposite corners are
    // enough.
    if (rel == this) {
        out.addPoint(dx, dy);
        out.addPoint(dx + w, dy + h);
        return;
    }
    // A flattened relativeTo has no inverse, so the rectangle adds nothing.
    double r = rel->matA * rel->matD - rel->matB * rel->matC;
    if (r == 0) return;
    double det = 1 / r;
    double rA = rel->matD * det, rB = -rel->matB * det, rC = -rel->matC * det, rD = rel->matA * det;
    // The translation is taken out before the inverse is applied. With relativeTo at absX 100 and
    // scale 2, and this node at absX 140, the local origin gives 40 * 0.5 = 20.
    double rX = absX - rel->absX, rY = absY - rel->absY;
    for (int i = 0; i < 4; i++) {
        double u = xs[i] * matA + ys[i] * matC + rX;
        double v = xs[i] * matB + ys[i] * matD + rY;
        out.addPoint(u * rA + v * rC, u * rB + v * rD);
    }
}

// Remembers whether the transform changed before clearing the flag, because each child has to be
// marked just before its own sync.
void Sprite::sync(RenderContext& ctx) {
    bool changed = posChanged;
    if (changed) {
        calcAbsPos();
        posChanged = false;
    }
    lastFrame = ctx.frame;
    size_t p = 0, len = children.size();
    while (p < len) {
        if (p >= children.size()) break;
        rt::Ref<Sprite> c = children[p];
        // The stamp keeps a restarted walk from syncing twice. With children A, B, C, if B removes
        // A, index 1 now holds C instead of B; the walk restarts, skips B and syncs C.
        if (c->lastFrame != ctx.frame) {
            if (changed) c->posChanged = true;
            c->sync(ctx);
        }
        // A child's sync added or removed siblings: start again (the frame stamp skips the synced).
        if (p >= children.size() || children[p] != c) {
            p = 0;
            len = children.size();
        } else {
            p++;
        }
    }
}

// An invisible node hides its whole subtree. The transform is checked again because it may have
// changed since sync.
void Sprite::drawRec(RenderContext& ctx) {
    if (!visible) return;
    if (posChanged) refreshAbsPos();
    if (filter) {
        drawFilters(ctx);
        return;
    }
    drawSelfAndChildren(ctx);
}

namespace {
// What drawFilters must undo, also when a draw inside the filter fails: the filter rows, the
// pushed target and the filter stack (so the next frame starts balanced).
struct FilterScope {
    RenderContext& ctx;
    double savedA[3], savedB[3];
    bool targetPushed = false;
    bool matrixSet = false;
    explicit FilterScope(RenderContext& c) : ctx(c) {
        for (int i = 0; i < 3; i++) savedA[i] = c.filterA[i], savedB[i] = c.filterB[i];
    }
    // Each flag is lowered once its step is undone, so the destructor's second call finds nothing
    // left to do.
    void leave() {
        if (matrixSet) ctx.setFilterMatrix(savedA, savedB);
        matrixSet = false;
        if (targetPushed) ctx.popTarget();
        targetPushed = false;
    }
    // Also covers the early returns in drawFilters. An exception must not escape a destructor, so
    // one from leave is dropped and popFilter still runs to match pushFilter.
    ~FilterScope() {
        try {
            leave();
        } catch (...) {
        }
        ctx.popFilter();
    }
};
}  // namespace

void Sprite::drawFilters(RenderContext& ctx) {
    if (!ctx.pushFilter(this)) return;
    rt::Ref<filter::Filter> f = filter;  // kept while it draws, even if the node drops it
    rt::Ref<Tile> result;
    int xMin = 0, yMin = 0;
    {
        FilterScope scope(ctx);
        col::Bounds total;
        total.empty();
        f->sync(ctx, *this);
        if (f->autoBounds) {
            if (f->boundsExtend >= 0) {
                col::Bounds& b = *getBounds(this, ctx.tmpBounds);
                double e = f->boundsExtend;
                b.xMin -= e, b.yMin -= e, b.xMax += e, b.yMax += e;
                // total takes a copy of the box here because clipBounds reuses ctx.tmpBounds as
                // its scratch space.
                total.addBounds(b);
            }
        } else {
            f->getBounds(*this, ctx.tmpBounds);
            total.addBounds(*ctx.tmpBounds);
        }
        // A flattened node shows nothing (and has no inverse to draw its content with).
        double det = matA * matD - matB * matC;
        if (det == 0 || !ctx.engine || !ctx.textures) return;
        clipBounds(ctx, total);
        // Empty bounds hold huge values, beyond what an int holds.
        if (total.xMax < total.xMin || total.yMax < total.yMin) return;
        // Rounds outwards to whole units, with a small slack against rounding noise. From -0.3 to
        // 10.2 gives xMin -1 and width 12, while 0 to 10.00000000001 stays 10 wide instead of
        // growing to 11.
        xMin = rt::truncToInt(std::floor(total.xMin + 1e-10));
        yMin = rt::truncToInt(std::floor(total.yMin + 1e-10));
        int width = rt::truncToInt(std::ceil(total.xMax - xMin - 1e-10));
        int height = rt::truncToInt(std::ceil(total.yMax - yMin - 1e-10));
        if (width <= 0 || height <= 0) return;
        auto t = ctx.textures->allocTarget(rt::String("filterTemp"), width, height, false);
        ctx.pushTarget(t, xMin, yMin, width, height);
        scope.targetPushed = true;
        ctx.engine->clear(0);
        // Everything drawn now lands in this node's local space inside the target.
        double invDet = 1 / det;
        double invA = matD * invDet, invB = -matB * invDet, invC = -matC * invDet, invD = matA * invDet;
        // These rows invert the absolute transform, so the children's cached matrices can stay as
        // they are. With scale 2 and absX 100, rowA is {0.5, 0, -50}, and an absolute x of 120
        // lands at local 10.
        const double rowA[3] = {invA, invC, -(absX * invA + absY * invC)};
        const double rowB[3] = {invB, invD, -(absX * invB + absY * invD)};
        ctx.setFilterMatrix(rowA, rowB);
        scope.matrixSet = true;
        double oldAlpha = ctx.globalAlpha;
        // The content is drawn at full opacity and the node's alpha is applied once to the
        // finished picture, so overlapping children do not show through each other.
        ctx.globalAlpha = 1;
        draw(ctx);
        for (size_t i = 0; i < children.size(); i++) {
            rt::Ref<Sprite> c = children[i];
            c->drawRec(ctx);
        }
        ctx.globalAlpha = oldAlpha;
        auto tile = Tile::fromTexture(t);
        tile->dx = xMin;
        tile->dy = yMin;
        result = f->draw(ctx, tile);
        // If the filter returns the input tile, the offset is already in it and must not be added
        // twice.
        if (result && result != tile) {
            result->dx += xMin;
            result->dy += yMin;
        }
        // The outer target and matrix have to be back before the result is shown, or it would be
        // drawn into the filter's own texture.
        scope.leave();
    }
    if (!result) return;
    double old = ctx.globalAlpha;
    ctx.globalAlpha = old * alpha;
    emitTile(ctx, result.get());
    ctx.globalAlpha = old;
}

// Takes the box into the target's space, cuts it to the target's rectangle and brings it back.
// With an identity transform and a target of 0..100, a box of 200..300 ends as 200..200, whose
// zero width makes drawFilters stop. Under rotation the result is a box around the visible part,
// so it can be larger than needed.
void Sprite::clipBounds(RenderContext& ctx, col::Bounds& bounds) {
    double a = matA, b = matB, c = matC, d = matD, x = absX, y = absY;
    // Inside another filter the target shows that filter's local space, so its rows are applied on
    // top of the absolute transform.
    if (ctx.inFilter) {
        const double* f1 = ctx.filterA;
        const double* f2 = ctx.filterB;
        a = matA * f1[0] + matB * f1[1];
        b = matA * f2[0] + matB * f2[1];
        c = matC * f1[0] + matD * f1[1];
        d = matC * f2[0] + matD * f2[1];
        x = absX * f1[0] + absY * f1[1] + f1[2];
        y = absX * f2[0] + absY * f2[1] + f2[2];
    }
    col::Bounds& view = *ctx.tmpBounds;
    view.empty();
    const double xs[4] = {bounds.xMin, bounds.xMax, bounds.xMin, bounds.xMax};
    const double ys[4] = {bounds.yMin, bounds.yMin, bounds.yMax, bounds.yMax};
    for (int i = 0; i < 4; i++) view.addPoint(xs[i] * a + ys[i] * c + x, xs[i] * b + ys[i] * d + y);
    view.xMin = std::max(view.xMin, double(ctx.curX));
    view.yMin = std::max(view.yMin, double(ctx.curY));
    view.xMax = std::min(view.xMax, double(ctx.curX + ctx.curWidth));
    view.yMax = std::min(view.yMax, double(ctx.curY + ctx.curHeight));
    double invDet = 1 / (a * d - b * c);
    const double vx[4] = {view.xMin, view.xMax, view.xMin, view.xMax};
    const double vy[4] = {view.yMin, view.yMin, view.yMax, view.yMax};
    view.empty();
    for (int i = 0; i < 4; i++) {
        double dx = vx[i] - x, dy = vy[i] - y;
        view.addPoint((dx * d - dy * c) * invDet, (-dx * b + dy * a) * invDet);
    }
    bounds.xMin = std::max(bounds.xMin, view.xMin);
    bounds.yMin = std::max(bounds.yMin, view.yMin);
    bounds.xMax = std::min(bounds.xMax, view.xMax);
    bounds.yMax = std::min(bounds.yMax, view.yMax);
}

// Multiplies alpha down the tree: 0.5 under a parent of 0.5 draws at 0.25. Front to back reverses
// everything, with the last child first and the node's own drawing last.
void Sprite::drawSelfAndChildren(RenderContext& ctx) {
    double old = ctx.globalAlpha;
    ctx.globalAlpha = old * alpha;
    if (ctx.front2back) {
        size_t n = children.size();
        for (size_t i = n; i-- > 0;) {
            // Drawing a child may have shortened the list, so an index past its end is skipped.
            if (i >= children.size()) continue;
            rt::Ref<Sprite> c = children[i];
            c->drawRec(ctx);
        }
        draw(ctx);
    } else {
        draw(ctx);
        for (size_t i = 0; i < children.size(); i++) {
            rt::Ref<Sprite> c = children[i];
            c->drawRec(ctx);
        }
    }
    ctx.globalAlpha = old;
}

// Copies the absolute transform straight into the shared drawable. Each call overwrites the last
// one, so nothing may rely on its contents afterwards.
void Sprite::emitTile(RenderContext& ctx, Tile* tile) {
    auto& d = nullDrawable();
    if (!d) d = rt::create<Drawable>();
    d->absX = absX, d->absY = absY;
    d->matA = matA, d->matB = matB, d->matC = matC, d->matD = matD;
    ctx.drawTile(*d, tile);
}

}  // namespace h2d

// Makes the class reachable by name. The transform fields are bound as plain members, while the
// set_ methods, setPos and setScale also raise posChanged.
QV_REFLECT(h2d::Sprite, "h2d.Sprite") {
    using S = h2d::Sprite;
    b.constructor<rt::Ref<h2d::Sprite>>();
    b.field("x", &S::x);
    b.field("y", &S::y);
    b.field("scaleX", &S::scaleX);
    b.field("scaleY", &S::scaleY);
    b.field("rotation", &S::rotation);
    b.field("visible", &S::visible);
    b.field("name", &S::name);
    b.field("alpha", &S::alpha);
    b.field("matA", &S::matA);
    b.field("matB", &S::matB);
    b.field("matC", &S::matC);
    b.field("matD", &S::matD);
    b.field("absX", &S::absX);
    b.field("absY", &S::absY);
    b.field("posChanged", &S::posChanged);
    b.field("allocated", &S::allocated);
    b.method("set_x", &S::set_x);
    b.method("set_y", &S::set_y);
    b.method("set_scaleX", &S::set_scaleX);
    b.method("set_scaleY", &S::set_scaleY);
    b.method("set_rotation", &S::set_rotation);
    b.method("setPos", &S::setPos);
    b.method("setScale", &S::setScale);
    b.method("addChild", &S::addChild);
    b.method("addChildAt", &S::addChildAt);
    b.method("removeChild", &S::removeChild);
    b.method("removeChildren", &S::removeChildren);
    b.method("remove", &S::remove);
    b.field("filter", &S::filter);
    b.method("set_filter", &S::set_filter);
}
