// The frame catalogue: its notation, the walk over generated sheets, the redirections, the
// database rules with their layouts and error texts, the loop guards, and every row of the table.
#include <gtest/gtest.h>

#include "failure.h"
#include "frame_sheets.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "h2d/Tile.h"
#include "hxd/BitmapData.h"
#include "rt/Array.h"
#include "rt/Class.h"

namespace frame_catalogue_test {

using framesheets::DataScope;
using framesheets::Fixture;
using framesheets::Sheet;
using test::failure;
using K = ent::EntityKind;

namespace {

// "n frames, first x,y w x h at dx,dy" for one key, or "absent".
std::string show(const FrameSet& set, const char* key) {
    const FrameAnim* a = set.find(rt::String(key));
    if (!a) return "absent";
    std::ostringstream o;
    o << a->t->size();
    if (!a->t->empty()) {
        const auto& t = a->t->front();
        if (!t)
            o << " empty";
        else
            o << " " << t->x << "," << t->y << " " << t->width << "x" << t->height << " at " << t->dx << "," << t->dy;
    }
    return o.str();
}

std::string keys(const FrameSet& set) {
    std::string s;
    for (const auto& [k, v] : set) s += (s.empty() ? "" : " ") + k.utf8();
    return s;
}

FrameSettings settings(const char* sheet, const char* list, const char* extra = nullptr) {
    FrameSettings s;
    s.sheet = rt::String(sheet);
    s.list = FrameCatalogue::parseList(list);
    if (extra) FrameCatalogue::parseSettings(extra, s);
    return s;
}

std::string lastRow(const FrameCatalogue::Choice& c) {
    if (c.trail.empty()) return "none";
    auto* e = c.trail.back();
    return std::to_string(e->style) + "/" + std::to_string(int(e->branch)) + "/" +
           (e->name ? e->name : "-") + "/" + (e->sheet ? e->sheet : "-");
}

}  // namespace

TEST(FrameNotation, ExpandsEntries) {
    struct Row {
        const char* text;
        const char* expect;  // kind name dir w h sx sy index, one entry per line
    };
    auto dump = [](const std::vector<FrameInfo>& l) {
        std::ostringstream o;
        for (auto& f : l) {
            o << "FSIRX"[f.kind] << " " << f.name.utf8() << " " << (f.dir ? std::to_string(*f.dir) : "-") << " "
              << (f.w ? std::to_string(*f.w) : "-") << "x" << (f.h ? std::to_string(*f.h) : "-") << " "
              << (f.sx ? *f.sx : -99) << "," << (f.sy ? *f.sy : -99) << " " << (f.index ? std::to_string(*f.index) : "-");
            if (f.kind == FrameInfo::Incr) o << " " << f.a << f.b << f.c << f.d;
            o << ";";
        }
        return o.str();
    };
    Row rows[] = {
        {"stand/1,9", "F stand 1 -x- -99,-99 -;F stand 9 -x- -99,-99 -;"},
        {"attack/4,6 [3 x 2] (1, 0.625)", "F attack 4 3x2 1,0.625 -;F attack 6 3x2 1,0.625 -;"},
        {"hurt/4 [2 x -]", "F hurt 4 2x- -99,-99 -;"},
        {"move [1 x 1] (0, -0.125)", "F move - 1x1 0,-0.125 -;"},
        {"Single(sleep); Single(stand, 9); Single(stand, 6, 1)",
         "S sleep - -x- -99,-99 -;S stand 9 -x- -99,-99 -;S stand 6 -x- -99,-99 1;"},
        {"Reverse(end_crounch); Flip(kneel_left)", "R end_crounch - -x- -99,-99 -;X kneel_left - -x- -99,-99 -;"},
        {"Incr(0, 1, 0, 1)", "I  - -x- -99,-99 - 0101;"},
        {"_/9; ?; move__; _ [1 x 10]", "F _ 9 -x- -99,-99 -;F ? - -x- -99,-99 -;F move__ - -x- -99,-99 -;F _ - 1x10 -99,-99 -;"},
    };
    for (auto& r : rows) EXPECT_EQ(dump(FrameCatalogue::parseList(r.text)), r.expect) << r.text;
    EXPECT_NE(failure([] { FrameCatalogue::parseList("move [3 2]"); }), "(no failure)");
    EXPECT_NE(failure([] { FrameCatalogue::parseList("Single(a, 1, 2, 3)"); }), "(no failure)");

    FrameSettings s;
    FrameCatalogue::parseSettings("cell 12; frame 3 x 5; pivot 18, -60; start 0, 96; one row per entry off", s);
    EXPECT_EQ(std::make_tuple(s.cell, s.frameW, s.frameH, s.pivotX, s.pivotY, s.startX, s.startY, s.oneRow),
              std::make_tuple(12, 3, 5, 18, -60, 0, 96, false));
    FrameCatalogue::parseSettings("whole image (-16, -8)", s);
    EXPECT_EQ(*s.whole, std::make_pair(-16, -8));
    FrameCatalogue::parseAliases("walk -> move; run -> move", s);
    ASSERT_EQ(s.aliases.size(), 2u);
    EXPECT_EQ(s.aliases[1].first.utf8() + ">" + s.aliases[1].second.utf8(), "run>move");
}

// Every row's list, settings and aliases are in the notation.
TEST(FrameCatalogueTable, EveryRowParses) {
    for (const auto& e : FrameCatalogue::entries()) {
        FrameSettings s;
        EXPECT_EQ(failure([&] {
                      if (e.frames) FrameCatalogue::parseList(e.frames);
                      if (e.settings) FrameCatalogue::parseSettings(e.settings, s);
                      if (e.aliases) FrameCatalogue::parseAliases(e.aliases, s);
                  }),
                  "(no failure)")
            << (e.name ? e.name : "-");
        if (e.rule == FrameCatalogue::Rule::Table) {
            EXPECT_TRUE(e.sheet) << (e.name ? e.name : "-");
        }
    }
}

TEST(FrameWalk, StopsAtTheBottomEdgeWidthAndEmptyCells) {
    Fixture f;
    Sheet eight(64, 128), four(64, 64);
    for (int r = 0; r < 8; r++) eight.row(r * 16, 2, 16, 16);
    for (int r = 0; r < 4; r++) four.row(r * 16, 2, 16, 16);
    f.add("eight.png", eight);
    f.add("four.png", four);
    const char* list = "stand/1,9,4,6; move/1,9,4,6";
    auto full = FrameCatalogue::cut(settings("eight.png", list), f.ctx);
    EXPECT_EQ(keys(full), "stand_up stand_down stand_left stand_right move_up move_down move_left move_right");
    EXPECT_EQ(show(full, "move_right"), "2 0,112 16x16 at -8,-16");
    // Only the stand rows: the first move row lies below the sheet, so the walk ends there.
    auto half = FrameCatalogue::cut(settings("four.png", list), f.ctx);
    EXPECT_EQ(keys(half), "stand_up stand_down stand_left stand_right");

    // Three drawn cells then transparent ones; a row whose first cell is empty; a row that runs
    // to the sheet's width; the frame limit.
    Sheet tail(80, 64);
    tail.row(0, 3, 16, 16).fill(20, 20, 1, 1).row(32, 5, 16, 16).row(48, 5, 16, 16);
    tail.fill(0, 16, 80, 0);
    f.add("tail.png", tail);
    auto t = FrameCatalogue::cut(settings("tail.png", "a; b; c; d", "start 0, 0"), f.ctx);
    EXPECT_EQ(show(t, "a"), "3 0,0 16x16 at -8,-16");
    EXPECT_EQ(show(t, "b"), "0");
    EXPECT_EQ(show(t, "c"), "5 0,32 16x16 at -8,-16");
    FrameSettings limited = settings("tail.png", "a; b; c", nullptr);
    limited.maxFrames = 2;
    EXPECT_EQ(show(FrameCatalogue::cut(limited, f.ctx), "c"), "2 0,32 16x16 at -8,-16");
}

// A sheet that gives none of its list's frames (a 1 x 1 picture for the hero's sheet draws him as
// nothing) is said once, naming the sheet, its size and the first frame's; one that gives some
// says nothing.
TEST(FrameWalk, ASheetWithoutItsFramesIsSaidOnce) {
    Fixture f;
    Sheet dot(1, 1), four(64, 64);
    dot.fill(0, 0, 1, 1);
    for (int r = 0; r < 4; r++) four.row(r * 16, 2, 16, 16);
    f.add("dot.png", dot);
    f.add("four.png", four);
    const char* list = "stand/1,9,4,6; move/1,9,4,6";
    testing::internal::CaptureStderr();
    auto none = FrameCatalogue::cut(settings("dot.png", list), f.ctx);
    FrameCatalogue::cut(settings("dot.png", list), f.ctx);
    FrameCatalogue::cut(settings("four.png", list), f.ctx);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Sheet dot.png (1 x 1) holds no frame of its list, whose first is 16 x 16\n");
    EXPECT_EQ(keys(none), "");
}

TEST(FrameWalk, SizesOffsetsAndRowRules) {
    Fixture f;
    Sheet s(160, 160);
    s.fill(0, 0, 160, 160);  // every cell drawn
    f.add("full.png", s);
    struct Row {
        const char* list;
        const char* extra;
        const char* key;
        const char* expect;
    } rows[] = {
        // A 3 x 3 frame shifted by one cell each way: 48 x 48 drawn from (-24, -32).
        {"attack/6 [3 x 3] (1, 1)", nullptr, "attack_right", "3 0,0 48x48 at -24,-32"},
        // Incr makes this and later entries one cell taller with the pivot one cell lower.
        {"a; Incr(0, 1, 0, 1); b; c", nullptr, "b", "10 0,16 16x32 at -8,-32"},
        {"a; Incr(0, 1, 0, 1); b; c", nullptr, "c", "10 0,48 16x32 at -8,-32"},
        // Fractions of a cell are truncated to pixels; cells of 8 pixels.
        {"w [3 x 3] (1, 0.625)", "cell 8; pivot 4, 16", "w", "6 0,0 24x24 at -12,-21"},
        {"m [1 x 1] (0, -0.125)", nullptr, "m", "10 0,0 16x16 at -8,-14"},
        // One row per entry off: the second entry goes on after the first on the same row.
        {"a [2 x 1]; b", "one row per entry off", "b", "0"},
        // "_" reads from column 0 one row lower, and later animations keep at most 100 frames.
        {"a; _; b", "start 32, 0", "_", "10 0,16 16x16 at -8,-16"},
        {"a; _; b", "start 32, 0", "b", "10 0,32 16x16 at -8,-16"},
        {"a; _; b", "start 32, 0", "a", "8 32,0 16x16 at -8,-16"},
        // A direction without a name.
        {"odd/3", nullptr, "odd_null", "10 0,0 16x16 at -8,-16"},
        // Single: an index past the end is one empty frame.
        {"a; Single(b, 9, 40)", nullptr, "b_down", "1 empty"},
        {"a; Single(b, 9, 2)", nullptr, "b_down", "1 32,0 16x16 at -8,-16"},
    };
    for (auto& r : rows) {
        auto set = FrameCatalogue::cut(settings("full.png", r.list, r.extra), f.ctx);
        EXPECT_EQ(show(set, r.key), r.expect) << r.list << " / " << r.key;
    }
    // Flip mirrors each frame about the pivot: dx becomes -dx - width; Reverse reverses.
    auto set = FrameCatalogue::cut(settings("full.png", "kneel [2 x 2] (1, 0); Flip(kneel_left); Reverse(back)"), f.ctx);
    const auto& a = *set.find("kneel")->t;
    const auto& b = *set.find("kneel_left")->t;
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(b[0]->dx, -a[0]->dx - a[0]->width);
    EXPECT_EQ(b[0]->dy, a[0]->dy);
    EXPECT_EQ(b[0]->u, a[0]->u2);
    EXPECT_EQ(a[0]->dx, -24);
    EXPECT_EQ(set.find("back")->t->front().get(), b.back().get());  // reverses the mirrored copy, the animation just made
}

TEST(FrameWalk, DerivedStandAndAliases) {
    Fixture f;
    Sheet s(64, 64);
    s.fill(0, 0, 64, 64);
    f.add("s.png", s);
    FrameSettings st = settings("s.png", "move/9; stand/9; move/4");
    st.aliases = {{"walk", "move"}, {"run", "move"}};
    auto set = FrameCatalogue::cut(st, f.ctx);
    EXPECT_EQ(keys(set), "move_down stand_down walk_down run_down move_left stand_left walk_left run_left");
    // stand/9 replaced the first frame of move/9; stand_left is the first frame of move_left.
    EXPECT_EQ(show(set, "stand_down"), "4 0,16 16x16 at -8,-16");
    EXPECT_EQ(show(set, "stand_left"), "1 0,32 16x16 at -8,-16");
    EXPECT_EQ(set.find("walk_left")->t.get(), set.find("move_left")->t.get());  // one shared list
    EXPECT_EQ(set.find("run_left")->name.utf8(), "run");
}

TEST(FrameWalk, TransparencyTestReadsThePixels) {
    auto bmp = rt::create<hxd::BitmapData>(8, 8);
    bmp->setPixel(5, 6, int32_t(0x01000000));
    bmp->setPixel(2, 2, 0x00ffffff);  // colour without alpha
    EXPECT_TRUE(FrameCatalogue::isFree(*bmp, 0, 0, 5, 8));
    EXPECT_FALSE(FrameCatalogue::isFree(*bmp, 5, 6, 1, 1));
    EXPECT_TRUE(FrameCatalogue::isFree(*bmp, 5, 6, -3, 1));
    EXPECT_TRUE(FrameCatalogue::isFree(*bmp, 20, 20, 4, 4));
}

TEST(FrameCatalogueLookup, RedirectionsAndDrops) {
    Fixture f;
    // Hero with a main hero: the character's row; the character "Hero": the hero's row.
    f.ctx.currentTime = 0;
    f.ctx.mainHero = "Deza";
    EXPECT_EQ(lastRow(FrameCatalogue::choose(K::hero(), 0, f.ctx)), "0/2/Deza/past/chars/deza.png");
    f.ctx.heroFlags = 2;
    EXPECT_EQ(lastRow(FrameCatalogue::choose(K::hero(), 0, f.ctx)), "0/2/Deza/past/chars/dezaServ.png");
    EXPECT_EQ(lastRow(FrameCatalogue::choose(K::npc("Hero"), 0, f.ctx)), "0/2/-/past/chars/hero.png");
    f.ctx.mainHero = rt::String();
    f.ctx.currentTime = 3;
    EXPECT_EQ(lastRow(FrameCatalogue::choose(K::hero(), 0, f.ctx)), "0/2/-/past/chars/hero antiquite.png");
    // Pirates take the brawler's rows from any style; the world map's hero is top-down in the past.
    EXPECT_EQ(lastRow(FrameCatalogue::choose(K::mob("BPirateRed"), 0, f.ctx)), "4/0/BPirateRed/present/chars/dd_pirate02.png");
    EXPECT_EQ(lastRow(FrameCatalogue::choose(K::hero(), 2, f.ctx)), "0/2/-/past/chars/hero antiquite.png");
    f.ctx.currentTime = 7;  // above 3: the world map's own hero, the past branch elsewhere
    EXPECT_EQ(lastRow(FrameCatalogue::choose(K::hero(), 2, f.ctx)), "2/0/-/present/chars/heroMap.png");
    EXPECT_EQ(lastRow(FrameCatalogue::choose(K::active("Glitch"), 2, f.ctx)), "2/0/Glitch/past/objects/glitch worldmap.png");
    // Platform rows that are missing fall back on the top-down style.
    f.ctx.currentTime = 1;
    EXPECT_EQ(lastRow(FrameCatalogue::choose(K::of(ent::MiscKind::IBomb), 1, f.ctx)), "0/1/IBomb/present/objects/bomb.png");
    EXPECT_EQ(lastRow(FrameCatalogue::choose(K::of(ent::FxKind::FxSwordRunner), 1, f.ctx)),
              "1/1/FxSwordRunner/platform/present/fx/swordRunner.png");

    // ESprite: its own tiles as "move".
    auto tiles = rt::create<rt::Array>();
    auto tile = rt::create<h2d::Tile>(nullptr, 1, 2, 3, 4);
    tiles->push(rt::Value(tile));
    auto sprite = FrameCatalogue::load(K::withObject(K::ESprite, tiles), 0, f.ctx);
    EXPECT_EQ(keys(sprite), "move");
    EXPECT_EQ(sprite.find("move")->t->front().get(), tile.get());

    // Drops: the sheet follows the period number, not the era.
    struct Row {
        ent::DropKind::Tag tag;
        std::optional<int> period;
        const char* sheet;
        int pivotY;
    } drops[] = {{ent::DropKind::Life, 0, "past/fx/heart.png", 14},
                 {ent::DropKind::Life, 1, "present/objects/heart.png", 14},
                 {ent::DropKind::Life, 3, "past/fx/heartAntik.png", 14},
                 {ent::DropKind::Gold, std::nullopt, "past/fx/goldAntik.png", 13},
                 {ent::DropKind::Gold, 0, "past/fx/gold.png", 13},
                 {ent::DropKind::XP, 2, "present/objects/expDrop.png", 12}};
    for (auto& d : drops) {
        f.ctx.currentTime = d.period;
        auto c = FrameCatalogue::choose(K::of(ent::DropKind{d.tag, 5}), 0, f.ctx);
        EXPECT_EQ(c.settings.sheet.utf8(), d.sheet);
        EXPECT_EQ(c.settings.pivotY, d.pivotY);
    }
    EXPECT_TRUE(FrameCatalogue::load(K::of(ent::DropKind{ent::DropKind::ShootUp, 0}), 0, f.ctx).empty());
}

TEST(FrameCatalogueLookup, LoopGuardsTakeTheOtherErasPlatformRow) {
    Fixture f;
    f.ctx.currentTime = 1;
    auto troll = FrameCatalogue::choose(K::mob("PTroll"), 0, f.ctx);
    EXPECT_EQ(lastRow(troll), "1/2/PTroll/platform/past/monsters/troll.png");
    f.ctx.currentTime = 0;
    EXPECT_EQ(lastRow(FrameCatalogue::choose(K::mob("PTroll"), 0, f.ctx)), "1/2/PTroll/platform/past/monsters/troll.png");
    EXPECT_EQ(lastRow(FrameCatalogue::choose(K::npc("Cherry"), 0, f.ctx)), "1/1/Cherry/present/chars/cherry.png");
    f.ctx.currentTime = std::nullopt;
    EXPECT_EQ(lastRow(FrameCatalogue::choose(K::npc("Cherry"), 1, f.ctx)), "1/1/Cherry/present/chars/cherry.png");
    f.ctx.currentTime = 1;
    EXPECT_EQ(lastRow(FrameCatalogue::choose(K::npc("Cherry"), 0, f.ctx)), "0/1/Cherry/present/chars/cherry.png");
}

TEST(FrameCatalogueErrors, Texts) {
    Fixture f;
    DataScope db(R"([{"id":"NoImage"}])", R"([{"id":"Odd","animMode":3,"image":{"file":"x.png","size":16,"x":0,"y":0}},
                   {"id":"Lost","animMode":0,"image":{"file":"gone.png","size":16,"x":0,"y":0}}])",
                 "[]");
    f.add("x.png", Sheet(16, 16));  // the sheet loads before its layout is read
    FrameContext none;
    EXPECT_EQ(FrameCatalogue::missingFrames(K::hero(), 0, none), "EHero in Zelda.past is missing frames");
    f.ctx.currentTime = 3;
    EXPECT_EQ(failure([&] { FrameCatalogue::load(K::mob("Bat"), 7, f.ctx); }), "EMob(Bat) in null.antik is missing frames");
    f.ctx.currentTime = 1;
    EXPECT_EQ(failure([&] { FrameCatalogue::load(K::of(ent::ProjectileKind{}), 5, f.ctx); }),
              "EProjectile(PNut) in null.present is missing frames");
    EXPECT_EQ(failure([&] { FrameCatalogue::load(K::mob("Nobody"), 4, f.ctx); }), "TODO Nobody");
    EXPECT_EQ(failure([&] { FrameCatalogue::load(K::mob(rt::String()), 4, f.ctx); }), "TODO null");
    EXPECT_EQ(failure([&] { FrameCatalogue::load(K::hero(), 0, f.ctx); }),
              "Resource file not found 'present/chars/hero.png'");
    EXPECT_EQ(failure([&] { FrameCatalogue::load(K::npc("Odd"), 0, f.ctx); }), "TODO : 3");
    EXPECT_EQ(failure([&] { FrameCatalogue::load(K::npc("Lost"), 0, f.ctx); }),
              "Resource file not found 'gone.png' referenced by NPC Lost");
    f.ctx.currentTime = 0;
    EXPECT_EQ(failure([&] { FrameCatalogue::load(K::npc("Lost"), 0, f.ctx); }),
              "Resource file not found 'gone.png' referenced by NPC Lost");
    // Rows the rules need: a missing row, a row without image, a kind without a name.
    for (auto period : {0, 1}) {
        f.ctx.currentTime = period;
        EXPECT_EQ(failure([&] { FrameCatalogue::load(K::mob("Unknown"), 0, f.ctx); }), "Null access");
        EXPECT_EQ(failure([&] { FrameCatalogue::load(K::mob("NoImage"), 0, f.ctx); }), "Null access");
        EXPECT_EQ(failure([&] { FrameCatalogue::load(K::mob(rt::String()), 0, f.ctx); }), "Null access");
        EXPECT_EQ(failure([&] { FrameCatalogue::load(K::npc("Unknown"), 0, f.ctx); }), "Null access");
        EXPECT_EQ(failure([&] { FrameCatalogue::load(K::active("Unknown"), 0, f.ctx); }), "Null access");
        EXPECT_EQ(failure([&] { FrameCatalogue::load(K::npc(rt::String()), 0, f.ctx); }), "Null access");
    }
}

