// Reads a whole GIF file (GIF87a or GIF89a) from bytes into a format::gif::Data tree, LZW-decoding
// and deinterlacing every frame.
#pragma once

#include "format/gif/Data.h"
#include "rt/Bytes.h"

namespace format::gif {

class Reader {
public:
    // Reads from the bytes [data, data + size), which must outlive the reader.
    Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    explicit Reader(const rt::Bytes& bytes) : Reader(bytes.data.data(), bytes.data.size()) {}

    // The whole file; fails with the format's messages, or "Eof" when the data ends early.
    Data read();

    // Frame index buffers held by one tree: frames are sized from their headers before any data
    // is read, so a small file could otherwise ask for gigabytes. Each frame is also held to the
    // limit of pictures (hxd::Pixels::MAX_PIXELS).
    static constexpr int64_t MAX_TOTAL_PIXELS = int64_t(1) << 28;

private:
    Block readBlock();
    Block readExtension();
    Block readApplicationExtension();
    Block readImage();
    ByteList readColorTable(int n);
    ByteList readPixels(int width, int height, bool interlaced);
    static ByteList deinterlace(const ByteList& pixels, int width, int height);
    ByteList readSubBlocks();

    int readByte();
    int readUInt16();
    ByteList readBytes(size_t n);
    rt::String readText(size_t n);

    const uint8_t* p_;
    const uint8_t* end_;
    int64_t pixelsHeld_ = 0;
};

}  // namespace format::gif
