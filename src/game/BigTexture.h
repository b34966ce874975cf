// The texture atlas of the 3D levels: images packed into one square GPU texture by a quad tree,
// each kept decoded until the atlas's one upload writes it to its rectangle, with a mip chain read
// from a cache file "mmaps/<md5>.mmap" of the packs (or made image by image). Each placed image comes back as a BigTextureElement: the atlas, the rectangle in
// texture coordinates and how to blend its pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rt/ClassDecl.h"
#include "rt/Object.h"
#include "rt/String.h"

namespace h3d::mat {
class Texture;
}
namespace rt {
class Bytes;
}
namespace hxd {
class BitmapData;
class Pixels;
}
namespace hxd::res {
class Image;
}
namespace hxd::fs {
class FileEntry;
}

// How an atlas element's pixels blend (registered as "Blend").
enum class AtlasBlend { Normal, Add, KillAlpha, AlphaBlend };
QV_ENUM(AtlasBlend)

class BigTexture;

// One node of an atlas's packing tree.
class BigTextureQuadTree : public rt::Object {
    QV_CLASS(BigTextureQuadTree, rt::Object)
public:
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool used = false;
    rt::Ref<hxd::res::Image> texture;
    rt::Ref<hxd::Pixels> pixels;  // the image decoded (BGRA), from its add to the atlas's upload
    rt::Ref<BigTextureQuadTree> tr, tl, br, bl;

    void construct(int32_t x, int32_t y, int32_t width, int32_t height);
};

class BigTextureElement : public rt::Object {
    QV_CLASS(BigTextureElement, rt::Object)
public:
    rt::Ref<BigTexture> t;            // the atlas, or null
    rt::Ref<h3d::mat::Texture> tex;   // a texture of its own, or null
    double du = 0, dv = 0, su = 0, sv = 0;
    AtlasBlend blend = AtlasBlend::Normal;

    void construct(rt::Ref<BigTexture> t, AtlasBlend blend, rt::Ref<h3d::mat::Texture> tex, double du, double dv, double su,
                   double sv);
    // The texture to draw with: its own, else the atlas's.
    rt::Ref<h3d::mat::Texture> texture() const;
};

class BigTexture : public rt::Object {
    QV_CLASS(BigTexture, rt::Object)
public:
    int32_t id = 0;
    rt::Ref<h3d::mat::Texture> tex;
    int32_t loadCount = 0;
    int32_t size = 0;
    rt::Ref<BigTextureQuadTree> space;
    // The CPU copy of the whole atlas (BGRA, top row first): made for a texture without level 0's
    // storage and an add after the upload (which rebuilds it), null otherwise and outside a build.
    // A mip chain computed here draws from it when it exists, else from the placed images.
    rt::Ref<hxd::Pixels> allPixels;
    bool modified = false, isDone = false, isUploaded = false, mipMap = false;
    bool mipsFromCache = false;  // the last mip chain was read from a cache file
    // The content key (cacheKey) of what the texture holds: a kept texture's at construction, then
    // this atlas's once uploaded. A flush whose content has that key uploads nothing.
    std::string texKey;
    bool uploadSkipped = false;  // the last flush found the texture holding its content already

    // The marker line of the mip cache's digest key.
    static constexpr const char* CACHE_MARKER = "gl";
    static constexpr uint64_t CACHE_CHECK_SEED = 0xCBF29CE484222325ull;

    void construct(int32_t id, int32_t size, bool mipMap, int32_t background = 0x8080FF);
    // Places the image and copies it in; null when no free rectangle fits it (the atlas is left
    // as it was).
    rt::Ref<BigTextureElement> add(const rt::Ref<hxd::res::Image>& image);
    void done();
    void flush();
    void rebuild();
    // Copies the image's pixels to (x, y); true when its first pixel is not fully opaque.
    bool upload(hxd::res::Image& image, int32_t x, int32_t y, int32_t w, int32_t h);
    rt::Ref<BigTextureQuadTree> allocPos(int32_t w, int32_t h);
    rt::Ref<BigTextureQuadTree> findBest(const rt::Ref<BigTextureQuadTree>& node, int32_t w, int32_t h);
    rt::Ref<BigTextureQuadTree> split(rt::Ref<BigTextureQuadTree> node, int32_t pw, int32_t ph, int32_t w, int32_t h);
    void initPixels();
    // The CPU copy with every placed image in it (made when missing).
    void copyPlaced();
    void releasePixels();  // ends a build: the placed images' pixels go, the copy's storage is kept
    void releaseCopy();    // the CPU copy's storage is kept for the next atlas of its size
    // One mip level of side s, computed image by image (BGRA, top row first).
    rt::Ref<hxd::Pixels> makeMipMap(int32_t s);
    // The same from a bitmap of the whole atlas made once for every level.
    rt::Ref<hxd::Pixels> makeMipMap(int32_t s, hxd::BitmapData& src);
    void buildMipMap();
    // The cache file's entry when the packs hold a whole one (sets mipsFromCache), else null.
    rt::Ref<hxd::fs::FileEntry> cachedMipsEntry();
    // The cache file's bytes when the packs hold a whole one (sets mipsFromCache), else null.
    rt::Ref<rt::Bytes> cachedMips();
    // Uploads the levels below 0 from the cache file, each read in bands of rows into one small
    // buffer and written where its storage exists (a level without storage is made whole); false
    // when what was read does not match the file's check.
    bool uploadCachedMips(hxd::fs::FileEntry& entry);
    // Writes level 0 image by image where its storage exists. A texture whose storage was just
    // made holds zeros elsewhere; on a kept one (`clearFree`) the rectangles that hold no image
    // are written with zeros first, so that nothing of its last content shows.
    void uploadPlaced(bool clearFree);

    // The digest key of the placed images and its MD5 (the cache file's name).
    rt::String cacheKey();
    rt::String cacheName();
    // The levels below 0 as the chain uploads them (RGBA, top row first): from the cache file
    // when the packs hold a whole one, else computed.
    std::vector<rt::Ref<hxd::Pixels>> mipLevels();
    // The bytes of a cache file for computed levels (RGBA, bottom row first, level 1 first), then
    // their check (cacheCheck from CACHE_CHECK_SEED, 8 bytes little-endian).
    std::vector<uint8_t> computeCacheFile();
    // The check of a cache file's levels, continued over n more bytes (whole 4-byte pixels).
    static uint64_t cacheCheck(uint64_t h, const uint8_t* p, size_t n);
    // Visits every node holding an image, each before its children (tl, tr, bl, br).
    void walk(const std::function<void(BigTextureQuadTree&)>& f);
};
