#include "game/BigTexture.h"
#include "game/AtlasSpares.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "h3d/Engine.h"
#include "h3d/impl/Driver.h"
#include "h3d/mat/Data.h"
#include "h3d/mat/Texture.h"
#include "hxd/BitmapData.h"
#include "hxd/Pixels.h"
#include "hxd/Res.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fs/FileEntry.h"
#include "hxd/fs/NotFound.h"
#include "hxd/res/Any.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "rt/Digest.h"
#include "rt/ClassCast.h"
#include "rt/Error.h"
#include "rt/Log.h"
#include "rt/Reflect.h"

namespace big_texture_impl {
namespace {

int pow2Above(int v) {
    int p = 1;
    while (p < v && p < (1 << 30)) p <<= 1;
    return p;
}

rt::String lower(const rt::String& s) { return s.isNull() ? s : s.toLowerCase(); }

bool contains(const rt::String& s, const char* part) { return s.utf8().find(part) != std::string::npos; }

// A level of s x s RGBA pixels read top-first from bottom-first rows of the cache bytes.
rt::Ref<hxd::Pixels> levelFromCache(const uint8_t* p, int s) {
    auto px = hxd::Pixels::alloc(s, s, hxd::PixelFormat::RGBA);
    uint8_t* out = px->bytes->data.data() + px->offset;
    for (int row = 0; row < s; row++) std::memcpy(out + size_t(row) * size_t(s) * 4, p + size_t(s - 1 - row) * size_t(s) * 4, size_t(s) * 4);
    return px;
}

// The storage of the last finished atlas, kept for the next build of the same size: a fresh
// 16 MB buffer costs a page fault every 4 KB on its first touch, many times the clearing of one
// already mapped. Plain bytes, outside the object graph.
std::vector<uint8_t>& spareStorage() {
    static std::vector<uint8_t> spare;
    return spare;
}

// The GPU textures of finished atlases waiting for the next atlas of their size, newest first,
// with the content key of what each holds and the index its atlas had.
struct SpareAtlasTexture {
    rt::Ref<h3d::mat::Texture> tex;
    std::string key;
    int32_t atlasId = -1;
};
std::vector<SpareAtlasTexture>& spareTextures() {
    static std::vector<SpareAtlasTexture> spare;
    return spare;
}
constexpr size_t MAX_SPARE_TEXTURES = 2;  // of each size

// The buffer through which the free areas are cleared and the cached mip levels read: a band of
// rows at a time.
constexpr size_t kBandBytes = 256 * 1024;

// Copies `len` bytes of a cache file from `pos`: a pack entry's straight from its pack (no buffer
// of the whole file), any other entry's from its contents (`whole`, read once).
void readRange(hxd::fs::FileEntry& entry, rt::Ref<rt::Bytes>& whole, int64_t pos, uint8_t* dst, size_t len) {
    auto* pak = rt::classCast<hxd::fmt::pak::PakEntry>(&entry);
    if (pak && !pak->cachedBytes && pak->pak && pak->file) {
        if (pos < 0 || int64_t(len) > int64_t(pak->file->dataSize) - pos) rt::throwOutsideBounds();
        if (!pak->fs) rt::throwNullAccess();  // the entry outlived its file system
        pak->fs->totalReadBytes += int32_t(len);
        pak->fs->totalReadCount += 1;
        pak->pak->readAt(int64_t(pak->file->dataPosition) + pos, dst, len);
        return;
    }
    if (!whole) whole = entry.getBytes();
    if (!whole || !whole->inRange(pos, int64_t(len))) rt::throwOutsideBounds();
    if (len) std::memcpy(dst, whole->data.data() + pos, len);
}

// The bytes of the levels below 0 of an atlas of side `size` (RGBA).
int64_t mipChainBytes(int32_t size) {
    int64_t need = 0;
    for (int s = size >> 1; s >= 1; s >>= 1) need += int64_t(s) * s * 4;
    return need;
}

// The check that ends a cache file, after its levels: 8 bytes, little-endian.
constexpr int64_t kCheckBytes = 8;
constexpr uint64_t kCheckSeed = BigTexture::CACHE_CHECK_SEED;

uint64_t storedCheck(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; i--) v = v << 8 | p[i];
    return v;
}

// A cache file whose levels do not match its check (random bytes, a copy damaged on the disk) is
// named once; its atlas's levels are computed instead.
void tellUnreadable(const rt::String& path) {
    static std::set<std::string> told;
    if (told.insert(path.utf8()).second)
        rt::log::warning(path.utf8() + " does not hold the mip levels it is named for (its check differs); they are made again");
}

// A bitmap of the whole atlas for the mip chain's computation: its CPU copy when there is one, else
// the placed images drawn straight in on transparent black (the copy's content, without the copy).
rt::Ref<hxd::BitmapData> atlasBitmap(BigTexture& t) {
    auto src = rt::create<hxd::BitmapData>(t.size, t.size);
    if (t.allPixels) {
        src->setPixels(t.allPixels);
        return src;
    }
    auto* dst = reinterpret_cast<uint8_t*>(src->data->pixels.data());
    t.walk([&](BigTextureQuadTree& n) {
        if (!n.pixels) return;
        const uint8_t* p = n.pixels->bytes->data.data() + n.pixels->offset;
        size_t row = size_t(n.pixels->width) * 4;
        for (int32_t i = 0; i < n.pixels->height; i++)
            std::memcpy(dst + (size_t(n.x) + size_t(n.y + i) * size_t(t.size)) * 4, p + size_t(i) * row, row);
    });
    return src;
}

}  // namespace
}  // namespace big_texture_impl

