#include "h3d/col/Collider.h"

QV_REFLECT_INTERFACE(h3d::col::Collider, "h3d.col.Collider");
