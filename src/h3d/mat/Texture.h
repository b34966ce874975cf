// The engine's handle on one GPU texture: size, format, flags, sampling settings, the driver's
// texture once memory is allocated, and a re-creation function (`realloc`) that refills it after
// the memory manager freed its memory.
#pragma once

#include <climits>
#include <initializer_list>
#include <optional>
#include <unordered_map>
#include <vector>

#include "h3d/impl/Driver.h"
#include "h3d/mat/Data.h"
#include "hxd/BitmapData.h"
#include "hxd/Pixels.h"
#include "rt/Bytes.h"

namespace h3d::impl {
class MemoryManager;
}

namespace h3d::mat {

class DepthBuffer;

class Texture : public rt::Object {
    QV_CLASS(Texture, rt::Object)
public:
    rt::Ref<impl::TextureHandle> t;
    rt::Ref<impl::MemoryManager> mem;
    int id = 0;
    rt::String name;
    int width = 0, height = 0;
    int flags = 0;
    hxd::PixelFormat format{};
    int lastFrame = 0;
    int bits = 0;  // bits 0-1 mipMap, 3-4 filter, 6-7 wrap
    // Called once when an asynchronous load completes (see hxd.res.Image); empty when none waits.
    std::vector<rt::Callback<void()>> waitLoads;
    MipMap mipMap{};
    Filter filter{};
    Wrap wrap{};
    rt::Callback<void()> realloc;
    rt::Ref<DepthBuffer> depthBuffer;
    rt::String resPath;

    static inline int UID = 0;
    static inline hxd::PixelFormat nativeFormat = hxd::PixelFormat::RGBA;
    static inline bool nativeFlip = true;
    // Cache key objects of the checker and noise textures, by size.
    static inline std::unordered_map<int, rt::Ref<rt::Object>> checkerTextureKeys, noiseTextureKeys;

    void construct(int w, int h, std::initializer_list<TextureFlags> flagList = {},
                   std::optional<hxd::PixelFormat> format = std::nullopt, rt::String resPath = rt::String());

    bool has(TextureFlags f) const noexcept { return flags & bit(f); }
    // Neither GPU memory nor a way to rebuild it.
    bool isDisposed() const noexcept { return !t && !realloc; }

    void alloc();
    void dispose();
    // Contents are lost.
    void resize(int w, int h);
    MipMap set_mipMap(MipMap m);
    Filter set_filter(Filter f);
    Wrap set_wrap(Wrap w);
    void setName(rt::String n) { name = std::move(n); }
    void preventAutoDispose() { lastFrame = INT_MAX; }

    // Fills level 0 (every side of a cube) with 0xRRGGBB and the alpha (1.0 when absent).
    void clear(int color, std::optional<double> alpha = std::nullopt);
    // Uploads check the size first (see checkSize) and leave the caller's pixels as they are.
    void uploadPixels(const hxd::Pixels& pixels, int mipLevel = 0, int side = 0);
    // Writes the pixels over the rectangle of a 2D texture's level at (x, y) from its top-left
    // corner; the level's storage must exist at its size (a mip chain made at once, or a level
    // uploaded whole before). The rest of the level keeps what it held.
    void uploadPixelsRect(const hxd::Pixels& pixels, int mipLevel, int x, int y);
    void uploadBitmap(const hxd::BitmapData& bitmap, int mipLevel = 0, int side = 0);
    void uploadCompressedData(std::span<const uint8_t> data, int w, int h, int mipLevel = 0, int side = 0);
    void checkMipMapGen(int mipLevel, int side);
    // Leaves lastFrame as it was.
    rt::Ref<hxd::Pixels> capturePixels(int face = 0, int mipLevel = 0);
    rt::String toString() const override;

    static rt::Ref<Texture> fromColor(int color, std::optional<double> alpha = std::nullopt);
    static rt::Ref<Texture> fromPixels(const hxd::Pixels& pixels);
    static rt::Ref<Texture> fromBitmap(const hxd::BitmapData& bitmap);
    static rt::Ref<Texture> defaultCubeTexture();
    static rt::Ref<Texture> genChecker(int size);
    static rt::Ref<Texture> genNoise(int size);
    static void allocChecker(Texture* t, int size);
    static void allocNoise(Texture* t, int size);

    // A texture of a KTX 1.1 file, every mip level uploaded; null when the file is not KTX 1.1.
    // Its realloc reads the file again at resPath (loadRes).
    static rt::Ref<Texture> fromKTX(const rt::Ref<rt::Bytes>& bytes, const rt::String& resPath);
    // Reads the KTX file at path through the resource loader and uploads every level into this
    // texture, whose size, format and flags stay as they are. A missing file is traced, not raised.
    void loadRes(const rt::String& path);

private:
    void setFlag(TextureFlags f, bool on) { flags = on ? flags | bit(f) : flags & ~bit(f); }
    void checkSize(int w, int h, int mipLevel) const;
    static rt::Ref<Texture> genCached(std::unordered_map<int, rt::Ref<rt::Object>>& keys, int size,
                                      void (*fill)(Texture*, int));
};

}  // namespace h3d::mat
