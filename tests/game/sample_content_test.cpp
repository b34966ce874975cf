// Content checks of the sample game content: what the generator (qornval-samplegen) makes of
// samples/ (the build's run, copied into a temporary folder: test::generatedSamples), laid out as
// the pack, is read as the game reads it: the database through the game's loader, doors against
// the rows they lead to, layers through the layer decoders, pictures through the image decoder,
// scripts through the script parser.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cdb/Index.h"
#include "engine/scene2d_fixture.h"
#include "cdb/Json.h"
#include "cdb/Lz4Reader.h"
#include "cdb/Parser.h"
#include "cdb/Record.h"
#include "cdb/TileBuilder.h"
#include "cdb/Types.h"
#include "ent/EntityKind.h"
#include "failure.h"
#include "game/Action.h"
#include "game/Data.h"
#include "game/ExtractTexts.h"
#include "game/FrameCatalogue.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "hscript/Parser.h"
#include "global/Serializer.h"
#include "hxd/File.h"
#include "hxd/Res.h"
#include "hxd/fs/BytesFileEntry.h"
#include "hxd/fs/FileInput.h"
#include "hxd/fs/LocalFileSystem.h"
#include "hxd/fmt/hmd/Library.h"
#include "hxd/fmt/hmd/Reader.h"
#include "hxd/res/Loader.h"
#include "map/fx/Env.h"
#include "hxd/Pixels.h"
#include "hxd/res/Image.h"
#include "hxd/res/Model.h"
#include "h3d/Matrix.h"
#include "h3d/anim/Animation.h"
#include "h3d/anim/Joint.h"
#include "h3d/anim/LinearAnimation.h"
#include "h3d/anim/Skin.h"
#include "h3d/scene/Skin.h"
#include "rt/Dynamic.h"
#include "tool_run.h"
#include "ui/UI.h"

