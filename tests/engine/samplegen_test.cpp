// The content generator as the build runs it: the same sources give the same bytes; every font
// holds the characters of the packed texts; every sprite sheet is opaque exactly where the frame
// catalogue's walk reads it; every sound decodes; malformed sources fail naming file and line; the
// pack refuses a path found in both of its folders.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hxd/File.h"
#include "hxd/Pixels.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/snd/OggData.h"
#include "hxd/snd/WavData.h"
#include "h2d/Font.h"
#include "h2d/Tile.h"
#include "res_fixtures.h"
#include "tool_run.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace samplegen_test {

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file under dir by relative path, with its bytes.
std::map<std::string, std::string> filesUnder(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out[fs::relative(e.path(), dir).generic_string()] = readFile(e.path());
    return out;
}

// One run of the generator over the source tree's samples, made once for the whole suite.
struct Generated {
    fs::path dir;
    test::ToolRun run;
    double seconds = 0;      // CPU time of the run (user and system), steady under machine load
    double wallSeconds = 0;
    std::map<std::string, std::string> files;
};

const Generated* generated() {
    static Generated* g = [] {
        auto* r = new Generated;
        const char* src = std::getenv("QV_SOURCE");
        if (!src || !std::getenv("QV_TOOLS")) return r;
        r->dir = fs::temp_directory_path() / ("qv_samplegen_" + std::to_string(::getpid()));
        fs::remove_all(r->dir);
        auto cpu = [] {
            rusage u{};
            ::getrusage(RUSAGE_CHILDREN, &u);
            return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        };
        double cpuStart = cpu();
        auto start = std::chrono::steady_clock::now();
        r->run = test::runTool("qornval-samplegen", std::string(src) + "/samples " + r->dir.string());
        r->wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        r->seconds = cpu() - cpuStart;
        if (r->run.status == 0) r->files = filesUnder(r->dir);
        fs::remove_all(r->dir);
        return r;
    }();
    return g;
}

#define QV_NEED_GENERATED()                                                          \
    const Generated* g = generated();                                                \
    if (g->dir.empty()) FAIL() << test::kNeedsEnv;                                   \
    ASSERT_EQ(g->run.status, 0) << g->run.out

bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

rt::Ref<rt::Bytes> bytesOf(const std::string& s) { return rt::Bytes::of(std::vector<uint8_t>(s.begin(), s.end())); }

rt::Ref<hxd::Pixels> decodePng(const std::string& name, const std::string& bytes) {
    auto b = bytesOf(bytes);
    auto info = hxd::res::image::readHeader(*b, rt::String(name));
    return hxd::res::image::decodePNG(*b, info->width, info->height, hxd::PixelFormat::RGBA, false);
}

// The code points of a UTF-8 text, through the runtime's own strings.
void addCodePoints(const std::string& text, std::set<int>& out) {
    rt::String s(text);
    for (int i = 0; i < s.length(); i++) {
        int a = s.charCodeAt(i), b = s.charCodeAt(i + 1);
        if (a >= 0xD800 && a < 0xDC00 && b >= 0xDC00 && b < 0xE000) {
            out.insert(0x10000 + ((a - 0xD800) << 10) + (b - 0xDC00));
            i++;
        } else if (a >= 0x20 && a != 0x7F && !(a >= 0x80 && a < 0xA0) && a != 0xFEFF) {
            out.insert(a);
        }
    }
}

bool isText(const std::string& path) {
    for (const char* e : {".xml", ".csv", ".cdb", ".js", ".txt", ".json"})
        if (endsWith(path, e)) return true;
    return false;
}

}  // namespace

