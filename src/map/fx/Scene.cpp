/*
 * Draws the scene's children into a chain of textures, then draws the last texture through `fx`. A
 * frame starts at pass 0, and a child that calls `nextPass` closes the current target and opens
 * the following one. `targets` outlives the frame, and the `currentPass` left by one frame tells
 * the next whether the list still fits.
 */
#include "map/fx/Scene.h"

#include "h2d/Bitmap.h"
#include "h2d/RenderContext.h"
#include "h2d/Tile.h"
#include "h3d/Engine.h"
#include "h3d/Matrix.h"
#include "h3d/mat/Texture.h"
#include "h3d/shader/ColorMatrix.h"
#include "rt/Reflect.h"

namespace map::fx {

void Scene::construct() {
    Super::construct();
    currentPass = -1;
    // A child of the scene, yet kept hidden so that the ordinary drawing of children skips it;
    // `drawRec` shows it for the final step.
    fx = rt::create<h2d::Bitmap>(nullptr, rt::Ref<h2d::Sprite>(this));
    fx->blendMode = h2d::BlendMode::None;
    fx->set_visible(false);
    auto cm = rt::create<h3d::shader::ColorMatrix>(rt::Ref<rt::Array>());
    fx->addShader(cm);
    colorMatrix = cm->matrix;
    mask = rt::create<h2d::Bitmap>(nullptr, rt::Ref<h2d::Sprite>(this));
    mask->set_visible(false);
}

h3d::mat::Texture* Scene::getCurrent() const {
    if (currentPass < 0 || size_t(currentPass) >= targets.size()) return nullptr;
    return targets[size_t(currentPass)].get();
}

void Scene::nextPass(bool noClear) {
    // Tests the value before the increment: coming from -1 there is no earlier pass to pop.
    if (currentPass++ >= 0) ctx->popTarget(false);
    h3d::Engine* engine = ctx->engine.get();
    int w = engine ? engine->width : width, h = engine ? engine->height : height;
    size_t i = size_t(currentPass);
    rt::Ref<h3d::mat::Texture> t = i < targets.size() ? targets[i] : nullptr;
    if (!t || t->width != w || t->height != h || t->isDisposed()) {
        if (t) t->dispose();
        t = rt::create<h3d::mat::Texture>(w, h, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
        if (i >= targets.size()) targets.resize(i + 1);
        targets[i] = t;
        // Passes are created in ascending order, so `fx` ends on the highest one. A target 1920
        // wide in a scene 960 wide gives a scale of 0.5.
        if (i == targets.size() - 1) {
            fx->tile = h2d::Tile::fromTexture(t);
            fx->posChanged = true;
            double s = double(width) / t->width;
            fx->setScale(s);
        }
    }
    ctx->pushTarget(t, 0, 0, width, height);
    if (!noClear && engine) engine->clear(engine->backgroundColor.value_or(0));
}

void Scene::drawRec(h2d::RenderContext& c) {
    if (!visible) return;
    // With two targets after a one-pass frame, `fx` would keep showing the unused second, so a
    // mismatch rebuilds the list.
    if (targets.size() != size_t(currentPass + 1)) clearPasses();
    currentPass = -1;
    nextPass();
    h2d::Sprite::drawRec(c);
    c.popTarget();
    fx->set_visible(true);
    try {
        fx->drawRec(c);
    } catch (...) {
        fx->set_visible(false);
        throw;
    }
    fx->set_visible(false);
}

// Once out of `targets`, the texture is no longer disposed by `clearPasses` while the bitmap uses
// it; the shorter list makes the next `drawRec` start afresh.
rt::Ref<h2d::Bitmap> Scene::captureBitmap() {
    if (targets.empty()) return nullptr;
    rt::Ref<h3d::mat::Texture> t = targets.back();
    targets.pop_back();
    return rt::create<h2d::Bitmap>(h2d::Tile::fromTexture(t), nullptr);
}

void Scene::clearPasses() {
    for (auto& t : targets)
        if (t) t->dispose();
    targets.clear();
}

void Scene::dispose() {
    clearPasses();
    Super::dispose();
}

}  // namespace map::fx

QV_REFLECT(map::fx::Scene, "map.fx.Scene") {
    using T = map::fx::Scene;
    b.field("currentPass", &T::currentPass);
    b.field("fx", &T::fx);
    b.field("mask", &T::mask);
    b.field("colorMatrix", &T::colorMatrix);
    b.method("nextPass", &T::nextPass);
    b.method("clearPasses", &T::clearPasses);
    b.method("captureBitmap", &T::captureBitmap);
}
