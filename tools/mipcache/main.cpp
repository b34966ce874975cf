// qornval-mipcache: the mip cache files of the futur levels' texture atlases.
//   qornval-mipcache [--level ID] OUT DIR...
// Mounts the resource folders (the first holding a path wins), loads "data.cdb", builds every
// level variant of the futur period drawn as a 3D level, with an offscreen GL context, and writes
// the levels below 0 of each of its atlases to OUT/mmaps/<digest>.mmap, where the game looks for
// them. A file already holding the same bytes is left alone; a missing, short or stale one is
// written again; other .mmap files in OUT/mmaps/ are removed. --level builds that level only and
// removes nothing. Prints one line per level and the
// totals; a failure prints one line and exits with status 1, a wrong command line with 2; --help prints
// the usage.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/StartupOrder.h"
#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "ent/Entity.h"
#include "game/BigTexture.h"
#include "game/Data.h"
#include "game/Game.h"
#include "h3d/Engine.h"
#include "h3d/impl/GlDriver.h"
#include "hxd/CommandLine.h"
#include "hxd/Res.h"
#include "hxd/System.h"
#include "hxd/fs/LocalFileSystem.h"
#include "hxd/fs/MultiFileSystem.h"
#include "hxd/res/Loader.h"
#include "map/ZLevel3d.h"
#include "rt/Error.h"
#include "rt/Startup.h"
#include "sdl/GL.h"
#include "sdl/Sdl.h"

namespace mipcache_tool {
namespace {

namespace fs = std::filesystem;

std::string outDir;
std::string onlyLevel;
std::vector<std::string> folders;

struct Totals {
    int levels = 0, atlases = 0, written = 0, removed = 0;
};

// A file's bytes, read whole (byte by byte, tens of megabytes cost seconds in a checked build).
std::vector<uint8_t> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> bytes;
    if (!in) return bytes;
    bytes.resize(size_t(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

void mount() {
    std::vector<rt::Ref<hxd::fs::FileSystem>> members;
    for (auto& d : folders) {
        if (!fs::is_directory(d)) rt::throwError(rt::Value(rt::String((d + ": not a folder").c_str())));
        auto lfs = rt::create<hxd::fs::LocalFileSystem>(rt::String(d.c_str()));
        // Served as the packs hold them: no conversion of model files.
        lfs->converts.clear();
        members.push_back(lfs);
    }
    // The caches of an earlier run last: an unchanged atlas reads its mips while the level builds
    // instead of computing them twice (they are computed once below, to compare).
    if (fs::is_directory(fs::path(outDir) / "mmaps")) {
        auto caches = rt::create<hxd::fs::LocalFileSystem>(rt::String(outDir.c_str()));
        caches->converts.clear();
        members.push_back(caches);
    }
    auto multi = rt::create<hxd::fs::MultiFileSystem>(members);
    hxd::Res::set_loader(rt::create<hxd::res::Loader>(rt::Ref<hxd::fs::FileSystem>(multi)));
    auto bytes = multi->get(rt::String("data.cdb"))->getBytes();
    Data::loadUtf8(std::string_view(reinterpret_cast<const char*>(bytes->data.data()), bytes->data.size()), rt::String("data.cdb"));
}

// Writes the cache file of one atlas unless it holds those bytes already; true when written.
bool writeCache(BigTexture& t, std::set<std::string>& kept) {
    std::string name = t.cacheName().utf8();
    fs::path p = fs::path(outDir) / name;
    // Levels sharing a tileset share their atlases: each is computed once a run.
    if (!kept.insert(p.filename().string()).second) return false;
    std::vector<uint8_t> want = t.computeCacheFile();
    if (fs::exists(p) && fs::file_size(p) == want.size() && readFile(p) == want) return false;
    fs::create_directories(p.parent_path());
    fs::path tmp = p;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(want.data()), std::streamsize(want.size()));
        if (!out) rt::throwError(rt::Value(rt::String((tmp.string() + ": cannot write").c_str())));
    }
    fs::rename(tmp, p);
    return true;
}

Totals run() {
    Totals totals;
    std::set<std::string> kept;
    // Entities of the levels are plain markers: only the ground and its textures matter here.
    map::ZLevel2d::factories.monsterSlot = map::ZLevel2d::factories.mob = map::ZLevel2d::factories.npc =
        map::ZLevel2d::factories.active = [](const rt::Value&, double x, double y) {
            return rt::create<ent::Entity>(ent::EntityKind::plain(ent::EntityKind::ENull), x, y);
        };
    for (auto& row : Data::levelData->all->items) {
        if (cdb::member(row, "time").toInt() != 2) continue;
        rt::String id = cdb::member(row, "level").asString();
        rt::Value entry = Data::levelEntry->resolve(rt::Value(id), true);
        if (entry.isNull() || (!onlyLevel.empty() && id.utf8() != onlyLevel)) continue;
        int kind = cdb::member(entry, "kind").toInt();
        if (Game::levelClassName(kind, id, 2, Game::eraOf(2)) != rt::String("map.ZLevel3d")) continue;
        auto started = std::chrono::steady_clock::now();
        auto level = rt::create<map::ZLevel3d>(entry, row);
        level->init();
        auto built = std::chrono::steady_clock::now();
        int atlases = 0, written = 0;
        for (auto& t : level->textures) {
            if (!t || !t->mipMap || !t->space || !t->space->used) continue;
            atlases++;
            written += writeCache(*t, kept) ? 1 : 0;
        }
        level->dispose();
        auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
        std::printf("%s: %d atlases, %d written (build %.0f ms, mips %.0f ms)\n", id.utf8().c_str(), atlases, written,
                    ms(started, built), ms(built, std::chrono::steady_clock::now()));
        totals.levels++, totals.atlases += atlases, totals.written += written;
    }
    fs::path dir = fs::path(outDir) / "mmaps";
    if (onlyLevel.empty() && fs::is_directory(dir))
        for (auto& f : fs::directory_iterator(dir))
            if (!kept.count(f.path().filename().string())) fs::remove(f.path()), totals.removed++;
    map::ZLevel2d::factories = map::ZLevel2d::defaultFactories();
    return totals;
}

const char* const kUsage = "usage: qornval-mipcache [--level ID] OUT DIR...\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int help() {
    std::fputs(kUsage, stdout);
    std::fputs("Builds each 3D level (a futur level drawn in 3D) of the resource folders DIR headless and writes\n"
               "its texture atlases' mip caches to OUT/mmaps/ (missing, short or stale ones written again, others\n"
               "removed); the first folder holding a path wins.\n"
               "  --level ID   that level only (nothing is removed)\n",
               stdout);
    return 0;
}

}  // namespace
}  // namespace mipcache_tool