TEST(SampleContent, TwoRunsGiveTheSameBytesWellWithinTheBuildsBudget) {
    QV_NEED_GENERATED();
    std::printf("qornval-samplegen: %zu files in %.2f s of CPU (%.2f s wall)\n", g->files.size(), g->seconds, g->wallSeconds);
    // The drawn figures and pictures cost about 15 s of CPU in the sanitizer build on a quiet
    // machine (most of it the allocator's zero-filled pages); with every logical core busy (shared
    // physical cores) the same work counts about twice that.
    EXPECT_LT(g->seconds, 45.0);
    // The build's own run (the tests' working directory is the build folder).
    if (!fs::is_directory("samples-gen")) FAIL() << test::kNeedsBuildFolder;
    auto built = filesUnder("samples-gen");
    ASSERT_EQ(built.size(), g->files.size());
    for (auto& [path, bytes] : g->files) {
        auto it = built.find(path);
        ASSERT_NE(it, built.end()) << path;
        EXPECT_TRUE(it->second == bytes) << path << " differs between two runs";
    }
    // What the game and the other contents name is there.
    for (const char* path : {"sfxBank/ui/cursor.wav", "sfxBank/ui/confirm.wav", "sfxBank/ui/cancel.wav", "sfxBank/ui/statUp.wav",
                             "sfxBank/low_life.wav", "sfxBank/pick_heart.wav", "sfxBank/pick_gold.wav", "music/title.ogg",
                             "music/happy forest.ogg", "ui/HUDsheet.png", "ui/icons.png", "extra/items.png", "extra/none.png",
                             "present/chars/hero.png", "past/chars/hero.png", "past/chars/hero antiquite.png",
                             "futur/chars/Hero/Model.FBX", "extra/font/huitBit.fnt", "extra/font/Verdana24.fnt"})
        EXPECT_TRUE(g->files.count(path)) << path;
}

TEST(SampleContent, EveryFontHoldsEveryCharacterOfThePackedTexts) {
    QV_NEED_GENERATED();
    const char* src = std::getenv("QV_SOURCE");
    std::set<int> chars;
    for (int c = 0x20; c < 0x7F; c++) chars.insert(c);
    for (auto& [path, bytes] : g->files)
        if (isText(path)) addCodePoints(bytes, chars);
    for (auto& [path, bytes] : filesUnder(fs::path(src) / "samples/res"))
        if (isText(path)) addCodePoints(bytes, chars);
    auto fsys = rt::create<restest::MapFileSystem>();
    auto loader = rt::create<hxd::res::Loader>(fsys);
    int fonts = 0;
    for (auto& [path, bytes] : g->files) {
        if (!endsWith(path, ".fnt")) continue;
        fonts++;
        std::string atlasPath = path.substr(0, path.size() - 3) + "png";
        ASSERT_TRUE(g->files.count(atlasPath)) << atlasPath;
        auto atlas = decodePng(atlasPath, g->files.at(atlasPath));
        hxd::res::BitmapFont::atlasTile = [&](const rt::Ref<hxd::res::Any>& a) {
            return rt::create<h2d::Tile>(rt::Ref<rt::Object>(a->entry), 0, 0, atlas->width, atlas->height);
        };
        fsys->files[path] = bytes;
        fsys->files[atlasPath] = "atlas";
        auto font = loader->loadCache<hxd::res::BitmapFont>(rt::String(path))->toFont();
        hxd::res::BitmapFont::atlasTile = nullptr;
        EXPECT_GT(font->lineHeight, 0) << path;
        for (int c : chars) {
            // The faces draw no East Asian scripts; those characters may be left out.
            if (c >= 0x2E80) continue;
            auto glyph = font->getChar(c);
            ASSERT_TRUE(glyph && font->hasChar(c)) << path << " lacks U+" << std::hex << c;
            EXPECT_LE(glyph->t->x + glyph->t->width, atlas->width) << path << " " << c;
            EXPECT_LE(glyph->t->y + glyph->t->height, atlas->height) << path << " " << c;
        }
        // Letters have ink in the atlas.
        auto a = font->getChar('A');
        bool ink = false;
        for (int y = a->t->y; y < a->t->y + a->t->height; y++)
            for (int x = a->t->x; x < a->t->x + a->t->width; x++) ink |= (uint32_t(atlas->getPixel(x, y)) >> 24) != 0;
        EXPECT_TRUE(ink) << path;
        // The pixel faces' "i" and "j" keep their dots apart from the stems: a row without ink.
        bool pixelFace = false;
        for (const char* n : {"/huitBit.fnt", "/small.fnt", "/mini.fnt", "/timer.fnt"}) pixelFace |= endsWith(path, n);
        if (pixelFace)
            for (int c : {'i', 'j'}) {
                auto t = font->getChar(c)->t;
                bool gap = false;
                for (int y = t->y + 1; y < t->y + t->height - 1; y++) {
                    bool empty = true;
                    for (int x = t->x; x < t->x + t->width; x++) empty &= (uint32_t(atlas->getPixel(x, y)) >> 24) == 0;
                    gap |= empty;
                }
                EXPECT_TRUE(gap) << path << " draws " << char(c) << " without its dot";
            }
    }
    loader->dispose();
    EXPECT_EQ(fonts, 14);  // the versus match adds its two, the gem battle its outline
}

