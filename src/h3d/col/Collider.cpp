/*
 * Registers the collider interface itself with the reflection layer.
 */
#include "h3d/col/Collider.h"
#include "rt/Reflect.h"

QV_REFLECT_INTERFACE(h3d::col::Collider, "h3d.col.Collider");
