// The render context of a 3D frame as the draw passes read it: the camera, shaders every pass
// puts in front of its own (extraShaders), the record being drawn, the parameter upload an
// object calls itself, globals shared by every pass, the light system's hook, and a pool of
// shader-list links reused every pass.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "h3d/Camera.h"
#include "h3d/scene/Object.h"
#include "hxsl/ShaderList.h"

namespace h3d::pass {
class PassObject;
}

namespace h3d::scene {

class RenderContext : public SceneContext {
    QV_CLASS(RenderContext, SceneContext)
public:
    rt::Ref<Camera> camera;
    rt::Ref<hxsl::ShaderList> extraShaders;
    pass::PassObject* drawPass = nullptr;  // the record being drawn
    // Set by the draw pass: uploads the parameters of drawPass (for dynamicParameters passes).
    std::function<void()> uploadParams;
    // Global ids and values written into every draw pass's globals before it draws.
    std::vector<std::pair<int, rt::Value>> sharedGlobals;
    // The light system, when the scene has one: its globals, then an object's list with the
    // lighting shaders in front.
    std::function<void(hxsl::Globals&)> lightInitGlobals;
    std::function<hxsl::ShaderList*(Object&, hxsl::ShaderList*)> lightCompute;

    void construct();
    // A link of the pool (valid until the next pass): shader s in front of next.
    hxsl::ShaderList* allocShaderList(hxsl::Shader* s, hxsl::ShaderList* next);
    // After a draw pass: the pool starts again and no record is being drawn.
    void nextPass() {
        cachedPos = 0;
        drawPass = nullptr;
    }

private:
    std::vector<rt::Ref<hxsl::ShaderList>> cachedShaderList;
    size_t cachedPos = 0;
};

}  // namespace h3d::scene
