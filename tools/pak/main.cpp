// qornval-pak: builds, lists and extracts resource packs.
//   qornval-pak build DIR... OUT.pak pack every file under the folders (a path found in two of
//                                    them is an error)
//   qornval-pak list PACK            one "path size" line per file
//   qornval-pak extract PACK PATH    the file's bytes to standard output
// A bad pack or argument prints a message and exits with status 1; --help prints the usage.
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "rt/Class.h"
#include "rt/Startup.h"
#include "rt/Error.h"

namespace {

const char* const kUsage =
    "usage: qornval-pak build DIR... OUT.pak\n"
    "       qornval-pak list PACK\n"
    "       qornval-pak extract PACK PATH\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 1;
}

rt::Ref<hxd::fmt::pak::FileSystem> open(const char* pack) {
    auto fs = rt::create<hxd::fmt::pak::FileSystem>();
    fs->loadPak(rt::String(pack));
    return fs;
}

void list(hxd::fmt::pak::PakEntry& dir) {
    for (auto& e : dir.subs) {
        if (e->get_isDirectory())
            list(*e);
        else
            std::printf("%s %d\n", e->get_path().utf8().c_str(), e->get_size());
    }
}

int run(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string cmd = argv[1];
    if (cmd == "--help" || cmd == "-h") {
        std::fputs(kUsage, stdout);
        std::fputs("  build    packs every file under the folders into OUT.pak (a path in two of them is an\n"
                   "           error; OUT.pak is replaced only once fully written)\n"
                   "  list     prints one \"path size\" line per file of PACK\n"
                   "  extract  writes the bytes of the file PATH of PACK to standard output\n",
                   stdout);
        return 0;
    }
    if (cmd == "build" && argc >= 4) {
        hxd::fmt::pak::Writer::fromDirectories(std::vector<std::string>(argv + 2, argv + argc - 1)).writeFile(argv[argc - 1]);
        return 0;
    }
    if (cmd == "list" && argc == 3) {
        auto fs = open(argv[2]);
        list(*fs->root);
        return 0;
    }
    if (cmd == "extract" && argc == 4) {
        auto fs = open(argv[2]);
        auto e = fs->get(rt::String(argv[3]));
        if (e->get_isDirectory()) throw std::runtime_error(std::string(argv[3]) + " is a directory");
        auto b = e->getBytes();
        if (!b->data.empty() && std::fwrite(b->data.data(), 1, b->data.size(), stdout) != b->data.size())
            throw std::runtime_error("Can't write to standard output");
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    return usage();
}

}  // namespace

int main(int argc, char** argv) {
    return rt::guardMain("qornval-pak", [&] {
        rt::Registry::registerAll();
        return run(argc, argv);
    });
}
