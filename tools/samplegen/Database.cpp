// The sample game's database and level content, made from the readable sources.
#include "Database.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

#include "DataJson.h"
#include "DataSheets.h"
#include "DataSource.h"
#include "Levels.h"
#include "Rasteriser.h"
#include "ScriptNames.h"
#include "Tiles.h"
#include "hscript/Parser.h"
#include "rt/Error.h"

namespace samplegen {

namespace data::database_impl {
namespace {

namespace fs = std::filesystem;

// The collision kinds the levels know, in the order of the collision sheet: a collision layer's
// byte is an index into it, so "No" comes first and an empty layer means no collision.
const std::vector<std::string> COLLIDE_KINDS = {
    "No",       "Full",       "Bottom",     "Top",        "Left",        "Right",     "BottomLeft", "BottomRight",
    "TopLeft",  "TopRight",   "CornerBL",   "CornerBR",   "CornerTL",    "CornerTR",  "HalfBottom", "HalfTop",
    "HalfLeft", "HalfRight",  "Horizontal", "Vertical",   "Small",       "SmallBL",   "SmallBR",    "SmallTL",
    "SmallTR",  "HeroOnly",   "MobOnly",    "NonActiveOnly", "Over",     "Under",     "Pike",       "CanDown",
    "Ladder",   "VLadder",    "Kill",       "Disable",    "Grid",        "Lift",      "Shade",      "UnderWater",
    "Bridge",   "Custom",
};

// The sheets the game indexes, in the order the game reads them; the tables give all but the
// collision sheet and the two level sheets.
const char* const TABLE_SHEETS[] = {"stats", "monster", "npc", "active", "item", "enigma", "card", "deck"};

const char* const ICONS = "extra/icons.png";

Json collideSheet() {
    Json sheet = makeSheet("collide", {makeColumn("id", "0"), makeColumn("icon", "14")});
    for (size_t i = 0; i < COLLIDE_KINDS.size(); i++) {
        Json icon = Json::object();
        icon.set("file", ICONS);
        icon.set("size", 16);
        icon.set("x", int(i % 8));
        icon.set("y", int(i / 8));
        Json row = Json::object();
        row.set("id", COLLIDE_KINDS[i]);
        row.set("icon", std::move(icon));
        sheet.find("lines")->push(std::move(row));
    }
    return sheet;
}

void writeFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) throw std::runtime_error(file.string() + ":0: can't write");
}

Json document(std::vector<Json> sheets, Json customTypes) {
    Json doc = Json::object();
    Json list = Json::array();
    for (auto& s : sheets) list.push(std::move(s));
    doc.set("sheets", std::move(list));
    doc.set("customTypes", std::move(customTypes));
    doc.set("compress", false);
    return doc;
}

// Every text of a level variant: the names its triggers and objects may bind in a script.
void textsOf(const Json& j, std::set<std::string>& out) {
    if (j.kind() == Json::Kind::String) out.insert(j.asString());
    for (auto& i : j.items()) textsOf(i, out);
    for (auto& [k, v] : j.members()) textsOf(v, out);
}

// Every script parses as the game parses it and names only what it declares, what the script
// API binds and what a level gives it; the copy goes to its pack path unchanged.
void copyScripts(const fs::path& dir, const fs::path& outDir, const std::vector<Level>& levels) {
    if (!fs::is_directory(dir)) return;
    std::set<std::string> levelNames;
    for (auto& l : levels)
        for (auto& v : l.variants) textsOf(v, levelNames);
    std::vector<fs::path> periods;
    for (auto& e : fs::directory_iterator(dir))
        if (e.is_directory()) periods.push_back(e.path());
    std::sort(periods.begin(), periods.end());
    for (auto& p : periods) {
        std::string period = p.filename().string();
        auto& names = periodNames();
        bool cutscenes = period == "rtc";  // "extra/rtc/<name>.js"
        if (!cutscenes && std::find(names.begin(), names.end(), period) == names.end())
            throw std::runtime_error(p.string() + ":0: scripts go in a folder named after a time period (past, present, futur, antik) or in \"rtc\" (cutscenes)");
        for (auto& file : filesOf(p, ".js")) {
            std::string text = readBytes(file);
            checkScriptNames(file.string(), text, levelNames);
            writeFile(cutscenes ? outDir / "extra/rtc" / file.filename() : outDir / "extra/script" / period / file.filename(), text);
        }
    }
}

}  // namespace
}  // namespace data::database_impl

