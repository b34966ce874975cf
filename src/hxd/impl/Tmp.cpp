/*
 * Allocates a new buffer per request, refusing a negative size before it is cast to size_t.
 */
#include "hxd/impl/Tmp.h"
#include "rt/Reflect.h"

namespace hxd::impl {

rt::Ref<rt::Bytes> Tmp::getBytes(int size) {
    if (size < 0) rt::throwOutsideBounds();
    return rt::Bytes::alloc(size_t(size));
}

}  // namespace hxd::impl

QV_REFLECT(hxd::impl::Tmp, "hxd.impl.Tmp") {
}
