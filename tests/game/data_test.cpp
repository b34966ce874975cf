// The game database on a small fixture database (tests/game/fixtures/res/data.cdb): indexes, typed
// rows and lazy references.
#include <gtest/gtest.h>

#include "failure.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cdb/Parser.h"
#include "cdb/TileBuilder.h"
#include "cdb/Types.h"
#include "game/Data.h"

namespace data_test {

using namespace rt;

namespace {

using test::failure;

String fixtureText() {
    const char* src = std::getenv("QV_SOURCE");
    std::ifstream in(std::string(src ? src : ".") + "/tests/game/fixtures/res/data.cdb");
    std::stringstream ss;
    ss << in.rdbuf();
    return String(ss.str());
}

class SampleDb : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Data::load(fixtureText()); }
};

TEST_F(SampleDb, ColumnsCarryDecodedTypes) {
    auto col = [](const char* sheet, int i) {
        for (auto& s : cdb::member(Data::root, "sheets").as<Array>()->items)
            if (cdb::member(s, "name").asString() == String(sheet))
                return cdb::member(s, "columns").as<Array>()->get(i);
        return Value();
    };
    EXPECT_EQ(cdb::member(col("monster", 9), "type").toString().utf8(), "TRef(npc)");
    EXPECT_TRUE(cdb::member(col("monster", 9), "typeStr").isNull());
    EXPECT_EQ(cdb::member(col("levelData", 5), "type").toString().utf8().substr(0, 16), "TFlags([NoAttack");
    EXPECT_EQ(cdb::member(col("levelData", 9), "type").toString().utf8(), "TLayer(collide)");
    auto types = cdb::member(Data::root, "customTypes").as<Array>();
    Value arg = cdb::member(cdb::member(cdb::member(types->get(0), "cases").as<Array>()->get(0), "args").as<Array>()->get(0), "type");
    EXPECT_EQ(arg.toString().utf8(), "TRef(levelEntry)");
}

TEST_F(SampleDb, IndexesShareRowsAndResolveById) {
    EXPECT_EQ(Data::monster->all->length(), 4);
    EXPECT_EQ(Data::monster->byIndex->length(), 4);
    EXPECT_EQ(Data::stats->all->length(), 1);
    EXPECT_EQ(Data::levelData->all->length(), 2);
    // The same row object through every index.
    Value bat = Data::monster->resolve(Value("bat"));
    EXPECT_EQ(bat.object(), Data::monster->all->get(0).object());
    MonsterRow m(bat);
    EXPECT_EQ(m.life(), 3);
    EXPECT_EQ(m.speed(), 1.5);
    EXPECT_EQ(m.name(), String("Bat"));
    EXPECT_TRUE(Data::monster->resolve(Value()).isNull());
    EXPECT_TRUE(Data::monster->resolve(Value("nope"), true).isNull());
    EXPECT_EQ(failure([] { Data::monster->resolve(Value("nope")); }), "Missing monster.nope");
    EXPECT_EQ(Data::item->get_byId()->size(), size_t(2));
}

TEST_F(SampleDb, ReferencesResolveWhenAsked) {
    MonsterRow ogre(Data::monster->resolve(Value("ogre")));
    EXPECT_EQ(ogre.npcRef().name(), String("Old sage"));
    // A dangling reference fails only when it is followed.
    MonsterRow ghost(Data::monster->resolve(Value("ghost")));
    EXPECT_EQ(ghost.life(), 1);
    EXPECT_EQ(failure([&] { ghost.npcRef(); }), "Missing npc.nobody");
    EXPECT_EQ(CardRow(Data::card->resolve(Value("dragon"))).deck().getInt("life"), 20);
    auto monsters = cdb::member(Data::levelData->all->get(0), "monsters").as<Array>();
    EXPECT_EQ(DataRefs::monsterKind(monsters->get(0)).id(), String("bat"));
    EXPECT_FALSE(DataRefs::monsterKind(monsters->get(1)));
    auto list = DeckRow(Data::deck->resolve(Value("start"))).get("list").as<Array>();
    EXPECT_EQ(DataRefs::cardOf(list->get(1)).attack(), 6);
    EXPECT_FALSE(DataRefs::cardOf(list->get(2)));
}

TEST_F(SampleDb, TileLayersDecodeInBothEncodings) {
    auto layerText = [](int row) {
        Value level = Data::levelData->all->get(row);
        Value data = cdb::member(cdb::member(cdb::member(level, "layers").as<Array>()->get(0), "data"), "data");
        return data.asString();
    };
    // The village is grass (1) with a block of sand (9) and one water cell (17), stored raw.
    auto village = cdb::Types::decodeTileLayer(layerText(0));
    ASSERT_EQ(village.size(), 48u);
    EXPECT_EQ(village[0], 1);
    EXPECT_EQ(village[3 + 2 * 8], 9);
    EXPECT_EQ(village[5 + 3 * 8], 17);
    // The forest is stored as an LZ4 frame.
    auto forest = cdb::Types::decodeTileLayer(layerText(1));
    ASSERT_EQ(forest.size(), 8u * 24);
    for (int i : {0, 1, 2, 9, 100, 191}) EXPECT_EQ(forest[size_t(i)], 1 + (i % 8 + (i / 8) % 6) % 3) << i;
    // The village's ground layer dresses its sand block with borders.
    Value tiles = cdb::Types::getTileset(Value(), *Data::levelData, "tiles.png");
    auto b = create<cdb::TileBuilder>(tiles, cdb::member(tiles, "stride").toInt(), 64);
    EXPECT_FALSE(b->buildGrounds(village, 8).empty());
    Value props = cdb::member(Data::levelData->all->get(0), "props");
    EXPECT_EQ(cdb::member(cdb::Types::getLayer(props, "ground"), "mode").toString(), String("ground"));
}

