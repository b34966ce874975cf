#include "game/GameProps.h"

#include <cmath>
#include <cstdio>

#include "game/State.h"
#include "hxd/Save.h"
#include "rt/Number.h"
#include "rt/Error.h"
#include "rt/StaticInit.h"

using rt::Ref;
using rt::String;
using rt::Value;

Ref<rt::Anon> GameProps::DEFAULT_PROPS;
Ref<rt::Anon> GameProps::Props;

// The settings are read with the game object's class-level fields, after the documents folder is
// known (State) and before anything reads them.
QV_STATIC_INIT("Game") {
    GameProps::DEFAULT_PROPS = GameProps::makeDefaults();
    GameProps::load();
}

namespace {

Ref<rt::Anon> gameplayDefaults() {
    Ref<rt::Anon> g(new rt::Anon());
    g->set("libraryAllTouch", false);
    g->set("shooterIsTouch", true);
    g->set("cardGameTouch", true);
    g->set("cardGameWithDragDrop", true);
    g->set("ddrDpadOnly", true);
    return g;
}

Ref<rt::Anon> gfxDefaults() {
    Ref<rt::Anon> g(new rt::Anon());
    g->set("mode", 2);
    g->set("fxaa", false);
    g->set("waterHD", false);
    g->set("shadowsQuality", 0);
    g->set("dofQuality", 0);
    g->set("debugFill", false);
    g->set("lowRes", true);
    g->set("fog", false);
    return g;
}

Value copyValue(const Value& v) {
    if (auto a = v.as<rt::Anon>()) return Value(GameProps::copy(a));
    if (auto l = v.as<rt::Array>()) return Value(l->copy());
    return v;
}

bool isIntValue(const Value& v) {
    return rt::isWholeInt(v);
}

// The file's value when it has the kind of the default (keyConfig: null or a list of integers).
Value member(const String& name, const Value& def, const Value& got) {
    if (name == "keyConfig") {
        if (got.isNull()) return got;
        auto l = got.as<rt::Array>();
        if (!l) return def;
        for (auto& x : l->items)
            if (!isIntValue(x)) return def;
        Ref<rt::Array> out(new rt::Array());
        for (auto& x : l->items) out->push(Value(int32_t(x.asNumber())));
        return Value(out);
    }
    if (name == "lang") return got.isNull() || got.isString() ? got : def;
    switch (def.type()) {
        case rt::Type::Bool: return got.isBool() ? got : def;
        case rt::Type::Int: return isIntValue(got) ? Value(int32_t(got.asNumber())) : def;
        case rt::Type::Float: return got.isNumber() ? Value(got.asNumber()) : def;
        default: return def;
    }
}

Ref<rt::Anon> sanitizeRecord(const Ref<rt::Anon>& defs, const Ref<rt::Anon>& got) {
    Ref<rt::Anon> out(new rt::Anon());
    for (auto& [name, def] : defs->fields()) {
        Value g = got->has(name) ? got->get(name) : def;
        if (auto subDef = def.as<rt::Anon>()) {
            auto sub = g.as<rt::Anon>();
            out->set(name, Value(sanitizeRecord(subDef, sub ? sub : subDef)));
        } else {
            out->set(name, copyValue(member(name, def, g)));
        }
    }
    return out;
}

}  // namespace

Ref<rt::Anon> GameProps::makeDefaults() {
    Ref<rt::Anon> p(new rt::Anon());
    p->set("collide", true);
    p->set("connectSocial", true);
    p->set("debugState", -1);
    p->set("dev", false);
    p->set("firstTimeLaunch", true);
    p->set("fixBugAutoChooseLoc", false);
    p->set("fullEnergy", false);
    p->set("godMode", false);
    p->set("isHapticEnabled", false);
    p->set("keyConfig", Value());
    p->set("lang", Value());
    p->set("mainTimePlayed", 0.0);
    p->set("musicVolume", 10);
    p->set("oldMusicVolume", 10);
    p->set("ratingBoxDisplayed", 0.0);
    p->set("sfxLog", false);
    p->set("sfxVolume", 10);
    p->set("showCollide", false);
    p->set("showHit", false);
    p->set("showInfos", false);
    p->set("version", 1);
    p->set("gameplayOptions", Value(gameplayDefaults()));
    p->set("gfx", Value(gfxDefaults()));
    return p;
}

Ref<rt::Anon> GameProps::copy(const Ref<rt::Anon>& r) {
    Ref<rt::Anon> out(new rt::Anon());
    for (auto& [k, v] : r->fields()) out->set(k, copyValue(v));
    return out;
}

Ref<rt::Anon> GameProps::sanitize(const Value& v) {
    auto got = v.as<rt::Anon>();
    if (!got) return nullptr;
    return sanitizeRecord(DEFAULT_PROPS ? DEFAULT_PROPS : makeDefaults(), got);
}

String GameProps::path() { return State::PREFIX_SAVE_PATH + String("props"); }

void GameProps::load() {
    // Never the defaults object itself: changing the settings must not change the defaults.
    hxd::Save::Read r = hxd::Save::read(path(), false, {});
    Ref<rt::Anon> read = r.found == hxd::Save::Found::Value ? sanitize(r.value) : nullptr;
    // A file whose value is no settings record is kept too, before the defaults are written.
    if (r.found == hxd::Save::Found::Value && !read)
        hxd::Save::setAside(hxd::Save::savePath(path()).utf8(), "not a settings record");
    Props = read ? read : copy(DEFAULT_PROPS);
}

namespace {
bool saveFailureReported = false;
}

void GameProps::save() {
    // Settings that cannot be written (read-only or full folder) stay in memory: the game goes on
    // and the failure is told once; the old file stays whole, as every write replaces it atomically.
    try {
        hxd::Save::save(Value(Props), path(), false);
        saveFailureReported = false;
    } catch (const rt::Error& e) {
        if (saveFailureReported) return;
        saveFailureReported = true;
        std::printf("Settings kept in memory only: %s\n", e.message().utf8().c_str());
        std::fflush(stdout);
    }
}

void GameProps::resetProps() { Props = copy(DEFAULT_PROPS); }

void GameProps::checkProps() {
    Value v = Props->get("version");
    if (!v.isNumber() || v.asNumber() < PROPS_VERSION) upgradeProps(PROPS_VERSION);
}

void GameProps::upgradeProps(int32_t v) {
    Ref<rt::Anon> old = Props;
    Props = copy(DEFAULT_PROPS);
    Props->set("version", v);
    for (const char* k : {"musicVolume", "oldMusicVolume", "sfxVolume", "lang", "connectSocial", "mainTimePlayed",
                          "ratingBoxDisplayed"})
        Props->set(k, old->get(k));
    if (auto g = old->get("gameplayOptions").as<rt::Anon>())
        for (auto& [k, x] : g->fields()) Props->get("gameplayOptions").as<rt::Anon>()->set(k, x);
    if (auto g = old->get("gfx").as<rt::Anon>())
        for (auto& [k, x] : g->fields()) Props->get("gfx").as<rt::Anon>()->set(k, x);
    State::saveProps();
}

void GameProps::ensureGfx() {
    if (!Props->get("gfx").as<rt::Anon>()) Props->set("gfx", Value(gfxDefaults()));
}
