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
#include "map/PlatformLevel.h"
#include "map/Trigger.h"
#include "rt/Array.h"
#include "rt/Enum.h"
#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "logic/Script.h"
#include "ent/EntityKind.h"
#include "ent/active/Active.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "h2d/Layers.h"
#include "h2d/col/Bounds.h"
#include "h3d/scene/Object.h"
#include "map/ZLevel2d.h"
#include "map/ZLevel3d.h"
#include "map/fx/TileGroupAnim.h"
#include "rt/Class.h"
#include <cmath>

namespace logic {

using rt::String;
using rt::Value;
using Args = ScriptGlobals::Args;


namespace script_level {
namespace {

// Throws with op in the message when there is no game or no level, so callers can use the returned
// reference without a null check. They must not keep it past the call: it does not hold the level
// alive.
map::Level& levelOf(const ScriptGlobals& g, const char* op) {
    if (!g.game || !g.game->level) rt::throwError(Value(String(op) + String(" needs a level")));
    return *g.game->level;
}
// Puts the text of the rejected value in the error, so a script author sees what was passed in
// place of a trigger.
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
    // Stops at the first character that is not a digit: "12ab" gives 12, while "ab" and "-5" give
    // 0 because no sign is read.
    for (; p < t.size() && isDigit(t[p]); p++) n = n * 10 + int32_t(t[p] - u'0');
    return n;
}

// The level flags by number.
const char* const kLevelFlags[] = {"NoAttack",     "NoMonsterSlot", "NoSky",      "AutoScroll",  "WaterHorizon",
                                   "NoZSoilDecal", "HighCamera",    "NoOutline", "StreetCamera", "BigThing"};

// Tries before it gives up on a rectangle with no free point.
constexpr int kMaxDraws = 10000;

// The named display layer of a 2D tile level; fails with "no layer " + name.
rt::Ref<map::fx::TileGroupAnim> layerOf(const ScriptGlobals& g, const String& name) {
    // The cast gives null for a level that is not a 2D tile level. That case, an unknown name and
    // a null entry in the map all end in the same error below.
    auto* l = dynamic_cast<map::ZLevel2d*>(&levelOf(g, "layer"));
    if (l) {
        auto it = l->layers.find(name);
        if (it != l->layers.end() && it->second) return it->second;
    }
    rt::throwError(Value(String("no layer ") + name));
}
map::ZLevel3d& level3d(const ScriptGlobals& g, const char* op) {
    // Adds the level type to the check levelOf makes, so no level and a level of another type fail
    // with different messages.
    auto* l = dynamic_cast<map::ZLevel3d*>(&levelOf(g, op));
    if (!l) rt::throwError(Value(String(op) + String(" needs a 3D level")));
    return *l;
}
// v moved by step towards target without passing it.
double towards(double v, double target, double step) {
    // Clamping returns target itself on the last step: from 3 towards 5 by 3, min(6, 5) is 5. The
    // wait callbacks rely on this to test arrival with an exact comparison of doubles. A step of 0
    // never arrives.
    return v < target ? std::min(v + step, target) : std::max(v - step, target);
}

}  // namespace
}  // namespace script_level

using script_level::levelOf;

Value ScriptGlobals::removeTrigger(Args a) {
    auto t = script_level::triggerArg(a, 0, "removeTrigger");
    auto& list = levelOf(*this, "removeTrigger").triggers;
    auto it = std::find(list.begin(), list.end(), t);
    // A trigger that is no longer in the level's list is ignored, so removing it twice does no
    // harm. Erasing keeps the order of the others, which decides which anchor getAnchor finds
    // first.
    if (it != list.end()) list.erase(it);
    return Value();
}

