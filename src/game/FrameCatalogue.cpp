/*
 * Picks the sprite sheet and the list of animations for an entity kind, style and game context,
 * then cuts the sheet into named sets of frames. Loading first runs the choice, which follows
 * table rows or database rules until it has settings, and then the cut. There a walk moves over
 * the sheet entry by entry, taking frames until a blank one, as told by a bit mask of the image's
 * alpha. Planning runs the same walk with given frame counts and needs no image. The parsed table
 * and the masks live in function statics shared by the calls.
 */
#include "game/FrameCatalogue.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <unordered_map>

#include "cdb/Parser.h"
#include "game/Data.h"
#include "h2d/Tile.h"
#include "hxd/BitmapData.h"
#include "hxd/Direction.h"
#include "hxd/Res.h"
#include "hxd/fs/NotFound.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "rt/Error.h"
#include "rt/Log.h"
#include "rt/Number.h"

namespace frame_catalogue {
namespace {

using rt::Ref;
using rt::String;
using Entry = FrameCatalogue::Entry;
using Rule = FrameCatalogue::Rule;
using Branch = FrameCatalogue::Branch;
using Kind = ent::EntityKind;

// ---- notation ----

struct Reader {
    std::string_view s;
    size_t i = 0;
    std::string_view whole;

    [[noreturn]] void fail(const char* what) const {
        rt::throwError(rt::Value(String("Bad frame notation (") + String(what) + String(") in '") +
                                 String(std::string(whole)) + String("'")));
    }
    void blanks() {
        while (i < s.size() && s[i] == ' ') i++;
    }
    // Skips blanks even when the character does not match, but takes nothing else, so callers can
    // use it to test for an optional part.
    bool eat(char c) {
        blanks();
        if (i < s.size() && s[i] == c) {
            i++;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!eat(c)) fail("expected punctuation");
    }
    bool end() {
        blanks();
        return i >= s.size();
    }
    // Stops at the notation's separators, so "move/9" gives "move" and leaves the directions
    // unread. Signs, digits and "x" do not end a word.
    std::string word() {
        blanks();
        size_t b = i;
        while (i < s.size() && s[i] != '/' && s[i] != ' ' && s[i] != '[' && s[i] != '(' && s[i] != ')' &&
               s[i] != ',' && s[i] != ';')
            i++;
        if (b == i) fail("expected a name");
        return std::string(s.substr(b, i - b));
    }
    double number() {
        blanks();
        size_t b = i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) i++;
        while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) i++;
        if (b == i) fail("expected a number");
        return std::stod(std::string(s.substr(b, i - b)));
    }
    int integer() {
        double d = number();
        if (d != std::floor(d)) fail("expected an integer");
        return int(d);
    }
    std::optional<int> sizeOrDash() {
        blanks();
        // A dash means "no size given" unless a digit follows it, since "-3" is a number. In "[- x
        // 2]" the width stays null and the walk uses the list's current width.
        if (i < s.size() && s[i] == '-' && (i + 1 >= s.size() || s[i + 1] < '0' || s[i + 1] > '9')) {
            i++;
            return std::nullopt;
        }
        return integer();
    }
};

// Splits at separators outside brackets and trims blanks. Empty parts are kept, and an empty text
// gives one empty part; the callers skip those. The parts are views into the text, which must
// outlive them.
std::vector<std::string_view> splitOn(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t b = 0;
    int depth = 0;
    for (size_t i = 0; i <= s.size(); i++) {
        if (i < s.size() && (s[i] == '(' || s[i] == '[')) depth++;
        if (i < s.size() && (s[i] == ')' || s[i] == ']')) depth--;
        if (i == s.size() || (s[i] == sep && depth == 0)) {
            std::string_view part = s.substr(b, i - b);
            while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
            while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
            out.push_back(part);
            b = i + 1;
        }
    }
    return out;
}

// Turns one item into entries, one per direction. A plain entry is a name, then optionally
// directions, a size and an offset in that order, as in "move/6 [2 x 2] (1, 0)". Text left over is
// an error, so a misplaced part is not silently lost.
void parseItem(std::string_view item, std::string_view whole, std::vector<FrameInfo>& out) {
    Reader r{item, 0, whole};
    std::string head = r.word();
    FrameInfo f;
    // These words are special only before a bracket. The name test comes first so that the bracket
    // of an ordinary entry, which opens its offset, is not taken here.
    if ((head == "Single" || head == "Reverse" || head == "Flip" || head == "Incr") && r.eat('(')) {
        if (head == "Incr") {
            f.kind = FrameInfo::Incr;
            f.a = r.integer();
            r.expect(',');
            f.b = r.integer();
            r.expect(',');
            f.c = r.integer();
            r.expect(',');
            f.d = r.integer();
        } else {
            f.kind = head == "Single" ? FrameInfo::Single : head == "Reverse" ? FrameInfo::Reverse : FrameInfo::Flip;
            f.name = String(r.word());
            // The number after the name is a direction, not a frame: "Single(stand, 1)" has
            // direction 1 and no index, which the cut reads as frame 0. An index needs a direction
            // before it.
            if (f.kind == FrameInfo::Single && r.eat(',')) {
                f.dir = r.integer();
                if (r.eat(',')) f.index = r.integer();
            }
        }
        r.expect(')');
        if (!r.end()) r.fail("text after an entry");
        out.push_back(f);
        return;
    }
    f.kind = FrameInfo::F;
    f.name = String(head);
    std::vector<int> dirs;
    if (r.eat('/')) {
        do dirs.push_back(r.integer());
        while (r.eat(','));
    }
    if (r.eat('[')) {
        f.w = r.sizeOrDash();
        r.blanks();
        if (!r.eat('x')) r.fail("expected 'x'");
        f.h = r.sizeOrDash();
        r.expect(']');
    }
    if (r.eat('(')) {
        f.sx = r.number();
        r.expect(',');
        f.sy = r.number();
        r.expect(')');
    }
    if (!r.end()) r.fail("text after an entry");
    if (dirs.empty()) {
        out.push_back(f);
        return;
    }
    for (int d : dirs) {
        f.dir = d;
        out.push_back(f);
    }
}

// ---- transparency of sheets, decoded once per image ----

struct SheetMask {
    Ref<hxd::res::ImageLink> link;
    const void* info = nullptr;  // the image's header object: a reloaded file gets a new one
    int width = 0, height = 0, words = 0;
    std::vector<uint64_t> bits;  // one bit per pixel with alpha, rows of `words` words

