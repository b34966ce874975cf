// The base of full-screen effects: one shader drawn over the shared screen quad into the current
// render target, with its own shader manager, pass (no culling, no depth) and shader buffers.
#pragma once

#include <memory>

#include "h3d/mat/Pass.h"
#include "h3d/pass/ShaderManager.h"
#include "h3d/prim/Primitive.h"
#include "h3d/shader/Buffers.h"

namespace h3d {
class Engine;
}

namespace h3d::pass {

class ScreenFx : public rt::Object {
    QV_CLASS(ScreenFx, rt::Object)
public:
    rt::Ref<hxsl::Shader> shader;
    rt::Ref<mat::Pass> pass;
    rt::Ref<ShaderManager> manager;
    rt::Ref<prim::Primitive> plan;
    Engine* engine = nullptr;  // the engine current at construction, which outlives its effects
    rt::Ref<hxsl::ShaderList> shaders;  // one link: `shader`
    std::unique_ptr<shader::Buffers> buffers;  // made at the first render

    ~ScreenFx() override;
    void construct(rt::Ref<hxsl::Shader> shader);
    // Links, applies the pass, fills and uploads globals, parameters and textures, draws the quad.
    void render();
    virtual void dispose() {}
};

}  // namespace h3d::pass
