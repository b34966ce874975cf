// Translation in use: script literals in the script's tree, database rows, interface texts and the
// font set of each language.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cdb/Parser.h"
#include "failure.h"
#include "engine/res_fixtures.h"
#include "game/Data.h"
#include "game/GameProps.h"
#include "game/State.h"
#include "game/Texts.h"
#include "h2d/Font.h"
#include "hscript/Expr.h"
#include "hscript/Parser.h"
#include "hscript/Tools.h"
#include "hxd/Res.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Input.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Any.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/Loader.h"
#include "rt/Trace.h"

namespace texts_lang_test {

using namespace rt;

namespace {

String key(const char* path, const char* fun, const char* text) {
    return ExtractTexts::makeKey(path, fun, ExtractTexts::formatDialog(text, String()));
}

// The string constants of a tree in source order.
void strings(const hscript::ExprRef& e, std::vector<std::string>& out) {
    if (!e) return;
    if (e->kind == hscript::ExprKind::EConst && e->value.isString()) out.push_back(e->value.asString().utf8());
    hscript::Tools::map(e, [&](const hscript::ExprRef& c) {
        strings(c, out);
        return c;
    });
}

std::vector<std::string> translate(ExtractTexts& t, const char* path, const char* script) {
    hscript::Parser p;
    auto tree = t.mapStrings(p.parseString(String(script)), String(path), false);
    std::vector<std::string> out;
    strings(tree, out);
    return out;
}

TEST(ScriptStrings, LiteralsAreReplacedInTheTree) {
    auto t = create<ExtractTexts>(String("de"));
    std::string csv;
    auto row = [&](const String& k, const char* tr) { csv += k.utf8() + ";w;o;" + tr + "\n"; };
    row(key("res/a.js", "_main", "Hello"), "Hallo");
    row(key("res/a.js", "talk", "Bye"), "Tschüss");
    row(key("res/a.js", "_main", "Nope"), "");  // an empty translation is not used
    t->load(String(csv));
    auto out = translate(*t, "res/a.js",
                         "say('Hello'); music('Hello'); o.setFlag('Hello'); say('Nope');"
                         "if (global.x == 'Hello') say('x');"
                         "function talk() { say('Bye'); var f = function() { say('Bye'); }; }"
                         "say('Bye');");
    EXPECT_EQ(out, (std::vector<std::string>{"Hallo", "Hello", "Hello", "Nope", "Hello", "x", "Tschüss", "Tschüss",
                                             "Bye"}));
    // The same sentence in another script has another key.
    EXPECT_EQ(translate(*t, "res/b.js", "say('Hello');"), (std::vector<std::string>{"Hello"}));
    // Missing translations are reported when asked.
    std::vector<std::string> log;
    setTraceHandler([&](const String& text, const TracePos&) { log.push_back(text.utf8()); });
    hscript::Parser p;
    t->mapStrings(p.parseString("say('Unknown');"), String("res/c.js"), true);
    setTraceHandler(nullptr);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "Missing translation for :\n" + key("res/c.js", "_main", "Unknown").utf8());
    // A call's callee is walked before its arguments, so reports follow the source order.
    log.clear();
    setTraceHandler([&](const String& text, const TracePos&) { log.push_back(text.utf8()); });
    t->mapStrings(p.parseString("ask('First').say('Second', 'Third');"), String("res/c.js"), true);
    setTraceHandler(nullptr);
    const char* prefix = "Missing translation for :\n";
    EXPECT_EQ(log, (std::vector<std::string>{prefix + key("res/c.js", "_main", "First").utf8(),
                                             prefix + key("res/c.js", "_main", "Second").utf8(),
                                             prefix + key("res/c.js", "_main", "Third").utf8()}));
}

// A loader over in-memory files with a small database and texts in two languages.
struct LangFixture {
    Ref<restest::MapFileSystem> fs = create<restest::MapFileSystem>();
    Ref<hxd::res::Loader> loader = create<hxd::res::Loader>(fs);
    Ref<hxd::res::Loader> previous = hxd::Res::get_loader();
    LangFixture() {
        hxd::Res::set_loader(loader);
        GameProps::Props = GameProps::makeDefaults();
        Texts::refusedLanguages.clear();
        Data::load(R"({"customTypes": [], "sheets": [
            {"name": "collide", "columns": [{"name": "id", "typeStr": "0"}], "lines": []},
            {"name": "stats", "columns": [], "lines": []},
            {"name": "monster", "columns": [{"name": "id", "typeStr": "0"}], "lines": [
                {"id": "bat", "name": "Bat"}, {"id": "blank", "name": ""}]},
            {"name": "npc", "columns": [{"name": "id", "typeStr": "0"}], "lines": [{"id": "sage", "name": "Sage"}]},
            {"name": "active", "columns": [{"name": "id", "typeStr": "0"}], "lines": []},
            {"name": "item", "columns": [{"name": "id", "typeStr": "0"}], "lines": [
                {"id": "sword", "name": "Sword", "prefix": "a", "desc": "Sharp"},
                {"id": "potion", "name": "Potion", "prefix": "a", "desc": ""}]},
            {"name": "enigma", "columns": [{"name": "id", "typeStr": "0"}], "lines": [{"id": "pipes", "title": "Pipes", "desc": "Join"}]},
            {"name": "card", "columns": [{"name": "id", "typeStr": "0"}], "lines": [{"id": "knight", "name": "Knight"}]},
            {"name": "deck", "columns": [{"name": "id", "typeStr": "0"}], "lines": []},
            {"name": "levelEntry", "columns": [{"name": "id", "typeStr": "0"}], "lines": [
                {"id": "village", "names": "Village"}, {"id": "_dev", "names": "Dev"}]},
            {"name": "levelData", "columns": [], "lines": []}]})");
        fs->files["extra/lang/de.csv"] =
            "monster (bat);w;Bat;Fledermaus\nmonster (blank);w;x;Leer\nnpc (sage);w;Sage;Weiser\n"
            "item (sword);w;Sword;ein#Schwert\nitem (sword) desc;w;Sharp;Scharf\nitem (potion);w;Potion;Trank\n"
            "item (potion) desc;w;x;Sollte fehlen\nenigma (pipes);w;Pipes;Rohre\nenigma (pipes) desc;w;Join;Verbinden\n"
            "level (village);w;Village;Dorf\nlevel (_dev);w;Dev;Entwickler\ncard (knight);w;Knight;Ritter\n";
        fs->files["extra/lang/fr.csv"] = "monster (bat);w;Chauve-souris\n";
        fs->files["texts.xml"] = "<texts><t id=\"title\">Title</t></texts>";
        fs->files["extra/lang/de.xml"] = "<texts><t id=\"title\">Titel</t></texts>";
    }
    ~LangFixture() {
        hxd::Res::set_loader(previous);
        loader->dispose();
    }
    static String member(const Ref<cdb::IndexId>& idx, const char* id, const char* m) {
        return cdb::member(idx->resolve(Value(id)), m).toString();
    }
};

