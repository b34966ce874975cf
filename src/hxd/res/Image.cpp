// Image resources: header sniffing and decoding through TurboJPEG, libpng and the GIF reader.
#include "hxd/res/Image.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <string>

#include "format/gif/Reader.h"
#include "format/gif/Tools.h"
#include "hxd/fs/FileInput.h"
#include "rt/Reflect.h"
#include "rt/Error.h"
#include "rt/StaticInit.h"

QV_REFLECT(hxd::res::Image, "hxd.res.Image") {
    b.constructor<rt::Ref<hxd::fs::FileEntry>>();
    b.field("tex", &hxd::res::Image::tex);
    b.method("getFormat", &hxd::res::Image::getFormat);
    b.method("toBitmap", &hxd::res::Image::toBitmap);
    b.method("toTexture", &hxd::res::Image::toTexture);
    b.method("loadTexture", &hxd::res::Image::loadTexture);
    b.method("watchCallb", &hxd::res::Image::watchCallb);
    b.method("toTile", &hxd::res::Image::toTile);
    b.staticField("ALLOW_NPOT", &hxd::res::Image::ALLOW_NPOT);
    b.staticField("DEFAULT_ASYNC", &hxd::res::Image::DEFAULT_ASYNC);
    b.staticField("DEFAULT_FILTER", &hxd::res::Image::DEFAULT_FILTER);
}

QV_STATIC_INIT("hxd.res.Image") {
    // While true, textures take the image's own size; when false, textureSize rounds each side up
    // to a power of two.
    hxd::res::Image::ALLOW_NPOT = true;
    hxd::res::Image::DEFAULT_ASYNC = false;
    hxd::res::Image::DEFAULT_FILTER = h3d::mat::Filter::Linear;
}

