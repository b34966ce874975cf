// The settings record: defaults, upgrade, hostile files, and the language choice.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "state_fixture.h"

namespace state_props_test {

using rt::Ref;
using rt::String;
using rt::Value;

TEST_F(StateTest, SettingsFirstStartUpgradesAndWritesTheFile) {
    GameProps::load();
    EXPECT_NE(GameProps::Props.get(), GameProps::DEFAULT_PROPS.get());  // a copy, never the defaults
    EXPECT_EQ(GameProps::Props->get("version").asInt(), 1);
    GameProps::checkProps();
    EXPECT_EQ(GameProps::Props->get("version").asInt(), 10);
    EXPECT_EQ(GameProps::DEFAULT_PROPS->get("version").asInt(), 1);
    EXPECT_TRUE(std::filesystem::exists(docs() + "/props.sav"));
    GameProps::Props->set("musicVolume", 3);
    EXPECT_EQ(GameProps::DEFAULT_PROPS->get("musicVolume").asInt(), 10);
    GameProps::resetProps();
    EXPECT_NE(GameProps::Props.get(), GameProps::DEFAULT_PROPS.get());
    EXPECT_EQ(GameProps::Props->get("musicVolume").asInt(), 10);
}

TEST_F(StateTest, SettingsUpgradeKeepsVolumesAndResetsDeveloperFlags) {
    Ref<rt::Anon> old = GameProps::copy(GameProps::DEFAULT_PROPS);
    old->set("version", 3);
    old->set("musicVolume", 4);
    old->set("godMode", true);
    old->set("lang", "fr");
    old->get("gfx").as<rt::Anon>()->set("shadowsQuality", 2);
    hxd::Save::save(Value(old), GameProps::path());
    GameProps::load();
    EXPECT_EQ(GameProps::Props->get("musicVolume").asInt(), 4);
    GameProps::checkProps();
    EXPECT_EQ(GameProps::Props->get("version").asInt(), 10);
    EXPECT_EQ(GameProps::Props->get("musicVolume").asInt(), 4);
    EXPECT_FALSE(GameProps::Props->get("godMode").isTrue());
    EXPECT_EQ(GameProps::Props->get("lang").asString(), String("fr"));
    EXPECT_EQ(GameProps::Props->get("gfx").as<rt::Anon>()->get("shadowsQuality").asInt(), 2);
    // Read back as written.
    GameProps::load();
    EXPECT_EQ(GameProps::Props->get("version").asInt(), 10);
}

TEST_F(StateTest, HostileSettingsGiveTheDefaults) {
    const char* texts[] = {"", "x", "i3", "cy5:Stateg", "oy7:versiony3:abcg", "oy3:gfxi1y9:keyConfigay1:ahg",
                           "oy11:musicVolumed1e300g", "aoy3:gfxnghg"};
    for (const char* t : texts) {
        std::ofstream(docs() + "/props.sav", std::ios::binary) << t;
        GameProps::load();
        auto& p = GameProps::Props;
        ASSERT_TRUE(p) << t;
        EXPECT_NE(p.get(), GameProps::DEFAULT_PROPS.get());
        EXPECT_TRUE(p->get("version").isInt()) << t;
        EXPECT_TRUE(p->get("musicVolume").isInt()) << t;
        EXPECT_TRUE(p->get("gfx").as<rt::Anon>()) << t;
        EXPECT_TRUE(p->get("keyConfig").isNull()) << t;
    }
}

// Whole numbers out of range are taken back into range as the file is read, each with a line
// naming the file and the setting; what a change sets later is brought into range where it is used.
TEST_F(StateTest, SettingsOutOfRangeAreTakenIntoRangeWithALine) {
    struct Row {
        const char* text;
        int music, sfx, mode;  // volumes 0 to 10, the mode of three
        int lines;             // said on the console
        const char* lang = nullptr;  // the language kept, none (the device's) when null
    };
    const Row rows[] = {
        {"oy11:musicVolumei99y9:sfxVolumei-5y3:gfxoy4:modei99ggg", 10, 0, 2, 3},
        {"oy11:musicVolumei2147483647y9:sfxVolumei-2147483648y3:gfxoy4:modei-3ggg", 10, 0, 0, 3},
        {"oy11:musicVolumei7y9:sfxVolumei3y3:gfxoy4:modei1ggg", 7, 3, 1, 0},
        {"oy11:musicVolumed1e300y9:sfxVolumey3:abcg", 10, 10, 2, 2},  // past the range; no number: the default
        // A language is a code or none (a code without texts is chosen again at the start).
        {"oy4:langi5g", 10, 10, 2, 1},
        {"oy4:langy2:xxg", 10, 10, 2, 0, "xx"},
        {"oy4:langy2:frg", 10, 10, 2, 0, "fr"},
    };
    for (const Row& r : rows) {
        std::ofstream(docs() + "/props.sav", std::ios::binary) << r.text;
        testing::internal::CaptureStderr();
        GameProps::load();
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), r.lines) << said;
        EXPECT_EQ(GameProps::Props->get("musicVolume").asInt(), r.music) << r.text;
        EXPECT_EQ(GameProps::volume("sfxVolume"), r.sfx) << r.text;
        EXPECT_EQ(GameProps::gfxMode(3), r.mode) << r.text;
        EXPECT_EQ(GameProps::Props->get("gfx").as<rt::Anon>()->get("mode").asInt(), r.mode) << r.text;
        rt::Value lang = GameProps::Props->get("lang");
        if (r.lang) EXPECT_EQ(lang.toString(), String(r.lang)) << r.text;
        else EXPECT_TRUE(lang.isNull()) << r.text;
    }
    std::ofstream(docs() + "/props.sav", std::ios::binary) << rows[0].text;
    testing::internal::CaptureStderr();
    GameProps::load();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Settings " + docs() + "/props.sav: musicVolume 99 is outside 0 to 10, taken as 10\n"), std::string::npos)
        << said;
    EXPECT_NE(said.find(": gfx.mode 99 is outside 0 to 2, taken as 2\n"), std::string::npos) << said;
    std::ofstream(docs() + "/props.sav", std::ios::binary) << rows[4].text;
    testing::internal::CaptureStderr();
    GameProps::load();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Settings " + docs() + "/props.sav: lang 5 is not a language, taken as the device's\n");
    std::ofstream(docs() + "/props.sav", std::ios::binary) << rows[0].text;
    GameProps::load();
    GameProps::save();
    GameProps::load();
    EXPECT_EQ(GameProps::Props->get("musicVolume").asInt(), 10);
    GameProps::Props->set("musicVolume", std::nan(""));
    EXPECT_EQ(GameProps::volume("musicVolume"), 0);
}

