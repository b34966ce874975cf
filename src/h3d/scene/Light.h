// Lights: scene objects that carry a light shader. Each frame the visible ones emit themselves into
// the render context; the light system (LightSystem.h) culls and orders them and gives each lit
// object its best lights. DirLight shines along a direction, PointLight from its position with
// distance attenuation.
#pragma once

#include "h3d/scene/Object.h"
#include "h3d/shader/DirLight.h"
#include "h3d/shader/PointLight.h"
#include "rt/ClassDecl.h"

namespace hxsl {
class Shader;
}
namespace h3d::shader {
class DirLight;
class PointLight;
}

namespace h3d::scene {

class Light : public Object {
    QV_CLASS(Light, Object)
public:
    ~Light() override;
    rt::Ref<hxsl::Shader> shader;
    double objectDistance = 0;  // squared distance to the object being lit (0 after culling)
    Light* next = nullptr;      // the render context's light list of this frame (non-owning)
    double cullingDistance = 0;
    int priority = 0;

    void construct(const rt::Ref<hxsl::Shader>& shader, const rt::Ref<Object>& parent = nullptr);
    void emit(SceneContext& ctx) override;
    // The direction shadows are cast along, or null for a light that casts none.
    virtual rt::Ref<Vector> getShadowDirection() { return nullptr; }
};

class DirLight : public Light {
    QV_CLASS(DirLight, Light)
public:
    ~DirLight() override;
    rt::Ref<h3d::shader::DirLight> dshader;
    rt::Ref<Vector> direction;

    void construct(const rt::Ref<Vector>& direction, const rt::Ref<Object>& parent = nullptr);
    // The shader's colour: changing it changes the light.
    rt::Ref<Vector> get_color();
    rt::Ref<Vector> getShadowDirection() override { return direction; }
    void emit(SceneContext& ctx) override;
};

class PointLight : public Light {
    QV_CLASS(PointLight, Light)
public:
    ~PointLight() override;
    rt::Ref<h3d::shader::PointLight> pshader;

    void construct(const rt::Ref<Object>& parent = nullptr);
    rt::Ref<Vector> get_color();
    // The distance at which c + l d + q d^2 reaches 128 times the brightest colour component
    // (params = (c, l, q)): beyond it the light adds less than half a colour step. A light with
    // no attenuation at all reaches everywhere.
    static double reach(double maxColor, double c, double l, double q);
    void emit(SceneContext& ctx) override;
};

}  // namespace h3d::scene
