/*
 * Creates textures, fills them from pixels, bitmaps, compressed blocks, generated patterns or
 * image resources, and arranges for them to be filled again. The handle `t` tells whether there is
 * storage: the uploads call alloc(), which does nothing while `t` is set, so a texture can be made
 * first and given memory later. The `realloc` callback rebuilds the contents after the storage was
 * freed, and the factories that can repeat their work set it. Whole-level uploads share one order:
 * held draws, size check, storage, upload, flag. The class near the end does this work for image
 * resources, which reach it through Image::textures.
 */
#include "h3d/mat/Texture.h"

#include "h3d/Engine.h"
#include "h3d/mat/Ktx.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/fs/NotFound.h"
#include "hxd/res/Image.h"
#include "hxd/res/LoadFailure.h"
#include "rt/Error.h"
#include "rt/StaticInit.h"
#include "rt/Trace.h"
#include "rt/Reflect.h"

namespace h3d::mat {

namespace texture_detail {
namespace {
// Quads the engine holds back may read this texture: they are drawn before it changes or is read.
void drawHeldQuads() {
    if (Engine* e = Engine::CURRENT.get()) e->flushHeldDraws();
}
}  // namespace
}  // namespace texture_detail

// A power of two shares no bit with the number below it: 8 & 7 is 0, but 12 & 11 is 8. Zero would
// pass that test too, hence the first condition.
static bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Flags, size and sampling state are all set before alloc() at the end, which picks the kind of
// storage by the CompressedTexture flag.
void Texture::construct(int w, int h, std::initializer_list<TextureFlags> flagList,
                        std::optional<hxd::PixelFormat> fmt_, rt::String path) {
    mem = Engine::CURRENT->mem;
    format = fmt_ ? *fmt_ : nativeFormat;
    id = ++UID;
    flags = 0;
    resPath = std::move(path);
    for (TextureFlags f : flagList) flags |= bit(f);
    setFlag(TextureFlags::IsNPOT, !isPowerOfTwo(w) || !isPowerOfTwo(h));
    // A target gets an empty callback instead of none: it can be called, but there are no contents
    // to refill.
    if (has(TextureFlags::Target)) realloc = [] {};
    width = w;
    height = h;
    set_mipMap(has(TextureFlags::MipMapped) ? MipMap::Nearest : MipMap::None);
    set_filter(Filter::Linear);
    set_wrap(Wrap::Clamp);
    if (!has(TextureFlags::NoAlloc)) alloc();
}

void Texture::alloc() {
    if (t) return;
    if (has(TextureFlags::CompressedTexture))
        mem->allocCompressedTexture(this);
    else
        mem->allocTexture(this);
}

// The object remains usable: size, flags and `realloc` stay, and the next upload makes new
// storage.
void Texture::dispose() {
    texture_detail::drawHeldQuads();
    if (t) mem->deleteTexture(this);
    t = nullptr;
}

void Texture::resize(int w, int h) {
    // Must come first, since alloc() would keep the old storage while `t` is set. The contents are
    // lost, and with NoAlloc the new storage waits for the next upload.
    dispose();
    width = w;
    height = h;
    setFlag(TextureFlags::IsNPOT, !isPowerOfTwo(w) || !isPowerOfTwo(h));
    if (!has(TextureFlags::NoAlloc)) alloc();
}

MipMap Texture::set_mipMap(MipMap m) {
    // The sampling word holds the mip mode in bits 0 and 1, the filter in bits 3 and 4 and the
    // wrap in bits 6 and 7.
    bits = packBits(bits, 0, 2, int(m));
    return mipMap = m;
}
Filter Texture::set_filter(Filter f) {
    bits = packBits(bits, 3, 2, int(f));
    return filter = f;
}
Wrap Texture::set_wrap(Wrap w) {
    bits = packBits(bits, 6, 2, int(w));
    return wrap = w;
}

// Turns an opacity into a byte, cutting the fraction: 0.5 gives 127.5 and so 127, and no value
// gives 255. NaN, the one value unequal to itself, gives 0. The limits are tested before the cast
// because converting a double outside the int range is undefined.
static int alphaByte(std::optional<double> alpha) {
    double a = alpha.value_or(1.0) * 255;
    int v = a != a ? 0 : a >= 255 ? 255 : a <= 0 ? 0 : int(a);
    return v;
}

void Texture::clear(int color, std::optional<double> alpha) {
    int a = alphaByte(alpha);
    alloc();
    auto p = hxd::Pixels::alloc(width, height, nativeFormat);
    // The top byte of `color` is dropped in favour of `alpha`. Colour 0x336699 at full alpha
    // becomes 0xFF336699, laid out as 33 66 99 FF for RGBA and 99 66 33 FF for BGRA.
    uint32_t argb = uint32_t(a) << 24 | (uint32_t(color) & 0xFFFFFF);
    int n = width * height;
    // The fill supports the two native formats.
    uint8_t px[4];
    if (nativeFormat == hxd::PixelFormat::BGRA)
        px[0] = uint8_t(argb), px[1] = uint8_t(argb >> 8), px[2] = uint8_t(argb >> 16), px[3] = uint8_t(a);
    else
        px[0] = uint8_t(argb >> 16), px[1] = uint8_t(argb >> 8), px[2] = uint8_t(argb), px[3] = uint8_t(a);
    for (int i = 0; i < n; i++) std::memcpy(&p->bytes->data[size_t(i) * 4], px, 4);
    // All rows are alike, so the picture can be marked as flipped without moving any of them.
    p->setFlag(hxd::Flags::FlipY, true);
    int sides = has(TextureFlags::Cube) ? 6 : 1;
    for (int s = 0; s < sides; s++) uploadPixels(*p, 0, s);
    p->dispose();
}

// Each level halves the size and stops at 1: a 256x64 texture expects 32x8 at level 3 and 2x1 at
// level 7. A 1x1 picture is accepted for any level.
void Texture::checkSize(int w, int h, int mipLevel) const {
    int ew = std::max(1, width >> mipLevel), eh = std::max(1, height >> mipLevel);
    if ((w == 1 && h == 1) || (w == ew && h == eh)) return;
    char msg[128];
    std::snprintf(msg, sizeof msg, "Invalid upload size : %dx%d should be %dx%d", w, h, ew, eh);
    rt::throwError(msg);
}

void Texture::uploadPixels(const hxd::Pixels& pixels, int mipLevel, int side) {
    texture_detail::drawHeldQuads();
    // Checked before alloc(), so a picture of the wrong size raises its failure without making
    // storage.
    checkSize(pixels.width, pixels.height, mipLevel);
    alloc();
    mem->driver->uploadTexturePixels(this, pixels, mipLevel, side);
    flags |= bit(TextureFlags::WasCleared);
    // Comes last because the smaller levels are made from the level 0 just uploaded.
    checkMipMapGen(mipLevel, side);
}

// Unlike the whole-level uploads, this does not check the size, set WasCleared or generate mip
// levels.
void Texture::uploadPixelsRect(const hxd::Pixels& pixels, int mipLevel, int x, int y) {
    texture_detail::drawHeldQuads();
    alloc();
    mem->driver->uploadTextureRect(this, pixels, mipLevel, x, y);
}

void Texture::uploadBitmap(const hxd::BitmapData& bitmap, int mipLevel, int side) {
    texture_detail::drawHeldQuads();
    checkSize(bitmap.get_width(), bitmap.get_height(), mipLevel);
    alloc();
    mem->driver->uploadTextureBitmap(this, bitmap, mipLevel, side);
    flags |= bit(TextureFlags::WasCleared);
    checkMipMapGen(mipLevel, side);
}

void Texture::uploadCompressedData(std::span<const uint8_t> data, int w, int h, int mipLevel, int side) {
    texture_detail::drawHeldQuads();
    checkSize(w, h, mipLevel);
    alloc();
    // No mip levels are generated from compressed blocks; the caller uploads each level itself.
    mem->driver->uploadTextureCompressed(this, data, w, h, mipLevel);
    flags |= bit(TextureFlags::WasCleared);
}

void Texture::checkMipMapGen(int mipLevel, int side) {
    // A cube waits for side 5, so its sides have to be uploaded with that one last; generating
    // earlier would use sides not yet filled.
    if (mipLevel == 0 && has(TextureFlags::MipMapped) && !has(TextureFlags::ManualMipMapGen) &&
        (!has(TextureFlags::Cube) || side == 5))
        mem->driver->generateMipMaps(this);
}

rt::Ref<hxd::Pixels> Texture::capturePixels(int face, int mipLevel) {
    texture_detail::drawHeldQuads();
    int old = lastFrame;
    // While the capture runs the texture carries the highest frame number, so no comparison of
    // frames finds it old. The destructor of `restore` puts the old number back after the result
    // is made, and also when the driver throws.
    lastFrame = INT_MAX;
    struct Restore {
        Texture* t;
        int v;
        ~Restore() { t->lastFrame = v; }
    } restore{this, old};
    return mem->driver->capturePixels(this, face, mipLevel);
}

rt::String Texture::toString() const {
    // An unnamed texture prints as, for example, "Texture_12(256x128)".
    rt::String n = name.isNull() ? rt::String("Texture_") + rt::String(std::to_string(id)) : name;
    return n + rt::String("(" + std::to_string(width) + "x" + std::to_string(height) + ")");
}

// Keeps one shared 1x1 texture per colour and alpha byte in the engine, so callers must not change
// what they get. Alphas that cut to the same byte share an entry: 0.5 and 0.499 both give 127.
rt::Ref<Texture> Texture::fromColor(int color, std::optional<double> alpha) {
    int a = alphaByte(alpha);
    int key = int(uint32_t(a) << 24 | (uint32_t(color) & 0xFFFFFF));
    Engine& e = *Engine::CURRENT;
    auto it = e.textureColorCache.find(key);
    if (it != e.textureColorCache.end()) return it->second;
    auto t = rt::create<Texture>(1, 1);
    t->clear(color, alpha);
    // A counted reference in the callback would make the texture hold itself and never be freed.
    Texture* self = t.get();  // the callback lives in the texture itself
    t->realloc = [self, color, alpha] { self->clear(color, alpha); };
    e.textureColorCache[key] = t;
    return t;
}

// Sets no `realloc`, since the pixels are not kept: once its storage is freed, this texture has
// nothing to refill it.
rt::Ref<Texture> Texture::fromPixels(const hxd::Pixels& pixels) {
    auto t = rt::create<Texture>(pixels.width, pixels.height);
    t->uploadPixels(pixels);
    return t;
}

rt::Ref<Texture> Texture::fromBitmap(const hxd::BitmapData& bitmap) {
    auto t = rt::create<Texture>(bitmap.get_width(), bitmap.get_height());
    t->uploadBitmap(bitmap);
    return t;
}

rt::Ref<Texture> Texture::defaultCubeTexture() {
    Engine& e = *Engine::CURRENT;
    // The class object serves as the key, which gives each engine one such texture.
    if (auto t = e.getResource(&staticClass()).cast<Texture>()) return t;
    auto t = rt::create<Texture>(1, 1, std::initializer_list<TextureFlags>{TextureFlags::Cube});
    t->clear(0x202020);
    Texture* self = t.get();
    t->realloc = [self] { self->clear(0x202020); };
    e.setResource(rt::Ref<rt::Object>(&staticClass()), t);
    return t;
}

// Looks up in two steps: the size leads to a key object, and the key leads to the current engine's
// texture. The key is an empty object used only for its identity, so the same map serves whichever
// engine is current.
rt::Ref<Texture> Texture::genCached(std::unordered_map<int, rt::Ref<rt::Object>>& keys, int size,
                                    void (*fill)(Texture*, int)) {
    Engine& e = *Engine::CURRENT;
    auto k = keys.find(size);
    rt::Ref<rt::Object> key;
    if (k == keys.end()) {
        key = rt::Ref<rt::Object>(new rt::Object());
        keys[size] = key;
    } else {
        key = k->second;
        auto t = e.getResource(key.get()).cast<Texture>();
        // A cached texture is reused only if it has storage or a way to get its contents back.
        if (t && (t->t || t->realloc)) return t;
    }
    // Nothing is drawn here: the texture is returned without storage, and `fill` runs when
    // `realloc` is called.
    auto t = rt::create<Texture>(size, size, std::initializer_list<TextureFlags>{TextureFlags::NoAlloc});
    Texture* self = t.get();
    t->realloc = [self, size, fill] { fill(self, size); };
    e.setResource(key, t);
    return t;
}

rt::Ref<Texture> Texture::genChecker(int size) { return genCached(checkerTextureKeys, size, &allocChecker); }
rt::Ref<Texture> Texture::genNoise(int size) { return genCached(noiseTextureKeys, size, &allocNoise); }

void Texture::allocChecker(Texture* t, int s) {
    auto b = rt::create<hxd::BitmapData>(s, s);
    b->clear(int32_t(0xFFFFFFFF));
    // Blackens the two quarters on the diagonal: at size 4 these are x and y 0 to 1, and x and y 2
    // to 3. An odd size leaves its last row and column white, and size 1 is all white.
    if (s >= 2) {
        int h = s >> 1;
        for (int i = 0; i < h; i++)
            for (int j = 0; j < h; j++) {
                b->setPixel(i, j, int32_t(0xFF000000));
                b->setPixel(h + i, h + j, int32_t(0xFF000000));
            }
    }
    t->uploadBitmap(*b);
    b->dispose();
}

void Texture::allocNoise(Texture* t, int s) {
    // From the general random source, so a seeded run draws the same noise.
    auto b = rt::create<hxd::BitmapData>(s, s);
    for (int i = 0; i < s; i++)
        for (int j = 0; j < s; j++) {
            // One draw serves all three channels, giving an opaque grey: 0.5 becomes 128 and the
            // pixel 0xFF808080.
            uint32_t v = uint32_t(hxd::Math::random() * 256) & 0xFF;
            b->setPixel(i, j, int32_t(0xFF000000 | v << 16 | v << 8 | v));
        }
    t->uploadBitmap(*b);
    b->dispose();
}

// ---- KTX files ----

// Only the first face of each level goes up: a six-face file gives a plain 2D texture of face 0.
static void uploadLevels(Texture& t, const ktx::File& file) {
    // parse() returns at least one level, each with one or six faces, so `faces[0]` exists.
    for (size_t i = 0; i < file.levels.size(); i++) {
        const ktx::Level& l = file.levels[i];
        t.uploadCompressedData(l.faces[0]->data, l.width, l.height, int(i), 0);
    }
}

rt::Ref<Texture> Texture::fromKTX(const rt::Ref<rt::Bytes>& bytes, const rt::String& resPath) {
    auto file = hxd::res::namingFile(resPath, [&] { return ktx::parse(bytes); });
    // The bytes do not begin with the KTX identifier.
    if (!file) return nullptr;
    std::initializer_list<TextureFlags> compressed{TextureFlags::CompressedTexture},
        mipMapped{TextureFlags::CompressedTexture, TextureFlags::MipMapped};
    // The compressed flag has to be given at creation, because the constructor already makes the
    // storage. Mip sampling is asked for only with two or more levels; a count of 0 stands for a
    // single one.
    auto t = rt::create<Texture>(file->pixelWidth, file->pixelHeight,
                                 file->numberOfMipmapLevels > 1 ? mipMapped : compressed, file->format, resPath);
    try {
        uploadLevels(*t, *file);
    } catch (...) {
        t->dispose();  // the memory manager would keep a texture nobody holds
        throw;
    }
    Texture* self = t.get();  // the callback lives in the texture itself
    // Set only once the upload has succeeded; it reads the file again by its path and fills this
    // same texture.
    t->realloc = [self, resPath] { self->loadRes(resPath); };
    return t;
}

void Texture::loadRes(const rt::String& path) {
    rt::Ref<rt::Bytes> bytes;
    try {
        bytes = hxd::Res::load(path)->entry->getBytes();
    } catch (const rt::Error& e) {
        // Only a missing file is tolerated: it is traced and the texture is left as it is. Other
        // failures go on to the caller.
        if (!e.as<hxd::fs::NotFound>()) throw;
        rt::traceAt(rt::Value(rt::String("loadRes failed resPath=") + path),
                    rt::TracePos{"h3d/mat/Texture", 393, "h3d.mat.Texture.loadRes"});
        return;
    }
    // The file's format is not compared with this texture's: the driver takes the blocks as given.
    if (auto file = hxd::res::namingFile(path, [&] { return ktx::parse(bytes); })) uploadLevels(*this, *file);
}

// ---- Image resources' textures ----

namespace {

using hxd::res::Image;

// Textures of image resources: made at the image's (or padded) size, filled from the file, and
// filled again through realloc after the memory manager freed them.
class ImageTexturesOnGpu final : public hxd::res::ImageTextures {
public:
    rt::Ref<rt::Object> create(Image& image, int width, int height) override {
        auto t = rt::create<Texture>(width, height, std::initializer_list<TextureFlags>{TextureFlags::NoAlloc});
        // The constructor has already set Linear, so only another default needs the setter.
        if (Image::DEFAULT_FILTER != Filter::Linear) t->set_filter(Image::DEFAULT_FILTER);
        t->setName(image.entry->get_path());
        return t;
    }