rt::Ref<h3d::mat::Texture> atlas_spares::take(int32_t size, bool mipMap, int32_t atlasId, std::string* key) {
    using namespace big_texture_impl;
    auto& spare = spareTextures();
    auto* engine = h3d::Engine::CURRENT.get();
    for (size_t i = 0; i < spare.size();) {
        const rt::Ref<h3d::mat::Texture>& t = spare[i].tex;
        if (!t->t || !engine || t->mem != engine->mem) {
            spare.erase(spare.begin() + std::ptrdiff_t(i));
            continue;
        }
        i++;
    }
    auto fits = [&](const SpareAtlasTexture& s) {
        return s.tex->width == size && s.tex->height == size && s.tex->has(h3d::mat::TextureFlags::MipMapped) == mipMap;
    };
    auto found = std::find_if(spare.begin(), spare.end(), [&](auto& s) { return fits(s) && s.atlasId == atlasId; });
    if (found == spare.end()) found = std::find_if(spare.begin(), spare.end(), fits);
    if (found == spare.end()) return nullptr;
    rt::Ref<h3d::mat::Texture> t = found->tex;
    if (key) *key = std::move(found->key);
    spare.erase(found);
    return t;
}

void BigTextureQuadTree::construct(int32_t px, int32_t py, int32_t w, int32_t h) {
    x = px, y = py, width = w, height = h;
}

void BigTextureElement::construct(rt::Ref<BigTexture> at, AtlasBlend b, rt::Ref<h3d::mat::Texture> own, double u, double v,
                                  double w, double h) {
    t = std::move(at), blend = b, tex = std::move(own), du = u, dv = v, su = w, sv = h;
}

rt::Ref<h3d::mat::Texture> BigTextureElement::texture() const { return tex ? tex : t ? t->tex : nullptr; }

void BigTexture::construct(int32_t atlasId, int32_t atlasSize, bool mip, int32_t background) {
    modified = true;
    id = atlasId, size = atlasSize, mipMap = mip;
    space = rt::create<BigTextureQuadTree>(0, 0, size, size);
    if (auto spare = atlas_spares::take(size, mipMap, id, &texKey)) {
        // The first upload writes every pixel of every level: no clearing.
        tex = spare;
        tex->set_filter(h3d::mat::Filter::Linear);
        tex->set_wrap(h3d::mat::Wrap::Clamp);
        if (mipMap) tex->set_mipMap(h3d::mat::MipMap::Linear);
        return;
    }
    if (mipMap)
        tex = rt::create<h3d::mat::Texture>(1, 1, std::initializer_list<h3d::mat::TextureFlags>{
                                                      h3d::mat::TextureFlags::MipMapped, h3d::mat::TextureFlags::ManualMipMapGen});
    else
        tex = rt::create<h3d::mat::Texture>(1, 1);
    tex->clear(background & 0xFFFFFF, 1.0);
    if (mipMap) tex->set_mipMap(h3d::mat::MipMap::Linear);
}