namespace sample_content_test {

using namespace rt;
namespace fs = std::filesystem;

namespace {

const char* const PERIODS[] = {"past", "present", "futur", "antik"};

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string tempFolder(const std::string& name) {
    fs::path p = fs::temp_directory_path() / ("qv_samplegen_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
}

// Every file of a folder, by its path inside it.
std::vector<std::string> filesUnder(const fs::path& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out.push_back(fs::relative(e.path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

Value member(const Value& v, const char* name) { return cdb::member(v, name); }
std::string text(const Value& v) { return v.isNull() ? "" : v.toString().utf8(); }
std::vector<Value> items(const Value& list) { return list.isNull() ? std::vector<Value>{} : list.as<Array>()->items; }
// The members of a database object (a record of the document), in order.
std::vector<std::pair<String, Value>> fieldsOf(const Value& v) {
    if (auto* d = asDynamic(v.object())) return d->dynamicFields();
    return v.as<Anon>()->fields();
}
Value tileSets() { return member(member(member(Data::levelData->sheet, "props"), "level"), "tileSets"); }

// The game database as the program leaves it, put back after a test that loads another.
class DataKeeper {
public:
    DataKeeper()
        : root_(Data::root), collide_(Data::collide), stats_(Data::stats), monster_(Data::monster), npc_(Data::npc),
          active_(Data::active), item_(Data::item), enigma_(Data::enigma), card_(Data::card), deck_(Data::deck),
          levelEntry_(Data::levelEntry), levelData_(Data::levelData) {}
    ~DataKeeper() {
        Data::root = root_, Data::collide = collide_, Data::stats = stats_, Data::monster = monster_, Data::npc = npc_;
        Data::active = active_, Data::item = item_, Data::enigma = enigma_, Data::card = card_, Data::deck = deck_;
        Data::levelEntry = levelEntry_, Data::levelData = levelData_;
    }

private:
    Value root_;
    Ref<cdb::IndexId> collide_;
    Ref<cdb::Index> stats_;
    Ref<cdb::IndexId> monster_, npc_, active_, item_, enigma_, card_, deck_, levelEntry_;
    Ref<cdb::Index> levelData_;
};

class SampleContent : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* src = std::getenv("QV_SOURCE");
        const char* tools = std::getenv("QV_TOOLS");
        if (!src || !tools) return;  // cases run the generator's check and its steps alone
        out = tempFolder("out");
        run = test::generatedSamples(out);
    }
    static void TearDownTestSuite() {
        if (!out.empty()) fs::remove_all(out);
        out.clear();
    }
    void SetUp() override {
        if (out.empty()) FAIL() << test::kNeedsEnv;
        ASSERT_EQ(run.status, 0) << run.out;
        keeper_ = std::make_unique<DataKeeper>();
        Data::loadUtf8(bytesOf(fs::path(out) / "data.cdb"), String("data.cdb"));
    }
    void TearDown() override { keeper_.reset(); }

    // The variant row of a level for a time period, or null.
    static Value variant(const std::string& level, int time) {
        for (auto& row : Data::levelData->all->items)
            if (text(member(row, "level")) == level && member(row, "time").toInt() == time) return row;
        return Value();
    }
    static bool hasAnchor(const Value& variant, const std::string& name) {
        for (auto& t : items(member(variant, "triggers"))) {
            auto action = items(member(t, "action"));
            if (!action.empty() && action[0].toInt() == 0 && text(action[1]) == name) return true;
        }
        return false;
    }

    static std::string out;
    static test::ToolRun run;

private:
    std::unique_ptr<DataKeeper> keeper_;
};

std::string SampleContent::out;
test::ToolRun SampleContent::run;

TEST_F(SampleContent, DatabaseLoadsThroughTheGamesReader) {
    // Each sheet the game indexes, with the rows the adventure needs at least.
    struct Row {
        const char* sheet;
        Ref<cdb::Index> index;
        int minRows;
    };
    const Row rows[] = {
        {"collide", Data::collide, 40}, {"stats", Data::stats, 4},      {"monster", Data::monster, 3},
        {"npc", Data::npc, 4},          {"active", Data::active, 3},    {"item", Data::item, 6},
        {"enigma", Data::enigma, 1},    {"card", Data::card, 3},        {"deck", Data::deck, 1},
        {"levelEntry", Data::levelEntry, 3}, {"levelData", Data::levelData, 4},
    };
    for (auto& r : rows) {
        ASSERT_TRUE(r.index) << r.sheet;
        EXPECT_GE(r.index->all->length(), r.minRows) << r.sheet;
    }
    // The rows a new game and the first chapters read.
    for (const char* id : {"Hero", "Deza", "Vadid", "Rariza"})
        EXPECT_FALSE(Data::npc->resolve(Value(id), true).isNull()) << id;
    for (const char* id : {"Sword", "VillageKey", "GreenPotion", "BronzeSword", "BronzeArmor"})
        EXPECT_FALSE(Data::item->resolve(Value(id), true).isNull()) << id;
    EXPECT_EQ(Data::collide->byIndex->get(0).isNull() ? "" : text(member(Data::collide->byIndex->get(0), "id")), "No");

    // A new game starts in a level, period and anchor that exist.
    auto pre = State::get(Step::Pre);
    Value start = variant(pre->currentLevel.utf8(), pre->currentTime.value_or(0));
    ASSERT_FALSE(start.isNull()) << pre->currentLevel.utf8();
    EXPECT_TRUE(hasAnchor(start, pre->startAnchor.utf8())) << pre->startAnchor.utf8();

    // The sound-effect table is a document of its own with one sheet.
    Value sfx = cdb::Parser::parse(String(bytesOf(fs::path(out) / "sfxConfig.cdb")));
    auto table = create<cdb::Index>(sfx, String("sfxConfig"));
    EXPECT_GE(table->all->length(), 5);
}

// Every row the game translates has its key in each language table of the sample resources.
TEST_F(SampleContent, EveryTranslatedRowHasItsKeyInEachLanguage) {
    std::vector<std::string> keys;
    auto add = [&](const Ref<cdb::IndexId>& index, const char* prefix, const char* member, const char* suffix) {
        for (auto& row : index->all->items)
            if (!text(cdb::member(row, member)).empty()) keys.push_back(std::string(prefix) + " (" + text(cdb::member(row, "id")) + ")" + suffix);
    };
    add(Data::monster, "monster", "name", "");
    add(Data::npc, "npc", "name", "");
    add(Data::item, "item", "name", "");
    add(Data::item, "item", "desc", " desc");
    add(Data::enigma, "enigma", "title", "");
    add(Data::enigma, "enigma", "desc", " desc");
    add(Data::levelEntry, "level", "names", "");
    add(Data::card, "card", "name", "");
    for (const char* lang : {"en", "fr"}) {
        auto table = create<ExtractTexts>(String(lang));
        table->load(String(bytesOf(fs::path(std::getenv("QV_SOURCE")) / "samples/res/extra/lang" / (std::string(lang) + ".csv"))));
        for (auto& k : keys) {
            auto it = table->keys.find(String(k.c_str()));
            EXPECT_TRUE(it != table->keys.end() && !it->second.trad.isNull()) << lang << ": " << k;
        }
    }
    EXPECT_GE(keys.size(), 30u);
}

TEST_F(SampleContent, EveryDoorNamesALevelAndAnAnchorOfItsVariant) {
    std::set<std::string> doors;
    for (auto& row : Data::levelData->all->items) {
        std::string from = text(member(row, "level"));
        int time = member(row, "time").toInt();
        for (auto& t : items(member(row, "triggers"))) {
            auto action = items(member(t, "action"));
            if (action.empty() || action[0].toInt() != 1) continue;  // Goto (level, anchor)
            std::string to = text(action[1]), anchor = text(action[2]);
            doors.insert(from + " -> " + to + ":" + anchor);
            EXPECT_FALSE(Data::levelEntry->resolve(Value(to.c_str()), true).isNull()) << from << " -> " << to;
            Value target = variant(to, time);
            ASSERT_FALSE(target.isNull()) << from << " -> " << to << " at time " << time;
            EXPECT_TRUE(hasAnchor(target, anchor)) << from << " -> " << to << ":" << anchor;
        }
    }
    // The adventure's doors, so that the check cannot pass on a database without any.
    for (const char* door : {"MagiMachines -> MagiMachinesInterior:entrance", "MagiMachinesInterior -> MagiMachines:door",
                             "MagiMachines -> Foreland:west", "Foreland -> MagiMachines:east"})
        EXPECT_TRUE(doors.count(door)) << door;
}

// Every game style is met on foot in the story: the level where it starts (by the level's kind, its
// script or a character) is a chapter step's level or lies behind doors of the same period from one.
// A new game's yard is no way in: the opening cutscene leaves it at once.
TEST_F(SampleContent, EveryStylesPlaceIsReachedByDoorsFromAChaptersLevel) {
    using Place = std::pair<std::string, int>;
    std::map<Place, std::set<std::string>> doors;
    for (auto& row : Data::levelData->all->items) {
        Place from{text(member(row, "level")), member(row, "time").toInt()};
        for (auto& t : items(member(row, "triggers"))) {
            auto action = items(member(t, "action"));
            if (!action.empty() && (action[0].toInt() == 1 || action[0].toInt() == 13)) doors[from].insert(text(action[1]));
        }
    }
    std::set<Place> reached;
    std::vector<Place> todo;
    for (int s = int(Step::Intro); s <= int(Step::End); s++) {
        Ref<State> st = State::get(Step(s));
        todo.push_back({st->currentLevel.utf8(), st->currentTime.value_or(0)});
    }
    while (!todo.empty()) {
        Place at = todo.back();
        todo.pop_back();
        if (!reached.insert(at).second) continue;
        for (auto& to : doors[at]) todo.push_back({to, at.second});
    }
    const std::pair<const char*, Place> places[] = {
        {"top-down, 2D", {"FirstVillage", 1}},
        {"top-down, 3D", {"Foreland", 2}},
        {"platform, 2D", {"Sewers", 0}},
        {"platform, 3D", {"WindvalleyClimb", 2}},
        {"world map, 2D", {"WorldMap", 0}},
        {"world map, 3D", {"WorldMap", 2}},
        {"shoot-em-up", {"Shooter", 2}},
        {"brawler", {"PirateHideout", 1}},
        {"versus match (the sage)", {"Pyramid", 2}},
        {"tactics battles", {"Demonia0", 0}},
        {"the camp's tactics battle", {"TacticsCamp", 0}},
        {"laboratory battle", {"Labo", 1}},
        {"rhythm duel (the magus)", {"MagusHall", 0}},
        {"card duel (the card master)", {"Capital", 1}},
        {"gem quest (the champions)", {"VikingVillage", 0}},
        {"puzzles and the card game of chance (the townspeople)", {"Capital", 0}},
        {"the pedestal's puzzle", {"MagiIsland", 2}},
        {"retro minigames (the workshop's console)", {"MagiMachinesInterior", 3}},
    };
    for (auto& [style, place] : places) {
        EXPECT_FALSE(variant(place.first, place.second).isNull()) << style;
        EXPECT_TRUE(reached.count(place)) << style << ": " << place.first << " " << place.second << " is not reached";
    }
}

TEST_F(SampleContent, LayersDecodeInBothEncodingsAndDressWithTheirTileSets) {
    std::vector<Value> collideRows = Data::collide->all->items;
    int raw = 0, lz4 = 0;
    size_t dressed = 0;  // border tiles placed by the auto-tiling
    int objects = 0;     // layers of placed objects
    for (auto& row : Data::levelData->all->items) {
        std::string name = text(member(row, "level")) + "." + std::to_string(member(row, "time").toInt());
        int cells = member(row, "width").toInt() * member(row, "height").toInt();
        ASSERT_GT(cells, 0) << name;
        for (auto& layer : items(member(row, "layers"))) {
            Value data = member(layer, "data");
            String encoded = member(data, "data").asString();
            auto bytes = cdb::base64Decode(encoded);
            bool framed = bytes.size() >= 4 && bytes[0] == 0x04 && bytes[1] == 0x22 && bytes[2] == 0x4D && bytes[3] == 0x18;
            (framed ? lz4 : raw)++;
            auto values = cdb::Types::decodeTileLayer(encoded);
            Value tileset = cdb::Types::getTileset(Value(), *Data::levelData, member(data, "file").asString());
            ASSERT_FALSE(tileset.isNull()) << name << " names " << text(member(data, "file"));
            int tiles = cdb::member(tileset, "props").as<Array>()->length();
            std::string layerName = name + " " + text(member(layer, "name"));
            Value p = cdb::Types::getLayer(member(row, "props"), member(layer, "name").asString());
            if (text(member(p, "mode")) == "objects") {
                // A leading mark, then x and y in pixels and a tile per object (top bits: turns, flip).
                ASSERT_TRUE(!values.empty() && values[0] == 0xFFFF && values.size() % 3 == 1) << layerName;
                for (size_t i = 1; i < values.size(); i += 3) {
                    EXPECT_LT((values[i] & 0x7FFF) / 16, member(row, "width").toInt()) << layerName;
                    EXPECT_LT((values[i + 1] & 0x7FFF) / 16, member(row, "height").toInt()) << layerName;
                    EXPECT_LT(values[i + 2] & 0x7FFF, tiles) << layerName;
                }
                objects++;
                continue;
            }
            ASSERT_EQ(int(values.size()), cells) << layerName;
            for (int v : values) ASSERT_LE(v, tiles) << layerName;
            // Ground layers are dressed by the auto-tiling with tiles of the same set.
            if (text(member(p, "mode")) != "ground") continue;
            auto builder = create<cdb::TileBuilder>(tileset, cdb::member(tileset, "stride").toInt(), tiles);
            auto placed = builder->buildGrounds(values, member(row, "width").toInt());
            for (size_t i = 2; i < placed.size(); i += 3) ASSERT_LT(placed[i], tiles) << name;
            dressed += placed.size() / 3;
        }
        String collide = member(row, "collide").asString();
        if (collide.length() > 0) {
            auto kinds = cdb::Types::decodeLayer(collide, collideRows);
            ASSERT_EQ(int(kinds.size()), cells) << name;
            for (auto& k : kinds) ASSERT_FALSE(k.isNull()) << name << ": a collision byte beyond the sheet";
        }
    }
    EXPECT_GT(raw, 0);
    EXPECT_GT(lz4, 0);
    EXPECT_GT(dressed, 50u);
    EXPECT_GT(objects, 0);
}

// The cells of a level row that its tiles make solid, each by the name of its layer ("" when free);
// with `objects`, also those its placed objects' tiles make solid (a tree's trunk).
std::vector<std::string> solidCells(const Value& row, bool objects = false) {
    int width = member(row, "width").toInt(), height = member(row, "height").toInt();
    std::vector<std::string> solid(size_t(width * height));
    for (auto& layer : items(member(row, "layers"))) {
        Value p = cdb::Types::getLayer(member(row, "props"), member(layer, "name").asString());
        Value data = member(layer, "data");
        Value tileset = cdb::Types::getTileset(Value(), *Data::levelData, member(data, "file").asString());
        Value tileProps = cdb::member(tileset, "props");
        auto values = cdb::Types::decodeTileLayer(member(data, "data").asString());
        if (text(member(p, "mode")) == "objects") {
            if (!objects) continue;
            // Each object covers its set's cells from the cell nearest its pixel place.
            int stride = member(tileset, "stride").toInt();
            std::map<int, std::pair<int, int>> sizes;
            for (auto& set : items(member(tileset, "sets")))
                if (text(member(set, "t")) == "object")
                    sizes[member(set, "x").toInt() + member(set, "y").toInt() * stride] = {member(set, "w").toInt(), member(set, "h").toInt()};
            for (size_t i = 1; i + 2 < values.size(); i += 3) {
                int id = values[i + 2] & 0x7FFF;
                auto size = sizes.find(id);
                if (size == sizes.end()) continue;
                int cx = int(std::floor((values[i] & 0x7FFF) / 16.0 + 0.5)), cy = int(std::floor((values[i + 1] & 0x7FFF) / 16.0 + 0.5));
                for (int k = 0; k < size->second.first; k++)
                    for (int j = 0; j < size->second.second; j++) {
                        int x = cx + k, y = cy + j;
                        if (x < 0 || y < 0 || x >= width || y >= height) continue;
                        if (text(member(tileProps.as<Array>()->get(id + k + j * stride), "collide")) == "Full")
                            solid[size_t(x + y * width)] = text(member(layer, "name"));
                    }
            }
            continue;
        }
        for (size_t i = 0; i < values.size() && i < solid.size(); i++) {
            if (values[i] == 0) continue;
            std::string kind = text(member(tileProps.as<Array>()->get(values[i] - 1), "collide"));
            if (kind == "Full") solid[i] = text(member(layer, "name"));
        }
    }
    return solid;
}

// In the 2D variants, nothing is placed on a cell that its tiles make solid: every monster,
// character, object and anchor can stand where it is put, and every door can be walked into.
TEST_F(SampleContent, EntitiesAnchorsAndDoorsAreOnFreeCells) {
    int checked = 0;
    for (auto& row : Data::levelData->all->items) {
        if (member(row, "time").toInt() == 2) continue;  // the 3D period has heights instead
        std::string name = text(member(row, "level")) + "." + std::to_string(member(row, "time").toInt());
        int width = member(row, "width").toInt(), height = member(row, "height").toInt();
        std::vector<std::string> solid = solidCells(row);
        auto check = [&](const Value& e, const std::string& what) {
            int x = member(e, "x").toInt(), y = member(e, "y").toInt();
            ASSERT_TRUE(x >= 0 && y >= 0 && x < width && y < height) << name << ": " << what;
            EXPECT_EQ(solid[size_t(x + y * width)], "") << name << ": " << what << " at " << x << "," << y;
            checked++;
        };
        for (const char* list : {"monsters", "npcs", "actives"})
            for (auto& e : items(member(row, list))) check(e, list);
        for (auto& t : items(member(row, "triggers"))) {
            auto action = items(member(t, "action"));
            if (action[0].toInt() == 0) check(t, "anchor " + text(action[1]));
            // A door's cells can be walked into.
            if (action[0].toInt() == 1)
                for (int y = 0; y < member(t, "height").toInt(); y++)
                    for (int x = 0; x < member(t, "width").toInt(); x++) {
                        auto cell = create<Anon>();
                        cell->set(String("x"), member(t, "x").toInt() + x);
                        cell->set(String("y"), member(t, "y").toInt() + y);
                        check(Value(cell), "door to " + text(action[1]));
                    }
        }
    }
    EXPECT_GE(checked, 15);
}

TEST_F(SampleContent, EveryNamedFileIsPackedAndDecodes) {
    std::set<std::string> pictures, sounds;
    std::map<std::string, int> cell;  // a tile set's tile side: 16, or the platform levels' smaller cells
    for (auto& row : Data::levelData->all->items)
        for (auto& layer : items(member(row, "layers"))) {
            std::string file = text(member(member(layer, "data"), "file"));
            pictures.insert(file);
            Value size = member(member(layer, "data"), "size");
            if (size.isNumber()) cell[file] = size.toInt();
        }
    auto cellOf = [&cell](const std::string& p) { return cell.count(p) ? cell[p] : 16; };
    for (auto& [name, set] : fieldsOf(tileSets())) pictures.insert(name.utf8());
    for (auto& row : Data::collide->all->items) pictures.insert(text(member(member(row, "icon"), "file")));
    for (auto& row : Data::levelEntry->all->items)
        if (!member(row, "music").isNull()) sounds.insert(text(member(row, "music")));
    Value sfx = cdb::Parser::parse(String(bytesOf(fs::path(out) / "sfxConfig.cdb")));
    for (auto& row : create<cdb::Index>(sfx, String("sfxConfig"))->all->items) sounds.insert(text(member(row, "sfx")));

    EXPECT_GE(pictures.size(), 4u);
    for (auto& p : pictures) {
        fs::path file = fs::path(out) / p;
        ASSERT_TRUE(fs::exists(file)) << p;
        auto bytes = hxd::File::getBytes(String(file.string()));
        auto info = hxd::res::image::readHeader(*bytes, String(p));
        ASSERT_TRUE(info) << p;
        auto px = hxd::res::image::decodePNG(*bytes, info->width, info->height, hxd::PixelFormat::RGBA, false);
        ASSERT_TRUE(px) << p;
        int c = cellOf(p);
        EXPECT_TRUE(info->width % c == 0 && info->height % c == 0) << p << " is cut in " << c << "-pixel tiles";
    }
    // Tile sets are as wide as their stride says.
    for (auto& [name, set] : fieldsOf(tileSets())) {
        auto bytes = hxd::File::getBytes(String((fs::path(out) / name.utf8()).string()));
        EXPECT_EQ(hxd::res::image::readHeader(*bytes, name)->width, cdb::member(set, "stride").toInt() * cellOf(name.utf8()))
            << name.utf8();
    }
    // The grounds of the 3D period's tile sets have their soil pictures, square and a power of two
    // wide, where the 3D level looks for them (beside the tile set, in a folder of its name).
    int soils = 0;
    for (auto& [name, set] : fieldsOf(tileSets())) {
        std::string image = name.utf8();
        if (image.rfind("futur/", 0) != 0) continue;
        for (auto& g : items(member(set, "sets"))) {
            if (text(member(g, "t")) != "ground") continue;
            std::string soil = image.substr(0, image.rfind('.')) + "/" + text(member(member(g, "opts"), "name")) + ".jpg";
            ASSERT_TRUE(fs::exists(fs::path(out) / soil)) << soil;
            auto bytes = hxd::File::getBytes(String((fs::path(out) / soil).string()));
            auto info = hxd::res::image::readHeader(*bytes, String(soil));
            ASSERT_TRUE(info) << soil;
            EXPECT_TRUE(hxd::res::image::decodeJPG(*bytes, info->width, info->height, hxd::PixelFormat::RGBA, false)) << soil;
            EXPECT_TRUE(info->width == info->height && (info->width & (info->width - 1)) == 0) << soil;
            soils++;
        }
    }
    EXPECT_GE(soils, 3);
    EXPECT_GE(sounds.size(), 5u);
    // Every sound the level rows and the sound-effect table name is drawn by the generator too
    // (its decoding is checked with the other generated sounds).
    for (auto& s : sounds) EXPECT_TRUE(fs::is_regular_file(fs::path(out) / s)) << s << " is not among the sounds the generator makes";
}

// The ambient profiles the game and its callers name, read as the environment reads them; the
// fog's noise and the water's normal map decode and tile (power-of-two squares).
TEST_F(SampleContent, AmbientProfilesAndEffectPictures) {
    auto loader = create<hxd::res::Loader>(Ref<hxd::fs::FileSystem>(create<hxd::fs::LocalFileSystem>(String(out))));
    Ref<hxd::res::Loader> previous = hxd::Res::get_loader();
    hxd::Res::set_loader(loader);
    map::fx::Env::resetProfiles();
    // The sprites' ground shadows take the shade's power times their picture's alpha: in the 2D
    // profiles that is a see-through shade, not a solid black blot.
    double shadowAlpha = 0;
    {
        auto bytes = hxd::File::getBytes(String((fs::path(out) / "present/fx/shadows.png").string()));
        auto info = hxd::res::image::readHeader(*bytes, String("shadows.png"));
        ASSERT_TRUE(info);
        auto px = hxd::res::image::decodePNG(*bytes, info->width, info->height, hxd::PixelFormat::RGBA, false);
        ASSERT_TRUE(px);
        for (size_t i = 3; i < px->bytes->data.size(); i += 4) shadowAlpha = std::max(shadowAlpha, px->bytes->data[i] / 255.0);
    }
    const std::set<std::string> flat = {"def2d", "defantik", "MagiMachines", "dark", "bright", "mineDark"};
    for (const char* name : {"def2d", "def3d", "defantik", "MagiMachines", "dark", "bright", "sylvesDanger", "phantomFog",
                             "mineDark", "Invoc_futur", "Deza_futur", "Vadid_futur", "Rariza_futur"}) {
        Value p = map::fx::Env::getProfile(String(name));
        ASSERT_FALSE(p.isNull()) << name;
        auto env = create<map::fx::Env>();
        env->setState(p);
        EXPECT_EQ(Serializer::run(env->getState()).utf8(), Serializer::run(p).utf8()) << name << " holds every field";
        if (flat.count(name)) {
            EXPECT_GE(shadowAlpha * env->shade->power, 0.2) << name << "'s ground shadows";
            EXPECT_LE(shadowAlpha * env->shade->power, 0.6) << name << "'s ground shadows";
        }
    }
    hxd::Res::set_loader(previous);
    loader->dispose();
    map::fx::Env::resetProfiles();
    for (const char* p : {"extra/perlin.png", "futur/maps/water_normal.jpg"}) {
        auto bytes = hxd::File::getBytes(String((fs::path(out) / p).string()));
        auto info = hxd::res::image::readHeader(*bytes, String(p));
        ASSERT_TRUE(info) << p;
        EXPECT_TRUE(info->width == info->height && (info->width & (info->width - 1)) == 0) << p;
    }
}

// Every effect kind plays from generated content: in each game style and time period its
// frame catalogue row names a sheet that is packed and cuts into animations of at least one
// frame, and its model catalogue row (top-down and platform) names a packed model. The allies'
// present summon sheets hold their rows.
TEST_F(SampleContent, EveryEffectKindPlaysFromItsSheetAndModel) {
    auto lfs = create<hxd::fs::LocalFileSystem>(String(out));
    lfs->converts.clear();
    auto loader = create<hxd::res::Loader>(Ref<hxd::fs::FileSystem>(lfs));
    int rows = 0, models = 0;
    for (int x = 0; x <= int(ent::FxKind::FxFreezePlatform); x++) {
        auto kind = ent::EntityKind::of(ent::FxKind(x));
        std::string name = kind.toValue().toString().utf8();
        for (int style = 0; style <= 4; style++)
            for (int period : {0, 1, 2, 3}) {
                FrameContext ctx;
                ctx.currentTime = period;
                ctx.loader = loader;
                FrameCatalogue::Choice choice;
                try {
                    choice = FrameCatalogue::choose(kind, style, ctx);
                } catch (const rt::Error& e) {
                    ADD_FAILURE() << name << " style " << style << " period " << period << ": " << e.message().utf8();
                    continue;
                }
                ASSERT_FALSE(choice.settings.sheet.isNull()) << name << " style " << style << " period " << period;
                std::string sheet = choice.settings.sheet.utf8();
                ASSERT_TRUE(fs::is_regular_file(fs::path(out) / sheet)) << name << ": " << sheet;
                // Each animation's first frame lies in the picture and shows something.
                auto bytes = hxd::File::getBytes(String((fs::path(out) / sheet).string()));
                auto info = hxd::res::image::readHeader(*bytes, String(sheet));
                ASSERT_TRUE(info) << sheet;
                auto px = hxd::res::image::decodePNG(*bytes, info->width, info->height, hxd::PixelFormat::RGBA, false);
                ASSERT_TRUE(px) << sheet;
                auto plans = FrameCatalogue::plan(choice.settings, info->width, 1);
                EXPECT_FALSE(plans.empty()) << name << ": " << sheet;
                for (auto& pl : plans) {
                    ASSERT_TRUE(pl.x >= 0 && pl.y >= 0 && pl.x + pl.w <= info->width && pl.y + pl.h <= info->height)
                        << name << ": " << sheet << " " << pl.key.utf8();
                    bool shows = false;
                    for (int y = pl.y; y < pl.y + pl.h && !shows; y++)
                        for (int x = pl.x; x < pl.x + pl.w && !shows; x++) shows = px->bytes->data[size_t(y * info->width + x) * 4 + 3] != 0;
                    EXPECT_TRUE(shows) << name << ": " << sheet << " " << pl.key.utf8();
                }
                if (sheet != "extra/none.png") rows++;
            }
        for (int mode : {0, 1}) {
            Sprite3d::ModelContext mc;
            mc.mode = mode;
            String model = Sprite3d::modelPathOf(kind, mc);
            if (model.isNull()) continue;
            std::string file = Sprite3d::modelFile(model, 0).utf8();
            EXPECT_TRUE(fs::is_regular_file(fs::path(out) / file)) << name << ": " << file;
            models++;
        }
    }
    EXPECT_GE(rows, 6);  // the five portal rows and the platform sword's
    EXPECT_GE(models, 17);
    loader->dispose();
    // The summon sheets: rows of whole frames as the present summon cuts them.
    struct Sheet {
        const char* path;
        int rows, frames;
        bool vertical;
    };
    for (Sheet sh : {Sheet{"present/fx/windSum.png", 2, 9, false}, Sheet{"present/fx/fireSum.png", 3, 5, false},
                     Sheet{"present/fx/iceSum.png", 2, 8, false}, Sheet{"present/fx/fireFX.png", 3, 4, false},
                     Sheet{"present/fx/iceFX.png", 6, 5, false}, Sheet{"present/fx/windbolt1.png", 1, 7, true},
                     Sheet{"present/fx/windbolt2.png", 1, 6, true}}) {
        auto bytes = hxd::File::getBytes(String((fs::path(out) / sh.path).string()));
        auto info = hxd::res::image::readHeader(*bytes, String(sh.path));
        ASSERT_TRUE(info) << sh.path;
        int w = info->width, h = info->height / sh.rows;
        EXPECT_EQ(info->height % sh.rows, 0) << sh.path;
        EXPECT_EQ((sh.vertical ? h : w) % sh.frames, 0) << sh.path;
    }
}

TEST_F(SampleContent, EveryLevelHasAScriptAndEveryScriptParses) {
    for (auto& row : Data::levelData->all->items) {
        std::string path = std::string("extra/script/") + PERIODS[member(row, "time").toInt() & 3] + "/" +
                           text(member(row, "level")) + ".js";
        EXPECT_TRUE(fs::exists(fs::path(out) / path)) << path;
    }
    int scripts = 0;
    for (auto& f : filesUnder(fs::path(out) / "extra/script")) {
        hscript::Parser parser;
        std::string error = test::failure([&] { parser.parseString(String(bytesOf(fs::path(out) / "extra/script" / f))); });
        EXPECT_EQ(error, "(no failure)") << f << " line " << parser.line;
        scripts++;
    }
    EXPECT_GE(scripts, 4);
}

// A fault in a source stops the generator with the file and line at fault.
// The touch pad's config holds every input state's six controls, numbers as texts; its pictures
// decode, each its own, and the rhythm lanes' tiles are four 64-pixel cells with their arrows.
TEST_F(SampleContent, TouchPadConfigAndPictures) {
    std::string configText = bytesOf(fs::path(out) / "extra/inputConfig.txt");
    Value config = cdb::parseJson(std::string_view(configText));
    auto datas = items(member(config, "inputDatas"));
    ASSERT_EQ(datas.size(), 10u);
    bool tallZone = false;
    for (auto& d : datas) {
        auto profiles = items(member(d, "profiles"));
        ASSERT_EQ(profiles.size(), 6u);
        for (auto& p : profiles)
            for (const char* f : {"xPercent", "yPercent", "diameter", "xMargin", "yMargin"}) {
                Value v = member(p, f);
                ASSERT_EQ(v.type(), Type::String) << f;
                double n = std::stod(v.asString().utf8());
                if (std::string(f) == "yMargin" && n > 1) tallZone = true;
            }
    }
    EXPECT_TRUE(tallZone);
    auto decode = [&](const std::string& p) {
        auto bytes = hxd::File::getBytes(String((fs::path(out) / p).string()));
        auto info = hxd::res::image::readHeader(*bytes, String(p));
        EXPECT_TRUE(info) << p;
        auto px = info ? hxd::res::image::decodePNG(*bytes, info->width, info->height, hxd::PixelFormat::RGBA, false) : nullptr;
        EXPECT_TRUE(px) << p;
        return px;
    };
    std::set<std::vector<uint8_t>> distinct;
    const char* buttons[] = {"ui/wing_button.png", "ui/buttonAction.png", "ui/buttonJump.png", "ui/buttonAttack.png",
                             "ui/buttonFoot.png",  "ui/buttonFist.png",   "ui/buttonBullet.png"};
    for (const char* b : buttons) {
        auto px = decode(b);
        ASSERT_TRUE(px);
        distinct.insert(px->bytes->data);
    }
    EXPECT_EQ(distinct.size(), 7u);
    auto tiles = decode("ui/ddrDirectionsTiles.png");
    ASSERT_TRUE(tiles);
    ASSERT_EQ(tiles->width, 256);
    ASSERT_EQ(tiles->height, 64);
    auto pixel = [&](int x, int y) {
        const uint8_t* q = tiles->bytes->data.data() + (size_t(y) * 256 + size_t(x)) * 4;
        return uint32_t(q[0]) << 24 | uint32_t(q[1]) << 16 | uint32_t(q[2]) << 8 | q[3];
    };
    std::set<uint32_t> cells;
    for (int c = 0; c < 4; c++) {
        cells.insert(pixel(c * 64 + 48, 48));  // the round face, below right of the arrow
        EXPECT_EQ(pixel(c * 64 + 32, 32), 0xFFFFFFFFu) << "the arrow of cell " << c;
    }
    EXPECT_EQ(cells.size(), 4u);
    // The arrows point up, right, down and left: each tip is white, the opposite side is not.
    EXPECT_EQ(pixel(32, 32 - 10), 0xFFFFFFFFu);
    EXPECT_NE(pixel(32, 32 + 18), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(64 + 32 + 10, 32), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(128 + 32, 32 + 10), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(192 + 32 - 10, 32), 0xFFFFFFFFu);
}

// The last step of a run, on its own: the generated folder holds what the sources name; a file taken
// away from it is named with the line of the source that names it: a database row's picture at
// its sheet's line, a frame catalogue entry's sheet at the catalogue's line.
TEST_F(SampleContent, ResourceCheckNamesTheSourceOfAMissingFile) {
    const std::string src = std::getenv("QV_SOURCE");
    auto lineOf = [](const fs::path& file, const std::string& text) {
        std::ifstream in(file);
        int n = 1;
        for (std::string l; std::getline(in, l); n++)
            if (l.find(text) != std::string::npos) return n;
        return 0;
    };
    std::string copy = tempFolder("check");
    fs::copy(out, copy, fs::copy_options::recursive);
    auto check = [&] { return test::runTool("qornval-samplegen", "--check " + src + "/samples " + copy); };
    auto whole = check();
    EXPECT_EQ(whole.status, 0) << whole.out;
    struct Row {
        const char* path;    // taken out of the generated folder
        std::string source;  // the file that names it, from the source tree
        const char* what;
        const char* line = nullptr;  // the text of the source's line (by default the quoted path)
    };
    const Row rows[] = {
        {"past/monsters/rat.png", "samples/content/data/monsters.sheet", "the row names the file"},
        {"present/monsters/sdragon.png", "src/game/FrameEntries.cpp", "the frame catalogue's sheet"},
        {"futur/objects/deflector/Model.FBX", "samples/content/levels/Glitch.level", "the model of Deflector", "active Deflector"},
        {"futur/maps/foreland/hearth.FBX", "samples/content/levels/WeaponHearth.level", "the placed object's model", "16 6 hearth"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        fs::path file = fs::path(copy) / r.path;
        ASSERT_TRUE(fs::exists(file));
        std::string kept = bytesOf(file);
        fs::remove(file);
        int line = lineOf(fs::path(src) / r.source, r.line ? std::string(r.line) : std::string("\"") + r.path + "\"");
        ASSERT_GT(line, 0);
        auto result = check();
        EXPECT_EQ(result.status, 1) << result.out;
        std::string expected = fs::path(r.source).filename().string() + ":" + std::to_string(line) + ": " + r.what +
                               " \"" + r.path + "\" is not in the pack";
        EXPECT_NE(result.out.find(expected), std::string::npos) << expected << "\n" << result.out;
        std::ofstream(file, std::ios::binary) << kept;
    }
    fs::remove_all(copy);
}

TEST_F(SampleContent, BadSourcesNameTheirFileAndLine) {
    struct Row {
        const char* file;     // under samples/content
        const char* find;     // the text replaced
        const char* replace;  // by this
        int lineAfter;        // the line at fault, counted from the replaced text's first line
        const char* message;  // what the generator says after "file:line: "
    };
    const Row rows[] = {
        {"levels/MagiMachines.level", "  ..,,,,,,,,,,,,,,,,,,\n", "  ..,,,,,,,,,,,,,,,,,\n", 0,
         "a map row of 19 characters; the variant's rows have 20"},
        {"levels/Foreland.level", "Goto MagiMachines east", "Goto MagiMachines nowhere", 0,
         "a door to the anchor 'nowhere' of MagiMachines, which has none of that name"},
        {"levels/Foreland.level", "trigger 24 5 1 1 Custom", "trigger 34 5 1 1 Custom", 0, "outside the 32 x 12 map"},
        {"levels/MagiMachinesInterior.level", "  x crate\n", "  x crate\n  x wall\n", 1, "'x' is in the legend twice"},
        {"data/monsters.sheet", "| ZRat     | Rat          | 3 ", "| ZRat     | Rat          | three ", 0,
         "'three' is not a whole number"},
        {"data/items.sheet", "| bear     | Bear      | cardgame/pictures/bear.png | start |",
         "| bear     | Bear      | cardgame/pictures/bear.png | desk  |", 0,
         "deck 'desk' names no row of deck"},
        {"tiles/foreland.tiles", "style=tree", "style=palm", 0, "unknown style 'palm'"},
        {"scripts/antik/Foreland.js", "function on_oldStone() {", "function on_oldStone( {", 0, "unexpected '{'"},
        {"input/touchpad.presets", "EXPLORATION attack 80 50 18", "EXPLORATION attack 80 50 big", 0,
         "not a number: \"big\""},
        {"input/touchpad.presets", "MINIGAME dpad 4 70 30 1.2 1.2\n", "MINIGAME dpad 4 70 30 1.2 1.2\nMINIGAME dpad 4 70 30 1.2 1.2\n", 1,
         "MINIGAME dpad given twice"},
        {"input/touchpad.presets", "SHOOTER cancel", "SHOOTR cancel", 0, "unknown input state \"SHOOTR\""},
        {"sheets/hud.rects", "svg 0 0 256 64 ui/ddrDirections.svg\n", "svg 0 0 256 64 ui/ddrDirections.svg\narrow 64 0 64 64 sideways\n", 1,
         "unknown direction \"sideways\""},
        {"figures/figures.list", "\nchest                 chest", "\nchest                 box", 1, "no template \"box.svg\""},
        {"figures/figures.list", "lever                 lever", "lever                 lever knob=red", 0,
         "expected a colour #rrggbb, not \"red\""},
    };
    // Each fault is met by the step of the generator that reads its file, run alone: a whole run
    // would draw every sheet before the steps after them. The first row runs the whole generator,
    // which stops at it in its first step.
    auto stepReading = [](const std::string& file) -> std::string {
        for (const char* folder : {"levels/", "data/", "tiles/", "scripts/"})
            if (file.rfind(folder, 0) == 0) return "database";
        if (file.rfind("input/", 0) == 0) return "touchpad";
        if (file.rfind("sheets/", 0) == 0) return "sheets";
        if (file.rfind("figures/", 0) == 0) return "catalogue";
        ADD_FAILURE() << "no step of the generator named for " << file;
        return "";
    };
    const char* src = std::getenv("QV_SOURCE");
    std::string samples = tempFolder("bad");
    fs::copy(std::string(src) + "/samples/content", samples + "/content", fs::copy_options::recursive);
    for (auto& r : rows) {
        fs::path file = fs::path(samples) / "content" / r.file;
        const std::string kept = bytesOf(file);
        std::string t = kept;
        size_t at = t.find(r.find);
        ASSERT_NE(at, std::string::npos) << r.file << ": " << r.find;
        int line = 1 + int(std::count(t.begin(), t.begin() + std::ptrdiff_t(at), '\n')) + r.lineAfter;
        t.replace(at, std::string(r.find).size(), r.replace);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << t;
        std::string only = &r == &rows[0] ? "" : "--only " + stepReading(r.file) + " ";
        fs::remove_all(samples + "/out");
        auto result = test::runTool("qornval-samplegen", only + samples + " " + samples + "/out");
        EXPECT_EQ(result.status, 1) << r.file << "\n" << result.out;
        std::string expected = file.filename().string() + ":" + std::to_string(line) + ": " + r.message;
        EXPECT_NE(result.out.find(expected), std::string::npos) << expected << "\n" << result.out;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << kept;
    }
    fs::remove_all(samples);
}

// Every item shows a picture of its own in "extra/items.png": items of different kinds never share
// a row's first frame (the magic keys, one kind in five pieces, do), and no item shows the pouch
// that fills the rows without an item.
TEST_F(SampleContent, EveryItemHasItsOwnPicture) {
    auto bytes = hxd::File::getBytes(String((fs::path(out) / "extra/items.png").string()));
    auto info = hxd::res::image::readHeader(*bytes, String("extra/items.png"));
    ASSERT_TRUE(info);
    auto px = hxd::res::image::decodePNG(*bytes, info->width, info->height, hxd::PixelFormat::RGBA, false);
    ASSERT_TRUE(px);
    auto frame = [&](int row) {
        std::string f;
        for (int y = row * 16; y < row * 16 + 16 && y < info->height; y++)
            f.append(reinterpret_cast<const char*>(px->bytes->data.data()) + size_t(y * info->width) * 4, 16 * 4);
        return f;
    };
    const std::string pouch = frame(20);
    // The kind of an item: its id without a trailing number.
    auto kindOf = [](std::string id) {
        while (!id.empty() && std::isdigit(static_cast<unsigned char>(id.back()))) id.pop_back();
        return id;
    };
    std::map<std::string, std::string> byPicture;  // first frame -> the kind showing it
    int rows = 0;
    for (auto& row : Data::item->all->items) {
        std::string id = text(member(row, "id"));
        int index = member(member(row, "icon"), "y").toInt();  // the icon's row of the strip
        ASSERT_LT(index * 16 + 16, info->height + 1) << id;
        std::string f = frame(index);
        EXPECT_NE(f, pouch) << id << " shows the pouch (row " << index << ")";
        auto [it, fresh] = byPicture.emplace(f, kindOf(id));
        EXPECT_TRUE(fresh || it->second == kindOf(id)) << id << " shows the picture of " << it->second << " (row " << index << ")";
        rows++;
    }
    EXPECT_GE(rows, 40);
}

// The title's two firm logos read as logos, not as placeholders: each is clear around (the white
// the title starts on shows), its drawing a mark and the firm's name in letters (a row of the
// picture crosses at least five separate strokes), and the two are of different colours.
TEST_F(SampleContent, TheFirmLogosAreAMarkAndANameOverClear) {
    std::array<double, 3> mean[2];
    int i = 0;
    for (const char* path : {"ui/titleScreen/tavskLogo.png", "ui/titleScreen/brindlemoorLogo.png"}) {
        SCOPED_TRACE(path);
        auto bytes = hxd::File::getBytes(String((fs::path(out) / path).string()));
        auto info = hxd::res::image::readHeader(*bytes, String(path));
        ASSERT_TRUE(info);
        auto px = hxd::res::image::decodePNG(*bytes, info->width, info->height, hxd::PixelFormat::RGBA, false);
        ASSERT_TRUE(px);
        auto at = [&](int x, int y) { return px->bytes->data.data() + (size_t(y) * size_t(info->width) + size_t(x)) * 4; };
        long clear = 0, opaque = 0;
        std::array<double, 3> sum{};
        int strokes = 0;  // the most separate opaque runs along one row
        for (int y = 0; y < info->height; y++) {
            int runs = 0;
            bool in = false;
            for (int x = 0; x < info->width; x++) {
                const uint8_t* p = at(x, y);
                clear += p[3] == 0;
                bool solid = p[3] > 128;
                if (solid) {
                    opaque++;
                    for (int c = 0; c < 3; c++) sum[size_t(c)] += p[c];
                }
                runs += solid && !in;
                in = solid;
            }
            strokes = std::max(strokes, runs);
        }
        EXPECT_GT(clear, long(info->width) * info->height / 2) << "the logo fills its picture";
        EXPECT_GE(strokes, 5) << "no lettering";
        ASSERT_GT(opaque, 0);
        for (int c = 0; c < 3; c++) mean[i][size_t(c)] = sum[size_t(c)] / double(opaque);
        i++;
    }
    EXPECT_GT(std::abs(mean[0][0] - mean[1][0]) + std::abs(mean[0][2] - mean[1][2]), 80) << "the two logos share their colours";
}

// The present's pot and bush stand one tile wide in their three-tile cells (the cells leave room
// for shards and leaves): their figures are capped, not stretched to the cell.
TEST_F(SampleContent, ThePotAndTheBushTakeOneTileOfTheirCells) {
    for (const char* path : {"present/objects/pot.png", "present/fx/bush.png"}) {
        auto bytes = hxd::File::getBytes(String((fs::path(out) / path).string()));
        auto info = hxd::res::image::readHeader(*bytes, String(path));
        ASSERT_TRUE(info) << path;
        auto px = hxd::res::image::decodePNG(*bytes, info->width, info->height, hxd::PixelFormat::RGBA, false);
        ASSERT_TRUE(px) << path;
        // The first cell, 48 x 48: the width of what is opaque in it.
        int left = 48, right = -1;
        for (int y = 0; y < 48 && y < info->height; y++)
            for (int x = 0; x < 48 && x < info->width; x++)
                if (px->bytes->data[(size_t(y) * size_t(info->width) + size_t(x)) * 4 + 3] > 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        EXPECT_GE(right - left + 1, 8) << path;
        EXPECT_LE(right - left + 1, 20) << path;
    }
}

// Every card of the duel shows a picture of its own: the card model's grey bust is only for a
// card without one.
TEST_F(SampleContent, EveryCardHasItsOwnPicture) {
    std::map<std::string, std::string> byBytes;  // picture bytes -> the card showing them
    int cards = 0;
    for (auto& row : Data::card->all->items) {
        std::string id = text(member(row, "id")), pic = text(member(row, "picture"));
        ASSERT_FALSE(pic.empty()) << id << " has no picture";
        auto bytes = hxd::File::getBytes(String((fs::path(out) / pic).string()));
        ASSERT_TRUE(bytes && bytes->data.size() > 100) << id << ": " << pic;
        auto [it, fresh] = byBytes.emplace(std::string(bytes->data.begin(), bytes->data.end()), id);
        EXPECT_TRUE(fresh) << id << " shows the picture of " << it->second;
        cards++;
    }
    EXPECT_GE(cards, 14);
}

}  // namespace

// Every monster placed in a level's future variant (3D) has a packed model of its own, and so do
// the platform monsters the 3D platform levels meet (the rat and the blue shell): none falls back
// to the placeholder box.
TEST_F(SampleContent, EveryMonsterOfTheFutureLevelsHasItsModel) {
    std::set<std::string> names = {"PRat", "PBlueShell"};
    for (auto& entry : fs::directory_iterator(fs::path(std::getenv("QV_SOURCE")) / "samples/content/levels")) {
        std::ifstream in(entry.path());
        std::string line;
        bool futur = false;
        while (std::getline(in, line)) {
            if (line.rfind("variant ", 0) == 0) futur = line == "variant 2";
            if (futur && line.rfind("monster ", 0) == 0) names.insert(line.substr(8, line.find(' ', 8) - 8));
        }
    }
    EXPECT_GE(names.size(), size_t(15));
    for (auto& n : names) {
        Sprite3d::ModelContext mc;
        mc.mode = n[0] == 'P' ? 1 : 0;
        String model = Sprite3d::modelPathOf(ent::EntityKind::mob(String(n)), mc);
        ASSERT_FALSE(model.isNull()) << n;
        std::string file = Sprite3d::modelFile(model, 0).utf8();
        EXPECT_TRUE(fs::is_regular_file(fs::path(out) / file)) << n << ": " << file;
    }
}

// The pond's wall pieces are drawn as a bank: the level reads a wall's picture through windows
// shifted by half its width and by quarters of its height, so each textured part keeps to the
// picture's first window (the lower part A its first quarter across, B the next) and the picture
// repeats itself by those shifts; the pond's level row is built on that tile set.
TEST_F(SampleContent, ThePondsBankPiecesKeepToTheFirstRepeatOfTheirPicture) {
    for (const char* piece : {"cliff01", "cliffcorner01", "cliffcurve01", "cliffdiagonal01"}) {
        std::string file = std::string("futur/maps/pond/") + piece + ".FBX";
        auto entry = create<hxd::fs::BytesFileEntry>(String(file), hxd::File::getBytes(String((fs::path(out) / file).string())));
        auto header = create<hxd::fmt::hmd::Reader>(create<hxd::fs::FileInput>(entry))->readHeader();
        auto lib = create<hxd::fmt::hmd::Library>(entry, header);
        int textured = 0;
        for (auto& model : header->models) {
            if (model.geometry < 0 || !model.materials) continue;
            for (size_t k = 0; k < model.materials->size(); k++) {
                auto& mat = header->materials[size_t((*model.materials)[k])];
                if (mat.diffuseTexture.isNull()) continue;  // the "ground" strip
                textured++;
                EXPECT_EQ(mat.diffuseTexture.utf8(), "bank.png") << piece;
                bool lower = mat.name.utf8() == "A";
                auto b = lib->getBuffers(header->geometries[size_t(model.geometry)], {{String("position"), 3}, {String("uv"), 2}},
                                         std::nullopt, int(k));
                ASSERT_FALSE(b.vertexes.empty()) << piece << " " << mat.name.utf8();
                for (size_t v = 0; v + 5 <= b.vertexes.size(); v += 5) {
                    double u = b.vertexes[v + 3], w = b.vertexes[v + 4];
                    EXPECT_TRUE(u >= (lower ? 0 : 0.25) - 1e-6 && u <= (lower ? 0.25 : 0.5) + 1e-6) << piece << " " << mat.name.utf8() << " u " << u;
                    EXPECT_TRUE(w >= -1e-6 && w <= 0.25 + 1e-6) << piece << " " << mat.name.utf8() << " v " << w;
                }
            }
        }
        EXPECT_EQ(textured, 2) << piece << ": parts A and B";
    }
    auto bytes = hxd::File::getBytes(String((fs::path(out) / "futur/maps/pond/bank.png").string()));
    auto entry = create<hxd::fs::BytesFileEntry>(String("bank.png"), bytes);
    auto px = create<hxd::res::Image>(entry)->getPixels(hxd::PixelFormat::RGBA);
    ASSERT_EQ(px->width, 64);
    ASSERT_EQ(px->height, 64);
    int differ = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            differ += px->getPixel(x, y) != px->getPixel((x + 32) % 64, y);
            differ += px->getPixel(x, y) != px->getPixel(x, (y + 16) % 64);
        }
    EXPECT_EQ(differ, 0);
    // Grass over the edge (the top of part B), mud at the foot (the bottom of part A).
    auto green = [](uint32_t c) { return ((c >> 8) & 255) > ((c >> 16) & 255) && ((c >> 8) & 255) > (c & 255); };
    EXPECT_TRUE(green(uint32_t(px->getPixel(31, 0)))) << std::hex << px->getPixel(31, 0);
    EXPECT_FALSE(green(uint32_t(px->getPixel(0, 0)))) << std::hex << px->getPixel(0, 0);
    Value pond = variant("FishPond", 2);
    ASSERT_FALSE(pond.isNull());
    std::set<std::string> files;
    for (auto& layer : items(member(pond, "layers"))) files.insert(text(member(member(layer, "data"), "file")));
    EXPECT_TRUE(files.count("futur/maps/pond.png"));
}

// The figures' arms and legs move in the animations the game plays: each limb's track turns
// it by at least the angle given over the animation (the most of any frame), and standing they
// hardly move; the versus throw pushes both arms out.
TEST_F(SampleContent, TheFiguresLimbsMoveInWalksBlowsThrowsAndHurts) {
    struct Row {
        const char* anim;
        const char* limb;
        double least, most;  // radians
    };
    const Row rows[] = {
        {"futur/chars/Hero/Anim_walk.FBX", "Leg01", 0.35, 1},      {"futur/chars/Hero/Anim_walk.FBX", "Arm02", 0.3, 1},
        {"futur/chars/Hero/Anim_run.FBX", "Leg02", 0.6, 1.2},      {"futur/chars/Hero/Anim_attack.FBX", "Arm01", 2, 3.1},
        {"futur/chars/Hero/Anim_hurt.FBX", "Arm02", 0.8, 2},       {"futur/chars/Hero/Anim_stand.FBX", "Arm01", 0, 0.25},
        {"futur/chars/Hero/Anim_stand.FBX", "Leg01", 0, 0.1},      {"futur/chars/Deza/Anim_special_attack01.FBX", "Arm01", 2, 3.1},
        {"futur/chars/HeroSf/Anim_hadoken.FBX", "Arm01", 1.3, 2},  {"futur/chars/HeroSf/Anim_hadoken.FBX", "Arm02", 1.3, 2},
        {"futur/chars/HeroSf/Anim_kick02.FBX", "Leg01", 1.2, 2},   {"futur/chars/Hybrid/Anim_shockwave.FBX", "Arm02", 1.3, 2},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(std::string(r.anim) + " " + r.limb);
        std::string bytes = bytesOf(fs::path(out) / r.anim);
        auto entry = create<hxd::fs::BytesFileEntry>(String(r.anim), Bytes::of(std::vector<uint8_t>(bytes.begin(), bytes.end())));
        auto d = create<hxd::fmt::hmd::Reader>(create<hxd::fs::FileInput>(entry))->readHeader();
        ASSERT_TRUE(d && !d->animations.empty());
        auto& a = d->animations[0];
        // Every track holds a position and a rotation (x, y, z) a frame.
        size_t track = 0;
        while (track < a.objects.size() && a.objects[track].name.utf8() != r.limb) track++;
        ASSERT_LT(track, a.objects.size()) << "no track of the limb";
        double most = 0;
        for (int f = 0; f < a.frames; f++) {
            float q[3];
            std::memcpy(q, bytes.data() + size_t(d->dataPosition + a.dataPosition) + (track * size_t(a.frames) + size_t(f)) * 24 + 12, 12);
            most = std::max(most, 2 * std::asin(std::min(1.0, std::sqrt(double(q[0] * q[0] + q[1] * q[1] + q[2] * q[2])))));
        }
        EXPECT_GE(most, r.least);
        EXPECT_LE(most, r.most);
    }
}

namespace {

// A versus fighter's model as the match draws it: the corners of its body (position, skin weights
// and joints) and one figure that plays animations one after the other, as the match plays them
// (a joint that an animation leaves out keeps the pose the one before gave it). Drawn places are in
// the world's tiles, x ahead of the fighter's middle, z over his feet.
struct DrawnFighter {
    struct Corner {
        double p[3];
        float w[3];
        uint8_t j[4];
        int joint() const { return w[0] == 1 ? int(j[0]) : -1; }  // the joint it is wholly bound to, else -1
    };
    std::string dir, folder;
    std::vector<Corner> corners;
    std::vector<int> triangles;  // the body's own, three corners each
    Ref<h3d::scene::Object> obj;
    h3d::scene::Skin* skin = nullptr;
    Ref<h3d::anim::Animation> anim;

    DrawnFighter(const std::string& out, const std::string& fighter) : dir(out), folder("futur/chars/" + fighter + "/") {
        std::string bytes;
        auto lib = library("Model.FBX", &bytes);
        auto d = create<hxd::fmt::hmd::Reader>(create<hxd::fs::FileInput>(create<hxd::fs::BytesFileEntry>(
                                                  String("Model.FBX"), Bytes::of(std::vector<uint8_t>(bytes.begin(), bytes.end())))))
                     ->readHeader();
        if (!d || d->geometries.empty() || d->geometries[0].vertexStride != 12) return;
        // The body's corners: position, normal, uv, weights, then the joints' bytes.
        const auto& g = d->geometries[0];
        for (int v = 0; v < g.vertexCount; v++) {
            float f[12];
            std::memcpy(f, bytes.data() + size_t(d->dataPosition + g.vertexPosition) + size_t(v) * 48, 48);
            Corner c{{f[0], f[1], f[2]}, {f[8], f[9], f[10]}, {}};
            std::memcpy(c.j, &f[11], 4);
            corners.push_back(c);
        }
        if (g.indexCounts.empty()) return;
        for (int i = 0; i < g.indexCounts[0]; i++) {
            uint16_t k;
            std::memcpy(&k, bytes.data() + size_t(d->dataPosition + g.indexPosition) + size_t(i) * 2, 2);
            triangles.push_back(k);
        }
        obj = lib->makeObject();
        skin = dynamic_cast<h3d::scene::Skin*>(obj->getObjectByName(String("Body")).get());
    }
    ~DrawnFighter() {
        if (obj) obj->dispose();
    }
    bool ok() const { return skin && !corners.empty() && !triangles.empty(); }
    Ref<hxd::fmt::hmd::Library> library(const std::string& file, std::string* bytes = nullptr) const {
        std::string path = folder + file, b = bytesOf(fs::path(dir) / path);
        if (bytes) *bytes = b;
        auto entry = create<hxd::fs::BytesFileEntry>(String(path.c_str()), Bytes::of(std::vector<uint8_t>(b.begin(), b.end())));
        return create<hxd::res::Model>(entry)->toHmd();
    }
    // Plays the animation NAME from its first frame.
    bool play(const std::string& name) {
        anim = obj->playAnimation(library("Anim_" + name + ".FBX")->loadAnimation());
        if (!anim) return false;
        skin->getAbsPos();
        frame(0);
        return true;
    }
    void frame(int f) {
        anim->setFrame(f);
        anim->sync(false);
        skin->jointsUpdated = true;
        skin->syncJoints();
    }
    // A corner as the skin draws it: x and z.
    std::array<double, 2> drawn(const Corner& c) const {
        double x = 0, z = 0;
        for (int i = 0; i < 3; i++) {
            if (c.w[i] == 0) continue;
            double px = c.p[0], py = c.p[1], pz = c.p[2];
            skin->currentPalette.at(size_t(c.j[i]))->transformPoint(px, py, pz);
            x += c.w[i] * px, z += c.w[i] * pz;
        }
        return {x, z};
    }
    // How far ahead the body's surface is drawn at heights from z0 to z1 (-1e9 where none is): the
    // farthest point of its triangles cut to that band.
    double front(double z0, double z1) const {
        std::vector<std::array<double, 2>> at;
        for (auto& c : corners) at.push_back(drawn(c));
        double most = -1e9;
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
            for (int e = 0; e < 3; e++) {
                auto& a = at[size_t(triangles[t + size_t(e)])];
                auto& b = at[size_t(triangles[t + size_t((e + 1) % 3)])];
                if (a[1] >= z0 && a[1] <= z1) most = std::max(most, a[0]);
                for (double z : {z0, z1})
                    if ((a[1] - z) * (b[1] - z) < 0) most = std::max(most, a[0] + (b[0] - a[0]) * (z - a[1]) / (b[1] - a[1]));
            }
        return most;
    }
    // How low and how high the corners bound to the joints named (all of them with none) are drawn.
    std::array<double, 2> bottomTop(std::initializer_list<const char*> joints = {}) const {
        std::set<int> binds;
        for (auto& j : skin->skinData->allJoints)
            for (const char* n : joints)
                if (j && j->name == String(n)) binds.insert(j->bindIndex);
        double lo = 1e9, hi = -1e9;
        for (auto& c : corners) {
            if (joints.size() && !binds.count(c.joint())) continue;
            double z = drawn(c)[1];
            lo = std::min(lo, z), hi = std::max(hi, z);
        }
        return {lo, hi};
    }
};

}  // namespace

// A versus blow is tested where its fist or foot is drawn. Over every frame of each swing, each
// fighter's swings played in turn, the point the match tests (the blow's bone, moved ahead and up
// as the match moves it) lies within a tenth of a tile of the middle of the striking hand or foot
// as the skin draws it (the mean of that hand's or foot's corners, each carried by its limb's
// joint); a swing that starts the blow starts with that point by the body, and at its farthest it
// reaches the other fighter standing against this one (his body's front: the opponent's 0.7 ahead
// of his middle, the hero's 0.45, the bodies kept 1 apart). The uppercut's first animation blends
// in from the hero's standing or crouching one: there, too, his right hand's point lies on his fist.
TEST_F(SampleContent, AVersusBlowIsTestedWhereItsFistOrFootIsDrawn) {
    struct Row {
        const char* fighter;  // folder under futur/chars
        const char* anim;
        const char* bone;
        double ahead, up;  // where the match tests the blow from the bone, in tiles
        bool starts;       // the swing's first animation: the blow starts by the body
        double reach;      // the least the point reaches ahead at its farthest
    };
    const double HERO = 1 - 0.7, MOB = 1 - 0.45;
    const Row rows[] = {
        {"HeroSf", "punch01", "Bip001 R Hand", 0, 0, true, HERO},
        {"HeroSf", "kick03", "Bip001 R Foot", 0, 0, true, HERO},
        {"HeroSf", "punch02", "Bip001 R Hand", 0.2, 0, true, HERO},
        {"HeroSf", "kick02", "Bip001 L Foot", 0, 0.1, true, HERO},
        {"HeroSf", "air_punch01", "Bip001 R Hand", 0, 0, true, HERO},
        {"HeroSf", "air_kick01", "Bip001 L Foot", 0, 0, true, HERO},
        {"HeroSf", "shoryuken01", "Bip001 R Hand", 0.5, 0, true, HERO},
        {"HeroSf", "shoryuken02", "Bip001 R Hand", 0.5, 0, false, 0},
        {"HeroSf", "katkatpulutek01", "Bip001 L Foot", 0, 0, true, HERO},
        // What he stands or crouches in, which the uppercut's first animation blends in from.
        {"HeroSf", "stand", "Bip001 R Hand", 0.5, 0, false, 0},
        {"HeroSf", "run", "Bip001 R Hand", 0.5, 0, false, 0},
        {"HeroSf", "run_back", "Bip001 R Hand", 0.5, 0, false, 0},
        {"HeroSf", "guard01", "Bip001 R Hand", 0.5, 0, false, 0},
        {"HeroSf", "guard02", "Bip001 R Hand", 0.5, 0, false, 0},
        {"HeroSf", "stand_to_kneel", "Bip001 R Hand", 0.5, 0, false, 0},
        {"HeroSf", "kneel_loop", "Bip001 R Hand", 0.5, 0, false, 0},
        {"ProphetSf", "punch01", "Bip001 R Hand", 0, 0, true, MOB},
        {"ProphetSf", "punch02", "Bip001 R Hand", 0, 0, true, MOB},
        {"ProphetSf", "kick01", "Bip001 L Foot", 0.4, 0, true, MOB},
        {"ProphetSf", "kick02", "Bip001 R Foot", 0, 0.1, true, MOB},
        {"ProphetSf", "air_punch01", "Bip001 R Hand", 0, 0, true, MOB},
        {"ProphetSf", "air_kick01", "Bip001 L Foot", 0, 0, true, MOB},
        {"ProphetSf", "psycho_crusher01", "Bip001 R Hand", 0, 0.1, true, 0},
        {"ProphetSf", "psycho_crusher02", "Bip001 R Hand", 0, 0.1, false, MOB},
    };
    scene2dtest::nullEngine();  // the models' materials make colour textures
    for (const char* fighter : {"HeroSf", "ProphetSf"}) {
        DrawnFighter df(out, fighter);
        ASSERT_TRUE(df.ok()) << fighter;
        auto* skin = df.skin;
        for (auto& r : rows) {
            if (std::string(r.fighter) != fighter) continue;
            SCOPED_TRACE(std::string(fighter) + " " + r.anim);
            auto node = df.obj->getObjectByName(String(r.bone));
            auto* bone = dynamic_cast<h3d::scene::Joint*>(node.get());
            ASSERT_TRUE(bone) << r.bone;
            // The limb the striking hand or foot hangs from: the joint its bone's chain reaches first
            // among the four limbs and the two ankles (a foot hangs from its ankle); its hand or foot,
            // the corners of that joint lowest at rest.
            auto& joints = skin->skinData->allJoints;
            int limb = -1;
            for (auto* j = joints[size_t(bone->index)].get(); j && limb < 0; j = j->parent)
                for (const char* n : {"Arm01", "Arm02", "Leg01", "Leg02", "Ankle01", "Ankle02"})
                    if (j->name == String(n)) limb = j->bindIndex;
            ASSERT_GE(limb, 0) << r.bone << " hangs from no limb";
            double lowest = 1e9;
            for (auto& c : df.corners)
                if (c.joint() == limb) lowest = std::min(lowest, c.p[2]);
            std::vector<const DrawnFighter::Corner*> end;
            for (auto& c : df.corners)
                if (c.joint() == limb && c.p[2] < lowest + 0.2) end.push_back(&c);
            ASSERT_GT(end.size(), 8u);
            ASSERT_TRUE(df.play(r.anim));
            double farthest = -1e9, worst = 0, first = 0;
            int worstFrame = -1;
            for (int f = 0; f < df.anim->frameCount; f++) {
                df.frame(f);
                const h3d::Matrix& at = *skin->currentAbsPose.at(size_t(bone->index));
                double tx = at._41 + r.ahead, tz = at._43 + r.up;
                double mx = 0, mz = 0;
                for (auto* c : end) {
                    auto [x, z] = df.drawn(*c);
                    mx += x / double(end.size()), mz += z / double(end.size());
                }
                double off = std::hypot(tx - mx, tz - mz);
                if (off > worst) worst = off, worstFrame = f;
                if (f == 0) first = tx;
                farthest = std::max(farthest, tx);
            }
            EXPECT_LT(worst, 0.1) << "tested that far from the drawn " << r.bone << " at frame " << worstFrame;
            if (r.starts) {
                EXPECT_LT(first, 0.25) << "the blow is tested ahead of the body from its first frame";
            }
            EXPECT_GE(farthest, r.reach) << "the blow never reaches the other fighter's body";
        }
    }
}

// The versus fighters are drawn as the match tests them. Each stands as tall as his body (the
// hero 1.8, the opponent 2.2), his feet on the floor, and his chest and belly fill his body box
// (0.45 and 0.7 ahead of his middle) to within 0.12 of its front, never past it; the two, pushed
// together (1 apart), never overlap. Crouched he is drawn a fifth lower, his feet still on the
// floor. A ground blow reaching the other's box (the two 1 apart, or as far apart as the blow just
// reaches) lands on his drawn body, whether he stands or crouches (his box keeps its height as he
// crouches, and no blow passes over his drawn head): where it first touches the box, the drawn
// body there is within 0.15 of the fist or foot, within 0.25 where it finds his legs (below three
// tenths of his height, narrower than his box).
TEST_F(SampleContent, AVersusFighterIsDrawnAsTallAndAsWideAsHisBody) {
    struct Body {
        const char* fighter;
        double height, half;  // the body box's height and half its width
    };
    const Body bodies[2] = {{"HeroSf", 1.8, 0.45}, {"ProphetSf", 2.2, 0.7}};
    scene2dtest::nullEngine();
    // Each fighter's drawn front, standing and crouched, in bands of a tenth of a tile from the floor.
    constexpr int BANDS = 24;
    double fronts[2][2][BANDS];
    for (int i = 0; i < 2; i++) {
        const Body& b = bodies[i];
        SCOPED_TRACE(b.fighter);
        DrawnFighter df(out, b.fighter);
        ASSERT_TRUE(df.ok());
        for (int crouched = 0; crouched < 2; crouched++) {
            ASSERT_TRUE(df.play(crouched ? "kneel_loop" : "stand"));
            double top = df.bottomTop()[1], feet = df.bottomTop({"Ankle01", "Ankle02"})[0];
            EXPECT_NEAR(feet, 0, 0.05) << (crouched ? "crouched" : "standing") << ": the feet on the floor";
            if (crouched) {
                EXPECT_LT(top, 0.8 * b.height) << "crouched";
            } else {
                EXPECT_NEAR(top, b.height, 0.06) << "standing";
            }
            for (int k = 0; k < BANDS; k++) fronts[i][crouched][k] = df.front(k * 0.1, k * 0.1 + 0.1);
        }
        ASSERT_TRUE(df.play("stand"));
        double chest = df.front(0.4 * b.height, 0.7 * b.height);
        EXPECT_GE(chest, b.half - 0.12) << "the chest short of the body's front";
        EXPECT_LE(chest, b.half) << "the chest past the body's front";
    }
    for (int k = 0; k < BANDS; k++) EXPECT_LE(fronts[0][0][k] + fronts[1][0][k], 1.03) << "the bodies overlap at " << k * 0.1;
    // The ground blows: the striking bone, and how far ahead of it the match tests the blow.
    struct Blow {
        int by;  // 0 the hero, 1 the opponent
        const char* anim;
        const char* bone;
        double ahead, up;
        bool low;  // struck from a crouch
    };
    const Blow blows[] = {
        {0, "punch01", "Bip001 R Hand", 0, 0, false}, {0, "kick03", "Bip001 R Foot", 0, 0, false},
        {0, "punch02", "Bip001 R Hand", 0.2, 0, true}, {0, "kick02", "Bip001 L Foot", 0, 0.1, true},
        {1, "punch01", "Bip001 R Hand", 0, 0, false}, {1, "kick01", "Bip001 L Foot", 0.4, 0, false},
        {1, "punch02", "Bip001 R Hand", 0, 0, true},  {1, "kick02", "Bip001 R Foot", 0, 0.1, true},
    };
    for (auto& bl : blows) {
        const Body &a = bodies[bl.by], &t = bodies[1 - bl.by];
        SCOPED_TRACE(std::string(a.fighter) + " " + bl.anim);
        DrawnFighter df(out, a.fighter);
        ASSERT_TRUE(df.ok());
        if (bl.low) {
            ASSERT_TRUE(df.play("kneel_loop"));
        }
        ASSERT_TRUE(df.play(bl.anim));
        auto node = df.obj->getObjectByName(String(bl.bone));
        auto* bone = dynamic_cast<h3d::scene::Joint*>(node.get());
        ASSERT_TRUE(bone);
        std::vector<std::array<double, 2>> points;
        for (int f = 0; f < df.anim->frameCount; f++) {
            df.frame(f);
            const h3d::Matrix& at = *df.skin->currentAbsPose.at(size_t(bone->index));
            points.push_back({at._41 + bl.ahead, at._43 + bl.up});
        }
        double farthest = -1e9;
        for (auto& p : points) farthest = std::max(farthest, p[0]);
        for (double apart : {1.0, farthest + t.half - 0.05}) {
            for (auto& p : points) {
                if (p[0] < apart - t.half) continue;
                int k = std::clamp(int(p[1] / 0.1), 0, BANDS - 1);
                for (int crouched = 0; crouched < 2; crouched++) {
                    double drawn = apart - fronts[1 - bl.by][crouched][k];
                    EXPECT_LE(drawn - p[0], p[1] < 0.3 * t.height ? 0.25 : 0.15)
                        << (crouched ? "crouched" : "standing") << ", " << apart << " apart: the blow touches the body box at "
                                                  << p[0] << ", " << p[1] << ", the body drawn at " << drawn;
                }
                break;
            }
        }
    }
}

// The futur's creatures and pick-up effects that the test cylinder once stood for: each is a
// model of its own parts with its own pictures; the monsters' animations sway those parts; the
// effects play an animation of their own (a model without one would end at once). The hero has
// the stances he plays after a blow and as he puts his sword away.
TEST_F(SampleContent, TheFuturCreaturesAndPickUpsHaveModelsOfTheirOwnShape) {
    auto header = [&](const std::string& path) -> Ref<hxd::fmt::hmd::Data> {
        std::string file = (fs::path(out) / path).string();
        if (!fs::is_regular_file(file)) return nullptr;
        auto entry = create<hxd::fs::BytesFileEntry>(String(path), hxd::File::getBytes(String(file)));
        return create<hxd::fmt::hmd::Reader>(create<hxd::fs::FileInput>(entry))->readHeader();
    };
    struct Row {
        const char* path;
        std::vector<const char*> parts;
        std::vector<const char*> anims;  // animation files beside it; none: it plays its own
    };
    const Row rows[] = {
        {"futur/monsters/Slime/Model.FBX", {"body01", "body04", "eyeL01", "eyeR01"}, {"stand", "move", "jump02", "hurt"}},
        {"futur/monsters/Top/Model.FBX", {"tip01", "rim01", "handle01"}, {"stand", "move", "hurt"}},
        {"futur/monsters/SpikeBall/Model.FBX", {"core01", "spike01"}, {}},
        {"futur/fx/pot/Model.FBX", {"shard01", "shard06", "rim01"}, {}},
        {"futur/fx/getItem/Model.FBX", {"ring01", "beam04"}, {}},
        {"futur/fx/getPower/Model.FBX", {"circle01", "star01", "star02", "dirt01", "dirt02"}, {}},
        {"futur/fx/levelUp/Model.FBX", {"ring01", "ring03", "column01"}, {}},
    };
    std::set<std::string> textures;
    for (auto& r : rows) {
        SCOPED_TRACE(r.path);
        auto d = header(r.path);
        ASSERT_TRUE(d);
        std::string folder = std::string(r.path).substr(0, std::string(r.path).rfind('/') + 1);
        std::set<std::string> names;
        for (auto& m : d->models) names.insert(m.name.utf8());
        EXPECT_FALSE(names.count("Cylinder")) << "still the test cylinder";
        for (auto* p : r.parts) EXPECT_TRUE(names.count(p)) << p;
        for (auto& m : d->materials) {
            if (m.diffuseTexture.isNull()) continue;
            std::string tex = folder + m.diffuseTexture.utf8();
            EXPECT_TRUE(fs::is_regular_file(fs::path(out) / tex)) << tex;
            textures.insert(bytesOf(fs::path(out) / tex));
        }
        if (r.anims.empty() && std::string(r.path).find("/fx/") != std::string::npos) {
            ASSERT_FALSE(d->animations.empty()) << "an effect needs its own animation to end";
            EXPECT_GT(d->animations[0].frames, 10);
        }
        for (auto* a : r.anims) {
            auto anim = header(folder + "Anim_" + a + ".FBX");
            ASSERT_TRUE(anim && !anim->animations.empty()) << a;
            for (auto& o : anim->animations[0].objects) EXPECT_TRUE(names.count(o.name.utf8())) << a << ": " << o.name.utf8();
        }
    }
    // Seven models, no two in the same picture.
    EXPECT_GE(textures.size(), size_t(7));
    for (const char* a : {"stand_battle", "sheathe", "sheathe_run"}) {
        auto anim = header(std::string("futur/chars/Hero/Anim_") + a + ".FBX");
        ASSERT_TRUE(anim && !anim->animations.empty()) << a;
        EXPECT_EQ(anim->animations[0].name.utf8(), a);
    }
    // The battle stance is a pose of its own, not the calm stance's bytes under another name.
    auto keys = [&](const std::string& path) {
        auto d = header(path);
        return d ? bytesOf(fs::path(out) / path).substr(size_t(d->dataPosition)) : std::string();
    };
    std::string battle = keys("futur/chars/Hero/Anim_stand_battle.FBX"), calm = keys("futur/chars/Hero/Anim_stand.FBX");
    EXPECT_EQ(battle.size(), calm.size());
    EXPECT_NE(battle, calm);
    // The body's joint ("Middle", the second track: position then rotation x, y, z a frame) is
    // bent forward (about y: the figure faces +x) and turned in every frame of the battle stance;
    // the calm one sways both ways.
    auto middle = [&](const std::string& path) {
        auto d = header(path);
        std::vector<std::array<float, 3>> q;
        if (!d || d->animations.empty() || d->animations[0].objects.size() < 2) return q;
        auto& a = d->animations[0];
        std::string k = keys(path).substr(size_t(a.dataPosition) + size_t(a.frames) * 6 * 4);
        for (int f = 0; f < a.frames; f++) {
            std::array<float, 3> r{};
            std::memcpy(r.data(), k.data() + size_t(f) * 24 + 12, 12);
            q.push_back(r);
        }
        return q;
    };
    auto guard = middle("futur/chars/Hero/Anim_stand_battle.FBX"), sway = middle("futur/chars/Hero/Anim_stand.FBX");
    ASSERT_EQ(guard.size(), size_t(30));
    for (auto& r : guard) {
        EXPECT_GT(r[1], std::sin(0.35 / 2)) << "bent forward";
        EXPECT_GT(r[2], std::sin(0.5 / 2)) << "turned";
    }
    ASSERT_FALSE(sway.empty());
    EXPECT_LT(std::min_element(sway.begin(), sway.end(), [](auto& a, auto& b) { return a[1] < b[1]; })->at(1), 0);
    EXPECT_FALSE(header("futur/chars/Hero/Anim_sheathe.FBX")->animations[0].loop) << "put away once";
}

// The effects of the future and the final room's models have shapes of their own, not the
// model tools' test cylinder: each names pictures that lie beside it, and each that the game plays
// (once for the effects that leave at their end, looping for the others) has its animation.
TEST_F(SampleContent, TheFuturesEffectsHaveTheirOwnModels) {
    struct Row {
        const char* path;
        bool animated;
    };
    const Row rows[] = {
        {"futur/fx/death01/Model.FBX", true},        {"futur/fx/death01/Model03.FBX", true},
        {"futur/fx/bushcut/Model.FBX", true},        {"futur/fx/cloud/cloud.FBX", false},
        {"futur/fx/particles/TpPart.FBX", false},    {"futur/fx/jababreath/Model.FBX", true},
        {"futur/fx/ray/Model.FBX", true},            {"futur/fx/parallax01/Model01.FBX", false},
        {"futur/fx/parallax01/Model02.FBX", false},  {"futur/objects/bossField/Model.FBX", true},
        {"futur/objects/rotator/Model.FBX", true},   {"futur/objects/rotator/Anim_active.FBX", true},
    };
    auto headerOf = [&](const char* path) {
        std::string b = bytesOf(fs::path(out) / path);
        auto entry = create<hxd::fs::BytesFileEntry>(String(path), Bytes::of(std::vector<uint8_t>(b.begin(), b.end())));
        return create<hxd::fmt::hmd::Reader>(create<hxd::fs::FileInput>(entry))->readHeader();
    };
    for (auto& r : rows) {
        fs::path file = fs::path(out) / r.path;
        ASSERT_TRUE(fs::is_regular_file(file)) << r.path;
        auto header = headerOf(r.path);
        for (auto& m : header->models) EXPECT_NE(m.name.utf8(), "Cylinder") << r.path;
        for (auto& m : header->materials) {
            EXPECT_NE(m.name.utf8(), "Stripes") << r.path;
            if (!m.diffuseTexture.isNull()) {
                EXPECT_TRUE(fs::is_regular_file(file.parent_path() / m.diffuseTexture.utf8())) << r.path << ": " << m.diffuseTexture.utf8();
            }
        }
        if (r.animated) {
            ASSERT_FALSE(header->animations.empty()) << r.path;
            EXPECT_GT(header->animations[0].frames, 1) << r.path;
        }
    }
    // The rotator's animation file moves the parts of its model.
    auto model = headerOf("futur/objects/rotator/Model.FBX"), turn = headerOf("futur/objects/rotator/Anim_active.FBX");
    for (auto& o : turn->animations.at(0).objects) {
        bool found = std::any_of(model->models.begin(), model->models.end(), [&](auto& m) { return m.name == o.name; });
        EXPECT_TRUE(found) << o.name.utf8();
    }
}

// Calls `visit(row, level, time)` for each variant of a level drawn top-down in 2D (not the 3D
// period), and gives how many there were.
template <class Visit>
int eachTopDownVariant(Visit visit) {
    int levels = 0;
    for (auto& row : Data::levelData->all->items) {
        int time = member(row, "time").toInt();
        std::string level = text(member(row, "level"));
        Value entry = Data::levelEntry->resolve(Value(String(level)), true);
        if (time == 2 || entry.isNull() || member(entry, "kind").toInt() != Game::TopDown) continue;
        levels++;
        visit(row, level, time);
    }
    return levels;
}

// The view stops at a level's top and left edges, so the HUD's panels in the screen's top left
// corner (the status panel with its life tab, the menu icon at its right edge and the power gauge
// under it, as UI::init places them) lie over the level's top left corner. In the 2D top-down
// variants nothing a player needs lies under them there: no character, monster or object, no door,
// anchor or trigger he walks into, and no free cell a hero could stand on wholly hidden. The panels
// are measured in cells at the player's screens' zooms (the HUD's, and the world's by period:
// past and antik 6 and 8, present 4 and 6), the widest of them.
TEST_F(SampleContent, NothingAPlayerNeedsLiesUnderTheHudPanelsInATopDownLevelsCorner) {
    struct Rect {
        double x0, y0, x1, y1;
        bool meets(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
        // The share of it that the panels cover, sampled on a grid (the panels overlap one another).
        double shareIn(const std::vector<Rect>& all) const {
            constexpr int N = 32;
            int in = 0;
            for (int i = 0; i < N; i++)
                for (int j = 0; j < N; j++) {
                    double px = x0 + (x1 - x0) * (i + 0.5) / N, py = y0 + (y1 - y0) * (j + 0.5) / N;
                    in += std::any_of(all.begin(), all.end(), [&](const Rect& r) { return px > r.x0 && px < r.x1 && py > r.y0 && py < r.y1; });
                }
            return double(in) / (N * N);
        }
    };
    const Rect hudPanels[] = {{0, 0, 57, 25}, {52, 7, 67, 23}, {2, 27, 51, 39}};  // HUD pixels
    struct Screen {
        int w, h, past, present;
    };
    const Screen screens[] = {{1280, 720, 6, 4}, {1920, 1080, 8, 6}};
    // A period's panels in cells of 16 pixels: the widest over the screens.
    auto panelsIn = [&](int time, const std::string& level) {
        double scale = 0;
        for (auto& s : screens) {
            bool past = (time == 0 || time == 3) && level != "SylvesForest" && level != "PFinalBoss";
            scale = std::max(scale, double(ui::UI::zoomFor(s.w, s.h)) / (past ? s.past : s.present) / 16);
        }
        std::vector<Rect> out;
        for (auto& r : hudPanels) out.push_back({r.x0 * scale, r.y0 * scale, r.x1 * scale, r.y1 * scale});
        return out;
    };
    std::vector<std::string> faults;
    int levels = eachTopDownVariant([&](const Value& row, const std::string& level, int time) {
        std::string name = level + "." + std::to_string(time);
        auto panels = panelsIn(time, level);
        auto under = [&](const Rect& r) {
            for (auto& p : panels)
                if (p.meets(r)) return true;
            return false;
        };
        auto place = [&](const Value& e, const std::string& what, double rise) {
            double x = member(e, "x").toInt(), y = member(e, "y").toInt();
            if (under({x, y - rise, x + 1, y + 1}))
                faults.push_back(name + ": " + what + " at " + std::to_string(int(x)) + "," + std::to_string(int(y)));
        };
        // A figure stands a cell above its own.
        for (auto& e : items(member(row, "monsters"))) place(e, "monster " + text(member(e, "kind")), 1);
        for (auto& e : items(member(row, "npcs"))) place(e, "character " + text(member(e, "kind")), 1);
        for (auto& e : items(member(row, "actives"))) place(e, "object " + text(member(e, "kind")), 0);
        for (auto& t : items(member(row, "triggers"))) {
            auto action = items(member(t, "action"));
            int a = action.empty() ? -1 : action[0].toInt();
            static const std::set<int> passive = {Action::ScrollStop, Action::TacticalStop, Action::Patrol, Action::CamPoint,
                                                  Action::BattleArea, Action::Mask, Action::Lava, Action::FastPowerRecover};
            if (passive.count(a)) continue;
            // The trigger is met where any of its cells is clear of the panels.
            bool clear = false;
            int x = member(t, "x").toInt(), y = member(t, "y").toInt();
            for (int dy = 0; dy < member(t, "height").toInt(); dy++)
                for (int dx = 0; dx < member(t, "width").toInt(); dx++)
                    clear = clear || !under({double(x + dx), double(y + dy - (a == Action::Anchor ? 1 : 0)), double(x + dx + 1), double(y + dy + 1)});
            if (!clear)
                faults.push_back(name + ": trigger of action " + std::to_string(a) + " at " + std::to_string(x) + "," +
                                 std::to_string(y));
        }
        // A hero standing on a free cell shows a figure a cell wide from his feet in it to a cell
        // above (as far as the screen's top edge). With three quarters of it under the panels only
        // a sliver of him shows and the player no longer sees where he stands or which way he
        // faces; with a third showing (his feet and a side, a cell further from the corner) he
        // still does.
        int width = member(row, "width").toInt();
        auto solid = solidCells(row);
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 6 && x < width; x++) {
                if (size_t(x + y * width) >= solid.size() || !solid[size_t(x + y * width)].empty()) continue;
                double hidden = Rect{double(x), std::max(0.0, y - 1.0), double(x + 1), double(y + 1)}.shareIn(panels);
                if (hidden >= 0.75)
                    faults.push_back(name + ": free cell " + std::to_string(x) + "," + std::to_string(y) + " " +
                                     std::to_string(int(hidden * 100)) + "% hidden");
            }
    });
    EXPECT_GE(levels, 40);
    std::string all;
    for (auto& f : faults) all += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << faults.size() << " under the HUD's panels:" << all;
}

// The cells of a trigger, inside its level.
std::vector<size_t> triggerCells(const Value& row, const Value& t) {
    int width = member(row, "width").toInt(), height = member(row, "height").toInt();
    int x0 = member(t, "x").toInt(), y0 = member(t, "y").toInt();
    std::vector<size_t> out;
    for (int y = std::max(0, y0); y < y0 + member(t, "height").toInt() && y < height; y++)
        for (int x = std::max(0, x0); x < x0 + member(t, "width").toInt() && x < width; x++) out.push_back(size_t(x + y * width));
    return out;
}

// The cells a hero cannot walk into: a Full tile (or a placed object's), unless the collision
// layer says otherwise; or the layer's Full.
std::vector<bool> blockedCells(const Value& row, const std::vector<Value>& collideRows) {
    size_t cells = size_t(member(row, "width").toInt() * member(row, "height").toInt());
    auto solid = solidCells(row, true);
    std::vector<bool> blocked(cells);
    for (size_t k = 0; k < cells; k++) blocked[k] = k < solid.size() && !solid[k].empty();
    String collide = member(row, "collide").asString();
    if (collide.length() > 0) {
        auto kinds = cdb::Types::decodeLayer(collide, collideRows);
        for (size_t k = 0; k < kinds.size() && k < cells; k++) {
            std::string id = text(member(kinds[k], "id"));
            if (!id.empty() && id != "No") blocked[k] = id == "Full";
        }
    }
    return blocked;
}

// The cells a hero walks to from the cells `todo` through free ones; a door's cell is reached but
// not walked on from (he leaves there).
std::vector<bool> walkFrom(const Value& row, const std::vector<bool>& blocked, std::vector<size_t> todo,
                           const std::vector<bool>& door) {
    int width = member(row, "width").toInt(), height = member(row, "height").toInt();
    std::vector<bool> reached(blocked.size());
    while (!todo.empty()) {
        size_t k = todo.back();
        todo.pop_back();
        if (k >= reached.size() || reached[k] || blocked[k]) continue;
        reached[k] = true;
        int x = int(k) % width, y = int(k) / width;
        if (door[k]) continue;
        if (x > 0) todo.push_back(k - 1);
        if (x + 1 < width) todo.push_back(k + 1);
        if (y > 0) todo.push_back(k - size_t(width));
        if (y + 1 < height) todo.push_back(k + size_t(width));
    }
    return reached;
}

// The 2D view stops at a level's edges and is pushed out of its ScrollStop triggers, so a hero
// standing in a cell at one of them would show part of his figure (half a cell wider than his
// feet on each side, a cell taller) off the screen. In every 2D top-down variant, no cell the hero
// walks to from an anchor (through free cells, a door's cells leading out) lies on the map's edge
// or in or beside a ScrollStop trigger; the door cells themselves may (he leaves as he enters).
// Nor does he walk onto a tile that hides him (a tree's crown) drawn cell by cell in a tile layer:
// each of its rows sorts by its own line, so the hero walking behind it stands over the crown;
// such a tree stands in a layer of objects, sorted by its trunk's foot.
TEST_F(SampleContent, NoCellAHeroWalksToLiesAtTheEdgeOfTheViewOrUnderACrownDrawnCellByCell) {
    std::vector<Value> collideRows = Data::collide->all->items;
    std::vector<std::string> faults;
    int levels = eachTopDownVariant([&](const Value& row, const std::string& level, int time) {
        std::string name = level + "." + std::to_string(time);
        int width = member(row, "width").toInt(), height = member(row, "height").toInt();
        size_t cells = size_t(width * height);
        std::vector<bool> unseen(cells), door(cells);
        std::vector<size_t> todo;
        for (auto& t : items(member(row, "triggers"))) {
            auto action = items(member(t, "action"));
            int a = action.empty() ? -1 : action[0].toInt();
            for (size_t k : triggerCells(row, t)) {
                if (a == Action::ScrollStop) unseen[k] = true;
                if (a == Action::Goto || a == Action::Goto2) door[k] = true;
                if (a == Action::Anchor) todo.push_back(k);
            }
        }
        auto atEdge = [&](int x, int y) {
            auto out = [&](int i, int j) { return i < 0 || j < 0 || i >= width || j >= height || unseen[size_t(i + j * width)]; };
            return out(x, y) || out(x - 1, y) || out(x + 1, y) || out(x, y - 1) || out(x, y + 1);
        };
        std::vector<bool> reached = walkFrom(row, blockedCells(row, collideRows), todo, door);
        std::set<std::string> met;
        for (size_t k = 0; k < cells; k++)
            if (reached[k] && !door[k] && atEdge(int(k) % width, int(k) / width))
                met.insert(std::to_string(int(k) % width) + "," + std::to_string(int(k) / width));
        if (!met.empty()) {
            std::string list;
            for (auto& c : met) list += " " + c;
            faults.push_back(name + ": at the edge" + list);
        }
        for (auto& layer : items(member(row, "layers"))) {
            Value p = cdb::Types::getLayer(member(row, "props"), member(layer, "name").asString());
            if (text(member(p, "mode")) == "objects") continue;
            Value data = member(layer, "data");
            auto tileProps = cdb::member(cdb::Types::getTileset(Value(), *Data::levelData, member(data, "file").asString()), "props").as<Array>();
            auto values = cdb::Types::decodeTileLayer(member(data, "data").asString());
            for (size_t k = 0; k < values.size() && k < cells; k++)
                if (values[k] != 0 && reached[k] && member(tileProps->get(values[k] - 1), "hideHero").toInt() != 0)
                    faults.push_back(name + ": a crown drawn cell by cell in layer " + text(member(layer, "name")) + " at " +
                                     std::to_string(int(k) % width) + "," + std::to_string(int(k) / width));
        }
    });
    EXPECT_GE(levels, 40);
    std::string all;
    for (auto& f : faults) all += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << all;
}

}  // namespace sample_content_test

namespace sample_content_test {

namespace {

using hscript::Expr;
using hscript::ExprKind;

// The string an expression is, "" for any other.
std::string constText(const hscript::ExprRef& e) {
    if (e && e->kind == ExprKind::EParent) return constText(e->e1);
    return e && e->kind == ExprKind::EConst && e->value.isString() ? e->value.asString().utf8() : "";
}

// The name a call calls ("hero.talk" for a method), "" for no plain name.
std::string calleeOf(const Expr& call) {
    const Expr* f = call.e1.get();
    if (!f) return "";
    if (f->kind == ExprKind::EIdent) return f->name.utf8();
    if (f->kind == ExprKind::EField && f->e1 && f->e1->kind == ExprKind::EIdent) return f->e1->name.utf8() + "." + f->name.utf8();
    return "";
}

// Calls `visit` on every node of `e`; into the functions it makes only with `inner` (their returns
// are theirs, their effects may be the handler's: a monster's death that sets the flag).
template <class Visit>
void eachNode(const hscript::ExprRef& e, Visit& visit, bool inner = false) {
    if (!e) return;
    visit(*e);
    if (e->kind == ExprKind::EFunction && !inner) return;
    for (auto* c : {&e->e1, &e->e2, &e->e3}) eachNode(*c, visit, inner);
    for (auto& c : e->list) eachNode(c, visit, inner);
    for (auto& f : e->fields) eachNode(f.e, visit, inner);
    for (auto& c : e->cases) {
        for (auto& v : c.values) eachNode(v, visit, inner);
        eachNode(c.expr, visit, inner);
    }
}

// Reads an event handler of a level script way by way (each branch of its ifs): a way that ends
// (by a return or at the handler's end) on a condition having only said lines declines the event,
// which has fired once and is gone, unless the condition holds for good (a flag set: flags stay
// set) or is that the handler's own effect is done (a variable it sets true, a field it sets false
// tested as not set), or the handler armed itself again on the way (`setEvent` or the script API's
// `armAgain` with its own name, or a function of the script that calls `setEvent`, given that
// name).
struct HandlerReader {
    std::string event;
    std::set<std::string> rearmers;  // the script's functions that call setEvent
    std::set<std::string> trueVars, falseFields;  // what the handler sets
    std::set<int> declines;          // the lines where a way declines

    struct Way {
        bool armed = false, effect = false;
        hscript::ExprRef guard;  // the last condition the way went through, taken as `taken`
        bool taken = true;
    };

    void readEffects(const hscript::ExprRef& body) {
        auto visit = [this](const Expr& n) {
            if (n.kind == ExprKind::EBinop && n.name.utf8() == "=" && n.e1 && n.e2 && n.e2->kind == ExprKind::EIdent) {
                bool value = n.e2->name.utf8() == "true";
                if (n.e1->kind == ExprKind::EIdent && value) trueVars.insert(n.e1->name.utf8());
                if (n.e1->kind == ExprKind::EField && n.e1->e1 && n.e1->e1->kind == ExprKind::EIdent && !value)
                    falseFields.insert(n.e1->e1->name.utf8() + "." + n.e1->name.utf8());
            }
        };
        eachNode(body, visit, true);
    }
    bool rearms(const hscript::ExprRef& statement) const {
        bool found = false;
        auto visit = [&](const Expr& n) {
            if (n.kind != ExprKind::ECall || n.list.empty() || constText(n.list[0]) != event) return;
            std::string c = calleeOf(n);
            found = found || c == "setEvent" || c == "armAgain" || rearmers.count(c);
        };
        eachNode(statement, visit);
        return found;
    }
    // A statement that does more than say a line, wait or arm the event again.
    bool acts(const hscript::ExprRef& statement) const {
        bool found = false;
        auto visit = [&](const Expr& n) {
            static const std::set<std::string> assigns = {"=", "+=", "-=", "*=", "/=", "++", "--"};
            if ((n.kind == ExprKind::EBinop || n.kind == ExprKind::EUnop) && assigns.count(n.name.utf8())) found = true;
            if (n.kind != ExprKind::ECall) return;
            std::string c = calleeOf(n), last = c.substr(c.rfind('.') + 1);
            static const std::set<std::string> says = {"talk",  "announce", "tuto",     "wait",    "waitUntil",
                                                       "async", "sync",     "setEvent", "armAgain"};
            if (!says.count(last) && !rearmers.count(c) && last.rfind("has", 0) != 0) found = true;
        };
        eachNode(statement, visit);
        return found;
    }
    // Whether `cond`, taken as `taken`, says the handler's effect is done.
    bool done(const hscript::ExprRef& cond, bool taken) const {
        if (!cond) return false;
        const Expr& c = *cond;
        if (c.kind == ExprKind::EParent) return done(c.e1, taken);
        if (c.kind == ExprKind::EUnop && c.name.utf8() == "!") return done(c.e1, !taken);
        if (c.kind == ExprKind::EBinop && c.name.utf8() == (taken ? "||" : "&&")) return done(c.e1, taken) && done(c.e2, taken);
        if (c.kind == ExprKind::EIdent) return taken && trueVars.count(c.name.utf8());
        if (c.kind == ExprKind::EField && c.e1 && c.e1->kind == ExprKind::EIdent)
            return !taken && falseFields.count(c.e1->name.utf8() + "." + c.name.utf8());
        if (c.kind == ExprKind::ECall && taken) return calleeOf(c) == "hasFlag" || calleeOf(c) == "hasHeroFlag";
        return false;
    }
    void end(const Way& w, int line) {
        if (w.guard && !w.armed && !w.effect && !done(w.guard, w.taken)) declines.insert(line);
    }
    // Follows a way through `todo` (statements still to run, the next last).
    void walk(std::vector<hscript::ExprRef> todo, Way w, int lastLine) {
        while (!todo.empty()) {
            hscript::ExprRef e = todo.back();
            todo.pop_back();
            if (!e) continue;
            if (e->kind == ExprKind::EBlock) {
                for (auto it = e->list.rbegin(); it != e->list.rend(); ++it) todo.push_back(*it);
                continue;
            }
            if (e->kind == ExprKind::EIf) {
                for (bool taken : {true, false}) {
                    auto next = todo;
                    next.push_back(taken ? e->e2 : e->e3);
                    Way branch = w;
                    branch.guard = e->e1, branch.taken = taken;
                    walk(next, branch, lastLine);
                }
                return;
            }
            if (e->kind == ExprKind::EReturn) return end(w, e->line ? e->line : ((w.guard && w.guard->line) ? w.guard->line : lastLine));
            if (e->kind == ExprKind::EFunction) continue;
            w.armed = w.armed || rearms(e);
            w.effect = w.effect || acts(e);
        }
        end(w, lastLine);
    }
};

}  // namespace

// An event trigger fires once: the runner takes its handler away before calling it. So a level
// script's event handler that returns on a condition before its effect (the past forest's trunk,
// met before Deza has joined) must arm itself again on that way, or the effect never comes; a
// return because its effect is done, or on a flag set, needs nothing. Every event trigger of every level of
// the sample is read against its level script's handler.
TEST_F(SampleContent, AnEventHandlerThatDeclinesArmsItselfAgain) {
    std::vector<std::string> faults;
    int handlers = 0;
    std::set<std::string> seen;
    for (auto& row : Data::levelData->all->items) {
        std::string script = std::string("extra/script/") + PERIODS[member(row, "time").toInt() & 3] + "/" +
                             text(member(row, "level")) + ".js";
        if (!fs::exists(fs::path(out) / script)) continue;
        hscript::Parser parser;
        hscript::ExprRef tree = parser.parseString(String(bytesOf(fs::path(out) / script)));
        std::map<std::string, hscript::ExprRef> functions;
        std::set<std::string> rearmers;
        for (auto& e : tree->kind == ExprKind::EBlock ? tree->list : std::vector<hscript::ExprRef>{tree}) {
            if (e->kind != ExprKind::EFunction || e->name.isNull()) continue;
            functions[e->name.utf8()] = e;
            bool sets = false;
            auto visit = [&](const Expr& n) { sets = sets || (n.kind == ExprKind::ECall && calleeOf(n) == "setEvent"); };
            eachNode(e->e1, visit);
            if (sets) rearmers.insert(e->name.utf8());
        }
        for (auto& t : items(member(row, "triggers"))) {
            auto action = items(member(t, "action"));
            if (action.empty() || action[0].toInt() != Action::Event) continue;
            std::string event = text(action[1]);
            auto f = functions.find("on_" + event);
            if (f == functions.end() || !seen.insert(script + " " + event).second) continue;
            HandlerReader reader;
            reader.event = event;
            reader.rearmers = rearmers;
            reader.readEffects(f->second->e1);
            int last = 0;
            auto lastLine = [&](const Expr& n) { last = std::max(last, n.line); };
            eachNode(f->second->e1, lastLine);
            reader.walk({f->second->e1}, HandlerReader::Way{}, last);
            for (int line : reader.declines)
                faults.push_back(script + ":" + std::to_string(line) + ": on_" + event + " declines and is gone");
            handlers++;
        }
    }
    EXPECT_GE(handlers, 40);
    std::string all;
    for (auto& f : faults) all += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << faults.size() << " handlers that decline for good:" << all;
}

// A player may take any door he walks to from where a level puts him (its anchors), whatever the
// story says; arriving saves the slot. So each such door of a level the story reaches (a chapter
// step's, or behind doors from one) leads to a place from whose arrival a door he walks to leads
// back to the level he came from (a door of the map, or a trigger whose script goes there), unless
// the door is closed (behind a wall of the collision layer, which the story's flag opens) or is
// the story's own way on (from a chapter step's level to the next step's): a door taken too early
// is no trap kept in the save. On the way back the cells the level's script opens count as open
// (he came in through them, a gate once passed). The top-down variants and the world maps (whose
// doors are taken by confirm) are walked; a side view is not (its jumps and falls are no walk
// between free cells).
TEST_F(SampleContent, EveryDoorAPlayerWalksToLeadsToAPlaceWithAWayBack) {
    std::vector<Value> collideRows = Data::collide->all->items;
    auto walked = [](const Value& row) {
        Value entry = Data::levelEntry->resolve(member(row, "level"), true);
        int kind = entry.isNull() ? -1 : member(entry, "kind").toInt();
        return kind == Game::TopDown || kind == Game::WorldMap;
    };
    auto scriptOf = [&](const Value& row) {
        fs::path script = fs::path(out) / "extra/script" / PERIODS[member(row, "time").toInt() & 3] /
                          (text(member(row, "level")) + ".js");
        hscript::Parser parser;
        return fs::exists(script) ? parser.parseString(String(bytesOf(script))) : hscript::ExprRef();
    };
    // The script's functions by name, and the levels each sends the hero to (`goto`, `teleport`).
    auto leadsOf = [](const hscript::ExprRef& tree) {
        std::map<std::string, std::set<std::string>> out;
        if (!tree) return out;
        for (auto& e : tree->kind == ExprKind::EBlock ? tree->list : std::vector<hscript::ExprRef>{tree}) {
            if (e->kind != ExprKind::EFunction || e->name.isNull()) continue;
            auto& to = out[e->name.utf8()];
            auto visit = [&](const Expr& n) {
                if (n.kind == ExprKind::ECall && !n.list.empty() && (calleeOf(n) == "goto" || calleeOf(n) == "teleport"))
                    to.insert(constText(n.list[0]));
            };
            eachNode(e->e1, visit, true);
        }
        return out;
    };
    // The cells a level's script opens (`setCollide(x, y, w, h, "No")`, on the story's flags).
    auto openedBy = [&](const Value& row, const hscript::ExprRef& tree) {
        std::vector<bool> open(size_t(member(row, "width").toInt() * member(row, "height").toInt()));
        auto visit = [&](const Expr& n) {
            if (n.kind != ExprKind::ECall || calleeOf(n) != "setCollide" || n.list.size() != 5 || constText(n.list[4]) != "No") return;
            int v[4] = {0, 0, 0, 0};
            for (int i = 0; i < 4; i++) {
                auto& x = n.list[size_t(i)];
                if (!x || x->kind != ExprKind::EConst || !x->value.isNumber()) return;
                v[i] = x->value.toInt();
            }
            auto rect = create<Anon>();
            rect->set(String("x"), v[0]), rect->set(String("y"), v[1]), rect->set(String("width"), v[2]), rect->set(String("height"), v[3]);
            for (size_t k : triggerCells(row, Value(rect))) open[k] = true;
        };
        eachNode(tree, visit, true);
        return open;
    };
    struct Door {
        std::string to;
        std::vector<std::string> anchors;  // where it puts the hero
    };
    // The doors a hero walks to in `row` from its anchor `from` (from every anchor when empty);
    // `back`: also through the cells its script opens, and its triggers whose script leads away.
    auto doorsReached = [&](const Value& row, const std::string& from, bool back) {
        size_t cells = size_t(member(row, "width").toInt() * member(row, "height").toInt());
        hscript::ExprRef tree = back ? scriptOf(row) : hscript::ExprRef();
        auto leads = leadsOf(tree);
        std::vector<Door> all;
        std::vector<std::vector<size_t>> cellsOf;
        std::vector<size_t> todo;
        for (auto& t : items(member(row, "triggers"))) {
            auto action = items(member(t, "action"));
            int a = action.empty() ? -1 : action[0].toInt();
            if (a == Action::Anchor && (from.empty() || text(action[1]) == from))
                for (size_t k : triggerCells(row, t)) todo.push_back(k);
            Door d;
            if (a == Action::Goto) d = {text(action[1]), {text(action[2])}};
            else if (a == Action::Goto2) d = {text(action[1]), {text(action[3]), text(action[4])}};
            else if (a == Action::Custom || a == Action::Event || a == Action::Action_) {
                auto f = leads.find((a == Action::Action_ ? "act_" : "on_") + text(action[1]));
                if (f == leads.end()) continue;
                for (auto& to : f->second) {
                    all.push_back({to, {}});
                    cellsOf.push_back(triggerCells(row, t));
                }
                continue;
            } else
                continue;
            all.push_back(d);
            cellsOf.push_back(triggerCells(row, t));
        }
        std::vector<bool> door(cells);
        for (auto& c : cellsOf)
            for (size_t k : c) door[k] = true;
        auto blocked = blockedCells(row, collideRows);
        if (back) {
            auto open = openedBy(row, tree);
            for (size_t k = 0; k < cells; k++) blocked[k] = blocked[k] && !open[k];
        }
        auto reached = walkFrom(row, blocked, todo, door);
        std::vector<Door> out;
        for (size_t i = 0; i < all.size(); i++)
            if (std::any_of(cellsOf[i].begin(), cellsOf[i].end(), [&](size_t k) { return reached[k]; })) out.push_back(all[i]);
        return out;
    };
    // The story's places (by level and period), each step's way on to the next, and what doors
    // reach from them.
    using Place = std::pair<std::string, int>;
    std::set<std::pair<Place, Place>> storyWay;
    std::set<Place> story;
    std::vector<Place> todo;
    for (int k = int(Step::Intro); k <= int(Step::End); k++) {
        Ref<State> st = State::get(Step(k));
        Place at{st->currentLevel.utf8(), st->currentTime.value_or(0)};
        if (!todo.empty()) storyWay.insert({todo.back(), at});
        todo.push_back(at);
    }
    while (!todo.empty()) {
        Place at = todo.back();
        todo.pop_back();
        Value row = variant(at.first, at.second);
        if (row.isNull() || !story.insert(at).second) continue;
        for (auto& t : items(member(row, "triggers"))) {
            auto action = items(member(t, "action"));
            if (!action.empty() && (action[0].toInt() == Action::Goto || action[0].toInt() == Action::Goto2))
                todo.push_back({text(action[1]), at.second});
        }
    }
    std::vector<std::string> faults;
    int doors = 0;
    for (auto& place : story) {
        const std::string level = place.first;
        const int time = place.second;
        Value row = variant(level, time);
        if (!walked(row)) continue;
        for (auto& d : doorsReached(row, "", false)) {
            Value target = variant(d.to, time);
            if (target.isNull()) continue;  // named by EveryDoorNamesALevelAndAnAnchorOfItsVariant
            doors++;
            if (!walked(target) || storyWay.count({{level, time}, {d.to, time}})) continue;
            for (auto& anchor : d.anchors) {
                auto back = doorsReached(target, anchor, true);
                if (std::none_of(back.begin(), back.end(), [&](const Door& b) { return b.to == level; }))
                    faults.push_back(level + "." + std::to_string(time) + " -> " + d.to + ":" + anchor + ": no door back");
            }
        }
    }
    EXPECT_GE(doors, 20);
    std::string all;
    for (auto& f : faults) all += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << faults.size() << " doors without a way back:" << all;
}

}  // namespace sample_content_test
