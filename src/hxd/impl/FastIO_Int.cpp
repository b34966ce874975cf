/*
 * Registers the integer queue and its empty subclass for reflection, exposing the three cursors
 * but not the table.
 */
#include "hxd/impl/FastIO_Int.h"
#include "rt/Reflect.h"

QV_REFLECT(hxd::impl::FastIO_Int, "hxd.impl.FastIO_Int") {
    b.constructor<>();
    b.field("read", &hxd::impl::FastIO_Int::read);
    b.field("write", &hxd::impl::FastIO_Int::write);
    b.field("max", &hxd::impl::FastIO_Int::max);
}
QV_REFLECT(hxd::impl::FastIntIO, "hxd.impl.FastIntIO") { b.constructor<>(); }
