/*
 * Pulls in the copy shader's included definitions and registers it for reflection.
 */
#include "h3d/pass/CopyShader.h"

#include "h3d/pass/CopyShader.shader.inc"

QV_REFLECT(h3d::pass::CopyShader, "h3d.pass._Copy.CopyShader") {
    b.constructor<>();
    h3d::pass::CopyShader::reflectShader(b);
}
