// The scene's per-frame scratch state as the draw passes read it: the camera, this frame's draw
// requests (pooled, one per object and material pass), the emitted lights and the light system,
// shader globals shared for the frame, shaders every pass puts in front of its own
// (extraShaders), the parameter upload an object calls itself, and pooled shader-list cells for
// what a pass puts in front of an object's shaders.
#pragma once

#include <functional>
#include <vector>

#include "h3d/scene/Object.h"
#include "hxsl/ShaderList.h"
#include "rt/Value.h"

namespace h3d {
class Camera;
}
namespace h3d::mat {
class Pass;
}
namespace h3d::pass {
class Object;
}

namespace h3d::scene {

class LightSystem;
class Scene;

class RenderContext : public SceneContext {
    QV_CLASS(RenderContext, SceneContext)
public:
    struct SharedGlobal {
        int gid = 0;
        rt::Value value;
    };

    rt::Ref<Camera> camera;
    Scene* scene = nullptr;             // set for the duration of Scene::render
    pass::Object* drawPass = nullptr;   // the request being drawn
    rt::Ref<hxsl::ShaderList> extraShaders;
    // Set by the draw pass: uploads the parameters of drawPass (for dynamicParameters passes).
    std::function<void()> uploadParams;
    std::vector<SharedGlobal> sharedGlobals;
    LightSystem* lightSystem = nullptr;
    pass::Object* pool = nullptr;       // free requests, through nextAlloc
    pass::Object* firstAlloc = nullptr; // every request made, through nextAlloc
    std::vector<rt::Ref<hxsl::ShaderList>> cachedShaderList;
    int cachedPos = 0;
    pass::Object* passes = nullptr;     // this frame's requests, the last emitted first
    Light* lights = nullptr;            // this frame's lights, the last emitted first

    void construct();
    ~RenderContext() override;
    void start();
    pass::Object* emitPass(mat::Pass* pass, scene::Object* obj);
    void emitLight(Light* l) override;
    void setGlobalID(int gid, const rt::Value& value);
    // A cell of the pool (valid until the next pass): shader s in front of next.
    hxsl::ShaderList* allocShaderList(hxsl::Shader* s, hxsl::ShaderList* next);
    // After a draw pass: the cell pool starts again and no request is being drawn.
    void nextPass() {
        cachedPos = 0;
        drawPass = nullptr;
    }
    void done();

private:
    std::vector<rt::Ref<pass::Object>> allocated_;  // owns every request of the firstAlloc chain
    size_t used_ = 0;                                // requests handed out since the last done
};

}  // namespace h3d::scene