// Settings of the wrong kind or out of their range, as a player's damaged file holds them: each is
// told once in a line naming the file and the setting and taken as its default (a whole number out
// of its range as its nearest end), the file as it was is kept as "props.sav.damaged" and the
// settings in use written in its place; what is of its kind is kept. A version that is no number
// is told too, and nothing is upgraded away (fixBugAutoChooseLoc stays true).
TEST_F(StateTest, SettingsOfTheWrongKindOrOutOfRangeAreToldAndTakenAsTheirDefault) {
    struct Row {
        const char* text;
        std::vector<std::string> lines;  // after "Settings <file>: "
        std::vector<std::pair<const char*, const char*>> kept;  // member (a.b for gfx's), its text after
    };
    const Row rows[] = {
        {"oy7:versioni10y11:musicVolumey4:loudy3:gfxai1hy7:collidei7y9:sfxVolumei4g",
         {"collide 7 is not true or false, taken as true", "musicVolume \"loud\" is not a whole number, taken as 10",
          "gfx [1] is not a record, taken as the defaults"},
         {{"collide", "true"}, {"musicVolume", "10"}, {"sfxVolume", "4"}, {"gfx.mode", "2"}}},
        {"oy7:versiony1:xy11:musicVolumey4:loudy19:fixBugAutoChooseLoctg",
         {"musicVolume \"loud\" is not a whole number, taken as 10", "version \"x\" is not a whole number, taken as 10"},
         {{"fixBugAutoChooseLoc", "true"}, {"version", "10"}}},
        {"oy7:versioni10y11:musicVolumed1e308y14:oldMusicVolumeky3:gfxoy14:shadowsQualityi-1y10:dofQualityi1000000gy14:"
         "mainTimePlayedky18:ratingBoxDisplayedpg",
         {"mainTimePlayed NaN is not a number of 0 or more, taken as 0", "musicVolume 1e+308 is outside 0 to 10, taken as 10",
          "oldMusicVolume NaN is not a whole number, taken as 10",
          "ratingBoxDisplayed Infinity is not a number of 0 or more, taken as 0",
          "gfx.shadowsQuality -1 is outside 0 to 3, taken as 0", "gfx.dofQuality 1000000 is outside 0 to 3, taken as 3"},
         {{"mainTimePlayed", "0"}, {"oldMusicVolume", "10"}, {"gfx.shadowsQuality", "0"}, {"gfx.dofQuality", "3"}}},
        // Of its kind and in range: nothing told, nothing kept aside, the file as it was.
        {"oy7:versioni10y11:musicVolumei3y14:mainTimePlayedd12.5y3:gfxoy4:modei1gg", {},
         {{"musicVolume", "3"}, {"mainTimePlayed", "12.5"}, {"gfx.mode", "1"}}},
    };
    const std::string file = docs() + "/props.sav";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        std::filesystem::remove(file + ".damaged");
        std::ofstream(file, std::ios::binary) << r.text;
        testing::internal::CaptureStderr();
        GameProps::load();
        GameProps::checkProps();
        std::string said = testing::internal::GetCapturedStderr();
        std::string want;
        for (auto& l : r.lines) want += "Settings " + file + ": " + l + "\n";
        EXPECT_EQ(said, want);
        for (auto& [name, text] : r.kept) {
            std::string n = name;
            rt::Ref<rt::Anon> rec = GameProps::Props;
            if (n.rfind("gfx.", 0) == 0) rec = rec->get("gfx").as<rt::Anon>(), n = n.substr(4);
            ASSERT_TRUE(rec);
            EXPECT_EQ(rec->get(String(n)).toString().utf8(), text) << name;
        }
        auto kept = hxd::Save::readFile(file + ".damaged");
        if (r.lines.empty()) {
            EXPECT_FALSE(kept);
            EXPECT_EQ(hxd::Save::readFile(file).value_or(""), r.text);
        } else {
            EXPECT_EQ(kept.value_or("none"), r.text);
            // The settings in use are the file's now: read again, nothing more is told.
            testing::internal::CaptureStderr();
            GameProps::load();
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        }
    }
}

