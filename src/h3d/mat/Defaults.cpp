/*
 * Gives the shared material defaults their starting values and builds the shadow and volume decal
 * shaders on request.
 */
#include "h3d/mat/Defaults.h"

#include "h3d/col/Bounds.h"
#include "h3d/shader/Shadow.h"
#include "h3d/shader/VolumeDecal.h"
#include "rt/StaticInit.h"

QV_STATIC_INIT("h3d.mat.Defaults") {
    h3d::mat::Defaults::defaultKillAlphaThreshold = 0.5;
    h3d::mat::Defaults::loadingTextureColor = -65281;
    h3d::mat::Defaults::shadowShader = nullptr;
    h3d::mat::Defaults::makeVolumeDecal = h3d::mat::Defaults::defaultVolumeDecal;
}

namespace h3d::mat {

rt::Ref<hxsl::Shader> Defaults::get_shadowShader() {
    // Setting shadowShader to null makes the next call build a new one; a replacement set earlier
    // is returned as it is.
    if (!shadowShader) {
        shadowShader = rt::create<h3d::shader::Shadow>();
        shadowShader->setPriority(-1);
    }
    return shadowShader;
}

rt::Ref<hxsl::Shader> Defaults::defaultVolumeDecal(const col::Bounds& b) {
    // Bounds from x 2 to 5 and y 1 to 3 give a decal of 3 by 2.
    return rt::create<h3d::shader::VolumeDecal>(b.xMax - b.xMin, b.yMax - b.yMin);
}

}  // namespace h3d::mat