    // Takes one of three ways: decode in the background, load at once when the entry is available,
    // or wait for the entry and then load. The callbacks hold a weak link, so an image that is
    // gone by then is skipped.
    void load(Image& image) override {
        Texture& t = texture(image);
        if (Image::DEFAULT_ASYNC) {
            t.flags |= bit(TextureFlags::Loading);
            image.entry->loadBitmap([link = image.weakLink()](rt::Value bitmap) {
                if (link->image) loaded(*link->image, rt::fromValue<rt::Ref<hxd::BitmapData>>(bitmap));
            });
        } else if (image.entry->get_isAvailable()) {
            loadNow(image);
        } else {
            image.entry->load([link = image.weakLink()] {
                if (link->image) loadNow(*link->image);
            });
        }
    }

    void resize(Image& image, int width, int height) override { texture(image).resize(width, height); }
    void clearRealloc(Image& image) override { texture(image).realloc = nullptr; }
    int maxSize() override {
        auto* e = Engine::CURRENT.get();
        // Without an engine or driver there is no limit to report.
        return e && e->driver ? e->driver->maxTextureSize() : INT32_MAX;
    }

private:
    // The image must already hold a texture made by create(), as the result is dereferenced
    // unchecked.
    static Texture& texture(Image& image) { return *image.tex.cast<Texture>(); }

