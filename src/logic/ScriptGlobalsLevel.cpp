// The script API's group on the current level: its triggers, collision cells and level flags.
#include <algorithm>
#include <string>

#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "game/Action.h"
#include "game/Data.h"
#include "game/Game.h"
#include "hxd/Math.h"
#include "logic/ScriptApi.h"
#include "logic/ScriptEntity.h"
#include "logic/ScriptGlobals.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "rt/Array.h"
#include "rt/Enum.h"

namespace logic {

using rt::String;
using rt::Value;
using Args = ScriptGlobals::Args;


namespace script_level {
namespace {

map::Level& levelOf(const ScriptGlobals& g, const char* op) {
    if (!g.game || !g.game->level) rt::throwError(Value(String(op) + String(" needs a level")));
    return *g.game->level;
}
rt::Ref<map::Trigger> triggerArg(Args a, size_t i, const char* op) {
    auto t = script_api::arg(a, i).as<map::Trigger>();
    if (!t) rt::throwError(Value(String(op) + String(": not a trigger: ") + script_api::arg(a, i).toString()));
    return t;
}
bool isLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// The whole number at the start of the text; 0 when it holds none.
int32_t leadingInt(const String& s) {
    std::u16string_view t = s.view();
    int32_t n = 0;
    size_t p = 0;
    for (; p < t.size() && isDigit(t[p]); p++) n = n * 10 + int32_t(t[p] - u'0');
    return n;
}

// The level flags by number.
const char* const kLevelFlags[] = {"NoAttack",     "NoMonsterSlot", "NoSky",      "AutoScroll",  "WaterHorizon",
                                   "NoZSoilDecal", "HighCamera",    "NoOutline", "StreetCamera", "BigThing"};

// Tries before it gives up on a rectangle with no free point.
constexpr int kMaxDraws = 10000;

}  // namespace
}  // namespace script_level

using script_level::levelOf;

Value ScriptGlobals::removeTrigger(Args a) {
    auto t = script_level::triggerArg(a, 0, "removeTrigger");
    auto& list = levelOf(*this, "removeTrigger").triggers;
    auto it = std::find(list.begin(), list.end(), t);
    if (it != list.end()) list.erase(it);
    return Value();
}

rt::Ref<rt::EnumValue> ScriptGlobals::triggerAction(const String& kind) {
    using script_level::isDigit;
    using script_level::isLetter;
    // "Name(args)" with letters for the name and letters, digits and commas for the arguments.
    std::u16string_view t = kind.view();
    String name = kind;
    std::vector<String> args;
    size_t p = 0;
    while (p < t.size() && isLetter(t[p])) p++;
    if (p > 0 && p + 2 < t.size() + 0 && t[p] == u'(' && t.back() == u')') {
        std::u16string_view inner = t.substr(p + 1, t.size() - p - 2);
        bool ok = !inner.empty() &&
                  std::all_of(inner.begin(), inner.end(), [](char16_t c) { return isLetter(c) || isDigit(c) || c == u','; });
        if (ok) {
            name = kind.substr(0, int(p));
            size_t s = 0;
            for (;;) {
                size_t c = inner.find(u',', s);
                args.push_back(String(inner.substr(s, c == std::u16string_view::npos ? std::u16string_view::npos : c - s)));
                if (c == std::u16string_view::npos) break;
                s = c + 1;
            }
        }
    }
    auto& info = Action::info();
    auto is = [&](const char* n) { return name == String(n); };
    size_t n = args.size();
    if (is("Anchor") && n == 1) {
        Value ps[] = {Value(args[0]), Value()};
        return info.createIndex(Action::Anchor, ps);
    }
    if ((is("Custom") || is("Event")) && n == 1) {
        Value ps[] = {Value(args[0])};
        return info.createIndex(is("Custom") ? Action::Custom : Action::Event, ps);
    }
    if (is("FastTrip") && n == 2) {
        Value ps[] = {Value(script_level::leadingInt(args[0])), Value(script_level::leadingInt(args[1])), Value()};
        return info.createIndex(Action::FastTrip, ps);
    }
    if (is("Goto") && (n == 1 || n == 2)) {
        if (!Data::levelEntry) rt::throwError("changeTrigger needs the levelEntry sheet");
        Value ps[] = {Data::levelEntry->resolve(Value(args[0])), n == 2 ? Value(args[1]) : Value()};
        return info.createIndex(Action::Goto, ps);
    }
    if (is("ScrollStop") && n == 0) return info.constant(Action::ScrollStop);
    rt::throwError(Value(String("Unknown trigger kind ") + name));
}

Value ScriptGlobals::changeTrigger(Args a) {
    auto t = script_level::triggerArg(a, 0, "changeTrigger");
    t->action = triggerAction(script_api::str(a, 1));
    return Value();
}

Value ScriptGlobals::getAnchor(Args a) {
    String name = script_api::str(a, 0);
    for (auto& t : levelOf(*this, "getAnchor").triggers)
        if (t->is(Action::Anchor) && t->param(0).isString() && t->param(0).asString() == name) return Value(t);
    rt::throwError(Value(String("Missing anchor ") + name));
}

Value ScriptGlobals::getNearestExits(Args a) {
    double x = script_api::num(a, 0), y = script_api::num(a, 1);
    std::vector<rt::Ref<map::Trigger>> exits;
    for (auto& t : levelOf(*this, "getNearestExits").triggers)
        if (t->is(Action::Goto)) exits.push_back(t);
    auto d2 = [&](const rt::Ref<map::Trigger>& t) {
        double dx = t->x + 0.5 - x, dy = t->y + 0.5 - y;
        return dx * dx + dy * dy;
    };
    std::stable_sort(exits.begin(), exits.end(), [&](auto& l, auto& r) { return d2(l) < d2(r); });
    auto out = rt::create<rt::Array>();
    for (auto& t : exits) out->push(Value(t));
    return Value(out);
}

namespace script_level {
namespace {
void writeCells(map::Level& l, double x, double y, double w, double h, const String& kind, bool extra) {
    if (!Data::collide) rt::throwError("setCollide needs the collide sheet");
    String id = cdb::member(Data::collide->resolve(Value(kind)), "id").toString();
    int32_t x0 = rt::truncToInt(x), y0 = rt::truncToInt(y), iw = rt::truncToInt(w), ih = rt::truncToInt(h);
    for (int32_t i = 0; i < iw; i++)
        for (int32_t j = 0; j < ih; j++) {
            if (extra) l.setExtraCollide(x0 + i, y0 + j, id);
            else l.setCollide(x0 + i, y0 + j, id);
        }
}
}  // namespace
}  // namespace script_level

Value ScriptGlobals::setCollide(Args a) {
    script_level::writeCells(levelOf(*this, "setCollide"), script_api::num(a, 0), script_api::num(a, 1), script_api::num(a, 2), script_api::num(a, 3), script_api::str(a, 4), script_api::flag(a, 5));
    return Value();
}

Value ScriptGlobals::setCollideRect(Args a) {
    Value r = script_api::arg(a, 0);
    auto f = [&](const char* n) { return cdb::member(r, n).toFloat(); };
    script_level::writeCells(levelOf(*this, "setCollideRect"), f("x"), f("y"), f("width"), f("height"), script_api::str(a, 1), script_api::flag(a, 2));
    return Value();
}

Value ScriptGlobals::getCollide(Args a) {
    return Value(levelOf(*this, "getCollide").getCollide(rt::truncToInt(script_api::num(a, 0)), rt::truncToInt(script_api::num(a, 1)), script_api::flag(a, 2)));
}

Value ScriptGlobals::fcollide(Args a) {
    ent::Entity* e = nullptr;
    if (auto h = script_api::arg(a, 2).as<ScriptEntity>()) e = h->e.get();
    return Value(levelOf(*this, "fcollide").fcollide(script_api::num(a, 0), script_api::num(a, 1), e, true));
}

Value ScriptGlobals::selectPos(Args a) {
    map::Level& l = levelOf(*this, "selectPos");
    double x = script_api::num(a, 0), y = script_api::num(a, 1), w = script_api::num(a, 2), h = script_api::num(a, 3);
    // A rectangle without a free point would draw for ever: give up after a bounded number.
    for (int n = 0; n < script_level::kMaxDraws; n++) {
        double px = x + hxd::Math::random() * w;
        double py = y + hxd::Math::random() * h;
        if (!l.fcollide(px, py, nullptr, true)) {
            auto out = rt::create<rt::Anon>();
            out->set(String("x"), Value(px));
            out->set(String("y"), Value(py));
            return Value(out);
        }
    }
    rt::throwError(Value(String("selectPos: no free point in the rectangle ") + rt::Value(x).toString() + String(",") +
                         rt::Value(y).toString() + String(" ") + rt::Value(w).toString() + String("x") +
                         rt::Value(h).toString()));
}

Value ScriptGlobals::setLevelFlag(Args a) {
    String name = script_api::str(a, 0);
    map::Level& l = levelOf(*this, "setLevelFlag");
    for (int i = 0; i < int(std::size(script_level::kLevelFlags)); i++)
        if (name == String(script_level::kLevelFlags[i])) {
            if (script_api::flag(a, 1, true)) l.setFlag(i);
            else l.unsetFlag(i);
            return Value(true);
        }
    rt::throwError(Value(String("Unknown flag '") + name + String("'")));
}

Value ScriptGlobals::initLevel(Args) {
    levelOf(*this, "initLevel").init();
    return Value();
}

Value ScriptGlobals::getWidth(Args) { return Value(levelOf(*this, "getWidth").width); }

Value ScriptGlobals::a_waitTrigger(Args) { script_api::notBuilt("waitTrigger", "the camera's scroll snapshot (Scroll)"); }
Value ScriptGlobals::createCollide(Args) { script_api::notBuilt("createCollide", "plain world objects (ent.Entity of kind ENull)"); }
Value ScriptGlobals::setLayerX(Args) { script_api::notBuilt("setLayerX", "the 2D tile level's layers (map.ZLevel2d.layers)"); }
Value ScriptGlobals::setLayerY(Args) { script_api::notBuilt("setLayerY", "the 2D tile level's layers (map.ZLevel2d.layers)"); }
Value ScriptGlobals::layerOver(Args) { script_api::notBuilt("layerOver", "the 2D tile level's layers (map.ZLevel2d.layers)"); }
Value ScriptGlobals::a_layerAlpha(Args) { script_api::notBuilt("layerAlpha", "the 2D tile level's layers (map.ZLevel2d.layers)"); }
Value ScriptGlobals::a_moveLayerY(Args) { script_api::notBuilt("moveLayerY", "the 2D tile level's layers (map.ZLevel2d.layers)"); }
Value ScriptGlobals::a_moveWaterLevel(Args) { script_api::notBuilt("moveWaterLevel", "map.ZLevel3d"); }
Value ScriptGlobals::setHeight(Args) { script_api::notBuilt("setHeight", "map.ZLevel3d"); }
Value ScriptGlobals::removeWorldObject(Args) { script_api::notBuilt("removeWorldObject", "the 3D level root (map.ZLevel3d)"); }
Value ScriptGlobals::setWind(Args) { script_api::notBuilt("setWind", "map.PlatformLevel.setWind"); }
Value ScriptGlobals::clearCheckpoints(Args) { script_api::notBuilt("clearCheckpoints", "ent.active.Active (Checkpoint)"); }

}  // namespace logic
