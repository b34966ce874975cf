#include "game/GameProps.h"

#include <cmath>
#include <cstdio>

#include "game/State.h"
#include "hxd/RefusedWrites.h"
#include "hxd/Save.h"
#include "rt/Number.h"
#include "rt/Error.h"
#include "rt/Excerpt.h"
#include "rt/Log.h"
#include "rt/StaticInit.h"

rt::Ref<rt::Anon> GameProps::DEFAULT_PROPS;
rt::Ref<rt::Anon> GameProps::Props;

// The settings are read with the game object's class-level fields, after the documents folder is
// known (State) and before anything reads them.
QV_STATIC_INIT("Game") {
    GameProps::DEFAULT_PROPS = GameProps::makeDefaults();
    GameProps::load();
}

namespace {

rt::Ref<rt::Anon> gameplayDefaults() {
    rt::Ref<rt::Anon> g(new rt::Anon());
    g->set("libraryAllTouch", false);
    g->set("shooterIsTouch", true);
    g->set("cardGameTouch", true);
    g->set("cardGameWithDragDrop", true);
    g->set("ddrDpadOnly", true);
    return g;
}

// The low quality level (Keys::setQuality 2). Its figures cast the smallest shadow map: without it a
// 3D figure floats over the ground, no shade under its feet.
rt::Ref<rt::Anon> gfxDefaults() {
    rt::Ref<rt::Anon> g(new rt::Anon());
    g->set("mode", 2);
    g->set("fxaa", false);
    g->set("waterHD", false);
    g->set("shadowsQuality", 1);
    g->set("dofQuality", 0);
    g->set("debugFill", false);
    g->set("lowRes", true);
    g->set("fog", false);
    return g;
}

rt::Value copyValue(const rt::Value& v) {
    if (auto a = v.as<rt::Anon>()) return rt::Value(GameProps::copy(a));
    if (auto l = v.as<rt::Array>()) return rt::Value(l->copy());
    return v;
}

bool isIntValue(const rt::Value& v) {
    return rt::isWholeInt(v);
}

// The file's value when it has the kind of the default (keyConfig: null or a list of integers).
rt::Value member(const rt::String& name, const rt::Value& def, const rt::Value& got) {
    if (name == "keyConfig") {
        if (got.isNull()) return got;
        auto l = got.as<rt::Array>();
        if (!l) return def;
        for (auto& x : l->items)
            if (!isIntValue(x)) return def;
        rt::Ref<rt::Array> out(new rt::Array());
        for (auto& x : l->items) out->push(rt::Value(int32_t(x.asNumber())));
        return rt::Value(out);
    }
    if (name == "lang") return got;  // checked with the figures out of range (takeIntoRange)
    switch (def.type()) {
        case rt::Type::Bool: return got.isBool() ? got : def;
        case rt::Type::Int: return isIntValue(got) ? rt::Value(int32_t(got.asNumber())) : def;
        case rt::Type::Float: return got.isNumber() ? rt::Value(got.asNumber()) : def;
        default: return def;
    }
}

rt::Ref<rt::Anon> sanitizeRecord(const rt::Ref<rt::Anon>& defs, const rt::Ref<rt::Anon>& got) {
    rt::Ref<rt::Anon> out(new rt::Anon());
    for (auto& [name, def] : defs->fields()) {
        rt::Value g = got->has(name) ? got->get(name) : def;
        if (auto subDef = def.as<rt::Anon>()) {
            auto sub = g.as<rt::Anon>();
            out->set(name, rt::Value(sanitizeRecord(subDef, sub ? sub : subDef)));
        } else {
            out->set(name, copyValue(member(name, def, g)));
        }
    }
    return out;
}

}  // namespace

rt::Ref<rt::Anon> GameProps::makeDefaults() {
    rt::Ref<rt::Anon> p(new rt::Anon());
    p->set("collide", true);
    p->set("connectSocial", true);
    p->set("debugState", -1);
    p->set("dev", false);
    p->set("firstTimeLaunch", true);
    p->set("fixBugAutoChooseLoc", false);
    p->set("fullEnergy", false);
    p->set("godMode", false);
    p->set("isHapticEnabled", false);
    p->set("keyConfig", rt::Value());
    p->set("lang", rt::Value());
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
    p->set("gameplayOptions", rt::Value(gameplayDefaults()));
    p->set("gfx", rt::Value(gfxDefaults()));
    return p;
}

rt::Ref<rt::Anon> GameProps::copy(const rt::Ref<rt::Anon>& r) {
    rt::Ref<rt::Anon> out(new rt::Anon());
    for (auto& [k, v] : r->fields()) out->set(k, copyValue(v));
    return out;
}