// Turns a text such as "Goto(id)" into an Action value in two stages: split it into a name and
// arguments, then match both the name and the number of arguments. Whatever matches no case ends
// in the error at the bottom.
rt::Ref<rt::EnumValue> ScriptGlobals::triggerAction(const String& kind) {
    using script_level::isDigit;
    using script_level::isLetter;
    // "Name(args)" with letters for the name and letters, digits and commas for the arguments.
    std::u16string_view t = kind.view();
    // The whole text is the default name. That lets "ScrollStop" through without brackets, and
    // makes a malformed text appear in full in the error.
    String name = kind;
    std::vector<String> args;
    size_t p = 0;
    while (p < t.size() && isLetter(t[p])) p++;
    // Needs a name, both brackets and at least one character between them. "Goto(a)" has size 7
    // and p = 4, so 6 < 7 passes; "Goto()" has size 6 and fails, keeping its whole text as the
    // name.
    if (p > 0 && p + 2 < t.size() + 0 && t[p] == u'(' && t.back() == u')') {
        // Drops the name and both brackets: for "Goto(a)" it starts at 5 and takes 7 - 4 - 2 = 1
        // character.
        std::u16string_view inner = t.substr(p + 1, t.size() - p - 2);
        bool ok = !inner.empty() &&
                  std::all_of(inner.begin(), inner.end(), [](char16_t c) { return isLetter(c) || isDigit(c) || c == u','; });
        if (ok) {
            name = kind.substr(0, int(p));
            size_t s = 0;
            // Splits at commas and keeps empty pieces. "3,12" gives "3", then s = 2 gives "12";
            // "a," gives "a" and an empty text, so it counts as two arguments.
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
    // The argument count is part of the match: "Anchor(a,b)" skips this case and is reported as an
    // unknown kind, with just the name "Anchor".
    if (is("Anchor") && n == 1) {
        // The array must have one entry for each parameter of the constructor, so one that the
        // text can't supply is passed as null.
        Value ps[] = {Value(args[0]), Value()};
        return info.createIndex(Action::Anchor, ps);
    }
    if ((is("Custom") || is("Event")) && n == 1) {
        Value ps[] = {Value(args[0])};
        return info.createIndex(is("Custom") ? Action::Custom : Action::Event, ps);
    }
    if (is("FastTrip") && n == 2) {
        // Both arguments go through leadingInt, so one that starts with a letter becomes 0 and
        // raises no error.
        Value ps[] = {Value(script_level::leadingInt(args[0])), Value(script_level::leadingInt(args[1])), Value()};
        return info.createIndex(Action::FastTrip, ps);
    }
    if (is("Goto") && (n == 1 || n == 2)) {
        if (!Data::levelEntry) rt::throwError("changeTrigger needs the levelEntry sheet");
        // The first argument is resolved to its row in the levelEntry sheet, so the action carries
        // the row and not the id. The second stays plain text, or null when left out.
        Value ps[] = {Data::levelEntry->resolve(Value(args[0])), n == 2 ? Value(args[1]) : Value()};
        return info.createIndex(Action::Goto, ps);
    }
    // A constructor without parameters is a shared constant, so it is fetched and not built with
    // createIndex.
    if (is("ScrollStop") && n == 0) return info.constant(Action::ScrollStop);
    rt::throwError(Value(String("Unknown trigger kind ") + name));
}

Value ScriptGlobals::changeTrigger(Args a) {
    auto t = script_level::triggerArg(a, 0, "changeTrigger");
    // The text is parsed before the assignment, so an unknown kind throws and leaves the old
    // action in place. The level's list refers to this same trigger and needs no update.
    t->action = triggerAction(script_api::str(a, 1));
    return Value();
}

Value ScriptGlobals::getAnchor(Args a) {
    String name = script_api::str(a, 0);
    // The first match in list order wins when two anchors share a name. The isString test comes
    // before asString because an Anchor's parameter is not assumed to be text.
    for (auto& t : levelOf(*this, "getAnchor").triggers)
        if (t->is(Action::Anchor) && t->param(0).isString() && t->param(0).asString() == name) return Value(t);
    rt::throwError(Value(String("Missing anchor ") + name));
}

// Returns the Goto triggers ordered from the nearest to the farthest from the point (x, y), or an
// empty array when the level has none.
Value ScriptGlobals::getNearestExits(Args a) {
    double x = script_api::num(a, 0), y = script_api::num(a, 1);
    std::vector<rt::Ref<map::Trigger>> exits;
    for (auto& t : levelOf(*this, "getNearestExits").triggers)
        if (t->is(Action::Goto)) exits.push_back(t);
    auto d2 = [&](const rt::Ref<map::Trigger>& t) {
        // Measures to the middle of the trigger's first cell, whatever the trigger's size. The
        // square root is left out as it would not change the order: from (0, 0) a trigger at (2,
        // 1) gives 2.5² + 1.5² = 8.5.
        double dx = t->x + 0.5 - x, dy = t->y + 0.5 - y;
        return dx * dx + dy * dy;
    };
    // A stable sort keeps exits at equal distance in the level's order, so the result is the same
    // on each call.
    std::stable_sort(exits.begin(), exits.end(), [&](auto& l, auto& r) { return d2(l) < d2(r); });
    auto out = rt::create<rt::Array>();
    for (auto& t : exits) out->push(Value(t));
    return Value(out);
}

namespace script_level {
namespace {
void writeCells(map::Level& l, double x, double y, double w, double h, const String& kind, bool extra) {
    if (!Data::collide) rt::throwError("setCollide needs the collide sheet");
    // The kind is resolved once, before the loops, so an unknown one fails before a cell has been
    // changed.
    String id = cdb::member(Data::collide->resolve(Value(kind)), "id").toString();
    // Origin and size are cut to whole numbers separately: x = 1.6 with w = 1.6 gives x0 = 1 and
    // iw = 1, so just column 1 is written. A width or height below 1 writes nothing.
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
    // Reads the rectangle by field name, so a script can pass any object that has x, y, width and
    // height. The cells are then written exactly as for setCollide.
    auto f = [&](const char* n) { return cdb::member(r, n).toFloat(); };
    script_level::writeCells(levelOf(*this, "setCollideRect"), f("x"), f("y"), f("width"), f("height"), script_api::str(a, 1), script_api::flag(a, 2));
    return Value();
}

Value ScriptGlobals::getCollide(Args a) {
    return Value(levelOf(*this, "getCollide").getCollide(rt::truncToInt(script_api::num(a, 0)), rt::truncToInt(script_api::num(a, 1)), script_api::flag(a, 2)));
}

Value ScriptGlobals::fcollide(Args a) {
    ent::Entity* e = nullptr;
    // The third argument is optional: anything other than a script entity leaves e null, which is
    // also what selectPos passes.
    if (auto h = script_api::arg(a, 2).as<ScriptEntity>()) e = h->e.get();
    return Value(levelOf(*this, "fcollide").fcollide(script_api::num(a, 0), script_api::num(a, 1), e, true));
}

// Finds a free point by drawing random ones and testing each with fcollide. With x = 10 and w = 4
// the draws fall between 10 and 14. A rectangle with little free space may fail even though a free
// point exists.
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
    // The position in the table is the flag's number: "NoSky" is third and so flag 2. Reordering
    // the table would change which flag a script's name refers to.
    for (int i = 0; i < int(std::size(script_level::kLevelFlags)); i++)
        if (name == String(script_level::kLevelFlags[i])) {
            // Without a second argument the flag is set. The result is true for clearing as well,
            // so it says the name was known, not what the flag's state is.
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

// Resumes when the trigger's edge on the hero's side enters the camera view, compared along y for
// a trigger wider than tall, else along x.
Value ScriptGlobals::a_waitTrigger(Args a) {
    Value k = script_api::arg(a, 0);
    rt::Ref<map::Trigger> t = script_level::triggerArg(a, 1, "waitTrigger");
    if (!game || !game->event) rt::throwError("waitTrigger needs the game");
    // The callback runs long after this call returns, so it holds a counted reference to this
    // object and not a bare pointer.
    rt::Ref<ScriptGlobals> self(this);
    game->event->waitUntil([self, t, k](double) {
        Game* g = self->game.get();
        // With no hero or sprite for the moment, the wait goes on and is tried again on the next
        // call.
        if (!g || !g->hero || !g->hero->sprite) return false;
        // The view is read anew each time, because the camera moves while the script waits.
        Value s = self->getScroll({});
        auto f = [&](const char* n) { return rt::getField(s, String(n)).toFloat(); };
        double hx = g->hero->sprite->x, hy = g->hero->sprite->y;
        bool in;
        // The view's y is its middle. With y = 100 and height 40 it spans 80 to 120: for a hero
        // above a wide trigger at y = 130, 130 < 120 fails and the wait goes on until the camera's
        // y passes 110. A hero below compares the trigger's bottom edge with the view's top.
        if (t->height < t->width)
            in = hy > t->y ? t->y + t->height > f("y") - f("height") / 2 : t->y < f("y") + f("height") / 2;
        else
            in = hx > t->x ? t->x + t->width > f("x") - f("width") / 2 : t->x < f("x") + f("width") / 2;
        if (!in) return false;
        script_api::callK(k);
        return true;
    });
    return Value();
}

// A plain object that blocks movement like a wall over (x, y) to (x + width, y + height).
Value ScriptGlobals::createCollide(Args a) {
    // Called for its check alone: it throws before an entity is created when there is no level.
    levelOf(*this, "createCollide");
    auto e = rt::create<ent::Entity>(ent::EntityKind::plain(ent::EntityKind::ENull), script_api::coord(a, 0, "createCollide"),
                                      script_api::coord(a, 1, "createCollide"));
    auto b = rt::create<h2d::col::Bounds>();
    // The box is relative to the entity, so it starts at 0, 0 and the entity's own position places
    // it in the level.
    b->set(0, 0, script_api::coord(a, 2, "createCollide"), script_api::coord(a, 3, "createCollide"));
    e->collideBounds = b;
    e->set_isCollide(true);
    return Value(rt::create<ScriptEntity>(e, script));
}

Value ScriptGlobals::setLayerX(Args a) {
    script_level::layerOf(*this, script_api::str(a, 0))->set_x(script_api::coord(a, 1, "setLayerX"));
    return Value();
}
Value ScriptGlobals::setLayerY(Args a) {
    script_level::layerOf(*this, script_api::str(a, 0))->set_y(script_api::coord(a, 1, "setLayerY"));
    return Value();
}
Value ScriptGlobals::layerOver(Args a) {
    auto l = script_level::layerOf(*this, script_api::str(a, 0));
    // Does nothing when the parent is not an h2d::Layers, since just that type can reorder its
    // children within a layer.
    if (auto* parent = dynamic_cast<h2d::Layers*>(l->parent)) parent->over(l.get());
    return Value();
}

Value ScriptGlobals::a_layerAlpha(Args a) {
    Value k = script_api::arg(a, 0);
    auto l = script_level::layerOf(*this, script_api::str(a, 1));
    double target = script_api::num(a, 2);
    double speed = script_api::num(a, 3, 1);
    // Fading down needs a negative step, so the script can give a plain speed for both directions:
    // from 1 to 0.5 with speed 2, alpha changes by -0.02 per unit of dt.
    if (target < l->alpha) speed = -std::abs(speed);
    game->event->waitUntil([l, target, speed, k](double dt) {
        l->alpha += speed * 0.01 * dt;
        // Waits until alpha has gone strictly past the target in the direction of travel; the next
        // line then removes the overshoot, so alpha ends on the exact value.
        if (speed > 0 ? !(l->alpha > target) : !(l->alpha < target)) return false;
        l->alpha = target;
        script_api::callK(k);
        return true;
    });
    return Value();
}

Value ScriptGlobals::a_moveLayerY(Args a) {
    Value k = script_api::arg(a, 0);
    auto l = script_level::layerOf(*this, script_api::str(a, 1));
    double target = script_api::num(a, 2);
    // With the default speed of 1 the layer moves 0.1 per unit of dt, so a distance of 5 takes
    // about 50 units.
    double rate = script_api::num(a, 3, 1) * 0.1;
    game->event->waitUntil([l, target, rate, k](double dt) {
        l->set_y(script_level::towards(l->y, target, rate * dt));
        if (l->y != target) return false;
        script_api::callK(k);
        return true;
    });
    return Value();
}

Value ScriptGlobals::a_moveWaterLevel(Args a) {
    Value k = script_api::arg(a, 0);
    // The counted reference keeps this level alive for the callback even if the game moves to
    // another level during the wait.
    rt::Ref<map::ZLevel3d> l(&script_level::level3d(*this, "moveWaterLevel"));
    double target = script_api::num(a, 1);
    double speed = script_api::num(a, 2, 1);
    game->event->waitUntil([l, target, speed, k](double dt) {
        double w = script_level::towards(l->getWaterLevel(), target, speed * 0.01 * dt);
        l->setWaterLevel(w);
        // Tests the computed w and not a value read back from the level, so the end of the wait
        // does not depend on how the level stores it.
        if (w != target) return false;
        script_api::callK(k);
        return true;
    });
    return Value();
}

Value ScriptGlobals::setHeight(Args a) {
    map::ZLevel3d& l = script_level::level3d(*this, "setHeight");
    // Heights are stored row by row: x = 3, y = 2 in a level 10 wide gives 23. The sum is done in
    // 64 bits so that a large y can't overflow before the range check.
    int64_t i = int64_t(script_api::intArg(a, 0)) + int64_t(script_api::intArg(a, 1)) * l.width;
    if (i < 0) rt::throwError(Value(String("setHeight: outside the level")));
    // The list grows on demand, with 0 for the cells in between: writing index 23 into 20 entries
    // makes it 24 long.
    if (size_t(i) >= l.heights.size()) l.heights.resize(size_t(i) + 1, 0);
    l.heights[size_t(i)] = script_api::intArg(a, 2);
    return Value();
}

Value ScriptGlobals::removeWorldObject(Args a) {
    String name = script_api::str(a, 0);
    map::Level& l = levelOf(*this, "removeWorldObject");
    // A level without a 3D root counts as one where the object was not found.
    rt::Ref<h3d::scene::Object> o = l.root3d ? l.root3d->getObjectByName(name) : nullptr;
    if (!o) rt::throwError(Value(name + String(" not found")));
    o->remove();
    // The counted reference keeps the object alive once it has left the scene, so the script can
    // still use it.
    return Value(o);
}

Value ScriptGlobals::setWind(Args a) {
    auto* l = dynamic_cast<map::PlatformLevel*>(&levelOf(*this, "setWind"));
    if (!l) rt::throwError(Value(String("setWind needs a platform level")));
    // Without an argument the wind is set to 0.
    l->setWind(a.size() > 0 ? a[0].toFloat() : 0.0);
    return Value();
}
Value ScriptGlobals::clearCheckpoints(Args) {
    if (!game) rt::throwError("clearCheckpoints needs the game");
    // Loops over a copy, because activating a checkpoint may add or remove entities, and changing
    // the game's own list would break the iteration.
    std::vector<rt::Ref<ent::Entity>> list = game->entities;
    for (auto& e : list)
        if (e->kind.tag == ent::EntityKind::EActive && e->kind.name == String("Checkpoint"))
            if (auto* o = dynamic_cast<ent::active::Active*>(e.get())) o->activate(false);
    return Value();
}

}  // namespace logic