int main(int argc, char** argv) {
    using namespace mipcache_tool;
    return rt::guardMain("qornval-mipcache", [&]() -> int {
        for (int i = 1; i < argc; i++)
            if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") return help();
        int first = 1;
        if (argc > 2 && std::string(argv[1]) == "--level") onlyLevel = argv[2], first = 3;
        if (argc - first < 2) return usage();
        outDir = argv[first];
        for (int i = first + 1; i < argc; i++) folders.push_back(argv[i]);
        // The game's own options are not this tool's: none is given.
        hxd::CommandLine::parse({});
        int status = 0;
        rt::Ref<h3d::Engine> engine;
        try {
            status = rt::startProgram(1, argv, ::app::startupOrder(), [&] {
                auto started = std::chrono::steady_clock::now();
                try {
                    sdl::GL::makeOffscreenContext();
                    engine = rt::create<h3d::Engine>(rt::create<h3d::impl::GlDriver>(), 64, 64);
                    engine->init();
                    if (!engine->ready) rt::throwError(rt::Value(rt::String("no GL context")));
                    engine->begin();
                    mount();
                    Totals t = run();
                    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
                    std::printf("qornval-mipcache: %d levels, %d atlases, %d files written, %d removed (%.2f s)\n", t.levels,
                                t.atlases, t.written, t.removed, s);
                } catch (const rt::Error& e) {
                    std::fflush(stdout);
                    std::fprintf(stderr, "qornval-mipcache: %s\n", e.message().utf8().c_str());
                    hxd::System::exit(1);
                }
            });
        } catch (const sdl::ExitRequest& e) {
            status = e.status;
        }
        if (h3d::Engine::CURRENT) h3d::Engine::CURRENT->dispose();
        return status;
    });
}