    // Tells whether a pixel with alpha lies in the rectangle. Parts outside the sheet are clipped
    // off and count as blank, and so does an empty rectangle.
    bool opaqueIn(int x0, int y0, int w, int h) const {
        int x1 = std::min(width, x0 + std::max(w, 0)), y1 = std::min(height, y0 + h);
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        if (x0 >= x1) return false;
        for (int y = y0; y < y1; y++) {
            const uint64_t* row = bits.data() + size_t(y) * size_t(words);
            int a = x0, b = x1;  // [a, b)
            while (a < b) {
                // Tests up to 64 pixels at a time. For x from 60 to 75 the first round covers bits
                // 60 to 63 of word 0 (n = 4), the second bits 0 to 11 of word 1 (n = 12).
                int wi = a >> 6, bit = a & 63;
                int n = std::min(64 - bit, b - a);
                // Shifting a 64-bit value by 64 is undefined in C++, hence the separate case for a
                // full word.
                uint64_t m = (n == 64 ? ~uint64_t(0) : ((uint64_t(1) << n) - 1)) << bit;
                if (row[wi] & m) return true;
                a += n;
            }
        }
        return false;
    }
};

std::unordered_map<const hxd::res::Image*, SheetMask>& masks() {
    static auto* m = new std::unordered_map<const hxd::res::Image*, SheetMask>();
    return *m;
}

// The image's mask when it is known and still of the image's current file, else null.
const SheetMask* knownMask(hxd::res::Image& img) {
    auto& all = masks();
    auto it = all.find(&img);
    // The map's key is just an address, which a later image may be given again: the link test
    // rejects a mask left by a dead image, the header test one made before the file was reloaded.
    if (it != all.end() && it->second.link->image == &img && it->second.info == img.inf.get()) return &it->second;
    return nullptr;
}

// The mask of an image's pixels (any source whose getPixel gives 0xAARRGGBB, rows top-first), kept
// for the image as long as it lives.
template <class PixelSource>
const SheetMask& keepMask(hxd::res::Image& img, const PixelSource& px, int width, int height) {
    auto& all = masks();
    // Forget the sheets of images that are gone (their links would stay alive here).
    for (auto j = all.begin(); j != all.end();) j = j->second.link->image ? std::next(j) : all.erase(j);
    SheetMask m;
    m.link = img.weakLink();
    img.getSize();
    m.info = img.inf.get();
    m.width = width;
    m.height = height;
    m.words = (m.width + 63) / 64;
    m.bits.assign(size_t(m.words) * size_t(m.height), 0);
    for (int y = 0; y < m.height; y++)
        for (int x = 0; x < m.width; x++)
            if (uint32_t(px.getPixel(x, y)) >> 24)
                m.bits[size_t(y) * size_t(m.words) + size_t(x >> 6)] |= uint64_t(1) << (x & 63);
    // Replaces an older mask of the same image. References to map elements survive later
    // insertions, so the result stays valid until this element is erased or replaced, or the cache
    // is cleared.
    return all[&img] = std::move(m);
}

const SheetMask& maskOf(hxd::res::Image& img) {
    if (auto* m = knownMask(img)) return *m;
    auto bmp = img.toBitmap();
    const SheetMask& m = keepMask(img, *bmp, bmp->get_width(), bmp->get_height());
    bmp->dispose();
    return m;
}

// The image's tile, its mask taken from the pixels its texture is filled with when both are made
// now: one decoding of the file instead of two. `mask` is set when it was made so.
Ref<h2d::Tile> tileAndMask(hxd::res::Image& img, const SheetMask*& mask) {
    mask = knownMask(img);
    // With a texture already there the pixels are not waited for, so the mask may stay null here;
    // the cut then gets it through maskOf.
    if (mask || img.tex) return img.toTile();
    img.onTexturePixels = [&img, &mask](const hxd::Pixels& px) {
        // The texture's pixels are RGBA: the alpha byte read straight from the rows.
        struct AlphaOf {
            const hxd::Pixels& px;
            // The rows are read directly only if the format is RGBA and the pixel block fits in
            // the buffer; otherwise getPixel is used. px must be declared first, since this
            // initializer reads it.
            bool direct = px.innerFormat == hxd::PixelFormat::RGBA && px.bytes->inRange(px.offset, int64_t(px.width) * px.height * 4);
            uint32_t getPixel(int x, int y) const {
                if (!direct) return uint32_t(px.getPixel(x, y));
                // Rows are stored bottom first here, so row 0 of a picture 32 high is read from
                // stored row 31.
                if (px.hasFlag(hxd::Flags::FlipY)) y = px.height - 1 - y;
                return uint32_t(px.bytes->data[size_t(px.offset) + (size_t(y) * size_t(px.width) + size_t(x)) * 4 + 3]) << 24;
            }
        };
        mask = &keepMask(img, AlphaOf{px}, px.width, px.height);
    };
    // The hook holds references to this call's arguments, so it is removed on leaving the
    // function, even by an exception.
    struct Clear {
        hxd::res::Image& img;
        ~Clear() { img.onTexturePixels = nullptr; }  // the texture may have been filled otherwise
    } clear{img};
    return img.toTile();
}

// ---- the lookup ----

hxd::res::Loader& loaderOf(const FrameContext& ctx) {
    auto l = ctx.loader ? ctx.loader : hxd::Res::get_loader();
    if (!l) rt::throwNullAccess();
    return *l;
}

Ref<hxd::res::Image> loadImage(const FrameContext& ctx, const String& path) {
    return loaderOf(ctx).loadCache<hxd::res::Image>(path);
}

// Gives the name used to find table rows. Kinds without a case here give null, and find then skips
// the search by name.
String kindName(const Kind& k) {
    switch (k.tag) {
    case Kind::EMob:
    case Kind::ENpc:
    case Kind::EActive: return k.name;
    case Kind::EProjectile: return ent::ProjectileKind::nameOf(k.projectile.tag);
    case Kind::EFx: return rt::EnumLink<ent::FxKind>::info().ctor(int(k.fx)).name;
    case Kind::EMisc: return rt::EnumLink<ent::MiscKind>::info().ctor(int(k.misc)).name;
    default: return String();
    }
}

std::string keyOf(int style, Branch b, int kind, const char* name) {
    return std::to_string(style) + "/" + std::to_string(int(b)) + "/" + std::to_string(kind) + "/" +
           (name ? name : "");
}

