// Pixel buffers: in-place conversion between the 32-bit layouts, flips, padding, pixel access.
#include "hxd/Pixels.h"
#include "rt/Reflect.h"

#include <bit>
#include <string>
#include "rt/Bytes.h"
#include "rt/Error.h"

// Registers the buffer's fields for reflection and does the pixel work on them. Conversion,
// flipping, padding and pixel access share one description of the storage: bytes, offset, size,
// format and flags. Operations that write pixels in place first replace a read-only buffer through
// copyInner, and only then check the range and take a raw pointer, because the copy changes both
// bytes and offset. getPixel and setPixel translate between the stored layout and 0xAARRGGBB, and
// find their bytes through position, which accounts for the row order.
QV_REFLECT(hxd::Pixels, "hxd.Pixels") {
    b.field("bytes", &hxd::Pixels::bytes);
    b.field("width", &hxd::Pixels::width);
    b.field("height", &hxd::Pixels::height);
    b.field("offset", &hxd::Pixels::offset);
    b.field("flags", &hxd::Pixels::flags);
    b.field("bpp", &hxd::Pixels::bpp);
    b.field("innerFormat", &hxd::Pixels::innerFormat);
}

namespace hxd {

namespace {

// memcpy rather than a pointer cast, since offset may put a pixel at an unaligned address.
uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Bytes 0 and 2 trade places while the other two stay, so it is its own inverse: 0x11223344
// becomes 0x11443322.
uint32_t swapRedBlue(uint32_t v) { return (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16); }

// The smallest power of two ≥ n, 0 for 0.
int64_t pow2Above(int64_t n) {
    // For 5, p goes 1, 2, 4, 8; an exact power such as 8 comes back unchanged.
    int64_t p = n > 0 ? 1 : 0;
    while (p < n) p <<= 1;
    return p;
}

}  // namespace

void Pixels::checkSize(int64_t width, int64_t height) {
    if (!validSize(width, height))
        rt::throwError(rt::String("Invalid image size " + std::to_string(width) + "x" + std::to_string(height)));
}

// Neither the size nor the length of bytes is tested here; the pixel operations test them when
// they run.
void Pixels::construct(int width, int height, rt::Ref<rt::Bytes> bytes, PixelFormat format, int offset) {
    this->width = width;
    this->height = height;
    this->bytes = std::move(bytes);
    this->offset = offset;
    flags = 0;
    set_innerFormat(format);
}

rt::Ref<Pixels> Pixels::alloc(int width, int height, PixelFormat format) {
    checkSize(width, height);
    // checkSize has already excluded negative sides, which these casts would turn into huge
    // counts.
    auto bytes = rt::Bytes::alloc(size_t(width) * size_t(height) * size_t(bytesPerPixel(format)));
    return rt::create<Pixels>(width, height, bytes, format);
}

int Pixels::bytesPerPixel(PixelFormat format) {
    switch (format) {
        case PixelFormat::ARGB:
        case PixelFormat::BGRA:
        case PixelFormat::RGBA:
        case PixelFormat::ALPHA32F: return 4;
        case PixelFormat::RGBA16F: return 8;
        case PixelFormat::RGBA32F: return 16;
        case PixelFormat::ALPHA16F: return 2;
        default: return 1;  // ALPHA8; compressed formats have no size per pixel
    }
}

void Pixels::set_innerFormat(PixelFormat format) {
    innerFormat = format;
    bpp = bytesPerPixel(format);
}

void Pixels::invalidFormat() const {
    rt::throwError(rt::String("Unsupported format for this operation : " + formatName(innerFormat)));
}

// The caller passes the pixel size it is about to use, which need not be bpp. The size is tested
// first, and the product is taken in 64 bits.
void Pixels::checkExtent(int pixelBytes) const {
    if (!validSize(width, height) || !bytes->inRange(offset, int64_t(width) * height * pixelBytes))
        rt::throwOutsideBounds();
}

void Pixels::copyInner() {
    checkExtent(4);
    // Fits an int: checkExtent has limited the picture to 2^26 pixels, so this is at most 2^28
    // bytes.
    int size = width * height * 4;
    auto copy = rt::Bytes::alloc(size_t(size));
    copy->blit(0, *bytes, offset, size);
    bytes = copy;
    offset = 0;
    setFlag(Flags::ReadOnly, false);
}

// Memory order A,R,G,B loads as the word 0xBBGGRRAA. Reversing its bytes gives 0xAARRGGBB, stored
// as B,G,R,A; rotating it right by 8 gives 0xAABBGGRR, stored as R,G,B,A.
Pixels::LayoutChange Pixels::layoutChange(PixelFormat from, PixelFormat target) {
    switch (from) {
        case PixelFormat::ARGB:
            if (target == PixelFormat::BGRA) return [](uint32_t v) { return __builtin_bswap32(v); };
            if (target == PixelFormat::RGBA) return [](uint32_t v) { return std::rotr(v, 8); };
            break;
        case PixelFormat::BGRA:
            if (target == PixelFormat::ARGB) return [](uint32_t v) { return __builtin_bswap32(v); };
            if (target == PixelFormat::RGBA) return swapRedBlue;
            break;
        case PixelFormat::RGBA:
            if (target == PixelFormat::BGRA) return swapRedBlue;
            if (target == PixelFormat::ARGB) return [](uint32_t v) { return std::rotl(v, 8); };
            break;
        default: break;
    }
    return nullptr;
}

void Pixels::convert(PixelFormat target) {
    if (target == innerFormat) return;
    if (hasFlag(Flags::ReadOnly)) copyInner();
    LayoutChange change = layoutChange(innerFormat, target);
    if (!change)
        rt::throwError(rt::String("Cannot convert from " + formatName(innerFormat) + " to " + formatName(target)));
    checkExtent(4);
    uint8_t* p = bytes->data.data() + offset;
    uint8_t* end = p + size_t(width) * size_t(height) * 4;
    for (; p != end; p += 4) store32(p, change(load32(p)));
    // Relabelled only once the pixels are changed, so a refused pair or a failed range check keeps
    // the old format.
    set_innerFormat(target);
}

void Pixels::setFlip(bool flip) {
    if (hasFlag(Flags::FlipY) == flip) return;
    if (bpp != 4) rt::throwError("TODO");
    if (hasFlag(Flags::ReadOnly)) copyInner();
    checkExtent(4);
    // Set after the checks that can fail, so the flag keeps matching the real row order.
    setFlag(Flags::FlipY, flip);
    size_t stride = size_t(width) * 4;
    uint8_t* base = bytes->data.data() + offset;
    // Rows are swapped in pairs from the outside in. With height 5, rows 0 and 4 then 1 and 3
    // trade places, and row 2 stays.
    for (int y = 0; y < height / 2; y++)
        std::swap_ranges(base + y * stride, base + (y + 1) * stride, base + (height - 1 - y) * stride);
}

rt::Ref<Pixels> Pixels::makeSquare(bool copy) {
    int64_t tw = pow2Above(width), th = pow2Above(height);
    // Sides that are already powers of two return this same object, even when a copy is asked for.
    if (tw == width && th == height) return rt::Ref<Pixels>(this);
    checkExtent(4);
    checkSize(tw, th);
    auto out = rt::Bytes::alloc(size_t(tw * th * 4));  // zeroed: the padding is transparent black
    size_t row = size_t(width) * 4;
    // Rows are copied one by one because the strides differ: going from 5 × 3 to 8 × 4, row 1
    // moves from source byte 20 to byte 32.
    for (int y = 0; y < height; y++)
        std::memcpy(out->data.data() + y * tw * 4, bytes->data.data() + offset + y * row, row);
    if (copy) return rt::create<Pixels>(int(tw), int(th), out, innerFormat);
    bytes = out;
    width = int(tw);
    height = int(th);
    offset = 0;
    return rt::Ref<Pixels>(this);
}

int64_t Pixels::position(int x, int y) const {
    // Bottom-first storage mirrors the row: with height 4, row 1 is read from stored row 2.
    if (hasFlag(Flags::FlipY)) y = height - 1 - y;
    return offset + (int64_t(x) + int64_t(y) * width) * bpp;
}

int32_t Pixels::getPixel(int x, int y) const {
    // Relies on the enum placing the three convertible layouts no later than RGBA.
    if (innerFormat > PixelFormat::RGBA) invalidFormat();
    int64_t pos = position(x, y);
    if (!bytes->inRange(pos, 4)) return 0;
    uint32_t v = load32(bytes->data.data() + pos);
    switch (innerFormat) {
        case PixelFormat::ARGB: v = __builtin_bswap32(v); break;
        case PixelFormat::RGBA: v = swapRedBlue(v); break;
        // BGRA needs no change: its bytes load as 0xAARRGGBB.
        default: break;
    }
    return int32_t(v);
}

void Pixels::setPixel(int x, int y, int32_t color) {
    if (hasFlag(Flags::ReadOnly)) copyInner();
    if (innerFormat > PixelFormat::RGBA) invalidFormat();
    // Computed after copyInner, which resets offset to 0.
    int64_t pos = position(x, y);
    if (!bytes->inRange(pos, 4)) rt::throwOutsideBounds();
    uint32_t v = uint32_t(color);
    switch (innerFormat) {
        case PixelFormat::ARGB: v = __builtin_bswap32(v); break;
        case PixelFormat::RGBA: v = swapRedBlue(v); break;
        default: break;
    }
    store32(bytes->data.data() + pos, v);
}

// Drops only this object's reference. The pixel operations use bytes without a null test, so a new
// buffer must be set before the next one.
void Pixels::dispose() { bytes = nullptr; }

}  // namespace hxd