TEST(FrameCatalogueRules, DatabaseLayouts) {
    Fixture f;
    Sheet big(256, 512);
    big.fill(0, 0, 256, 512);
    for (const char* p : {"db.png", "present/chars/plain.png", "past/chars/plain.png", "present/objects/chest.png",
                          "past/objects/lever.png", "extra/none.png"})
        f.add(p, big);
    auto img = [](int w, int h, int x = 2, int y = 5, int size = 16) {
        std::string s = "\"image\":{\"file\":\"db.png\",\"size\":" + std::to_string(size) + ",\"x\":" +
                        std::to_string(x) + ",\"y\":" + std::to_string(y);
        if (w >= 0) s += ",\"width\":" + std::to_string(w);
        if (h >= 0) s += ",\"height\":" + std::to_string(h);
        return s + "}";
    };
    std::string npcs = "[";
    for (int m : {0, 1, 2, 3, 4, 5, 6}) npcs += "{\"id\":\"M" + std::to_string(m) + "\",\"animMode\":" + std::to_string(m) + "," + img(1, 2) + "},";
    npcs += "{\"id\":\"CWomen9\",\"animMode\":1," + img(1, 2) + "},";
    npcs += "{\"id\":\"DemonP5\",\"animMode\":0," + img(2, 2) + "},";
    npcs += "{\"id\":\"Chief\",\"animMode\":0," + img(1, 1) + "},";
    npcs += "{\"id\":\"Antik03\",\"animMode\":0," + img(1, 1) + "},";
    npcs += "{\"id\":\"Plain\"},{\"id\":\"NoFile\"}]";
    std::string monsters = "[{\"id\":\"Slug\"," + img(2, -1, 2, 3) + "},{\"id\":\"Zero\"," + img(0, 2, 2, 3) +
                           "},{\"id\":\"Small\"," + img(1, 1, 4, 0, 8) + "}]";
    std::string actives = "[{\"id\":\"Chest\"," + img(1, 1) + "},{\"id\":\"FxGlow\"," + img(2, 3) + "},{\"id\":\"Lever\"," +
                          img(1, 1) + "},{\"id\":\"Door\"," + img(0, 2) + "}]";
    DataScope db(monsters, npcs, actives);

    struct Row {
        std::optional<int> period;
        K kind;
        int style;
        const char* key;
        const char* expect;
    } rows[] = {
        // Monsters by their image: start at the tile position, 16-pixel cells whatever the size.
        {1, K::mob("Slug"), 0, "move", "7 32,48 32x16 at -16,-16"},
        {0, K::mob("Zero"), 0, "move", "14 32,48 16x32 at -8,-32"},
        {0, K::mob("Small"), 0, "move", "14 32,0 16x16 at -8,-16"},
        // Characters, first era, by animMode (frames 1 x 2 of size 16 at tile 2, 5).
        {1, K::npc("M0"), 0, "stand", "14 32,80 16x32 at -8,-32"},
        {1, K::npc("M1"), 0, "move_up", "4 32,48 16x32 at -8,-32"},
        {1, K::npc("M1"), 0, "stand_right", "1 32,144 16x32 at -8,-32"},
        {1, K::npc("M2"), 0, "stand", "1 32,80 16x32 at -8,-32"},
        {1, K::npc("M4"), 0, "stand_left", "7 32,112 32x32 at -8,-32"},
        {1, K::npc("M4"), 0, "stand_right", "7 32,144 32x32 at -24,-32"},
        {1, K::npc("M6"), 0, "move_right", "4 32,272 16x32 at -8,-32"},
        {1, K::npc("CWomen9"), 0, "move_right", "4 32,144 32x32 at -24,-32"},
        {1, K::npc("DemonP5"), 0, "stand_left", "7 32,80 32x32 at -24,-32"},
        {1, K::npc("DemonP5"), 0, "stand_right", "7 32,80 32x32 at -8,-32"},
        {1, K::npc("Chief"), 0, "cry_loop", "14 32,128 16x16 at -8,-16"},
        {1, K::npc("Plain"), 0, "move_up", "16 0,96 16x32 at -8,-32"},
        {1, K::npc("NoFile"), 0, "move", "16 0,0 16x16 at -8,-16"},
        // Second era: animMode 3 reads one frame each, side by side while antik.
        {3, K::npc("M3"), 0, "stand_up", "1 48,80 16x32 at -8,-32"},
        {3, K::npc("M3"), 0, "stand_left", "1 80,80 16x32 at -8,-32"},
        {0, K::npc("M3"), 0, "stand_up", "1 32,64 16x32 at -8,-32"},
        {0, K::npc("M3"), 0, "stand_right", "1 32,160 16x32 at -8,-32"},
        {0, K::npc("M5"), 0, "special", "14 32,144 16x32 at -8,-32"},
        {0, K::npc("M4"), 0, "move_right", "14 32,176 16x32 at -8,-32"},
        {0, K::npc("M1"), 0, "stand_down", "1 32,80 16x32 at -8,-32"},
        {0, K::npc("Antik03"), 0, "_", "16 0,96 16x160 at -8,-16"},
        {0, K::npc("Antik03"), 0, "move_left", "8 0,256 32x32 at -24,-16"},
        {0, K::npc("Plain"), 0, "move_right", "16 0,48 16x16 at -8,-16"},
        {0, K::npc("NoFile"), 0, "move", "16 0,0 16x16 at -8,-16"},
        // Interactive objects: a name beginning with Fx takes the image from its top-left; an own
        // file is cut with the defaults (Chest one cell taller for "active"); else the image.
        {1, K::active("FxGlow"), 0, "move", "8 0,0 32x48 at -16,-48"},
        {1, K::active("Chest"), 0, "active", "16 0,16 16x32 at -8,-32"},
        {1, K::active("Door"), 0, "active", "14 32,112 16x32 at -8,-32"},
        {0, K::active("Lever"), 0, "active", "16 0,16 16x16 at -8,-16"},
        {0, K::active("Door"), 0, "move", "14 32,80 16x32 at -8,-32"},
        {0, K::active("Lever"), 1, "active", "16 0,16 16x16 at -8,-16"},
        {0, K::active("FxGlow"), 1, "move", "8 0,0 32x48 at -16,-48"},
    };
    for (auto& r : rows) {
        f.ctx.currentTime = r.period;
        auto set = FrameCatalogue::load(r.kind, r.style, f.ctx);
        EXPECT_EQ(show(set, r.key), r.expect) << r.kind.toString().utf8() << " " << r.key << " period "
                                                << (r.period ? *r.period : -1);
    }
}

