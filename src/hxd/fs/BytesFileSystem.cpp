#include "hxd/fs/BytesFileSystem.h"
#include "rt/Reflect.h"
#include "rt/Error.h"

namespace hxd::fs {

rt::Ref<rt::Bytes> BytesFileSystem::getBytes(const rt::String&) { rt::throwError("Not implemented"); }

rt::Ref<FileEntry> BytesFileSystem::getRoot() { rt::throwError("Not implemented"); }

rt::Ref<FileEntry> BytesFileSystem::get(const rt::String& path) {
    rt::Ref<rt::Bytes> b = getBytes(path);
    // A plain text failure here, not NotFound: callers of in-memory systems never fall back on it.
    if (!b) rt::throwError(rt::Value(rt::String("Resource not found '") + path + rt::String("'")));
    return rt::create<BytesFileEntry>(path, b);
}

}  // namespace hxd::fs

QV_REFLECT(hxd::fs::BytesFileSystem, "hxd.fs.BytesFileSystem") {}
