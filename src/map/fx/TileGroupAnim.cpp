/*
 * Gathers a layer's tiles as vertex floats, uploads them on the first draw and renders a chosen
 * range of them. Tiles go in after `reset` and before that draw, because a live buffer is not
 * refreshed by later additions. A water layer does more before rendering: it binds the scene's
 * current target as its input, then moves the scene on to a new one.
 */
#include "map/fx/TileGroupAnim.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/Game.h"
#include "h2d/RenderContext.h"
#include "h2d/Tile.h"
#include "h3d/Buffer.h"
#include "h3d/Engine.h"
#include "h3d/Indexes.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/impl/MemoryManager.h"
#include "h3d/mat/Texture.h"
#include "map/Level.h"
#include "map/fx/Env.h"
#include "map/fx/Scene.h"
#include "map/fx/TileAnim.h"
#include "map/fx/TileWaterShader.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace map::fx {


void TileLayerContent::construct() {
    Super::construct();
    reset();
}

// The inverted infinite bounds let the first tile added set all four edges; starting from zero
// would stretch them to the origin.
void TileLayerContent::reset() {
    tmp.clear();
    if (buffer) buffer->dispose();
    buffer = nullptr;
    constexpr double inf = std::numeric_limits<double>::infinity();
    xMin = yMin = inf;
    xMax = yMax = -inf;
}

// Appends to `tmp` alone. For `k` = 3 the left vertices carry 6 and the right ones 7.
void TileLayerContent::add(int x, int y, const h2d::Tile& t, int k) {
    const float x0 = float(x + t.dx), y0 = float(y + t.dy), x1 = x0 + float(t.width), y1 = y0 + float(t.height);
    const float u = float(t.u), v = float(t.v), u2 = float(t.u2), v2 = float(t.v2);
    const float l = float(2 * k), r = float(2 * k + 1);
    // Corners run top left, top right, bottom left, bottom right, the order the shared quad
    // indexes rely on; the four ones are a white vertex colour.
    const float q[36] = {x0, y0, u, v,  1, 1, 1, 1, l, x1, y0, u2, v,  1, 1, 1, 1, r,
                         x0, y1, u, v2, 1, 1, 1, 1, l, x1, y1, u2, v2, 1, 1, 1, 1, r};
    tmp.insert(tmp.end(), q, q + 36);
    xMin = std::min(xMin, double(x0));
    yMin = std::min(yMin, double(y0));
    xMax = std::max(xMax, double(x1));
    yMax = std::max(yMax, double(y1));
}

// Two triangles for four vertices, whichever store is counted: one tile is 36 floats, so 36 / 9 =
// 4 vertices and 4 / 2 = 2 triangles.
int TileLayerContent::triCount() {
    if (buffer) return buffer->totalVertices() / 2;
    return int(tmp.size() / 9) / 2;
}

// `tmp` is kept after the upload, so `doRender` can build the buffer again if it has been
// disposed.
void TileLayerContent::alloc(h3d::Engine*) {
    if (tmp.empty()) return;
    buffer = h3d::Buffer::ofFloats(tmp, 9, {h3d::BufferFlag::Quads, h3d::BufferFlag::RawFormat});
}

// `first` and `count` are in triangles, not tiles.
void TileLayerContent::doRender(h3d::Engine& engine, int first, int count) {
    if (!buffer || buffer->isDisposed()) alloc(&engine);
    if (!buffer || count <= 0) return;
    engine.renderBuffer(buffer.get(), engine.mem->quadIndexes.get(), 2, first, count);
}

TileGroupAnim::~TileGroupAnim() = default;

void TileGroupAnim::construct(rt::Ref<h2d::Tile> t, const rt::Ref<h2d::Sprite>& parent) {
    tile = std::move(t);
    rangeMin = rangeMax = -1;
    content = rt::create<TileLayerContent>();
    Super::construct(parent);
}

