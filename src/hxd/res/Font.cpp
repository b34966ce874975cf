/*
 * Registers the font resource class, constructed from a file entry.
 */
#include "hxd/res/Font.h"
#include "rt/Reflect.h"

QV_REFLECT(hxd::res::Font, "hxd.res.Font") { b.constructor<rt::Ref<hxd::fs::FileEntry>>(); }
