#include "map/Platform3d.h"

#include "h3d/Vector.h"
#include "h3d/scene/Light.h"
#include "map/fx/DeformShader.h"
#include "rt/Reflect.h"

QV_REFLECT(map::Platform3d, "map.Platform3d") {}

namespace map {

void Platform3d::construct(rt::Value e, rt::Value d) {
    ZLevel3d::construct(std::move(e), std::move(d));
    if (deform) deform->amount = 0;
}

void Platform3d::init() {
    ZLevel3d::init();
    // Not normalised: the light's own direction as the level gives it.
    if (light) {
        if (!light->direction) light->direction = rt::create<h3d::Vector>();
        light->direction->x = 1, light->direction->y = 3, light->direction->z = -0.5, light->direction->w = 1;
    }
}

}  // namespace map
