#include "h3d/pass/Default.h"

#include "h3d/Camera.h"
#include "h3d/Engine.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/mat/Pass.h"
#include "h3d/pass/Object.h"
#include "h3d/scene/LightSystem.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/RenderContext.h"
#include "h3d/shader/Buffers.h"
#include "hxsl/RuntimeShader.h"
#include "hxsl/SharedShader.h"
#include "rt/Reflect.h"

namespace h3d::pass {

Default::~Default() = default;

void Default::construct(const rt::String& n) {
    Super::construct(n);
    manager = rt::create<ShaderManager>();
    auto id = [](const char* p) { return hxsl::Globals::allocID(p); };
    cameraViewProj_id = id("camera.viewProj");
    cameraView_id = id("camera.view");
    cameraProj_id = id("camera.proj");
    cameraPos_id = id("camera.position");
    cameraInverseViewProj_id = id("camera.inverseViewProj");
    cameraProjDiag_id = id("camera.projDiag");
    cameraNear_id = id("camera.zNear");
    cameraFar_id = id("camera.zFar");
    globalTime_id = id("global.time");
    pixelSize_id = id("global.pixelSize");
    globalModelView_id = id("global.modelView");
    globalModelViewInverse_id = id("global.modelViewInverse");
}

void Default::setGlobals() {
    auto& g = manager->globals->map;
    Camera& cam = *ctx->camera;
    g[cameraViewProj_id] = rt::Value(cam.m);
    g[cameraView_id] = rt::Value(cam.mcam);
    g[cameraProj_id] = rt::Value(cam.mproj);
    g[cameraPos_id] = rt::Value(cam.pos);
    g[cameraInverseViewProj_id] = rt::Value(cam.getInverseViewProj());
    g[cameraProjDiag_id] = rt::Value(rt::create<Vector>(cam.mproj->_11, cam.mproj->_22, cam.mproj->_33, cam.mproj->_44));
    g[cameraNear_id] = rt::Value(cam.zNear);
    g[cameraFar_id] = rt::Value(cam.zFar);
    g[globalTime_id] = rt::Value(ctx->time);
    Engine& e = *ctx->engine;
    g[pixelSize_id] = rt::Value(rt::create<Vector>(2.0 / e.width, 2.0 / e.height, 0, 0));
    for (auto& s : ctx->sharedGlobals) g[s.gid] = s.value;
    if (ctx->lightSystem) ctx->lightSystem->initGlobals(*manager->globals);
}

pass::Object* Default::draw(pass::Object* passes) {
    if (!passes) return passes;
    if (!outputsSet_) {
        manager->setOutput(getOutputs());
        outputsSet_ = true;
    }
    setGlobals();
    Engine& engine = *ctx->engine;
    auto& g = manager->globals->map;
    for (pass::Object* p = passes; p; p = p->next) {
        hxsl::ShaderList* shaders = p->pass->getShadersRec();
        if (p->pass->enableLights && ctx->lightSystem) shaders = ctx->lightSystem->computeLight(*p->obj, shaders);
        p->shaders = shaders;
        // Per object: its world matrix and inverse.
        g[globalModelView_id] = rt::Value(p->obj->getAbsPos());
        g[globalModelViewInverse_id] = rt::Value(p->obj->getInvPos());
        hxsl::RuntimeShader* rts = manager->compileShaders(shaders);
        p->shader = rts;
        engine.selectMaterial(p->pass);
        engine.selectShader(rts);
        if (!buffers_) buffers_ = std::make_unique<shader::Buffers>(*rts);
        else buffers_->grow(*rts);
        manager->fillGlobals(*buffers_, *rts);
        manager->fillParams(*buffers_, *rts, shaders);
        engine.uploadShaderBuffers(*buffers_, 0);
        engine.uploadShaderBuffers(*buffers_, 1);
        engine.uploadShaderBuffers(*buffers_, 2);
        ctx->drawPass = p;
        p->obj->draw(*ctx);
    }
    ctx->drawPass = nullptr;
    return passes;
}

void Default::dispose() { buffers_.reset(); }

}  // namespace h3d::pass

QV_REFLECT(h3d::pass::Object, "h3d.pass.Object") {
    b.constructor<>();
    b.field("index", &h3d::pass::Object::index);
    b.field("depth", &h3d::pass::Object::depth);
}

QV_REFLECT(h3d::pass::Base, "h3d.pass.Base") {
    b.field("name", &h3d::pass::Base::name);
}

QV_REFLECT(h3d::pass::Default, "h3d.pass.Default") {
    b.constructor<rt::String>();
}
