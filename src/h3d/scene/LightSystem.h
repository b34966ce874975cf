// The lighting of a frame: culls the emitted lights against the view, orders them, picks the
// shadow light, and puts the ambient shader and an object's best lights in front of its shaders.
#pragma once

#include "h3d/Vector.h"
#include "rt/ClassDecl.h"

namespace hxsl {
class Globals;
class Shader;
class ShaderList;
}
namespace h3d::shader {
class AmbientLight;
}

namespace h3d::scene {

class Light;
class Object;
class RenderContext;

class LightSystem : public rt::Object {
    QV_CLASS(LightSystem, rt::Object)
public:
    ~LightSystem() override;
    int maxLightsPerObject = 0;
    rt::Ref<h3d::shader::AmbientLight> ambientShader;
    int lightCount = 0;
    RenderContext* ctx = nullptr;  // the frame's context, set by initLights
    rt::Ref<Light> shadowLight;
    rt::Ref<Vector> ambientLight;
    bool perPixelLighting = false;

    void construct();
    bool set_additiveLighting(bool b);
    bool get_additiveLighting() const;
    // The shader globals "global.ambientLight" and "global.perPixelLighting".
    void initGlobals(hxsl::Globals& globals);
    // Once per frame after the tree was emitted: culls, sorts and picks the shadow light.
    void initLights(RenderContext& ctx);
    // obj's shader list with the lighting shaders in front: the chosen lights, last chosen
    // first, then the ambient shader.
    hxsl::ShaderList* computeLight(scene::Object& obj, hxsl::ShaderList* shaders);

    // The light order: higher priority first, then nearer (objectDistance) first.
    static int sortLight(const Light& a, const Light& b);
    // The chain sorted by sortLight (stable bottom-up merge); returns the new head.
    static Light* sortLights(Light* head);
    // The lights for one object at (x, y, z), in choice order, as computeLight takes them: when
    // more lights than maxLights are in the chain, each gets its squared distance to the point
    // and the chain is sorted again. Returns the (possibly new) head; the first maxLights are
    // the chosen ones.
    static Light* chooseLights(Light* head, int lightCount, int maxLights, double x, double y, double z);
};

}  // namespace h3d::scene
