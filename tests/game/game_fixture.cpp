/*
 * Builds a small game world in memory, packs it into a resource archive and starts or steps a game
 * on it for tests. String builders produce the JSON databases, text configs and sounds; SetUp adds
 * these and generated pictures to the pack, mounts it as the resource loader and pins the screen
 * size, random source and clock. A test then makes a state with stateAt, hands it to startGame,
 * and moves on with frame and go, which both act on the single running game. TearDown disposes
 * that game before the loader it reads from.
 */
#include "game_fixture.h"
#include "hud_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <set>
#include <sstream>

#include "game/Data.h"
#include "game/FrameCatalogue.h"
#include "game/Sfx.h"
#include "global/Serializer.h"
#include "game/Texts.h"
#include "h3d/Engine.h"
#include "h3d/impl/Driver.h"
#include "h3d/impl/FrameCapture.h"
#include "h3d/impl/MemoryManager.h"
#include "hxd/Pixels.h"
#include "hxd/Res.h"
#include "hxd/Timer.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "hxd/snd/Clock.h"
#include "hxd/snd/Manager.h"
#include "map/fx/Env.h"
#include "rt/MainLoop.h"

namespace gametest {

namespace {

// Low byte first, as WAV numbers are stored: 22050 (0x5622) becomes 22 56. Bits above the
// sixteenth are dropped by the casts.
void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// The low half goes first, so the four bytes come out little-endian like those of put16.
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Copies exactly four characters without the terminator, so t must hold at least four; "fmt "
// needs its trailing space for that reason.
void tag(std::vector<uint8_t>& b, const char* t) { b.insert(b.end(), t, t + 4); }

// The engine every game test draws nothing with; kept for the whole program.
void nullEngine() {
    // A pointer to a heap-held reference, never deleted, so no static destructor releases the
    // engine while the program shuts down.
    static rt::Ref<h3d::Engine>* kept = nullptr;
    if (!kept) {
        auto e = rt::create<h3d::Engine>(rt::create<h3d::impl::Driver>(), 400, 300);
        e->mem = rt::create<h3d::impl::MemoryManager>(e->driver);
        e->mem->init();
        kept = new rt::Ref<h3d::Engine>(e);
    }
    // Set on each call and not just on the first, so a test that changed the current engine
    // doesn't pass its own on to the next test.
    h3d::Engine::CURRENT = *kept;
    hxd::EngineApi::CURRENT = kept->get();
}

// The columns and lines are JSON objects already joined by commas; an empty string gives an empty
// array. Nothing is escaped here, so a quote in the name would break the document.
std::string sheet(const char* name, const std::string& columns, const std::string& lines) {
    return std::string("{\"name\":\"") + name + "\",\"columns\":[" + columns + "],\"lines\":[" + lines +
           "],\"separators\":[],\"props\":{}}";
}

// A missing music or group becomes a bare JSON null, not the text "null" in quotes. The id also
// serves as the display name.
std::string entry(const char* id, int kind, const char* music = nullptr, const char* group = nullptr) {
    std::string m = music ? std::string("\"") + music + "\"" : "null";
    std::string g = group ? std::string("\"") + group + "\"" : "null";
    return std::string("{\"id\":\"") + id + "\",\"names\":\"" + id + "\",\"kind\":" + std::to_string(kind) +
           ",\"music\":" + m + ",\"groupWith\":" + g + "}";
}

// One row for a level in one era. The size must agree with the collision text: walls() encodes 80
// cells, so its rows are declared 10 by 8. An empty collide string is what levels without a
// collision layer get.
std::string data(const char* level, int time, int w, int h, const std::string& triggers = "",
                 const std::string& collide = "", int flags = 0, int color = 0x203040) {
    return std::string("{\"level\":\"") + level + "\",\"time\":" + std::to_string(time) +
           ",\"width\":" + std::to_string(w) + ",\"height\":" + std::to_string(h) +
           ",\"group\":0,\"flags\":" + std::to_string(flags) + ",\"backgroundColor\":" + std::to_string(color) +
           ",\"layers\":[],\"collide\":\"" + collide + "\",\"triggers\":[" + triggers +
           "],\"actives\":[],\"npcs\":[],\"monsters\":[],\"props\":{}}";
}

// A negative direction is written as null, any other as a one-element array: anchor("pre", 4, 5,
// 3) ends in "action":[0,"pre",[3]], and the door anchor in "action":[0,"door",null].
std::string anchor(const char* name, int x, int y, int dir = -1) {
    std::string d = dir < 0 ? "null" : "[" + std::to_string(dir) + "]";
    return "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
           ",\"width\":1,\"height\":1,\"action\":[0,\"" + name + "\"," + d + "]}";
}

// A 10 × 8 room: walls all round and a 2 × 2 block at (4, 3).
std::string walls() {
    // Cells run row by row, x fastest, so (x, y) is at y * 10 + x and the block fills cells 34,
    // 35, 44 and 45. With the 32 cells of the border that makes 36 walls.
    std::vector<uint8_t> cells(80, 0);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 10; x++)
            if (x == 0 || y == 0 || x == 9 || y == 7 || ((x == 4 || x == 5) && (y == 3 || y == 4))) cells[size_t(y * 10 + x)] = 1;
    // Encoded as text because data() places it between quotes in the JSON.
    return base64(cells);
}

}  // namespace