TEST_F(StateTest, LanguageChoice) {
    struct Case {
        Value lang;
        bool fixed;
        const char* device;
        const char* want;
        bool flagAfter;
    };
    const Case cases[] = {
        {Value(), false, "zh", "zhcn", true},
        {Value(), false, "it", "en", true},
        {Value("fr"), false, "de", "fr", false},  // a set language needs no choice
        {Value(), true, "de", "de", true},
        {Value(""), true, "ja", "ja", true},
    };
    for (auto& c : cases) {
        GameProps::resetProps();
        GameProps::Props->set("lang", c.lang);
        GameProps::Props->set("fixBugAutoChooseLoc", c.fixed);
        std::string device = c.device;
        State::services.deviceLang = [device] { return String(device); };
        EXPECT_EQ(State::getLang(), String(c.want)) << c.device;
        EXPECT_EQ(GameProps::Props->get("fixBugAutoChooseLoc").isTrue(), c.flagAfter) << c.device;
    }
    GameProps::resetProps();
    State::services.deviceLang = [] { return String("zh"); };
    EXPECT_TRUE(State::isAsia());
    EXPECT_TRUE(State::isCN());
    EXPECT_FALSE(State::isJA());
    // A language without its text file falls back to English.
    State::services.deviceLang = [] { return String("de"); };
    State::services.resourceExists = [](const String& p) { return !(p == "extra/lang/de.csv"); };
    EXPECT_EQ(State::getLang(), String("en"));
}

}  // namespace state_props_test
