// The file entry every file system hands out: one file or directory with its contents, reached
// through a fixed set of operations that subclasses override (pack entries, in-memory entries).
#pragma once

#include "rt/Bytes.h"
#include "rt/Class.h"

namespace hxd::fs {

class FileEntry : public rt::Object {
    QV_CLASS(FileEntry, rt::Object)
public:
    // The last path component.
    rt::String name;

    // The first four bytes of the contents as a little-endian signed integer (a format sniff).
    virtual int32_t getSign();
    // All contents.
    virtual rt::Ref<rt::Bytes> getBytes();
    // All contents in a buffer the caller may treat as scratch.
    virtual rt::Ref<rt::Bytes> getTmpBytes();
    // Streaming: open, then skip, readByte or read, then close.
    virtual void open();
    virtual void skip(int n);
    virtual int readByte();
    virtual void read(rt::Bytes& buffer, int pos, int len);
    virtual void close();
    // Asynchronous forms. The loaded bitmap is the CPU bitmap of the image side, passed as a value.
    virtual void load(rt::Callback<void()> onReady = nullptr);
    virtual void loadBitmap(rt::Callback<void(rt::Value)> onLoaded);
    virtual void watch(rt::Callback<void()> onChanged);
    virtual bool get_isAvailable();
    virtual bool get_isDirectory();
    virtual int get_size();
    virtual rt::String get_path();

    // The text after the last "." in lower case; empty when the name has no dot.
    rt::String get_extension() const;
};

}  // namespace hxd::fs
