/*
 * Turns the program's arguments into settings that the rest of the program asks for by name. parse
 * checks the arguments against one table of options and fills the shared state below; the
 * functions that read or change that state first make sure it has run. A new call of parse
 * discards the earlier settings. anchorPaths must be called before the working directory changes,
 * or relative paths lose their meaning.
 */
#include "hxd/CommandLine.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "rt/Error.h"
#include "rt/Startup.h"

namespace hxd::CommandLine {

namespace {

// The kind decides whether an option takes a value, how that is checked, and whether anchorPaths
// rewrites it.
enum class OptionKind { Path, Count, Size, Text, Flag, SignIn, Switch };

struct OptionDef {
    const char* name;
    OptionKind kind;
    const char* value;  // how --help names the value
    const char* about;
};

// parse, help and anchorPaths all work from this table, so a new row is enough to have an option
// accepted, listed and, for a path, anchored. --help has no row; parse handles it before the
// lookup.
const OptionDef kOptionDefs[] = {
    {"documents", OptionKind::Path, "DIR", "the document folder for saves and settings"},
    {"resources", OptionKind::Path, "DIR", "the folder of the game's packs (default: found from the program's location)"},
    {"frames", OptionKind::Count, "N", "end after N frames"},
    {"screenshot", OptionKind::Path, "FILE.png", "write the last frame drawn to a PNG file at the end"},
    {"window", OptionKind::Size, "WxH", "a normal window of that size (default: full screen at the display's size)"},
    {"verbose", OptionKind::Switch, "", "show the library's log, progress notes, traces and call stacks"},
    {"dev", OptionKind::Switch, "", "developer mode: developer keys, the title's debug menu, the game's traces"},
    {"chapter", OptionKind::Text, "STEP", "start a new game at a chapter state (the steps are listed below)"},
    {"level", OptionKind::Text, "NAME[:PERIOD]", "start a new game in a level (period: a number or past, present, futur, antik)"},
    {"device", OptionKind::Text, "ID", "the device's machine identifier (device facts)"},
    {"screen", OptionKind::Size, "WxH", "the screen's native size in pixels"},
    {"signin", OptionKind::SignIn, "ok|fail|never", "how the game service answers the sign-in"},
    {"version", OptionKind::Text, "V", "the application's version text"},
    {"build", OptionKind::Text, "B", "the application's build text"},
    {"cloud", OptionKind::Path, "DIR", "the folder of the cloud stores"},
    {"gameservice", OptionKind::Path, "DIR", "the folder of the game service's achievements"},
    {"account", OptionKind::Flag, "on|off", "whether the cloud account is usable"},
    {"landscape-left", OptionKind::Flag, "on|off", "whether the device is held landscape-left"},
    {"silence-audio", OptionKind::Flag, "on|off", "whether other audio asks the game to be silent"},
};

bool parsed = false;
bool helpFlag = false;
// Kept apart from options because setDocumentFolder replaces it; option("documents") goes on
// giving the value from the command line.
std::string documents;
int frames = -1;
// In the order given, repeats included.
std::vector<std::pair<std::string, std::string>> options;

void ensureParsed() {
    if (!parsed) parse(rt::programArgs());
}

std::string defaultDocuments() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored and HOME is tried instead.
    if (xdg && *xdg == '/') return std::string(xdg) + "/qornval";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/qornval";
    return "";
}

[[noreturn]] void fail(const std::string& text) { rt::throwError(rt::Value(rt::String(text))); }

// A decimal number from 0 to 2^31-1, or -1.
long optionNumber(const std::string& v) {
    // Ten digits are enough for 2147483647 and keep strtol within a 64-bit long; 2147483648 passes
    // here and is turned down below. Signs and spaces fail the digit test.
    if (v.empty() || v.size() > 10) return -1;
    for (char c : v)
        if (c < '0' || c > '9') return -1;
    long n = std::strtol(v.c_str(), nullptr, 10);
    return n > 0x7FFFFFFF ? -1 : n;
}

bool optionValueValid(OptionKind kind, const std::string& v) {
    switch (kind) {
    case OptionKind::Path:
    case OptionKind::Text: return !v.empty();
    case OptionKind::Count: return optionNumber(v) >= 0;
    case OptionKind::Size: {
        // The first x splits the text: 1280x720 gives 1280 and 720. 640x480x2 fails because 480x2
        // is not a number, and 0x600 because both sides must be above 0.
        size_t x = v.find('x');
        return x != std::string::npos && optionNumber(v.substr(0, x)) > 0 && optionNumber(v.substr(x + 1)) > 0;
    }
    case OptionKind::Flag:
        for (const char* f : {"1", "0", "true", "false", "yes", "no", "on", "off"})
            if (v == f) return true;
        return false;
    case OptionKind::SignIn: return v == "ok" || v == "fail" || v == "never";
    case OptionKind::Switch: return true;
    }
    return false;
}

}  // namespace