// A mono 16-bit PCM file: a 44-byte header, then two bytes for each sample. The order of the
// writes is the file layout, so none of them can move.
std::vector<uint8_t> wavBytes(int samples) {
    std::vector<uint8_t> b;
    tag(b, "RIFF");
    // This size leaves out the eight bytes of the tag and the size itself. For 100 samples it is
    // 236, the data size below is 200 and the whole vector has 244 bytes.
    put32(b, uint32_t(36 + samples * 2));
    tag(b, "WAVE");
    tag(b, "fmt ");
    put32(b, 16);
    put16(b, 1);
    put16(b, 1);
    put32(b, 22050);
    // Bytes per second, 22050 samples of two bytes; it has to change along with the rate, the
    // channels or the sample width.
    put32(b, 44100);
    put16(b, 2);
    put16(b, 16);
    tag(b, "data");
    put32(b, uint32_t(samples * 2));
    // A sawtooth climbing from 0 to 15000 over 16 samples, then starting again. The peak stays
    // under 32767, so no sample turns negative when read as signed.
    for (int i = 0; i < samples; i++) put16(b, uint32_t((i % 16) * 1000));
    return b;
}


namespace {
// Item rows the menus, the shop and the rules read: potions, the star, the radar, a worn sword
// and armour, last-dungeon and priceless items, cheap ones for the sale prices.
std::string items() {
    auto row = [](const char* id, const char* extra) {
        // The extra fields must be empty or start with a comma, as they are pasted behind the
        // others. A default description is added unless the text "desc" occurs in them, which
        // keeps the star's own description from being doubled. Relic and WingTravel have no price
        // field at all, unlike the star, whose price is 0.
        std::string e = extra;
        std::string desc = e.find("desc") == std::string::npos ? std::string(",\"desc\":\"About ") + id + ".\"" : "";
        return std::string("{\"id\":\"") + id + "\",\"name\":\"" + id + "\",\"prefix\":\"a\"" + desc + e + "}";
    };
    return row("GreenPotion", ",\"price\":10,\"icon\":{\"x\":0,\"y\":2}") + "," +
           row("RedPotion", ",\"price\":40,\"icon\":{\"x\":0,\"y\":3}") + "," +
           row("Star", ",\"price\":0,\"desc\":\"$X of $T stars.\"") + "," + row("Radar", ",\"price\":50") + "," +
           row("GoldBonus", ",\"price\":30") + "," + row("LastSword", ",\"price\":100,\"equip\":0,\"attack\":9") + "," +
           row("Sword", ",\"price\":20,\"equip\":0,\"attack\":3") + "," +
           row("Armor", ",\"price\":25,\"equip\":1,\"defense\":2") + "," + row("Relic", "") + "," +
           row("Pebble", ",\"price\":1") + "," + row("Shell", ",\"price\":7") + "," + row("WingTravel", "");
}
}  // namespace

