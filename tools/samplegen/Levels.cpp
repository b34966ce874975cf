// Levels written as ASCII maps, turned into the level rows and variant rows of the database.
#include "Levels.h"

#include <lz4frame.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

#include "DataSheets.h"

namespace samplegen::data {

namespace levels_impl {
namespace {

// Serves both to parse a level's `kind` line and as the declared type of the sheet's column, so a
// kind added here reaches both.
const char* const KIND_TYPE = "5:Zelda,Platform,Map,Shoot,BeatThem";
const char* const FLAGS_TYPE =
    "10:NoAttack,NoMonsterSlot,NoSky,AutoScroll,WaterHorizon,NoZSoilDecal,HighCamera,NoOutline,StreetCamera,BigThing";
// The position in this list is the number written for a direction, and levelCustomTypes declares
// the cases from the same list. Reordering it changes the meaning of directions in data already
// written.
const char* const DIRECTIONS[] = {"Left", "Right", "Up", "Down"};

// The trigger actions in constructor order, with their arguments: s text, l level id, d direction,
// f number, b flag, i whole number, w wake movement (JSON); "?" after one: it may be left out.
struct ActionCase {
    const char* name;
    // One letter per argument, read from left to right by both trigger() and levelCustomTypes(). A
    // new letter needs a branch in each of them.
    const char* args;
};
// An action's position here is the number that opens its array in the database. hasAnchor and
// checkDoors compare with the bare numbers 0 (Anchor), 1 (Goto) and 13 (Goto2), so an entry
// inserted before Goto2 means changing those too.
const ActionCase ACTIONS[] = {
    {"Anchor", "sd?"}, {"Goto", "ls"},      {"FastTrip", "ffb?"}, {"RTC", "s"},        {"Up", ""},
    {"Down", ""},      {"Lift", "ff"},      {"FallRock", "f"},    {"Patrol", "df?f?"}, {"SWake", "fw?"},
    {"ScrollStop", ""}, {"TacticalStop", ""}, {"Custom", "s"},   {"Goto2", "ldss"},   {"Checkpoint", ""},
    {"Event", "s"},    {"Action", "s"},     {"Mask", "i"},        {"Lava", ""},        {"FastPowerRecover", ""},
    {"BattleArea", ""}, {"CamPoint", ""},   {"Gold", "i"},
};

// Writes the low 16 bits of each value, low byte first, and drops anything above them: 258 gives
// the bytes 2, 1, and the 0xFFFF that opens an object layer gives 255, 255.
std::vector<uint8_t> littleEndian(const std::vector<int>& values) {
    std::vector<uint8_t> bytes;
    for (int v : values) bytes.push_back(uint8_t(v)), bytes.push_back(uint8_t(v >> 8));
    return bytes;
}

// A layer text: the bytes as they are, or an LZ4 frame holding them, in Base64.
std::string encodeLayer(const SourceLine& line, const std::vector<uint8_t>& bytes, const std::string& store) {
    if (store == "raw") return base64(bytes);
    if (store != "lz4") line.fail("a layer is stored raw or lz4, not '" + store + "'");
    LZ4F_preferences_t prefs{};
    prefs.compressionLevel = 9;
    // The bound is the worst case for this input and these preferences, so the one-shot
    // compression has room enough; the buffer is cut to the real length afterwards.
    std::vector<uint8_t> frame(LZ4F_compressFrameBound(bytes.size(), &prefs));
    size_t n = LZ4F_compressFrame(frame.data(), frame.size(), bytes.data(), bytes.size(), &prefs);
    // LZ4F reports an error through the same size_t that otherwise holds the length, so it has to
    // be tested before n is used as a size.
    if (LZ4F_isError(n)) line.fail(std::string("LZ4: ") + LZ4F_getErrorName(n));
    frame.resize(n);
    return base64(frame);
}

// A layer or collision block as it was read: the line that opened it, that line's options, and its
// rows still as text. The rows are turned into values only in finish() and blend(), when the whole
// legend is known.
struct MapBlock {
    SourceLine head;
    Options options;
    std::vector<SourceLine> rows;
    // A layer of mode "objects" lists placed tiles ("X Y TILE [flip] [turns=N]") instead of a map.
    bool isObjects() const { return options.named.count("mode") && options.named.at("mode") == "objects"; }
};

// Reads a variant's parts in order; the rows are checked once the variant is complete.
struct VariantReader {
    // The sources and the level's id are kept by reference, so both must outlive the reader and
    // the id must be settled before a variant is opened; readLevel refuses a variant without one.
    VariantReader(const LevelSources& s, const std::string& id, SourceLine h) : src(s), levelId(id), head(std::move(h)) {}

