#include "hxd/res/Font.h"

QV_REFLECT(hxd::res::Font, "hxd.res.Font") { b.constructor<rt::Ref<hxd::fs::FileEntry>>(); }