TEST(FrameCatalogueLookup, LevelAdjustmentAndWholeImages) {
    Fixture f;
    Sheet s(64, 64);
    s.fill(0, 0, 64, 64);
    f.fs->anyPath = s.png();
    f.ctx.currentTime = 1;
    f.ctx.levelId = "CapitalRunner";
    EXPECT_EQ(show(FrameCatalogue::load(K::hero(), 0, f.ctx), "stand_up"), "4 0,0 16x32 at -8,-29");
    EXPECT_EQ(show(FrameCatalogue::load(K::mob("PBoard"), 1, f.ctx), "move"), "1 0,0 48x12 at -24,-12");
    auto slash = FrameCatalogue::load(K::of(ent::ProjectileKind{ent::ProjectileKind::PSlashHero, {}}), 1, f.ctx);
    EXPECT_EQ(show(slash, "move"), "1 0,0 64x64 at -16,-16");
    f.ctx.currentTime = 0;
    auto lift = FrameCatalogue::load(K::of(ent::MiscKind::ILift), 1, f.ctx);
    EXPECT_EQ(show(lift, "move"), "1 0,0 64x64 at 0,0");
}

// Every row is reached by some kind, period, flag and level, and builds against opaque sheets.
TEST(FrameCatalogueTable, EveryRowIsReachedAndBuilds) {
    Fixture f;
    Sheet s(416, 512);  // wide enough for the widest frame (25 cells)
    s.fill(0, 0, 416, 512);
    f.fs->anyPath = s.png();
    std::vector<K> kinds;
    std::set<std::string> names = {"Unlisted"};
    for (const auto& e : FrameCatalogue::entries())
        if (e.name && std::string(e.name) != "*") names.insert(e.name);
    // Every name has a database row in every sheet, so the rules never miss one.
    std::string rows = "[";
    for (auto& id : names)
        rows += (rows.size() > 1 ? "," : "") + std::string("{\"id\":\"") + id +
                "\",\"animMode\":0,\"image\":{\"file\":\"db.png\",\"size\":16,\"x\":0,\"y\":0}}";
    rows += "]";
    DataScope db(rows, rows, rows);
    for (const auto& e : FrameCatalogue::entries())
        if (e.name && std::string(e.name) != "*" &&
            (e.kind == K::EMob || e.kind == K::ENpc || e.kind == K::EActive)) {
            K k = K::mob(rt::String(e.name));
            k.tag = K::Tag(e.kind);
            if (std::find(kinds.begin(), kinds.end(), k) == kinds.end()) kinds.push_back(k);
        }
    for (auto t : {K::EMob, K::ENpc, K::EActive}) {
        K k = K::mob("Unlisted");
        k.tag = t;
        kinds.push_back(k);
    }
    kinds.push_back(K::hero());
    for (int p = 0; p < ent::ProjectileKind::COUNT; p++) kinds.push_back(K::of(ent::ProjectileKind{ent::ProjectileKind::Tag(p), {}}));
    for (int x = 0; x <= int(ent::FxKind::FxFreezePlatform); x++) kinds.push_back(K::of(ent::FxKind(x)));
    for (int x = 0; x <= int(ent::MiscKind::IBomb); x++) kinds.push_back(K::of(ent::MiscKind(x)));
    for (auto t : {K::ESlot, K::ENull}) kinds.push_back(K::plain(t));
    kinds.push_back(K::damage(3));

    std::vector<FrameContext> contexts;
    for (std::optional<int> period : {std::optional<int>(), std::optional<int>(0), std::optional<int>(1),
                                      std::optional<int>(2), std::optional<int>(3), std::optional<int>(5)})
        for (const char* level : {"", "GhostForest", "MountainPass", "DemoniaMagi"}) {
            FrameContext c = f.ctx;
            c.currentTime = period;
            c.levelId = level;
            c.currentLevel = level;
            contexts.push_back(c);
        }
    contexts.push_back(f.ctx);
    contexts.back().currentTime = 0;
    contexts.back().heroFlags = 2;  // the servant flag

    std::set<const FrameCatalogue::Entry*> reached;
    std::set<std::string> cut;  // each row is cut once per sheet and kind
    int built = 0;
    for (const auto& ctx : contexts)
        for (int style = 0; style <= 4; style++)
            for (const K& k : kinds) {
                std::string err = failure([&] {
                    auto c = FrameCatalogue::choose(k, style, ctx);
                    for (auto* e : c.trail) reached.insert(e);
                    std::ostringstream key;
                    key << (c.trail.empty() ? nullptr : c.trail.back()) << c.settings.sheet.utf8() << int(k.tag);
                    if (!cut.insert(key.str()).second) return;
                    auto set = FrameCatalogue::load(k, style, ctx);
                    EXPECT_FALSE(set.empty()) << k.toString().utf8() << " style " << style;
                    built++;
                });
                // The only failures are the brawler's unknown monsters, which its last monster row raises.
                if (err != "(no failure)") {
                    EXPECT_EQ(err, "TODO " + k.name.utf8()) << k.toString().utf8() << " style " << style;
                    for (const auto& e : FrameCatalogue::entries())
                        if (e.rule == FrameCatalogue::Rule::Todo) reached.insert(&e);
                }
            }
    for (const auto& e : FrameCatalogue::entries())
        EXPECT_TRUE(reached.count(&e)) << "unreached row " << int(e.style) << "/" << int(e.branch) << "/" << int(e.kind)
                                       << "/" << (e.name ? e.name : "-") << " " << FrameCatalogue::condText(e.cond);
    EXPECT_GT(built, 350);
}