struct Index {
    // These pointers lead into the table returned by entries(), so that table must not move or
    // grow once the index is built.
    std::unordered_map<std::string, std::vector<const Entry*>> byKey;
    std::vector<std::vector<FrameInfo>> lists;     // parsed, by entry position
    std::vector<FrameSettings> settings;           // parsed settings and aliases, by entry position
};

// Built on first use from the whole table, so a notation error in one row shows at the first
// lookup, whatever the entity. If building throws, C++ runs the initializer again on the next
// call.
const Index& index() {
    static const Index* ix = [] {
        auto* x = new Index();
        const auto& all = FrameCatalogue::entries();
        for (const Entry& e : all) {
            // Rows with the same key keep their table order; a row with a condition has to stand
            // before an unconditional one to be found.
            x->byKey[keyOf(e.style, e.branch, e.kind, e.name)].push_back(&e);
            // Pushed for rows without a list too, as settingsOf finds lists and settings by row
            // position.
            x->lists.push_back(e.frames ? FrameCatalogue::parseList(e.frames) : std::vector<FrameInfo>{});
            FrameSettings s;
            if (e.settings) FrameCatalogue::parseSettings(e.settings, s);
            if (e.aliases) FrameCatalogue::parseAliases(e.aliases, s);
            if (e.sheet) s.sheet = String(e.sheet);
            x->settings.push_back(std::move(s));
        }
        return x;
    }();
    return *ix;
}

const Entry* find(int style, Branch b, const Kind& kind, const FrameContext& ctx) {
    const auto& ix = index();
    String name = kindName(kind);
    std::string n = name.isNull() ? std::string() : name.utf8();
    // The kind's own name, then its row without a name test, then "any other name", then the
    // style's row for every other kind; the first row whose condition holds.
    struct Key {
        int kind;
        const char* name;
    } keys[] = {{kind.tag, name.isNull() ? nullptr : n.c_str()},
                {kind.tag, nullptr},
                {kind.tag, "*"},
                {FrameCatalogue::ANY_KIND, nullptr}};
    for (int step = 0; step < 4; step++) {
        if (step == 0 && !keys[0].name) continue;
        auto it = ix.byKey.find(keyOf(style, b, keys[step].kind, keys[step].name));
        if (it == ix.byKey.end()) continue;
        // When none of a key's rows has a condition that holds, the search goes on with the next
        // key.
        for (const Entry* e : it->second)
            if (FrameCatalogue::holds(e->cond, ctx)) return e;
    }
    return nullptr;
}

// The entry must be an element of entries() itself, not a copy, because its position comes from
// its address. The settings are returned by value, so that load can shift the pivot without
// changing the index.
FrameSettings settingsOf(const Entry& e) {
    const auto& ix = index();
    size_t i = size_t(&e - FrameCatalogue::entries().data());
    FrameSettings s = ix.settings[i];
    s.list = ix.lists[i];
    return s;
}

bool isAntik(const FrameContext& ctx) { return ctx.currentTime && *ctx.currentTime == 3; }

// ---- database rules ----

struct TileRecord {
    // Positions and sizes count cells, and size is a cell's side in pixels. Width and height stay
    // null when the row has none, which leaves the default to each rule.
    String file;
    int size = 0, x = 0, y = 0;
    std::optional<int> width, height;
};

TileRecord imageOf(const rt::Value& row) {
    if (row.isNull()) rt::throwNullAccess();
    rt::Value img = cdb::member(row, "image");
    if (img.isNull()) rt::throwNullAccess();
    TileRecord t;
    rt::Value f = cdb::member(img, "file");
    t.file = f.isNull() ? String() : f.toString();
    t.size = cdb::member(img, "size").toInt();
    t.x = cdb::member(img, "x").toInt();
    t.y = cdb::member(img, "y").toInt();
    rt::Value w = cdb::member(img, "width"), h = cdb::member(img, "height");
    if (!w.isNull()) t.width = w.toInt();
    if (!h.isNull()) t.height = h.toInt();
    return t;
}

rt::Value rowOf(const Ref<cdb::IndexId>& sheet, const String& name) {
    if (name.isNull() || !sheet) rt::throwNullAccess();
    rt::Value row = sheet->get_byId()->get(name);
    if (row.isNull()) rt::throwNullAccess();
    return row;
}

// Frames from the database image: 0 or absent sizes count 1, the pivot at the bottom centre of
// 16-pixel cells, the start at the tile position.
void fromTileRecord(const TileRecord& t, FrameSettings& s) {
    s.sheet = t.file;
    s.frameW = t.width.value_or(0) == 0 ? 1 : *t.width;
    s.frameH = t.height.value_or(0) == 0 ? 1 : *t.height;
    // A record 2 wide and 3 high at cell (4, 2) of size 16 gives frames of 2 x 3, the pivot (16,
    // 48) and the start (64, 32).
    s.pivotX = 8 * s.frameW;
    s.pivotY = 16 * s.frameH;
    s.startX = t.x * t.size;
    s.startY = t.y * t.size;
}

void monsterRule(const Kind& k, FrameSettings& s) {
    fromTileRecord(imageOf(rowOf(Data::monster, k.name)), s);
    s.list = FrameCatalogue::parseList("move");
}

// Tries three sources in turn: the database file for names starting with "Fx", then the object's
// own file, then the database tile. Frame size and pivot are set up front from the record for the
// first two; fromTileRecord sets them anew for the last.
void activeFirst(const Kind& k, const FrameContext& ctx, FrameSettings& s) {
    TileRecord t = imageOf(rowOf(Data::active, k.name));
    s.frameW = t.width.value_or(1);
    s.frameH = t.height.value_or(1);
    s.pivotX = 8 * s.frameW;
    s.pivotY = 16 * s.frameH;
    if (k.name.startsWith("Fx")) {
        s.sheet = t.file;
        s.list = FrameCatalogue::parseList("move");
        return;
    }
    String cand = String("present/objects/") + FrameCatalogue::lowerFirst(k.name) + String(".png");
    if (loaderOf(ctx).exists(cand)) {
        s.sheet = cand;
        bool chest = k.name == "Chest" || k.name == "FalseChest";
        // For a chest, "active" is one cell taller and its pivot one cell lower: height 1 and
        // pivot 16 become 2 and 32 with 16-pixel cells. The other Incr adds nothing.
        s.list = FrameCatalogue::parseList(chest ? "move; Incr(0, 1, 0, 1); active" : "move; Incr(0, 0, 0, 0); active");
        return;
    }
    fromTileRecord(t, s);
    s.list = FrameCatalogue::parseList("move; active");
}

