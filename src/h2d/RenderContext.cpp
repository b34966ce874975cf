/*
 * Holds the state of one 2D drawing pass: the current target and its view, the clip zone and the
 * stack of filters. A frame runs begin, drawScene, end, and each pushTarget needs its popTarget
 * before end. Zones are kept in scene units and turned into engine pixels only when handed to the
 * engine, so callers can save and restore them unchanged. Without an engine the bookkeeping still
 * runs and the engine calls are left out.
 */
#include "h2d/RenderContext.h"

#include <algorithm>
#include <cmath>

#include "h2d/Drawable.h"
#include "h3d/impl/TextureCache.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "h3d/Buffer.h"
#include "h3d/mat/Texture.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "rt/Value.h"

namespace h2d {

void RenderContext::construct(Scene* s) {
    if (h3d::Engine::CURRENT) {
        Super::construct();
    } else {
        // No render engine yet (an application over the drawing-free `hxd::BasicEngine`): the texture cache is made
        // with the first frame drawn.
        time = 0;
        elapsedTime = 1.0 / kDefaultFrameRate;
        frame = 0;
    }
    scene = s;
    globalAlpha = 1;
    tmpBounds = rt::create<col::Bounds>();
    currentBlend = BlendMode::Alpha;
    initGpu();
}


void RenderContext::begin() {
    texture = nullptr;
    currentObj = nullptr;
    inFilter = nullptr;
    filterStack.clear();
    bufPos = 0;
    stride = 0;
    curX = curY = 0;
    curWidth = scene ? scene->width : 0;
    curHeight = scene ? scene->height : 0;
    // The two rows of an affine transform, starting as identity: x' = x * A0 + y * A1 + A2, and y'
    // likewise with filterB.
    filterA[0] = 1, filterA[1] = 0, filterA[2] = 0;
    filterB[0] = 0, filterB[1] = 1, filterB[2] = 0;
    if (!textures && engine) textures = rt::create<h3d::impl::TextureCache>(this);
    beginGpu();
    if (textures) textures->begin();
}

void RenderContext::drawScene() {
    if (scene) scene->drawRec(*this);
}

void RenderContext::end() {
    texture = nullptr;
    currentObj = nullptr;
    endGpu();
    // Checked after endGpu, so the pass is closed before an unmatched pushTarget is reported.
    if (targetsStackIndex != 0) rt::throwError("Missing popTarget()");
}

// Tells whether a tile lies wholly outside the current view. The test is coarse: it may keep a
// tile that cannot be seen.
bool RenderContext::isCulled(const Drawable& obj, const Tile& t) const {
    double a = obj.matA, b = obj.matB, c = obj.matC, d = obj.matD, x = obj.absX, y = obj.absY;
    if (inFilter) {
        // Inside a filter the object's matrix is first combined with the filter's, since the view
        // is then measured in the filter's space.
        a = obj.matA * filterA[0] + obj.matB * filterA[1];
        b = obj.matA * filterB[0] + obj.matB * filterB[1];
        c = obj.matC * filterA[0] + obj.matD * filterA[1];
        d = obj.matC * filterB[0] + obj.matD * filterB[1];
        x = obj.absX * filterA[0] + obj.absY * filterA[1] + filterA[2];
        y = obj.absX * filterB[0] + obj.absY * filterB[1] + filterB[2];
    }
    if (b == 0 && c == 0) {
        double cx = x + a * (t.dx + t.width * 0.5) - curX;
        double cy = y + d * (t.dy + t.height * 0.5) - curY;
        // A generous radius around the tile's centre. Without a filter, a 32 by 32 tile at scale 1
        // has r = 48: a centre at -50 is culled, one at -40 is kept although its right edge is at
        // -24.
        double r = std::max(t.width, t.height) * 1.5 * std::max(std::abs(obj.matA), std::abs(obj.matD));
        return cx < -r || cy < -r || cx - r > curWidth || cy - r > curHeight;
    }
    // With rotation or skew, the box around the four transformed corners is compared with the
    // view.
    double xMin = 1e20, yMin = 1e20, xMax = -1e20, yMax = -1e20;
    const double xs[4] = {double(t.dx), double(t.dx + t.width), double(t.dx), double(t.dx + t.width)};
    const double ys[4] = {double(t.dy), double(t.dy), double(t.dy + t.height), double(t.dy + t.height)};
    for (int i = 0; i < 4; i++) {
        double px = a * xs[i] + c * ys[i], py = b * xs[i] + d * ys[i];
        xMin = std::min(xMin, px), xMax = std::max(xMax, px);
        yMin = std::min(yMin, py), yMax = std::max(yMax, py);
    }
    return xMax + x - curX < 0 || yMax + y - curY < 0 || xMin + x - curX > curWidth || yMin + y - curY > curHeight;
}

void RenderContext::pushTarget(const rt::Ref<h3d::mat::Texture>& t, int x, int y, int w, int h) {
    if (engine) engine->pushTarget(t);
    // A negative size stands for the whole target, or the whole scene when there is no texture.
    if (w < 0) w = t ? t->width : (scene ? scene->width : 0);
    if (h < 0) h = t ? t->height : (scene ? scene->height : 0);
    setTargetParams(t.get(), x, y, w, h);
    // The index is the depth; entries above it stay in the vector and are reused by later pushes.
    if (size_t(targetsStackIndex) >= targetsStack.size()) targetsStack.emplace_back();
    TargetEntry& e = targetsStack[size_t(targetsStackIndex++)];
    e.t = t;
    e.x = x, e.y = y, e.w = w, e.h = h;
    // The zone of the target below is saved in the new entry, before it is cleared, so that
    // popTarget can bring it back.
    e.hasRZ = hasRenderZone;
    e.rzX = renderX, e.rzY = renderY, e.rzW = renderW, e.rzH = renderH;
    curX = x, curY = y, curWidth = w, curHeight = h;
    // A new target starts unclipped.
    if (hasRenderZone) clearRenderZone();
}

void RenderContext::popTarget(bool restore) {
    if (targetsStackIndex <= 0) rt::throwError("Too many popTarget()");
    targetsStackIndex--;
    TargetEntry popped = targetsStack[size_t(targetsStackIndex)];
    // The slot outlives the pop, so its texture reference is dropped here.
    targetsStack[size_t(targetsStackIndex)].t = nullptr;
    if (engine) engine->popTarget();
    if (restore) {
        TargetEntry below;
        if (targetsStackIndex > 0) {
            below = targetsStack[size_t(targetsStackIndex) - 1];
        } else {
            below.w = scene ? scene->width : 0;
            below.h = scene ? scene->height : 0;
        }
        setTargetParams(below.t.get(), below.x, below.y, below.w, below.h);
        curX = below.x, curY = below.y, curWidth = below.w, curHeight = below.h;
    }
    // Comes after the view is restored, because setRenderZone subtracts curX and curY.
    if (popped.hasRZ) setRenderZone(popped.rzX, popped.rzY, popped.rzW, popped.rzH);
}

void RenderContext::setRenderZone(double x, double y, double w, double h) {
    hasRenderZone = true;
    // Stored before the filter transform and the early return, so a saved zone can be passed in
    // again without being transformed twice.
    renderX = x, renderY = y, renderW = w, renderH = h;
    if (inFilter) {
        double x0 = x * filterA[0] + y * filterA[1] + filterA[2];
        double y0 = x * filterB[0] + y * filterB[1] + filterB[2];
        double x1 = (x + w) * filterA[0] + (y + h) * filterA[1] + filterA[2];
        double y1 = (x + w) * filterB[0] + (y + h) * filterB[1] + filterB[2];
        x = x0, y = y0, w = x1 - x0, h = y1 - y0;
    }
    if (!engine || !scene || scene->width == 0 || scene->height == 0) return;
    // Scene units to engine pixels: an engine 1600 wide over a scene 800 wide gives sx = 2, and x
    // = 10 becomes pixel 20. The small addend keeps a product just short of a whole number from
    // being truncated to the one below.
    double sx = double(engine->width) / scene->width, sy = double(engine->height) / scene->height;
    // The runtime's truncation: a zone beyond an int (or NaN) gives the lowest int, not undefined behaviour.
    engine->setRenderZone(rt::truncToInt((x - curX) * sx + 1e-10), rt::truncToInt((y - curY) * sy + 1e-10),
                          rt::truncToInt(w * sx + 1e-10), rt::truncToInt(h * sy + 1e-10));
}

void RenderContext::clearRenderZone() {
    // The stored rectangle keeps its old values; the flag alone says whether it counts.
    hasRenderZone = false;
    if (engine) engine->setRenderZone();
}

bool RenderContext::pushFilter(Sprite* s) {
    // Only the outermost filter asks the callback. On a refusal nothing is pushed, so no popFilter
    // is due.
    if (filterStack.empty() && onEnterFilter && !onEnterFilter(rt::Ref<Sprite>(s))) return false;
    filterStack.push_back(s);
    inFilter = s;
    return true;
}

void RenderContext::popFilter() {
    if (filterStack.empty()) return;
    Sprite* s = filterStack.back();
    filterStack.pop_back();
    if (filterStack.empty()) {
        inFilter = nullptr;
        // Called once the outermost filter has left, with inFilter already null.
        if (onLeaveFilter) onLeaveFilter(rt::Ref<Sprite>(s));
    } else {
        inFilter = filterStack.back();
    }
}

}  // namespace h2d

QV_REFLECT(h2d::RenderContext, "h2d.RenderContext") {
    using C = h2d::RenderContext;
    b.field("globalAlpha", &C::globalAlpha);
    b.field("defaultSmooth", &C::defaultSmooth);
    b.field("killAlpha", &C::killAlpha);
    b.field("front2back", &C::front2back);
}
