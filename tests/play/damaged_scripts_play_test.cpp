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

// The sample's first chart, as the game reads it.
std::string sampleChart() {
    auto bytes = hxd::Res::load(rt::String(CHART))->entry->getBytes();
    return std::string(bytes->data.begin(), bytes->data.end());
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

// Mounts the case's pack, then enters the hall by its door.
void enterDamagedHall(const Case& c) {
    hxd::fmt::pak::Writer w;
    std::string script = hallScript(c.line);
    w.add(SCRIPT, std::string_view(script));
    std::string chart = c.chart ? c.chart() : std::string();
    if (c.chart) w.add(CHART, std::string_view(chart));
    std::string pak = "/tmp/qv-play-damaged-scripts-" + std::to_string(::getpid()) + ".pak";
    w.writeFile(pak);
    dynamic_cast<hxd::fmt::pak::FileSystem*>(hxd::Res::get_loader()->fs.get())->loadPak(rt::String(pak));
    ::unlink(pak.c_str());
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

// A style whose start fails in a continuation that a wait of the game's queue runs: the failure is
// reported once, with the script's file and line, the wait ends, and the hero walks again.
TEST(PlayTestDamagedScripts, AStyleThatFailsToStartIsReportedOnceAndTheHeroWalksOn) {
    constexpr int ENTER = 3, WALK = 15, FRAMES = 35;
    const std::string at = std::string(SCRIPT) + ":6: ";
    const Case cases[] = {
        {"a truncated chart", "startDDR(0);", [] { return sampleChart().substr(0, 60); },
         "Failed to decode PNG past/DDR/partition.png: read beyond end of data"},
        {"a chart of junk", "startDDR(0);", [] { return std::string(300, 'x'); },
         "Unsupported texture format past/DDR/partition.png"},
        {"an empty chart", "startDDR(0);", [] { return std::string(); }, "Unsupported texture format past/DDR/partition.png"},
        {"a chart of 100000 x 100000 pixels", "startDDR(0);", hugeChart, "Invalid image size 100000x100000"},
        {"a chart index past the last", "startDDR(99);", nullptr, "startDDR: no rhythm pattern has the index 99"},
        {"a negative chart index", "startDDR(-1);", nullptr, "startDDR: no rhythm pattern has the index -1"},
        {"a chart index that is no number", "startDDR(0 / 0);", nullptr, "startDDR: no rhythm pattern has the index -2147483648"},
        {"a versus match without an opponent", "startStreetFighter(false);", nullptr,
         "The versus match needs an opponent: create \"SFProphet\" first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s;
        s.screen(480, 270).atChapter(Step::Capital).frames(FRAMES).expectError(at + c.error).watch("hero", heroWatch);
        s.call(ENTER, [c] { enterDamagedHall(c); });
        s.keyDown(WALK, SDLK_UP).keyUp(FRAMES - 5, SDLK_UP);
        auto r = play::play(s);
        ASSERT_EQ(r.errors.size(), 1u) << r.text();
        EXPECT_EQ(r.errors[0].message, at + c.error);
        EXPECT_LT(r.errors[0].frame, WALK) << r.text();
        EXPECT_EQ(r.framesRun, FRAMES);
        auto& w = r.watches["hero"];
        ASSERT_EQ(w.size(), size_t(FRAMES));
        EXPECT_EQ(w[WALK - 1].rfind("MagusHall ", 0), 0u) << r.text();
        EXPECT_NE(w[WALK - 1], w[FRAMES - 1]) << "the hero never walked\n" << r.text();
    }
}

}  // namespace damaged_scripts_play_test