void activeSecond(const Kind& k, const FrameContext& ctx, FrameSettings& s) {
    rt::Value row = rowOf(Data::active, k.name);
    TileRecord t = imageOf(row);
    s.list = FrameCatalogue::parseList("move; active");
    String cand = String("past/objects/") + FrameCatalogue::lowerFirst(k.name) + String(".png");
    // An own file that is also the record's file goes to fromTileRecord, which applies the tile's
    // position. A separate file keeps the default frame size, pivot and start.
    if (loaderOf(ctx).exists(cand) && !(cand == t.file)) {
        s.sheet = cand;
        return;
    }
    fromTileRecord(t, s);
}

void activePlatform(const Kind& k, const FrameContext& ctx, FrameSettings& s) {
    TileRecord t = imageOf(rowOf(Data::active, k.name));
    s.frameW = t.width.value_or(1);
    s.frameH = t.height.value_or(1);
    s.pivotX = 8 * s.frameW;
    s.pivotY = 16 * s.frameH;
    String path = String("past/objects/") + FrameCatalogue::lowerFirst(k.name) + String(".png");
    if (k.name.startsWith("Fx")) {
        s.sheet = t.file;
        s.list = FrameCatalogue::parseList("move");
        return;
    }
    if (loaderOf(ctx).exists(path)) {
        s.sheet = path;
        s.list = FrameCatalogue::parseList("move; Incr(0, 0, 0, 0); active");
        return;
    }
    fromTileRecord(t, s);
    s.list = FrameCatalogue::parseList("move; active");
}

// Loads a character's database sheet now, naming the character when the file is missing.
void checkNpcSheet(const FrameContext& ctx, const String& file, const String& name) {
    try {
        loadImage(ctx, file);
    } catch (const rt::Error& e) {
        if (!e.as<hxd::fs::NotFound>()) throw;
        rt::throwError(rt::Value(e.message() + String(" referenced by NPC ") + name));
    }
}

// A character's own sheet from its row's image: the frame size in cells, the pivot at the middle of
// the bottom edge, the first column; the rows follow its animation mode.
TileRecord npcSheet(const FrameContext& ctx, const rt::Value& row, const String& name, FrameSettings& s) {
    TileRecord t = imageOf(row);
    checkNpcSheet(ctx, t.file, name);
    s.sheet = t.file;
    int w = t.width.value_or(1), h = t.height.value_or(1), sz = t.size;
    s.frameW = w;
    s.frameH = h;
    // For a 1 x 2 frame of size 16 this gives (8, 32). The vertical start is left to the caller,
    // as it depends on the animation mode.
    s.pivotX = (w * sz) / 2;
    s.pivotY = h * sz;
    s.startX = t.x * sz;
    return t;
}

void append(FrameSettings& s, const char* list) {
    auto more = FrameCatalogue::parseList(list);
    s.list.insert(s.list.end(), more.begin(), more.end());
}

void npcFirst(const Kind& k, const FrameContext& ctx, FrameSettings& s) {
    const String& name = k.name;
    if (name.isNull()) rt::throwNullAccess();
    String cand = String("present/chars/") + FrameCatalogue::lowerFirst(name) + String(".png");
    bool hasCand = loaderOf(ctx).exists(cand);
    if (hasCand) loadImage(ctx, cand);
    rt::Value row = rowOf(Data::npc, name);
    rt::Value mode = cdb::member(row, "animMode");
    // Without a mode or an image the row cannot place frames: the character's own file is used
    // with frames of 1 x 2 cells, or extra/none.png when there is no such file.
    if (mode.isNull() || cdb::member(row, "image").isNull()) {
        if (hasCand) {
            s.sheet = cand;
            s.frameW = 1;
            s.frameH = 2;
            s.pivotX = 8;
            s.pivotY = 32;
            s.list = FrameCatalogue::parseList("move/9,4,6,1");
        } else {
            s.sheet = String("extra/none.png");
            s.list = FrameCatalogue::parseList("move");
        }
        return;
    }
    TileRecord t = npcSheet(ctx, row, name, s);
    int h = t.height.value_or(1), sz = t.size;
    int m = mode.toInt();
    switch (m) {
    case 0:
        s.list = FrameCatalogue::parseList("stand");
        s.startY = t.y * sz;
        break;
    case 1:
        if (name == "CWomen9" || name == "CWomen10") {
            s.frameW = 2;
            s.list = FrameCatalogue::parseList(
                "move/1; Single(stand, 1); move/9; Single(stand, 9); move/4; Single(stand, 4); move/6 [2 x 2] (1, 0); "
                "Single(stand, 6)");
        } else {
            s.list = FrameCatalogue::parseList(
                "move/1; Single(stand, 1); move/9; Single(stand, 9); move/4; Single(stand, 4); move/6; Single(stand, 6)");
        }
        // The rows begin one frame height above the record's tile: y = 4, height 2 and size 16
        // start at pixel 32.
        s.startY = (t.y - h) * sz;
        s.maxFrames = 4;
        break;
    case 2:
        s.list = FrameCatalogue::parseList("stand");
        s.startY = t.y * sz;
        s.maxFrames = 1;
        break;
    case 4:
        // Incr lasts for the rest of the list: "stand/4" and "stand/6" are a cell wider than the
        // first two, and "stand/6" also has its pivot a cell further right.
        s.list = FrameCatalogue::parseList("stand/1,9; Incr(1, 0, 0, 0); stand/4; Incr(0, 0, 1, 0); stand/6");
        s.startY = (t.y - h) * sz;
        break;
    case 6:
        s.list = FrameCatalogue::parseList("stand/1,9,4,6; move/1,9,4,6");
        s.startY = (t.y - h) * sz;
        s.maxFrames = 4;
        if (name == "Inventor") {
            append(s, "work; work2");
            // The limit belongs to the whole list, so raising it for the added entries also raises
            // it for the stand and move rows.
            s.maxFrames = 100;
        } else if (name == "Special1" || name == "Special2" || name == "Special3") {
            append(s, "pose [3 x 2] (1, 0)");
            s.maxFrames = 100;
        }
        break;
    default: rt::throwError(rt::Value(String("TODO : ") + mode.toString()));
    }
    if (name == "Chief") {
        append(s, "look; cry; cry_loop");
    } else if (name == "DemonP1") {
        s.pivotX -= 8;
        s.pivotY -= 16;
    } else if (name == "DemonP2" || name == "DemonP3") {
        // Flip mirrors the frames stored just before it, here those of direction 4, and reads no
        // row of the sheet.
        s.list = FrameCatalogue::parseList("stand/1,9,4; Flip(stand_right)");
    } else if (name == "DemonP4") {
        s.pivotX += 8;
    } else if (name == "DemonP5" || name == "DemonP6" || name == "DemonP7") {
        s.list = FrameCatalogue::parseList("stand/4; Flip(stand_right)");
        s.pivotX += 8;
        s.maxFrames = 100;
        if (name == "DemonP7") s.pivotY -= 16;
    }
}

