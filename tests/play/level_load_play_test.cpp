// Play-tests of level loads that fail, in the real program over the sample adventure: a damaged
// slot, database row, layer, tile set or interactive object is reported once, naming what is wrong
// where, and the game either stays in the level it was in or goes back to the title; no frame is
// ever drawn of a game without a level. A level whose music is missing or does not decode plays
// without it, the failure reported once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "cdb/Parser.h"
#include "game/Data.h"
#include "game/Game.h"
#include "hxd/EngineApi.h"
#include "hxd/Res.h"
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

struct Case {
    const char* what;
    std::string slot;                  // a slot's text to start from; the new game when empty
    std::function<void()> damage;      // at frame 10, in the running game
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
             cdb::setMember(dataRow(), rt::String("width"), rt::Value(rt::String("abc")));
             reenter();
         },
         "Can't cast String to Int in sheet levelData, row MagiMachines (antik), column width", "level"},
        {"unknown interactive object kind", "",
         [] {
             cdb::setMember(firstOf(dataRow(), "actives"), rt::String("type"), rt::Value(rt::String("Frobnicator")));
             reenter();
         },
         "Can't load level MagiMachines (antik): Unknown interactive object kind Frobnicator", "title"},
        {"missing tile set", "",
         [] {
             cdb::setMember(cdb::member(firstOf(dataRow(), "layers"), "data"), rt::String("file"),
                            rt::Value(rt::String("nowhere/tiles.png")));
             reenter();
         },
         "Can't load level MagiMachines (antik): ", "title"},
        {"bad layer data", "",
         [] {
             cdb::setMember(cdb::member(firstOf(dataRow(), "layers"), "data"), rt::String("data"),
                            rt::Value(rt::String("%%not layer data%%")));
             reenter();
         },
         "Can't load level MagiMachines (antik): ", "title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s;
        s.frames(40).screen(480, 270).expectError(c.error).watch("where", where);
        if (!c.slot.empty()) s.inSlot(0, c.slot);
        if (c.damage) s.call(10, c.damage);
        auto r = play::play(s);
        ASSERT_EQ(r.errors.size(), 1u) << r.text();
        auto& w = r.watches["where"];
        ASSERT_EQ(w.size(), 40u);
        EXPECT_EQ(drawnWithoutLevel(w), std::vector<int>{}) << r.text();
        EXPECT_EQ(state(w[39]), c.after) << r.text();
        if (std::string(c.after) == "level") {
            ASSERT_TRUE(r.facts.level);
            EXPECT_EQ(*r.facts.level, "MagiMachines");
            EXPECT_TRUE(r.facts.hero);
        }
    }
}

// A level whose music file is missing, or holds no sound it can decode, is entered all the same;
// the failure is reported once, not again when the level is entered a second time.
TEST(PlayTestLevelLoad, ALevelWithoutItsMusicPlaysWithoutIt) {
    struct Music {
        const char* what;
        const char* music;  // the entry's music as the database names it
        const char* error;
    };
    const Music cases[] = {
        {"missing", "music/nowhere.mp3", "music/nowhere.ogg"},
        {"undecodable", "music/broken.mp3", "music/broken.ogg"},
    };
    for (const Music& m : cases) {
        SCOPED_TRACE(m.what);
        std::string music = m.music;
        auto r = play::play(Scenario()
                                .frames(60)
                                .screen(480, 270)
                                .call(10,
                                      [music] {
                                          mountPack("music/broken.ogg", std::string(4000, 'x'));
                                          cdb::setMember(entryRow(), rt::String("music"), rt::Value(rt::String(music)));
                                          reenter();
                                      })
                                .call(30, reenter)
                                .expectError(m.error)
                                .watch("where", where));
        EXPECT_EQ(r.errors.size(), 1u) << r.text();
        auto& w = r.watches["where"];
        ASSERT_EQ(w.size(), 60u);
        EXPECT_EQ(state(w[59]), "level") << r.text();
        ASSERT_TRUE(r.facts.level);
        EXPECT_EQ(*r.facts.level, "MagiMachines");
        EXPECT_TRUE(r.facts.hero);
    }
}

}  // namespace level_load_play_test
