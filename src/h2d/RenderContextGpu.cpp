// The GPU side of the 2D render context: the base shader and the drawable's extra shaders, their
// parameters, the blend state and the draws.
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
}  // namespace

RenderContext::RenderContext() = default;
RenderContext::~RenderContext() = default;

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
}

void RenderContext::beginGpu() {
    manager->globals->set(rt::String("time"), rt::Value(time));
    baseShader->set_pixelAlign(false);
    if (engine) setVec(baseShader->halfPixelInverse, 0.5 / engine->width, 0.5 / engine->height, 0, 1);
    double w = curWidth, h = curHeight;
    setVec(baseShader->viewport, -w * 0.5, -h * 0.5, 2 / w, -2 / h);
    setVec(baseShader->filterMatrixA, 1, 0, 0, 1);
    setVec(baseShader->filterMatrixB, 0, 1, 0, 1);
    baseShaderList->next = nullptr;
    initShaders(baseShaderList);
    if (engine) engine->selectMaterial(pass.get());
}

void RenderContext::endGpu() { baseShaderList->next = nullptr; }

void RenderContext::dispose() {
    if (textures) textures->dispose();
    if (fixedBuffer) fixedBuffer->dispose();
    fixedBuffer = nullptr;
}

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

void RenderContext::setTargetParams(h3d::mat::Texture* t, int x, int y, int w, int h) {
    double pw = t ? t->width : (engine ? engine->width : w), ph = t ? t->height : (engine ? engine->height : h);
    initShaders(baseShaderList);
    setVec(baseShader->halfPixelInverse, 0.5 / pw, 0.5 / ph, 0, 1);
    setVec(baseShader->viewport, -w * 0.5 - x, -h * 0.5 - y, 2.0 / w, -2.0 / h);
}

bool RenderContext::beginDraw(Drawable& obj, h3d::mat::Texture* tex, bool isRelative, bool hasUVPos) {
    if (onBeginDraw && !onBeginDraw(rt::Ref<Drawable>(&obj))) return false;
    bool paramsChanged = false, shaderChanged = false;
    hxsl::ShaderList* s = obj.shaders.get();
    hxsl::ShaderList* t = currentShaders ? currentShaders->next.get() : nullptr;
    while (s && t) {
        auto prevInst = t->s->instance;
        s->s->updateConstants(*manager->globals);
        if (s->s != t->s) paramsChanged = true;
        if (s->s->instance != prevInst) shaderChanged = true;
        s = s->next.get();
        t = t->next.get();
    }
    if (!s && !t && currentShaders && baseShader->isRelative == isRelative && baseShader->hasUVPos == hasUVPos &&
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
    for (int i = 0; i < 3; i++) filterA[i] = a[i], filterB[i] = b[i];
    setVec(baseShader->filterMatrixA, a[0], a[1], a[2], 1);
    setVec(baseShader->filterMatrixB, b[0], b[1], b[2], 1);
}

void RenderContext::setColor(const Drawable& obj) {
    if (inFilter == &obj)
        setVec(baseShader->color, 1, 1, 1, 1);
    else
        setVec(baseShader->color, obj.color->x, obj.color->y, obj.color->z, obj.color->w * globalAlpha);
}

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
    if (!beginDraw(obj, tile->getTexture(), true, true)) return false;
    setColor(obj);
    const Tile& t = *tile;
    setVec(baseShader->absoluteMatrixA, t.width * obj.matA, t.height * obj.matC, obj.absX + t.dx * obj.matA + t.dy * obj.matC);
    setVec(baseShader->absoluteMatrixB, t.width * obj.matB, t.height * obj.matD, obj.absY + t.dx * obj.matB + t.dy * obj.matD);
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

bool RenderContext::beginDrawObject(Drawable& obj, h3d::mat::Texture* tex) {
    if (!engine || !beginDraw(obj, tex, true, false)) return false;
    setColor(obj);
    setVec(baseShader->absoluteMatrixA, obj.matA, obj.matC, obj.absX);
    setVec(baseShader->absoluteMatrixB, obj.matB, obj.matD, obj.absY);
    beforeDraw();
    return true;
}

}  // namespace h2d
