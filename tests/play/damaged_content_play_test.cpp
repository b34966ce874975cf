// Play-tests of damaged content in the new game styles, in the real program over the sample: a pack
// of the test's own mounted over the sample carries a damaged script line, or a database row is
// damaged in the running game. Each case ends in its one error line, naming the script line or the
// row, and the game goes on: the hero still moves by the keys, or a level that cannot be built
// fails cleanly back to the title. Nothing hangs and no style starts on nonsense.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cdb/Parser.h"
#include "cdb/Types.h"
#include "ent/FighterBase.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h3d/Vector.h"
#include "hxd/Res.h"
#include "hxd/fmt/hmd/Data.h"
#include "hxd/fmt/hmd/Reader.h"
#include "hxd/fmt/hmd/Writer.h"
#include "hxd/fs/BytesFileEntry.h"
#include "hxd/fs/FileInput.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Any.h"
#include "hxd/res/Loader.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "map/Level.h"
#include "play/harness.h"
#include "rt/Array.h"
#include "rt/Error.h"
#include "ui/SelectMenu.h"
#include "ui/Title.h"
#include "ui/UI.h"

namespace damaged_content_play_test {

using play::Scenario;

namespace {

const char* const kYardScript = "extra/script/antik/MagiMachines.js";
const char* const kFlightScript = "extra/script/futur/Shooter.js";

// Mounts a pack of the test's own holding `text` at `path` over the sample (and over the packs
// mounted before it); a level already in play starts its script again from it when `restart` says
// so (before the level, the level reads it when it loads).
void mountScript(const std::string& path, const std::string& text, bool restart = true) {
    hxd::fmt::pak::Writer w;
    w.add(path, std::string_view(text));
    std::string pak = "/tmp/qv-play-damaged-" + std::to_string(::getpid()) + ".pak";
    w.writeFile(pak);
    dynamic_cast<hxd::fmt::pak::FileSystem*>(hxd::Res::get_loader()->fs.get())->loadPak(rt::String(pak));
    ::unlink(pak.c_str());
    if (restart && Game::inst && Game::inst->level) Game::inst->initScript();
}

// The yard's script reduced to one line, run as the level's script starts.
void yardLine(const std::string& line) {
    mountScript(kYardScript, "function init() {\n\tsync(later);\n}\nfunction later() {\n\t" + line + "\n}\n");
}

// The sample's flight script (read once, before a pack of the test's is mounted over it) with one
// line changed. The flight's first row is left whole: the event that starts the flight hands the
// craft back once the flight first waits, and the damaged line runs after that wait. A flight in
// play is entered again, so that it starts from its beginning with the damaged line.
void flightLine(const std::string& from, const std::string& to) {
    static const std::string sample = hxd::Res::load(rt::String(kFlightScript))->toText().utf8();
    std::string text = sample;
    size_t at = text.find(from);
    if (at == std::string::npos) rt::throwError(rt::String("Not in the flight script: ") + rt::String(from));
    bool inFlight = Game::inst && Game::inst->level;
    mountScript(kFlightScript, text.replace(at, from.size(), to), !inFlight);
    if (inFlight) Game::inst->changeLevel();
}

// The sample's Ogg sound at `path` with 1,500 bytes taken out from the start of its second page
// of sound (the first whose frames reach past its first page's): the decoder meets a hole there.
std::string secondSoundPageCut(const char* path) {
    auto bytes = hxd::Res::load(rt::String(path))->entry->getBytes();
    std::string ogg(bytes->data.begin(), bytes->data.end());
    int64_t first = 0;
    for (size_t at = ogg.find("OggS"); at != std::string::npos && at + 14 < ogg.size(); at = ogg.find("OggS", at + 4)) {
        int64_t granule = 0;
        std::memcpy(&granule, ogg.data() + at + 6, 8);
        if (first == 0) first = granule;
        else if (granule > first && at + 1500 < ogg.size()) return ogg.erase(at, 1500);
    }
    rt::throwError(rt::String("No second page of sound in ") + rt::String(path));
}

rt::Value monsterRow(const char* kind) { return Data::monster->resolve(rt::Value(rt::String(kind))); }

// Sets a column of the rat's row, the columns an earlier case of the run set given back their
// sample's figures first.
void setRatColumn(const char* column, const rt::Value& v) {
    static std::map<std::string, rt::Value> sample;
    rt::Value row = monsterRow("ZRat");
    for (auto& [name, figure] : sample) cdb::setMember(row, rt::String(name), figure);
    if (!sample.count(column)) sample[column] = cdb::member(row, rt::String(column));
    cdb::setMember(row, rt::String(column), v);
}

rt::Value levelRow(const char* level, int32_t time) {
    for (auto& row : Data::levelData->all->items)
        if (cdb::member(row, "level").asString() == rt::String(level) && cdb::member(row, "time").toInt() == time) return row;
    rt::throwError(rt::String("No level row ") + rt::String(level));
}

// The level and the hero's column (the keys below move it sideways; a flight's scroll and rows
// leave it), or where the program is without a hero.
std::string hero() {
    Game* g = Game::inst.get();
    if (!g) return ui::Title::current ? "title" : "other";
    if (!g->level || !g->hero || !g->hero->sprite) return "none";
    char s[64];
    std::snprintf(s, sizeof s, "%s %.2f", g->level->id().utf8().c_str(), g->hero->sprite->x);
    return s;
}

// Whether the hero's place changed from one frame to the next anywhere in [from, to).
bool movedBetween(const std::vector<std::string>& w, int from, int to) {
    for (int f = from + 1; f < to && f < int(w.size()); f++)
        if (w[size_t(f)] != w[size_t(f - 1)] && w[size_t(f)].find(' ') != std::string::npos) return true;
    return false;
}

struct Case {
    const char* what;
    bool flight;                  // the shoot-em-up's chapter, else a new game in the yard
    std::function<void()> damage;
    const char* error;            // the one failure reported (a part of its text)
    bool scriptLine;              // the failure names the script's file and line
};

}  // namespace

// Each damaged script line or database row ends in its error line, and the hero flies or walks
// on by the keys: a row of monsters without room or with none, a scroll that is no speed, a
// tactics battle that would put the hero off the level, a laboratory battle without robots,
// monster rows with a text for a number or figures out of range, a hero moved to no place, an
// event handler that is no function, a music's volume out of range, an init that calls one of
// the script's waiting functions and threads that double every frame.
TEST(PlayTestDamagedContent, EachDamagedLineOrRowEndsInItsErrorAndTheHeroMovesOn) {
    auto rat = [](const char* column, rt::Value v) {
        return [column, v] {
            setRatColumn(column, v);
            yardLine("new ZRat(hero.x + 2, hero.y);");
        };
    };
    const Case cases[] = {
        {"a row of 100000 monsters", true, [] { flightLine("row(1, 4);", "row(0, 100000);"); },
         "row(0, 100000): a row holds 1 to 8 monsters", true},
        {"a row of -5 monsters", true, [] { flightLine("row(1, 4);", "row(0, -5);"); },
         "row(0, -5): a row holds 1 to 8 monsters", true},
        {"a loop of monsters without a row", true,
         [] { flightLine("row(1, 4);", "for( i in 0...100000 ) new SVovuz(30, -6, getOZ() + 6);"); },
         "A row holds at most 64 monsters: no room for SVovuz", true},
        {"a scroll speed of 0/0", true, [] { flightLine("row(1, 4);", "scrollSpeed(0/0);"); },
         "scrollSpeed: NaN is not a speed from 0 to 8", true},
        {"a scroll speed of 1e300", true, [] { flightLine("row(1, 4);", "scrollSpeed(1e300);"); },
         "scrollSpeed: 1e+300 is not a speed from 0 to 8", true},
        {"a tactics battle ending far off the level", false, [] { yardLine("startTactics(100000, 100000);"); },
         "startTactics: the hero's place 100000, 100000 is not a cell of the level's", true},
        {"a tactics battle ending nowhere", false, [] { yardLine("startTactics(-5, 0/0);"); },
         "startTactics: the hero's place -5, NaN is not a cell of the level's", true},
        {"a laboratory battle without robots", false, [] { yardLine("startLaboMode([], false);"); },
         "startLaboMode: no robots to fight in []", true},
        {"a laboratory battle of null", false, [] { yardLine("startLaboMode(null, false);"); },
         "startLaboMode: no robots to fight in null", true},
        {"a text for a monster's life", false, rat("life", rt::Value(rt::String("lots"))),
         "Can't cast String to Int in sheet monster, row ZRat, column life", true},
        {"a negative monster life", false, rat("life", rt::Value(-5)),
         "Figure -5 outside 0 to 1000000 in sheet monster, row ZRat, column life", true},
        {"a huge monster attack", false, rat("attack", rt::Value(2000000000)),
         "Figure 2000000000 outside 0 to 1000000 in sheet monster, row ZRat, column attack", true},
        {"a monster speed of NaN", false, rat("speed", rt::Value(std::nan(""))),
         "in sheet monster, row ZRat, column speed", true},
        // 1,000,000 appends of a kilobyte; the bound set 16 MiB above the text alive now, so
        // that the case stays cheap.
        {"a script that keeps growing its text", false,
         [] {
             logic::Script::maxTextUnits = rt::String::liveUnits() + (int64_t(8) << 20);
             yardLine("var k = 'x'; for (j in 0...10) k += k; var s = ''; for (i in 0...1000000) s += k;");
         },
         "Script memory full: more than ", true},
        {"the hero moved to 0/0", false, [] { yardLine("hero.x = 0/0;"); }, "x: NaN is not a position", true},
        {"the hero moved to 1/0", false, [] { yardLine("hero.y = 1/0;"); }, "y: Infinity is not a position", true},
        {"a music's volume of 3", false, [] { yardLine("music('intro', 3);"); }, "music: 3 is not a volume from 0 to 1", true},
        {"an event handler that is a number", false, [] { yardLine("setEvent('bell', 1);"); }, "setEvent: 1 is not a function", true},
        {"an init calling a waiting function", false,
         [] { mountScript(kYardScript, "function init() {\n\tlater();\n}\nfunction later() {\n\twait(1);\n}\n"); },
         "init calls later, which waits: init runs at once, without waiting (sync(later) starts it)", true},
        {"an init that is a number", false, [] { mountScript(kYardScript, "init = 1;\n"); },
         "extra/script/antik/MagiMachines.js: init: 1 is not a function", false},
        // Last of the yard's: the threads stay at the bound, a few hundred each frame, in the
        // runner left behind (the bound lowered from 10,000, so that the case stays cheap).
        {"threads that double every frame", false,
         [] {
             logic::Script::maxThreads = 300;
             mountScript(kYardScript, "function init() {\n\tsync(f);\n}\nfunction f() {\n\twait(0);\n\tasync(f());\n\tasync(f());\n}\n");
         },
         "A script keeps at most 300 threads alive: async cannot start one more", true},
    };
    // The cases of each style follow one another in one run: the flight's entered again with each
    // damaged script, the yard's script started again with each line. The flight's second row,
    // which runs the damaged line, comes some 70 frames in; the keys come after the failure in both
    // styles.
    const std::regex named("^extra/script/[a-z]+/[A-Za-z0-9]+\\.js:[0-9]+: .*");
    for (bool flight : {true, false}) {
        SCOPED_TRACE(flight ? "the flight" : "the yard");
        const int keys = flight ? 90 : 25, span = keys + 50;
        std::vector<const Case*> run;
        for (const Case& c : cases)
            if (c.flight == flight) run.push_back(&c);
        const int frames = int(run.size()) * span;
        Scenario s;
        s.frames(frames).screen(480, 270).watch("hero", hero);
        if (flight) s.atChapter(Step::Shoot);
        for (size_t i = 0; i < run.size(); i++) {
            const int base = int(i) * span;
            s.expectError(run[i]->error).call(base + (flight ? 0 : 10), run[i]->damage);
            s.keyDown(base + keys, SDLK_RIGHT).keyUp(base + keys + 20, SDLK_RIGHT);
            s.keyDown(base + keys + 25, SDLK_LEFT).keyUp(base + keys + 45, SDLK_LEFT);
        }
        auto r = play::play(s);
        ASSERT_EQ(r.errors.size(), run.size()) << r.text();
        auto& w = r.watches["hero"];
        ASSERT_EQ(w.size(), size_t(frames));
        for (size_t i = 0; i < run.size(); i++) {
            const Case& c = *run[i];
            SCOPED_TRACE(c.what);
            const int base = int(i) * span;
            EXPECT_NE(r.errors[i].message.find(c.error), std::string::npos) << r.errors[i].message;
            EXPECT_GE(r.errors[i].frame, base);
            EXPECT_LT(r.errors[i].frame, base + keys);
            if (c.scriptLine) {
                EXPECT_TRUE(std::regex_match(r.errors[i].message, named)) << r.errors[i].message;
            }
            const std::string& last = w[size_t(base + span - 1)];
            EXPECT_EQ(last.rfind(flight ? "Shooter " : "MagiMachines ", 0), 0u) << last;
            EXPECT_FALSE(movedBetween(w, base + keys - 10, base + keys)) << r.text();
            EXPECT_TRUE(movedBetween(w, base + keys, base + span)) << r.text();
        }
    }
}

// A level row without its layers is refused in every level style before the level in play is
// taken down: the hero stays in the yard and walks on.
TEST(PlayTestDamagedContent, ALevelRowWithoutLayersIsRefusedInEveryStyle) {
    struct Entry {
        const char* level;
        int32_t time;
    };
    // One level of each class: top-down 2D and 3D, the final boss's, platform 2D and 3D, the world
    // maps of the present and of the futur, and the shoot-em-up.
    static const Entry entries[] = {{"Forest", 0},          {"Foreland", 2},        {"ZFinalBoss", 2},
                                    {"WindvalleyClimb", 0}, {"WindvalleyClimb", 2}, {"WorldMap", 1},
                                    {"WorldMap", 2},        {"Shooter", 2}};
    Scenario s;
    const int keys = 40, frames = 90;
    s.frames(frames).screen(480, 270).watch("hero", hero);
    s.watch("classes", [] {
        if (!Data::levelData || !Game::inst) return std::string("-");
        std::set<std::string> classes;
        for (auto& e : entries) {
            rt::Value entry = Data::levelEntry->resolve(rt::Value(rt::String(e.level)));
            int kind = cdb::member(entry, "kind").toInt();
            classes.insert(Game::levelClassName(kind, rt::String(e.level), e.time, Game::eraOf(e.time)).utf8());
        }
        return std::to_string(classes.size());
    });
    s.call(10, [] {
        for (auto& e : entries) cdb::setMember(levelRow(e.level, e.time), rt::String("layers"), rt::Value());
    });
    for (size_t i = 0; i < std::size(entries); i++) {
        s.expectError(std::string("Missing column layers in sheet levelData, row ") + entries[i].level + " (");
        s.call(12 + 2 * int(i), [i] {
            Game* g = Game::inst.get();
            g->state->currentLevel = rt::String(entries[i].level);
            g->state->currentTime = entries[i].time;
            g->changeLevel();
        });
    }
    s.keyDown(keys, SDLK_RIGHT).keyUp(keys + 20, SDLK_RIGHT).keyDown(keys + 25, SDLK_LEFT).keyUp(keys + 45, SDLK_LEFT);
    auto r = play::play(s);
    EXPECT_EQ(r.errors.size(), std::size(entries)) << r.text();
    EXPECT_EQ(r.watches["classes"][10], "8");
    auto& w = r.watches["hero"];
    ASSERT_EQ(w.size(), size_t(frames));
    EXPECT_EQ(w[size_t(frames - 1)].rfind("MagiMachines ", 0), 0u) << w[size_t(frames - 1)];
    EXPECT_TRUE(movedBetween(w, keys, frames)) << r.text();
}

// A collision or tile layer of junk (a few cells for the whole grid), a layer whose data is a
// number or whose mode is unknown, a trigger's action out of range fails the level's build naming
// the level and the layer or the trigger, and the program goes back to the title as after any
// level that cannot load.
TEST(PlayTestDamagedContent, AJunkLayerOrTriggerFailsTheLevelCleanly) {
    struct Case {
        const char* what;
        std::function<void(const rt::Value& row)> damage;
        const char* error;
    };
    auto firstLayer = [](const rt::Value& row) { return cdb::member(row, "layers").as<rt::Array>()->get(0); };
    const Case cases[] = {
        {"a collision layer of junk", [](const rt::Value& row) { cdb::setMember(row, rt::String("collide"), rt::Value(rt::String("AAAA"))); },
         "Level MagiMachines: layer collide holds 3 cells, not "},
        {"a tile layer of junk",
         [&](const rt::Value& row) { cdb::setMember(cdb::member(firstLayer(row), "data"), rt::String("data"), rt::Value(rt::String("AAAA"))); },
         "Level MagiMachines: layer ground holds 1 cells, not 20 x 14"},
        {"a layer whose data is a number",
         [&](const rt::Value& row) { cdb::setMember(firstLayer(row), rt::String("data"), rt::Value(5)); },
         "Level MagiMachines, layer ground: no tile sheet in 5"},
        {"a layer of an unknown mode",
         [](const rt::Value& row) {
             auto layers = cdb::member(cdb::member(row, "props"), "layers").as<rt::Array>();
             cdb::setMember(cdb::member(layers->get(0), "p"), rt::String("mode"), rt::Value(rt::String("wobble")));
         },
         "Level MagiMachines, layer ground: unknown layer mode wobble"},
        {"a trigger's action out of range",
         [](const rt::Value& row) {
             auto action = rt::create<rt::Array>();
             action->push(rt::Value(99));
             cdb::setMember(cdb::member(row, "triggers").as<rt::Array>()->get(0), rt::String("action"), rt::Value(action));
         },
         "Level MagiMachines, trigger at ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = play::play(Scenario()
                                .frames(60)
                                .screen(480, 270)
                                .expectError(std::string("Can't load level MagiMachines (antik): ") + c.error)
                                .watch("hero", hero)
                                .call(10, [&c] {
                                    c.damage(levelRow("MagiMachines", 3));
                                    Game::inst->logic->setLevel(rt::String("MagiMachines"), rt::String("pre"));
                                }));
        ASSERT_EQ(r.errors.size(), 1u) << r.text();
        EXPECT_EQ(r.watches["hero"][59], "title") << r.text();
    }
}

namespace {

// A model file's bytes with its header changed by `change` (read and written again by the
// engine's own reader and writer, the data block kept).
void changeHeader(std::string& bytes, const std::function<void(hxd::fmt::hmd::Data&)>& change) {
    auto file = rt::Bytes::of(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    auto entry = rt::create<hxd::fs::BytesFileEntry>("model.FBX", file);
    auto d = rt::create<hxd::fmt::hmd::Reader>(rt::create<hxd::fs::FileInput>(entry))->readHeader();
    d->data = rt::Bytes::of(std::vector<uint8_t>(file->data.begin() + d->dataPosition, file->data.end()));
    change(*d);
    auto out = rt::Bytes::alloc(0);
    rt::create<hxd::fmt::hmd::Writer>(out)->write(*d);
    bytes.assign(out->data.begin(), out->data.end());
}

// The level row's layer of that name.
rt::Value layerOf(const rt::Value& row, const char* name) {
    for (auto& l : cdb::member(row, "layers").as<rt::Array>()->items)
        if (cdb::member(l, "name").toString() == rt::String(name)) return l;
    rt::throwError(rt::String("No layer ") + rt::String(name));
}

// Sets one cell of a tile layer (its text written again as Base64 of the raw cells).
void setCell(const rt::Value& row, const char* layer, int32_t cell, int value) {
    rt::Value d = cdb::member(layerOf(row, layer), "data");
    std::vector<int> cells = cdb::Types::decodeTileLayer(cdb::member(d, "data").asString());
    cells.at(size_t(cell)) = value;
    static const char* const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes, text;
    for (int v : cells) bytes += {char(v & 255), char((v >> 8) & 255)};
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) n |= uint8_t(bytes[i + 2]);
        for (size_t k = 0; k < 4; k++) text += k <= bytes.size() - i ? digits[(n >> (18 - 6 * k)) & 63] : '=';
    }
    cdb::setMember(d, rt::String("data"), rt::Value(rt::String(text)));
}

}  // namespace