void atlas_spares::recycle(const rt::Ref<h3d::mat::Texture>& tex, std::string key, int32_t atlasId) {
    if (!tex) return;
    auto& spare = big_texture_impl::spareTextures();
    if (std::find_if(spare.begin(), spare.end(), [&](auto& s) { return s.tex == tex; }) != spare.end()) return;
    spare.insert(spare.begin(), {tex, std::move(key), atlasId});
    size_t same = 0;
    for (size_t i = 0; i < spare.size();) {
        auto& t = spare[i].tex;
        if (t->width == tex->width && t->height == tex->height && ++same > big_texture_impl::MAX_SPARE_TEXTURES) {
            t->dispose();
            spare.erase(spare.begin() + std::ptrdiff_t(i));
            continue;
        }
        i++;
    }
}

size_t atlas_spares::count() { return big_texture_impl::spareTextures().size(); }

rt::Ref<BigTextureQuadTree> BigTexture::findBest(const rt::Ref<BigTextureQuadTree>& node, int32_t w, int32_t h) {
    if (!node || node->width < w || node->height < h) return nullptr;
    if (!node->used) return node;
    rt::Ref<BigTextureQuadTree> best;
    for (auto* c : {&node->tr, &node->tl, &node->bl, &node->br}) {
        rt::Ref<BigTextureQuadTree> r = findBest(*c, w, h);
        if (!r) continue;
        if (!best || int64_t(r->width) * r->height < int64_t(best->width) * best->height) best = r;
    }
    return best;
}

rt::Ref<BigTextureQuadTree> BigTexture::split(rt::Ref<BigTextureQuadTree> node, int32_t pw, int32_t ph, int32_t w, int32_t h) {
    while (node->width >= pw && node->height >= ph) {
        node->used = true;
        int32_t hw = node->width >> 1, hh = node->height >> 1;
        node->tl = rt::create<BigTextureQuadTree>(node->x, node->y, hw, hh);
        node->tr = rt::create<BigTextureQuadTree>(node->x + hw, node->y, hw, hh);
        node->bl = rt::create<BigTextureQuadTree>(node->x, node->y + hh, hw, hh);
        node->br = rt::create<BigTextureQuadTree>(node->x + hw, node->y + hh, hw, hh);
        node = node->tl;
    }
    node->used = true;
    if (node->width == w && node->height == h) return node;
    auto n = node;
    n->tl = rt::create<BigTextureQuadTree>(n->x, n->y, w, h);
    n->tl->used = true;
    n->tr = rt::create<BigTextureQuadTree>(n->x + w, n->y, n->width - w, h);
    n->bl = rt::create<BigTextureQuadTree>(n->x, n->y + h, w, n->height - h);
    n->br = rt::create<BigTextureQuadTree>(n->x + w, n->y + h, n->width - w, n->height - h);
    return n->tl;
}

rt::Ref<BigTextureQuadTree> BigTexture::allocPos(int32_t w, int32_t h) {
    using namespace big_texture_impl;
    rt::Ref<BigTextureQuadTree> node = findBest(space, w, h);
    if (!node) return nullptr;
    return split(node, 2 * pow2Above(w), 2 * pow2Above(h), w, h);
}

void BigTexture::initPixels() {
    using namespace big_texture_impl;
    if (allPixels) return;
    auto& spare = spareStorage();
    size_t bytes = size_t(size) * size_t(size) * 4;
    if (spare.size() == bytes) {
        std::memset(spare.data(), 0, bytes);
        allPixels = rt::create<hxd::Pixels>(size, size, rt::Bytes::of(std::move(spare)), hxd::PixelFormat::BGRA);
        spare = {};
    } else {
        allPixels = hxd::Pixels::alloc(size, size, hxd::PixelFormat::BGRA);
    }
}