// One sheet of the generator's frame lists: its size and the frames the catalogue reads there.
struct ListedFrame {
    int x, y, w, h;
    std::string anim;
    int direction, index;
};
struct ListedSheet {
    std::string path;
    int w = 0, h = 0;
    bool whole = false;
    std::vector<ListedFrame> frames;
};

// The frame lists of the generated content (`qornval-samplegen --frame-lists`), read once.
const std::vector<ListedSheet>& frameLists(const Generated& g, std::string& error) {
    static std::vector<ListedSheet> sheets;
    static std::string failure;
    static bool read = false;
    if (!read) {
        read = true;
        fs::path dir = fs::temp_directory_path() / ("qv_frame_lists_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::ofstream(dir / "data.cdb", std::ios::binary) << g.files.at("data.cdb");
        auto list = test::runTool("qornval-samplegen", "--frame-lists " + dir.string());
        fs::remove_all(dir);
        if (list.status != 0) failure = list.out;
        std::istringstream in(list.out);
        std::string lineText;
        while (failure.empty() && std::getline(in, lineText)) {
            std::vector<std::string> f;
            std::stringstream ls(lineText);
            std::string piece;
            while (std::getline(ls, piece, '\t')) f.push_back(piece);
            if (f.size() == 5 && f[0] == "sheet") {
                sheets.push_back({f[1], std::stoi(f[2]), std::stoi(f[3]), f[4] == "1", {}});
            } else if (f.size() == 8 && f[0] == "frame" && !sheets.empty()) {
                sheets.back().frames.push_back({std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4]), f[5], std::stoi(f[6]), std::stoi(f[7])});
            } else {
                failure = "unexpected line: " + lineText;
            }
        }
    }
    error = failure;
    return sheets;
}

// Each sprite sheet is drawn only inside the frames the frame catalogue's walk reads, and every
// frame holds a drawn pixel, so the walk finds each frame and stops at the transparent cell after
// a row's last one (the walk itself places them; the game's tests cut every row from the pack);
// the skin has its hero's layout.
TEST(SampleContent, EverySheetIsDrawnOnlyWhereItsFramesLieAndInEachOfThem) {
    QV_NEED_GENERATED();
    std::string error;
    const auto& sheets = frameLists(*g, error);
    ASSERT_EQ(error, "");
    size_t framed = 0;
    for (const auto& s : sheets) {
        ASSERT_TRUE(g->files.count(s.path)) << s.path;
        auto px = decodePng(s.path, g->files.at(s.path));
        ASSERT_EQ(px->width, s.w) << s.path;
        ASSERT_EQ(px->height, s.h) << s.path;
        if (s.frames.empty()) continue;
        framed++;
        std::vector<uint8_t> in(size_t(s.w) * size_t(s.h), 0);
        for (auto& r : s.frames)
            for (int y = r.y; y < r.y + r.h; y++)
                for (int x = r.x; x < r.x + r.w; x++) in[size_t(y) * size_t(s.w) + size_t(x)] = 1;
        for (int y = 0; y < s.h; y++)
            for (int x = 0; x < s.w; x++) {
                bool opaque = (uint32_t(px->getPixel(x, y)) >> 24) != 0;
                ASSERT_TRUE(!opaque || in[size_t(y) * size_t(s.w) + size_t(x)] != 0) << s.path << " drawn outside its frames at " << x << "," << y;
            }
        for (auto& r : s.frames) {
            bool drawn = false;
            for (int y = r.y; y < r.y + r.h && !drawn; y++)
                for (int x = r.x; x < r.x + r.w && !drawn; x++) drawn = (uint32_t(px->getPixel(x, y)) >> 24) != 0;
            ASSERT_TRUE(drawn) << s.path << ": the frame at " << r.x << "," << r.y << " is empty";
        }
    }
    EXPECT_GT(framed, 200u);
    auto hero = decodePng("present/chars/hero.png", g->files.at("present/chars/hero.png"));
    auto skin = decodePng("present/chars/heroGold.png", g->files.at("present/chars/heroGold.png"));
    EXPECT_EQ(skin->width, hero->width);
    EXPECT_EQ(skin->height, hero->height);
    for (const char* extra : {"present/fx/shadows.png", "present/fx/fxScare.png", "extra/none.png"})
        EXPECT_TRUE(g->files.count(extra)) << extra;
}