    const LevelSources& src;
    const std::string& levelId;
    SourceLine head;
    // Holds only what single lines set: time, flags and background colour. finish() copies them
    // into a new object in column order, so the order of the lines in the source doesn't matter.
    Json row = Json::object();
    // The tile set for layers that name none of their own. It is looked up when the variant is
    // finished, not when a layer is opened.
    std::string tileset;
    // Several legend blocks of a variant add up in one map, and a character given twice is
    // refused. As the maps are read only at the end, a legend may also follow the layers that use
    // it.
    std::map<char, std::string> legend, collideLegend;
    std::vector<MapBlock> layers;
    std::vector<MapBlock> collide;
    // -1 means not known yet. The first map measured sets both, and every other map of the variant
    // must then agree.
    int width = -1, height = -1;
    Json triggers = Json::array(), monsters = Json::array(), npcs = Json::array(), actives = Json::array();
    Json backgrounds = Json::array();
    std::vector<Level::Backdrop> pictures;
    // Names of the anchors met so far, kept so that a second anchor of the same name fails at its
    // own line.
    std::set<std::string> anchors;
    // Grows in step with `triggers`: entry k is the source line of trigger k. checkDoors depends
    // on this to report a bad door at its line.
    std::vector<SourceLine> triggerLines;
    // Every trigger and entity with its rectangle, checked against the maps once they are read.
    struct Placed {
        SourceLine line;
        int x, y, w, h;
    };
    // Triggers and entities may stand before the first map in the source, when the size isn't
    // known, so their bounds are tested in finish().
    std::vector<Placed> placed;

    // Checks one map against the variant's size, or sets that size if this is the first map. It
    // must have run on every map before mapValues' results are indexed as y * width + x, as
    // blend() does.
    void measure(const MapBlock& b) {
        if (b.rows.empty()) b.head.fail("a map without rows");
        for (auto& r : b.rows) {
            // The width is counted in bytes after trimming, which fits the legend, whose keys are
            // single bytes. Blanks at either end of a row are not cells.
            int w = int(trim(r.text).size());
            if (width < 0) width = w;
            if (w != width) r.fail("a map row of " + std::to_string(w) + " characters; the variant's rows have " + std::to_string(width));
        }
        if (height < 0) height = int(b.rows.size());
        if (int(b.rows.size()) != height)
            b.head.fail("a map of " + std::to_string(b.rows.size()) + " rows; the variant's maps have " + std::to_string(height));
    }

    // Finds a tile set by its image path. Here as elsewhere fail() must not return, since the
    // iterator is dereferenced right after the test.
    const Tileset& tilesetOf(const SourceLine& line, const std::string& path) const {
        if (path.empty()) line.fail("no tile set: give 'tileset PATH' before the layers");
        auto it = src.tilesets->find(path);
        if (it == src.tilesets->end()) line.fail("no tile set has the image '" + path + "'");
        return it->second;
    }

    void inBounds(const SourceLine& line, int x, int y, int w, int h) const {
        // The far edges may touch the border: on a map 20 wide, x=18 with w=2 passes as 20 > 20 is
        // false, while w=3 fails. A width or height of zero is refused as well.
        if (x < 0 || y < 0 || w < 1 || h < 1 || x + w > width || y + h > height)
            line.fail("outside the " + std::to_string(width) + " x " + std::to_string(height) + " map");
    }

    // Makes the layer's row and, in the same call, pushes its display properties to propsLayers.
    // The two lists thus have the same order, and the properties name their layer in `l`.
    Json layerRow(const MapBlock& b, Json& propsLayers) const {
        auto& o = b.options;
        if (o.positional.size() != 1) b.head.fail("expected: layer NAME [options]");
        std::string name = o.positional[0];
        // A layer's own tileset= option goes before the variant's tile set.
        std::string path = o.named.count("tileset") ? o.named.at("tileset") : tileset;
        const Tileset& ts = tilesetOf(b.head, path);
        std::vector<int> values = b.isObjects() ? objectValues(b, ts) : mapValues(b, ts);
        Json data = Json::object();
        data.set("file", ts.image);
        data.set("size", ts.tileSize);
        data.set("stride", ts.columns);
        data.set("data", encodeLayer(b.head, littleEndian(values), o.named.count("store") ? o.named.at("store") : "raw"));
        Json layer = Json::object();
        layer.set("name", name);
        layer.set("data", std::move(data));
        if (o.named.count("blending")) layer.set("blending", toInt(b.head, o.named.at("blending")));
        Json p = Json::object();
        // Alpha is always written, 1 when the option is absent, whereas mode and blending appear
        // only if given.
        p.set("alpha", o.named.count("alpha") ? toFloat(b.head, o.named.at("alpha")) : 1.0);
        if (o.named.count("mode")) p.set("mode", o.named.at("mode"));
        Json entry = Json::object();
        entry.set("l", name);
        entry.set("p", std::move(p));
        propsLayers.push(std::move(entry));
        return layer;
    }

    // A map's values, one a cell: through the legend, or each character a digit (values=digits).
    std::vector<int> mapValues(const MapBlock& b, const Tileset& ts) const {
        // With values=digits the legend and the tile set's names are not consulted: the numbers go
        // out as written.
        bool digits = b.options.named.count("values") && b.options.named.at("values") == "digits";
        std::vector<int> values;
        for (auto& r : b.rows)
            for (char ch : trim(r.text)) {
                if (digits) {
                    // Digits run on into lower-case letters, so one character covers 0 to 35: '7'
                    // is 7, 'a' is 10 and 'c' is 12.
                    int v = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'z' ? ch - 'a' + 10 : -1;
                    if (v < 0) r.fail(std::string("'") + ch + "' is no digit");
                    values.push_back(v);
                    continue;
                }
                auto it = legend.find(ch);
                if (it == legend.end()) r.fail(std::string("'") + ch + "' is not in the legend");
                // Zero is kept for an empty cell, so tiles are stored one higher than their index:
                // tile 0 as 1, tile 5 as 6. blend() takes the one off again.
                values.push_back(it->second == "none" ? 0 : ts.tileOf(r, it->second) + 1);
            }
        return values;
    }

