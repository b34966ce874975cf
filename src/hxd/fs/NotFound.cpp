/*
 * Turns a missing path into a thrown rt::Error whose value is a new NotFound, so that the message
 * can quote the path.
 */
#include "hxd/fs/NotFound.h"
#include "rt/Reflect.h"
#include "rt/Error.h"

namespace hxd::fs {

rt::String NotFound::toString() const { return rt::String("Resource file not found '") + path + rt::String("'"); }

void NotFound::raise(const rt::String& path) { rt::throwError(rt::Value(rt::create<NotFound>(path))); }

}  // namespace hxd::fs

QV_REFLECT(hxd::fs::NotFound, "hxd.fs.NotFound") {
    b.constructor<rt::String>();
    b.field("path", &hxd::fs::NotFound::path);
}
