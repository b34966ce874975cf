/*
 * Holds the scene's ambient values (fog, light, water, sky, colour grading) and blends them from
 * one state to another. Named profiles come from a text file, read at the first lookup into a
 * table shared by all Env objects and decoded one by one when asked for. goto_ and play put the
 * start and end states into two helper Envs and set progress to 0; each update then moves
 * progress, lets sync write the blend into this Env and writes the colour matrix into the scene.
 * States travel as the record of getState and setState, so those two must agree on the order in
 * each list.
 */
#include "map/fx/Env.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "ent/Entity.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "global/Unserializer.h"
#include "h3d/Matrix.h"
#include "hxd/Res.h"
#include "hxd/fs/FileEntry.h"
#include "map/Level.h"
#include "map/fx/Scene.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/Excerpt.h"
#include "rt/Log.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"

namespace map::fx {

namespace env_impl {
namespace {

constexpr double PI = 3.14159265358979323846;
const char* const PROFILE_FILE = "extra/ambient.txt";

// One line of the profile file. It stays text until findProfile first asks for it, so a damaged
// profile is reported when it is used, not when the file is read.
struct Profile {
    rt::String str;  // the serialized text until decoded
    int line = 0;    // of the profile file, from 1
    rt::Value state;
    bool decoded = false;
    bool broken = false;  // the text did not decode into a record
};

// loaded means that reading was tried, not that it worked: after a failed read the table stays
// empty and lookups do not try the file again.
struct Profiles {
    bool loaded = false;
    std::unordered_map<rt::String, Profile> byName;
};

// Built on the first call. resetProfiles replaces the content, which ends the life of each Profile
// pointer that findProfile gave out before.
Profiles& profiles() {
    static Profiles p;
    return p;
}

// Blank by the trimming rule of the profile file: only spaces, tabs and line breaks.
bool isBlank(const rt::String& s) {
    for (int i = 0; i < s.length(); i++) {
        int c = s.charCodeAt(i);
        if (c != ' ' && (c < 9 || c > 13)) return false;
    }
    return true;
}

void loadProfiles(Profiles& p) {
    p.loaded = true;
    rt::String text;
    try {
        auto loader = hxd::Res::get_loader();
        if (!loader) rt::throwError(rt::Value(rt::String("no resource loader")));
        text = loader->load(rt::String(PROFILE_FILE))->toText();
    } catch (const rt::Error& e) {
        // Without the file every name is unknown; say once why.
        rt::trace(rt::Value(rt::String("Missing ") + rt::String(PROFILE_FILE) + rt::String(": ") + e.message()));
        return;
    }
    // Damaged content is said on every console, once, and the rest of the file is read.
    auto damaged = [](int line, const std::string& why) {
        rt::log::warning(std::string(PROFILE_FILE) + (line > 0 ? ", line " + std::to_string(line) : "") + ": " + why);
    };
    // Blank lines are counted too, so the number in a warning matches the line in an editor.
    int number = 0;
    for (const rt::String& line : text.split(rt::String("\n"))) {
        number++;
        if (isBlank(line)) continue;
        // Only the first = separates: "a=b=c" splits in three, the name a is taken off and the
        // rest is joined back to "b=c". The name is not trimmed, so a space before the = belongs
        // to it.
        std::vector<rt::String> parts = line.split(rt::String("="));
        if (parts.size() < 2) {
            damaged(number, "no \"name=\" before a profile in " + rt::excerpt(line).utf8());
            continue;
        }
        rt::String name = parts[0];
        parts.erase(parts.begin());
        Profile entry;
        entry.str = rt::String::join(parts, rt::String("="));
        entry.line = number;
        p.byName[name] = std::move(entry);  // a later line replaces an earlier one
    }
    if (p.byName.empty()) damaged(0, "no profile in the file");
}

// Why a decoded profile cannot be taken (null when it can): each of the environment's fields,
// a finite number (gamma) or a list of them.
rt::String invalidState(const rt::Value& state) {
    // Fields may be missing and lists may be short or empty: only what is there is checked, and
    // the first bad entry ends the check. setState fills the gaps.
    auto record = state.as<rt::Anon>();
    if (!record) return rt::String("not a record");
    static const char* const kLists[] = {"bloom", "dof", "fog", "color", "light", "water", "sky"};
    auto finite = [](const rt::Value& v) { return v.isNumber() && std::isfinite(v.asNumber()); };
    for (auto& [key, v] : record->fields()) {
        std::string k = key.utf8();
        if (k == "gamma") {
            if (!finite(v)) return rt::String("gamma: " + rt::excerpt(v.toString()).utf8() + " is not a finite number");
            continue;
        }
        if (std::find_if(std::begin(kLists), std::end(kLists), [&](const char* n) { return k == n; }) == std::end(kLists))
            return rt::String("unknown field " + rt::excerpt(key).utf8());
        auto list = v.as<rt::Array>();
        if (!list) return rt::String(k + ": " + rt::excerpt(v.toString()).utf8() + " is not a list of numbers");
        for (int i = 0; i < list->length(); i++)
            if (!finite(list->get(i)))
                return rt::String(k + "[" + std::to_string(i) + "]: " + rt::excerpt(list->get(i).toString()).utf8() +
                                  " is not a finite number");
    }
    // A record without fields passes the loop, so it is refused here; setState would otherwise
    // turn gamma, bloom and fog to 0.
    if (record->size() == 0) return rt::String("an empty profile");
    return rt::String();
}

// The entry of that name, decoded on first use; null when there is none.
Profile* findProfile(const rt::String& name) {
    Profiles& p = profiles();
    if (!p.loaded) loadProfiles(p);
    if (name.isNull()) return nullptr;
    auto it = p.byName.find(name);
    if (it == p.byName.end()) return nullptr;
    Profile& e = it->second;
    if (!e.decoded) {
        // Set before the attempt, so text that fails to decode is tried and reported once, not at
        // every lookup.
        e.decoded = true;
        rt::String why;
        try {
            if (isBlank(e.str)) {
                why = rt::String("an empty profile");
            } else {
                e.state = Unserializer::run(e.str);
                why = invalidState(e.state);
            }
        } catch (const rt::Error& err) {
            why = err.message();
        }
        if (!why.isNull()) {
            // Damaged content: said on every console, once per profile.
            rt::log::warning("Invalid profile " + name.utf8() + " in " + PROFILE_FILE + ", line " + std::to_string(e.line) + ": " +
                             why.utf8());
            // A broken entry stays in the table with an empty state, so callers can tell it from
            // an unknown name.
            e.state = rt::Value();
            e.broken = true;
        }
        e.str = rt::String();
    }
    return &e;
}

// A number of a profile array: past the end, or anything but a number, reads 0.
double num(const rt::Ref<rt::Array>& a, int i) {
    if (!a) return 0;
    rt::Value v = a->get(i);
    return v.isNumber() ? v.asNumber() : 0;
}

// Lets setState tell a missing entry, which may get a default, from a real 0, since num gives 0
// for both.
bool isNum(const rt::Ref<rt::Array>& a, int i) { return a && a->get(i).isNumber(); }

// An integer field from a number: truncated toward zero, wrapped into 32 bits (colours above
// 0x7FFFFFFF written unsigned keep their bits); NaN gives 0.
int32_t toInt32(double v) {
    if (!std::isfinite(v)) return 0;
    double t = std::trunc(v);
    if (t >= -2147483648.0 && t <= 2147483647.0) return int32_t(t);
    // Example: 0xA03B7D7A is 2688253306, above the int range; fmod leaves it unchanged and the
    // casts keep its bits, giving -1606713990. A negative remainder is moved up by 2^32 first,
    // because converting a negative double to uint32_t is undefined.
    double m = std::fmod(t, 4294967296.0);
    if (m < 0) m += 4294967296.0;
    return int32_t(uint32_t(m));
}

int32_t intAt(const rt::Ref<rt::Array>& a, int i) { return toInt32(num(a, i)); }

// Rounds to four decimals, halves upward: 0.12346 becomes 1234.6, floor(1235.1) is 1235, so
// 0.1235.
double round4(double v) { return std::floor(v * 10000 + 0.5) / 10000; }

rt::Ref<rt::Array> arrayOf(const rt::Value& state, const char* field) {
    return rt::getField(state, rt::String(field)).as<rt::Array>();
}

rt::Ref<rt::Array> numbers(std::initializer_list<rt::Value> values) {
    auto a = rt::create<rt::Array>();
    for (const rt::Value& v : values) a->push(v);
    return a;
}

rt::Value f4(double v) { return rt::Value(round4(v)); }

double lerp(double s, double t, double p) { return s + p * (t - s); }

// Each of the four bytes interpolated on its own and truncated toward zero.
int32_t lerpColor(int32_t s, int32_t t, double p) {
    if (s == t) return s;
    uint32_t out = 0;
    // Halfway from 0x204060 to 0x406080 the bytes 0x20 and 0x40 give 0x30, and the whole colour is
    // 0x305070. Blending the int as one number would let a byte spill into its neighbour.
    for (int shift = 0; shift < 32; shift += 8) {
        int sb = int((uint32_t(s) >> shift) & 0xFF), tb = int((uint32_t(t) >> shift) & 0xFF);
        int b = rt::clampToInt(std::trunc(sb + p * (tb - sb)));
        out |= uint32_t(b & 0xFF) << shift;
    }
    return int32_t(out);
}

}  // namespace
}  // namespace env_impl

void EnvFog::construct() {
    amount = 1;
    color = 0x73CFE9;
    dist = 20;
    power = 1.2;
    z = 0;
}

void EnvDof::construct() {
    amount = 1;
    dist = 20;
    power = 1.2;
}

// These values hold until the first setState. sourceEnv and targetEnv are not made here: each is
// an Env itself, so creating them would construct Envs without end. goto_ and play make them when
// needed.
void Env::construct() {
    shade = rt::create<EnvShade>();
    dynamicAmbient = rt::create<rt::Array>();
    fog = rt::create<EnvFog>();
    gamma = 1.2;
    dof = rt::create<EnvDof>();
    bloom = 0.05;
    bloomPower = 1.0;
    verticalBurn = rt::create<h3d::Vector>(1.5, 0.75, 0, 1);
    brightness = 0;
    saturation = 1;
    contrast = 0;
    hue = 0;
    colorBits = 273;
    colorBlend = 0;
    waterColor = int32_t(0xA03B7D7Au);
    waterColorLowQ = int32_t(0xA03B7D7Au);
    underWaterSaturation = 0.4;
    underWaterBrightness = -0.4;
    underWaterContrast = -0.4;
    ambient = 0.7;
    ambientColor = 0xFFFFFF;
    lightColor = 0xF8D3A6;
    lightPower = 1;
    // While this is set, update writes the scene's colour matrix even when no transition runs.
    forceUpdate = true;
    skyColor = 0x73CFE9;
    skyColorTop = 0x93DFF9;
    skyColorBottom = 0xFFFFFF;
    // 1 means that no transition is running.
    progress = 1;
    duration = 0;
}

// Gives an empty value both for an unknown name and for a profile that did not decode.
rt::Value Env::getProfile(const rt::String& name) {
    using namespace env_impl;
    Profile* p = findProfile(name);
    return p ? p->state : rt::Value();
}

void Env::resetProfiles() {
    using namespace env_impl;
    // The next lookup finds loaded false and reads the file again. Values already taken into an
    // Env stay as they are.
    profiles() = Profiles();
}

// Picks the most specific name that has an entry: the level's id with the time, then the id alone,
// then a default by time and era. A broken profile counts as an entry, so it is chosen as well.
rt::String Env::levelProfileName() {
    using namespace env_impl;
    Game* g = Game::inst.get();
    if (!g) return rt::String("def2d");
    State* s = g->state.get();
    if (g->level) {
        rt::String id = g->level->id();
        if (!id.isNull()) {
            rt::String withTime = id + rt::String("_") + g->getTimeString();
            if (findProfile(withTime)) return withTime;
            if (findProfile(id)) return id;
        }
    }
    if (!s || !s->currentTime) return rt::String("def2d");
    if (*s->currentTime == 3) return rt::String("defantik");
    return Game::eraOf(s->currentTime) == Game::Futur ? rt::String("def3d") : rt::String("def2d");
}

void Env::goto_(const rt::String& nameIn, rt::Callback<void()> end, double d) {
    using namespace env_impl;
    // A model's "env" event may come without a duration: anything but a finite positive length
    // is a change at once, never NaN spread through every value.
    if (!std::isfinite(d) || d < 0) d = 0;
    rt::String name = nameIn.isNull() ? levelProfileName() : nameIn;
    Profile* p = findProfile(name);
    if (!p || p->broken) {
        if (!p) rt::trace(rt::Value(rt::String("Unknown profile ") + name));
        if (end) {
            // The completion still comes after the time the change would have taken, so a sequence
            // waiting for it can go on. The current values and a running transition are left
            // alone.
            if (Game* g = Game::inst.get(); g && g->event) g->event->wait(d, end);
        }
        return;
    }
    rt::Value profile = p->state;
    targetName = name;
    duration = d;
    if (d == 0) {
        // Ends a running transition: with progress at 1 and onEnd cleared, update blends no
        // further and the earlier completion is not called. Shadow colours are refreshed directly,
        // because sync does that only during a blend.
        progress = 1;
        onEnd = nullptr;
        setState(profile);
        updateShadowColor();
        // Called last, with the new values in place, so it can start another transition itself.
        if (end) end();
        return;
    }
    progress = 0;
    onEnd = end;
    if (!targetEnv) targetEnv = rt::create<Env>();
    if (!sourceEnv) sourceEnv = rt::create<Env>();
    // The blend starts from the present values, so a goto_ in the middle of another transition
    // continues from the mix reached so far. The way through getState rounds them to four
    // decimals.
    sourceEnv->setState(getState());
    targetEnv->setState(profile);
}

void Env::setTarget(const rt::String& name) {
    using namespace env_impl;
    Profile* p = findProfile(name);
    if (!p || p->broken) {
        if (!p) rt::trace(rt::Value(rt::String("Unknown profile ") + name));
        return;
    }
    targetName = name;
    // During a transition only the end point is replaced; progress, duration and onEnd stay.
    // Writing to this Env instead would be lost, as sync overwrites its values at the next update.
    if (progress < 1 && targetEnv)
        targetEnv->setState(p->state);
    else
        setState(p->state);
}

// A flash: the state before change becomes the target and the state after it the source, so the
// changed values show first and then fade back to what was there.
void Env::play(rt::Callback<void()> change, rt::Callback<void()> end, double d) {
    if (!std::isfinite(d) || d < 0) d = 0;
    progress = 0;
    duration = d;
    onEnd = end;
    if (!targetEnv) targetEnv = rt::create<Env>();
    if (!sourceEnv) sourceEnv = rt::create<Env>();
    targetEnv->setState(getState());
    if (change) change();
    sourceEnv->setState(getState());
}

void Env::update(double tmod) {
    if (progress < 1) {
        // Sixty units of tmod make one unit of duration: with duration 2 and tmod 1 a step is
        // 1/120, so the blend takes 120 updates. With duration 0 a positive tmod divides to
        // infinity and min holds progress at 1.
        progress = std::min(1.0, progress + tmod / (duration * 60));
        // A flash of no length (0 / 0 on a frame of no time) ends rather than staying NaN.
        if (std::isnan(progress)) progress = 1;
        sync();
        // Through a copy: the completion may start another transition, which replaces onEnd while
        // it runs.
        if (progress == 1 && onEnd) {
            rt::Callback<void()> end = onEnd;
            end();
        }
    } else if (!forceUpdate) {
        return;
    }
    // Comes after the completion, so values it has changed reach the matrix in the same update.
    writeSceneMatrix();
}

// Works from the two end states and progress, not from the last blended values, so rounding does
// not build up from step to step. It does nothing until goto_ or play has made both helpers.
void Env::sync() {
    using namespace env_impl;
    if (!sourceEnv || !targetEnv) return;
    const Env& s = *sourceEnv;
    const Env& t = *targetEnv;
    double p = progress;
    int32_t oldShadeColor = shade->color;
    double oldShadePower = shade->power;

    fog->color = lerpColor(s.fog->color, t.fog->color, p);
    lightColor = lerpColor(s.lightColor, t.lightColor, p);
    ambientColor = lerpColor(s.ambientColor, t.ambientColor, p);
    shade->color = lerpColor(s.shade->color, t.shade->color, p);
    waterColor = lerpColor(s.waterColor, t.waterColor, p);
    waterColorLowQ = lerpColor(s.waterColorLowQ, t.waterColorLowQ, p);
    skyColor = lerpColor(s.skyColor, t.skyColor, p);
    skyColorTop = lerpColor(s.skyColorTop, t.skyColorTop, p);
    skyColorBottom = lerpColor(s.skyColorBottom, t.skyColorBottom, p);

    fog->amount = lerp(s.fog->amount, t.fog->amount, p);
    fog->dist = lerp(s.fog->dist, t.fog->dist, p);
    fog->power = lerp(s.fog->power, t.fog->power, p);
    fog->z = lerp(s.fog->z, t.fog->z, p);
    saturation = lerp(s.saturation, t.saturation, p);
    brightness = lerp(s.brightness, t.brightness, p);
    contrast = lerp(s.contrast, t.contrast, p);
    gamma = lerp(s.gamma, t.gamma, p);
    bloom = lerp(s.bloom, t.bloom, p);
    bloomPower = lerp(s.bloomPower, t.bloomPower, p);
    dof->amount = lerp(s.dof->amount, t.dof->amount, p);
    dof->power = lerp(s.dof->power, t.dof->power, p);
    dof->dist = lerp(s.dof->dist, t.dof->dist, p);
    ambient = lerp(s.ambient, t.ambient, p);
    lightPower = lerp(s.lightPower, t.lightPower, p);
    verticalBurn->x = lerp(s.verticalBurn->x, t.verticalBurn->x, p);
    verticalBurn->y = lerp(s.verticalBurn->y, t.verticalBurn->y, p);
    shade->power = lerp(s.shade->power, t.shade->power, p);
    shade->blur = lerp(s.shade->blur, t.shade->blur, p);
    underWaterSaturation = lerp(s.underWaterSaturation, t.underWaterSaturation, p);
    underWaterBrightness = lerp(s.underWaterBrightness, t.underWaterBrightness, p);
    underWaterContrast = lerp(s.underWaterContrast, t.underWaterContrast, p);

    // The hue turns the short way round.
    double d = std::fmod(t.hue - s.hue, 2 * PI);
    // From 3 to -3 the plain difference is -6; adding 2 pi gives about 0.283, so hue rises from 3
    // to 3.283, the same angle as -3.
    if (d > PI)
        d -= 2 * PI;
    else if (d <= -PI)
        d += 2 * PI;
    hue = s.hue + p * d;

    // Different mixes: the old one fades out over the first half, the new one in over the second.
    if (s.colorBits == t.colorBits) {
        colorBits = s.colorBits;
        colorBlend = lerp(s.colorBlend, t.colorBlend, p);
    } else if (p < 0.5) {
        // An old blend of 0.8 is down to 0.8 * 0.5 = 0.4 at p = 0.25. Both halves meet at 0 when p
        // is 0.5, so colorBits switches where neither mix has weight.
        colorBlend = s.colorBlend * (1 - 2 * p);
    } else {
        colorBits = t.colorBits;
        colorBlend = (2 * p - 1) * t.colorBlend;
    }

    // updateShadowColor goes through the entities, so it is called only when the blend really
    // changed the shadow's colour or power.
    if (shade->color != oldShadeColor || shade->power != oldShadePower) updateShadowColor();
}

// Packs the values into the record form of a profile. Positions are the contract with setState and
// with the profiles in the file, so moving an entry changes the meaning of both.
rt::Value Env::getState() const {
    using namespace env_impl;
    auto st = rt::create<rt::Anon>();
    st->set(rt::String("gamma"), f4(gamma));
    st->set(rt::String("bloom"), rt::Value(numbers({f4(bloom), f4(bloomPower)})));
    st->set(rt::String("dof"), rt::Value(numbers({f4(dof->amount), f4(dof->power), f4(dof->dist)})));
    st->set(rt::String("fog"),
            rt::Value(numbers({f4(fog->amount), f4(fog->power), f4(fog->dist), f4(fog->z), rt::Value(fog->color)})));
    st->set(rt::String("color"), rt::Value(numbers({f4(brightness), f4(saturation), f4(contrast), f4(hue),
                                                    rt::Value(colorBits), f4(colorBlend)})));
    st->set(rt::String("light"),
            rt::Value(numbers({f4(ambient), rt::Value(ambientColor), f4(lightPower), rt::Value(lightColor),
                               rt::Value(shade->color), f4(shade->power), f4(verticalBurn->x), f4(verticalBurn->y),
                               f4(shade->blur)})));
    st->set(rt::String("water"), rt::Value(numbers({rt::Value(waterColor), f4(underWaterSaturation),
                                                    f4(underWaterBrightness), f4(underWaterContrast),
                                                    rt::Value(waterColorLowQ)})));
    st->set(rt::String("sky"), rt::Value(numbers({rt::Value(skyColor), rt::Value(skyColorTop), rt::Value(skyColorBottom)})));
    return rt::Value(st);
}

// Replaces the values at once and leaves progress and onEnd alone. In gamma, bloom, dof, fog,
// color and light a missing number reads 0, except colorBlend and the shadow's blur, which have
// defaults of their own.
void Env::setState(const rt::Value& st) {
    using namespace env_impl;
    rt::Value g = rt::getField(st, rt::String("gamma"));
    gamma = g.isNumber() ? g.asNumber() : 0;
    auto b = arrayOf(st, "bloom");
    bloom = num(b, 0);
    bloomPower = num(b, 1);
    auto d = arrayOf(st, "dof");
    dof->amount = num(d, 0);
    dof->power = num(d, 1);
    dof->dist = num(d, 2);
    auto f = arrayOf(st, "fog");
    fog->amount = num(f, 0);
    fog->power = num(f, 1);
    fog->dist = num(f, 2);
    fog->z = num(f, 3);
    fog->color = intAt(f, 4);
    auto c = arrayOf(st, "color");
    brightness = num(c, 0);
    saturation = num(c, 1);
    contrast = num(c, 2);
    hue = num(c, 3);
    colorBits = intAt(c, 4);
    // A color list of five entries carries no blend and gets 1 rather than 0.
    colorBlend = c && c->length() >= 6 && isNum(c, 5) ? num(c, 5) : 1;
    auto l = arrayOf(st, "light");
    ambient = num(l, 0);
    ambientColor = intAt(l, 1);
    lightPower = num(l, 2);
    lightColor = intAt(l, 3);
    // The arguments are blur, colour and power, which the list holds at 8, 4 and 5. A new object
    // takes the old one's place, so a reference to shade kept elsewhere no longer follows this
    // Env.
    shade = rt::create<EnvShade>(l && l->length() > 8 && isNum(l, 8) ? num(l, 8) : 0.5, intAt(l, 4), num(l, 5));
    // Only x and y belong to the state; z and w keep what construct gave them.
    verticalBurn->x = num(l, 6);
    verticalBurn->y = num(l, 7);
    auto w = arrayOf(st, "water");
    if (!w) {
        waterColor = int32_t(0xA03B7D7Au);
        underWaterSaturation = 0.4;
        underWaterBrightness = -0.4;
        underWaterContrast = -0.4;
    } else {
        waterColor = intAt(w, 0);
        if (w->length() >= 2 && isNum(w, 1)) {
            underWaterSaturation = num(w, 1);
            underWaterBrightness = num(w, 2);
            underWaterContrast = num(w, 3);
        }
        // Without a fifth entry the low quality water takes the normal water colour.
        waterColorLowQ = w->length() > 4 && isNum(w, 4) ? intAt(w, 4) : waterColor;
    }
    auto s = arrayOf(st, "sky");
    if (!s) {
        skyColor = 0x00FFFF;
        skyColorTop = 0;
        skyColorBottom = 0xFFFFFF;
    } else {
        skyColor = intAt(s, 0);
        skyColorTop = intAt(s, 1);
        skyColorBottom = intAt(s, 2);
    }
}

// The angle is in radians. At 0, t would be the identity (c = 1 and s = 0 give _11 = 1 and _12 =
// 0), so the early return only saves a product.
void Env::colorHue(h3d::Matrix& m, double angle) {
    if (angle == 0) return;
    double c = std::cos(angle), s = std::sin(angle);
    const double lr = 0.212671, lg = 0.71516, lb = 0.072169;
    h3d::Matrix t;
    t._11 = lr + c * (1 - lr) - s * lr;
    t._12 = lr - c * lr + s * 0.143;
    t._13 = lr - c * lr - s * (1 - lr);
    t._21 = lg - c * lg - s * lg;
    t._22 = lg + c * (1 - lg) + s * 0.14;
    t._23 = lg - c * lg + s * lg;
    t._31 = lb - c * lb - s * lb;
    t._32 = lb - c * lb - s * 0.283;
    t._33 = lb + c * (1 - lb) + s * lb;
    t._34 = 0;
    t._41 = t._42 = t._43 = 0;
    m.multiply3x4(m, t);
}

rt::Ref<h3d::Matrix> Env::getColorMatrix(rt::Ref<h3d::Matrix> m) const {
    if (!m) m = rt::create<h3d::Matrix>();
    // The steps below build on what the matrix holds, so one passed in is cleared first. Their
    // order counts, as matrix products do not commute.
    m->identity();
    colorHue(*m, hue);
    // The stored saturation is neutral at 1 while the call takes an offset, neutral at 0: 0.4 is
    // passed as -0.6.
    m->colorSaturation(saturation - 1);
    m->colorContrast(contrast);
    m->colorBits(colorBits, colorBlend);
    m->colorLightness(brightness);
    return m;
}

// Writes into the matrix the scene already holds, so code sharing that object sees the change; a
// new one is made only when there is none.
void Env::writeSceneMatrix() const {
    Game* g = Game::inst.get();
    if (!g || !g->sfx) return;
    rt::Ref<h3d::Matrix>& m = g->sfx->colorMatrix;
    if (!m) m = rt::create<h3d::Matrix>();
    m->identity();
    colorHue(*m, hue);
    m->colorSaturation(saturation - 1);
    m->colorContrast(contrast);
    m->colorLightness(brightness);
    m->colorBits(colorBits, colorBlend);
}

void Env::updateShadowColor() {
    Game* g = Game::inst.get();
    if (!g || !g->state || Game::eraOf(g->state->currentTime) == Game::Futur) return;
    // A copy, so the loop stays valid if a sprite's update adds or removes entities; its
    // references keep them alive meanwhile.
    std::vector<rt::Ref<ent::Entity>> list = g->entities;
    for (auto& e : list)
        if (e && e->sprite) e->sprite->updateShadowColor();
}

}  // namespace map::fx

