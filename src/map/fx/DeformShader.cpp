/*
 * Computes the bend's constant term from the camera's squared distance to its target; with amount
 * 2, drawBack 100 and distance 10, offset is 2 and bendAt(100) is 0.
 */
#include "map/fx/DeformShader.h"

#include "h3d/Camera.h"
#include "h3d/Vector.h"
#include "map/fx/DeformShader.shader.inc"

namespace map::fx {

void DeformShader::update(const h3d::Camera& camera) {
    double dx = camera.pos->x - camera.target->x, dy = camera.pos->y - camera.target->y, dz = camera.pos->z - camera.target->z;
    offset = amount / drawBack * (dx * dx + dy * dy + dz * dz);
}

}  // namespace map::fx

QV_REFLECT(map::fx::DeformShader, "map.fx.DeformShader") {
    b.constructor<>();
    map::fx::DeformShader::reflectShader(b);
}