TEST(EntityKindTypes, TextFormsAndValues) {
    EXPECT_EQ(K::mob("Bat").toString(), "EMob(Bat)");
    EXPECT_EQ(K::hero().toString(), "EHero");
    EXPECT_EQ(K::of(ent::ProjectileKind{ent::ProjectileKind::PWDeza, {}}).toString(), "EProjectile(PWDeza)");
    EXPECT_EQ(K::of(ent::DropKind{ent::DropKind::Gold, 12}).toString(), "EDrop(Gold(12))");
    EXPECT_EQ(K::of(ent::FxKind::FxWarp3).toString(), "EFx(FxWarp3)");
    EXPECT_EQ(K::powerDamage("Heal", 2).toString(), "EPowerDamage(Heal,2)");
    EXPECT_EQ(ent::ProjectileKind::nameOf(ent::ProjectileKind::PBullet01).utf8(), "PBullet01");
    EXPECT_EQ(int(ent::ProjectileKind::PBullet01), 37);
    EXPECT_EQ(int(ent::ProjectileKind::PWDeza), 39);
    EXPECT_EQ(int(ent::ProjectileKind::PShuriken), 1);
    // Round trips through the registered enumeration values.
    for (const K& k : {K::mob("Bat"), K::npc("Deza"), K::of(ent::MiscKind::IPike), K::of(ent::DropKind{ent::DropKind::XP, 4}),
                       K::damage(7), K::plain(K::ENull)})
        EXPECT_TRUE(K::fromValue(k.toValue()) == k) << k.toString().utf8();
    EXPECT_EQ(rt::resolveEnum("ent.EntityKind")->count(), 15);
    EXPECT_EQ(ent::eraOf(std::nullopt), ent::RestrictTime::Past);
    EXPECT_EQ(ent::eraOf(3), ent::RestrictTime::Past);
    EXPECT_EQ(ent::eraOf(2), ent::RestrictTime::Futur);
    EXPECT_EQ(ent::eraOf(1), ent::RestrictTime::Present);
    EXPECT_EQ(failure([] { K::fromValue(rt::Value(7)); }), "Can't cast Int to enumeration");
}

}  // namespace frame_catalogue_test