void BigTexture::copyPlaced() {
    initPixels();
    uint8_t* dst = allPixels->bytes->data.data() + allPixels->offset;
    walk([&](BigTextureQuadTree& n) {
        if (!n.pixels) return;
        const uint8_t* src = n.pixels->bytes->data.data() + n.pixels->offset;
        size_t row = size_t(n.pixels->width) * 4;
        for (int32_t i = 0; i < n.pixels->height; i++)
            std::memcpy(dst + (size_t(n.x) + size_t(n.y + i) * size_t(size)) * 4, src + size_t(i) * row, row);
    });
}

void BigTexture::releaseCopy() {
    if (!allPixels) return;
    if (allPixels->bytes && allPixels->offset == 0) big_texture_impl::spareStorage() = std::move(allPixels->bytes->data);
    allPixels->dispose();
    allPixels = nullptr;
}

void BigTexture::releasePixels() {
    walk([](BigTextureQuadTree& n) { n.pixels = nullptr; });
    releaseCopy();
}

bool BigTexture::upload(hxd::res::Image& image, int32_t x, int32_t y, int32_t w, int32_t h) {
    initPixels();
    rt::Ref<hxd::Pixels> px = image.getPixels();
    px->convert(hxd::PixelFormat::BGRA);
    const uint8_t* src = px->bytes->data.data() + px->offset;
    uint8_t alpha = src[3];
    uint8_t* dst = allPixels->bytes->data.data() + allPixels->offset;
    for (int32_t i = 0; i < h; i++)
        std::memcpy(dst + (size_t(x) + size_t(y + i) * size_t(size)) * 4, src + size_t(i) * size_t(w) * 4, size_t(w) * 4);
    px->dispose();
    modified = true;
    return alpha != 255;
}

rt::Ref<BigTextureElement> BigTexture::add(const rt::Ref<hxd::res::Image>& image) {
    using namespace big_texture_impl;
    auto info = image->getSize();
    int32_t w = info->width, h = info->height;
    // An image larger than the atlas finds no node; nothing of the atlas changes.
    rt::Ref<BigTextureQuadTree> node = allocPos(w, h);
    if (!node) return nullptr;
    // The image waits decoded in its node for the upload; only a CPU copy that exists (or that an
    // add after the upload rebuilds) takes it in.
    bool transparent;
    if (allPixels || isUploaded) {
        transparent = upload(*image, node->x, node->y, w, h);
    } else {
        rt::Ref<hxd::Pixels> px = image->getPixels();
        px->convert(hxd::PixelFormat::BGRA);
        transparent = px->bytes->data[size_t(px->offset) + 3] != 255;
        node->pixels = px;
        modified = true;
    }
    rt::String name = image->entry->get_path();
    AtlasBlend blend = AtlasBlend::Normal;
    if (transparent || lower(image->entry->get_extension()) == rt::String("png"))
        blend = contains(name, "[ALPHA]") ? AtlasBlend::AlphaBlend : AtlasBlend::KillAlpha;
    if (contains(name, "[ADD]")) blend = AtlasBlend::Add;
    if (isUploaded) {
        isUploaded = false;
        node->texture = image;
        rebuild();
    }
    node->texture = image;
    return rt::create<BigTextureElement>(rt::Ref<BigTexture>(this), blend, nullptr, double(node->x) / size,
                                         double(node->y) / size, double(w) / size, double(h) / size);
}

void BigTexture::walk(const std::function<void(BigTextureQuadTree&)>& f) {
    std::function<void(BigTextureQuadTree*)> rec = [&](BigTextureQuadTree* n) {
        if (!n) return;
        if (n->texture) f(*n);
        rec(n->tl.get());
        rec(n->tr.get());
        rec(n->bl.get());
        rec(n->br.get());
    };
    rec(space.get());
}