TEST(TextsInit, TranslatesRowsAndLoadsInterfaceTexts) {
    LangFixture fx;
    GameProps::Props->set(String("lang"), Value("de"));
    Texts::init();
    EXPECT_EQ(fx.member(Data::monster, "bat", "name"), String("Fledermaus"));
    EXPECT_EQ(fx.member(Data::monster, "blank", "name"), String(""));  // empty names are kept
    EXPECT_EQ(fx.member(Data::npc, "sage", "name"), String("Weiser"));
    EXPECT_EQ(fx.member(Data::item, "sword", "prefix"), String("ein"));
    EXPECT_EQ(fx.member(Data::item, "sword", "name"), String("Schwert"));
    EXPECT_EQ(fx.member(Data::item, "sword", "desc"), String("Scharf"));
    EXPECT_EQ(fx.member(Data::item, "potion", "prefix"), String("Trank"));  // no "#": all prefix
    EXPECT_EQ(fx.member(Data::item, "potion", "name"), String("null"));
    EXPECT_EQ(fx.member(Data::item, "potion", "desc"), String(""));  // empty: not looked up
    EXPECT_EQ(fx.member(Data::enigma, "pipes", "desc"), String("Verbinden"));
    EXPECT_EQ(fx.member(Data::levelEntry, "village", "names"), String("Dorf"));
    EXPECT_EQ(fx.member(Data::levelEntry, "_dev", "names"), String("Dev"));
    EXPECT_EQ(fx.member(Data::card, "knight", "name"), String("Ritter"));
    EXPECT_EQ(Texts::DATA->get("title").toString(), String("Titel"));
    EXPECT_EQ(Texts::translated->lang, String("de"));

    // French has no XML of its own and lacks most keys: rows keep the German text.
    GameProps::Props->set(String("lang"), Value("fr"));
    Texts::init();
    EXPECT_EQ(fx.member(Data::monster, "bat", "name"), String("Chauve-souris"));
    EXPECT_EQ(fx.member(Data::npc, "sage", "name"), String("Weiser"));
    EXPECT_EQ(Texts::DATA->get("title").toString(), String("Title"));
}