namespace frame_catalogue_test {

// A sheet drawn from a row's plan is cut back into exactly the planned frames, for every row of the
// table: what the sample content generator relies on so that no sheet drifts from its list.
TEST(FrameCatalogueTable, SheetsDrawnFromThePlanCutAsPlanned) {
    Fixture f;
    int checked = 0;
    for (const auto& e : FrameCatalogue::entries()) {
        if (e.rule != FrameCatalogue::Rule::Table || (e.settings && std::string(e.settings).find("whole") == 0)) continue;
        FrameSettings s;
        if (e.settings) FrameCatalogue::parseSettings(e.settings, s);
        s.list = FrameCatalogue::parseList(e.frames);
        s.sheet = rt::String("plan.png");
        auto plan = FrameCatalogue::plan(s, 416, 2);
        int height = 1;
        for (auto& p : plan) height = std::max(height, p.y + p.h);
        Sheet sheet(416, height);
        for (auto& p : plan)
            for (int i = 0; i < p.frames; i++) sheet.fill(p.x + i * p.w + p.w / 2, p.y + p.h / 2, 1, 1);
        f.add("plan.png", sheet);
        f.ctx.loader->dispose();  // a new sheet under the same path
        auto set = FrameCatalogue::cut(s, f.ctx);
        for (auto& p : plan) {
            const FrameAnim* a = set.find(p.key);
            // A later entry may store the same key again; the plan's last word for a key counts.
            if (!a || &p != &*std::find_if(plan.rbegin(), plan.rend(), [&](auto& q) { return q.key == p.key; })) continue;
            EXPECT_EQ(int(a->t->size()), p.frames) << e.sheet << " " << p.key.utf8();
            if (!a->t->empty() && a->t->front()) {
                EXPECT_EQ(a->t->front()->x, p.x) << e.sheet << " " << p.key.utf8();
            }
        }
        checked++;
    }
    EXPECT_GT(checked, 200);
    // The planned rectangles of a small list.
    FrameSettings s;
    s.sheet = rt::String("x.png");
    s.list = FrameCatalogue::parseList("stand/1,9; attack/6 [3 x 3] (1, 1); _ ; b [1 x 2]");
    FrameCatalogue::parseSettings("start 32, 8", s);
    std::string got;
    for (auto& p : FrameCatalogue::plan(s, 128, 3))
        got += p.key.utf8() + " " + std::to_string(p.x) + "," + std::to_string(p.y) + " " + std::to_string(p.w) + "x" +
               std::to_string(p.h) + " " + std::to_string(p.frames) + "; ";
    EXPECT_EQ(got, "stand_up 32,8 16x16 3; stand_down 32,24 16x16 3; attack_right 32,40 48x48 2; _ 0,88 16x16 3; "
                   "b 0,104 16x32 3; ");
}

}  // namespace frame_catalogue_test

