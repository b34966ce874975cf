#include "h3d/scene/LightSystem.h"

#include "h3d/scene/Light.h"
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
    set_additiveLighting(true);
}

bool LightSystem::set_additiveLighting(bool b) {
    ambientShader->set_additive(b);
    return b;
}

bool LightSystem::get_additiveLighting() const { return ambientShader->additive; }

void LightSystem::initGlobals(hxsl::Globals& globals) {
    globals.set("global.ambientLight", rt::Value(ambientLight));
    globals.set("global.perPixelLighting", rt::Value(perPixelLighting));
}

int LightSystem::sortLight(const Light& a, const Light& b) {
    if (a.priority != b.priority) return b.priority - a.priority;
    return a.objectDistance < b.objectDistance ? -1 : 1;
}

Light* LightSystem::sortLights(Light* head) {
    return sortLinkedList(
        head, [](Light* a, Light* b) { return sortLight(*a, *b); }, [](Light* l) { return l->next; },
        [](Light* l, Light* n) { l->next = n; });
}

Light* LightSystem::chooseLights(Light* head, int count, int maxLights, double x, double y, double z) {
    if (maxLights >= count) return head;
    for (Light* l = head; l; l = l->next) {
        const Matrix& m = *l->absPos;
        double dx = m._41 - x, dy = m._42 - y, dz = m._43 - z;
        l->objectDistance = dx * dx + dy * dy + dz * dz;
    }
    return sortLights(head);
}

}  // namespace h3d::scene

QV_REFLECT(h3d::scene::LightSystem, "h3d.scene.LightSystem") {
    using L = h3d::scene::LightSystem;
    b.constructor<>();
    b.field("maxLightsPerObject", &L::maxLightsPerObject);
    b.field("ambientLight", &L::ambientLight);
    b.field("perPixelLighting", &L::perPixelLighting);
    b.property("additiveLighting", &L::get_additiveLighting, &L::set_additiveLighting);
}