    // An object layer's values: a leading 0xFFFF, then per object its x and y in pixels (16 a cell)
    // and its tile, the top bits holding the quarter turns (x: bit 0, y: bit 1) and the flip.
    std::vector<int> objectValues(const MapBlock& b, const Tileset& ts) const {
        // The values have no room for a count: after the opening marker each object takes exactly
        // three, in the order x, y, tile.
        std::vector<int> values{0xFFFF};
        for (auto& r : b.rows) {
            auto ws = words(trim(r.text));
            Options o = Options::of(r, ws, 0);
            if (o.positional.size() < 3 || o.positional.size() > 4 || (o.positional.size() == 4 && o.positional[3] != "flip"))
                r.fail("expected: X Y TILE [flip] [turns=N]");
            double x = toFloat(r, o.positional[0]), y = toFloat(r, o.positional[1]);
            // Positions may be fractions of a cell. The upper limit is exclusive, so on a map 20
            // wide 19.5 is accepted and 20 is not.
            if (x < 0 || y < 0 || x >= width || y >= height) r.fail("an object outside the map");
            int turns = 0;
            for (auto& [key, value] : o.named) {
                if (key != "turns") r.fail("unknown option '" + key + "'");
                turns = toInt(r, value);
                if (turns < 0 || turns > 3) r.fail("turns are 0 to 3");
            }
            // For x=2.5 and turns=3 the position is 40 and bit 0 of the turns sets the top bit,
            // giving 32808. That bit is free only while the position stays below 32768, which
            // holds for maps up to 2048 cells wide.
            values.push_back(int(x * 16) | (turns & 1) << 15);
            values.push_back(int(y * 16) | (turns >> 1) << 15);
            // The tile's index is stored as it is, without the one added in maps: an object that
            // is listed has a tile, so no value is needed for "empty".
            values.push_back(ts.tileOf(r, o.positional[2]) | (o.positional.size() == 4 ? 1 << 15 : 0));
        }
        return values;
    }

    // One byte a cell, the kind's place in collideKinds, unlike the two bytes a cell of the
    // layers. A variant without a collision block gives an empty text.
    std::string collideRow() const {
        if (collide.empty()) return "";
        if (collide.size() > 1) collide[1].head.fail("a variant has one collision layer");
        const MapBlock& b = collide[0];
        std::vector<uint8_t> bytes;
        for (auto& r : b.rows)
            for (char ch : trim(r.text)) {
                auto it = collideLegend.find(ch);
                if (it == collideLegend.end()) r.fail(std::string("'") + ch + "' is not in the collision legend");
                // The search finds its kind because readLevel has already checked every name in
                // the collision legend against the same list. Without that check a missing name
                // would be written as a number past its end.
                auto k = std::find(src.collideKinds.begin(), src.collideKinds.end(), it->second);
                bytes.push_back(uint8_t(k - src.collideKinds.begin()));
            }
        return encodeLayer(b.head, bytes, b.options.named.count("store") ? b.options.named.at("store") : "raw");
    }

    // Builds the action as an array: its number in ACTIONS, then its arguments. `trigger 3 4 1 1
    // Anchor door Down` gives [0, "door", [3]], and without the direction [0, "door"].
    void trigger(const SourceLine& line, const std::vector<std::string>& ws) {
        if (ws.size() < 6) line.fail("expected: trigger X Y W H ACTION ARGS...");
        int x = toInt(line, ws[1]), y = toInt(line, ws[2]), w = toInt(line, ws[3]), h = toInt(line, ws[4]);
        auto act = std::find_if(std::begin(ACTIONS), std::end(ACTIONS), [&](const ActionCase& a) { return ws[5] == a.name; });
        if (act == std::end(ACTIONS)) line.fail("unknown action '" + ws[5] + "'");
        Json action = Json::array();
        action.push(int(act - std::begin(ACTIONS)));
        size_t given = ws.size() - 6, arg = 0;
        // Walks the argument letters and the given words together. The '?' belongs to the letter
        // before it, so each path through the loop has to step over it.
        for (const char* a = act->args; *a; a++) {
            bool optional = a[1] == '?';
            // When the words run out, the remaining optional arguments are left off and the array
            // just ends earlier; a required one still missing fails.
            if (arg >= given) {
                if (!optional) line.fail(std::string(act->name) + " needs more arguments");
                if (optional) a++;
                continue;
            }
            const std::string& word = ws[6 + arg++];
            // A dash writes null and so holds an argument's place when a later one is wanted:
            // `Patrol Up - 2` becomes [8, [2], null, 2].
            if (word == "-") action.push(Json());
            else if (*a == 's' || *a == 'l') action.push(Json(word));
            else if (*a == 'f') action.push(Json(toFloat(line, word)));
            else if (*a == 'i') action.push(Json(toInt(line, word)));
            else if (*a == 'b') action.push(Json(word == "true"));
            else if (*a == 'w') action.push(parseJson(word, line.where()));
            else if (*a == 'd') {
                auto d = std::find(std::begin(DIRECTIONS), std::end(DIRECTIONS), word);
                if (d == std::end(DIRECTIONS)) line.fail("'" + word + "' is not a direction (Left, Right, Up, Down)");
                // A direction is a value of an enumerated type of its own, so its number is
                // wrapped in an array, just as the action's is.
                Json dir = Json::array();
                dir.push(int(d - std::begin(DIRECTIONS)));
                action.push(std::move(dir));
            }
            if (optional) a++;
        }
        // Words left after the last letter are refused, so a surplus argument can't be lost
        // unnoticed.
        if (arg < given) line.fail(std::string(act->name) + " takes fewer arguments");
        // This has to come after the loop, which has made sure that Anchor's required name, ws[6],
        // is there.
        if (std::string(act->name) == "Anchor" && !anchors.insert(ws[6]).second) line.fail("a second anchor '" + ws[6] + "'");
        placed.push_back({line, x, y, w, h});
        Json t = Json::object();
        t.set("x", x);
        t.set("y", y);
        t.set("width", w);
        t.set("height", h);
        t.set("action", std::move(action));
        triggers.push(std::move(t));
        triggerLines.push_back(line);
    }

