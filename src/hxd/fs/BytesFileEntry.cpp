/*
 * Serves a file entry from a shared byte buffer. The streaming calls move one cursor, pos, which
 * open resets to 0, while getSign and getBytes leave it alone.
 */
#include "hxd/fs/BytesFileEntry.h"
#include "rt/Reflect.h"
#include "rt/Error.h"
#include "rt/MainLoop.h"

namespace hxd::fs {

void BytesFileEntry::construct(const rt::String& fullPath, rt::Ref<rt::Bytes> bytes) {
    this->fullPath = fullPath;
    this->bytes = std::move(bytes);
    // For "res/a.png" the last slash is at 3, so the name starts at 4: "a.png".
    name = fullPath.substr(fullPath.lastIndexOf("/") + 1);
    pos = 0;
}

int32_t BytesFileEntry::getSign() {
    // Reads offsets 0 to 3 whatever pos is; bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513.
    const rt::Bytes& b = *bytes;
    return int32_t(uint32_t(b.get(0)) | uint32_t(b.get(1)) << 8 | uint32_t(b.get(2)) << 16 | uint32_t(b.get(3)) << 24);
}

int BytesFileEntry::readByte() { return bytes->get(pos++); }

void BytesFileEntry::read(rt::Bytes& buffer, int p, int len) {
    buffer.blit(p, *bytes, pos, len);
    pos += len;
}

void BytesFileEntry::load(rt::Callback<void()> onReady) {
    // The callback is captured by value because it runs after this call has returned.
    rt::MainLoop::delay([onReady] {
        if (onReady) onReady();
    }, 1);
}

void BytesFileEntry::loadBitmap(rt::Callback<void(rt::Value)>) { rt::throwError("Not implemented"); }

}  // namespace hxd::fs

QV_REFLECT(hxd::fs::BytesFileEntry, "hxd.fs.BytesFileEntry") {
    b.constructor<rt::String, rt::Ref<rt::Bytes>>();
    b.field("fullPath", &hxd::fs::BytesFileEntry::fullPath);
    b.field("bytes", &hxd::fs::BytesFileEntry::bytes);
    b.field("pos", &hxd::fs::BytesFileEntry::pos);
}