// A 3D level's layers and placed rows are checked as a 2D level's: a height of 65535, no height
// layer (the level was drawn flat), a ground tile past its sheet (the level drawn in one tile), a
// trigger, a monster or a person placed at 1e308 (a white screen, and they were gone) fail the
// level's build naming the level and the cell or the row, and the program goes back to the title.
TEST(PlayTestDamagedContent, ADamaged3dLevelFailsCleanlyNamingItsCellOrRow) {
    struct Case {
        const char* what;
        std::function<void(const rt::Value& row)> damage;
        const char* error;
    };
    auto first = [](const rt::Value& row, const char* column) { return cdb::member(row, column).as<rt::Array>()->get(0); };
    const Case cases[] = {
        {"a height of 65535", [](const rt::Value& row) { setCell(row, "height", 43 + 2, 65535); },
         "Level Foreland, layer height, cell (2, 1): height 65535 is outside 0 to 14"},
        {"no height layer",
         [](const rt::Value& row) {
             auto layers = cdb::member(row, "layers").as<rt::Array>();
             for (size_t i = 0; i < layers->items.size(); i++)
                 if (cdb::member(layers->items[i], "name").toString() == rt::String("height")) layers->items.erase(layers->items.begin() + long(i));
         },
         "Level Foreland: no height layer"},
        {"a ground tile past its sheet", [](const rt::Value& row) { setCell(row, "ground", 5, 60000); },
         "Level Foreland, layer ground, cell (5, 0): tile 59999 lies outside the tileset"},
        {"a trigger at 1e308", [&](const rt::Value& row) { cdb::setMember(first(row, "triggers"), rt::String("x"), rt::Value(1e308)); },
         "Level Foreland: a trigger at (1e+308, 4) is not a cell of the level's 43 x 16"},
        {"a monster at 1e308", [&](const rt::Value& row) { cdb::setMember(first(row, "monsters"), rt::String("y"), rt::Value(1e308)); },
         "Level Foreland: a monster ZGuard at (28, 1e+308) is not a cell of the level's 43 x 16"},
        {"a person at -1e308", [&](const rt::Value& row) { cdb::setMember(first(row, "npcs"), rt::String("x"), rt::Value(-1e308)); },
         "Level Foreland: a person Prophet at (-1e+308, 10) is not a cell of the level's 43 x 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = play::play(Scenario()
                                .frames(40)
                                .screen(480, 270)
                                .expectError(std::string("Can't load level Foreland (futur): ") + c.error)
                                .watch("hero", hero)
                                .call(10, [&c] {
                                    c.damage(levelRow("Foreland", 2));
                                    Game* g = Game::inst.get();
                                    g->state->currentLevel = rt::String("Foreland");
                                    g->state->currentTime = 2;
                                    g->changeLevel();
                                }));
        ASSERT_EQ(r.errors.size(), 1u) << r.text();
        EXPECT_EQ(r.watches["hero"][39], "title") << r.text();
    }
}