// The game's own way in: the pack entry's bytes as they are, as the program loads "data.cdb".
TEST(DataLoad, FromTheBytesAsThePackHoldsThem) {
    std::string bytes = fixtureText().utf8();
    Data::loadUtf8(bytes);
    EXPECT_EQ(Data::monster->all->length(), 4);
    EXPECT_EQ(MonsterRow(Data::monster->resolve(Value("ogre"))).npcRef().name(), String("Old sage"));
    EXPECT_EQ(Data::levelData->all->length(), 2);
    EXPECT_EQ(failure([] { Data::loadUtf8("{\"sheets\": [], \"customTypes\": []}"); }), "'collide' not found in CDB data");
    Data::load(fixtureText());
}

// Two level rows of one id: the later is used, and the file is said to be damaged in one line
// naming the id, the sheet and the file.
TEST(DataLoad, ADuplicateLevelIdIsOneLine) {
    std::string text = fixtureText().utf8();
    const std::string forest = "\"id\": \"forest\",\n\t\t\t\t\t\"names\": \"Forest\"";
    size_t at = text.find(forest);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, forest.size(), "\"id\": \"village\",\n\t\t\t\t\t\"names\": \"Forest\"");
    testing::internal::CaptureStderr();
    Data::loadUtf8(text, String("data.cdb"));
    std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "Duplicate id village in sheet levelEntry of data.cdb: the later row is used\n";
    EXPECT_EQ(err.rfind(line, 0), 0u) << err;
    EXPECT_EQ(err.find("Duplicate id", 1), std::string::npos) << err;
    EXPECT_EQ(cdb::member(Data::levelEntry->resolve(Value("village")), "names").asString(), String("Forest"));
    // Any sheet with an id column is read for them, one the game keeps no index of too.
    std::string more = fixtureText().utf8();
    size_t sheets = more.find("\"sheets\": [");
    ASSERT_NE(sheets, std::string::npos);
    more.insert(sheets + 11, "{\"name\": \"bells\", \"columns\": [{\"name\": \"id\", \"typeStr\": \"0\"}], \"lines\": "
                             "[{\"id\": \"tower\"}, {\"id\": \"tower\"}], \"separators\": [], \"props\": {}},");
    testing::internal::CaptureStderr();
    Data::loadUtf8(more, String("data.cdb"));
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Duplicate id tower in sheet bells of data.cdb: the later row is used\n"), std::string::npos) << err;
    testing::internal::CaptureStderr();
    Data::loadUtf8(fixtureText().utf8(), String("data.cdb"));
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("Duplicate id"), std::string::npos) << "a database without duplicates names none: " << err;
}

// Each damaged row of a database read gives one line naming the file, the sheet, the row and the
// column, and the rest is read: a value of the wrong kind, a reference to no row (the fixture's
// ghost names an npc "nobody"), two rows for one level.
TEST(DataLoad, EachDamagedRowIsOneLine) {
    const std::string dangling = "No row nobody in sheet npc for sheet monster, row ghost, column npcRef of data.cdb\n";
    struct Row {
        std::string from, to;  // a change of the fixture's text
        std::string line;      // the line it adds
        std::string from2 = "", to2 = "";  // and a second one
    };
    const Row rows[] = {
        {"", "", ""},
        {"\"life\": 40,", "\"life\": \"lots\",", "Can't cast String to Int in sheet monster, row ogre, column life of data.cdb\n"},
        {"\"id\": \"Wall\"", "\"id\": \"Wall\", \"icon\": {\"file\": \"icons.png\", \"size\": 0, \"x\": 0, \"y\": 0}",
         "Tile size 0 in sheet collide, row Wall, column icon of data.cdb\n", "\"typeStr\": \"0\"\n\t\t\t\t}",
         "\"typeStr\": \"0\"\n\t\t\t\t}, {\"name\": \"icon\", \"typeStr\": \"14\"}"},
        {"\"level\": \"forest\",\n\t\t\t\t\t\"time\": 1,", "\"level\": \"village\",\n\t\t\t\t\t\"time\": 0,", "Two rows for level village (time 0) (#0 and #1) in sheet levelData of data.cdb\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.to);
        std::string text = fixtureText().utf8();
        for (auto [from, to] : {std::pair{r.from, r.to}, std::pair{r.from2, r.to2}}) {
            if (from.empty()) continue;
            size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        }
        testing::internal::CaptureStderr();
        Data::loadUtf8(text, String("data.cdb"));
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(dangling), std::string::npos) << err;
        EXPECT_NE(err.find(r.line), std::string::npos) << err;
        EXPECT_EQ(err.size(), dangling.size() + r.line.size()) << err;
    }
    Data::load(fixtureText());
}

TEST(Const, DefaultWeapon) {
    EXPECT_EQ(Const::defaultWeapon()->get("pushback").toFloat(), 0.3);
    EXPECT_EQ(Const::defaultWeapon(1.5)->get("pushback").toFloat(), 1.5);
    EXPECT_EQ(Const::defaultWeapon()->get("range").toFloat(), 0.0);
    EXPECT_TRUE(Const::defaultWeapon()->get("damageFactor").isNull());
    EXPECT_EQ(Const::LAYER_UI, 9);
    EXPECT_EQ(LevelEntryKind::NAMES[1], String("Platform"));
}

}  // namespace

}  // namespace data_test