// The figures read as figures in a still picture: the hero, three monster families and three
// characters by role, each sheet in at least 12 colours, each standing or walking frame a
// silhouette (its solid pixels, at least half opaque, fill less than 80 % of their bounding box:
// not a box), the facings of one
// animation different pictures, and a walk's frames not all the same.
TEST(SampleContent, FiguresHaveShapeColoursFacingsAndSteps) {
    QV_NEED_GENERATED();
    std::string error;
    const auto& sheets = frameLists(*g, error);
    ASSERT_EQ(error, "");
    const char* figures[] = {"present/chars/hero.png",     "present/monsters/rat.png", "past/monsters/spider.png",
                             "present/monsters/chicken.png", "present/chars/machinist.png", "present/chars/Guards.png",
                             "present/chars/townsman.png"};
    for (const char* path : figures) {
        SCOPED_TRACE(path);
        auto sheet = std::find_if(sheets.begin(), sheets.end(), [&](const ListedSheet& s) { return s.path == path; });
        ASSERT_NE(sheet, sheets.end());
        ASSERT_TRUE(g->files.count(path));
        auto px = decodePng(path, g->files.at(path));
        auto at = [&](int x, int y) { return uint32_t(px->getPixel(x, y)); };
        std::set<uint32_t> colours;
        for (int y = 0; y < px->height; y++)
            for (int x = 0; x < px->width; x++)
                if (at(x, y) >> 24) colours.insert(at(x, y));
        EXPECT_GE(colours.size(), 12u);
        std::map<std::string, std::vector<const ListedFrame*>> byRow;  // "anim/direction" -> frames
        int checked = 0;
        for (const auto& f : sheet->frames) {
            byRow[f.anim + "/" + std::to_string(f.direction)].push_back(&f);
            if (f.anim != "stand" && f.anim != "move") continue;
            int x0 = f.w, y0 = f.h, x1 = -1, y1 = -1, drawn = 0;
            for (int y = 0; y < f.h; y++)
                for (int x = 0; x < f.w; x++)
                    if ((at(f.x + x, f.y + y) >> 24) >= 128) {
                        drawn++;
                        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                    }
            ASSERT_GT(drawn, 0) << f.anim << " at " << f.x << "," << f.y;
            EXPECT_LT(drawn, 0.8 * (x1 - x0 + 1) * (y1 - y0 + 1)) << f.anim << " at " << f.x << "," << f.y << " is a filled box";
            checked++;
        }
        EXPECT_GT(checked, 0);
        auto same = [&](const ListedFrame& a, const ListedFrame& b) {
            if (a.w != b.w || a.h != b.h) return false;
            for (int y = 0; y < a.h; y++)
                for (int x = 0; x < a.w; x++)
                    if (at(a.x + x, a.y + y) != at(b.x + x, b.y + y)) return false;
            return true;
        };
        for (const char* anim : {"stand", "move"}) {
            std::vector<const ListedFrame*> facings;
            for (int d : {1, 9, 4, 6}) {
                auto row = byRow.find(std::string(anim) + "/" + std::to_string(d));
                if (row != byRow.end()) facings.push_back(row->second.front());
            }
            for (size_t i = 0; i < facings.size(); i++)
                for (size_t j = i + 1; j < facings.size(); j++)
                    EXPECT_FALSE(same(*facings[i], *facings[j])) << anim << ": facings " << facings[i]->direction << " and "
                                                                 << facings[j]->direction << " look the same";
        }
        for (const auto& [row, frames] : byRow) {
            if (row.rfind("move/", 0) != 0 || frames.size() < 2) continue;
            bool steps = false;
            for (size_t i = 1; i < frames.size(); i++) steps |= !same(*frames[0], *frames[i]);
            EXPECT_TRUE(steps) << row << ": every frame of the walk is the same picture";
        }
    }
}

