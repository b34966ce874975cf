// Image resources: format and size sniffed from the first bytes, decoding of JPEG (TurboJPEG), PNG
// (libpng's simplified interface) and GIF (format::gif) into hxd::Pixels in the requested layout
// and row order, conversion to CPU bitmaps, and the image's GPU texture and tile.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "h2d/Tile.h"
#include "h3d/mat/Data.h"
#include "hxd/BitmapData.h"
#include "hxd/Pixels.h"
#include "hxd/res/Resource.h"
#include "rt/Error.h"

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

// Reads the header from an input of `size` bytes with readByte() and skip(n). Reads past the end
// give 0 and a skip that is negative or passes the end fails with "Invalid skip", whatever the
// input itself would do, so a cut or crafted header always ends. Multi-byte values are composed
// here, so the input's own byte order does not matter.
template <class In>
rt::Ref<ImageInfo> readHeader(In& in, int64_t size, const rt::String& path);

// The header of an image held in memory; reads past the end give 0, as pack entries do.
rt::Ref<ImageInfo> readHeader(const rt::Bytes& bytes, const rt::String& path);

// The most pixels an image may hold to be decoded: 4096 x 4096, a buffer of 64 MiB. A header that
// asks for more, or for no pixel, is refused before any pixel, buffer or texture is made for it,
// so that an image the game refuses costs no more than its file and that buffer.
constexpr int64_t MAX_DECODED_PIXELS = int64_t(1) << 24;
bool decodable(int64_t width, int64_t height);
// Fails as decoding such a header does ("Failed to decode PNG <path>: invalid size WxH") unless
// the header's size is decodable.
void requireDecodable(const ImageInfo& inf, const rt::String& path);

// Decoding into a new w × h buffer of the format (ARGB, BGRA or RGBA; any other is decoded and
// labelled BGRA), bottom row first with the FlipY flag when flipY. Null on failure, including a
// size that differs from the file's own or is not decodable.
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
// "Failed to decode PNG " + path, or the GIF reader's failures; a header whose size is not
// decodable before anything is read past it.
rt::Ref<Pixels> decode(const rt::Bytes& bytes, const ImageInfo& inf, std::optional<PixelFormat> format,
                       std::optional<bool> flipY, const rt::String& path);

// A new bitmap holding the decoded image (decoded first: no bitmap is made for an image refused).
rt::Ref<BitmapData> toBitmap(const rt::Bytes& bytes, const ImageInfo& inf, const rt::String& path);

[[noreturn]] void invalidSkip(const rt::String& path);

