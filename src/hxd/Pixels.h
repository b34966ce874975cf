// CPU pixel buffers: a byte buffer with a size, a pixel format and flags. Decoded images land here,
// textures upload from and capture into it, CPU bitmaps convert to and from it.
#pragma once

#include "hxd/PixelFormat.h"
#include "rt/Bytes.h"

namespace hxd {

class Pixels : public rt::Object {
    QV_CLASS(Pixels, rt::Object)
public:
    rt::Ref<rt::Bytes> bytes;
    int width = 0;
    int height = 0;
    int offset = 0;  // position of the first pixel in bytes
    int flags = 0;   // set of Flags bits
    int bpp = 0;     // bytes per pixel of innerFormat
    PixelFormat innerFormat = PixelFormat::ARGB;

    // Largest picture any buffer or decoder accepts: 2^26 pixels (8192 × 8192, 256 MiB at 4 bytes).
    // Sizes come from files, so they are checked in 64 bits before any buffer is sized.
    static constexpr int64_t MAX_PIXELS = int64_t(1) << 26;
    static bool validSize(int64_t width, int64_t height) {
        return width >= 0 && height >= 0 && width * height <= MAX_PIXELS;
    }
    // Fails with "Invalid image size WxH" unless validSize.
    static void checkSize(int64_t width, int64_t height);

    void construct(int width, int height, rt::Ref<rt::Bytes> bytes, PixelFormat format, int offset = 0);
    // A zeroed buffer of width × height pixels of the format.
    static rt::Ref<Pixels> alloc(int width, int height, PixelFormat format);
    static int bytesPerPixel(PixelFormat format);

    bool hasFlag(Flags f) const { return (flags >> int(f)) & 1; }
    void setFlag(Flags f, bool on) { flags = on ? flags | (1 << int(f)) : flags & ~(1 << int(f)); }

    // Changes the format label and bpp; the bytes are not touched.
    void set_innerFormat(PixelFormat format);
    // "Unsupported format for this operation : " + the format's name.
    [[noreturn]] void invalidFormat() const;
    // Gives the buffer its own copy of its 4-byte pixels, at offset 0, no longer read-only.
    void copyInner();
    // Converts in place between ARGB, BGRA and RGBA; any other pair fails.
    void convert(PixelFormat target);
    // The change of one pixel, read and written as a little-endian 32-bit word, from one of the
    // layouts ARGB, BGRA and RGBA to another; null for any other pair (and for equal formats).
    using LayoutChange = uint32_t (*)(uint32_t);
    static LayoutChange layoutChange(PixelFormat from, PixelFormat to);
    // Makes the rows bottom-first (true) or top-first (false).
    void setFlip(bool flip);
    // Pads to power-of-two sides with transparent black: a new buffer when copy, else in place.
    rt::Ref<Pixels> makeSquare(bool copy = false);
    // The colour 0xAARRGGBB at (x, y), rows counted top-first; 0 outside the bytes. x is not
    // tested against the width: a larger x reaches into the following rows.
    int32_t getPixel(int x, int y) const;
    // Writes 0xAARRGGBB; outside the bytes it fails with "OutsideBounds".
    void setPixel(int x, int y, int32_t color);
    void dispose();

private:
    // Byte position of pixel (x, y) in storage order, in 64 bits so that no wrap lands inside.
    int64_t position(int x, int y) const;
    // Fails with "OutsideBounds" unless the width × height pixels of bpp bytes lie inside bytes.
    void checkExtent(int pixelBytes) const;
};

}  // namespace hxd