void makeDatabase(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir) {
    using namespace data;
    using namespace data::database_impl;
    fs::path content = samplesDir / "content";
    if (!fs::is_directory(content)) throw std::runtime_error(content.string() + ":0: no such folder");

    // Tables: every sheet of the game's database but the collision and level sheets, and the
    // sound-effect table, which is a document of its own.
    std::map<std::string, SheetSource> tables;
    SheetSource sfxConfig;
    for (auto& file : filesOf(content / "data", ".sheet"))
        for (auto& source : readSheets(file)) {
            std::string name = source.sheet.find("name")->asString();
            if (name == "sfxConfig") {
                sfxConfig = std::move(source);
                continue;
            }
            auto [it, added] = tables.emplace(name, std::move(source));
            if (added) continue;
            // A sheet written again in another file, with the same columns, adds its rows (the
            // 3D objects' rows beside the others, say).
            auto& first = it->second;
            if (writeJson(*first.sheet.find("columns")) != writeJson(*source.sheet.find("columns")))
                throw std::runtime_error(file.string() + ":0: a second sheet named " + name + " with other columns");
            for (auto& row : source.sheet.find("lines")->items()) first.sheet.find("lines")->push(row);
            for (auto& line : source.rows) first.rows.push_back(line);
        }
    for (const char* name : TABLE_SHEETS)
        if (!tables.count(name)) throw std::runtime_error((content / "data").string() + ":0: no sheet named " + name);
    if (sfxConfig.sheet.isNull()) throw std::runtime_error((content / "data").string() + ":0: no sheet named sfxConfig");
    std::vector<const SheetSource*> all;
    for (auto& [name, source] : tables) all.push_back(&source);
    checkReferences(all);

    std::map<std::string, Tileset> tilesets;
    for (auto& file : filesOf(content / "tiles", ".tiles")) {
        Tileset ts = readTileset(file);
        std::string image = ts.image;
        if (!tilesets.emplace(image, std::move(ts)).second)
            throw std::runtime_error(file.string() + ":0: a second tile set with the image " + image);
    }

    LevelSources sources{&tilesets, &tables["monster"].sheet, &tables["npc"].sheet, &tables["active"].sheet,
                         COLLIDE_KINDS};
    std::vector<Level> levels;
    for (auto& file : filesOf(content / "levels", ".level")) {
        Level l = readLevel(file, sources);
        // A second file of a level adds its variants for other time periods (the futur period's
        // 3D variant beside the others, say) under the first file's row, of the same kind.
        auto same = std::find_if(levels.begin(), levels.end(), [&](const Level& o) { return o.id == l.id; });
        if (same == levels.end()) {
            levels.push_back(std::move(l));
            continue;
        }
        if (writeJson(*same->entry.find("kind")) != writeJson(*l.entry.find("kind")))
            throw std::runtime_error(file.string() + ":1: the level " + l.id + " again, of another kind than in " + same->source);
        for (size_t i = 0; i < l.variants.size(); i++) {
            int64_t time = l.variants[i].find("time")->asInt();
            for (auto& v : same->variants)
                if (v.find("time")->asInt() == time)
                    throw std::runtime_error(file.string() + ":1: a second variant of " + l.id + " for time " + std::to_string(time));
            same->variants.push_back(std::move(l.variants[i]));
            same->triggerLines.push_back(std::move(l.triggerLines[i]));
        }
        for (auto& b : l.backdrops) same->backdrops.push_back(b);
        for (auto& b : l.blends) same->blends.push_back(std::move(b));
    }
    checkDoors(levels);

    std::vector<Json> sheets{collideSheet()};
    for (const char* name : TABLE_SHEETS) {
        sheets.push_back(std::move(tables[name].sheet));
        tables.erase(name);
    }
    for (auto& s : levelSheets(levels, tilesets)) sheets.push_back(std::move(s));
    for (auto& [name, source] : tables) sheets.push_back(std::move(source.sheet));  // further sheets, after the game's own

    writeFile(outDir / "data.cdb", writeJson(document(std::move(sheets), levelCustomTypes())));
    std::vector<Json> sfxSheets;
    sfxSheets.push_back(std::move(sfxConfig.sheet));
    writeFile(outDir / "sfxConfig.cdb", writeJson(document(std::move(sfxSheets), Json::array())));
    for (auto& [path, ts] : tilesets) {
        writePicture(outDir / path, ts.columns * ts.tileSize, ts.rows * ts.tileSize, ts.pixels);
        if (!ts.flatImage.empty()) writePicture(outDir / ts.flatImage, ts.columns * ts.tileSize, ts.rows * ts.tileSize, ts.flatPixels);
        for (auto& soil : ts.soils) writePicture(outDir / soil.path, ts.soilSize, ts.soilSize, soil.pixels);
    }
    std::map<std::string, const Level::Backdrop*> backdrops;
    for (auto& l : levels)
        for (auto& b : l.backdrops) {
            auto [it, added] = backdrops.emplace(b.image, &b);
            if (!added && (it->second->width != b.width || it->second->height != b.height || it->second->colour != b.colour ||
                           it->second->svg != b.svg))
                throw std::runtime_error(l.source + ":0: the backdrop " + b.image + " is painted twice, differently");
            if (!added) continue;
            if (tilesets.count(b.image)) throw std::runtime_error(l.source + ":0: the backdrop " + b.image + " is a tile set's image");
            if (!b.svg.empty()) {
                Picture p = renderSvgFile(content / "pictures" / b.svg, b.width, b.height, true);
                writePicture(outDir / b.image, b.width, b.height, p.pixels);
                continue;
            }
            std::vector<uint32_t> px(size_t(b.width) * size_t(b.height));
            int dark = ((b.colour >> 1) & 0x7F7F7F);
            for (int y = 0; y < b.height; y++)
                for (int x = 0; x < b.width; x++)
                    px[size_t(y) * size_t(b.width) + size_t(x)] = 0xFF000000u | uint32_t(((x / 8 + y / 8) % 2) ? dark : b.colour);
            writePicture(outDir / b.image, b.width, b.height, px);
        }
    std::set<std::string> blends;
    for (auto& l : levels)
        for (auto& b : l.blends) {
            if (!blends.insert(b.path).second) throw std::runtime_error(l.source + ":0: two 3D variants of " + l.id + " paint " + b.path);
            writePicture(outDir / b.path, b.width, b.height, b.pixels);
        }
    int w = 0, h = 0;
    auto icons = paintCollideIcons(sources.collideKinds, w, h);
    writePicture(outDir / ICONS, w, h, icons);
    copyScripts(content / "scripts", outDir, levels);
}

}  // namespace samplegen
