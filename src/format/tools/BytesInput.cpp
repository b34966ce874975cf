// A bounded read cursor over a byte buffer.
#include "format/tools/BytesInput.h"

#include <string>

#include "rt/Error.h"

namespace format::tools {

// Clamps the window to the buffer, and pos must be set before end, which is measured from it. With
// 10 bytes and start 4, a len of 3 ends at 7, while 20 or -1 ends at 10.
void BytesInput::construct(rt::Ref<rt::Bytes> b, int start, int len) {
    bytes = std::move(b);
    int total = bytes->length();
    pos = start < 0 ? 0 : start > total ? total : start;
    end = len < 0 || len > total - pos ? total : pos + len;
}

// The text is what isEof compares, so both must change together.
void BytesInput::eof() { rt::throwError("Eof"); }

bool BytesInput::isEof(const rt::Error& e) {
    return e.value().isString() && e.value().asString() == "Eof";
}

int BytesInput::readByte() {
    if (pos >= end) eof();
    return bytes->data[size_t(pos++)];
}

// The length is checked before the cursor moves, so a failed read consumes nothing. Bytes 12 34
// (hex) give 0x1234 big-endian and 0x3412 otherwise.
int BytesInput::readUInt16() {
    if (remaining() < 2) eof();
    const uint8_t* p = &bytes->data[size_t(pos)];
    pos += 2;
    return bigEndian ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8);
}

int BytesInput::readUInt24() {
    if (remaining() < 3) eof();
    const uint8_t* p = &bytes->data[size_t(pos)];
    pos += 3;
    return bigEndian ? (p[0] << 16) | (p[1] << 8) | p[2] : p[0] | (p[1] << 8) | (p[2] << 16);
}

int32_t BytesInput::readInt32() {
    if (remaining() < 4) eof();
    const uint8_t* p = &bytes->data[size_t(pos)];
    pos += 4;
    // Shifted as unsigned values, since a top byte of 0x80 or more would not fit a signed int.
    uint32_t v = bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                           : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    return int32_t(v);
}

rt::Ref<rt::Bytes> BytesInput::read(int n) {
    // Comparing with remaining() avoids the overflow that pos + n could have.
    if (n < 0 || n > remaining()) eof();
    auto r = bytes->sub(pos, n);
    pos += n;
    return r;
}

rt::Ref<rt::Bytes> BytesInput::readAll() { return read(remaining()); }

rt::String BytesInput::readString(int n) {
    if (n < 0 || n > remaining()) eof();
    std::u16string s;
    for (int i = 0; i < n; i++) s.push_back(char16_t(bytes->data[size_t(pos + i)]));
    pos += n;
    return rt::String(std::u16string_view(s));
}

void BytesInput::skip(int n) {
    if (n < 0 || n > remaining()) eof();
    pos += n;
}

}  // namespace format::tools