TEST(SampleContent, EverySoundDecodes) {
    QV_NEED_GENERATED();
    int wavs = 0, oggs = 0;
    double longest = 0;
    for (auto& [path, bytes] : g->files) {
        rt::Ref<hxd::snd::Data> d;
        if (endsWith(path, ".wav"))
            d = rt::create<hxd::snd::WavData>(bytesOf(bytes)), wavs++;
        else if (endsWith(path, ".ogg"))
            d = rt::create<hxd::snd::OggData>(bytesOf(bytes)), oggs++;
        else
            continue;
        ASSERT_GT(d->samples, 0) << path;
        auto out = rt::Bytes::alloc(size_t(d->samples) * size_t(d->getBytesPerSample()));
        d->decode(*out, 0, 0, d->samples);
        // Something is heard: not every sample is silent.
        bool sound = false;
        for (size_t i = 0; i + 1 < out->data.size() && !sound; i += 2) sound = std::abs(int16_t(out->data[i] | out->data[i + 1] << 8)) > 1000;
        EXPECT_TRUE(sound) << path;
        if (endsWith(path, ".ogg")) longest = std::max(longest, d->get_duration());
    }
    EXPECT_GT(wavs, 0);
    EXPECT_GT(oggs, 0);
    EXPECT_GT(longest, 5.0) << "no music long enough to stream";
}

// A malformed source fails the run with its file and line (one case per kind of source: each run
// of a tool costs a second under the sanitizers); a pack whose folders share a path fails.
TEST(SampleContent, MalformedSourcesNameFileAndLine) {
    if (!std::getenv("QV_TOOLS") || !std::getenv("QV_SOURCE")) FAIL() << test::kNeedsEnv;
    // The database's sources are read first, so each case has the real ones beside its file.
    fs::path content = fs::path(std::getenv("QV_SOURCE")) / "samples" / "content";
    struct Case {
        const char* file;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"sounds/a.sounds", "# sounds\n\"sfxBank/a.wav\" tone 440 0.1\n\"sfxBank/b.wav\" hum 440\n", "a.sounds:3: unknown recipe \"hum\""},
        {"sheets/a.rects", "image \"a.png\" 16 16\n0 0 8 8 one\n12 12 8 8 two\n", "a.rects:3: rectangle outside the image a.png"},
        {"sheets/a.frames", "sheet \"a.png\"\nsettings frame 1 x 2; size 3\n", "a.frames:2: unknown setting \"size 3\""},
        {"fonts/a.fonts", "\n\nsmall NoSuchFace.ttf 9 mono\n", "a.fonts:3: can't open the face"},
        {"models/a.models", "\"futur/a/Model.FBX\" teapot\n", "a.models:1: unknown model \"teapot\""},
        {"models/a.models", "\"futur/a/tree.FBX\" tree bank\n", "a.models:1: a bank is drawn on the wall pieces only"},
        // "init" calls plainly, and the API binds "announce" only in its waiting form.
        {"scripts/futur/Bad.js", "function init() {\n\tsetFlag(\"x\");\n\tannounce(\"hi\");\n}\n",
         "Bad.js:3: unknown name 'announce'"},
        {"scripts/past/Bad.js", "function on_x() {\n\tannounce(\"hi\");\n\tnoSuchOp(1);\n}\n", "Bad.js:3: unknown name 'noSuchOp'"},
    };
    // Each case runs the step of the generator that reads its file alone (a whole run would draw
    // every sheet first), over one copy of the sources, its file taken away after it.
    auto stepReading = [](const std::string& file) -> std::string {
        for (const char* step : {"sounds", "sheets", "fonts", "models"})
            if (file.rfind(std::string(step) + "/", 0) == 0) return step;
        if (file.rfind("scripts/", 0) == 0) return "database";
        ADD_FAILURE() << "no step of the generator named for " << file;
        return "";
    };
    fs::path dir = fs::temp_directory_path() / ("qv_samplegen_bad_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "content");
    for (const char* part : {"data", "levels", "scripts", "tiles", "pictures"})
        fs::copy(content / part, dir / "content" / part, fs::copy_options::recursive);
    for (auto& c : cases) {
        fs::path file = dir / "content" / c.file;
        ASSERT_FALSE(fs::exists(file)) << c.file;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << c.text;
        fs::remove_all(dir / "out");
        auto r = test::runTool("qornval-samplegen", "--only " + stepReading(c.file) + " " + dir.string() + " " + (dir / "out").string());
        EXPECT_EQ(r.status, 1) << c.text;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        fs::remove(file);
    }
    // A step of no such name is refused with the list of steps.
    auto unknown = test::runTool("qornval-samplegen", "--only database,drawings " + dir.string() + " " + (dir / "out").string());
    EXPECT_EQ(unknown.status, 2) << unknown.out;
    EXPECT_NE(unknown.out.find("steps: database touchpad sheets catalogue sounds pictures icon models ambient fonts check\n"),
              std::string::npos)
        << unknown.out;
    fs::remove_all(dir);
    // A path in both folders of a pack.
    dir = fs::temp_directory_path() / ("qv_samplegen_pak_" + std::to_string(::getpid()));
    fs::create_directories(dir / "a/x");
    fs::create_directories(dir / "b/x");
    std::ofstream(dir / "a/x/same.txt") << "a";
    std::ofstream(dir / "b/x/same.txt") << "b";
    std::ofstream(dir / "b/x/other.txt") << "b";
    auto r = test::runTool("qornval-pak", "build " + (dir / "a").string() + " " + (dir / "b").string() + " " + (dir / "p.pak").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("x/same.txt is in both"), std::string::npos) << r.out;
    fs::remove(dir / "b/x/same.txt");
    r = test::runTool("qornval-pak", "build " + (dir / "a").string() + " " + (dir / "b").string() + " " + (dir / "p.pak").string());
    EXPECT_EQ(r.status, 0) << r.out;
    auto listed = test::runTool("qornval-pak", "list " + (dir / "p.pak").string());
    EXPECT_EQ(listed.out, "x/other.txt 1\nx/same.txt 1\n");
    fs::remove_all(dir);
}

