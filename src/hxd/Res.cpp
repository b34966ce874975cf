/*
 * Registers the class for reflection by name, listing no members.
 */
#include "hxd/Res.h"
#include "rt/Reflect.h"

QV_REFLECT(hxd::Res, "hxd.Res") {
}