namespace frame_catalogue_test {

// Cutting keeps nothing of its own once the sheets and the animations are dropped.
TEST(FrameCatalogueLookup, NothingStaysAliveAfterTheSheetsGo) {
    // On the engine that draws nothing, whatever engine an earlier test left current: a drawing
    // engine keeps textures of its own, which would be counted here.
    struct EngineScope {
        rt::Ref<h3d::Engine> engine = h3d::Engine::CURRENT;
        hxd::EngineApi* api = hxd::EngineApi::CURRENT;
        EngineScope() {
            h3d::Engine::CURRENT = nullptr;
            scene2dtest::nullEngine();
        }
        ~EngineScope() {
            h3d::Engine::CURRENT = engine;
            hxd::EngineApi::CURRENT = api;
        }
    } engineScope;
    auto run = [] {
        Fixture f;
        Sheet s(64, 256);
        s.fill(0, 0, 64, 256);
        f.add("present/chars/hero.png", s);
        auto set = FrameCatalogue::load(K::hero(), 0, f.ctx);
        EXPECT_EQ(show(set, "stand_up"), "4 0,0 16x32 at -8,-32");
    };
    run();  // the first run builds what lives for the program (the parsed rows)
    FrameCatalogue::clearSheetCache();
    auto before = rt::Object::liveObjects();
    run();
    run();
    EXPECT_EQ(rt::Object::liveObjects(), before + 1);  // the link of the last sheet, kept until the next miss
    FrameCatalogue::clearSheetCache();
    EXPECT_EQ(rt::Object::liveObjects(), before);
}

}  // namespace frame_catalogue_test