// Symbolic links inside the tree are packed as what they name, a file or a folder; a link leading
// outside, dangling or naming a folder that holds it fails naming it.
TEST(SampleContentTool, PackLinksThatStayInsideTheTree) {
    fs::path dir = fs::temp_directory_path() / ("qv_pak_links_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "t/x");
    std::ofstream(dir / "t/x/real.txt") << "r";
    std::ofstream(dir / "outside.txt") << "o";
    fs::create_symlink("real.txt", dir / "t/x/link.txt");
    fs::create_directory_symlink("x", dir / "t/alias");
    auto build = [&] {
        return test::runTool("qornval-pak", "build " + (dir / "t").string() + " " + (dir / "p.pak").string());
    };
    auto r = build();
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(test::runTool("qornval-pak", "list " + (dir / "p.pak").string()).out,
              "alias/link.txt 1\nalias/real.txt 1\nx/link.txt 1\nx/real.txt 1\n");
    struct Row {
        const char* link;
        fs::path target;
        const char* message;
    };
    const Row rows[] = {
        {"t/out.txt", dir / "outside.txt", "out.txt in " },
        {"t/gone.txt", "nothing.txt", "gone.txt in "},
        {"t/y/up", "..", "y/up in "},
    };
    const char* why[] = {"links outside it", "is a broken link", "links to a folder that holds it"};
    fs::create_directories(dir / "t/y");
    for (size_t i = 0; i < std::size(rows); i++) {
        fs::create_symlink(rows[i].target, dir / rows[i].link);
        r = build();
        EXPECT_EQ(r.status, 1) << rows[i].link;
        EXPECT_NE(r.out.find(std::string(rows[i].message) + (dir / "t").string() + " " + why[i]), std::string::npos) << r.out;
        fs::remove(dir / rows[i].link);
    }
    fs::remove_all(dir);
}

}  // namespace samplegen_test

#undef QV_NEED_GENERATED