void BigTexture::rebuild() {
    initPixels();
    walk([&](BigTextureQuadTree& n) {
        auto info = n.texture->getSize();
        upload(*n.texture, n.x, n.y, info->width, info->height);
    });
    flush();
}

void BigTexture::done() {
    isDone = true;
    flush();
    releasePixels();
}

void BigTexture::flush() {
    if (!modified || loadCount > 0) return;
    bool placed = false;
    walk([&](BigTextureQuadTree& n) { placed = placed || n.pixels; });
    if (!allPixels && !placed) return;
    // A kept texture that holds this very content already (a level entered again) is not
    // written again: its levels and mips are those this upload would make.
    std::string key = cacheKey().utf8();
    uploadSkipped = !texKey.empty() && tex->width == size && tex->height == size && key == texKey;
    if (!uploadSkipped) {
        texKey.clear();  // a failed upload leaves the content unknown
        bool fresh = tex->width != size;
        if (fresh) tex->resize(size, size);
        if (tex->t && (tex->t->levels & 1)) {
            uploadPlaced(!fresh);
        } else {
            copyPlaced();
            tex->uploadPixels(*allPixels, 0);
        }
        if (mipMap) buildMipMap();
        texKey = std::move(key);
    }
    // Uploaded: an add from now on rebuilds the CPU copy from the images.
    walk([](BigTextureQuadTree& n) { n.pixels = nullptr; });
    modified = false;
    isUploaded = true;
}

void BigTexture::uploadPlaced(bool clearFree) {
    using namespace big_texture_impl;
    if (clearFree) {
        // The free leaves of the packing tree, in bands of rows from one buffer of zeros already in
        // the texture's layout (read in place).
        int bpp = hxd::Pixels::bytesPerPixel(tex->format);
        size_t cap = std::max(size_t(kBandBytes), size_t(size) * size_t(bpp));
        auto zeros = rt::Bytes::alloc(cap);
        std::function<void(BigTextureQuadTree*)> clear = [&](BigTextureQuadTree* n) {
            if (!n) return;
            if (!n->used && !n->texture && n->width > 0 && n->height > 0) {
                int32_t rows = std::max<int32_t>(1, int32_t(cap / (size_t(n->width) * size_t(bpp))));
                for (int32_t y = 0; y < n->height; y += rows) {
                    auto band = rt::create<hxd::Pixels>(n->width, std::min(rows, n->height - y), zeros, tex->format);
                    band->setFlag(hxd::Flags::FlipY, true);
                    tex->uploadPixelsRect(*band, 0, n->x, n->y + y);
                }
            }
            for (auto* c : {n->tl.get(), n->tr.get(), n->bl.get(), n->br.get()}) clear(c);
        };
        clear(space.get());
    }
    const uint8_t* all = allPixels ? allPixels->bytes->data.data() + allPixels->offset : nullptr;
    walk([&](BigTextureQuadTree& n) {
        rt::Ref<hxd::Pixels> px = n.pixels;
        if (!px && all) {
            auto info = n.texture->getSize();
            int32_t w = info->width, h = info->height;
            px = hxd::Pixels::alloc(w, h, hxd::PixelFormat::BGRA);
            uint8_t* dst = px->bytes->data.data() + px->offset;
            for (int32_t i = 0; i < h; i++)
                std::memcpy(dst + size_t(i) * size_t(w) * 4, all + (size_t(n.x) + size_t(n.y + i) * size_t(size)) * 4,
                            size_t(w) * 4);
        } else if (!px) {
            px = n.texture->getPixels();
            px->convert(hxd::PixelFormat::BGRA);
        }
        tex->uploadPixelsRect(*px, 0, n.x, n.y);
    });
    tex->flags |= h3d::mat::bit(h3d::mat::TextureFlags::WasCleared);
}

rt::Ref<hxd::Pixels> BigTexture::makeMipMap(int32_t s) {
    auto src = big_texture_impl::atlasBitmap(*this);
    return makeMipMap(s, *src);
}