void npcSecond(const Kind& k, const FrameContext& ctx, FrameSettings& s) {
    const String& name = k.name;
    if (name.isNull()) rt::throwNullAccess();
    // Stays in force for a mode without a case below, where npcFirst throws instead, and for a
    // character drawn from its own file.
    s.list = FrameCatalogue::parseList("move/1,9,4,6");
    String cand = String("past/chars/") + FrameCatalogue::lowerFirst(name) + String(".png");
    bool hasCand = loaderOf(ctx).exists(cand);
    if (hasCand) loadImage(ctx, cand);
    rt::Value row = rowOf(Data::npc, name);
    rt::Value mode = cdb::member(row, "animMode");
    if (mode.isNull() || cdb::member(row, "image").isNull()) {
        if (hasCand) {
            s.sheet = cand;
        } else {
            s.sheet = String("extra/none.png");
            s.list = FrameCatalogue::parseList("move");
        }
        return;
    }
    TileRecord t = npcSheet(ctx, row, name, s);
    int h = t.height.value_or(1), sz = t.size;
    s.startY = t.y * sz;
    switch (mode.toInt()) {
    case 0: s.list = FrameCatalogue::parseList("stand"); break;
    case 1:
        s.list = FrameCatalogue::parseList(
            "move/1; Single(stand, 1); move/9; Single(stand, 9); move/4; Single(stand, 4); move/6; Single(stand, 6)");
        s.maxFrames = 4;
        s.startY = (t.y - h) * sz;
        break;
    case 2:
        s.list = FrameCatalogue::parseList("stand");
        s.maxFrames = 1;
        break;
    case 3:
        s.maxFrames = 1;
        if (isAntik(ctx)) {
            s.list = FrameCatalogue::parseList("stand/9,1,6,4");
            // With one row per entry off, the four directions lie side by side: with one 16-pixel
            // frame each from x = 0, they start at 0, 16, 32 and 48. The other list has them on
            // four rows, from one cell above the tile.
            s.oneRow = false;
        } else {
            s.list = FrameCatalogue::parseList("stand/1,9,4,6");
            s.startY = (t.y - 1) * sz;
        }
        break;
    case 5: s.list = FrameCatalogue::parseList("stand; talk; special"); break;
    case 6:
        s.list = FrameCatalogue::parseList("stand/1,9,4,6; move/1,9,4,6");
        s.startY = (t.y - h) * sz;
        break;
    default: break;  // the walking list of the start
    }
    // The "_" entry moves the walk: it returns x to 0 and its height is passed over, 10 cells or
    // none. The entries after it are then cut from the rows that follow.
    if (name == "Antik01" || name == "Antik03" || name == "Antik05")
        append(s, "_ [1 x 10]; move/4 [2 x 2] (1, 0); Flip(move_right)");
    else if (name == "AntikGaagle")
        append(s, "_ [1 x 0]; move/1; move__; move/9,4; Flip(move_right); copy [1 x 2] (0, 1)");
    else if (name == "Passeur")
        append(s, "Flip(stand_right)");
}

// One entry of a frame list as the walk places it: for an F entry the first frame's rectangle,
// its drawing offset and how many frames the row gave; the key it is stored under.
struct Step {
    const FrameInfo* f;
    String key, dirName;
    bool hasDir;
    int x, y, w, h, dx, dy, count;
};

// The walk over a sheet of the given size: positions, frame sizes, pivots and row rules. `opaque`
// tells whether a frame's rectangle holds a drawn pixel (given the frames already taken on the
// row); `visit` gets every entry that is stored, in order. Incr entries change the state only.
template <class Opaque, class Visit>
void walk(const FrameSettings& s, int sheetW, int sheetH, Opaque opaque, Visit visit) {
    static const String underscore("_"), sep("_");
    const int cell = s.cell;
    // Working copies: what an Incr or "_" entry changes holds until the end of the list, while the
    // settings stay as they were.
    int x = s.startX, y = s.startY;
    int fw = s.frameW, fh = s.frameH, px = s.pivotX, py = s.pivotY, maxFrames = s.maxFrames;
    bool oneRow = s.oneRow;
    for (const FrameInfo& f : s.list) {
        Step st{&f, String(), String(), false, x, y, 0, 0, 0, 0, 0};
        if (f.kind == FrameInfo::Incr) {
            fw += f.a;
            fh += f.b;
            px += f.c * cell;
            py += f.d * cell;
            continue;
        }
        if (f.kind == FrameInfo::F) {
            st.w = f.w.value_or(fw) * cell;
            st.h = f.h.value_or(fh) * cell;
            if (f.name == underscore) {
                // Back to the left edge, with one row per entry and up to 100 frames, whatever the
                // settings say.
                x = 0;
                oneRow = true;
                maxFrames = 100;
            }
            st.x = x;
            st.y = y;
            // The offset is in cells and cut to whole pixels: pivot 8, cell 16 and offset 0.3 give
            // 8 + 4, so dx is -12.
            st.dx = -(px + rt::clampToInt(std::trunc(f.sx.value_or(0) * cell)));
            st.dy = -(py + rt::clampToInt(std::trunc(f.sy.value_or(0) * cell)));
            // A row ends at the right edge, at the frame limit or at the first blank frame. On a
            // sheet 100 wide, frames of 16 stop after 6 at the latest, as a seventh would reach
            // 112.
            while (x + st.w <= sheetW && st.count < maxFrames && opaque(x, y, st.w, st.h, st.count, f)) {
                st.count++;
                x += st.w;
            }
            // The row's height is used up even when it gave no frame, which keeps the following
            // entries on their own rows. With this off, the next entry goes on to the right of the
            // last frame.
            if (oneRow) {
                x = st.x;
                y += st.h;
            }
        }
        // With one row per entry, y has already moved on, so the test is on the bottom of this
        // row: with rows of 32 on a sheet 64 high the second ends at 64 and is kept, the third
        // ends at 96 and stops the walk.
        if (y > sheetH) break;  // the row lies below the sheet: this entry and the rest are dropped
        st.hasDir = (f.kind == FrameInfo::F || f.kind == FrameInfo::Single) && f.dir.has_value();
        if (st.hasDir) {
            int d = *f.dir;
            st.dirName = d >= 0 && d < int(hxd::Direction::VALUES.size()) ? hxd::Direction::VALUES[size_t(d)] : String();
        }
        // The direction is added for plain and Single entries; a Flip or Reverse carries its full
        // key as its name, as in "Flip(move_right)".
        st.key = st.hasDir ? f.name + sep + st.dirName : f.name;
        visit(st);
    }
}

