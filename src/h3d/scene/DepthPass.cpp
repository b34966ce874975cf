/*
 * Both passes take a target from the context's texture cache, draw their group into it through the
 * base pass, and set the result as a shader global under an id looked up once in construct. The
 * global is set after the target is popped, ready for what is drawn afterwards. pushTarget and
 * popTarget must stay paired around the base draw.
 */
#include "h3d/scene/DepthPass.h"

#include "h3d/Engine.h"
#include "h3d/impl/TextureCache.h"
#include "h3d/mat/Texture.h"
#include "h3d/scene/RenderContext.h"
#include "h3d/shader/Buffers.h"
#include "hxsl/Cache.h"
#include "hxsl/SharedShader.h"
#include "rt/Array.h"
#include "rt/Reflect.h"

namespace h3d::scene {

void DepthPass::construct() {
    enableSky = false;
    reduceSize = 0;
    Super::construct("depth");
    depthMapId = hxsl::Globals::allocID("depthMap");
}

std::vector<hxsl::Output> DepthPass::getOutputs() {
    return {hxsl::Output::packFloat(hxsl::Output::val("output.depth"))};
}

pass::Object* DepthPass::draw(pass::Object* passes) {
    Engine& engine = *ctx->engine;
    // Each step of reduceSize halves both sides: 1280 by 720 becomes 640 by 360 at 1.
    auto t = ctx->textures->allocTarget("depthMap", engine.width >> reduceSize, engine.height >> reduceSize, true);
    engine.pushTarget(t);
    // Pixels no object covers keep this colour, so enableSky decides what the map holds there.
    engine.clear(enableSky ? 0 : 0xFF0000, 1.0);
    passes = Super::draw(passes);
    engine.popTarget();
    // Shaders reach the depth texture through the record's texture field; normalMap is the texture
    // itself.
    auto rec = rt::create<rt::Anon>();
    rec->set("texture", rt::Value(t));
    ctx->setGlobalID(depthMapId, rt::Value(rec));
    return passes;
}

void NormalPass::construct() {
    Super::construct("normal");
    normalMapId = hxsl::Globals::allocID("normalMap");
}

std::vector<hxsl::Output> NormalPass::getOutputs() {
    return {hxsl::Output::packNormal(hxsl::Output::val("output.normal"))};
}

pass::Object* NormalPass::draw(pass::Object* passes) {
    Engine& engine = *ctx->engine;
    auto t = ctx->textures->allocTarget("normalMap", engine.width, engine.height, true);
    engine.pushTarget(t);
    // Leaves uncovered pixels with 128 in each colour channel.
    engine.clear(0x808080, 1.0);
    passes = Super::draw(passes);
    engine.popTarget();
    ctx->setGlobalID(normalMapId, rt::Value(t));
    return passes;
}

}  // namespace h3d::scene

QV_REFLECT(h3d::scene::DepthPass, "h3d.scene.DepthPass") {
    b.constructor<>();
    b.field("enableSky", &h3d::scene::DepthPass::enableSky);
    b.field("reduceSize", &h3d::scene::DepthPass::reduceSize);
}

QV_REFLECT(h3d::scene::NormalPass, "h3d.scene.NormalPass") {
    b.constructor<>();
}
