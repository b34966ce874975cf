/*
 * Decodes numbers and text from a file entry's byte stream. The multi-byte integers are put
 * together from single readByte calls in the order set by bigEndian, and the floating-point reads
 * build on readInt32. The position lives in the entry, so two inputs over one entry would move
 * each other.
 */
#include "hxd/fs/FileInput.h"
#include "rt/Reflect.h"

#include <cstring>

namespace hxd::fs {

void FileInput::construct(rt::Ref<FileEntry> entry) {
    f = std::move(entry);
    f->open();
}

int FileInput::readBytes(rt::Bytes& buffer, int pos, int len) {
    f->read(buffer, pos, len);
    return len;
}

int FileInput::readUInt16() {
    // Separate declarators run left to right; two calls inside one expression would have no fixed
    // order.
    int a = readByte(), b = readByte();
    return bigEndian ? (a << 8) | b : a | (b << 8);
}

int FileInput::readInt16() {
    // 0xFFFE is 65534, and 65534 - 65536 = -2.
    int v = readUInt16();
    return v & 0x8000 ? v - 0x10000 : v;
}

int FileInput::readUInt24() {
    int a = readByte(), b = readByte(), c = readByte();
    return bigEndian ? (a << 16) | (b << 8) | c : a | (b << 8) | (c << 16);
}

int32_t FileInput::readInt32() {
    uint32_t a = uint32_t(readByte()), b = uint32_t(readByte()), c = uint32_t(readByte()), d = uint32_t(readByte());
    return int32_t(bigEndian ? (a << 24) | (b << 16) | (c << 8) | d : a | (b << 8) | (c << 16) | (d << 24));
}

float FileInput::readFloat() {
    int32_t i = readInt32();
    float v;
    // Copies the bits unchanged; a cast would convert the integer's value.
    std::memcpy(&v, &i, 4);
    return v;
}

double FileInput::readDouble() {
    // The cast to uint32_t stops a negative half from filling the upper 32 bits with ones. In
    // big-endian order the half read first is the high one, hence the swap below.
    uint64_t lo = uint32_t(readInt32()), hi = uint32_t(readInt32());
    uint64_t bits = bigEndian ? (lo << 32) | hi : (hi << 32) | lo;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

rt::Ref<rt::Bytes> FileInput::read(int len) {
    // Checked before the cast to size_t, which would turn -1 into a huge size.
    if (len < 0) rt::throwOutsideBounds();
    rt::Ref<rt::Bytes> b = rt::Bytes::alloc(size_t(len));
    readBytes(*b, 0, len);
    return b;
}

rt::String FileInput::readString(int len) {
    rt::Ref<rt::Bytes> b = read(len);
    return b->getString(0, len);
}

}  // namespace hxd::fs

QV_REFLECT(hxd::fs::FileInput, "hxd.fs.FileInput") {
    b.constructor<rt::Ref<hxd::fs::FileEntry>>();
    b.field("f", &hxd::fs::FileInput::f);
}