// Failures in the contents of the translation table, the interface texts and the database name
// the file they come from.
TEST(TextsInit, FailuresNameTheirFile) {
    LangFixture fx;
    // Another language's damaged file is told with its name, and the game goes on in English,
    // with nothing of the damaged language in the rows; English's own failures end the start.
    fx.fs->files["extra/lang/en.csv"] = "monster (bat);w;Bat;Bat\n";
    GameProps::Props->set(String("lang"), Value("de"));
    fx.fs->files["extra/lang/de.xml"] = "<texts><x id=\"a\"/></texts>";
    testing::internal::CaptureStderr();
    Texts::init();
    std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(told, "Can't use the texts of \"de\" (Unknown tag x in extra/lang/de.xml); the game starts in English\n");
    EXPECT_EQ(Texts::translated->lang, String("en"));
    EXPECT_EQ(State::getLang(), String("en"));
    EXPECT_EQ(LangFixture::member(Data::monster, "bat", "name"), String("Bat"));
    Texts::refusedLanguages.clear();
    GameProps::Props->set(String("lang"), Value("en"));
    fx.fs->files["extra/lang/en.csv"] = "k;w;\"open";
    EXPECT_EQ(test::failure([] { Texts::init(); }), "Unclosed value @5 in extra/lang/en.csv");
    fx.fs->files["extra/lang/en.csv"] = "";
    fx.fs->files["extra/lang/en.xml"] = "<texts><x id=\"a\"/></texts>";
    EXPECT_EQ(test::failure([] { Texts::init(); }), "Unknown tag x in extra/lang/en.xml");
    fx.fs->files.erase("extra/lang/en.xml");
    fx.fs->files["texts.xml"] = "<texts><t id=\"a\">";
    EXPECT_EQ(test::failure([] { Texts::init(); }), "XML error: Start-end tags mismatch at byte 16 in texts.xml");
    EXPECT_EQ(test::failure([] { Data::load(R"({"customTypes": []})", String("data.cdb")); }),
              "Missing sheets in data.cdb");
    EXPECT_EQ(test::failure([] { Data::load(R"({"customTypes": []})"); }), "Missing sheets");
}

// An empty database (a text without storage) is a failure naming the file, with nothing read
// from the text.
TEST(TextsInit, AnEmptyDatabaseIsAFailureNamingIt) {
    EXPECT_EQ(test::failure([] { Data::loadUtf8(std::string_view(), String("data.cdb")); }),
              "Empty: no JSON found in data.cdb");
}

TEST(FontManager, FontsFollowTheLanguage) {
    LangFixture fx;
    hxd::res::BitmapFont::atlasTile = [](const Ref<hxd::res::Any>& a) {
        return create<h2d::Tile>(Ref<Object>(a->entry), 0, 0, 64, 64);
    };
    for (const char* f : {"huitBit", "Verdana24", "Verdana32", "bonus", "asia_ingame", "intro_asia", "achievebig",
                          "achievesmall"}) {
        std::string path = std::string("extra/font/") + f;
        fx.fs->files[path + ".fnt"] = std::string("<font><info face=\"") + f +
                                      "\" size=\"10\"/><common lineHeight=\"12\"/><chars><char id=\"65\" x=\"0\" y=\"0\" width=\"5\" "
                                      "height=\"7\" xoffset=\"0\" yoffset=\"0\" xadvance=\"6\"/></chars><kernings/></font>";
        fx.fs->files[path + ".png"] = "atlas";
    }
    FontManager::UIFont = nullptr;
    FontManager::InGameUIFont = nullptr;
    GameProps::Props->set(String("lang"), Value("de"));
    EXPECT_EQ(FontManager::get_IntroFont()->name, String("Verdana24"));
    EXPECT_EQ(FontManager::get_UIFont()->name, String("huitBit"));
    EXPECT_EQ(FontManager::get_InGameUIFont().get(), FontManager::get_UIFont().get());
    EXPECT_EQ(FontManager::AchieveSmallFont.get(), FontManager::IntroFont.get());  // one path, one font
    FontManager::init(String("ja"));
    EXPECT_EQ(FontManager::get_UIFont()->name, String("asia_ingame"));
    EXPECT_EQ(FontManager::get_AchieveBigFont()->name, String("achievebig"));
    EXPECT_EQ(FontManager::get_BonusFont()->name, String("bonus"));
    hxd::res::BitmapFont::atlasTile = nullptr;
    for (auto* f : {&FontManager::UIFont, &FontManager::InGameUIFont, &FontManager::IntroFont,
                    &FontManager::AchieveBigFont, &FontManager::AchieveSmallFont, &FontManager::BonusFont})
        *f = nullptr;
}

}  // namespace