    // Handles the three kinds of entity alike; they differ in the sheet that must hold the id, in
    // the member that stores it and in the list that receives the result.
    void entity(const SourceLine& line, const std::vector<std::string>& ws) {
        Options o = Options::of(line, ws, 1);
        if (o.positional.size() != 3) line.fail("expected: " + ws[0] + " KIND X Y [options]");
        const std::string& kind = o.positional[0];
        const Json* sheet = ws[0] == "monster" ? src.monsters : ws[0] == "npc" ? src.npcs : src.actives;
        if (!sheetRow(*sheet, kind)) line.fail("no " + ws[0] + " row has the id '" + kind + "'");
        int x = toInt(line, o.positional[1]), y = toInt(line, o.positional[2]);
        // An entity counts as a rectangle of one cell, so the same bounds test serves it and the
        // triggers.
        placed.push_back({line, x, y, 1, 1});
        Json e = Json::object();
        // Actives store their row's id under "type", monsters and npcs under "kind".
        e.set(ws[0] == "active" ? "type" : "kind", kind);
        e.set("x", x);
        e.set("y", y);
        for (auto& [key, value] : o.named) {
            if (key == "id" || key == "card") e.set(key, value);
            else if (key == "value") e.set(key, parseJson(value, line.where()));
            else line.fail("unknown option '" + key + "'");
        }
        (ws[0] == "monster" ? monsters : ws[0] == "npc" ? npcs : actives).push(std::move(e));
    }

    // backdrop IMAGE WxH colour=#RRGGBB|svg=FILE [dx=F] [dy=F] [parallax] [onTop]
    void backdrop(const SourceLine& line, const std::vector<std::string>& ws) {
        Options o = Options::of(line, ws, 1);
        if (o.positional.size() != 2) line.fail("expected: backdrop IMAGE WxH colour=#RRGGBB|svg=FILE [options]");
        const std::string& size = o.positional[1];
        size_t x = size.find('x');
        if (x == std::string::npos) line.fail("a size is WxH");
        // Keeps what is needed to paint the picture, apart from the row that goes into the
        // database. Colour 0 and an empty svg stand until the options are read.
        Level::Backdrop b{o.positional[0], toInt(line, size.substr(0, x)), toInt(line, size.substr(x + 1)), 0, ""};
        if (b.width < 1 || b.height < 1 || b.width > 1024 || b.height > 1024) line.fail("a backdrop is 1 to 1024 pixels each way");
        Json row = Json::object();
        row.set("image", b.image);
        // All members are set before the options are looked at, so each row carries the full set
        // in one order whatever was given.
        row.set("dx", 0.0);
        row.set("dy", 0.0);
        row.set("isParralax", false);
        row.set("onTop", false);
        for (auto& [key, value] : o.named) {
            if (key == "colour") b.colour = toColour(line, value);
            else if (key == "svg") b.svg = value;
            else if (key == "dx" || key == "dy") row.set(key, toFloat(line, value));
            else if (key == "parallax") row.set("isParralax", true);
            else if (key == "onTop") row.set("onTop", true);
            else line.fail("unknown option '" + key + "'");
        }
        // The two negations are equal when both options are given or both are missing, and either
        // case fails.
        if (!o.named.count("colour") == !o.named.count("svg")) line.fail("a backdrop is painted from colour= or from svg=, one of them");
        pictures.push_back(b);
        backgrounds.push(std::move(row));
    }