void parse(const std::vector<std::string>& args) {
    // Set before anything can fail, so after an error later questions see the options read so far
    // instead of parsing again.
    parsed = true;
    helpFlag = false;
    documents.clear();
    frames = -1;
    options.clear();
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            // Reading goes on after --help, so a bad option behind it still raises its error.
            helpFlag = true;
            continue;
        }
        const OptionDef* def = nullptr;
        for (auto& d : kOptionDefs)
            if (a == std::string("--") + d.name) def = &d;
        if (!def) fail("Unknown option: " + a);
        if (def->kind == OptionKind::Switch) {
            // The empty value records that the switch was given, which is what flag tests.
            options.emplace_back(def->name, "");
            continue;
        }
        if (i + 1 >= args.size()) fail("Missing value for " + a);
        // The next argument is the value even if it begins with two dashes.
        const std::string& v = args[++i];
        if (v.empty() && (def->kind == OptionKind::Path || def->kind == OptionKind::Text)) fail("Missing value for " + a);
        if (!optionValueValid(def->kind, v)) fail("Invalid value for " + a + ": " + v);
        options.emplace_back(def->name, v);
        // frames is the one option of this kind; a second Count option would overwrite the limit
        // here too.
        if (def->kind == OptionKind::Count) frames = int(optionNumber(v));
        if (a == "--documents") documents = v;
    }
}

bool helpAsked() {
    ensureParsed();
    return helpFlag;
}

std::string usage(const std::string& program) {
    return "usage: " + program + " [--documents DIR] [--frames N] [--help] [other options: see --help]";
}

std::string help(const std::string& program) {
    std::string s = usage(program) + "\noptions:\n";
    for (auto& d : kOptionDefs) {
        std::string head = std::string("  --") + d.name + (*d.value ? " " : "") + d.value;
        // Pads the option to column 32 so the descriptions line up: "  --frames N" has 12
        // characters and gets 20 spaces. The 8 further down is the length of "  --help".
        if (head.size() < 32) head.append(32 - head.size(), ' ');
        s += head + " " + d.about + "\n";
    }
    s += "  --help" + std::string(32 - 8, ' ') + " this list\n";
    return s;
}

std::optional<std::string> option(const std::string& name) {
    ensureParsed();
    // Searched from the end, so the last of repeated options wins: --frames 5 --frames 9 gives
    // "9", in agreement with frameLimit.
    for (auto it = options.rbegin(); it != options.rend(); ++it)
        if (it->first == name) return it->second;
    return std::nullopt;
}

bool flag(const std::string& name) { return option(name).has_value(); }

std::string documentFolder() {
    ensureParsed();
    std::string dir = documents.empty() ? defaultDocuments() : documents;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (dir.empty()) return dir;
    std::error_code ec;
    // An error here is not reported by itself; the test that follows decides, and a folder that
    // cannot be made gives "".
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir, ec)) return "";
    return dir;
}

void anchorPaths(const std::string& from) {
    ensureParsed();
    if (from.empty()) return;
    auto anchored = [&](const std::string& v) {
        std::filesystem::path p(v);
        // From /home/u, the value saves becomes /home/u/saves, while an absolute path stays as it
        // is.
        return p.is_absolute() ? v : (std::filesystem::path(from) / p).string();
    };
    for (auto& [name, value] : options)
        for (auto& d : kOptionDefs)
            if (name == d.name && d.kind == OptionKind::Path) value = anchored(value);
    // documentFolder reads this copy and not the options, so it needs anchoring as well.
    if (!documents.empty()) documents = anchored(documents);
    // The same paths given by the environment (QV_DOCUMENTS, QV_CLOUD, ...: the platform
    // settings' second source) are the start folder's too.
    for (auto& d : kOptionDefs) {
        if (d.kind != OptionKind::Path) continue;
        std::string env = environmentName(d.name);
        const char* v = std::getenv(env.c_str());
        if (v && *v) ::setenv(env.c_str(), anchored(v).c_str(), 1);
    }
}

std::string environmentName(const std::string& option) {
    std::string env = "QV_";
    // toupper is undefined for negative values, hence the cast to unsigned char.
    for (char c : option) env.push_back(c == '-' ? '_' : char(std::toupper(static_cast<unsigned char>(c))));
    return env;
}

void setDocumentFolder(const std::string& dir) {
    // Without this, the first question asked later would run parse, which clears the folder set
    // here. An empty dir brings back the default folder.
    ensureParsed();
    documents = dir;
}

int frameLimit() {
    ensureParsed();
    return frames;
}

}  // namespace hxd::CommandLine