namespace hxd::res {

namespace image {

namespace {

// An image held in memory as a header input (readHeader checks every read and skip).
struct MemoryInput {
    // Held by reference, so the bytes must outlive this input.
    const rt::Bytes& bytes;
    int pos = 0;
    int readByte() { return bytes.get(pos++); }
    void skip(int n) { pos += n; }
};

// Decoder code of a requested format; unlisted formats decode as BGRA.
std::pair<int, PixelFormat> decoderCode(PixelFormat f) {
    switch (f) {
        case PixelFormat::ARGB: return {TJPF_ARGB, f};
        case PixelFormat::RGBA: return {TJPF_RGBA, f};
        default: return {TJPF_BGRA, PixelFormat::BGRA};
    }
}

using DecodeFn = bool (*)(const uint8_t*, size_t, uint8_t*, int, int, int, int, bool);

// Why the last decoding failed, for the message that names the file.
std::string& decodeFailure() {
    static std::string why;
    return why;
}

// Runs one decoder into a packed buffer of 4 bytes per pixel. Null means failure, with the reason
// left in decodeFailure.
rt::Ref<Pixels> decodeWith(DecodeFn fn, const rt::Bytes& bytes, int width, int height, PixelFormat format,
                           bool flipY) {
    // Sizes come from the file's header: checked before the buffer is sized.
    if (!decodable(width, height)) {
        decodeFailure() = "invalid size " + std::to_string(width) + "x" + std::to_string(height);
        return nullptr;
    }
    // Set in advance for a decoder that fails without giving a reason, as when no JPEG handle can
    // be created.
    decodeFailure() = "damaged data";
    auto [code, label] = decoderCode(format);
    auto buffer = rt::Bytes::alloc(size_t(width) * size_t(height) * 4);
    if (!fn(bytes.data.data(), bytes.data.size(), buffer->data.data(), width, height, width * 4, code, flipY))
        return nullptr;
    auto pixels = rt::create<Pixels>(width, height, buffer, label);
    // The decoder wrote the bottom row first; the flag records that order with the pixels.
    if (flipY) pixels->setFlag(Flags::FlipY, true);
    return pixels;
}

}  // namespace

// The limit is on the area, not on the sides. The parameters are 64-bit because the product of two
// int sides may not fit in an int: 65536 x 65536 is 2^32.
bool decodable(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width * height <= MAX_DECODED_PIXELS;
}

// Lets a caller refuse a size before allocating for it: decode calls it before choosing a decoder,
// toTexture before creating the texture. Formats other than JPG and GIF get the PNG wording.
void requireDecodable(const ImageInfo& inf, const rt::String& path) {
    if (decodable(inf.width, inf.height)) return;
    std::string size = std::to_string(inf.width) + "x" + std::to_string(inf.height);
    const char* how = inf.format == int(ImageFormat::Jpg)   ? "Failed to decode JPG "
                      : inf.format == int(ImageFormat::Gif) ? "Failed to decode GIF "
                                                            : "Failed to decode PNG ";
    // The words each decoder's own refusal of the size has.
    std::string why = inf.format == int(ImageFormat::Gif) ? ": Invalid image size " : ": invalid size ";
    rt::throwError(rt::Value(how + path + rt::String(why + size)));
}

void invalidSkip(const rt::String& path) {
    rt::throwError(rt::Value(rt::String("Invalid skip in ") + path + rt::String(": the header is cut short or damaged")));
}

rt::Ref<ImageInfo> readHeader(const rt::Bytes& bytes, const rt::String& path) {
    MemoryInput in{bytes};
    return readHeader(in, bytes.length(), path);
}

// Decodes a whole JPEG into out, which must hold stride * height bytes. Once the handle exists,
// each way out destroys it.
bool decodeJpegInto(const uint8_t* src, size_t len, uint8_t* out, int width, int height, int stride, int code,
                    bool flipY) {
    tjhandle tj = tjInitDecompress();
    if (!tj) return false;
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    // The header's own size only: a mismatch would make the library scale instead.
    bool ok = tjDecompressHeader3(tj, src, (unsigned long)len, &w, &h, &subsamp, &colorspace) == 0;
    if (ok && (w != width || h != height)) {
        decodeFailure() = "size " + std::to_string(w) + "x" + std::to_string(h) + " differs from the header's";
        tjDestroy(tj);
        return false;
    }
    // Scan limit: a crafted progressive file of endless scans must not hang the game.
    int flags = (flipY ? TJFLAG_BOTTOMUP : 0) | TJFLAG_LIMITSCANS;
    // A failed header read skips the decoding here but still reaches the error text and the
    // cleanup below.
    ok = ok && tjDecompress2(tj, src, (unsigned long)len, out, width, stride, height, code, flags) == 0;
    // The text belongs to the handle, so it is copied before tjDestroy.
    if (!ok) decodeFailure() = tjGetErrorStr2(tj);
    tjDestroy(tj);
    return ok;
}

// Works in two stages: the begin call reads the header into img, then the format set on img tells
// the finish call which channel layout to write. Each way out frees img.
bool decodePngInto(const uint8_t* src, size_t len, uint8_t* out, int width, int height, int stride, int code,
                   bool flipY) {
    png_image img{};
    // libpng refuses an image whose version is not set, and it expects the other fields to start
    // at zero.
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, src, len)) {
        decodeFailure() = img.message;
        png_image_free(&img);
        return false;
    }
    switch (code) {
        case TJPF_RGB: img.format = PNG_FORMAT_RGB; break;
        case TJPF_BGR: img.format = PNG_FORMAT_BGR; break;
        case TJPF_RGBA: img.format = PNG_FORMAT_RGBA; break;
        case TJPF_BGRA: img.format = PNG_FORMAT_BGRA; break;
        case TJPF_ABGR: img.format = PNG_FORMAT_ABGR; break;
        case TJPF_ARGB: img.format = PNG_FORMAT_ARGB; break;
        // Freed first, because throwError does not return.
        default: png_image_free(&img); rt::throwError("Unsupported format");
    }
    // out was sized for width x height, so an image of another size must not reach the finish
    // call, which writes by the size in img.
    if (img.width != png_uint_32(width) || img.height != png_uint_32(height)) {
        decodeFailure() = "size " + std::to_string(img.width) + "x" + std::to_string(img.height) + " differs from the header's";
        png_image_free(&img);
        return false;
    }
    // A negative stride makes libpng store the rows bottom-up; out still points at the start of
    // the buffer.
    bool ok = png_image_finish_read(&img, nullptr, out, flipY ? -stride : stride, nullptr);
    if (!ok) decodeFailure() = img.message;
    png_image_free(&img);
    return ok;
}