// Swaps the tile animation shader for the water shader. A repeated call returns early, so the
// shader is not added twice.
bool TileGroupAnim::set_isWater(bool value) {
    if (!value) rt::throwError("A water layer stays a water layer");
    if (isWater) return true;
    isWater = true;
    wshader = rt::create<TileWaterShader>();
    wshader->texture = tile ? rt::Ref<h3d::mat::Texture>(tile->getTexture()) : nullptr;
    if (auto* a = getShader<TileAnim>()) removeShader(a);
    addShader(wshader);
    return true;
}

void TileGroupAnim::reset() { content->reset(); }

void TileGroupAnim::getBoundsRec(h2d::Sprite* relativeTo, h2d::col::Bounds& out, bool forSize) {
    Super::getBoundsRec(relativeTo, out, forSize);
    addBounds(relativeTo, out, content->xMin, content->yMin, content->xMax - content->xMin, content->yMax - content->yMin);
}

void TileGroupAnim::onRemove() {
    content->dispose();
    Super::onRemove();
}

void TileGroupAnim::draw(h2d::RenderContext& ctx) {
    if (isWater) {
        // The world scene being drawn (the game's `sfx`).
        Game* game = Game::inst.get();
        Scene* s = dynamic_cast<Scene*>(ctx.scene);
        if (!s && game) s = game->sfx.get();
        // Without the world scene's passes there is nothing under the water to sample.
        if (!s || s->filter || !s->getCurrent()) return;
        // Taken before `nextPass` below, which changes what `getCurrent` returns; otherwise the
        // water would sample the very target it draws into.
        h3d::mat::Texture* under = s->getCurrent();
        wshader->tunder = rt::Ref<h3d::mat::Texture>(under);
        wshader->time = ctx.time;
        wshader->tscale->set(1.0 / under->width, 1.0 / under->height, 0);
        double zoom = s->get_zoom();
        wshader->pixelSize = zoom;
        double rx = 0, ry = 0;
        if (game && game->level && game->level->root2d) rx = game->level->root2d->x, ry = game->level->root2d->y;
        // Truncation keeps the scroll on whole pixels: a root at -100.3 with zoom 2 gives -200.6,
        // cut to -200 and negated to 200.
        wshader->scroll->set(-std::trunc(rx * zoom), -std::trunc(ry * zoom), 0);
        h3d::Matrix* m = wshader->colorMatrix.get();
        // Starts from identity on each draw so that the adjustments below do not pile up from
        // frame to frame.
        m->identity();
        if (Env* env = game ? game->env.get() : nullptr) {
            m->colorSaturation(env->underWaterSaturation - 1);
            m->colorContrast(env->underWaterContrast);
            m->colorLightness(env->underWaterBrightness);
        }
        s->nextPass();
    }
    int n = content->triCount();
    if (n == 0) return;
    if (!ctx.beginDrawObject(*this, tile ? tile->getTexture() : nullptr)) return;
    // Tiles become triangles, with `rangeMax` exclusive: in a layer of 10 tiles, range 3 to 5
    // draws triangles 6 to 9, which are tiles 3 and 4. A range past the end is cut to the layer.
    int first = rangeMin < 0 ? 0 : 2 * rangeMin;
    int end = (0 < rangeMax && rangeMax < 2 * n) ? 2 * rangeMax : n;
    if (end > n) end = n;
    if (end <= first || !ctx.engine) return;
    content->doRender(*ctx.engine, first, end - first);
}

}  // namespace map::fx

QV_REFLECT(map::fx::TileLayerContent, "map.fx._TileGroupAnim.TileLayerContent") {
    b.method("reset", &map::fx::TileLayerContent::reset);
}

QV_REFLECT(map::fx::TileGroupAnim, "map.fx.TileGroupAnim") {
    using T = map::fx::TileGroupAnim;
    b.constructor<rt::Ref<h2d::Tile>, rt::Ref<h2d::Sprite>>();
    b.field("tile", &T::tile);
    b.field("rangeMin", &T::rangeMin);
    b.field("rangeMax", &T::rangeMax);
    b.field("isWater", &T::isWater);
    b.method("set_isWater", &T::set_isWater);
    b.method("reset", &T::reset);
    b.method("count", &T::count);
}
