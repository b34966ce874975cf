// qornval-level: a level built from the packs of the working directory ("res.pak", ...; without
// them, the game's resource folder), as the game builds it, printed for a maintainer.
//   qornval-level NAME [--period P]
// prints the ground layer's auto-tiled cells, "x y tile" a line in build order, then the collision
// grid after the build, a row a line, each cell's kind by name. P is a period's number (0 past,
// 1 present, 2 futur, 3 antik) or name; by default the first period the level has. A level that
// is missing or fails to build prints one line and status 1; a wrong command line status 2.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "WorkingPacks.h"
#include "app/StartupOrder.h"
#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "ent/Entity.h"
#include "game/Data.h"
#include "game/Game.h"
#include "h3d/Engine.h"
#include "h3d/impl/GlDriver.h"
#include "map/CollideKind.h"
#include "map/ZLevel2d.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/Stack.h"
#include "rt/Startup.h"
#include "rt/Trace.h"
#include "rt/StaticInit.h"
#include "sdl/GL.h"

namespace level_tool {
namespace {

const char* const kUsage = "usage: qornval-level NAME [--period P]\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

[[noreturn]] void fail(const std::string& text) { rt::throwError(rt::Value(rt::String(text))); }

// The level's row and its variant in the period asked (the first it has by default).
std::pair<rt::Value, rt::Value> find(const std::string& name, const std::optional<std::string>& periodText) {
    rt::Value entry = Data::levelEntry->resolve(rt::Value(rt::String(name)), true);
    if (entry.isNull()) fail("no level " + name);
    std::optional<int32_t> period;
    if (periodText) {
        for (int32_t t = 0; t < 4; t++)
            if (*periodText == std::to_string(t) || *periodText == Game::timeName(t).utf8()) period = t;
        if (!period) fail("unknown period " + *periodText + " (0 past, 1 present, 2 futur, 3 antik)");
    }
    rt::String id = cdb::member(entry, "id").asString();
    std::string have;
    for (auto& row : Data::levelData->all->items) {
        if (cdb::member(row, "level").asString() != id) continue;
        int32_t t = cdb::member(row, "time").toInt();
        if (!period || *period == t) return {entry, row};
        have += (have.empty() ? "" : ", ") + Game::timeName(t).utf8();
    }
    fail("level " + name + " has no variant in the " + Game::timeName(period).utf8() + " period" +
         (have.empty() ? "" : "; it has: " + have));
}

int print(const std::string& name, const std::optional<std::string>& periodText) {
    // Tiles are cut from textures: the level is built on a hidden GL context.
    sdl::GL::makeOffscreenContext();
    auto engine = rt::create<h3d::Engine>(rt::Ref<h3d::impl::Driver>(rt::create<h3d::impl::GlDriver>()), 64, 64);
    engine->init();
    engine->begin();
    tools::mountWorkingPacks();
    auto [entry, variant] = find(name, periodText);
    int32_t kind = cdb::member(entry, "kind").toInt();
    int32_t dataTime = cdb::member(variant, "time").toInt();
    rt::String cls = Game::levelClassName(kind, cdb::member(entry, "id").asString(), dataTime, Game::eraOf(dataTime));
    if (cls != rt::String("map.ZLevel2d"))
        fail("level " + name + " in the " + Game::timeName(dataTime).utf8() + " period is drawn by " +
             (cls.isNull() ? std::string("no level class") : cls.utf8()) + "; only tile levels (map.ZLevel2d) are built here");
    // The level alone: its objects stand as plain entities, without a game to play them.
    map::ZLevel2d::factories.monsterSlot = map::ZLevel2d::factories.mob = map::ZLevel2d::factories.npc =
        map::ZLevel2d::factories.active = [](const rt::Value&, double x, double y) {
            return rt::create<ent::Entity>(ent::EntityKind::plain(ent::EntityKind::ENull), x, y);
        };
    auto level = rt::create<map::ZLevel2d>(entry, variant);
    level->init();
    std::string out = "ground " + std::to_string(level->groundCells.size() / 3) + " cells\n";
    for (size_t i = 0; i + 2 < level->groundCells.size(); i += 3)
        out += std::to_string(level->groundCells[i]) + " " + std::to_string(level->groundCells[i + 1]) + " " +
               std::to_string(level->groundCells[i + 2]) + "\n";
    out += "collision " + std::to_string(level->width) + "x" + std::to_string(level->height) + "\n";
    for (int32_t y = 0; y < level->height; y++) {
        for (int32_t x = 0; x < level->width; x++) {
            const rt::String& k = map::collideKindName(level->collideTag->at(int64_t(x) + int64_t(y) * level->width));
            out += (x ? " " : "") + (k.isNull() ? std::string("Null") : k.utf8());
        }
        out += "\n";
    }
    std::fputs(out.c_str(), stdout);
    level->dispose();
    engine->dispose();
    return 0;
}

}  // namespace
}  // namespace level_tool

int main(int argc, char** argv) {
    using namespace level_tool;
    return rt::guardMain("qornval-level", [&]() -> int {
        std::string name;
        std::optional<std::string> period;
        for (int i = 1; i < argc; i++) {
            std::string a = argv[i];
            if (a == "--help" || a == "-h") {
                std::fputs(kUsage, stdout);
                std::fputs("Builds a level from the packs of the working directory (or, when it has none, the game's\n"
                           "resource folder) and prints its ground layer's auto-tiled cells (\"x y tile\" a line, in\n"
                           "build order), then its collision grid after the build (a row a line, kinds by name).\n"
                           "  --period P   0 past, 1 present, 2 futur, 3 antik, or the name (default: the level's first)\n",
                           stdout);
                return 0;
            }
            if (a == "--period") {
                if (++i >= argc) return usage();
                period = argv[i];
            } else if (a.rfind("--", 0) == 0 || !name.empty()) {
                return usage();
            } else {
                name = a;
            }
        }
        if (name.empty()) return usage();
        return rt::runWithStack(rt::kGameStackSize, [&]() -> int {
            rt::Registry::registerAll();
            rt::StaticInit::runAll(app::startupOrder());
            // The grids alone on the standard output: what the build traces goes to the error output.
            rt::setTraceHandler([](const rt::String& text, const rt::TracePos&) {
                std::fflush(stdout);
                std::fprintf(stderr, "qornval-level: %s\n", text.utf8().c_str());
            });
            try {
                return print(name, period);
            } catch (const rt::Error& e) {
                std::fflush(stdout);
                std::fprintf(stderr, "qornval-level: %s\n", e.message().utf8().c_str());
                return 1;
            }
        });
    });
}
