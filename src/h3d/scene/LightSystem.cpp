/*
 * Reduces the frame's chain of lights to those that can touch the view, then turns it into shader
 * lists for single objects. initLights has to run first, as it stores the context and the count
 * that computeLight relies on. If the lights fit the limit per object, they are sorted once for
 * the frame; otherwise the chain is sorted again around each object. Both work on the one chain in
 * the render context, relinking it through the lights' next pointers.
 */
#include "h3d/scene/LightSystem.h"

#include "h3d/Camera.h"
#include "h3d/col/Frustum.h"
#include "h3d/col/Sphere.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/RenderContext.h"
#include "hxsl/ShaderList.h"
#include "h3d/scene/ListSort.h"
#include "h3d/shader/AmbientLight.h"
#include "hxsl/SharedShader.h"
#include "rt/Reflect.h"

namespace h3d::scene {

void LightSystem::construct() {
    maxLightsPerObject = 6;
    ambientShader = rt::create<h3d::shader::AmbientLight>();
    ambientLight = rt::create<Vector>(0.5, 0.5, 0.5, 1);
    perPixelLighting = true;
    // Needs ambientShader to exist, because the flag is stored there and not in this class.
    set_additiveLighting(true);
}

bool LightSystem::set_additiveLighting(bool b) {
    ambientShader->set_additive(b);
    return b;
}

bool LightSystem::get_additiveLighting() const { return ambientShader->additive; }

void LightSystem::initGlobals(hxsl::Globals& globals) {
    // Set before every drawn list: the ids are looked up once.
    static const int ambientId = hxsl::Globals::allocID("global.ambientLight");
    static const int perPixelId = hxsl::Globals::allocID("global.perPixelLighting");
    globals.map[ambientId] = rt::Value(ambientLight);
    globals.map[perPixelId] = rt::Value(perPixelLighting);
}

int LightSystem::sortLight(const Light& a, const Light& b) {
    // The difference is negative when a goes first: 100 against 0 gives 0 - 100 = -100.
    if (a.priority != b.priority) return b.priority - a.priority;
    // Never 0: two lights of equal priority and distance give 1 either way round, so the merge
    // takes the right one first and A, B comes out as B, A.
    return a.objectDistance < b.objectDistance ? -1 : 1;
}

Light* LightSystem::sortLights(Light* head) {
    return sortLinkedList(
        head, [](Light* a, Light* b) { return sortLight(*a, *b); }, [](Light* l) { return l->next; },
        [](Light* l, Light* n) { l->next = n; });
}

Light* LightSystem::chooseLights(Light* head, int count, int maxLights, double x, double y, double z) {
    // Everything fits, so the order is left as initLights made it and no distance is computed.
    if (maxLights >= count) return head;
    for (Light* l = head; l; l = l->next) {
        const Matrix& m = *l->absPos;
        double dx = m._41 - x, dy = m._42 - y, dz = m._43 - z;
        // Squared distances order the same way as real ones and need no root: an offset of (3, 4,
        // 0) gives 25. Priority still outranks them.
        l->objectDistance = dx * dx + dy * dy + dz * dz;
    }
    return sortLights(head);
}

void LightSystem::initLights(RenderContext& c) {
    lightCount = 0;
    ctx = &c;
    auto frustum = rt::create<col::Frustum>(*c.camera->m);
    col::Sphere s;
    Light* prev = nullptr;
    for (Light* l = c.lights; l;) {
        // Read before the body, which clears the link of a culled light.
        Light* next = l->next;
        const Matrix& m = *l->absPos;
        s.set(m._41, m._42, m._43, l->cullingDistance);
        if (frustum->hasSphere(s)) {
            lightCount++;
            // With equal distances, the sort for the whole frame is decided by priority first and
            // then by the merge order.
            l->objectDistance = 0;
            prev = l;
        } else {
            // prev is the last light kept. With A, B, C and B culled, A is linked to C; while
            // nothing has been kept yet, the head itself moves on.
            if (prev) prev->next = next;
            else c.lights = next;
            l->next = nullptr;
        }
        l = next;
    }
    // The counterpart of the test in computeLight: for a given count, exactly one of the two does
    // the sorting.
    if (maxLightsPerObject >= lightCount) c.lights = sortLights(c.lights);
    // A shadow light is kept from frame to frame while it has a parent, even if it was culled this
    // time, so shadows don't jump between lights. Otherwise the first light in the chain with a
    // shadow direction is taken.
    if (!shadowLight || !shadowLight->parent) {
        for (Light* l = c.lights; l; l = l->next)
            if (l->getShadowDirection()) {
                shadowLight = l;
                break;
            }
    }
}

hxsl::ShaderList* LightSystem::computeLight(scene::Object& obj, hxsl::ShaderList* shaders) {
    if (maxLightsPerObject < lightCount) {
        const Vector* ref = nullptr;
        // Declared outside the branch because ref may point to it until the lights are chosen.
        Vector pos;
        if (obj.get_lightsFromCameraTarget()) {
            ref = ctx->camera->target.get();
        } else {
            const Matrix& m = *obj.getAbsPos();
            pos.set(m._41, m._42, m._43);
            ref = &pos;
        }
        // The new head has to be stored: the sort relinks the chain, and the old head may now sit
        // in the middle of it.
        ctx->lights = chooseLights(ctx->lights, lightCount, maxLightsPerObject, ref->x, ref->y, ref->z);
    }
    hxsl::ShaderList* list = ctx->allocShaderList(ambientShader.get(), shaders);
    int n = 0;
    // Each light goes in front of the list so far: lights L1, L2 give L2, L1, ambient, then the
    // object's own shaders.
    for (Light* l = ctx->lights; l && n < maxLightsPerObject; l = l->next, n++) list = ctx->allocShaderList(l->shader.get(), list);
    return list;
}

LightSystem::~LightSystem() = default;

}  // namespace h3d::scene

QV_REFLECT(h3d::scene::LightSystem, "h3d.scene.LightSystem") {
    using L = h3d::scene::LightSystem;
    b.constructor<>();
    b.field("maxLightsPerObject", &L::maxLightsPerObject);
    b.field("ambientLight", &L::ambientLight);
    b.field("perPixelLighting", &L::perPixelLighting);
    b.property("additiveLighting", &L::get_additiveLighting, &L::set_additiveLighting);
}
