/*
 * Pulls in the border shader's included definitions and registers it for reflection.
 */
#include "h3d/pass/BorderShader.h"

#include "h3d/pass/BorderShader.shader.inc"

QV_REFLECT(h3d::pass::BorderShader, "h3d.pass._Border.BorderShader") {
    b.constructor<>();
    h3d::pass::BorderShader::reflectShader(b);
}