const String& periodName(std::optional<int32_t> t) {
    static const String names[] = {String("past"), String("present"), String("futur"), String("antik")};
    static const String none;
    if (!t) return names[0];
    return *t >= 0 && *t < 4 ? names[*t] : none;
}

}  // namespace
}  // namespace frame_catalogue



// ---- public ----

const char* FrameCatalogue::condText(Cond c) {
    switch (c) {
    case Cond::Always: return "";
    case Cond::Antik: return "antik";
    case Cond::Servant: return "servant flag";
    case Cond::EraPresentOrAbove3: return "era Present or period above 3";
    case Cond::EraPastOrAbove3: return "era Past or period above 3";
    case Cond::EraPresent: return "era Present";
    case Cond::EraFutur: return "era Futur";
    case Cond::PastPeriod: return "period 0";
    case Cond::PhantomLevel: return "level GhostForest, DemonCamp or DemonCamp2";
    case Cond::MountainPass: return "level MountainPass";
    case Cond::DemoniaMagi: return "current level DemoniaMagi";
    }
    return "";
}

// Unset values make the tests that read them directly fail: without a period neither Antik nor
// PastPeriod holds, and without hero flags Servant does not.
bool FrameCatalogue::holds(Cond c, const FrameContext& ctx) {
    auto era = ent::eraOf(ctx.currentTime);
    bool above3 = ctx.currentTime && *ctx.currentTime > 3;
    switch (c) {
    case Cond::Always: return true;
    case Cond::Antik: return frame_catalogue::isAntik(ctx);
    case Cond::Servant: return ctx.heroFlags && (*ctx.heroFlags & 2) != 0;
    case Cond::EraPresentOrAbove3: return era == ent::RestrictTime::Present || above3;
    case Cond::EraPastOrAbove3: return era == ent::RestrictTime::Past;  // a period above 3 counts Past already
    case Cond::EraPresent: return era == ent::RestrictTime::Present;
    case Cond::EraFutur: return era == ent::RestrictTime::Futur;
    case Cond::PastPeriod: return ctx.currentTime && *ctx.currentTime == 0;
    case Cond::PhantomLevel:
        return ctx.levelId == "GhostForest" || ctx.levelId == "DemonCamp" || ctx.levelId == "DemonCamp2";
    case Cond::MountainPass: return ctx.levelId == "MountainPass";
    case Cond::DemoniaMagi: return ctx.currentLevel == "DemoniaMagi";
    }
    return false;
}

// Keeps the written order, on which Single, Reverse and Flip depend: they take their frames from
// an entry before them. Empty items, as after a closing semicolon, are skipped.
std::vector<FrameInfo> FrameCatalogue::parseList(std::string_view text) {
    std::vector<FrameInfo> out;
    for (auto item : frame_catalogue::splitOn(text, ';')) {
        if (item.empty()) continue;
        frame_catalogue::parseItem(item, text, out);
    }
    return out;
}

// Changes just the settings named in the text; the rest keep the values that s came with. An item
// "-" stands for no setting.
void FrameCatalogue::parseSettings(std::string_view text, FrameSettings& s) {
    for (auto item : frame_catalogue::splitOn(text, ';')) {
        if (item.empty() || item == "-") continue;
        frame_catalogue::Reader r{item, 0, text};
        std::string w = r.word();
        if (w == "cell") {
            s.cell = r.integer();
        } else if (w == "frame") {
            s.frameW = r.integer();
            // The x is read as a word, so a blank must follow it: "frame 2 x 3" works, while
            // "frame 2x3" fails because the word is "x3".
            if (r.word() != "x") r.fail("expected 'x'");
            s.frameH = r.integer();
        } else if (w == "pivot" || w == "start") {
            int a = r.integer();
            r.expect(',');
            int b = r.integer();
            (w == "pivot" ? s.pivotX : s.startX) = a;
            (w == "pivot" ? s.pivotY : s.startY) = b;
        } else if (w == "one") {
            if (r.word() != "row" || r.word() != "per" || r.word() != "entry" || r.word() != "off") r.fail("setting");
            s.oneRow = false;
        } else if (w == "whole") {
            if (r.word() != "image") r.fail("setting");
            std::pair<int, int> off{0, 0};
            if (r.eat('(')) {
                off.first = r.integer();
                r.expect(',');
                off.second = r.integer();
                r.expect(')');
            }
            s.whole = off;
        } else {
            r.fail("unknown setting");
        }
        if (!r.end()) r.fail("text after a setting");
    }
}

// An item "alias -> name" makes the cut store the frames of that name under the alias too. Several
// aliases may point to one name.
void FrameCatalogue::parseAliases(std::string_view text, FrameSettings& s) {
    for (auto item : frame_catalogue::splitOn(text, ';')) {
        if (item.empty()) continue;
        size_t arrow = item.find("->");
        if (arrow == std::string_view::npos) frame_catalogue::Reader{item, 0, text}.fail("expected '->'");
        auto trim = [](std::string_view v) {
            while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
            while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
            return rt::String(std::string(v));
        };
        s.aliases.emplace_back(trim(item.substr(0, arrow)), trim(item.substr(arrow + 2)));
    }
}

// Tests pixel by pixel with the same rule as the mask: a pixel counts once its alpha is not 0. The
// rectangle is not clipped to the bitmap, and one without width or height is free.
bool FrameCatalogue::isFree(const hxd::BitmapData& bmp, int x, int y, int width, int height) {
    if (width < 0) width = 0;
    for (int j = y; j < y + height; j++)
        for (int i = x; i < x + width; i++)
            if (uint32_t(bmp.getPixel(i, j)) >> 24) return false;
    return true;
}

// Masks are made anew when next needed. References to the cached masks end here, so it must not
// run during a cut.
void FrameCatalogue::clearSheetCache() { frame_catalogue::masks().clear(); }

// Makes file names from database names: "FalseChest" gives "falseChest". An empty name is returned
// as it is, a null one is an error.
rt::String FrameCatalogue::lowerFirst(const rt::String& s) {
    if (s.isNull()) rt::throwNullAccess();
    if (s.empty()) return s;
    return s.substr(0, 1).toLowerCase() + s.substr(1);
}

