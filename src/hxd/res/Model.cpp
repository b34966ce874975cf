#include "hxd/res/Model.h"

QV_REFLECT(hxd::res::Model, "hxd.res.Model") { b.constructor<rt::Ref<hxd::fs::FileEntry>>(); }