// The strings are the names reflection knows the members by; they do not follow a rename in C++.
QV_REFLECT(map::fx::EnvShade, "map.fx._Env.Shade") {
    b.constructor<>();
    b.field("blur", &map::fx::EnvShade::blur);
    b.field("color", &map::fx::EnvShade::color);
    b.field("power", &map::fx::EnvShade::power);
}

QV_REFLECT(map::fx::EnvFog, "map.fx._Env.Fog") {
    b.constructor<>();
    b.field("amount", &map::fx::EnvFog::amount);
    b.field("color", &map::fx::EnvFog::color);
    b.field("dist", &map::fx::EnvFog::dist);
    b.field("power", &map::fx::EnvFog::power);
    b.field("z", &map::fx::EnvFog::z);
}

QV_REFLECT(map::fx::EnvDof, "map.fx._Env.Dof") {
    b.constructor<>();
    b.field("amount", &map::fx::EnvDof::amount);
    b.field("dist", &map::fx::EnvDof::dist);
    b.field("power", &map::fx::EnvDof::power);
}

QV_REFLECT(map::fx::Env, "map.fx.Env") {
    b.constructor<>();
    b.field("shade", &map::fx::Env::shade);
    b.field("dynamicAmbient", &map::fx::Env::dynamicAmbient);
    b.field("fog", &map::fx::Env::fog);
    b.field("gamma", &map::fx::Env::gamma);
    b.field("dof", &map::fx::Env::dof);
    b.field("bloom", &map::fx::Env::bloom);
    b.field("bloomPower", &map::fx::Env::bloomPower);
    b.field("verticalBurn", &map::fx::Env::verticalBurn);
    b.field("brightness", &map::fx::Env::brightness);
    b.field("saturation", &map::fx::Env::saturation);
    b.field("contrast", &map::fx::Env::contrast);
    b.field("hue", &map::fx::Env::hue);
    b.field("colorBits", &map::fx::Env::colorBits);
    b.field("colorBlend", &map::fx::Env::colorBlend);
    b.field("waterColor", &map::fx::Env::waterColor);
    b.field("waterColorLowQ", &map::fx::Env::waterColorLowQ);
    b.field("underWaterSaturation", &map::fx::Env::underWaterSaturation);
    b.field("underWaterBrightness", &map::fx::Env::underWaterBrightness);
    b.field("underWaterContrast", &map::fx::Env::underWaterContrast);
    b.field("ambient", &map::fx::Env::ambient);
    b.field("ambientColor", &map::fx::Env::ambientColor);
    b.field("lightColor", &map::fx::Env::lightColor);
    b.field("lightPower", &map::fx::Env::lightPower);
    b.field("forceUpdate", &map::fx::Env::forceUpdate);
    b.field("skyColor", &map::fx::Env::skyColor);
    b.field("skyColorTop", &map::fx::Env::skyColorTop);
    b.field("skyColorBottom", &map::fx::Env::skyColorBottom);
    b.field("sourceEnv", &map::fx::Env::sourceEnv);
    b.field("targetEnv", &map::fx::Env::targetEnv);
    b.field("progress", &map::fx::Env::progress);
    b.field("duration", &map::fx::Env::duration);
    b.field("onEnd", &map::fx::Env::onEnd);
    b.field("targetName", &map::fx::Env::targetName);
    b.staticMethod("getProfile", &map::fx::Env::getProfile);
    // goto is a C++ keyword, hence goto_ in the code and the plain name here. The cast states the
    // exact signature to register.
    b.method("goto", static_cast<void (map::fx::Env::*)(const rt::String&, rt::Callback<void()>, double)>(&map::fx::Env::goto_));
    b.method("setTarget", &map::fx::Env::setTarget);
    b.method("play", &map::fx::Env::play);
    b.method("update", &map::fx::Env::update);
    b.method("sync", &map::fx::Env::sync);
    b.method("getState", &map::fx::Env::getState);
    b.method("setState", &map::fx::Env::setState);
    b.method("getColorMatrix", &map::fx::Env::getColorMatrix);
    b.method("updateShadowColor", &map::fx::Env::updateShadowColor);
}
