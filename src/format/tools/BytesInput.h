// A bounded read cursor over a byte buffer: the byte input of the sound file readers. Reading past
// the end raises the end-of-input failure "Eof" instead of touching memory.
#pragma once

#include "rt/Bytes.h"
#include "rt/Error.h"

namespace format::tools {

class BytesInput : public rt::Object {
public:
    rt::Ref<rt::Bytes> bytes;
    int pos = 0;
    int end = 0;
    bool bigEndian = false;

    void construct(rt::Ref<rt::Bytes> b, int start = 0, int len = -1);

    int remaining() const noexcept { return end - pos; }
    int readByte();
    int readUInt16();
    int readUInt24();
    int32_t readInt32();
    // n bytes as a new buffer; the end of input first raises "Eof" and consumes nothing.
    rt::Ref<rt::Bytes> read(int n);
    // Everything left.
    rt::Ref<rt::Bytes> readAll();
    // n bytes as Latin-1 text (chunk ids).
    rt::String readString(int n);
    void skip(int n);

    [[noreturn]] static void eof();
    static bool isEof(const rt::Error& e);
};

}  // namespace format::tools
