#include "hxd/CommandLine.h"

#include <cstdlib>
#include <filesystem>

#include "rt/Error.h"
#include "rt/Startup.h"

namespace hxd::CommandLine {

namespace {
bool parsed = false;
std::string documents;
int frames = -1;
std::vector<std::pair<std::string, std::string>> options;
const char* const kOptions[] = {"documents", "frames", "device", "screen", "signin",
                                "version",   "build",  "cloud",  "gameservice"};

void ensureParsed() {
    if (!parsed) parse(rt::programArgs());
}

std::string defaultDocuments() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return std::string(xdg) + "/qornval";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/qornval";
    return "";
}

[[noreturn]] void fail(const std::string& text) { rt::throwError(rt::Value(rt::String(text))); }
}  // namespace

void parse(const std::vector<std::string>& args) {
    parsed = true;
    options.clear();
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& a = args[i];
        bool known = false;
        for (const char* o : kOptions) known = known || a == std::string("--") + o;
        if (!known) fail("Unknown option: " + a);
        if (i + 1 >= args.size()) fail("Missing value for " + a);
        const std::string& v = args[++i];
        options.emplace_back(a.substr(2), v);
        if (a == "--documents") {
            if (v.empty()) fail("Missing value for --documents");
            documents = v;
        } else {
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end != 0 || n < 0 || n > 0x7FFFFFFF) fail("Invalid value for --frames: " + v);
            frames = int(n);
        }
    }
}

std::optional<std::string> option(const std::string& name) {
    ensureParsed();
    for (auto it = options.rbegin(); it != options.rend(); ++it)
        if (it->first == name) return it->second;
    return std::nullopt;
}

std::string documentFolder() {
    ensureParsed();
    std::string dir = documents.empty() ? defaultDocuments() : documents;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (dir.empty()) return dir;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir, ec)) return "";
    return dir;
}

void setDocumentFolder(const std::string& dir) {
    ensureParsed();
    documents = dir;
}

int frameLimit() {
    ensureParsed();
    return frames;
}

}  // namespace hxd::CommandLine
