#include "mobile/Backend.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "hxd/CommandLine.h"
#include "hxd/ResourceFolder.h"
#include "hxd/RefusedWrites.h"
#include "hxd/Save.h"
#include "rt/Error.h"
#include "rt/Log.h"
#include "rt/MainLoop.h"
#include "sdl/Sdl.h"
#include "rt/Startup.h"
#include "rt/Trace.h"

namespace mobile {

namespace Settings {

namespace {
std::map<std::string, std::optional<std::string>>& explicitValues() {
    static std::map<std::string, std::optional<std::string>> m;
    return m;
}
}  // namespace

void set(const std::string& name, std::optional<std::string> value) {
    if (value) explicitValues()[name] = std::move(value);
    else explicitValues().erase(name);
}

std::optional<std::string> get(const std::string& name) {
    auto it = explicitValues().find(name);
    if (it != explicitValues().end()) return it->second;
    if (auto v = hxd::CommandLine::option(name)) return v;
    if (const char* v = std::getenv(hxd::CommandLine::environmentName(name).c_str())) return std::string(v);
    return std::nullopt;
}

bool flag(const std::string& name, bool def) {
    auto v = get(name);
    if (!v) return def;
    return *v == "1" || *v == "true" || *v == "yes" || *v == "on";
}

}  // namespace Settings

void post(std::function<void()> f) { rt::MainLoop::runInMainThread([f] { f(); }); }

// The platform's notes are shown on a verbose console only.
void platformLog(const std::string& text) { rt::log::info(text); }

void platformWarning(const std::string& text) { rt::log::warning(text); }

// ---- map files

namespace {

std::optional<std::map<std::string, std::string>> parseMap(const std::string& s) {
    static const std::string magic = "QVMAP1\n";
    if (s.compare(0, magic.size(), magic) != 0) return std::nullopt;
    size_t pos = magic.size();
    // One length-prefixed field; none when the text is damaged.
    auto field = [&](std::string& out) {
        size_t colon = s.find(':', pos);
        if (colon == std::string::npos || colon == pos || colon - pos > 10) return false;
        size_t len = 0;
        for (size_t i = pos; i < colon; i++) {
            if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
            len = len * 10 + size_t(s[i] - '0');
        }
        if (len > s.size() - colon - 1) return false;
        out.assign(s, colon + 1, len);
        pos = colon + 1 + len;
        return true;
    };
    std::map<std::string, std::string> m;
    while (pos < s.size()) {
        std::string k, v;
        if (!field(k) || !field(v)) return std::nullopt;
        m[k] = std::move(v);
    }
    return m;
}

}  // namespace

std::map<std::string, std::string> readStoreFile(const std::string& path, const std::string& kind) {
    hxd::Save::FileRead f = hxd::Save::readFileChecked(path);
    if (f.found == hxd::Save::Found::Absent) return {};
    std::optional<std::map<std::string, std::string>> m;
    if (f.found == hxd::Save::Found::Value) m = parseMap(f.bytes);
    if (m) return std::move(*m);
    hxd::Save::setAside(path, (f.found == hxd::Save::Found::Value ? "not " + kind + " file" : f.problem) + "; starting empty");
    return {};
}

std::string writeMapFile(const std::string& path, const std::map<std::string, std::string>& m) {
    std::string out = "QVMAP1\n";
    for (auto& [k, v] : m) {
        out += std::to_string(k.size()) + ":" + k;
        out += std::to_string(v.size()) + ":" + v;
    }
    return hxd::Save::tryWriteFile(path, out);
}

// ---- the local backend

std::optional<std::string> Backend::documentPath() {
    std::string dir;
    if (auto d = Settings::get("documents")) {
        dir = *d;
    } else {
        // The platform layer's folder: the user's data folder for the game.
        dir = hxd::CommandLine::documentFolder();
        if (dir.empty()) return std::nullopt;
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (!hxd::Save::makeFolders(dir)) return std::nullopt;
    return dir;
}

// A folder of a platform service: the one a setting names, else a folder of that name inside the
// documents folder (the game's data folder), so that nothing is written beside a folder given
// with --documents.
std::string Backend::serviceFolder(const std::string& setting) {
    std::string dir;
    if (auto d = Settings::get(setting)) {
        dir = *d;
    } else {
        auto docs = documentPath();
        dir = (docs ? *docs : std::string("qornval")) + "/" + setting;
    }
    hxd::Save::makeFolders(dir);
    return dir;
}

std::map<std::string, std::string>& Backend::kvs() {
    if (!kvs_) {
        kvsFile_ = serviceFolder("cloud") + "/kvs.dat";
        // The cloud copies of the slots: a damaged store is kept aside before an empty one replaces it.
        kvs_ = readStoreFile(kvsFile_, "a key-value store");
    }
    return *kvs_;
}

std::optional<std::string> Backend::kvsData(const std::string& key) {
    auto& m = kvs();
    auto it = m.find(key);
    if (it == m.end()) return std::nullopt;
    return it->second;
}

void Backend::kvsSetData(const std::string& key, const std::string& bytes) { kvs()[key] = bytes; }

std::vector<std::string> Backend::kvsKeys() {
    std::vector<std::string> out;
    for (auto& [k, v] : kvs()) out.push_back(k);
    return out;
}

void Backend::kvsSynchronize() {
    // The platform's synchronisation fails silently: the game is never told, the store stays in
    // memory and goes out with the next synchronisation.
    auto& m = kvs();
    std::string refused = writeMapFile(kvsFile_, m);
    if (!refused.empty())
        hxd::RefusedWrites::tell(kvsFile_, "Cloud store kept in memory only: Can't write " + kvsFile_ + ": " + refused);
}

std::string Backend::recordFolder() { return serviceFolder("cloud") + "/records"; }

bool Backend::accountAvailable() { return Settings::flag("account", true); }

Backend::SignIn Backend::signIn() {
    std::string v = Settings::get("signin").value_or("ok");
    if (v == "never") return {SignIn::Never, ""};
    if (v == "fail") return {SignIn::Fail, "The player is not signed in"};
    return {SignIn::Ok, ""};
}

std::optional<std::map<std::string, double>> Backend::loadAchievements() {
    std::map<std::string, double> out;
    for (auto& [id, pct] : readStoreFile(serviceFolder("gameservice") + "/achievements.dat", "an achievements"))
        out[id] = std::strtod(pct.c_str(), nullptr);
    return out;
}

std::string Backend::reportAchievement(const std::string& id, double percent) {
    std::string file = serviceFolder("gameservice") + "/achievements.dat";
    // A damaged file is kept aside before the new one replaces it.
    auto m = readStoreFile(file, "an achievements");
    double old = m.count(id) ? std::strtod(m[id].c_str(), nullptr) : 0.0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", std::max(old, percent));
    m[id] = buf;
    // A disk that refuses the file: the service keeps the achievement for this run (the game
    // reports its unlocked ones again at the next start).
    std::string refused = writeMapFile(file, m);
    if (!refused.empty())
        hxd::RefusedWrites::tell(file, "Achievements kept in memory only: Can't write " + file + ": " + refused);
    return "";
}

void Backend::presentAchievements(const std::map<std::string, double>& earned) {
    achievementScreens++;
    platformLog("achievements screen: " + std::to_string(earned.size()) + " achievements");
    if (achievementsPage) achievementsPage(earned);
}

std::string Backend::machineId() {
    if (auto d = Settings::get("device")) return *d;
    // A desktop has a large, notch-free screen and is powerful: answer as such a tablet would.
    return "iPad8,1";
}

// The screen: the one --screen names (a device's), else a desktop window's size, else the
// display's; 1920 x 1080 before the platform can tell.
std::pair<double, double> Backend::nativeBounds() {
    for (const char* setting : {"screen", "window"}) {
        if (auto s = Settings::get(setting)) {
            int w = 0, h = 0;
            if (std::sscanf(s->c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0) return {double(w), double(h)};
        }
    }
    auto [w, h] = sdl::Sdl::displaySize();
    if (w > 0 && h > 0) return {double(w), double(h)};
    return {1920.0, 1080.0};
}

int Backend::orientation() { return Settings::flag("landscape-left", false) ? 3 : 4; }

std::optional<std::string> Backend::bundleValue(const std::string& key) {
    // The desktop's bundle holds the project's version and build; the command line may say others.
    if (key == "CFBundleShortVersionString") return Settings::get("version").value_or(QV_APP_VERSION);
    if (key == "CFBundleVersion") {
        if (auto b = Settings::get("build")) return b;
        // "dev" marks the programs of a build tree: an installed one, built without a build
        // number, has none to show.
        std::string build = QV_APP_BUILD;
        return build == "dev" && hxd::ResourceFolder::installed() ? std::string() : build;
    }
    if (key == "CFBundleIdentifier") return std::string("qornval");
    return std::nullopt;
}

void Backend::requestReview() {
    reviewRequests++;
    platformLog("review prompt requested");
}

void Backend::openStorePage() {
    storePages++;
    platformLog("store page requested");
}

bool Backend::secondaryAudioHint() { return Settings::flag("silence-audio", false); }

void Backend::setAmbientAudio() {}

namespace {
std::unique_ptr<Backend>& current() {
    static std::unique_ptr<Backend> b;
    return b;
}
}  // namespace

Backend& backend() {
    if (!current()) current() = std::make_unique<Backend>();
    return *current();
}

std::unique_ptr<Backend> setBackend(std::unique_ptr<Backend> b) {
    std::unique_ptr<Backend> old = std::move(current());
    current() = std::move(b);
    return old;
}

}  // namespace mobile