rt::String FrameCatalogue::missingFrames(const ent::EntityKind& kind, int style, const FrameContext& ctx) {
    rt::String styleName =
        style >= 0 && style < int(LevelEntryKind::NAMES.size()) ? LevelEntryKind::NAMES[size_t(style)] : rt::String();
    return kind.toString() + rt::String(" in ") + styleName + rt::String(".") + frame_catalogue::periodName(ctx.currentTime) +
           rt::String(" is missing frames");
}

// Each pass of the loop settles kind, style and branch, looks up a table row and obeys its rule. A
// Restyle rule starts another pass with a new style; the other rules fill the settings and return,
// or throw. Sprites and drops return before the table is used. When done is set, the frames are
// final and need no cutting.
FrameCatalogue::Choice FrameCatalogue::choose(const ent::EntityKind& kind0, int style, const FrameContext& ctx) {
    using K = ent::EntityKind;
    Choice c;
    K kind = kind0;
    bool heroAsNpcDone = false;  // the main hero test runs once
    std::vector<int> tried;
    for (;;) {
        // The hero is looked up as the character that mainHero names. The flag stops the two swaps
        // from undoing each other: a mainHero of "Hero" goes to the character, straight back to
        // the hero, and stays there.
        if (kind.tag == K::EHero && !heroAsNpcDone && !ctx.mainHero.isNull()) {
            heroAsNpcDone = true;
            kind = K::npc(ctx.mainHero);
        }
        if (kind.tag == K::ENpc && kind.name == "Hero") {
            heroAsNpcDone = true;
            kind = K::hero();
        }
        // Applied on each pass, so a Restyle row cannot move these mobs: after Restyle0, PTroll is
        // back at style 1, which is in tried by then and leads to the special case below.
        if (kind.tag == K::EMob) {
            const auto& n = kind.name;
            if (n == "BPirateBig" || n == "BPirateBlack" || n == "BPirateBoss" || n == "BPirateGirl" ||
                n == "BPirateLee" || n == "BPirateRed")
                style = 4;
            else if (n == "PTroll")
                style = 1;
        }
        c.adjustable = !(kind.tag == K::EMob && kind.name == "PBoard");
        if (kind.tag == K::ESprite) {
            auto t = std::make_shared<std::vector<rt::Ref<h2d::Tile>>>();
            if (auto arr = kind.object.cast<rt::Array>())
                for (int i = 0; i < arr->length(); i++) t->push_back(arr->get(i).as<h2d::Tile>());
            c.frames.set(rt::String("move"), FrameAnim{rt::String("move"), t});
            c.done = true;
            return c;
        }
        if (kind.tag == K::EDrop) {
            // An unset period becomes -1 and so falls, like 2 and 3, to the last picture of each
            // choice.
            int period = ctx.currentTime.value_or(-1);
            FrameSettings& s = c.settings;
            s.list = parseList("move");
            switch (kind.drop.tag) {
            case ent::DropKind::Life:
                s.sheet = rt::String(period == 0 ? "past/fx/heart.png"
                                     : period == 1 ? "present/objects/heart.png"
                                                   : "past/fx/heartAntik.png");
                s.pivotY = 14;
                break;
            case ent::DropKind::Gold:
                s.sheet = rt::String(period == 0 ? "past/fx/gold.png"
                                     : period == 1 ? "present/objects/gold.png"
                                                   : "past/fx/goldAntik.png");
                s.pivotY = 13;
                break;
            case ent::DropKind::XP:
                s.sheet = rt::String("present/objects/expDrop.png");
                s.pivotY = 12;
                break;
            case ent::DropKind::ShootUp:
                // Nothing is drawn for it: an empty set of animations.
                s.list.clear();
                c.done = true;
                break;
            }
            return c;
        }
        if (style < 0 || style > 4) rt::throwError(rt::Value(missingFrames(kind, style, ctx)));
        // Styles 2 to 4 have one set of rows; 0 and 1 have one for the past era and one for the
        // others.
        Branch branch = style > 1 ? Branch::None
                        : ent::eraOf(ctx.currentTime) == ent::RestrictTime::Past ? Branch::Second
                                                                                 : Branch::First;
        const Entry* e = nullptr;
        if (std::find(tried.begin(), tried.end(), style) != tried.end()) {
            // Both of these go round between two styles without end as the tables stand: each takes
            // the other era's platform entry. Any other return to a tried style has no frames.
            if (kind.tag == K::EMob && kind.name == "PTroll" && branch == Branch::First)
                e = frame_catalogue::find(1, Branch::Second, kind, ctx);
            else if (kind.tag == K::ENpc && kind.name == "Cherry" && branch == Branch::Second)
                e = frame_catalogue::find(1, Branch::First, kind, ctx);
            if (!e) rt::throwError(rt::Value(missingFrames(kind, style, ctx)));
        } else {
            tried.push_back(style);
            e = frame_catalogue::find(style, branch, kind, ctx);
            if (!e) rt::throwError(rt::Value(missingFrames(kind, style, ctx)));
        }
        c.trail.push_back(e);
        switch (e->rule) {
        // The continue belongs to the for loop, so the next pass starts with the new style; a
        // break merely leaves the switch and reaches the return.
        case Rule::Restyle0: style = 0; continue;
        case Rule::Restyle1: style = 1; continue;
        case Rule::Todo: rt::throwError(rt::Value(rt::String("TODO ") + kind.name));
        case Rule::Table: c.settings = frame_catalogue::settingsOf(*e); break;
        case Rule::MonsterRow: frame_catalogue::monsterRule(kind, c.settings); break;
        case Rule::ActiveFirst: frame_catalogue::activeFirst(kind, ctx, c.settings); break;
        case Rule::ActiveSecond: frame_catalogue::activeSecond(kind, ctx, c.settings); break;
        case Rule::ActivePlatform: frame_catalogue::activePlatform(kind, ctx, c.settings); break;
        case Rule::NpcFirst: frame_catalogue::npcFirst(kind, ctx, c.settings); break;
        case Rule::NpcSecond: frame_catalogue::npcSecond(kind, ctx, c.settings); break;
        }
        c.whole = bool(c.settings.whole);
        return c;
    }
}