rt::Ref<Pixels> decodeJPG(const rt::Bytes& bytes, int width, int height, PixelFormat format, bool flipY) {
    return decodeWith(decodeJpegInto, bytes, width, height, format, flipY);
}

rt::Ref<Pixels> decodePNG(const rt::Bytes& bytes, int width, int height, PixelFormat format, bool flipY) {
    return decodeWith(decodePngInto, bytes, width, height, format, flipY);
}

// Picks the decoder by the header's format, then brings the pixels to the requested layout and row
// order. With no format given, JPG, PNG and GIF all come out as BGRA; with no flipY, the rows stay
// as decoded.
rt::Ref<Pixels> decode(const rt::Bytes& bytes, const ImageInfo& inf, std::optional<PixelFormat> format,
                       std::optional<bool> flipY, const rt::String& path) {
    rt::Ref<Pixels> pixels;
    // Other formats skip the size check, so they fail below as unsupported rather than for their
    // size.
    if (inf.format >= int(ImageFormat::Jpg) && inf.format <= int(ImageFormat::Gif)) requireDecodable(inf, path);
    switch (ImageFormat(inf.format)) {
        case ImageFormat::Jpg:
        case ImageFormat::Png: {
            bool jpg = inf.format == int(ImageFormat::Jpg);
            format = format.value_or(PixelFormat::BGRA);
            pixels = (jpg ? decodeJPG : decodePNG)(bytes, inf.width, inf.height, *format, flipY.value_or(false));
            // PNG failures get a message of their own, like JPEG ones, with the reason.
            if (!pixels)
                rt::throwError(rt::Value((jpg ? "Failed to decode JPG " : "Failed to decode PNG ") + path +
                                         rt::String(": " + decodeFailure())));
            break;
        }
        case ImageFormat::Gif: {
            try {
                auto data = format::gif::Reader(bytes).read();
                const auto& screen = data.logicalScreenDescriptor;
                // An animation gives its frame 0 only, at the size of the logical screen.
                pixels = rt::create<Pixels>(screen.width, screen.height, format::gif::Tools::extractFullBGRA(data, 0),
                                            PixelFormat::BGRA);
            } catch (const rt::Error& e) {
                // Only errors carrying plain text are reworded to name the file; others pass on
                // unchanged.
                if (!e.value().isString()) throw;
                rt::throwError(rt::Value(rt::String("Failed to decode GIF ") + path + rt::String(": ") + e.message()));
            }
            break;
        }
        default: rt::throwError("Unsupported texture format " + path);
    }
    // Does real work when decoderCode fell back to BGRA, and for a GIF, which is decoded as BGRA
    // whatever was asked.
    if (format) pixels->convert(*format);
    if (flipY) pixels->setFlip(*flipY);
    return pixels;
}

rt::Ref<BitmapData> toBitmap(const rt::Bytes& bytes, const ImageInfo& inf, const rt::String& path) {
    auto pixels = decode(bytes, inf, std::nullopt, std::nullopt, path);
    auto bmp = rt::create<BitmapData>(inf.width, inf.height);
    bmp->setPixels(pixels);
    pixels->dispose();
    return bmp;
}

}  // namespace image

Image::~Image() {
    // Callbacks may still hold the link after the image is gone; clearing the pointer turns them
    // into no-ops.
    if (link) link->image = nullptr;
}

// One link per image, made on first use and shared by its callbacks. Its pointer back does not
// keep the image alive.
rt::Ref<ImageLink> Image::weakLink() {
    if (!link) {
        link = rt::create<ImageLink>();
        link->image = this;
    }
    return link;
}

rt::Callback<void()> Image::weakCallback(void (Image::*method)()) {
    // Captures the link instead of this, so a stored callback neither extends the image's life nor
    // calls into a destroyed one.
    return [l = weakLink(), method] {
        if (l->image) (l->image->*method)();
    };
}

