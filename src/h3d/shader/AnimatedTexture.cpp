/*
 * Sets up the atlas animation shader from its texture, grid and speed, and registers it for
 * reflection.
 */
#include "h3d/shader/AnimatedTexture.h"

#include "h3d/shader/AnimatedTexture.shader.inc"

namespace h3d::shader {
void AnimatedTexture::construct(const rt::Ref<h3d::mat::Texture>& tex, double fx, double fy, double total, double sp) {
    construct();
    texture = tex;
    frameDivision->x = fx, frameDivision->y = fy;
    // A 4 by 2 grid with a total of -1 gives 8 frames; a total of 0 is kept as 0.
    totalFrames = total < 0 ? fx * fy : total;
    speed = sp;
    constModified = true;
}
}  // namespace h3d::shader

QV_REFLECT(h3d::shader::AnimatedTexture, "h3d.shader.AnimatedTexture") {
    b.constructor<rt::Ref<h3d::mat::Texture>, double, double, double, double>();
    h3d::shader::AnimatedTexture::reflectShader(b);
}
