// Test sheets for the frame catalogue: pictures drawn cell by cell, written as PNG files into an
// in-memory file system, and a small game database with the rows the catalogue reads.
#pragma once

#include <png.h>

#include <map>
#include <string>
#include <vector>

#include "engine/scene2d_fixture.h"
#include "game/Data.h"
#include "game/FrameCatalogue.h"
#include "hxd/fs/BytesFileEntry.h"
#include "hxd/fs/FileSystem.h"
#include "hxd/fs/NotFound.h"
#include "hxd/res/Loader.h"

namespace framesheets {

// A picture of transparent pixels with opaque rectangles.
struct Sheet {
    int w, h;
    std::vector<uint32_t> rgba;  // bytes R, G, B, A in memory order
    Sheet(int w, int h) : w(w), h(h), rgba(size_t(w) * size_t(h), 0) {}
    Sheet& fill(int x, int y, int fw, int fh, uint32_t abgr = 0xff2050e0) {
        for (int j = y; j < y + fh && j < h; j++)
            for (int i = x; i < x + fw && i < w; i++) rgba[size_t(j) * size_t(w) + size_t(i)] = abgr;
        return *this;
    }
    // n opaque cells of cw x ch pixels along the row at y (one pixel of each is enough).
    Sheet& row(int y, int n, int cw, int ch, int x0 = 0) {
        for (int k = 0; k < n; k++) fill(x0 + k * cw + cw / 2, y + ch / 2, 1, 1);
        return *this;
    }
    std::string png() const {
        png_image img{};
        img.version = PNG_IMAGE_VERSION;
        img.width = png_uint_32(w);
        img.height = png_uint_32(h);
        img.format = PNG_FORMAT_RGBA;
        // Written once into room for the largest file such a picture can give (asking the size
        // first would compress it twice).
        png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(img);
        std::string out(size, '\0');
        if (!png_image_write_to_memory(&img, out.data(), &size, 0, rgba.data(), 0, nullptr)) return {};
        out.resize(size);
        return out;
    }
};

// Paths to contents; unknown paths raise NotFound unless a stand-in picture is set for them.
class SheetFs : public hxd::fs::FileSystem {
public:
    std::map<std::string, std::string> files;
    std::string anyPath;  // served for every path when not empty

    rt::Ref<hxd::fs::FileEntry> getRoot() override { return nullptr; }
    rt::Ref<hxd::fs::FileEntry> get(const rt::String& path) override {
        auto it = files.find(path.utf8());
        if (it == files.end() && anyPath.empty()) hxd::fs::NotFound::raise(path);
        const std::string& s = it == files.end() ? anyPath : it->second;
        return rt::create<hxd::fs::BytesFileEntry>(path, rt::Bytes::of(std::vector<uint8_t>(s.begin(), s.end())));
    }
    bool exists(const rt::String& path) override { return !anyPath.empty() || files.count(path.utf8()) != 0; }
};

// A context over a fresh loader of its own sheets (textures need an engine: the one that draws nothing).
struct Fixture {
    rt::Ref<SheetFs> fs = rt::create<SheetFs>();
    FrameContext ctx;
    Fixture() {
        scene2dtest::nullEngine();
        ctx.loader = rt::create<hxd::res::Loader>(fs);
        ctx.currentTime = 1;
    }
    ~Fixture() { ctx.loader->dispose(); }
    void add(const std::string& path, const Sheet& s) { fs->files[path] = s.png(); }
};

// The database's indexes as they were, put back when the test's own document is dropped.
struct DataScope {
    rt::Value root = Data::root;
    rt::Ref<cdb::IndexId> collide = Data::collide, monster = Data::monster, npc = Data::npc, active = Data::active,
                          item = Data::item, enigma = Data::enigma, card = Data::card, deck = Data::deck,
                          levelEntry = Data::levelEntry;
    rt::Ref<cdb::Index> stats = Data::stats, levelData = Data::levelData;
    // Keeps the indexes as they are, for a test that loads a database of its own.
    DataScope() = default;
    // Loads a document whose sheets monster, npc and active hold the given rows (JSON arrays).
    DataScope(const std::string& monsters, const std::string& npcs, const std::string& actives) {
        auto sheet = [](const char* name, const std::string& lines) {
            return std::string("{\"name\":\"") + name + "\",\"columns\":[{\"name\":\"id\",\"typeStr\":\"0\"}],\"lines\":" +
                   lines + "}";
        };
        std::string doc = "{\"sheets\":[" + sheet("collide", "[]") + "," + sheet("stats", "[]") + "," +
                          sheet("monster", monsters) + "," + sheet("npc", npcs) + "," + sheet("active", actives) + "," +
                          sheet("item", "[]") + "," + sheet("enigma", "[]") + "," + sheet("card", "[]") + "," +
                          sheet("deck", "[]") + "," + sheet("levelEntry", "[]") + "," + sheet("levelData", "[]") +
                          "],\"customTypes\":[]}";
        Data::loadUtf8(doc);
    }
    ~DataScope() {
        Data::root = root;
        Data::collide = collide;
        Data::monster = monster;
        Data::npc = npc;
        Data::active = active;
        Data::item = item;
        Data::enigma = enigma;
        Data::card = card;
        Data::deck = deck;
        Data::levelEntry = levelEntry;
        Data::stats = stats;
        Data::levelData = levelData;
    }
};

}  // namespace framesheets
