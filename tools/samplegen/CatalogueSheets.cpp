#include "CatalogueSheets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Figures.h"
#include "Picture.h"
#include "Rasteriser.h"
#include "Source.h"
#include "Svg.h"
#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "game/Data.h"
#include "game/FrameCatalogue.h"
#include "game/FrameCoverage.h"
#include "game/Sprite.h"
#include "hxd/fs/BytesFileEntry.h"
#include "hxd/fs/FileSystem.h"
#include "hxd/fs/NotFound.h"
#include "hxd/res/Loader.h"
#include "rt/Error.h"
#include "rt/Map.h"

namespace samplegen {
namespace catalogue_sheets {
namespace {

namespace fs = std::filesystem;

// The files the generator writes: `exists` answers for them as the pack will, and each reads as a
// one-pixel picture while the lookups run (a character's rule opens its sheet).
class PlannedFs : public hxd::fs::FileSystem {
public:
    std::set<std::string> paths;
    std::vector<uint8_t> pixel = Picture(1, 1).png();

    rt::Ref<hxd::fs::FileEntry> getRoot() override { return nullptr; }
    rt::Ref<hxd::fs::FileEntry> get(const rt::String& path) override {
        if (!paths.count(path.utf8())) hxd::fs::NotFound::raise(path);
        return rt::create<hxd::fs::BytesFileEntry>(path, rt::Bytes::of(pixel));
    }
    bool exists(const rt::String& path) override { return paths.count(path.utf8()) != 0; }
};

struct Frame {
    int x, y, w, h, index, direction;
    std::string name;
    int count, pivotX, pivotY;
    int plan = 0;  // which layout of the sheet placed it: the first placed wins a shared cell
    bool operator<(const Frame& o) const { return std::tie(y, x, w, h, name) < std::tie(o.y, o.x, o.w, o.h, o.name); }
};

struct Layout {
    std::set<Frame> frames;
    int plans = 0;
    int width = 1, height = 1;
    bool whole = false;
};

int directionOf(const std::string& key) {
    for (auto [suffix, d] : {std::pair{"_up", 1}, {"_down", 9}, {"_left", 4}, {"_right", 6}}) {
        std::string s(suffix);
        if (key.size() > s.size() && key.compare(key.size() - s.size(), s.size(), s) == 0) return d;
    }
    return 0;
}

// The crates' sheets, whose frame number is the damage stage: four frames a row (whole, cracked,
// a corner broken, smashed), drawn by the figures' "stages" feature.
bool damageStages(const std::string& path) {
    static const std::set<std::string> sheets = {
        "platform/present/monsters/box.png", "platform/present/monsters/bigBox.png",
        "platform/present/objects/box.png", "platform/present/objects/bigbox.png"};
    return sheets.count(path) != 0;
}

// Moves whose code acts on a frame of their own: Plum throws her bombs past the third frame of
// "throw" and shoots her bolts past the fourth of "shoot"; with fewer frames she would never do it.
int framesNeeded(const std::string& path, const std::string& name) {
    if (path == "present/chars/plum.png" && (name == "throw" || name == "superThrow" || name == "shoot")) return 5;
    return 0;
}

// 1 to 4 frames for each entry of a list, fixed by the sheet and the entry's position, or as many
// as the move needs.
int framesFor(const std::string& path, int entry, const std::string& name) {
    if (damageStages(path)) return 4;
    if (int n = framesNeeded(path, name)) return n;
    uint32_t h = 2166136261u;
    for (char c : path) h = (h ^ uint8_t(c)) * 16777619u;
    h = (h ^ uint32_t(entry)) * 16777619u;
    return 1 + int((h >> 7) % 4);
}

void addLayout(std::map<std::string, Layout>& out, const FrameSettings& s, bool whole) {
    std::string path = s.sheet.utf8();
    Layout& l = out[path];
    if (whole) {
        l.whole = true;
        l.width = std::max(l.width, 24);
        l.height = std::max(l.height, 24);
        return;
    }
    int plan = l.plans++;
    for (const auto& p : FrameCatalogue::plan(s, 1 << 20, [&](int i) { return framesFor(path, i, s.list[size_t(i)].name.utf8()); })) {
        std::string key = p.key.utf8();
        std::string name = directionOf(key) ? key.substr(0, key.rfind('_')) : key;
        for (int i = 0; i < p.frames; i++)
            l.frames.insert({p.x + i * p.w, p.y, p.w, p.h, i, directionOf(key), name, p.frames, p.pivotX, p.pivotY, plan});
        // Room for the transparent cell after the last frame, and the row below the sheet's edge
        // never cuts an entry.
        l.width = std::max(l.width, p.x + (p.frames + 1) * p.w);
        l.height = std::max(l.height, p.y + p.h);
    }
}

// What decides where a walk reads: the sheet, the settings but the pivot, and the list.
std::string keyOf(const FrameSettings& s, bool whole) {
    std::string k = s.sheet.utf8();
    for (int v : {s.cell, s.frameW, s.frameH, s.startX, s.startY, s.maxFrames, int(s.oneRow), int(whole)}) k += "|" + std::to_string(v);
    for (const auto& f : s.list) {
        k += ";" + std::to_string(int(f.kind)) + f.name.utf8() + "/" + std::to_string(f.dir.value_or(-1)) + "/" +
             std::to_string(f.w.value_or(-1)) + "x" + std::to_string(f.h.value_or(-1)) + "/" + std::to_string(f.a) + std::to_string(f.b);
    }
    return k;
}

std::map<std::string, Layout> layouts(const fs::path& outDir) {
    std::ifstream in(outDir / "data.cdb", std::ios::binary);
    if (!in) throw std::runtime_error("can't read " + (outDir / "data.cdb").string());
    std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Data::loadUtf8(doc);

    auto files = rt::create<PlannedFs>();
    for (const auto& e : FrameCatalogue::entries())
        if (e.sheet) files->paths.insert(e.sheet);
    // The database's sheets, and the sheets named after characters without a layout.
    for (const auto& index : {Data::monster, Data::npc, Data::active}) {
        if (!index) continue;
        for (const auto& row : index->get_byId()->map.values()) {
            rt::Value img = cdb::member(row, "image");
            if (!img.isNull()) files->paths.insert(cdb::member(img, "file").toString().utf8());
            if (index == Data::npc && cdb::member(row, "animMode").isNull() && img.isNull()) {
                std::string id = FrameCatalogue::lowerFirst(cdb::member(row, "id").toString()).utf8();
                for (const char* dir : {"present/chars/", "past/chars/"}) files->paths.insert(dir + id + ".png");
            }
        }
    }
    auto loader = rt::create<hxd::res::Loader>(files);
    FrameContext base;
    base.loader = loader;
    std::map<std::string, Layout> out;
    std::set<std::string> drawn;  // the settings already laid out: many lookups end on one row
    for (const auto& c : FrameCoverage::cases(base, true)) {
        if (!c.expectError.empty()) continue;
        try {
            // A row with its own sheet and list lays out the same whatever the kind: once.
            if (c.entry && c.entry->rule == FrameCatalogue::Rule::Table &&
                !drawn.insert(std::to_string(reinterpret_cast<uintptr_t>(c.entry))).second)
                continue;
            auto ch = FrameCatalogue::choose(c.kind, c.style, c.ctx);
            if (ch.done || ch.settings.sheet.isNull() || !drawn.insert(keyOf(ch.settings, ch.whole)).second) continue;
            addLayout(out, ch.settings, ch.whole);
        } catch (const rt::Error&) {
            // Kinds whose rows or rules fail (a character's unknown layout) draw nothing.
        }
    }
    loader->dispose();
    // Every path a rule may open exists, drawn or not.
    for (const auto& p : files->paths) out[p];
    return out;
}

// The sheet's figure in every frame the walk reads; a sheet read whole is one figure, and a path
// without frames one small figure in its corner.
Picture draw(Figures& figures, const Layout& l, const std::string& path) {
    Picture p(l.width, l.height);
    if (l.whole) {
        figures.drawWhole(p, path);
        return p;
    }
    std::vector<FigureFrame> frames;
    std::vector<const Frame*> covered;
    if (l.frames.empty()) {
        frames.push_back({0, 0, std::min(l.width, 16), std::min(l.height, 16), "stand", 0, 0, 1, 8, 16});
    } else {
        // Two kinds may read one sheet with cells of other sizes (the hero's sheet in the top-down
        // and the platform styles): a cell that overlaps another layout's cell is left to the
        // layout placed first, or both figures show in it. The walk of the other still needs a
        // pixel in each of its cells: one all but transparent where the first left it empty.
        std::vector<const Frame*> placed;
        for (const auto& f : l.frames) placed.push_back(&f);
        std::stable_sort(placed.begin(), placed.end(), [](const Frame* a, const Frame* b) { return a->plan < b->plan; });
        std::vector<const Frame*> kept;
        for (const Frame* f : placed) {
            bool hidden = std::any_of(kept.begin(), kept.end(), [&](const Frame* k) {
                bool same = k->x == f->x && k->y == f->y && k->w == f->w && k->h == f->h;
                return k->plan != f->plan && !same && f->x < k->x + k->w && k->x < f->x + f->w && f->y < k->y + k->h &&
                       k->y < f->y + f->h;
            });
            if (hidden) {
                covered.push_back(f);
                continue;
            }
            kept.push_back(f);
            frames.push_back({f->x, f->y, f->w, f->h, f->name, f->direction, f->index, f->count, f->pivotX, f->pivotY});
        }
    }
    figures.draw(p, path, frames);
    for (const Frame* f : covered) {
        bool any = false;
        for (int y = f->y; y < f->y + f->h && y < p.height && !any; y++)
            for (int x = f->x; x < f->x + f->w && x < p.width && !any; x++) any = (p.get(x, y) >> 24) != 0;
        if (!any) p.set(f->x + f->w / 2, f->y + f->h - 1, 0x01000000u);
    }
    return p;
}

// The seven ground shadows as faint ellipses, where the sprite cuts them. The game multiplies
// their alpha by the ambience's shade power (10 by default, 8 in the antik era), so an alpha of
// 11/255 lays a shadow of about 0.4 on the ground; a half-transparent one came out solid black.
Picture shadows() {
    const int width = 64;
    auto rects = Sprite::shadowRects(width);
    int h = 1;
    for (auto& r : rects) h = std::max(h, r.y + r.h);
    Picture p(width, h);
    for (auto& r : rects)
        for (int y = 0; y < r.h; y++)
            for (int x = 0; x < r.w; x++) {
                double dx = (x + 0.5) / r.w * 2 - 1, dy = (y + 0.5) / r.h * 2 - 1;
                if (dx * dx + dy * dy <= 1) p.set(r.x + x, r.y + y, 0x0B000000u);
            }
    return p;
}

// Three square frames of the "scare" overlay.
Picture scare() {
    Picture p(48, 16);
    for (int i = 0; i < 3; i++) {
        p.box(i * 16, 0, 16, 16, colourOf("scare" + std::to_string(i)));
        p.number(i * 16 + 6, 5, i, 0xFF000000u);
    }
    return p;
}

// The floating rocks' sheet with their ground shadow below the frames: a dark ellipse in the
// 32 × 32 square at (0, 80) that the rock lays on the map under itself.
Picture withFlyRockShadow(const Picture& frames) {
    Picture p(std::max(frames.width, 32), std::max(frames.height, 112));
    for (int y = 0; y < frames.height; y++)
        for (int x = 0; x < frames.width; x++) p.set(x, y, frames.get(x, y));
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            double dx = (x + 0.5) / 16 - 1, dy = (y + 0.5 - 26) / 5;
            if (dx * dx + dy * dy <= 1) p.set(x, 80 + y, 0xC0000000u);
        }
    return p;
}

// Monster sheets that hold more than their frames, the extra parts cut by the monster's code from
// fixed places: the pustule's blotch (32 x 32 at (0, 80)), the big eye's wink (six 32 x 32 frames
// at (0, 32)) and iris (16 x 16 at (0, 64)), the dragoon's tail (scales 16 x 16 at (0, 32), body
// and tip frames, four across the sheet, at (0, 64) and (0, 96)), the past hero's stance in the gem
// battle and the second stance frames of Vadid and Rariza there, Deza's and Rariza's attacks to the
// right (which the battle plays), the brawler hero's rolling Vadid
// (four 48 x 48 frames at (0, 704), in place of the frames the walk put there).
struct ExtraPart {
    const char* svg;
    int x, y, w, h;
    bool replace = false;  // clears the frames under it first
};
struct ExtraSheet {
    const char* path;
    int width, height;
    std::vector<ExtraPart> parts;
};
const std::vector<ExtraSheet>& extraSheets() {
    static const std::vector<ExtraSheet> sheets = {
        {"platform/present/monsters/pustule1.png", 32, 112, {{"monsters/pustuleBlotch.svg", 0, 80, 32, 32}}},
        {"platform/present/objects/eyelid.png", 192, 80,
         {{"monsters/eyelid.svg", 0, 32, 192, 32}, {"monsters/eyeIris.svg", 0, 64, 16, 16}}},
        {"platform/present/monsters/dragoon.png", 128, 128,
         {{"monsters/dragoonScales.svg", 0, 32, 80, 16},
          {"monsters/dragoonBody.svg", 0, 64, 128, 32},
          {"monsters/dragoonTip.svg", 0, 96, 128, 32}}},
        // The gem battle's stance of the past era's hero (two frames at (0, 720)).
        {"past/chars/hero.png", 192, 1104, {{"pquest/heroStance.svg", 0, 720, 32, 16}}},
        // Vadid's and Rariza's second frames of it, beside their first.
        {"past/chars/vadid.png", 240, 1168, {{"pquest/vadidStance.svg", 16, 880, 16, 16}}},
        {"past/chars/rariza.png", 160, 432,
         {{"pquest/rarizaStance.svg", 16, 352, 16, 16}, {"pquest/rarizaAttack.svg", 0, 240, 160, 32, true}}},
        // The attacks to the right, which the gem battle plays too, drawn whole over the walk's
        // figures: Deza's five 48 x 16 frames at (0, 256), Rariza's five 32 x 32 at (0, 240).
        {"past/chars/deza.png", 240, 800, {{"pquest/dezaAttack.svg", 0, 256, 240, 16, true}}},
        {"present/chars/hero_doubledragon.png", 192, 752, {{"monsters/vadidRoll.svg", 0, 704, 192, 48, true}}},
    };
    return sheets;
}

Picture withExtras(const std::filesystem::path& samplesDir, const std::string& path, const Picture& frames) {
    for (const auto& e : extraSheets()) {
        if (path != e.path) continue;
        Picture p(std::max(frames.width, e.width), std::max(frames.height, e.height));
        for (int y = 0; y < frames.height; y++)
            for (int x = 0; x < frames.width; x++) p.set(x, y, frames.get(x, y));
        // A sources folder without the pictures (a test's partial copy) leaves the parts empty.
        for (const auto& part : e.parts) {
            auto file = samplesDir / "content/pictures" / part.svg;
            if (!std::filesystem::exists(file)) continue;
            // A replacing part clears whatever frames the catalogue's walk put in its place.
            if (part.replace)
                for (int y = part.y; y < part.y + part.h && y < p.height; y++)
                    for (int x = part.x; x < part.x + part.w && x < p.width; x++) p.set(x, y, 0);
            blit(p, renderSvgFile(file, part.w, part.h), part.x, part.y);
        }
        return p;
    }
    return frames;
}

// The floating rocks' sheet grows to hold its shadow: the size written and listed.
std::pair<int, int> sheetSize(const std::string& path, const Layout& layout) {
    if (path == "present/objects/flyrock.png") return {std::max(layout.width, 32), std::max(layout.height, 112)};
    return {layout.width, layout.height};
}

// The sheets drawn from a picture of content/pictures rather than a figure: the picture scaled
// into every frame.
const char* pictureOf(const std::string& path) {
    if (path == "present/objects/bigCrater.png") return "objects/bigCrater.svg";
    return nullptr;
}

}  // namespace
}  // namespace catalogue_sheets

