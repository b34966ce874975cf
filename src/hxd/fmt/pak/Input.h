// Random-access input of a pack: a file kept open for the life of its file system, or bytes in
// memory. Reads are checked against the input's length.
#pragma once

#include "rt/Bytes.h"
#include "rt/Class.h"

namespace hxd::fmt::pak {

class Input : public rt::Object {
    QV_CLASS(Input, rt::Object)
public:
    // Names the pack in failure texts; null for anonymous inputs.
    rt::String name;

    virtual int64_t length() const = 0;
    // Reads exactly len bytes at pos; fails with "Unexpected end of PAK file" past the end.
    void readAt(int64_t pos, uint8_t* dst, size_t len);

    // Opens a file for binary reading; fails with "Can't open <path>: <reason>".
    static rt::Ref<Input> openFile(const rt::String& path);
    static rt::Ref<Input> ofBytes(rt::Ref<rt::Bytes> bytes, const rt::String& name = nullptr);

protected:
    virtual void readRaw(int64_t pos, uint8_t* dst, size_t len) = 0;
};

}  // namespace hxd::fmt::pak