    static void loadNow(Image& image) {
        Texture& t = texture(image);
        // Decoded before the texture's storage is made: a picture that fails to decode costs none.
        auto pixels = image.texturePixels();
        t.alloc();
        t.uploadPixels(*pixels);
        pixels->dispose();
        finish(image);
    }

    // The completion of an asynchronous load, given the decoded bitmap.
    static void loaded(Image& image, const rt::Ref<hxd::BitmapData>& bitmap) {
        Texture& t = texture(image);
        t.alloc();
        if (bitmap->get_width() == t.width && bitmap->get_height() == t.height) {
            t.uploadBitmap(*bitmap);
        } else {
            auto pixels = bitmap->getPixels();
            // Bottom row first before padding, so the padding follows the image's rows as in a
            // synchronous load and tiles over the texture show the image, not the padding.
            pixels->setFlip(true);
            pixels->makeSquare();
            // The padded size has to equal the texture's own, or checkSize() raises a failure.
            t.uploadPixels(*pixels);
            pixels->dispose();
        }
        bitmap->dispose();
        t.flags &= ~bit(TextureFlags::Loading);
        // The flag is cleared and the list emptied before any callback runs, so a callback sees a
        // loaded texture and can add to waitLoads without disturbing the loop over this copy.
        auto waiting = std::move(t.waitLoads);
        t.waitLoads.clear();
        finish(image, &waiting);
    }