void makeCatalogueSheets(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir) {
    using namespace catalogue_sheets;
    Figures figures(samplesDir);
    auto all = layouts(outDir);
    for (const auto& [path, layout] : all) {
        Picture p = draw(figures, layout, path);
        if (path == "present/objects/flyrock.png") p = withFlyRockShadow(p);
        p = withExtras(samplesDir, path, p);
        if (const char* svg = pictureOf(path)) {
            p = Picture(layout.width, layout.height);
            for (const auto& f : layout.frames) blit(p, renderSvgFile(samplesDir / "content/pictures" / svg, f.w, f.h), f.x, f.y);
        }
        writeOutput(outDir, path, p.png());
    }
    // A skin: the first era hero's layout on a sheet of its own colours.
    writeOutput(outDir, "present/chars/heroGold.png", draw(figures, all["present/chars/hero.png"], "present/chars/heroGold.png").png());
    writeOutput(outDir, "present/fx/shadows.png", shadows().png());
    writeOutput(outDir, "present/fx/fxScare.png", scare().png());
}

void printCatalogueSheets(const std::filesystem::path& outDir, std::ostream& out) {
    using namespace catalogue_sheets;
    for (const auto& [path, layout] : layouts(outDir)) {
        auto [w, h] = sheetSize(path, layout);
        const ExtraSheet* extra = nullptr;
        for (const auto& x : extraSheets())
            if (path == x.path) extra = &x, w = std::max(w, x.width), h = std::max(h, x.height);
        out << "sheet\t" << path << "\t" << w << "\t" << h << "\t" << (layout.whole ? 1 : 0) << "\n";
        for (const auto& f : layout.frames)
            out << "frame\t" << f.x << "\t" << f.y << "\t" << f.w << "\t" << f.h << "\t" << f.name << "\t" << f.direction << "\t"
                << f.index << "\n";
        // The parts the monster cuts itself, listed as frames of their own.
        if (extra)
            for (const auto& part : extra->parts)
                out << "frame\t" << part.x << "\t" << part.y << "\t" << part.w << "\t" << part.h << "\textra\t0\t0\n";
        // The shadow square below the floating rocks' frames, which the rock reads by position.
        if (path == "present/objects/flyrock.png" && h != layout.height) out << "frame\t0\t80\t32\t32\tshadow\t0\t0\n";
    }
}

}  // namespace samplegen
