// Image resources: format and size sniffed from the first bytes, decoding of JPEG (TurboJPEG), PNG
// (libpng's simplified interface) and GIF (format::gif) into hxd::Pixels in the requested layout
// and row order, and conversion to CPU bitmaps.
#pragma once

#include <climits>
#include <optional>

#include "hxd/BitmapData.h"
#include "hxd/Pixels.h"

namespace hxd::res {

// Image format codes.
enum class ImageFormat { Jpg = 0, Png = 1, Gif = 2 };

// The header record: size and format code, read without decoding.
struct ImageInfo : public rt::Object {
    int width = 0;
    int height = 0;
    int format = 0;  // an ImageFormat code
};

// Byte-level decoding, usable without a file entry. `path` only names the image in messages.
namespace image {

// Reads the header from an input with readByte() and skip(n) (skip fails with "Invalid skip" when n
// is negative or passes the end). Multi-byte values are composed here, so the input's own byte
// order does not matter.
template <class In>
rt::Ref<ImageInfo> readHeader(In& in, const rt::String& path);

// The header of an image held in memory; reads past the end give 0, as pack entries do.
rt::Ref<ImageInfo> readHeader(const rt::Bytes& bytes, const rt::String& path);

// Decoding into a new w × h buffer of the format (ARGB, BGRA or RGBA; any other is decoded and
// labelled BGRA), bottom row first with the FlipY flag when flipY. Null on failure, including a
// size that differs from the file's own or exceeds Pixels::MAX_PIXELS.
rt::Ref<Pixels> decodeJPG(const rt::Bytes& bytes, int width, int height, PixelFormat format, bool flipY);
rt::Ref<Pixels> decodePNG(const rt::Bytes& bytes, int width, int height, PixelFormat format, bool flipY);

// The library calls behind decodeJPG and decodePNG. `code` is TurboJPEG's pixel-format number
// (7 RGBA, 8 BGRA, 10 ARGB; PNG also takes 0 RGB, 1 BGR, 9 ABGR, and fails with "Unsupported
// format" on any other). `out` holds height rows of `stride` bytes. True on success.
bool decodeJpegInto(const uint8_t* src, size_t len, uint8_t* out, int width, int height, int stride, int code,
                    bool flipY);
bool decodePngInto(const uint8_t* src, size_t len, uint8_t* out, int width, int height, int stride, int code,
                   bool flipY);

// The whole image in `bytes` (whose header is `inf`) as pixels: JPEG and PNG decode straight into
// the format (BGRA when absent); GIF composes frame 0 as BGRA and converts only when a format is
// given. Then the rows are flipped when flipY is given. Fails with "Failed to decode JPG " + path,
// "Failed to decode PNG " + path, or the GIF reader's failures.
rt::Ref<Pixels> decode(const rt::Bytes& bytes, const ImageInfo& inf, std::optional<PixelFormat> format,
                       std::optional<bool> flipY, const rt::String& path);

// A new bitmap holding the decoded image.
rt::Ref<BitmapData> toBitmap(const rt::Bytes& bytes, const ImageInfo& inf, const rt::String& path);

[[noreturn]] void invalidSkip();

template <class In>
rt::Ref<ImageInfo> readHeader(In& in, const rt::String& path) {
    auto u8 = [&] { return in.readByte() & 0xFF; };
    auto be16 = [&] { int hi = u8(); return (hi << 8) | u8(); };
    auto le16 = [&] { int lo = u8(); return lo | (u8() << 8); };
    auto be32 = [&] { uint32_t hi = uint32_t(be16()); return int32_t((hi << 16) | uint32_t(be16())); };
    // Lengths come from the file: skips are checked in 64 bits before they reach the input.
    auto skip = [&](int64_t n) {
        if (n < 0 || n > INT_MAX) invalidSkip();
        in.skip(int(n));
    };
    auto inf = rt::create<ImageInfo>();
    int sign = 0;
    try {
        sign = le16();
    } catch (const rt::Error&) {
        sign = 0;  // an input that fails at its end counts as empty
    }
    switch (sign) {
        case 0x4947:  // "GI"
            skip(4);
            inf->width = le16();
            inf->height = le16();
            inf->format = int(ImageFormat::Gif);
            break;
        case 0x5089:  // 0x89 "P"
            skip(6);
            while (true) {
                int32_t length = be32();
                int32_t type = be32();
                if (type == 0x49484452) break;  // "IHDR"
                skip(int64_t(length) + 4);
            }
            inf->width = be32();
            inf->height = be32();
            inf->format = int(ImageFormat::Png);
            break;
        case 0xD8FF:  // 0xFF 0xD8
            // Only baseline (0xFFC0) and progressive (0xFFC2) frames end the search.
            while ((be16() | 2) != 0xFFC2) skip(int64_t(be16()) - 2);
            skip(3);
            inf->height = be16();
            inf->width = be16();
            inf->format = int(ImageFormat::Jpg);
            break;
        default: rt::throwError("Unsupported texture format " + path);
    }
    return inf;
}

}  // namespace image

}  // namespace hxd::res
