/*
 * Registers BaseMesh for reflection as h3d.shader.BaseMesh, built with no arguments.
 */
#include "h3d/shader/BaseMesh.h"

#include "h3d/shader/BaseMesh.shader.inc"

QV_REFLECT(h3d::shader::BaseMesh, "h3d.shader.BaseMesh") {
    b.constructor<>();
    h3d::shader::BaseMesh::reflectShader(b);
}
