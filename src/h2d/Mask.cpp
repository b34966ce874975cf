/*
 * Narrows the context's render zone around the drawing of its children and puts the former zone
 * back afterwards, so nested masks work like a stack held in local variables. The link to the
 * enclosing mask is found again on each change of parent; drawing does not use it, as the zone in
 * force already carries the outer clip.
 */
#include "h2d/Mask.h"

#include <algorithm>

#include "h2d/RenderContext.h"
#include "h2d/col/Bounds.h"
#include "rt/Reflect.h"

namespace h2d {

void Mask::construct(int w, int h, const rt::Ref<Sprite>& parent) {
    Super::construct(parent);
    width = w;
    height = h;
    updateMask();
}

void Mask::updateMask() {
    parentMask = nullptr;
    for (Sprite* p = parent; p; p = p->parent)
        if (auto* m = dynamic_cast<Mask*>(p)) {
            parentMask = m;
            return;
        }
}

void Mask::onAdd() {
    Super::onAdd();
    updateMask();
}

void Mask::onParentChanged() {
    Super::onParentChanged();
    updateMask();
}

void Mask::drawRec(RenderContext& ctx) {
    if (!visible) return;
    if (posChanged) refreshAbsPos();
    double x1 = absX + matA * width + matC * height;
    double y1 = absY + matB * width + matD * height;
    // A negative scale swaps the corners: absX 100, matA -1 and width 50 give x1 = 50, so the zone
    // runs from 50 to 100.
    double zx0 = std::min(absX, x1), zy0 = std::min(absY, y1);
    double zx1 = std::max(absX, x1), zy1 = std::max(absY, y1);
    if (ctx.hasRenderZone) {
        const double ox = ctx.renderX, oy = ctx.renderY, ow = ctx.renderW, oh = ctx.renderH;
        // The overlap with the zone in force: an inner mask never draws outside an outer one.
        double ix0 = std::max(zx0, ox), iy0 = std::max(zy0, oy);
        double ix1 = std::min(zx1, ox + ow), iy1 = std::min(zy1, oy + oh);
        // Zones that do not meet would give a negative size; it becomes 0.
        ctx.setRenderZone(ix0, iy0, std::max(0.0, ix1 - ix0), std::max(0.0, iy1 - iy0));
        Sprite::drawRec(ctx);
        ctx.setRenderZone(ox, oy, ow, oh);
    } else {
        ctx.setRenderZone(zx0, zy0, zx1 - zx0, zy1 - zy0);
        Sprite::drawRec(ctx);
        ctx.clearRenderZone();
    }
}

void Mask::getBoundsRec(Sprite* relativeTo, col::Bounds& out, bool forSize) {
    const double xMin0 = out.xMin, yMin0 = out.yMin, xMax0 = out.xMax, yMax0 = out.yMax;
    out.empty();
    if (posChanged) refreshAbsPos();
    addBounds(relativeTo, out, 0, 0, width, height);
    col::Bounds m;
    m.load(out);
    out.set(xMin0, yMin0, xMax0, yMax0);
    Sprite::getBoundsRec(relativeTo, out, forSize);
    // A side is cut back only if it passes the mask, and never inside what out held before: with
    // the mask at 20, an earlier 10 and a child at -5, the result is 10.
    if (out.xMin < m.xMin) out.xMin = std::min(m.xMin, xMin0);
    if (out.yMin < m.yMin) out.yMin = std::min(m.yMin, yMin0);
    if (m.xMax < out.xMax) out.xMax = std::max(m.xMax, xMax0);
    if (m.yMax < out.yMax) out.yMax = std::max(m.yMax, yMax0);
}

}  // namespace h2d

QV_REFLECT(h2d::Mask, "h2d.Mask") {
    using M = h2d::Mask;
    b.constructor<int, int, rt::Ref<h2d::Sprite>>();
    b.field("width", &M::width);
    b.field("height", &M::height);
}