rt::Ref<hxd::Pixels> BigTexture::makeMipMap(int32_t s, hxd::BitmapData& src) {
    auto dst = rt::create<hxd::BitmapData>(s, s);
    double k = double(s) / size;
    walk([&](BigTextureQuadTree& n) {
        auto info = n.texture->getSize();
        int w = info->width, h = info->height;
        dst->drawScaled(int(k * n.x), int(k * n.y), std::max(1, int(k * w)), std::max(1, int(k * h)), src, n.x, n.y, w, h,
                        h2d::BlendMode::None, true);
    });
    return dst->getPixels();
}

rt::String BigTexture::cacheKey() {
    std::string key;
    walk([&](BigTextureQuadTree& n) {
        key += n.texture->entry->get_path().utf8() + ":" + std::to_string(n.x) + ":" + std::to_string(n.y) + "/" +
               std::to_string(n.texture->entry->get_size()) + "\n";
    });
    key += CACHE_MARKER;
    return rt::String(key.c_str());
}

rt::String BigTexture::cacheName() { return rt::String(("mmaps/" + rt::md5Hex(cacheKey().utf8()) + ".mmap").c_str()); }

rt::Ref<hxd::fs::FileEntry> BigTexture::cachedMipsEntry() {
    using namespace big_texture_impl;
    rt::Ref<hxd::fs::FileEntry> entry;
    auto loader = hxd::Res::get_loader();
    rt::String path = cacheName();
    try {
        if (loader) entry = loader->load(path)->entry;
    } catch (rt::Error& e) {
        if (!e.as<hxd::fs::NotFound>()) throw;
    }
    mipsFromCache = entry && int64_t(entry->get_size()) >= mipChainBytes(size) + kCheckBytes;
    // A file shorter than the levels and the check it must hold counts as absent: the chain never
    // reads past it.
    return mipsFromCache ? entry : nullptr;
}

rt::Ref<rt::Bytes> BigTexture::cachedMips() {
    using namespace big_texture_impl;
    rt::Ref<hxd::fs::FileEntry> entry = cachedMipsEntry();
    rt::Ref<rt::Bytes> bytes = entry ? entry->getBytes() : nullptr;
    int64_t chain = mipChainBytes(size);
    mipsFromCache = bytes && int64_t(bytes->length()) >= chain + kCheckBytes;
    if (mipsFromCache && cacheCheck(kCheckSeed, bytes->data.data(), size_t(chain)) != storedCheck(bytes->data.data() + chain)) {
        tellUnreadable(cacheName());
        mipsFromCache = false;
    }
    return mipsFromCache ? bytes : nullptr;
}

uint64_t BigTexture::cacheCheck(uint64_t h, const uint8_t* p, size_t n) {
    for (size_t i = 0; i + 4 <= n; i += 4) {
        uint32_t w;
        std::memcpy(&w, p + i, 4);
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 31;
    }
    return h;
}

std::vector<rt::Ref<hxd::Pixels>> BigTexture::mipLevels() {
    using namespace big_texture_impl;
    std::vector<rt::Ref<hxd::Pixels>> out;
    rt::Ref<rt::Bytes> bytes = cachedMips();
    if (bytes) {
        size_t offset = 0;
        for (int s = size >> 1; s >= 1; s >>= 1) {
            out.push_back(levelFromCache(bytes->data.data() + offset, s));
            offset += size_t(s) * size_t(s) * 4;
        }
        return out;
    }
    auto src = atlasBitmap(*this);
    for (int s = size >> 1; s >= 1; s >>= 1) {
        auto px = makeMipMap(s, *src);
        px->convert(hxd::PixelFormat::RGBA);
        out.push_back(px);
    }
    return out;
}

void BigTexture::buildMipMap() {
    if (rt::Ref<hxd::fs::FileEntry> entry = cachedMipsEntry()) {
        if (uploadCachedMips(*entry)) return;
        // What went up is replaced by the computed levels.
        big_texture_impl::tellUnreadable(cacheName());
        mipsFromCache = false;
    }
    auto levels = mipLevels();
    for (size_t k = 0; k < levels.size(); k++) tex->uploadPixels(*levels[k], int(k + 1));
}