// A model of a 3D level damaged past its header, its data block junk or its vertices without the
// input the level reads, fails the level's build with one line naming the model's file.
TEST(PlayTestDamagedContent, AModelDamagedPastItsHeaderFailsItsLevelNamingTheFile) {
    static const char* const kModel = "futur/maps/capital/cliff01.FBX";
    struct Case {
        const char* what;
        void (*damage)(std::string& bytes);
        const char* error;
    };
    const Case cases[] = {
        {"a data block of junk",
         [](std::string& b) {
             int32_t at = 0;
             std::memcpy(&at, b.data() + 4, 4);  // the data block's position
             std::fill(b.begin() + at, b.end(), '\xFF');
         },
         "Can't load level Capital (futur): Invalid HMD data: futur/maps/capital/cliff01.FBX geometry 0: index 65535 of "},
        {"vertices without positions", [](std::string& b) { b.replace(b.find("position"), 8, "pozition"); },
         "Can't load level Capital (futur): Missing required position in futur/maps/capital/cliff01.FBX"},
        {"a node's transform of NaN",
         [](std::string& b) { changeHeader(b, [](hxd::fmt::hmd::Data& d) { d.models.at(0).position.qx = std::nan(""); }); },
         "Can't load level Capital (futur): Invalid HMD data: model 0 transform is not finite in futur/maps/capital/cliff01.FBX"},
        {"a node scaled by 0", [](std::string& b) { changeHeader(b, [](hxd::fmt::hmd::Data& d) { d.models.back().position.sz = 0; }); },
         "Can't load level Capital (futur): Invalid HMD data: model "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = play::play(Scenario().frames(60).screen(480, 270).expectError(c.error).watch("hero", hero).call(10, [&c] {
            auto bytes = hxd::Res::load(rt::String(kModel))->entry->getBytes();
            std::string model(bytes->data.begin(), bytes->data.end());
            c.damage(model);
            mountScript(kModel, model, false);
            Game* g = Game::inst.get();
            g->state->currentLevel = rt::String("Capital");
            g->state->currentTime = 2;
            g->changeLevel();
        }));
        ASSERT_EQ(r.errors.size(), 1u) << r.text();
        const std::string& m = r.errors[0].message;
        EXPECT_NE(m.find(c.error), std::string::npos) << m;
        // Named once, wherever in the library the failure arose.
        EXPECT_EQ(m.find(kModel), m.rfind(kModel)) << m;
        EXPECT_EQ(r.watches["hero"][59], "title") << r.text();
    }
}

// The 3D hero's model names a texture the packs lack: the box stands where he is, with no
// animation's name floating over it, through the capital's opening line; one line names the
// texture and the model.
TEST(PlayTestDamagedContent, AModelWithoutItsTextureIsTheBoxAndOneLineNamingTheTexture) {
    static const char* const kModel = "futur/chars/Hero/Model.FBX";
    Scenario s;
    s.frames(110).screen(480, 270).watch("hero", hero);
    s.watch("figure", [] {
        Game* g = Game::inst.get();
        auto* s3 = g && g->hero ? dynamic_cast<Sprite3d*>(g->hero->sprite.get()) : nullptr;
        if (!s3 || !s3->obj) return std::string("-");
        std::string out = Sprite3d::isPlaceholderBox(s3->obj.get()) ? "box" : "model";
        if (s3->animText && s3->animText->parent) out += " label " + s3->animText->text.utf8();
        return out;
    });
    s.call(10, [] {
        auto bytes = hxd::Res::load(rt::String(kModel))->entry->getBytes();
        std::string model(bytes->data.begin(), bytes->data.end());
        size_t at = model.find("figure.png");
        if (at == std::string::npos) rt::throwError("The hero's model names no figure.png");
        mountScript(kModel, model.replace(at, 10, "fXgure.png"), false);
        Game* g = Game::inst.get();
        g->state->currentLevel = rt::String("Capital");
        g->state->currentTime = 2;
        g->changeLevel();
    });
    // Where the box's middle is drawn, in screen pixels.
    s.watch("boxAt", [] {
        Game* g = Game::inst.get();
        auto* s3 = g && g->hero ? dynamic_cast<Sprite3d*>(g->hero->sprite.get()) : nullptr;
        auto p = s3 ? s3->getScreenPos(0, 0, 0.75) : nullptr;
        return p ? std::to_string(int(std::lround(p->x))) + " " + std::to_string(int(std::lround(p->y))) : std::string("-");
    });
    s.screenshot(100, "the box");
    auto r = play::play(s);
    ASSERT_TRUE(r.errors.empty()) << r.text();
    auto& fig = r.watches["figure"];
    ASSERT_EQ(fig.size(), 110u);
    for (int f = 30; f < 110; f++) ASSERT_EQ(fig[size_t(f)], "box") << "frame " << f << "\n" << r.text();
    // The box reads red under the capital's light, whatever the hero's shade does to his colour.
    ASSERT_EQ(r.pictures.size(), 1u);
    int bx = -1, by = -1;
    ASSERT_EQ(std::sscanf(r.watches["boxAt"][100].c_str(), "%d %d", &bx, &by), 2) << r.watches["boxAt"][100];
    const auto& pic = r.pictures[0];
    double red = pic.share(bx - 6, by - 6, bx + 6, by + 6, [](int cr, int cg, int cb) { return cr > 60 && cr > 2 * cg && cr > 2 * cb; });
    EXPECT_GT(red, 0.9) << "the box at " << bx << " " << by << " reads 0x" << std::hex << pic.at(bx, by);
    std::vector<std::string> lines;
    for (auto& w : r.warnings)
        if (w.message.find("missing") != std::string::npos) lines.push_back(w.message);
    EXPECT_EQ(lines, std::vector<std::string>{"missing texture futur/chars/Hero/fXgure.png of model futur/chars/Hero/Model.FBX"})
        << r.text();
}

// The 3D hero's standing animation is damaged, its sampling NaN (under the sanitizers its frame was
// no int), and so is the shared one the people stand by, of no frame: one line names each file,
// and he shows the animation as missing, its name over him (said once), as he stands through the
// capital's opening line.
TEST(PlayTestDamagedContent, ADamagedAnimationIsNamedAndShownMissing) {
    static const char* const kOwn = "futur/chars/Hero/Anim_stand.FBX";
    static const char* const kShared = "futur/chars/Default/Anim_stand.FBX";
    Scenario s;
    const int frames = 100;
    s.frames(frames).screen(480, 270).watch("hero", hero);
    s.watch("label", [] {
        Game* g = Game::inst.get();
        auto* s3 = g && g->hero ? dynamic_cast<Sprite3d*>(g->hero->sprite.get()) : nullptr;
        return s3 && s3->animText && s3->animText->parent ? s3->animText->text.utf8() : std::string("-");
    });
    s.call(10, [] {
        auto damaged = [](const char* path, const std::function<void(hxd::fmt::hmd::Animation&)>& change) {
            auto bytes = hxd::Res::load(rt::String(path))->entry->getBytes();
            std::string anim(bytes->data.begin(), bytes->data.end());
            changeHeader(anim, [&](hxd::fmt::hmd::Data& d) { change(d.animations.at(0)); });
            mountScript(path, anim, false);
        };
        damaged(kOwn, [](hxd::fmt::hmd::Animation& a) { a.sampling = std::nan(""); });
        damaged(kShared, [](hxd::fmt::hmd::Animation& a) { a.frames = 0; });
        Game* g = Game::inst.get();
        g->state->currentLevel = rt::String("Capital");
        g->state->currentTime = 2;
        g->changeLevel();
    });
    s.screenshot(60, "the hero standing");
    auto r = play::play(s);
    ASSERT_TRUE(r.errors.empty()) << r.text();
    std::vector<std::string> lines;
    for (auto& w : r.warnings) lines.push_back(w.message);
    // Each file once, and each model's missing "stand" once: the hero's, and the people's of the
    // capital who stand by the shared one.
    auto count = [&](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
    EXPECT_EQ(count(std::string("Invalid HMD data: animation 0 sampling NaN in ") + kOwn + "; its animation is shown missing"), 1) << r.text();
    EXPECT_EQ(count(std::string("Invalid HMD data: animation 0 frames 0 in ") + kShared + "; its animation is shown missing"), 1) << r.text();
    EXPECT_EQ(count("missing animation \"stand\" of model futur/chars/Hero/Model.FBX (EHero)"), 1) << r.text();
    for (auto& l : lines) {
        EXPECT_EQ(count(l), 1) << l;
        if (l.find(" its animation is shown missing") == std::string::npos) {
            EXPECT_EQ(l.rfind("missing animation \"stand\" of model ", 0), 0u) << l;
        }
    }
    auto& label = r.watches["label"];
    ASSERT_EQ(label.size(), size_t(frames));
    EXPECT_EQ(label[60], "stand") << r.text();
    EXPECT_EQ(r.watches["hero"][size_t(frames - 1)].rfind("Capital ", 0), 0u) << r.text();
}

// A music that stops decoding as it streams (bytes lost from its second page of sound, some three
// seconds in, while its second part decodes) is named once with its file, its channel stops and
// the yard goes on: the hero walks by the keys.
TEST(PlayTestDamagedContent, AMusicThatStopsDecodingAsItStreamsIsReportedOnceAndTheYardGoesOn) {
    Scenario s;
    const int keys = 80, frames = 150;
    s.frames(frames).screen(480, 270).watch("hero", hero);
    s.watch("music", [] {
        auto* l = Game::inst ? Game::inst->logic.get() : nullptr;
        if (!l || !l->currentMusic) return std::string("none");
        return std::string(l->currentMusic->manager ? "on" : "off");
    });
    s.call(10, [] {
        mountScript("music/intro.ogg", secondSoundPageCut("music/intro.ogg"), false);
        yardLine("music('intro');");
    });
    s.keyDown(keys, SDLK_RIGHT).keyUp(keys + 20, SDLK_RIGHT).keyDown(keys + 25, SDLK_LEFT).keyUp(keys + 45, SDLK_LEFT);
    auto r = play::play(s);
    ASSERT_EQ(r.warnings.size(), 1u) << r.text();
    EXPECT_EQ(r.warnings[0].message, "Failed to decode OGG data in music/intro.ogg; the sound plays silent");
    auto& music = r.watches["music"];
    ASSERT_EQ(music.size(), size_t(frames));
    // It played before the failure, and not after.
    EXPECT_GT(r.warnings[0].frame, 12) << r.text();
    EXPECT_EQ(music[size_t(r.warnings[0].frame - 1)], "on") << r.text();
    EXPECT_EQ(music[size_t(frames - 1)], "off") << r.text();
    auto& w = r.watches["hero"];
    EXPECT_EQ(w[size_t(frames - 1)].rfind("MagiMachines ", 0), 0u) << w[size_t(frames - 1)];
    EXPECT_TRUE(movedBetween(w, keys, frames)) << r.text();
}

// A damaged sound is named once with its file, and then plays silent, wherever it is played: an
// empty sound played by the yard's script as its level starts leaves the level to load; the
// pause menu's settings list then moves its pointer seven times by the keys, each move playing
// the junk cursor sound of a pack mounted over the sample, without a box that would stop the game.
TEST(PlayTestDamagedContent, ADamagedSoundIsReportedOnceAndThenPlaysSilent) {
    Scenario s;
    s.frames(90).screen(480, 270).watch("hero", hero).call(5, [] {
        mountScript("sfxBank/ui/cursor.wav", std::string("RIFF\x24\0\0\0WAVEfmt junk of a sound", 28), false);
        mountScript("sfxBank/ui/nothing.wav", "", false);
        mountScript(kYardScript, "function init() {\n\tsfx('ui/nothing');\n}\n", false);
        Game::inst->logic->setLevel(rt::String("MagiMachines"), rt::String("pre"));
        Game::inst->state->menu = 4;  // the pause menu opens on the settings page, its list of four lines
    });
    auto key = [&s](int frame, int32_t sym) { s.keyDown(frame, sym).keyUp(frame + 1, sym); };
    key(20, SDLK_p);
    for (int f : {40, 44, 48}) key(f, SDLK_DOWN);
    for (int f : {60, 64, 68}) key(f, SDLK_UP);
    s.watch("line", [] {
        for (auto& w : Game::inst->ui->windows)
            if (auto* l = dynamic_cast<ui::SelectMenu*>(w.get()); l && l->choices.size() == 4) return std::to_string(l->curChoice);
        return std::string("-");
    });
    auto r = play::play(s);
    auto& line = r.watches["line"];
    ASSERT_EQ(line.size(), 90u) << r.text();
    ASSERT_EQ(r.warnings.size(), 2u) << r.text();
    EXPECT_EQ(r.warnings[0].message, "Unexpected end of file in sfxBank/ui/nothing.wav; the sound plays silent");
    EXPECT_LT(r.warnings[0].frame, 20) << r.text();
    EXPECT_EQ(r.watches["hero"][19].rfind("MagiMachines ", 0), 0u) << r.text();
    // The first press named the cursor's sound and moved the pointer, as every press after it:
    // down three lines and back up, a silent sound each time.
    EXPECT_EQ(r.warnings[1].message,
              "only PCM (uncompressed) WAV files are supported in sfxBank/ui/cursor.wav; the sound plays silent");
    EXPECT_EQ(r.warnings[1].frame, 40) << r.text();
    EXPECT_EQ(line[39], "0") << r.text();
    EXPECT_EQ(line[43], "1") << r.text();
    EXPECT_EQ(line[56], "3") << r.text();
    EXPECT_EQ(line[80], "0") << r.text();
}

// A collision layer whose compressed text does not decode (a frame of another version) fails the
// level's build naming the level and the layer, and the program goes back to the title.
TEST(PlayTestDamagedContent, ALayerThatDoesNotDecodeNamesItsLevelAndLayer) {
    auto r = play::play(Scenario()
                            .frames(60)
                            .screen(480, 270)
                            .expectError("Can't load level MagiMachines (antik): Level MagiMachines, layer collide: Invalid version 2")
                            .watch("hero", hero)
                            .call(10, [] {
                                cdb::setMember(levelRow("MagiMachines", 3), rt::String("collide"),
                                               rt::Value(rt::String("BCJNGIBAAAAAAA==")));
                                Game::inst->logic->setLevel(rt::String("MagiMachines"), rt::String("pre"));
                            }));
    ASSERT_EQ(r.errors.size(), 1u) << r.text();
    EXPECT_EQ(r.watches["hero"][59], "title") << r.text();
}

}  // namespace damaged_content_play_test
