/*
 * Feeds lights into the frame and keeps their shaders in step with the scene objects that own
 * them. A subclass creates its typed shader, hands it to Light::construct as the generic one, and
 * on each emit writes its current direction or position into it before the base queues the light.
 * Colour lives in the shader alone, so get_color gives out the shader's own vector.
 */
#include "h3d/scene/Light.h"

#include <algorithm>
#include <cmath>

#include "h3d/shader/DirLight.h"
#include "h3d/shader/PointLight.h"
#include "rt/Reflect.h"

namespace h3d::scene {

void Light::construct(const rt::Ref<hxsl::Shader>& s, const rt::Ref<Object>& parent) {
    priority = 0;
    // Large enough that a light which never sets its own distance, such as DirLight, is in
    // practice kept by the view culling.
    cullingDistance = 1e10;
    Super::construct(parent);
    shader = s;
}

void Light::emit(SceneContext& ctx) {
    ctx.emitLight(this);
}

void DirLight::construct(const rt::Ref<Vector>& dir, const rt::Ref<Object>& parent) {
    dshader = rt::create<h3d::shader::DirLight>();
    // The caller's vector is kept, not copied, so later changes to it show at the next emit.
    direction = dir ? dir : rt::create<Vector>(0, 0, -1);
    Super::construct(dshader, parent);
    // Must follow Super::construct, which resets the priority to 0. At 100 the light sorts ahead
    // of point lights left at 0.
    priority = 100;
}

rt::Ref<Vector> DirLight::get_color() { return dshader->color; }

void DirLight::emit(SceneContext& ctx) {
    dshader->direction->set(direction->x, direction->y, direction->z, 1);
    // Normalises the shader's copy, so direction may have any non-zero length and keeps it.
    dshader->direction->normalize();
    Super::emit(ctx);
}

void PointLight::construct(const rt::Ref<Object>& parent) {
    pshader = rt::create<h3d::shader::PointLight>();
    Super::construct(pshader, parent);
}

rt::Ref<Vector> PointLight::get_color() { return pshader->color; }

double PointLight::reach(double m, double c, double l, double q) {
    double d;
    // Without the quadratic term the equation is linear, and the general formula would divide by
    // zero. With m = 1, c = 0, l = 1 the result is 128.
    if (q == 0) d = (128 * m - c) / l;
    else d = (-l + std::sqrt(l * l - 4 * q * (c - 128 * m))) / (2 * q);
    // No attenuation (l = q = 0) or a light too dim to ever reach the threshold gives a NaN or
    // infinite distance: such a light is never culled rather than culled by a NaN test.
    if (!(d >= 0) || std::isinf(d)) return 1e10;
    return d;
}

void PointLight::emit(SceneContext& ctx) {
    const Vector& c = *pshader->color;
    const Vector& p = *pshader->params;
    // Recomputed at each emit so that changes of colour or attenuation take effect; a value
    // assigned from outside is overwritten here.
    cullingDistance = reach(std::max({c.x, c.y, c.z}), p.x, p.y, p.z);
    pshader->lightPosition->set(absPos->_41, absPos->_42, absPos->_43, 1);
    Super::emit(ctx);
}

DirLight::~DirLight() = default;

PointLight::~PointLight() = default;

Light::~Light() = default;

}  // namespace h3d::scene

QV_REFLECT(h3d::scene::Light, "h3d.scene.Light") {
    using L = h3d::scene::Light;
    b.field("cullingDistance", &L::cullingDistance);
    b.field("priority", &L::priority);
}

QV_REFLECT(h3d::scene::DirLight, "h3d.scene.DirLight") {
    b.constructor<rt::Ref<h3d::Vector>, rt::Ref<h3d::scene::Object>>();
    b.field("direction", &h3d::scene::DirLight::direction);
    b.method("get_color", &h3d::scene::DirLight::get_color);
}

QV_REFLECT(h3d::scene::PointLight, "h3d.scene.PointLight") {
    b.constructor<rt::Ref<h3d::scene::Object>>();
    b.method("get_color", &h3d::scene::PointLight::get_color);
}