    // The blend map of a 3D variant's grounds, which the level reads before it paints each
    // cell's soil over it: the grass reaches into the moss and mud cells beside it, to a distance
    // that noise makes ragged and that fades over a fifth of a cell, so that moss and mud read as
    // soft-edged patches, not as squares of their cells. Its pixels lie where the level's soil
    // shader reads them: a fifth of a cell higher for each unit of the cell's height.
    std::optional<Level::Blend> blend() const {
        const MapBlock* ground = nullptr;
        const MapBlock* heightMap = nullptr;
        for (auto& b : layers) {
            if (b.isObjects() || b.options.positional.empty()) continue;
            const std::string& name = b.options.positional[0];
            auto mode = b.options.named.find("mode");
            // A layer called "height" is taken for the heights whatever its mode. The ground is
            // the first other layer of mode "ground", with "_trees" passed over.
            if (name == "height") heightMap = &b;
            else if (!ground && name != "_trees" && mode != b.options.named.end() && mode->second == "ground") ground = &b;
        }
        if (!ground) return std::nullopt;
        const Tileset& ts = tilesetOf(ground->head, ground->options.named.count("tileset") ? ground->options.named.at("tileset") : tileset);
        if (!ts.soilSize) return std::nullopt;
        // A name the tile set lacks becomes -2, which differs from the -1 that tileAt gives for
        // empty and outside cells. With -1 here, a set without grass would take every empty cell
        // for grass.
        auto named = [&](const char* n) { auto it = ts.names.find(n); return it == ts.names.end() ? -2 : it->second; };
        const int grass = named("grass"), moss = named("moss"), mud = named("mud");
        std::vector<int> tiles = mapValues(*ground, ts), heights;
        if (heightMap) heights = mapValues(*heightMap, ts);
        static const int HEIGHTS[15] = {-2, 0, 2, 4, 6, 8, 10, 12, 14, -4, -6, -8, -10, 2, -20};
        // Undoes the one added by mapValues, so an empty cell is -1, the same as a cell beyond the
        // border, and callers need no border test.
        auto tileAt = [&](int x, int y) { return x < 0 || y < 0 || x >= width || y >= height ? -1 : tiles[size_t(y * width + x)] - 1; };
        auto heightAt = [&](int x, int y) {
            // Without a height layer each cell counts as value 1, which the table maps to height
            // 0, so nothing is shifted.
            int v = heights.empty() ? 1 : heights[size_t(y * width + x)];
            // The layer's values can go up to 35 or beyond, so those past the table are taken as
            // height 0.
            return v < 0 || v > 14 ? 0 : HEIGHTS[v];
        };
        // Smooth value noise from -1 to 1, the same on every run.
        uint32_t seed = 2166136261u;
        // An FNV-1a hash of the level's id, so levels get different edges while the same id gives
        // the same ones again.
        for (char c : levelId) seed = (seed ^ uint8_t(c)) * 16777619u;
        auto lattice = [seed](int x, int y) {
            uint32_t h = seed ^ (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u);
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            h ^= h >> 15;
            // The low 16 bits run from 0 to 65535, which this maps to exactly -1 and 1.
            return double(h & 0xFFFF) / 32767.5 - 1;
        };
        auto noise = [&](double x, double y) {
            int ix = int(std::floor(x)), iy = int(std::floor(y));
            double fx = x - ix, fy = y - iy;
            // Smoothing the fraction makes the slope zero at the lattice points, so no creases
            // show along the lattice lines.
            fx = fx * fx * (3 - 2 * fx);
            fy = fy * fy * (3 - 2 * fy);
            double a = lattice(ix, iy) + (lattice(ix + 1, iy) - lattice(ix, iy)) * fx;
            double b = lattice(ix, iy + 1) + (lattice(ix + 1, iy + 1) - lattice(ix, iy + 1)) * fx;
            return a + (b - a) * fy;
        };
        const int P = 4;  // pixels a cell, as the level allocates a map it does not find
        Level::Blend out;
        out.width = width * P;
        out.height = height * P;
        // Opaque black to begin with. Only the red channel is raised later, so red 0 means no
        // grass reaching in, as in all cells that are neither moss nor mud.
        out.pixels.assign(size_t(out.width) * size_t(out.height), 0xFF000000u);
        bool any = false;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                int t = tileAt(x, y);
                if (t != moss && t != mud) continue;
                any = true;
                // A height of 2 lifts a cell's pixels by 0.4 of a cell, which is 1.6 pixels at
                // four pixels a cell.
                double shift = 0.2 * heightAt(x, y);
                for (int sy = 0; sy < P; sy++)
                    for (int sx = 0; sx < P; sx++) {
                        // Measured at the pixel's centre: the first pixel of cell 3 lies at 3.125,
                        // not on the border itself.
                        double fx = x + (sx + 0.5) / P, fy = y + (sy + 0.5) / P;
                        // Stands for "no grass next to this cell". The reach is at most 0.52, so a
                        // distance of 2 gives a strength far below zero, clamped to 0.
                        double d = 2;  // to the nearest grass cell, in cells
                        // The eight neighbours are enough: the grass fades out at most 0.62 of a
                        // cell from its edge, so a cell two steps away can't matter.
                        for (int dy = -1; dy <= 1; dy++)
                            for (int dx = -1; dx <= 1; dx++) {
                                if ((dx || dy) && tileAt(x + dx, y + dy) == grass) {
                                    // Distance to the neighbour's square along one axis, 0 when
                                    // the point lies within its span. For grass in cell 2 and a
                                    // point at 3.125 it is 0.125.
                                    double ox = std::max({0.0, x + dx - fx, fx - (x + dx + 1)});
                                    double oy = std::max({0.0, y + dy - fy, fy - (y + dy + 1)});
                                    d = std::min(d, std::hypot(ox, oy));
                                }
                            }
                        // A coarse and a finer noise together let the reach vary between 0.08 and
                        // 0.52 of a cell.
                        double reach = 0.3 + 0.16 * noise(fx * 2.1, fy * 2.1) + 0.06 * noise(fx * 5.3 + 17, fy * 5.3 + 5);
                        // Full strength up to 0.1 before the reach, none from 0.1 beyond it. With
                        // a reach of 0.3, a distance of 0.25 gives 0.75, smoothed on the next line
                        // to about 0.84 and stored as 215.
                        double v = std::clamp((reach - d) / 0.2 + 0.5, 0.0, 1.0);
                        v = v * v * (3 - 2 * v);
                        // Only the row is moved by the height; the noise and the distance were
                        // taken at the unmoved place. For y 5.125 and a shift of 0.4 the pixel
                        // goes to row 18 instead of 20.
                        int py = int(std::floor((fy - shift) * P)), px = x * P + sx;
                        // Shifted pixels can leave the picture at the top or, for negative
                        // heights, at the bottom; they are dropped.
                        if (py < 0 || py >= out.height) continue;
                        uint32_t& c = out.pixels[size_t(py) * size_t(out.width) + size_t(px)];
                        // Cells of different heights can land on the same pixel. Keeping the
                        // stronger value makes the result independent of the order in which the
                        // cells are visited.
                        uint32_t red = std::max((c >> 16) & 255u, uint32_t(std::lround(v * 255)));
                        c = (c & 0xFF00FFFFu) | red << 16;
                    }
            }
        // With neither moss nor mud in the ground there is nothing to blend, so no picture is
        // asked for.
        if (!any) return std::nullopt;
        std::string id = levelId;
        // Only the first letter is lowered: a level "DarkWood" gets futur/blends/darkWood.png.
        if (!id.empty()) id[0] = char(std::tolower(uint8_t(id[0])));
        out.path = "futur/blends/" + id + ".png";
        return out;
    }

