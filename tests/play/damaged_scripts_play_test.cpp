// Play-tests of game styles that fail to start, in the real program over the sample adventure: a
// pack of the test's own, mounted over the sample's, holds the magus hall's level script (its line
// that starts a style run by a camera wait's continuation, as the hall's own script does) and,
// in some cases, a damaged rhythm chart. Each failure is reported once, naming the script's line,
// and the game goes on: the hero walks by the arrow keys afterwards.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "ent/FighterBase.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "hxd/Res.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Any.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "play/harness.h"
#include "rt/Bytes.h"

namespace damaged_scripts_play_test {

using play::Scenario;

namespace {

constexpr const char* SCRIPT = "extra/script/past/MagusHall.js";
constexpr const char* CHART = "past/DDR/partition.png";

// The hall's script: once in the hall, the camera's wait runs `line` (line 5 of the script).
std::string hallScript(const std::string& line) {
    return "function init() {\n"
           "\tsync(start);\n"
           "}\n"
           "function start() {\n"
           "\tscrollToPos(hero.x, hero.y);\n"
           "\t" + line + "\n"
           "}\n";
}

// The sample's first chart, as the game reads it before any pack of the test's is mounted over it
// (read once, by the first case).
const std::string& sampleChart() {
    static const std::string chart = [] {
        auto bytes = hxd::Res::load(rt::String(CHART))->entry->getBytes();
        return std::string(bytes->data.begin(), bytes->data.end());
    }();
    return chart;
}

uint32_t crc32(const std::string& s) {
    uint32_t c = 0xffffffffu;
    for (unsigned char b : s) {
        c ^= b;
        for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
    }
    return ~c;
}

std::string bigEndian(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A well-formed image header claiming 100000 x 100000 pixels, and nothing after it.
std::string hugeChart() {
    std::string ihdr = "IHDR" + bigEndian(100000) + bigEndian(100000) + std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + ihdr + bigEndian(crc32(ihdr));
}

struct Case {
    const char* what;
    const char* line;                   // the script's line that fails
    std::function<std::string()> chart;  // the chart over the sample's, or nothing
    const char* error;                   // what the one failure reported says
};

// Mounts the case's pack, then enters the hall by its door. A case without a chart of its own
// carries the sample's, over the chart an earlier case of the run mounted.
void enterDamagedHall(const Case& c) {
    hxd::fmt::pak::Writer w;
    std::string script = hallScript(c.line);
    w.add(SCRIPT, std::string_view(script));
    std::string chart = c.chart ? c.chart() : sampleChart();
    w.add(CHART, std::string_view(chart));
    std::string pak = "/tmp/qv-play-damaged-scripts-" + std::to_string(::getpid()) + ".pak";
    w.writeFile(pak);
    rt::Ref<hxd::res::Loader> loader = hxd::Res::get_loader();
    dynamic_cast<hxd::fmt::pak::FileSystem*>(loader->fs.get())->loadPak(rt::String(pak));
    ::unlink(pak.c_str());
    // The chart an earlier case of the run read stays cached by its path: dropped, so that the
    // hall reads the one just mounted.
    loader->cache.erase(rt::String(CHART));
    Game& g = *Game::inst;
    g.state->currentLevel = rt::String("MagusHall");
    g.state->startAnchor = rt::String("door");
    g.changeLevel();
}

std::string heroWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->level || !g->hero) return "-";
    char s[64];
    std::snprintf(s, sizeof s, "%.2f %.2f", g->hero->sprite->x, g->hero->sprite->y);
    return g->level->id().utf8() + " " + s;
}

}  // namespace