namespace {

// The interface texts of each language the sample ships, as the paths of their entries: a named
// entry by its id, an unnamed one by its place in its group ("save_tuto/1").
std::set<std::string> textPaths(const std::string& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string xml = ss.str();
    std::set<std::string> out;
    std::vector<std::pair<std::string, int>> groups;  // the open groups, each with its entries' count
    std::regex tag(R"re(<(/?)([gt])(?:\s+id="([^"]*)")?\s*(/?)>)re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), tag); it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        bool closing = m[1].length() > 0, group = m[2] == "g";
        if (closing) {
            if (group && !groups.empty()) groups.pop_back();
            continue;
        }
        std::string path;
        for (auto& g : groups) path += g.first + "/";
        std::string name = m[3].matched ? m[3].str() : std::to_string(groups.empty() ? 0 : groups.back().second);
        if (!groups.empty()) groups.back().second++;
        out.insert(path + name);
        if (group && m[4].length() == 0) groups.push_back({name, 0});
    }
    return out;
}

// Every interface text the sample shows is in each of its languages: the three languages hold the
// same entries, and the entries the game looks up by name are among them.
TEST(TextsInit, EverySampleLanguageHoldsEveryText) {
    const char* src = std::getenv("QV_SOURCE");
    if (!src) FAIL() << "needs QV_SOURCE";
    std::string dir = std::string(src) + "/samples/res/extra/lang/";
    auto en = textPaths(dir + "en.xml");
    for (const char* name : {"save_tuto/0", "save_tuto/1", "empty_chest", "empty", "found_gold", "door_locked",
                             "cant_open_door", "cards/fight_tip", "cards/defy_confirm", "cards/give_card",
                             "cards/loose_texts/0", "cards/win_texts/0", "power2_tuto/0", "power2_tuto/1",
                             "power2_tuto_other", "power3_tuto", "zido_power_tuto", "team_join"})
        EXPECT_TRUE(en.count(name)) << name;
    // The intro's captions are the one list told in a number of lines of each language's own (the
    // German telling has two more, and the slideshow times them apart).
    auto told = [](std::set<std::string> paths) {
        std::erase_if(paths, [](const std::string& p) { return p.rfind("intro/", 0) == 0; });
        return paths;
    };
    en = told(en);
    for (const char* lang : {"de", "fr"}) {
        auto other = told(textPaths(dir + lang + ".xml"));
        for (auto& p : en) EXPECT_TRUE(other.count(p)) << lang << " lacks " << p;
        for (auto& p : other) EXPECT_TRUE(en.count(p)) << lang << " has " << p << ", English does not";
    }
}

// The fixture resources (tests/game/fixtures/res), packed as the build packs a folder, in French.
TEST(TextsInit, SampleResourcesInFrench) {
    const char* src = std::getenv("QV_SOURCE");
    auto bytes = hxd::fmt::pak::Writer::fromDirectory(std::string(src ? src : ".") + "/tests/game/fixtures/res").build();
    auto fs = create<hxd::fmt::pak::FileSystem>();
    fs->addPak(hxd::fmt::pak::Input::ofBytes(Bytes::of(std::move(bytes)), String("res.pak")));
    auto loader = create<hxd::res::Loader>(Ref<hxd::fs::FileSystem>(fs));
    auto previous = hxd::Res::get_loader();
    hxd::Res::set_loader(loader);
    GameProps::Props = GameProps::makeDefaults();
    GameProps::Props->set(String("lang"), Value("fr"));
    Data::load(loader->load("data.cdb")->toText());
    Texts::init();
    EXPECT_EQ(MonsterRow(Data::monster->resolve(Value("bat"))).name(), String("Chauve-souris"));
    EXPECT_EQ(ItemRow(Data::item->resolve(Value("sword"))).name(), String("Épée"));
    EXPECT_EQ(cdb::member(Texts::DATA->get("title"), "play").toString(), String("Jouer"));
    hxd::Res::set_loader(previous);
    loader->dispose();
}

}  // namespace

}  // namespace texts_lang_test
