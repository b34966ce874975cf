// The GPU side of the 2D render context: shader list, parameters, blend state and draws.
#include <cmath>

#include "h2d/Drawable.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "h3d/Buffer.h"
#include "h3d/mat/Texture.h"

namespace h2d {

void RenderContext::initGpu() {}
void RenderContext::beginGpu() {}
void RenderContext::endGpu() {}
void RenderContext::dispose() {
    if (textures) textures->dispose();
    if (fixedBuffer) fixedBuffer->dispose();
    fixedBuffer = nullptr;
}

bool RenderContext::beginDraw(Drawable& obj, h3d::mat::Texture* tex, bool, bool) {
    if (onBeginDraw && !onBeginDraw(rt::Ref<Drawable>(&obj))) return false;
    texture = tex;
    stride = 8;
    currentObj = &obj;
    return true;
}

void RenderContext::beforeDraw() {}
void RenderContext::initShaders(const rt::Ref<hxsl::ShaderList>&) {}
void RenderContext::setTargetParams(h3d::mat::Texture*, int, int, int, int) {}
void RenderContext::setColor(const Drawable&) {}

bool RenderContext::drawTile(Drawable& obj, Tile* tile) {
    if (!tile || isCulled(obj, *tile)) return false;
    return beginDraw(obj, tile->getTexture(), true, true);
}

bool RenderContext::beginDrawObject(Drawable& obj, h3d::mat::Texture* tex) {
    return beginDraw(obj, tex, true, false);
}

}  // namespace h2d
