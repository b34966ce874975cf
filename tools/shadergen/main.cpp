// qv_shadergen: the build's generator of shader classes (CMake runs it when a source changes).
//   qv_shadergen SOURCE HEADER BODY DEPFILE
// Reads SOURCE (a class's .hxsl file, with its base's), checks it and writes HEADER (the class's
// members) and BODY (their definitions and the stored description). A file whose text would not
// change is left alone, so that what includes it is not rebuilt. DEPFILE names the base sources
// read. Errors are printed as "file:line:column: message" and end with status 1; --help prints the
// usage.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/StartupOrder.h"
#include "hxsl/Generator.h"
#include "rt/Class.h"
#include "rt/Stack.h"
#include "rt/StaticInit.h"

namespace {

bool writeIfChanged(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::ostringstream old;
        old << in.rdbuf();
        if (old.str() == text) return true;
    }
    // An output that is not a regular file (a link, a device) is refused: the rename would replace it.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
    std::string tmp = path + ".tmp";
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();  // the last bytes are written here: a failure shows only after it
    if (!out || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

std::string escapeDep(const std::string& p) {
    std::string r;
    for (char c : p) {
        if (c == ' ' || c == '\\' || c == '#') r += '\\';
        if (c == '$') r += '$';
        r += c;
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: qv_shadergen SOURCE HEADER BODY DEPFILE\n";
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(usage, stdout);
        std::fputs("The build's generator of shader classes: checks SOURCE (a class's .hxsl file, with its base's)\n"
                   "and writes HEADER (the class's members), BODY (their definitions and stored description) and\n"
                   "DEPFILE (the base sources read); a file whose text would not change is left alone.\n",
                   stdout);
        return 0;
    }
    if (argc != 5) {
        std::fputs(usage, stderr);
        return 2;
    }
    return rt::runWithStack(rt::kGameStackSize, [&] {
        rt::Registry::registerAll();
        rt::StaticInit::runAll(app::startupOrder());
        std::vector<std::string> errors;
        hxsl::GeneratedShader g = hxsl::Generator::generate(argv[1], errors);
        if (!errors.empty()) {
            for (auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
            return 1;
        }
        std::string dep = escapeDep(argv[2]) + ":";
        for (auto& in : g.inputs) dep += " " + escapeDep(in);
        if (!writeIfChanged(argv[2], g.header) || !writeIfChanged(argv[3], g.body) || !writeIfChanged(argv[4], dep + "\n")) {
            std::fprintf(stderr, "qv_shadergen: cannot write the outputs of %s\n", argv[1]);
            return 1;
        }
        return 0;
    });
}