template <class In>
rt::Ref<ImageInfo> readHeader(In& in, int64_t size, const rt::String& path) {
    int64_t pos = 0;
    auto u8 = [&] { return pos++ < size ? in.readByte() & 0xFF : 0; };
    auto be16 = [&] { int hi = u8(); return (hi << 8) | u8(); };
    auto le16 = [&] { int lo = u8(); return lo | (u8() << 8); };
    auto be32 = [&] { uint32_t hi = uint32_t(be16()); return int32_t((hi << 16) | uint32_t(be16())); };
    auto skip = [&](int64_t n) {
        if (n < 0 || pos + n > size) invalidSkip(path);
        in.skip(int(n));
        pos += n;
    };
    auto inf = rt::create<ImageInfo>();
    switch (le16()) {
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

class Image;

// The texture side of images, supplied by the GPU code: h3d.mat.Texture installs one over itself
// and its driver in Image::textures at start-up (tests may put their own there). Images hold
// their texture as a plain object, so the image code needs no driver types.
class ImageTextures {
public:
    virtual ~ImageTextures() = default;
    // A new texture of the given size for the image: flags [NoAlloc], the filter DEFAULT_FILTER
    // when it is not Linear, named after the entry path.
    virtual rt::Ref<rt::Object> create(Image& image, int width, int height) = 0;
    // Fills image.tex from the file. Synchronously (DEFAULT_ASYNC false and the entry available):
    // alloc, upload image.texturePixels(), dispose them, set the texture's realloc to
    // image.loadTexture, image.watch(watchCallb). Otherwise through the entry's loadBitmap or load.
    virtual void load(Image& image) = 0;
    // Resizes image.tex after its file changed size.
    virtual void resize(Image& image, int width, int height) = 0;
    // Drops the texture's realloc callback.
    virtual void clearRealloc(Image& image) = 0;
    // The largest width or height of a texture.
    virtual int maxSize() { return INT32_MAX; }
};

// A link to an image that does not keep it alive, for callbacks stored in objects the image owns
// (its texture's realloc, its entry's change callback): a strong one would make a cycle that is
// never freed. `image` is null once the image is gone.
class ImageLink : public rt::Object {
public:
    Image* image = nullptr;
};

// The resource of every picture file.
class Image : public Resource {
    QV_CLASS(Image, Resource)
public:
    ~Image() override;

    rt::Ref<rt::Object> tex;   // the h3d.mat.Texture made by toTexture, null before
    rt::Ref<ImageInfo> inf;    // the header, null until getSize

    // Textures keep the image's size; false rounds each side up to a power of two.
    static inline bool ALLOW_NPOT = false;
    // Textures load through the entry's loadBitmap.
    static inline bool DEFAULT_ASYNC = false;
    // The filter of image textures.
    static inline h3d::mat::Filter DEFAULT_FILTER = h3d::mat::Filter::Nearest;
    // Installed by the GPU side; toTexture and toTile fail without it.
    static inline ImageTextures* textures = nullptr;
    // Sees the pixels of the next synchronous texture fill (RGBA, top row at y 0 through getPixel,
    // before padding) and is then cleared: a reader of the image's pixels that makes its texture
    // at the same time decodes the file once. Not called for a texture that already exists.
    std::function<void(const Pixels&)> onTexturePixels;

    // The header, read from the entry on the first call only.
    rt::Ref<ImageInfo> getSize();
    int getFormat() { return getSize()->format; }
    // The whole image as a new pixel buffer (see image::decode).
    rt::Ref<Pixels> getPixels(std::optional<PixelFormat> format = std::nullopt, std::optional<bool> flipY = std::nullopt);
    static rt::Ref<Pixels> decodeJPG(const rt::Ref<rt::Bytes>& bytes, int width, int height, PixelFormat format,
                                     bool flipY) {
        return image::decodeJPG(*bytes, width, height, format, flipY);
    }
    static rt::Ref<Pixels> decodePNG(const rt::Ref<rt::Bytes>& bytes, int width, int height, PixelFormat format,
                                     bool flipY) {
        return image::decodePNG(*bytes, width, height, format, flipY);
    }
    // A new bitmap of the image's size holding its pixels.
    rt::Ref<BitmapData> toBitmap();

    // The image's texture, created and filled on the first call. An image larger than the
    // largest texture fails, naming the file and both sizes.
    rt::Ref<rt::Object> toTexture();
    // Fills (or refills) the texture from the file.
    void loadTexture();
    // Runs when the file changed: reads the header again, resizes the texture when the size
    // changed, and fills it again.
    void watchCallb();
    // A tile covering the image on its texture (only the image when the texture was rounded up).
    rt::Ref<h2d::Tile> toTile();

    // The texture's size: the image's, or each side rounded up to a power of two.
    std::pair<int, int> textureSize();
    // What a synchronous texture load uploads: RGBA, bottom row first, padded with transparent
    // black to the texture's size.
    rt::Ref<Pixels> texturePixels();
    // The weak link to this image (see ImageLink).
    rt::Ref<ImageLink> weakLink();
    // A call of a method of this image through its weak link: nothing once the image is gone.
    rt::Callback<void()> weakCallback(void (Image::*method)());

private:
    rt::Ref<ImageLink> link;
    ImageTextures& requireTextures();
};

}  // namespace hxd::res