    // Needs every map measured first. It moves the collected lists out of the reader, so it can be
    // called only once.
    Json finish() {
        if (layers.empty()) head.fail("a variant without layers");
        // Reached when all layers are object lists and there is no collision map: those have no
        // rows of cells to take a size from.
        if (width < 0) head.fail("a variant without a map");
        for (auto& p : placed) inBounds(p.line, p.x, p.y, p.w, p.h);
        Json layerRows = Json::array(), propsLayers = Json::array();
        // This also fills propsLayers, so the loop must run before the props are put together
        // below.
        for (auto& b : layers) layerRows.push(layerRow(b, propsLayers));
        // The members in the order of the level sheet's columns.
        Json out = Json::object();
        out.set("level", levelId);
        out.set("time", *row.find("time"));
        out.set("width", width);
        out.set("height", height);
        out.set("group", 0);
        out.set("flags", row.find("flags") ? *row.find("flags") : Json(0));
        out.set("backgroundColor", row.find("backgroundColor") ? *row.find("backgroundColor") : Json(0));
        out.set("layers", std::move(layerRows));
        out.set("backgrounds", std::move(backgrounds));
        out.set("collide", collideRow());
        out.set("tileProps", Json::array());
        out.set("triggers", std::move(triggers));
        out.set("actives", std::move(actives));
        out.set("npcs", std::move(npcs));
        out.set("monsters", std::move(monsters));
        Json props = Json::object();
        props.set("layers", std::move(propsLayers));
        props.set("tileSize", 16);
        out.set("props", std::move(props));
        return out;
    }
};

// Returns null when the level lacks that time. Times are unique within a level, so the first match
// is the only one; the pointer is into the level's own list.
const Json* findVariant(const Level& level, int time) {
    for (auto& v : level.variants)
        if (v.find("time")->asInt() == time) return &v;
    return nullptr;
}

// Reads the rows as trigger() wrote them: number 0 is Anchor and its first argument the name.
bool hasAnchor(const Json& variant, const std::string& name) {
    for (auto& t : variant.find("triggers")->items()) {
        auto& a = t.find("action")->items();
        if (a[0].asInt() == 0 && a.size() > 1 && a[1].asString() == name) return true;
    }
    return false;
}

}  // namespace
}  // namespace levels_impl

const std::vector<std::string>& periodNames() {
    static const std::vector<std::string> names{"past", "present", "futur", "antik"};
    return names;
}