    static void finish(Image& image, std::vector<rt::Callback<void()>>* waiting = nullptr) {
        rt::Ref<Image> keep(&image);  // a waiting callback may drop the last other reference
        // A weak callback, because the image already holds the texture and a counted reference
        // back would keep both alive. It is in place before the waiting callbacks run.
        texture(image).realloc = image.weakCallback(&Image::loadTexture);
        if (waiting)
            for (auto& f : *waiting) f();
        image.watch(image.weakCallback(&Image::watchCallb));
    }
};

}  // namespace

}  // namespace h3d::mat

QV_REFLECT(h3d::mat::Texture, "h3d.mat.Texture") {
    using T = h3d::mat::Texture;
    b.field("id", &T::id);
    b.field("name", &T::name);
    b.field("width", &T::width);
    b.field("height", &T::height);
    b.field("flags", &T::flags);
    b.field("lastFrame", &T::lastFrame);
    b.field("bits", &T::bits);
    b.field("resPath", &T::resPath);
    b.staticField("UID", &T::UID);
    b.staticField("nativeFlip", &T::nativeFlip);
}

QV_STATIC_INIT("h3d.mat.Texture") {
    using T = h3d::mat::Texture;
    // The constructor adds one before use, so the first texture gets id 1.
    T::UID = 0;
    T::nativeFormat = hxd::PixelFormat::RGBA;
    T::nativeFlip = true;
    T::checkerTextureKeys.clear();
    T::noiseTextureKeys.clear();
    // Static because Image::textures keeps only its address, which must stay valid after this
    // block ends.
    static h3d::mat::ImageTexturesOnGpu imageTextures;
    hxd::res::Image::textures = &imageTextures;
}
