// Play-tests of level loads that fail, in the real program over the sample adventure: a damaged
// slot, database row, layer, tile set or interactive object is reported once, naming what is wrong
// where, and the game either stays in the level it was in or goes back to the title; no frame is
// ever drawn of a game without a level. A level whose music is missing or does not decode plays
// without it, the failure reported once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "cdb/Parser.h"
#include "game/CloudSave.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/GameFacts.h"
#include "game/State.h"
#include "hxd/EngineApi.h"
#include "hxd/Res.h"
#include "hxd/Save.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/harness.h"
#include "rt/Array.h"
#include "ui/Title.h"

namespace level_load_play_test {

using play::Scenario;

namespace {

// What the program is in at the end of a frame, and how many frames it has drawn so far.
std::string where() {
    std::string s = !Game::inst ? (ui::Title::current ? "title" : "other") : Game::inst->level ? "level" : "none";
    int drawn = hxd::EngineApi::CURRENT ? hxd::EngineApi::CURRENT->getFrameCount() : 0;
    return s + " " + std::to_string(drawn);
}

// The frames drawn while a game had no level.
std::vector<int> drawnWithoutLevel(const std::vector<std::string>& w) {
    std::vector<int> out;
    for (size_t i = 1; i < w.size(); i++) {
        int before = std::stoi(w[i - 1].substr(w[i - 1].find(' ') + 1)), now = std::stoi(w[i].substr(w[i].find(' ') + 1));
        if (now > before && w[i].rfind("none", 0) == 0) out.push_back(int(i));
    }
    return out;
}

std::string state(const std::string& w) { return w.substr(0, w.find(' ')); }

// The first level's rows, as the running game reads them.
rt::Value entryRow() { return Data::levelEntry->resolve(rt::Value(rt::String("MagiMachines"))); }
rt::Value dataRow() {
    for (auto& row : Data::levelData->all->items)
        if (cdb::member(row, "level").asString() == rt::String("MagiMachines") && cdb::member(row, "time").toInt() == 3) return row;
    return rt::Value();
}
rt::Value firstOf(const rt::Value& row, const char* list) {
    auto a = cdb::member(row, list).as<rt::Array>();
    return a && !a->items.empty() ? a->items[0] : rt::Value();
}

// Sets a column of a row, the columns set before given back their sample's values first: each case
// of a run damages the database anew.
void damageColumn(const rt::Value& row, const char* column, const rt::Value& v) {
    struct Kept {
        rt::Value row;
        rt::String column;
        rt::Value value;
    };
    static std::vector<Kept> kept;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) cdb::setMember(it->row, it->column, it->value);
    kept.clear();
    if (row.isNull()) return;
    kept.push_back({row, rt::String(column), cdb::member(row, rt::String(column))});
    cdb::setMember(row, rt::String(column), v);
}
void undamage() { damageColumn(rt::Value(), "", rt::Value()); }

// The game started again as the program starts it (the title hands slot 0's state over at once):
// from a slot file holding `text`, or a new game when it is empty (the slot's file removed).
void startAgain(const std::string& text) {
    std::string path = hxd::Save::savePath(State::slotPath(0)).utf8();
    if (text.empty())
        std::remove(path.c_str());
    else
        hxd::Save::writeFileAtomic(path, text);
    CloudSave::reset();
    ui::Title::quickState = nullptr;
    ui::Title::quickStart = 0;
    Game::gotoTitle(true);
}

// The level and whether a hero is in it, as the report's facts say at the end of a frame.
std::string levelFacts() {
    GameFacts f = GameFacts::read();
    return f.level.value_or("-") + (f.hero ? " hero" : "");
}

// Into the first level again, at the anchor where a new game starts.
void reenter() { Game::inst->logic->setLevel(rt::String("MagiMachines"), rt::String("pre")); }

void mountPack(const std::string& path, const std::string& bytes) {
    hxd::fmt::pak::Writer w;
    w.add(path, std::string_view(bytes));
    std::string pak = "/tmp/qv-play-level-load-" + std::to_string(::getpid()) + ".pak";
    w.writeFile(pak);
    dynamic_cast<hxd::fmt::pak::FileSystem*>(hxd::Res::get_loader()->fs.get())->loadPak(rt::String(pak));
    ::unlink(pak.c_str());
}

// Plays a run of cases that follow one another, case i in the frames [i * span, (i + 1) * span):
// each case's one failure (`failures`: what the case is, the text its failure holds) comes in its
// span, in order; `check` then reads the case's last frame of the watches "where" and "facts"
// (the run's report for its messages).
void playInSpans(const Scenario& s, int span, const std::vector<std::pair<const char*, const char*>>& failures,
                 const std::function<void(size_t i, const std::string& where, const std::string& facts,
                                                   const std::string& report)>& check,
                 bool warnings = false) {
    auto r = play::play(s);
    // With `warnings`, a span's failure may be a line of the console as well as a report.
    std::vector<play::Report::Error> said = r.errors;
    if (warnings) {
        said.insert(said.end(), r.warnings.begin(), r.warnings.end());
        std::stable_sort(said.begin(), said.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
    }
    ASSERT_EQ(said.size(), failures.size()) << r.text();
    auto& w = r.watches["where"];
    auto& facts = r.watches["facts"];
    ASSERT_EQ(w.size(), failures.size() * size_t(span));
    for (size_t i = 0; i < failures.size(); i++) {
        SCOPED_TRACE(failures[i].first);
        const int base = int(i) * span, last = base + span - 1;
        EXPECT_NE(said[i].message.find(failures[i].second), std::string::npos) << said[i].message;
        EXPECT_GE(said[i].frame, base);
        EXPECT_LE(said[i].frame, last);
        std::vector<std::string> frames(w.begin() + std::max(base - 1, 0), w.begin() + last + 1);
        EXPECT_EQ(drawnWithoutLevel(frames), std::vector<int>{}) << r.text();
        check(i, w[size_t(last)], facts[size_t(last)], r.text());
    }
}

struct Case {
    const char* what;
    std::string slot;                  // a slot's text to start from; the new game when empty
    std::function<void()> damage;      // 10 frames into the case, in the running game
    const char* error;                 // the one failure reported
    const char* after;                 // "title", or "level": the game goes on in its level
};

}  // namespace

TEST(PlayTestLevelLoad, AFailedLoadIsReportedOnceAndNeverLeavesAGameWithoutALevel) {
    const Case cases[] = {
        {"missing level", "cy5:Statey12:currentLevely7:Nowherey11:currentTimei3y9:saveIndexzg", nullptr,
         "Missing level Nowhere", "title"},
        {"a save's unknown period", "cy5:Statey12:currentLevely12:MagiMachinesy11:currentTimei99y9:saveIndexzg", nullptr,
         "MagiMachines.period 99 does not exists", "title"},
        {"missing anchor",
         "cy5:Statey12:currentLevely12:MagiMachinesy11:currentTimei3y11:startAnchory7:nowherey9:saveIndexzg", nullptr,
         "Can't load level MagiMachines (antik): Missing anchor#nowhere for MagiMachines", "title"},
        {"a text in a number column", "",
         [] {
             damageColumn(dataRow(), "width", rt::Value(rt::String("abc")));
             reenter();
         },
         "Can't cast String to Int in sheet levelData, row MagiMachines (antik), column width", "level"},
        {"unknown interactive object kind", "",
         [] {
             damageColumn(firstOf(dataRow(), "actives"), "type", rt::Value(rt::String("Frobnicator")));
             reenter();
         },
         "Can't load level MagiMachines (antik): Unknown interactive object kind Frobnicator", "title"},
        {"missing tile set", "",
         [] {
             damageColumn(cdb::member(firstOf(dataRow(), "layers"), "data"), "file", rt::Value(rt::String("nowhere/tiles.png")));
             reenter();
         },
         "Can't load level MagiMachines (antik): ", "title"},
        {"bad layer data", "",
         [] {
             damageColumn(cdb::member(firstOf(dataRow(), "layers"), "data"), "data", rt::Value(rt::String("%%not layer data%%")));
             reenter();
         },
         "Can't load level MagiMachines (antik): ", "title"},
    };
    // The cases follow one another in one run, each in a span of its own: the first from the
    // program's start, each next one from the game started again (the database's damage undone).
    constexpr int SPAN = 40;
    const int n = int(std::size(cases)), frames = n * SPAN;
    Scenario s;
    s.frames(frames).screen(480, 270).watch("where", where).watch("facts", levelFacts);
    if (!cases[0].slot.empty()) s.inSlot(0, cases[0].slot);
    for (int i = 0; i < n; i++) {
        const Case& c = cases[size_t(i)];
        s.expectError(c.error);
        if (i > 0) {
            std::string slot = c.slot;
            s.call(i * SPAN, [slot] {
                undamage();
                startAgain(slot);
            });
        }
        if (c.damage) s.call(i * SPAN + 10, c.damage);
    }
    std::vector<std::pair<const char*, const char*>> failures;
    for (const Case& c : cases) failures.push_back({c.what, c.error});
    playInSpans(s, SPAN, failures, [&](size_t i, const std::string& where, const std::string& facts, const std::string& report) {
        EXPECT_EQ(state(where), cases[i].after) << report;
        if (std::string(cases[i].after) == "level") {
            EXPECT_EQ(facts, "MagiMachines hero");
        }
    });
}

// A level whose music file is missing, or holds no sound it can decode, is entered all the same;
// the failure is reported once (the undecodable file named on the console), not again when the
// level is entered a second time.
TEST(PlayTestLevelLoad, ALevelWithoutItsMusicPlaysWithoutIt) {
    struct Music {
        const char* what;
        const char* music;  // the entry's music as the database names it
        const char* error;
    };
    const Music cases[] = {
        {"missing", "music/nowhere.mp3", "music/nowhere.ogg"},
        {"undecodable", "music/broken.mp3", "Unsupported sound format music/broken.ogg; the sound plays silent"},
    };
    // Both in one run, each in a span of its own: the level entered with the music changed, then
    // entered again.
    constexpr int SPAN = 60;
    const int n = int(std::size(cases)), frames = n * SPAN;
    Scenario s;
    s.frames(frames).screen(480, 270).watch("where", where).watch("facts", levelFacts);
    for (int i = 0; i < n; i++) {
        std::string music = cases[size_t(i)].music;
        if (i == 0) s.expectError(cases[size_t(i)].error);
        s.call(i * SPAN + 10, [music] {
            mountPack("music/broken.ogg", std::string(4000, 'x'));
            cdb::setMember(entryRow(), rt::String("music"), rt::Value(rt::String(music)));
            reenter();
        });
        s.call(i * SPAN + 30, reenter);
    }
    std::vector<std::pair<const char*, const char*>> failures;
    for (const Music& m : cases) failures.push_back({m.what, m.error});
    playInSpans(s, SPAN, failures, [](size_t, const std::string& where, const std::string& facts, const std::string& report) {
        EXPECT_EQ(state(where), "level") << report;
        EXPECT_EQ(facts, "MagiMachines hero");
    }, true);
}

}  // namespace level_load_play_test
