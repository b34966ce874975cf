/*
 * Registers the picking shader for reflection through its constructor and reflectShader.
 */
#include "h3d/pass/FixedColor.h"

#include "h3d/pass/FixedColor.shader.inc"

QV_REFLECT(h3d::pass::FixedColor, "h3d.pass._HardwarePick.FixedColor") {
    b.constructor<>();
    h3d::pass::FixedColor::reflectShader(b);
}