// One pass over the lines with two pieces of state: whether a block is open, and whether a variant
// has begun. Lines before the first variant describe the level, later ones the newest variant.
// Maps are measured when their variant ends, and the rows are built after the whole file is read.
Level readLevel(const std::filesystem::path& file, const LevelSources& sources) {
    using namespace levels_impl;
    Level level;
    level.source = file.string();
    level.entry = Json::object();
    std::vector<std::unique_ptr<VariantReader>> variants;
    enum class Block { None, Legend, CollideLegend, Layer, Collide } block = Block::None;
    SourceLine blockHead;  // the line that opened the current block
    // Measures the newest variant's maps. It runs at each new `variant` line, where it does
    // nothing for the first, and once more after the loop for the last one.
    auto finishVariant = [&] {
        if (variants.empty()) return;
        auto& v = *variants.back();
        // The rows of an object layer are lists, not cells, so they have no width to compare.
        for (auto& b : v.layers)
            if (!b.isObjects()) v.measure(b);
        for (auto& b : v.collide) v.measure(b);
    };
    std::vector<SourceLine> lines = readSource(file);
    for (auto& line : lines) {
        std::string t = trim(line.text);
        auto ws = words(t);
        // Inside a block a line is data whatever its first word, so a map row may look like a
        // keyword. The one exception is `end`, which closes the block.
        if (block != Block::None) {
            if (t == "end") {
                block = Block::None;
                continue;
            }
            auto& v = *variants.back();
            if (block == Block::Layer) v.layers.back().rows.push_back(line);
            else if (block == Block::Collide) v.collide.back().rows.push_back(line);
            else {
                if (ws.size() != 2 || ws[0].size() != 1) line.fail("a legend line is one character and a name");
                auto& map = block == Block::Legend ? v.legend : v.collideLegend;
                // Checked here so that the error names the legend's line; collideRow then relies
                // on it.
                if (block == Block::CollideLegend &&
                    std::find(sources.collideKinds.begin(), sources.collideKinds.end(), ws[1]) == sources.collideKinds.end())
                    line.fail("'" + ws[1] + "' is not a collision kind");
                if (!map.emplace(ws[0][0], ws[1]).second) line.fail("'" + ws[0] + "' is in the legend twice");
            }
            continue;
        }
        const std::string& what = ws[0];
        std::string rest = trim(t.substr(what.size()));
        if (variants.empty()) {
            if (what == "level") level.id = rest;
            else if (what == "kind") level.entry.set("kind", cellValue(line, KIND_TYPE, rest));
            else if (what == "music" || what == "names" || what == "groupWith") level.entry.set(what, rest);
            else if (what != "variant") line.fail("unknown line '" + what + "' in a level's row");
            // The `variant` line itself goes on to the code below, which opens the first variant.
            if (what != "variant") continue;
        }
        if (what == "variant") {
            finishVariant();
            // The reader takes the id by reference and the level's lines are no longer recognised
            // once a variant is open, so both must be known by now.
            if (level.id.empty() || !level.entry.find("kind")) line.fail("'level ID' and 'kind KIND' come before the variants");
            if (ws.size() != 2) line.fail("expected: variant TIME");
            int time = toInt(line, ws[1]);
            if (time < 0 || time > 3) line.fail("a time period is 0 to 3");
            // Doors look up the target's variant by its time, which is why each time may occur
            // only once in a level.
            for (auto& v : variants)
                if (v->row.find("time")->asInt() == time) line.fail("a second variant for time " + ws[1]);
            variants.push_back(std::make_unique<VariantReader>(sources, level.id, line));
            variants.back()->row.set("time", time);
            continue;
        }
        auto& v = *variants.back();
        if (what == "flags") v.row.set("flags", cellValue(line, FLAGS_TYPE, rest));
        else if (what == "background") v.row.set("backgroundColor", toColour(line, rest));
        else if (what == "tileset") {
            // Called for its check alone; the result is not kept.
            v.tilesetOf(line, rest);  // fails at this line when there is no such tile set
            v.tileset = rest;
        } else if (what == "legend") {
            block = Block::Legend;
        } else if (what == "collide-legend") {
            block = Block::CollideLegend;
        } else if (what == "layer") {
            v.layers.push_back({line, Options::of(line, ws, 1), {}});
            block = Block::Layer;
        } else if (what == "collide") {
            v.collide.push_back({line, Options::of(line, ws, 1), {}});
            block = Block::Collide;
        } else if (what == "trigger") {
            v.trigger(line, ws);
        } else if (what == "backdrop") {
            v.backdrop(line, ws);
        } else if (what == "monster" || what == "npc" || what == "active") {
            v.entity(line, ws);
        } else {
            line.fail("unknown line '" + what + "'");
        }
        // Lines inside a block never get here, so this keeps the opening line, to be named if the
        // `end` is missing.
        if (block != Block::None) blockHead = line;
    }
    if (block != Block::None) blockHead.fail("'" + words(blockHead.text)[0] + "' without its 'end'");
    // A `variant` line without an id has already failed above, so this catches files that have
    // neither, and names the id first.
    if (level.id.empty()) throw std::runtime_error(file.string() + ":1: no 'level ID' line");
    if (variants.empty()) throw std::runtime_error(file.string() + ":1: a level without variants");
    finishVariant();
    // The entry is built anew so that its members follow the sheet's columns, whatever order the
    // source had. The level's id stands in for missing names, while music and groupWith stay
    // absent.
    Json entry = Json::object();
    entry.set("id", level.id);
    entry.set("names", level.entry.find("names") ? *level.entry.find("names") : Json(level.id));
    entry.set("kind", *level.entry.find("kind"));
    if (auto m = level.entry.find("music")) entry.set("music", *m);
    if (auto g = level.entry.find("groupWith")) entry.set("groupWith", *g);
    level.entry = std::move(entry);
    for (auto& v : variants) {
        for (auto& b : v->pictures) level.backdrops.push_back(b);
        // Pushed once per variant, as the finished row is below, so that triggerLines[i] belongs
        // to variants[i].
        level.triggerLines.push_back(v->triggerLines);
        if (auto b = v->blend()) level.blends.push_back(std::move(*b));
        level.variants.push_back(v->finish());
    }
    return level;
}

