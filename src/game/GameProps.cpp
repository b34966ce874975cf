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

}  // namespace

namespace props_reading {
namespace {

// The whole numbers that have a range, by their name in the record (a member of a sub-record as
// "gfx.mode"): what plays and shows reads them in it (volume, gfxMode, the composite's options).
struct Range {
    const char* name;
    int32_t low, high;
};
constexpr Range kRanges[] = {
    {"musicVolume", 0, 10}, {"oldMusicVolume", 0, 10}, {"sfxVolume", 0, 10},
    {"gfx.mode", 0, GameProps::QUALITY_LEVELS - 1}, {"gfx.shadowsQuality", 0, 3}, {"gfx.dofQuality", 0, 3},
};

const Range* rangeOf(const std::string& name) {
    for (auto& r : kRanges)
        if (name == r.name) return &r;
    return nullptr;
}

// A value as a line shows it: a text quoted, the rest in the runtime's text form, both cut short.
std::string shown(const rt::Value& v) {
    return v.isString() ? "\"" + rt::excerpt(v.asString().utf8()) + "\"" : rt::excerpt(v.toString().utf8());
}

// Reads the members of a settings record against their defaults, telling each one it cannot take.
struct Reader {
    const std::string& file;
    int reset = 0;  // members told and taken as their default (or into their range)

    void tell(const std::string& name, const rt::Value& got, const std::string& why, const std::string& taken) {
        if (!file.empty()) rt::log::warning("Settings " + file + ": " + name + " " + shown(got) + " " + why + ", taken as " + taken);
        reset++;
    }

    // The file's value of a member when it is one of the default's kind (and in its range), else
    // what it is taken as.
    rt::Value member(const std::string& name, const rt::Value& def, const rt::Value& got) {
        if (name == "keyConfig") {
            auto l = got.as<rt::Array>();
            bool whole = got.isNull() || l;
            if (l)
                for (auto& x : l->items) whole = whole && rt::isWholeInt(x);
            if (!whole) {
                tell(name, got, "is not a list of key codes", "none");
                return def;
            }
            if (!l) return got;
            rt::Ref<rt::Array> out(new rt::Array());
            for (auto& x : l->items) out->push(rt::Value(int32_t(x.asNumber())));
            return rt::Value(out);
        }
        // A language is none (the device's is taken) or a code; a code without texts is chosen
        // again as the game starts (State::getLang).
        if (name == "lang") {
            if (got.isNull() || got.isString()) return got;
            tell(name, got, "is not a language", "the device's");
            return rt::Value();
        }
        switch (def.type()) {
            case rt::Type::Bool:
                if (got.isBool()) return got;
                tell(name, got, "is not true or false", def.toString().utf8());
                return def;
            case rt::Type::Int: {
                if (const Range* r = rangeOf(name); r && got.isNumber() && got.asNumber() == got.asNumber() &&
                                                    (got.asNumber() < r->low || got.asNumber() > r->high)) {
                    int32_t in = got.asNumber() < r->low ? r->low : r->high;
                    tell(name, got, "is outside " + std::to_string(r->low) + " to " + std::to_string(r->high),
                         std::to_string(in));
                    return rt::Value(in);
                }
                if (rt::isWholeInt(got)) return rt::Value(int32_t(got.asNumber()));
                // A version that is no number says nothing of the record's age: the record is
                // taken as it is, of this version, rather than upgraded (which resets the rest).
                rt::Value taken = name == "version" ? rt::Value(GameProps::PROPS_VERSION) : def;
                tell(name, got, "is not a whole number", taken.toString().utf8());
                return taken;
            }
            case rt::Type::Float:
                // Counts of seconds and of times: finite, not below 0.
                if (got.isNumber() && std::isfinite(got.asNumber()) && got.asNumber() >= 0) return rt::Value(got.asNumber());
                tell(name, got, "is not a number of 0 or more", def.toString().utf8());
                return def;
            default: return def;
        }
    }

    rt::Ref<rt::Anon> record(const rt::Ref<rt::Anon>& defs, const rt::Ref<rt::Anon>& got, const std::string& prefix) {
        rt::Ref<rt::Anon> out(new rt::Anon());
        for (auto& [key, def] : defs->fields()) {
            std::string name = prefix + key.utf8();
            // A member the file lacks (a record of an older version) takes its default untold.
            if (!got->has(key)) {
                out->set(key, copyValue(def));
                continue;
            }
            rt::Value g = got->get(key);
            if (auto subDef = def.as<rt::Anon>()) {
                auto sub = g.as<rt::Anon>();
                if (!sub) tell(name, g, "is not a record", "the defaults");
                out->set(key, rt::Value(record(subDef, sub ? sub : subDef, name + ".")));
            } else {
                out->set(key, copyValue(member(name, def, g)));
            }
        }
        return out;
    }
};

}  // namespace
}  // namespace props_reading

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

rt::Ref<rt::Anon> GameProps::sanitize(const rt::Value& v, const std::string& file, int* reset) {
    auto got = v.as<rt::Anon>();
    if (!got) return nullptr;
    props_reading::Reader r{file};
    auto out = r.record(DEFAULT_PROPS ? DEFAULT_PROPS : makeDefaults(), got, "");
    if (reset) *reset = r.reset;
    return out;
}

rt::String GameProps::path() { return State::PREFIX_SAVE_PATH + rt::String("props"); }

void GameProps::load() {
    // Never the defaults object itself: changing the settings must not change the defaults.
    std::string file = hxd::Save::savePath(path()).utf8();
    hxd::Save::Read r = hxd::Save::read(path(), false, {});
    int reset = 0;
    rt::Ref<rt::Anon> read = r.found == hxd::Save::Found::Value ? sanitize(r.value, file, &reset) : nullptr;
    // A file whose value is no settings record is kept too, before the defaults are written.
    if (r.found == hxd::Save::Found::Value && !read) hxd::Save::setAside(file, "not a settings record");
    Props = read ? read : copy(DEFAULT_PROPS);
    // Settings taken as their default: the file as it was is kept, and the settings now in use
    // replace it, so that the next start reads them whole.
    if (reset > 0) {
        hxd::Save::setAside(file, std::to_string(reset) + (reset == 1 ? " setting" : " settings") +
                                      " of the wrong kind or out of range");
        save();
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