rt::Ref<rt::Anon> GameProps::sanitize(const rt::Value& v) {
    auto got = v.as<rt::Anon>();
    if (!got) return nullptr;
    return sanitizeRecord(DEFAULT_PROPS ? DEFAULT_PROPS : makeDefaults(), got);
}

rt::String GameProps::path() { return State::PREFIX_SAVE_PATH + rt::String("props"); }

void GameProps::load() {
    // Never the defaults object itself: changing the settings must not change the defaults.
    hxd::Save::Read r = hxd::Save::read(path(), false, {});
    rt::Ref<rt::Anon> read = r.found == hxd::Save::Found::Value ? sanitize(r.value) : nullptr;
    // A file whose value is no settings record is kept too, before the defaults are written.
    if (r.found == hxd::Save::Found::Value && !read)
        hxd::Save::setAside(hxd::Save::savePath(path()).utf8(), "not a settings record");
    if (read) takeIntoRange(*read, hxd::Save::savePath(path()).utf8());
    Props = read ? read : copy(DEFAULT_PROPS);
}

void GameProps::takeIntoRange(rt::Anon& props, const std::string& file) {
    auto clamp = [&file](rt::Anon& record, const char* name, const char* shown, int32_t low, int32_t high) {
        rt::Value v = record.get(rt::String(name));
        if (!v.isNumber() || (v.asNumber() >= low && v.asNumber() <= high)) return;
        int32_t in = v.asNumber() < low ? low : high;
        rt::log::warning("Settings " + file + ": " + shown + " " + v.toString().utf8() + " is outside " + std::to_string(low) +
                         " to " + std::to_string(high) + ", taken as " + std::to_string(in));
        record.set(rt::String(name), rt::Value(in));
    };
    for (const char* v : {"musicVolume", "oldMusicVolume", "sfxVolume"}) clamp(props, v, v, 0, 10);
    if (auto gfx = props.get(rt::String("gfx")).as<rt::Anon>()) clamp(*gfx, "mode", "gfx.mode", 0, QUALITY_LEVELS - 1);
    // A language is none (the device's is taken) or a code; a code without texts is chosen again
    // as the game starts (State::getLang).
    rt::Value lang = props.get(rt::String("lang"));
    if (!lang.isNull() && !lang.isString()) {
        rt::log::warning("Settings " + file + ": lang " + rt::excerpt(lang.toString().utf8()) + " is not a language, taken as the device's");
        props.set(rt::String("lang"), rt::Value());
    }
}

void GameProps::save() {
    // Settings that cannot be written (read-only or full folder) stay in memory: the game goes on
    // and the failure is told once; the old file stays whole, as every write replaces it atomically.
    std::string file = hxd::Save::savePath(path()).utf8();
    try {
        auto written = hxd::Save::trySave(rt::Value(Props), path());
        if (!written.refused.empty())
            hxd::RefusedWrites::tell(file, "Settings kept in memory only: Can't write " + file + ": " + written.refused);
    } catch (const rt::Error& e) {
        hxd::RefusedWrites::tell(file, "Settings kept in memory only: " + e.message().utf8());
    }
}

void GameProps::resetProps() { Props = copy(DEFAULT_PROPS); }

void GameProps::checkProps() {
    rt::Value v = Props->get("version");
    if (!v.isNumber() || v.asNumber() < PROPS_VERSION) upgradeProps(PROPS_VERSION);
}

void GameProps::upgradeProps(int32_t v) {
    rt::Ref<rt::Anon> old = Props;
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
    if (!Props->get("gfx").as<rt::Anon>()) Props->set("gfx", rt::Value(gfxDefaults()));
}

int32_t GameProps::volume(const char* name) {
    rt::Value v = Props ? Props->get(name) : rt::Value();
    if (!v.isNumber()) return 10;
    double d = v.asNumber();
    if (!(d > 0)) return 0;  // NaN too
    return d >= 10 ? 10 : int32_t(d);
}

int32_t GameProps::gfxMode(int32_t count) {
    rt::Ref<rt::Anon> g = Props ? Props->get("gfx").as<rt::Anon>() : nullptr;
    rt::Value v = g ? g->get("mode") : rt::Value();
    if (!v.isNumber() || count <= 0) return 0;
    double d = v.asNumber();
    if (!(d > 0)) return 0;
    return d >= count - 1 ? count - 1 : int32_t(d);
}

bool GameProps::developerMode() { return devOption || (Props && Props->get(rt::String("dev")).isTrue()); }