bool BigTexture::uploadCachedMips(hxd::fs::FileEntry& entry) {
    using namespace big_texture_impl;
    // The cache file's levels are already the texture's layout (RGBA, bottom row first): a band of
    // a level's rows goes up as it was read, in place. Reading the file whole took a fresh buffer
    // of its size (and its clearing) at every first entry of a level.
    size_t cap = std::max(size_t(kBandBytes), size_t(size >> 1) * 4);
    auto band = rt::Bytes::alloc(cap);
    rt::Ref<rt::Bytes> whole;
    int64_t offset = 0;
    uint64_t check = kCheckSeed;
    int k = 1;
    for (int s = size >> 1; s >= 1; s >>= 1, k++) {
        size_t row = size_t(s) * 4;
        if (tex->t && (tex->t->levels >> k & 1)) {
            int rows = int(std::min<size_t>(size_t(s), std::max<size_t>(1, cap / row)));
            for (int r = 0; r < s; r += rows) {  // r counts from the level's bottom row
                int n = std::min(rows, s - r);
                readRange(entry, whole, offset + int64_t(r) * int64_t(row), band->data.data(), row * size_t(n));
                check = cacheCheck(check, band->data.data(), row * size_t(n));
                auto px = rt::create<hxd::Pixels>(s, n, band, hxd::PixelFormat::RGBA);
                px->setFlag(hxd::Flags::FlipY, true);
                tex->uploadPixelsRect(*px, k, 0, s - r - n);
            }
        } else {
            auto bytes = rt::Bytes::alloc(row * size_t(s));
            readRange(entry, whole, offset, bytes->data.data(), bytes->data.size());
            check = cacheCheck(check, bytes->data.data(), bytes->data.size());
            auto level = rt::create<hxd::Pixels>(s, s, bytes, hxd::PixelFormat::RGBA);
            level->setFlag(hxd::Flags::FlipY, true);
            tex->uploadPixels(*level, k);
        }
        offset += int64_t(s) * int64_t(row);
    }
    uint8_t stored[kCheckBytes];
    readRange(entry, whole, offset, stored, sizeof stored);
    return check == storedCheck(stored);
}

std::vector<uint8_t> BigTexture::computeCacheFile() {
    std::vector<uint8_t> out;
    bool release = !allPixels;
    if (release) {
        copyPlaced();
        walk([&](BigTextureQuadTree& n) {
            if (n.pixels) return;
            auto info = n.texture->getSize();
            upload(*n.texture, n.x, n.y, info->width, info->height);
        });
    }
    auto src = rt::create<hxd::BitmapData>(size, size);
    src->setPixels(allPixels);
    for (int s = size >> 1; s >= 1; s >>= 1) {
        auto px = makeMipMap(s, *src);
        px->convert(hxd::PixelFormat::RGBA);
        const uint8_t* p = px->bytes->data.data() + px->offset;
        for (int row = s - 1; row >= 0; row--) out.insert(out.end(), p + size_t(row) * size_t(s) * 4, p + size_t(row + 1) * size_t(s) * 4);
    }
    uint64_t check = cacheCheck(CACHE_CHECK_SEED, out.data(), out.size());
    for (int i = 0; i < 8; i++) out.push_back(uint8_t(check >> (8 * i)));
    if (release) releaseCopy();
    return out;
}

QV_ENUM_IMPL(AtlasBlend, "Blend", Normal, Add, KillAlpha, AlphaBlend);

QV_REFLECT(BigTextureQuadTree, "_BigTexture.QuadTree") {
    using T = BigTextureQuadTree;
    b.field("x", &T::x);
    b.field("y", &T::y);
    b.field("width", &T::width);
    b.field("height", &T::height);
    b.field("used", &T::used);
}

QV_REFLECT(BigTextureElement, "BigTextureElement") {
    using T = BigTextureElement;
    b.field("du", &T::du);
    b.field("dv", &T::dv);
    b.field("su", &T::su);
    b.field("sv", &T::sv);
}

QV_REFLECT(BigTexture, "BigTexture") {
    using T = BigTexture;
    b.field("id", &T::id);
    b.field("size", &T::size);
    b.method("done", &T::done);
}
