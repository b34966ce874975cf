// The GPU side of the 2D render context: the base shader and the drawable's extra shaders, their
// parameters, the blend state and the draws, with the batching of plain tiles.
#include <algorithm>
#include <cmath>

#include "h2d/Drawable.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "h3d/Buffer.h"
#include "h3d/Indexes.h"
#include "h3d/impl/MemoryManager.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/pass/ShaderManager.h"
#include "h3d/shader/Base2d.h"
#include "h3d/shader/Batch2d.h"
#include "h3d/shader/Buffers.h"
#include "hxsl/RuntimeShader.h"
#include "hxsl/ShaderList.h"
#include "rt/Error.h"

namespace h2d {

namespace {
void setVec(rt::Ref<h3d::Vector>& v, double x, double y, double z, double w = 1) {
    if (!v) v = rt::create<h3d::Vector>();
    v->set(x, y, z, w);
}
// Copies the components instead of sharing the Ref, because setVec later writes into the base
// shader's vectors in place. A null source leaves the target as it was.
void copyVec(rt::Ref<h3d::Vector>& to, const rt::Ref<h3d::Vector>& from) {
    if (from) setVec(to, from->x, from->y, from->z, from->w);
}

// A batched tile's vertex: the unit quad's corner, its uv and vertex colour as in the shared quad,
// then the values Base2d takes as parameters: the colour, the two transform rows, the sub-rectangle.
constexpr int kQuadStride = 8 + 4 + 3 + 3 + 4;
// Tiles drawn by one call at most, and the most the per-frame buffer grows to.
constexpr int kMaxHeldQuads = 1024;
// Must not be below kMaxHeldQuads: when a run does not fit, flushQuads starts again at quad 0 and
// needs room for the whole run.
constexpr int kMaxBufferQuads = 4096;
}  // namespace

RenderContext::RenderContext() { held_.ctx = this; }

// The engine may still point at held_, which dies with the context. Tiles still held are dropped,
// not drawn.
RenderContext::~RenderContext() {
    if (engine) engine->releaseDraws(&held_);
}

// The two shaders get a list each, because beginDraw links a drawable's shaders behind the base
// shader while the batch shader stays alone. With depth compare Always, draw order decides what
// covers what.
void RenderContext::initGpu() {
    baseShader = rt::create<h3d::shader::Base2d>();
    baseShader->setPriority(100);
    baseShader->zValue = 0;
    manager = rt::create<h3d::pass::ShaderManager>();
    pass = rt::create<h3d::mat::Pass>(rt::String(""));
    pass->depth(true, h3d::mat::Compare::Always);
    pass->set_culling(h3d::mat::Face::None);
    pass->setBlendMode(BlendMode::Alpha);
    baseShaderList = rt::create<hxsl::ShaderList>(rt::Ref<hxsl::Shader>(baseShader), nullptr);
    batchShader_ = rt::create<h3d::shader::Batch2d>();
    batchShader_->setPriority(100);
    batchShaderList_ = rt::create<hxsl::ShaderList>(rt::Ref<hxsl::Shader>(batchShader_), nullptr);
}

void RenderContext::beginGpu() {
    flushQuads();
    quadBufferUsed_ = 0;
    manager->globals->set(rt::String("time"), rt::Value(time));
    baseShader->set_pixelAlign(false);
    if (engine) setVec(baseShader->halfPixelInverse, 0.5 / engine->width, 0.5 / engine->height, 0, 1);
    double w = curWidth, h = curHeight;
    // A negative half size, then a scale: 800 x 600 gives -400, -300, 0.0025 and -1/300. Added
    // first and then multiplied, they take x from 0..800 to -1..1 and y from 0..600 to 1..-1.
    setVec(baseShader->viewport, -w * 0.5, -h * 0.5, 2 / w, -2 / h);
    setVec(baseShader->filterMatrixA, 1, 0, 0, 1);
    setVec(baseShader->filterMatrixB, 0, 1, 0, 1);
    baseShaderList->next = nullptr;
    initShaders(baseShaderList);
    if (engine) engine->selectMaterial(pass.get());
}

void RenderContext::endGpu() {
    flushQuads();
    // Lets go of the last drawable's shader list, which would otherwise be referenced until the
    // next frame.
    baseShaderList->next = nullptr;
}

// The flush comes first because it may draw from quadBuffer_. Both vertex buffers are made again
// by the next draw that finds them missing.
void RenderContext::dispose() {
    flushQuads();
    if (quadBuffer_) quadBuffer_->dispose();
    quadBuffer_ = nullptr;
    if (textures) textures->dispose();
    if (fixedBuffer) fixedBuffer->dispose();
    fixedBuffer = nullptr;
}

// Without an engine only the list is recorded. buffers_ must fit the compiled shader before
// fillGlobals writes into it, so it is created or grown first. Buffer set 0 goes up here; sets 1
// and 2 follow after fillParams, just before a draw.
void RenderContext::initShaders(const rt::Ref<hxsl::ShaderList>& list) {
    currentShaders = list;
    if (!engine) return;
    compiledShader = manager->compileShaders(list.get());
    if (!buffers_)
        buffers_ = std::make_unique<h3d::shader::Buffers>(*compiledShader);
    else
        buffers_->grow(*compiledShader);
    manager->fillGlobals(*buffers_, *compiledShader);
    engine->selectShader(compiledShader);
    engine->uploadShaderBuffers(*buffers_, 0);
}

// A null t stands for the screen, sized by the engine. Held tiles take the viewport from the base
// shader when they are flushed, so they must be flushed before this call.
void RenderContext::setTargetParams(h3d::mat::Texture* t, int x, int y, int w, int h) {
    double pw = t ? t->width : (engine ? engine->width : w), ph = t ? t->height : (engine ? engine->height : h);
    initShaders(baseShaderList);
    setVec(baseShader->halfPixelInverse, 0.5 / pw, 0.5 / ph, 0, 1);
    setVec(baseShader->viewport, -w * 0.5 - x, -h * 0.5 - y, 2.0 / w, -2.0 / h);
}

bool RenderContext::beginDraw(Drawable& obj, h3d::mat::Texture* tex, bool isRelative, bool hasUVPos) {
    // Held tiles were requested earlier and must land beneath this draw. A flush also makes the
    // batch list current, so the lists are compared only after it.
    flushQuads();
    if (onBeginDraw && !onBeginDraw(rt::Ref<Drawable>(&obj))) return false;
    bool paramsChanged = false, shaderChanged = false;
    hxsl::ShaderList* s = obj.shaders.get();
    hxsl::ShaderList* t = currentShaders ? currentShaders->next.get() : nullptr;
    while (s && t) {
        // Read before updateConstants, which may change the instance: s->s and t->s can be the
        // same shader object.
        auto prevInst = t->s->instance;
        s->s->updateConstants(*manager->globals);
        if (s->s != t->s) paramsChanged = true;
        if (s->s->instance != prevInst) shaderChanged = true;
        s = s->next.get();
        t = t->next.get();
    }
    // Reuse needs chains of equal length, equal instances and unchanged flags. Two drawables with
    // separate shader objects of one instance differ only in parameters, so relinking the chain is
    // enough: beforeDraw reads the values through it.
    if (!s && !t && currentShaders == baseShaderList && baseShader->isRelative == isRelative && baseShader->hasUVPos == hasUVPos &&
        !shaderChanged && baseShader->killAlpha == killAlpha) {
        if (paramsChanged) {
            if (currentShaders != baseShaderList) rt::throwError("!");
            baseShaderList->next = obj.shaders;
        }
    } else {
        baseShader->set_hasUVPos(hasUVPos);
        baseShader->set_isRelative(isRelative);
        baseShader->set_killAlpha(killAlpha);
        baseShader->updateConstants(*manager->globals);
        baseShaderList->next = obj.shaders;
        initShaders(baseShaderList);
    }
    texture = tex;
    stride = 8;
    currentObj = &obj;
    return true;
}

void RenderContext::setFilterMatrix(const double a[3], const double b[3]) {
    flushQuads();
    for (int i = 0; i < 3; i++) filterA[i] = a[i], filterB[i] = b[i];
    setVec(baseShader->filterMatrixA, a[0], a[1], a[2], 1);
    setVec(baseShader->filterMatrixB, b[0], b[1], b[2], 1);
}

// The sprite whose filter is being rendered is drawn white at alpha 1, so neither its own colour
// nor globalAlpha enters the filter's target.
void RenderContext::setColor(const Drawable& obj) {
    if (inFilter == &obj)
        setVec(baseShader->color, 1, 1, 1, 1);
    else
        setVec(baseShader->color, obj.color->x, obj.color->y, obj.color->z, obj.color->w * globalAlpha);
}

// Colour, matrix rows and uvPos must be set on the base shader before this call: fillParams copies
// the parameters into buffers_, and the uploads send that copy.
void RenderContext::beforeDraw() {
    if (!texture) texture = h3d::mat::Texture::fromColor(0xFF00FF);
    baseShader->texture = texture;
    Drawable& obj = *currentObj;
    bool smooth = obj.smooth ? *obj.smooth : defaultSmooth;
    texture->set_filter(smooth ? h3d::mat::Filter::Linear : h3d::mat::Filter::Nearest);
    // A filtered drawable repeats its texture only while drawn into its filter's target.
    bool wrap = obj.tileWrap && (!obj.filter || inFilter);
    texture->set_wrap(wrap ? h3d::mat::Wrap::Repeat : h3d::mat::Wrap::Clamp);
    BlendMode blend = obj.blendMode;
    if (blend == BlendMode::Erase && inFilter == &obj) blend = BlendMode::Add;
    if (blend != currentBlend) {
        currentBlend = blend;
        pass->setBlendMode(blend);
    }
    manager->fillParams(*buffers_, *compiledShader, currentShaders.get());
    engine->selectMaterial(pass.get());
    engine->uploadShaderBuffers(*buffers_, 1);
    engine->uploadShaderBuffers(*buffers_, 2);
}

bool RenderContext::drawTile(Drawable& obj, Tile* tile) {
    if (!tile || !engine || isCulled(obj, *tile)) return false;
    if (!obj.shaders) return holdTile(obj, *tile);
    if (!beginDraw(obj, tile->getTexture(), true, true)) return false;
    setColor(obj);
    const Tile& t = *tile;
    // Stretches the unit quad over the tile. A 32 x 16 tile with dx -16 and dy -8, on an unscaled,
    // unrotated sprite at (100, 50), gives rows (32, 0, 84) and (0, 16, 42): its corners run from
    // (84, 42) to (116, 58).
    setVec(baseShader->absoluteMatrixA, t.width * obj.matA, t.height * obj.matC, obj.absX + t.dx * obj.matA + t.dy * obj.matC);
    setVec(baseShader->absoluteMatrixB, t.width * obj.matB, t.height * obj.matD, obj.absY + t.dx * obj.matB + t.dy * obj.matD);
    // Start and size, not start and end: u 0.25 with u2 0.75 is stored as 0.25 and 0.5.
    setVec(baseShader->uvPos, t.u, t.v, t.u2 - t.u, t.v2 - t.v);
    beforeDraw();
    if (!fixedBuffer || fixedBuffer->isDisposed()) {
        static const float quad[32] = {0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1,
                                       1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        fixedBuffer = h3d::Buffer::ofFloats(quad, 8, {h3d::BufferFlag::Quads, h3d::BufferFlag::RawFormat});
    }
    engine->renderBuffer(fixedBuffer.get(), engine->mem->quadIndexes.get(), 2, 0, 2);
    return true;
}

// The rows leave out any tile size or offset, as the vertices are already in local units. The
// caller's own draw must follow before another drawable changes the state.
bool RenderContext::beginDrawObject(Drawable& obj, h3d::mat::Texture* tex) {
    if (!engine || !beginDraw(obj, tex, true, false)) return false;
    setColor(obj);
    setVec(baseShader->absoluteMatrixA, obj.matA, obj.matC, obj.absX);
    setVec(baseShader->absoluteMatrixB, obj.matB, obj.matD, obj.absY);
    beforeDraw();
    return true;
}

// Colour, transform and uv go into the vertices, so tiles that differ in them still share a call.
// globalAlpha is fixed here, while the filter rows and viewport are read at the flush and must not
// change before it.
bool RenderContext::holdTile(Drawable& obj, const Tile& t) {
    if (onBeginDraw && !onBeginDraw(rt::Ref<Drawable>(&obj))) return false;
    // The state beforeDraw would give this tile alone.
    rt::Ref<h3d::mat::Texture> tex = t.getTexture();
    if (!tex) tex = h3d::mat::Texture::fromColor(0xFF00FF);
    bool smooth = obj.smooth ? *obj.smooth : defaultSmooth;
    bool wrap = obj.tileWrap && (!obj.filter || inFilter);
    BlendMode blend = obj.blendMode;
    if (blend == BlendMode::Erase && inFilter == &obj) blend = BlendMode::Add;
    // These values hold for a whole call, so a change in one ends the run: textures A, A, B, A
    // make three calls. A run also ends at 1024 tiles.
    if (heldQuads_ > 0 && (tex != heldTexture_ || smooth != heldSmooth_ || wrap != heldWrap_ || blend != heldBlend_ ||
                           killAlpha != heldKillAlpha_ || heldQuads_ >= kMaxHeldQuads))
        flushQuads();
    if (heldQuads_ == 0) {
        heldTexture_ = tex;
        heldSmooth_ = smooth, heldWrap_ = wrap, heldBlend_ = blend, heldKillAlpha_ = killAlpha;
        engine->holdDraws(&held_);
    }
    float color[4] = {1, 1, 1, 1};
    if (inFilter != &obj) {
        color[0] = float(obj.color->x), color[1] = float(obj.color->y), color[2] = float(obj.color->z);
        color[3] = float(obj.color->w * globalAlpha);
    }
    const float rowA[3] = {float(t.width * obj.matA), float(t.height * obj.matC), float(obj.absX + t.dx * obj.matA + t.dy * obj.matC)};
    const float rowB[3] = {float(t.width * obj.matB), float(t.height * obj.matD), float(obj.absY + t.dx * obj.matB + t.dy * obj.matD)};
    const float uvPos[4] = {float(t.u), float(t.v), float(t.u2 - t.u), float(t.v2 - t.v)};
    size_t at = quadData_.size();
    quadData_.resize(at + 4 * kQuadStride);
    // Taken after resize, which may move the storage. A vertex is 22 floats, with the colour at 8,
    // the rows at 12 and 15 and the sub-rectangle at 18.
    float* v = quadData_.data() + at;
    for (int corner = 0; corner < 4; corner++, v += kQuadStride) {
        // The shared quad's corners in its order: (0, 0), (0, 1), (1, 0), (1, 1).
        float x = float(corner >> 1), y = float(corner & 1);
        v[0] = x, v[1] = y, v[2] = x, v[3] = y;
        v[4] = v[5] = v[6] = v[7] = 1;
        std::copy(color, color + 4, v + 8);
        std::copy(rowA, rowA + 3, v + 12);
        std::copy(rowB, rowB + 3, v + 15);
        std::copy(uvPos, uvPos + 4, v + 18);
    }
    heldQuads_++;
    texture = tex;
    stride = 8;
    currentObj = &obj;
    return true;
}

void RenderContext::flushQuads() {
    if (heldQuads_ == 0) return;
    int n = heldQuads_;
    // Zeroed before the engine is called, so that a nested flush returns at once.
    heldQuads_ = 0;
    engine->releaseDraws(&held_);
    rt::Ref<h3d::mat::Texture> tex = std::move(heldTexture_);
    // The target's and the filter's values, as the base shader has them now.
    h3d::shader::Batch2d& b = *batchShader_;
    b.zValue = baseShader->zValue;
    copyVec(b.filterMatrixA, baseShader->filterMatrixA);
    copyVec(b.filterMatrixB, baseShader->filterMatrixB);
    copyVec(b.halfPixelInverse, baseShader->halfPixelInverse);
    copyVec(b.viewport, baseShader->viewport);
    b.set_killAlpha(heldKillAlpha_);
    b.set_pixelAlign(baseShader->pixelAlign);
    initShaders(batchShaderList_);
    b.texture = tex;
    tex->set_filter(heldSmooth_ ? h3d::mat::Filter::Linear : h3d::mat::Filter::Nearest);
    tex->set_wrap(heldWrap_ ? h3d::mat::Wrap::Repeat : h3d::mat::Wrap::Clamp);
    if (heldBlend_ != currentBlend) {
        currentBlend = heldBlend_;
        pass->setBlendMode(heldBlend_);
    }
    manager->fillParams(*buffers_, *compiledShader, currentShaders.get());
    engine->selectMaterial(pass.get());
    engine->uploadShaderBuffers(*buffers_, 1);
    engine->uploadShaderBuffers(*buffers_, 2);
    // The frame's tiles go one after the other in one buffer, made larger when a frame needs it.
    int capacity = quadBuffer_ && !quadBuffer_->isDisposed() ? quadBuffer_->vertices / 4 : 0;
    // Earlier tiles are already drawn, so a new buffer need not copy them. With 250 of 256 quads
    // used and 20 more to come, capacity doubles to 512 and writing goes on at quad 250. With 4000
    // of 4096 used and 1000 more, the cap holds and writing restarts at 0.
    if (quadBufferUsed_ + n > capacity) {
        if (quadBuffer_) quadBuffer_->dispose();
        capacity = std::max(256, std::min(kMaxBufferQuads, std::max(capacity * 2, quadBufferUsed_ + n)));
        if (quadBufferUsed_ + n > capacity) quadBufferUsed_ = 0;
        quadBuffer_ = rt::create<h3d::Buffer>(capacity * 4, kQuadStride,
                                              std::initializer_list<h3d::BufferFlag>{h3d::BufferFlag::Dynamic, h3d::BufferFlag::Quads,
                                                                                     h3d::BufferFlag::RawFormat});
    }
    // A quad is four vertices and two triangles: with 10 quads used, a run of 3 is uploaded at
    // vertex 40 and drawn as 6 triangles from triangle 20.
    quadBuffer_->uploadVector(quadData_, 0, n * 4, quadBufferUsed_ * 4);
    quadData_.clear();
    engine->renderBuffer(quadBuffer_.get(), engine->mem->quadIndexes.get(), 2, quadBufferUsed_ * 2, n * 2);
    quadBufferUsed_ += n;
}

}  // namespace h2d