FrameSet FrameCatalogue::load(const ent::EntityKind& kind, int style, const FrameContext& ctx) {
    Choice c = choose(kind, style, ctx);
    if (c.done) return std::move(c.frames);
    // A pivot of 32 becomes 29, which lowers the frames by 3 pixels. A whole image is left out, as
    // its offset does not come from the pivot.
    if (!c.whole && c.adjustable && ctx.levelId == "CapitalRunner") c.settings.pivotY -= 3;
    return cut(c.settings, ctx);
}

FrameSet FrameCatalogue::cut(const FrameSettings& s, const FrameContext& ctx) {
    using Frames = std::vector<rt::Ref<h2d::Tile>>;
    FrameSet out;
    if (s.sheet.isNull()) return out;
    auto img = frame_catalogue::loadImage(ctx, s.sheet);
    const frame_catalogue::SheetMask* known = nullptr;
    auto sheet = s.whole ? img->toTile() : frame_catalogue::tileAndMask(*img, known);
    if (s.whole) {
        auto t = sheet->clone();
        t->dx = s.whole->first;
        t->dy = s.whole->second;
        out.set(rt::String("move"), FrameAnim{rt::String("move"), std::make_shared<Frames>(Frames{t})});
        return out;
    }
    const frame_catalogue::SheetMask& mask = known ? *known : frame_catalogue::maskOf(*img);
    // The latest frames other than a Single's, null until an entry has stored some; Single,
    // Reverse and Flip take theirs from here.
    std::shared_ptr<Frames> last;
    int cut = 0;  // entries that gave frames
    static const rt::String sep("_"), stand("stand"), standKey("stand_"), move("move");
    frame_catalogue::walk(
        s, sheet->width, sheet->height, [&](int x, int y, int w, int h, int, const FrameInfo&) { return mask.opaqueIn(x, y, w, h); },
        [&](const frame_catalogue::Step& st) {
            const FrameInfo& f = *st.f;
            std::shared_ptr<Frames> frames;
            switch (f.kind) {
            case FrameInfo::F:
                frames = std::make_shared<Frames>();
                for (int i = 0; i < st.count; i++) frames->push_back(sheet->sub(st.x + i * st.w, st.y, st.w, st.h, st.dx, st.dy));
                break;
            case FrameInfo::Single: {
                int i = f.index.value_or(0);
                rt::Ref<h2d::Tile> t;
                // With an index out of range, or no entry before, the tile stays null and the
                // animation still has one element.
                if (last && i >= 0 && i < int(last->size())) t = (*last)[size_t(i)];
                frames = std::make_shared<Frames>(Frames{t});
                break;
            }
            case FrameInfo::Reverse:
                frames = std::make_shared<Frames>();
                if (last) frames->assign(last->rbegin(), last->rend());
                break;
            case FrameInfo::Flip:
                frames = std::make_shared<Frames>();
                if (last)
                    for (auto& t : *last) {
                        // flipX changes the tile itself, and the entry before still holds it, so a
                        // clone is mirrored. A null tile stays null.
                        auto c = t ? t->clone() : rt::Ref<h2d::Tile>();
                        if (c) c->flipX();
                        frames->push_back(c);
                    }
                break;
            case FrameInfo::Incr: return;
            }
            out.set(st.key, FrameAnim{f.name, frames});
            // A directed "move" also supplies a standing picture from its first frame, unless that
            // key is there already. A move without frames gives a null tile.
            if (st.hasDir && f.name == move) {
                rt::String sk = standKey + st.dirName;
                if (!out.has(sk)) {
                    rt::Ref<h2d::Tile> first = frames->empty() ? rt::Ref<h2d::Tile>() : frames->front();
                    out.set(sk, FrameAnim{stand, std::make_shared<Frames>(Frames{first})});
                }
            }
            // The alias shares the frame vector rather than copying it. Targets are compared
            // without the direction, so one alias covers the directions of a name.
            for (auto& [alias, target] : s.aliases)
                if (target == f.name) out.set(st.hasDir ? alias + sep + st.dirName : alias, FrameAnim{alias, frames});
            // Passing over Single lets "move/4; Single(stand, 4); Flip(move_right)" mirror the
            // whole move row, not the one standing frame.
            if (f.kind != FrameInfo::Single) last = frames;
            if (f.kind == FrameInfo::F && st.count > 0) cut++;
        });
    // A sheet that gives none of its list's frames (smaller than a frame, or blank) draws its
    // entity as nothing: said once a sheet.
    static std::set<std::string> told;
    auto first = std::find_if(s.list.begin(), s.list.end(), [](const FrameInfo& f) { return f.kind == FrameInfo::F; });
    // Lists without a plain entry give no warning. The insertion stands last in the test, so a
    // sheet is noted only when it is about to be reported.
    if (first != s.list.end() && cut == 0 && told.insert(s.sheet.utf8()).second) {
        int firstW = first->w.value_or(s.frameW) * s.cell, firstH = first->h.value_or(s.frameH) * s.cell;
        rt::log::warning("Sheet " + s.sheet.utf8() + " (" + std::to_string(sheet->width) + " x " + std::to_string(sheet->height) +
                         ") holds no frame of its list, whose first is " + std::to_string(firstW) + " x " +
                         std::to_string(firstH));
    }
    return out;
}

std::vector<FrameCatalogue::Plan> FrameCatalogue::plan(const FrameSettings& s, int sheetWidth, int framesPerRow) {
    return plan(s, sheetWidth, [framesPerRow](int) { return framesPerRow; });
}

// Lays out the list as the cut would, but with the caller's frame counts in place of the opacity
// test. The sheet width and the settings' frame limit still end a row, while the height is set so
// large that rows are not dropped for it.
std::vector<FrameCatalogue::Plan> FrameCatalogue::plan(const FrameSettings& s, int sheetWidth,
                                                       const std::function<int(int)>& framesOf) {
    std::vector<Plan> out;
    if (s.sheet.isNull() || s.whole) return out;
    // The callback gets the entry's position in the list, worked out from its address, which works
    // because the walk goes through that list by reference. "move/9,4" takes two positions.
    frame_catalogue::walk(
        s, sheetWidth, std::numeric_limits<int>::max() / 2,
        [&](int, int, int, int, int taken, const FrameInfo& f) { return taken < framesOf(int(&f - s.list.data())); },
        [&](const frame_catalogue::Step& st) {
            // Only plain entries have a rectangle. The offsets are negated back, so the plan holds
            // the pivot, with the entry's own offset added.
            if (st.f->kind == FrameInfo::F) out.push_back(Plan{st.key, st.x, st.y, st.w, st.h, st.count, -st.dx, -st.dy});
        });
    return out;
}
