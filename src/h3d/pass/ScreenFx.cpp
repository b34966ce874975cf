/*
 * Draws one shader over a shared quad. The constructor prepares link list, manager, pass and quad;
 * each render links again, selects pass and program, then fills and uploads the buffers before
 * drawing.
 */
#include "h3d/pass/ScreenFx.h"

#include "h3d/Engine.h"
#include "h3d/prim/Plan2D.h"
#include "h3d/shader/Buffers.h"
#include "hxsl/RuntimeShader.h"
#include "rt/Reflect.h"

QV_REFLECT(h3d::pass::ScreenFx, "h3d.pass.ScreenFx") {
    using S = h3d::pass::ScreenFx;
    b.constructor<rt::Ref<hxsl::Shader>>();
    b.field("shader", &S::shader);
    b.field("pass", &S::pass);
    b.method("render", &S::render);
    b.method("dispose", &S::dispose);
}

namespace h3d::pass {

ScreenFx::~ScreenFx() = default;

void ScreenFx::construct(rt::Ref<hxsl::Shader> s) {
    shader = std::move(s);
    shaders = rt::create<hxsl::ShaderList>(shader, nullptr);
    manager = rt::create<ShaderManager>();
    // The pass gets its own list node for the same shader, separate from the list that render
    // links.
    pass = rt::create<mat::Pass>(toString(), rt::create<hxsl::ShaderList>(shader, nullptr));
    pass->set_culling(mat::Face::None);
    pass->depth(false, mat::Compare::Always);
    plan = prim::Plan2D::get();
    engine = Engine::CURRENT.get();
}

void ScreenFx::render() {
    hxsl::RuntimeShader* rts = manager->compileShaders(shaders.get());
    engine->selectMaterial(pass.get());
    engine->selectShader(rts);
    // Buffers outlive a render, and the link may return a different program next time, so existing
    // ones are grown to fit it.
    if (!buffers)
        buffers = std::make_unique<shader::Buffers>(*rts);
    else
        buffers->grow(*rts);
    manager->fillGlobals(*buffers, *rts);
    manager->fillParams(*buffers, *rts, shaders.get());
    engine->uploadShaderBuffers(*buffers, 0);
    engine->uploadShaderBuffers(*buffers, 1);
    engine->uploadShaderBuffers(*buffers, 2);
    plan->render(*engine);
}

}  // namespace h3d::pass