// This text is used twice by SetUp, as the pack's data.cdb and as the argument of Data::load, so
// both views of the database agree.
std::string dataCdb() {
    std::string id = "{\"name\":\"id\",\"typeStr\":\"0\"}";
    // The ids here match the level names of the rows below; a new level needs an entry here and at
    // least one data row.
    std::string entries = entry("MagiMachines", 0, "music/magi.wav") + "," + entry("Walls", 0) + "," +
                          entry("PWalls", 1) + "," + entry("HouseInterior", 0, nullptr, "House") + "," +
                          entry("Outdoors", 0) + "," + entry("Pyramid", 0) + "," + entry("WorldMap", 2) + "," +
                          entry("Ship", 3) + "," + entry("Castle", 0) + "," + entry("CapitalRunner", 0) + "," +
                          entry("Library", 0) + "," + entry("Sylves", 0) + "," + entry("SylvesForest", 0);
    // A level can have one row for each era: SylvesForest appears with time 0 and time 1, the
    // others once. Walls and PWalls share the same room but have entries of kind 0 and 1. The
    // anchor "boat" exists in both Outdoors and WorldMap.
    std::string rows = data("MagiMachines", 3, 20, 12, anchor("pre", 4, 5, 3), "", 0, 0x336699) + "," +
                       data("Walls", 0, 10, 8, anchor("door", 2, 2), walls()) + "," +
                       data("PWalls", 0, 10, 8, "", walls()) + "," + data("HouseInterior", 0, 12, 10) + "," +
                       data("Outdoors", 0, 16, 16, anchor("boat", 3, 3) + "," + anchor("gate", 8, 1, 1)) + "," +
                       data("Pyramid", 0, 16, 16) + "," + data("WorldMap", 0, 30, 20, anchor("boat", 5, 5)) + "," +
                       data("Ship", 0, 30, 20) + "," + data("Castle", 2, 30, 20) + "," +
                       data("CapitalRunner", 1, 30, 20) + "," + data("Library", 0, 12, 10) + "," +
                       data("Sylves", 1, 12, 10) + "," + data("SylvesForest", 0, 12, 10) + "," +
                       data("SylvesForest", 1, 12, 10);
    // Speakers: voices by index (5 SDeza, 4 Robot, 2 Old); the prophet's portrait file is missing.
    std::string npcs = "{\"id\":\"Deza\",\"name\":\"Deza\",\"sfx\":5,\"hasPortrait\":true,\"hideName\":false},"
                       "{\"id\":\"Cog\",\"name\":\"Cog\",\"sfx\":4,\"hasPortrait\":false,\"hideName\":true},"
                       "{\"id\":\"Prophet\",\"name\":\"Prophet\",\"sfx\":2,\"hasPortrait\":true,\"hideName\":false},"
                       "{\"id\":\"Bob\",\"name\":\"Bob\"},{\"id\":\"A\",\"name\":\"A\"},{\"id\":\"B\",\"name\":\"B\"}";
    // Bat and Bat2 share the name "Bat", so only the id tells them apart. Ghost refers to the
    // speaker Deza, which must stay in the npc sheet. The picture they share is put in the pack by
    // SetUp.
    std::string monsters = "{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"Bat\",\"name\":\"Bat\",\"life\":10},"
                           "{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"Bat2\",\"name\":\"Bat\",\"life\":10},"
                           "{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"Ghost\",\"name\":\"Ghost\",\"life\":20,\"npcRef\":\"Deza\"}";
    // Level objects: a lever, with the monsters' picture.
    std::string actives = "{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"Lever\",\"name\":\"Lever\"}";
    // The collision sheet: a collision layer's byte 0 is "No", 1 "Full".
    std::string sheets = sheet("collide", id, "{\"id\":\"No\",\"icon\":{\"x\":0,\"y\":0}},{\"id\":\"Full\",\"icon\":{\"x\":1,\"y\":0}}") + "," + sheet("stats", "", "") + "," + sheet("monster", id, monsters) +
                         "," + sheet("npc", id, npcs) + "," + sheet("active", id, actives) + "," + sheet("item", id, items()) +
                         "," + sheet("enigma", id, "") + "," + sheet("card", id, "") + "," + sheet("deck", id, "") +
                         "," + sheet("levelEntry", id, entries) + "," + sheet("levelData", "", rows);
    return "{\"sheets\":[" + sheets + "],\"customTypes\":[],\"compress\":false}";
}

