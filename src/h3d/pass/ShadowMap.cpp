/*
 * Renders the shadow casters as depth from a camera looking along the shadow light's direction,
 * then hands the result to receiving materials as frame globals. The draw step aims the light
 * camera and picks the target, setGlobals fits that camera's orthographic box through
 * calcShadowBounds and swaps in its matrix, and publish stores the results under ids allocated at
 * construction. The light camera is the shared state between these steps: its axes must be current
 * before the box is measured, and it must be updated again once the box is known.
 */
#include "h3d/pass/ShadowMap.h"

#include "h3d/Camera.h"
#include "h3d/Engine.h"
#include "h3d/Vector.h"
#include "h3d/col/Bounds.h"
#include "h3d/impl/TextureCache.h"
#include "h3d/mat/DepthBuffer.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Texture.h"
#include "h3d/pass/Blur.h"
#include "h3d/pass/Border.h"
#include "h3d/prim/Primitive.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/LightSystem.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/RenderContext.h"
#include "h3d/scene/Scene.h"
#include "h3d/shader/Buffers.h"
#include "hxsl/Cache.h"
#include "hxsl/SharedShader.h"
#include "rt/Array.h"
#include "rt/Reflect.h"

namespace h3d::pass {

void ShadowMap::construct(int s) {
    // The callback holds a raw this, so it must not be called once this pass is gone.
    calcShadowBounds = [this](Camera& c) { defaultShadowBounds(c); };
    power = 10;
    bias = 0.01;
    Super::construct("shadow");
    set_size(s);
    lightCamera = rt::create<Camera>();
    lightCamera->orthoBounds = rt::create<col::Bounds>();
    shadowMapId = hxsl::Globals::allocID("shadow.map");
    shadowProjId = hxsl::Globals::allocID("shadow.proj");
    shadowColorId = hxsl::Globals::allocID("shadow.color");
    shadowPowerId = hxsl::Globals::allocID("shadow.power");
    shadowBiasId = hxsl::Globals::allocID("shadow.bias");
    color = rt::create<Vector>(0, 0, 0, 1);
    blur = rt::create<Blur>(2, 3, 1.0, 1.0);
    Engine* engine = Engine::CURRENT.get();
    // With driver support the pass owns a depth buffer that draw creates on demand. Otherwise it
    // borrows the shared default one, and dispose uses this flag to leave that one alone.
    customDepth = engine && engine->driver->hasFeature(impl::Feature::AllocDepthBuffer);
    if (!customDepth) depth = mat::DepthBuffer::getDefault();
}

int ShadowMap::set_size(int s) {
    size = s;
    // The border is built for one size and has to be replaced with it. The depth buffer is left to
    // draw, which compares its dimensions with size.
    if (border) border->dispose();
    border = rt::create<Border>(s, s);
    return s;
}

void ShadowMap::dispose() {
    Super::dispose();
    if (blur) blur->dispose();
    if (border) border->dispose();
    if (customDepth && depth) depth->dispose();
}

std::vector<hxsl::Output> ShadowMap::getOutputs() {
    return {hxsl::Output::packFloat(hxsl::Output::val("output.depth"))};
}

void ShadowMap::setGlobals() {
    Super::setGlobals();
    // The default callback grows the box point by point, so the previous frame's extent must be
    // cleared first.
    lightCamera->orthoBounds->empty();
    calcShadowBounds(*lightCamera);
    // The second update brings the fitted box into m, which then takes the place of the
    // view-projection for the caster shaders.
    lightCamera->update();
    manager->globals->map[cameraViewProj_id] = rt::Value(lightCamera->m);
}

void ShadowMap::defaultShadowBounds(Camera& camera) {
    auto& ctx = *this->ctx;
    col::Bounds& box = *camera.orthoBounds;
    ctx.scene->iterVisibleMeshes([&](scene::Mesh& m) {
        if (!m.primitive || !m.material || !m.material->castShadows) return;
        auto b = m.primitive->getBounds();
        // An empty box has its maximum below its minimum, and its corners would wreck the fit.
        if (b->xMax < b->xMin) return;
        Matrix mt;
        mt.multiply3x4(*m.getAbsPos(), *camera.mcam);
        const double xs[2] = {b->xMin, b->xMax}, ys[2] = {b->yMin, b->yMax}, zs[2] = {b->zMin, b->zMax};
        // All eight corners are needed once the box is rotated. A unit square turned 45 degrees
        // has two opposite corners at the same x, yet is about 1.41 wide.
        for (double x : xs)
            for (double y : ys)
                for (double z : zs) {
                    double px = x, py = y, pz = z;
                    mt.transformPoint(px, py, pz);
                    box.addPoint(px, py, pz);
                }
    });
    // Only what the scene camera can see may receive a shadow.
    col::Bounds view;
    view.construct();
    for (auto& c : ctx.camera->getFrustumCorners()) {
        c->transform(*camera.mcam);
        view.addPoint(c->x, c->y, c->z);
    }
    box.intersection(box, view);
    box.scaleCenter(1.01);
}

pass::Object* ShadowMap::draw(pass::Object* passes) {
    auto& ctx = *this->ctx;
    Engine& engine = *ctx.engine;
    if (!passes) {
        // Nothing casts a shadow this frame: a map that says so, for the materials that receive.
        auto none = ctx.textures->allocTarget("shadowMapEmpty", 1, 1, false);
        engine.pushTarget(none);
        engine.clear(0xFFFFFF, 1.0);
        engine.popTarget();
        publish(none);
        return passes;
    }
    auto tex = ctx.textures->allocTarget("shadowMap", size, size, false);
    // A call to set_size shows up here as a mismatch, and the buffer is rebuilt before it is
    // attached to the target.
    if (customDepth && (!depth || depth->width != size || depth->height != size || depth->isDisposed())) {
        if (depth) depth->dispose();
        depth = rt::create<mat::DepthBuffer>(size, size);
    }
    tex->depthBuffer = depth;

    Camera& sc = *ctx.camera;
    rt::Ref<Vector> dir;
    if (ctx.lightSystem && ctx.lightSystem->shadowLight) dir = ctx.lightSystem->shadowLight->getShadowDirection();
    Vector& t = *lightCamera->target;
    if (dir) {
        t.set(dir->x, dir->y, dir->z, 1);
        t.normalize();
    } else {
        t.set(0, 0, -1, 1);
    }
    // The target lies one unit from the position along the light direction. With no shadow light
    // and a scene target of (5, 5, 0), the camera sits there and looks at (5, 5, -1).
    t.x += sc.target->x, t.y += sc.target->y, t.z += sc.target->z;
    lightCamera->pos->load(*sc.target);
    // Refreshes mcam, which defaultShadowBounds uses to measure casters in light space.
    lightCamera->update();

    engine.pushTarget(tex);
    engine.clear(0xFFFFFF, 1.0);
    passes = Super::draw(passes);
    // Drawn after the casters so that the frame covers them at the edges, and before the blur
    // reads the map.
    if (border) border->render();
    engine.popTarget();
    if (blur && blur->quality > 0 && blur->passes > 0)
        blur->apply(tex, ctx.textures->allocTarget("tmpBlur", size, size, false), nullptr, true);

    publish(tex);
    return passes;
}

// Runs on both paths of draw, so receivers get a texture even in a frame without casters; the
// matrix is then whatever the light camera last held.
void ShadowMap::publish(const rt::Ref<mat::Texture>& tex) {
    auto& ctx = *this->ctx;
    auto map = rt::create<rt::Anon>();
    map->set("texture", rt::Value(tex));
    ctx.setGlobalID(shadowMapId, rt::Value(map));
    ctx.setGlobalID(shadowProjId, rt::Value(lightCamera->m));
    ctx.setGlobalID(shadowColorId, rt::Value(color));
    ctx.setGlobalID(shadowPowerId, rt::Value(power));
    ctx.setGlobalID(shadowBiasId, rt::Value(bias));
}

ShadowMap::~ShadowMap() = default;

}  // namespace h3d::pass

QV_REFLECT(h3d::pass::ShadowMap, "h3d.pass.ShadowMap") {
    using S = h3d::pass::ShadowMap;
    b.constructor<int>();
    b.field("size", &S::size);
    b.field("blur", &S::blur).field("border", &S::border);
    b.field("color", &S::color);
    b.field("power", &S::power);
    b.field("bias", &S::bias);
    b.method("set_size", &S::set_size);
}
