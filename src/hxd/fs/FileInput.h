// A byte input streaming a file entry: opened on creation, little-endian unless switched.
#pragma once

#include "hxd/fs/FileEntry.h"

namespace hxd::fs {

class FileInput : public rt::Object {
    QV_CLASS(FileInput, rt::Object)
public:
    rt::Ref<FileEntry> f;
    bool bigEndian = false;

    void construct(rt::Ref<FileEntry> entry);

    int readByte() { return f->readByte(); }
    int readBytes(rt::Bytes& buffer, int pos, int len);
    void skip(int n) { f->skip(n); }
    void close() { f->close(); }

    int readUInt16();
    int readInt16();
    int readUInt24();
    int32_t readInt32();
    float readFloat();
    double readDouble();
    // len bytes as UTF-8 text.
    rt::String readString(int len);
    // len bytes in a new buffer.
    rt::Ref<rt::Bytes> read(int len);
};

}  // namespace hxd::fs
