#include "hxd/Res.h"

QV_REFLECT(hxd::Res, "hxd.Res") {
}