// Each row stands for one case of choosing a sound. The event "hit" has variants with proba 3, 1
// and 0 and a disabled one; hitC.wav is named only by the proba 0, disabled and nameless rows, so
// hearing it shows that such a row was taken. "cry" has a plain row with a missing file and
// another bound to the source mob(bat).
std::string sfxConfigCdb() {
    auto row = [](const std::string& fields) { return "{" + fields + "}"; };
    std::string rows =
        row("\"event\":\"hit\",\"sfx\":\"sfxBank/hitA.wav\",\"props\":[{\"proba\":3}]") + "," +
        row("\"event\":\"hit\",\"sfx\":\"sfxBank/hitB.wav\",\"props\":[{\"proba\":1}]") + "," +
        row("\"event\":\"hit\",\"sfx\":\"sfxBank/hitC.wav\",\"props\":[{\"proba\":0}]") + "," +
        row("\"event\":\"step\",\"sfx\":\"sfxBank/stepOld.wav\",\"time\":5") + "," +
        row("\"event\":\"door\",\"sfx\":\"sfxBank/doorWalls.wav\",\"props\":[{\"levelFilter\":\"WALLS\"}]") + "," +
        row("\"event\":\"hit\",\"sfx\":\"sfxBank/hitC.wav\",\"disable\":true") + "," +
        row("\"event\":\"\",\"sfx\":\"sfxBank/hitC.wav\"") + "," +
        row("\"event\":\"cry\",\"sfx\":\"sfxBank/missing.wav\"") + "," +
        row("\"event\":\"howl\",\"sfx\":\"sfxBank/missing.wav\"") + "," +
        row("\"event\":\"cry\",\"source\":\"mob(bat)\",\"sfx\":\"sfxBank/batCry.wav\"");
    // Only two columns are declared; the props, time, source and disable fields stand just in the
    // rows that use them.
    std::string cols = "{\"name\":\"event\",\"typeStr\":\"1\"},{\"name\":\"sfx\",\"typeStr\":\"1\"}";
    return "{\"sheets\":[" + sheet("sfxConfig", cols, rows) + "],\"customTypes\":[],\"compress\":false}";
}

// Ten entries of six profiles, with numbers that reveal their place: xPercent is 10 * t + i, so
// profile 2 of entry 3 has 23 and no two profiles share a value.
std::string inputConfigTxt() {
    std::string datas;
    for (int i = 0; i < 10; i++) {
        std::string profiles;
        for (int t = 0; t < 6; t++) {
            // The numbers are written as quoted strings with six decimals, so 23 becomes
            // "23.000000".
            auto q = [](double v) { return "\"" + std::to_string(v) + "\""; };
            profiles += std::string(t ? "," : "") + "{\"xPercent\":" + q(10 * t + i) + ",\"yPercent\":" + q(50 + t) +
                        ",\"diameter\":" + q(10) + ",\"xMargin\":" + q(1.5) + ",\"yMargin\":" + q(1.5) + "}";
        }
        datas += std::string(i ? "," : "") + "{\"profiles\":[" + profiles + "]}";
    }
    return "{\"inputDatas\":[" + datas + "]}";
}

std::string ambientTxt() {
    // The era defaults, level profiles and the card table's "bright", each the initial state with its own gamma so that
    // tests can tell them apart.
    std::string text;
    // Walls has both a plain profile and one with the suffix _past, with gammas 1.6 and 1.5, so a
    // test can see which of the two was picked.
    const std::pair<const char*, double> profiles[] = {
        {"def2d", 1.0}, {"def3d", 1.1}, {"defantik", 1.3}, {"Outdoors", 1.4}, {"Walls_past", 1.5}, {"Walls", 1.6}, {"dark", 0.8}, {"bright", 1.2}};
    for (auto [name, gamma] : profiles) {
        // A new environment for each profile, so that nothing but the gamma differs between them.
        auto env = rt::create<map::fx::Env>();
        env->gamma = gamma;
        // One profile to a line, the name before the equals sign and the serialized state after
        // it.
        text += std::string(name) + "=" + Serializer::run(env->getState()).utf8() + "\n";
    }
    return text;
}