// A style whose start fails (or a call of a name the level does not know) in a continuation that
// a wait of the game's queue runs: the failure is reported once, with the script's file and line,
// in words, the wait ends, and the hero walks again. The cases follow one another in one run, each
// entering the hall again by its door with its own pack.
TEST(PlayTestDamagedScripts, AStyleThatFailsToStartIsReportedOnceAndTheHeroWalksOn) {
    constexpr int ENTER = 3, WALK = 15, FRAMES = 35;
    const std::string at = std::string(SCRIPT) + ":6: ";
    const Case cases[] = {
        {"a truncated chart", "startDDR(0);", [] { return sampleChart().substr(0, 60); },
         "Failed to decode PNG past/DDR/partition.png: read beyond end of data"},
        {"a chart of junk", "startDDR(0);", [] { return std::string(300, 'x'); },
         "Unsupported texture format past/DDR/partition.png"},
        {"an empty chart", "startDDR(0);", [] { return std::string(); }, "Unsupported texture format past/DDR/partition.png"},
        {"a chart of 100000 x 100000 pixels", "startDDR(0);", hugeChart,
         "Failed to decode PNG past/DDR/partition.png: invalid size 100000x100000"},
        {"a chart index past the last", "startDDR(99);", nullptr, "startDDR: no rhythm pattern has the index 99"},
        {"a negative chart index", "startDDR(-1);", nullptr, "startDDR: no rhythm pattern has the index -1"},
        {"a chart index that is no number", "startDDR(0 / 0);", nullptr, "startDDR: no rhythm pattern has the index -2147483648"},
        {"a versus match without an opponent", "startStreetFighter(false);", nullptr,
         "The versus match needs an opponent: create \"SFProphet\" first"},
        {"a name the level does not know", "noSuchApi(0);", nullptr, "noSuchApi is not a name the level knows"},
        // Below the hero, who walks up afterwards.
        {"a loop of 100000 monsters", "for (i in 0...100000) new ZRat(hero.x, hero.y + 4);", nullptr,
         "A level holds at most 256 monsters: no room for ZRat"},
    };
    const int count = int(std::size(cases));
    Scenario s;
    s.screen(480, 270).atChapter(Step::Capital).frames(count * FRAMES).watch("hero", heroWatch);
    // The monsters the level holds: the loop of `new` stops at its bound, whatever the message says.
    s.watch("monsters", [] {
        if (!Game::inst) return std::string("-");
        int n = 0;
        for (auto& e : Game::inst->entities) n += e && e->kind.tag == ent::EntityKind::EMob;
        return std::to_string(n);
    });
    for (int i = 0; i < count; i++) {
        const Case& c = cases[i];
        const int base = i * FRAMES;
        s.expectError(at + c.error);
        s.call(base + ENTER, [c] { enterDamagedHall(c); });
        s.keyDown(base + WALK, SDLK_UP).keyUp(base + FRAMES - 5, SDLK_UP);
    }
    auto r = play::play(s);
    EXPECT_EQ(r.framesRun, count * FRAMES);
    ASSERT_EQ(r.errors.size(), size_t(count)) << r.text();
    auto& w = r.watches["hero"];
    ASSERT_EQ(w.size(), size_t(count * FRAMES));
    for (int i = 0; i < count; i++) {
        SCOPED_TRACE(cases[i].what);
        const int base = i * FRAMES;
        EXPECT_EQ(r.errors[size_t(i)].message, at + cases[i].error);
        EXPECT_GE(r.errors[size_t(i)].frame, base + ENTER) << r.text();
        EXPECT_LT(r.errors[size_t(i)].frame, base + WALK) << r.text();
        EXPECT_EQ(w[size_t(base + WALK - 1)].rfind("MagusHall ", 0), 0u) << r.text();
        EXPECT_NE(w[size_t(base + WALK - 1)], w[size_t(base + FRAMES - 1)]) << "the hero never walked\n" << r.text();
        if (std::string(cases[i].error).find("256 monsters") != std::string::npos) {
            EXPECT_EQ(r.watches["monsters"][size_t(base + WALK - 1)], "256");
        }
    }
}

}  // namespace damaged_scripts_play_test
