/*
 * Confirms that files named by the database sheets, the levels and the frame catalogue exist in
 * the pack, and throws at the first one that doesn't. The pack is a set of relative paths gathered
 * once from the sample resources and the output folder, so the generated files must be written
 * before the check runs. The sheet, level and catalogue checks each read their source line by line
 * and pass the paths they find or build to Checker::need, which reports the file and line.
 */
#include "ResourceCheck.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ent/EntityKind.h"
#include "game/FrameCatalogue.h"
#include "game/Sprite3d.h"

namespace samplegen {
namespace resource_check {
namespace {

namespace fs = std::filesystem;

// The pack's paths: both folders' files, relative, with "/".
std::set<std::string> packContent(const std::vector<fs::path>& dirs) {
    // A path present in both folders counts once. A folder that doesn't exist adds nothing, so its
    // files are then reported as missing.
    std::set<std::string> out;
    for (auto& d : dirs) {
        if (!fs::is_directory(d)) continue;
        for (auto& e : fs::recursive_directory_iterator(d))
            if (e.is_regular_file()) out.insert(fs::relative(e.path(), d).generic_string());
    }
    return out;
}

std::vector<fs::path> sourcesOf(const fs::path& dir, const char* ext) {
    std::vector<fs::path> out;
    if (!fs::is_directory(dir)) return out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ext) out.push_back(e.path());
    // Directory iteration has no set order; sorting makes the first reported error the same on
    // each run.
    std::sort(out.begin(), out.end());
    return out;
}

// A file that can't be opened gives no lines, which checkCatalogue relies on when the source is
// absent.
std::vector<std::string> linesOf(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Also strips the carriage return that getline leaves on lines ending in CR LF. A blank text gives
// an empty string.
std::string trimmed(std::string s) {
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

struct Checker {
    std::set<std::string> pack;
    void need(const std::string& path, const fs::path& file, size_t line, const std::string& what) const {
        if (pack.count(path)) return;
        throw std::runtime_error(file.string() + ":" + std::to_string(line + 1) + ": " + what + " \"" + path +
                                 "\" is not in the pack");
    }
};

// A resource path in a text: a file name with one of the pack's extensions.
const std::regex& pathPattern() {
    // The whole text must match and the extension is case-sensitive. Quotes and commas aren't in
    // the character set, so a cell holding a list fails as a whole and its quoted parts are tried
    // one by one.
    static const std::regex r(R"(^[A-Za-z0-9_./ -]+\.(png|jpg|wav|ogg|mp3|FBX|fnt)$)");
    return r;
}

// Database sheets: every cell, and every quoted text inside a cell, that is a resource path.
void checkSheet(const Checker& c, const fs::path& file) {
    auto lines = linesOf(file);
    static const std::regex quoted(R"re("([^"]*)")re");
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string& l = lines[i];
        // Only table rows start with a bar; a row containing "---" is taken for the rule under the
        // header.
        if (l.empty() || l[0] != '|' || l.find("---") != std::string::npos) continue;
        // In "| a.png | x |" the first cell runs from 1 to the bar at 8 and trims to "a.png".
        // After the closing bar start equals the length and the loop ends; a last cell without a
        // closing bar is still checked before the break.
        size_t start = 1;
        while (start < l.size()) {
            size_t bar = l.find('|', start);
            std::string cell = trimmed(l.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (std::regex_match(cell, pathPattern())) c.need(cell, file, i, "the row names the file");
            for (std::sregex_iterator m(cell.begin(), cell.end(), quoted), end; m != end; ++m) {
                std::string q = (*m)[1];
                if (std::regex_match(q, pathPattern())) c.need(q, file, i, "the row names the file");
            }
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
    }
}

// The placed objects of the tile set whose picture is `image`, each with whether it names its
// own model (else the build loads "NAME.FBX" from the tile set's folder).
std::map<std::string, bool> objectsOfTileSet(const fs::path& tilesDir, const std::string& image) {
    std::map<std::string, bool> out;
    for (auto& f : sourcesOf(tilesDir, ".tiles")) {
        auto lines = linesOf(f);
        // The image line must match exactly. Tile sets sharing one picture are merged, and for a
        // repeated object name the later line wins.
        if (std::find(lines.begin(), lines.end(), "image " + image) == lines.end()) continue;
        for (auto& l : lines) {
            if (l.rfind("object ", 0) != 0) continue;
            // For "object tree 2" the name starts at 7 and the next space is at 11, giving "tree".
            // With no second space the count is huge and substr stops at the line's end.
            std::string name = l.substr(7, l.find(' ', 7) - 7);
            out[name] = l.find("\"model\"") != std::string::npos;
        }
    }
    return out;
}

// A level: its music, and for a variant the game draws in 3D (time 2 of a top-down or brawler
// level) the pieces its build loads from the tile set's folder, the models of its placed objects,
// and those of its monsters and objects.
void checkLevel(const Checker& c, const fs::path& file) {
    // One pass that carries state forward: the level, kind and variant lines must precede the
    // tileset line that uses them, and the tileset line sets the folder and objects that later
    // object layers use.
    auto lines = linesOf(file);
    std::string id, kind, folder;
    std::map<std::string, bool> objects;
    int time = -1;
    bool inBlock = false, inObjects = false;
    for (size_t i = 0; i < lines.size(); i++) {
        std::string l = trimmed(lines[i]);
        if (l.empty() || l[0] == '#') continue;
        size_t sp = l.find(' ');
        std::string what = l.substr(0, sp), rest = sp == std::string::npos ? "" : trimmed(l.substr(sp + 1));
        // Inside a block no line is read as a keyword except "end", so rows may begin with any
        // other word.
        if (inBlock) {
            inBlock = what != "end";
            if (inBlock && inObjects) {
                std::istringstream row(l);
                std::string x, y, tile;
                row >> x >> y >> tile;
                // Tiles unknown to the tile set, and objects that name their own model, need no
                // file here.
                auto o = objects.find(tile);
                if (o != objects.end() && !o->second) c.need(folder + tile + ".FBX", file, i, "the placed object's model");
            }
            continue;
        }
        if (what == "legend" || what == "collide-legend" || what == "layer" || what == "collide") {
            inBlock = true;
            inObjects = what == "layer" && rest.find("mode=objects") != std::string::npos && time == 2 &&
                        (kind == "Zelda" || kind == "BeatThem");
            continue;
        }
        // Worked out from the lines before this one, so a variant line takes effect from the next
        // line on.
        bool drawn3d = time == 2 && (kind == "Zelda" || kind == "BeatThem");
        if (what == "level") id = rest;
        else if (what == "kind") kind = rest;
        else if (what == "music" && !rest.empty()) c.need(rest, file, i, "the level's music");
        else if (what == "variant") time = std::atoi(rest.c_str());
        else if (what == "tileset" && drawn3d) {
            // "maps/forest.png" gives the base "forest.png" and the folder "futur/maps/forest/".
            // Without a slash, npos + 1 wraps to 0 and the whole text is the base.
            std::string base = rest.substr(rest.rfind('/') + 1);
            folder = "futur/maps/" + base.substr(0, base.find('.')) + "/";
            objects = objectsOfTileSet(file.parent_path().parent_path() / "tiles", rest);
            std::vector<std::string> pieces;
            // These levels skip the cliff pieces but still have their placed objects, monsters and
            // actives checked.
            bool interior = id == "CapitalInterior" || id == "Library" || id == "WeaponHearth" || id == "WindvalleyInterior";
            if (!interior)
                for (const char* n : {"cliff", "cliffcorner", "cliffcurve", "cliffdiagonal"}) pieces.push_back(std::string(n) + "01");
            if (id == "Capital")
                for (const char* n : {"base", "basecorner", "basecurve", "wall", "wallcorner", "wallcurve", "crenel",
                                      "crenelcorner", "crenelcurve"})
                    pieces.push_back(std::string(n) + "01");
            if (id == "Glitch")  // the deep cliffs, in their low detail
                for (const char* n : {"cliff", "cliffcorner", "cliffcurve", "cliffdiagonal"}) pieces.push_back(std::string(n) + "01lod");
            for (auto& p : pieces) c.need(folder + p + ".FBX", file, i, "the 3D level's piece");
        } else if ((what == "monster" || what == "active") && drawn3d) {
            // Only the first word is the kind's name; the rest of the line is ignored. The level's
            // id goes into the context for the model lookup, and a null or empty path means there
            // is no file to check. The local kind hides the level's kind within this branch.
            std::string k = rest.substr(0, rest.find(' '));
            Sprite3d::ModelContext ctx;
            ctx.levelId = rt::String(id);
            auto kind = what == "monster" ? ent::EntityKind::mob(rt::String(k)) : ent::EntityKind::active(rt::String(k));
            rt::String model = Sprite3d::modelPathOf(kind, ctx);
            if (!model.isNull() && model.length() > 0)
                c.need(Sprite3d::modelFile(model, 0).utf8(), file, i, "the model of " + k);
        }
    }
}

// The frame catalogue's entries: each one's sheet, reported at the first line of the catalogue's
// source that names it (or by the entry when the source is not at hand).
void checkCatalogue(const Checker& c, const fs::path& source) {
    auto lines = linesOf(source);
    for (const auto& e : FrameCatalogue::entries()) {
        if (!e.sheet || c.pack.count(e.sheet)) continue;
        std::string quoted = "\"" + std::string(e.sheet) + "\"";
        // The sheet is already known to be missing, so need throws at the first line that quotes
        // it. The throw below is reached only when no line does.
        for (size_t i = 0; i < lines.size(); i++)
            if (lines[i].find(quoted) != std::string::npos) c.need(e.sheet, source, i, "the frame catalogue's sheet");
        throw std::runtime_error(source.filename().string() + ": the frame catalogue's sheet " + quoted + " of " +
                                 (e.name ? e.name : "every other kind") + " in style " + std::to_string(e.style) +
                                 " is not in the pack");
    }
}

}  // namespace
}  // namespace resource_check

void checkResources(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir) {
    using namespace resource_check;
    Checker c;
    // The set is complete before the first check, and the checks only read it.
    c.pack = packContent({samplesDir / "res", outDir});
    fs::path content = samplesDir / "content";
    for (auto& f : sourcesOf(content / "data", ".sheet")) checkSheet(c, f);
    for (auto& f : sourcesOf(content / "levels", ".level")) checkLevel(c, f);
    checkCatalogue(c, samplesDir.parent_path() / "src" / "game" / "FrameEntries.cpp");
}

}  // namespace samplegen