// Builds the pack called name on first use and writes it into the folder on each call. The folder
// also serves fill as scratch space for files it has to write and read back.
std::string writeFixturePack(const std::string& name, const std::string& folder,
                             const std::function<void(hxd::fmt::pak::Writer&, const std::string& scratch)>& fill) {
    // Kept for the whole program and keyed by name alone: a later call with the same name gets the
    // first pack's bytes and its fill never runs. Different contents therefore need a different
    // name, and fill must not depend on the single test.
    static std::map<std::string, std::vector<uint8_t>> built;
    auto it = built.find(name);
    if (it == built.end()) {
        hxd::fmt::pak::Writer w;
        fill(w, folder);
        // The pack is finished before it enters the map, so a fill that throws leaves nothing
        // behind and the next call tries again.
        it = built.emplace(name, w.build()).first;
    }
    std::string path = folder + "/" + name;
    // Written even when the bytes were cached, since the folder can differ from one call to the
    // next.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(it->second.data()), std::streamsize(it->second.size()));
    // Stream errors are silent by default; the flush brings out a failed write here instead of as
    // a puzzling load error later.
    if (!out.flush()) throw std::runtime_error("can't write " + path);
    return path;
}

// The base set-up comes first, as the pack is written under root. The pack must be on disk before
// it is mounted.
void GameTest::SetUp() {
    StateTest::SetUp();
    nullEngine();
    // The lambda captures nothing from the test, which the cache by name requires.
    packPath = writeFixturePack("res.pak", root, [](hxd::fmt::pak::Writer& w, const std::string& scratch) {
        w.add("data.cdb", dataCdb());
        w.add("sfxConfig.cdb", sfxConfigCdb());
        w.add("extra/script/past/Lib.js",
              std::string_view("var top = 1;\nfunction init() { setFlag(\"libInit\"); }\nfunction greet(n) { return 'hi ' + n; }"));
        w.add("extra/inputConfig.txt", inputConfigTxt());
        w.add("extra/rtc/meet.js", std::string_view("function rtc(first) { setFlag(\"met\", first); wait(1); }"));
        w.add("extra/script/past/Library.js", std::string_view("var shelves = 3;\nfunction init() { setFlag(\"libraryRead\", shelves); }\nfunction chat() { wait(1); }"));
        w.add("extra/ambient.txt", ambientTxt());
        // All of these hold the same short WAV bytes, whatever their extension.
        // sfxBank/missing.wav is left out of the list, as the "cry" and "howl" rows name it for
        // the missing-file case.
        for (const char* p : {"music/theme/no.ogg", "music/magi.ogg", "music/wind.ogg", "sfxBank/hitA.wav",
                              "sfxBank/hitB.wav", "sfxBank/hitC.wav", "sfxBank/stepOld.wav", "sfxBank/doorWalls.wav",
                              "sfxBank/batCry.wav", "sfxBank/hit.wav", "sfxBank/step.wav", "sfxBank/door.wav",
                              "sfxBank/cry.wav", "sfxBank/before_item.wav", "sfxBank/loop.wav",
                              "sfxBank/enter_leave.wav", "sfxBank/enter_leave_place.wav", "music/theme/battle_intro.ogg",
                              "music/theme/battle_loop.ogg", "sfxBank/pick_gold.wav", "sfxBank/mobs/default_hurt.wav"})
            w.add(p, wavBytes());
        // The HUD's pictures (the save icon's corner at (0, 298) of its sheet), fonts and sounds.
        addHudResources(w, scratch);
        // The collision view's icons: one 16 x 16 cell per row of the collision sheet.
        auto icons = hxd::Pixels::alloc(128, 16, hxd::PixelFormat::RGBA);
        std::fill(icons->bytes->data.begin(), icons->bytes->data.end(), uint8_t(128));
        // writePng writes to a path, so the picture goes through a scratch file and is read back
        // as bytes for the pack.
        h3d::impl::FrameCapture::writePng(*icons, scratch + "/icons.png");
        std::ifstream iconsPng(scratch + "/icons.png", std::ios::binary);
        w.add("extra/icons.png", std::vector<uint8_t>(std::istreambuf_iterator<char>(iconsPng), std::istreambuf_iterator<char>()));
        // The touch pad's pictures, each one colour of its own.
        const std::pair<const char*, uint32_t> pictures[] = {
            {"ui/wing_button.png", 0xFF808080}, {"ui/buttonAction.png", 0xFF0000FF}, {"ui/buttonJump.png", 0xFF00FF00},
            {"ui/buttonAttack.png", 0xFFFF0000}, {"ui/buttonFoot.png", 0xFF00FFFF}, {"ui/buttonFist.png", 0xFFFF00FF},
            {"ui/buttonBullet.png", 0xFFFFFF00}, {"ui/ddrDirectionsTiles.png", 0xFFFFFFFF}};
        for (auto& [path, rgba] : pictures) {
            // The directions picture is a sheet of 256 by 64, the buttons are single 16 by 16
            // pictures.
            bool tiles = std::string(path) == "ui/ddrDirectionsTiles.png";
            auto px = hxd::Pixels::alloc(tiles ? 256 : 16, tiles ? 64 : 16, hxd::PixelFormat::RGBA);
            // The constant's top byte goes first, as red, and its lowest last, as alpha:
            // 0xFF0000FF is stored as FF 00 00 FF, an opaque red.
            for (size_t k = 0; k < px->bytes->data.size(); k++) px->bytes->data[k] = uint8_t(rgba >> (8 * (3 - k % 4)));
            // Each pass overwrites the same scratch file; its bytes are already in the pack by
            // then.
            std::string file = scratch + "/touch.png";
            h3d::impl::FrameCapture::writePng(*px, file);
            std::ifstream in(file, std::ios::binary);
            w.add(path, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        // Flat opaque pictures: the HUD's atlas, at least as large as the sample's (460 x 640), which
        // its frames fill; and every sprite sheet the frame catalogue names, so that entities of any
        // kind make their real sprite.
        auto flat = [&scratch](int width, int height) {
            auto px = hxd::Pixels::alloc(width, height, hxd::PixelFormat::RGBA);
            // Each fourth byte is the alpha and gets 255, the colour bytes 128, which makes an
            // opaque mid grey.
            for (size_t k = 0; k < px->bytes->data.size(); k++) px->bytes->data[k] = k % 4 == 3 ? 255 : 128;
            std::string file = scratch + "/sheet.png";
            h3d::impl::FrameCapture::writePng(*px, file);
            std::ifstream in(file, std::ios::binary);
            return std::vector<uint8_t>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        };
        w.add("ui/HUDsheet.png", flat(512, 640));
        {
            // Encoded once and shared by all the sheets below, which differ only in path.
            std::vector<uint8_t> png = flat(512, 512);
            // A set, because many frames can name the same sheet and each path should enter the
            // pack once.
            std::set<std::string> sheets;
            // Entries without a sheet, or whose sheet isn't a .png, are passed over.
            for (auto& e : FrameCatalogue::entries())
                if (e.sheet && std::string(e.sheet).find(".png") != std::string::npos) sheets.insert(e.sheet);
            // The monsters' database image, and the pictures the entities load beside their sheets.
            for (const char* p : {"past/monsters/fixture.png", "present/fx/shadows.png", "past/fx/gold.png",
                                  "past/fx/heart.png", "present/fx/gold.png", "present/fx/heart.png", "extra/none.png",
                                  "present/objects/expDrop.png",
                                  // The laboratory battle's panel and close button.
                                  "ui/whiteCloseButton.png", "ui/teamIcon.png", "ui/dialogRound.png"})
                sheets.insert(p);
            // The HUD atlas was added above at 512 by 640; left in the set, it would be added a
            // second time as a 512 by 512 picture.
            sheets.erase("ui/HUDsheet.png");
            for (auto& path : sheets) w.add(path, png);
        }
    });
    // Reset here and again in TearDown, so that no ambient profile carries over from one test to
    // another.
    map::fx::Env::resetProfiles();
    auto fs = rt::create<hxd::fmt::pak::FileSystem>();
    fs->loadPak(rt::String(packPath));
    hxd::Res::set_loader(rt::create<hxd::res::Loader>(rt::Ref<hxd::fs::FileSystem>(fs)));
    Data::load(rt::String(dataCdb()));
    Game::screenOverride = std::make_pair(1136, 640);
    // A constant in place of real chance, so that runs repeat exactly. A test may put in its own
    // source; the next SetUp replaces it.
    Game::random = [] { return 0.5; };
    // The sound clock stands still at 100, so no sound time passes unless a test sets another
    // clock.
    hxd::snd::Clock::set([] { return 100.0; });
}

// Takes things down from the user to the used: the game, then the sounds, then the loader, with
// the base fixture last.
void GameTest::TearDown() {
    // The HUD's fonts came from this fixture's pack.
    FontManager::UIFont = FontManager::InGameUIFont = FontManager::IntroFont = nullptr;
    FontManager::AchieveBigFont = FontManager::AchieveSmallFont = FontManager::BonusFont = nullptr;
    // A test that never started a game has no instance to dispose.
    if (Game::inst) Game::inst->dispose();
    Game::inst = nullptr;
    Game::screenOverride.reset();
    // Puts the constant back for the next test, as SetUp sets only the game's own random source.
    Sfx::random = [] { return 0.5; };
    hxd::snd::Manager::get()->stopAll();
    hxd::snd::Clock::set(nullptr);
    // Disposed before the reference is cleared, since afterwards it could no longer be reached
    // from here.
    if (auto l = hxd::Res::get_loader()) l->dispose();
    hxd::Res::set_loader(nullptr);
    map::fx::Env::resetProfiles();
    StateTest::TearDown();
}

// Starts a game from the given state, which gets save index 0 if it has none. The reference
// returned stays valid until the instance is replaced or TearDown drops it.
Game& GameTest::startGame(rt::Ref<State> s) {
    if (!s->saveIndex) s->saveIndex = 0;
    Game::startGame(s);
    Game* g = Game::inst.get();
    // The set-up runs as a delayed call of the loop, like the program's next frame-loop turn.
    for (int i = 0; i < 5 && !g->started; i++) rt::MainLoop::runPass();
    // Reached after at most five passes, whether or not the game has started by then.
    return *g;
}

// Makes a state for startGame without starting anything. A null anchor leaves the start anchor as
// a default string.
rt::Ref<State> GameTest::stateAt(const char* level, int time, const char* anchor) {
    auto s = rt::create<State>();
    s->currentLevel = rt::String(level);
    s->currentTime = time;
    s->startAnchor = anchor ? rt::String(anchor) : rt::String();
    s->heroX = -1;
    s->heroY = -1;
    return s;
}

// Sets the timer by hand, so a step doesn't depend on real time: a tmod of 1 is a sixtieth of a
// second, 2 a thirtieth. All three values are set together to keep readers of any of them in
// agreement. A game must be running.
void GameTest::frame(double tmod) {
    hxd::Timer::tmod = tmod;
    hxd::Timer::calc_tmod = tmod;
    hxd::Timer::deltaT = tmod / 60;
    Game::inst->update(tmod);
}

// Moves the running game to another level by changing its state in place; the fields must be set
// before changeLevel. The other contents of the state, such as flags, are left as they are.
void GameTest::go(const char* level, int time, const char* anchor) {
    auto& s = Game::inst->state;
    s->currentLevel = rt::String(level);
    s->currentTime = time;
    s->startAnchor = anchor ? rt::String(anchor) : rt::String();
    // Overwrites the hero position held for the old level, with the same values stateAt gives a
    // new state.
    s->heroX = -1;
    s->heroY = -1;
    Game::inst->changeLevel();
}

}  // namespace gametest