// Reads the header once and keeps it in inf until watchCallb drops it. A failed read leaves inf
// null, so the next call tries again, and the input is closed either way.
rt::Ref<ImageInfo> Image::getSize() {
    if (inf) return inf;
    auto in = rt::create<fs::FileInput>(entry);
    try {
        inf = image::readHeader(*in, entry->get_size(), entry->get_path());
    } catch (...) {
        in->close();
        throw;
    }
    in->close();
    return inf;
}

rt::Ref<Pixels> Image::getPixels(std::optional<PixelFormat> format, std::optional<bool> flipY) {
    // Called for its effect: it fills inf, which the next line dereferences.
    getSize();
    return image::decode(*entry->getBytes(), *inf, format, flipY, entry->get_path());
}

rt::Ref<BitmapData> Image::toBitmap() { return image::toBitmap(*entry->getBytes(), *getSize(), entry->get_path()); }

ImageTextures& Image::requireTextures() {
    // Without a texture backend, sizes, pixels and bitmaps still work; only the texture operations
    // fail here.
    if (!textures) rt::throwError("Textures are not available");
    return *textures;
}

std::pair<int, int> Image::textureSize() {
    getSize();
    auto side = [](int n) {
        if (ALLOW_NPOT) return n;
        // 100 gives 128, and 64 stays 64. The bound of 1 << 30 stops the shift before it overflows
        // an int.
        int p = 1;
        while (p < n && p < (1 << 30)) p <<= 1;
        return p;
    };
    return {side(inf->width), side(inf->height)};
}

rt::Ref<rt::Object> Image::toTexture() {
    if (tex) return tex;
    auto [w, h] = textureSize();
    int max = requireTextures().maxSize();
    if (std::max({w, h, inf->width, inf->height}) > max)
        rt::throwError(rt::Value(entry->get_path() + rt::String(": image of " + std::to_string(inf->width) + "x" +
                                                                std::to_string(inf->height) +
                                                                " exceeds the largest texture size, " + std::to_string(max))));
    // Like the size test above, this comes before create, so a refused image leaves tex unset and
    // makes no texture.
    image::requireDecodable(*inf, entry->get_path());
    // Stored before loadTexture, which hands the backend nothing but this image.
    tex = requireTextures().create(*this, w, h);
    loadTexture();
    return tex;
}

void Image::loadTexture() {
    getFormat();
    requireTextures().load(*this);
}

void Image::watchCallb() {
    // getSize runs first and fills inf, which the second initialiser reads. Both old sides must be
    // saved before inf is dropped, as the resize test needs them.
    int oldWidth = getSize()->width, oldHeight = inf->height;
    inf = nullptr;
    getSize();
    if (inf->width != oldWidth || inf->height != oldHeight) {
        auto [w, h] = textureSize();
        requireTextures().resize(*this, w, h);
    }
    // Comes after any resize and before the load, so the new contents go into a texture of the
    // right size.
    requireTextures().clearRealloc(*this);
    loadTexture();
}

rt::Ref<h2d::Tile> Image::toTile() {
    getSize();
    // The whole texture cut to the image: a texture padded to powers of two shows only the image.
    auto [tw, th] = textureSize();
    // With ALLOW_NPOT off, a 100 x 60 image gets a 128 x 64 texture, and the tile is cut back to
    // 100 x 60.
    return rt::create<h2d::Tile>(toTexture(), 0, 0, tw, th)->sub(0, 0, inf->width, inf->height);
}

// Produces the pixels for a texture: RGBA, flipped, and enlarged by makeSquare when the texture's
// size differs from the image's.
rt::Ref<Pixels> Image::texturePixels() {
    auto pixels = getPixels(PixelFormat::RGBA, true);
    if (onTexturePixels) {
        // Taken out and cleared before the call, so the hook fires once and may install another
        // for the next load without losing it. It sees the pixels before any enlarging.
        auto seen = std::move(onTexturePixels);
        onTexturePixels = nullptr;
        seen(*pixels);
    }
    auto [tw, th] = textureSize();
    if (pixels->width != tw || pixels->height != th) pixels->makeSquare();
    return pixels;
}

}  // namespace hxd::res