// Runs on the complete list of levels, since a door may lead to a level read later. A door keeps
// the time: from a variant of time 2 the target must have a variant of time 2 as well.
void checkDoors(const std::vector<Level>& levels) {
    using namespace levels_impl;
    for (auto& level : levels)
        for (size_t i = 0; i < level.variants.size(); i++) {
            const Json& v = level.variants[i];
            int time = int(v.find("time")->asInt());
            auto& triggers = v.find("triggers")->items();
            for (size_t k = 0; k < triggers.size(); k++) {
                auto& a = triggers[k].find("action")->items();
                const SourceLine& line = level.triggerLines[i][k];
                if (a[0].asInt() != 1 && a[0].asInt() != 13) continue;  // Goto, Goto2
                const std::string& target = a[1].asString();
                auto to = std::find_if(levels.begin(), levels.end(), [&](const Level& l) { return l.id == target; });
                if (to == levels.end()) line.fail("a door to the level '" + target + "', which does not exist");
                const Json* tv = findVariant(*to, time);
                if (!tv) line.fail("a door to " + target + ", which has no variant for time " + std::to_string(time));
                // Goto2 is checked for its level and variant only; the anchor test below is for
                // Goto.
                if (a[0].asInt() != 1) continue;
                // A null anchor, written as a dash in the source, is looked up as the empty name.
                std::string anchor = a.size() > 2 && !a[2].isNull() ? a[2].asString() : "";
                if (!hasAnchor(*tv, anchor))
                    line.fail("a door to the anchor '" + anchor + "' of " + target + ", which has none of that name");
            }
        }
}

std::vector<Json> levelSheets(const std::vector<Level>& levels, const std::map<std::string, Tileset>& tilesets) {
    using namespace levels_impl;
    Json entries = makeSheet("levelEntry", {makeColumn("id", "0"), makeColumn("names", "1"), makeColumn("kind", KIND_TYPE),
                                            makeColumn("music", "1", true), makeColumn("groupWith", "1", true)});
    // The columns stand in the order in which finish() sets a row's members, so a new column has
    // to be added in both places.
    Json data = makeSheet("levelData", {makeColumn("level", "6:levelEntry"), makeColumn("time", "3"), makeColumn("width", "3"),
                                        makeColumn("height", "3"), makeColumn("group", "3"), makeColumn("flags", FLAGS_TYPE),
                                        makeColumn("backgroundColor", "11"), makeColumn("layers", "8"),
                                        makeColumn("backgrounds", "8"), makeColumn("collide", "12:collide"),
                                        makeColumn("tileProps", "16"), makeColumn("triggers", "8"), makeColumn("actives", "8"),
                                        makeColumn("npcs", "8"), makeColumn("monsters", "8"), makeColumn("props", "17")});
    for (auto& l : levels) {
        entries.find("lines")->push(l.entry);
        for (auto& v : l.variants) data.find("lines")->push(v);
    }
    Json sets = Json::object();
    // The map is sorted by path, so the tile sets come out in the same order on each run.
    for (auto& [path, ts] : tilesets) sets.set(path, ts.props);
    Json level = Json::object();
    level.set("tileSets", std::move(sets));
    data.find("props")->set("level", std::move(level));
    return {std::move(entries), std::move(data)};
}

// Declares the types that the triggers' values refer to. Taking the cases from ACTIONS and
// DIRECTIONS keeps their numbers equal to those trigger() writes.
Json levelCustomTypes() {
    using namespace levels_impl;
    auto typeOf = [](char a) -> std::string {
        switch (a) {
            case 'l': return "6:levelEntry";
            case 'd': return "9:Direction";
            case 'f': return "4";
            case 'b': return "2";
            case 'i': return "3";
            case 'w': return "9:WakeAction";
            // Covers 's', the plain text argument, and any letter without a case of its own.
            default: return "1";
        }
    };
    auto type = [](const std::string& name, std::vector<Json> cases) {
        Json t = Json::object();
        t.set("name", name);
        Json cs = Json::array();
        for (auto& c : cases) cs.push(std::move(c));
        t.set("cases", std::move(cs));
        return t;
    };
    auto makeCase = [](const std::string& name, std::vector<Json> args) {
        Json c = Json::object();
        c.set("name", name);
        Json as = Json::array();
        for (auto& a : args) as.push(std::move(a));
        c.set("args", std::move(as));
        return c;
    };
    std::vector<Json> actionCases;
    for (auto& a : ACTIONS) {
        std::vector<Json> args;
        int n = 0;
        // Arguments are named by position, and a '?' makes the column optional: Patrol's "df?f?"
        // gives v0 as a required direction, then v1 and v2 as optional numbers.
        for (const char* p = a.args; *p; p++) {
            bool opt = p[1] == '?';
            args.push_back(makeColumn("v" + std::to_string(n++), typeOf(*p), opt));
            if (opt) p++;
        }
        actionCases.push_back(makeCase(a.name, std::move(args)));
    }
    std::vector<Json> directionCases;
    for (auto* d : DIRECTIONS) directionCases.push_back(makeCase(d, {}));
    Json types = Json::array();
    types.push(type("Action", std::move(actionCases)));
    types.push(type("Direction", std::move(directionCases)));
    // These cases are spelled out here only: trigger() passes a wake movement on as the JSON it
    // was given, without comparing it with them.
    types.push(type("WakeAction", {makeCase("Move", {makeColumn("x", "4"), makeColumn("y", "4")}),
                                   makeCase("Fly", {makeColumn("x", "4"), makeColumn("y", "4")})}));
    return types;
}

}  // namespace samplegen::data
