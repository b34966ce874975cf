/*
 * Implements the global functions that scripts call, from waits and threads to events, object
 * creation, maths, text and library loading. The table kOps ties a script name to a member
 * function; reflection and Op::call both reach that member through invoke, with the raw argument
 * list. An operation that waits takes the script's continuation among its arguments, usually
 * first, returns at once and has the continuation called later, often from the runner's wait
 * queue. Op::call also notes whether the call is in tail position, which continueLast uses to hand
 * the continuation to the interpreter. Operations act on the script that owns this API or, for
 * events, on the level's runner.
 */
#include "logic/ScriptGlobals.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "cdb/Index.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Console.h"
#include "h2d/HtmlText.h"
#include "hxd/Math.h"
#include "hxd/Rand.h"
#include "hxd/Res.h"
#include "hxd/fs/NotFound.h"
#include "hxd/res/Any.h"
#include "logic/Logic.h"
#include "logic/ScriptApi.h"
#include "logic/Script.h"
#include "logic/ScriptEffects.h"
#include "logic/ScriptInterp.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/Npc.h"
#include "ent/active/Active.h"
#include "ent/dd/Mob.h"
#include "ent/dd/Objects.h"
#include "ent/p/Mob.h"
#include "ent/s/Mob.h"
#include "ent/sf/Prophet.h"
#include "ent/l/Mob.h"
#include "ent/t/Mob.h"
#include "ent/z/Mob.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "logic/ScriptEntity.h"
#include "ui/UI.h"
#include "rt/Array.h"
#include "rt/Dynamic.h"
#include "rt/Error.h"
#include "rt/Log.h"
#include "rt/Map.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"

namespace logic {

using rt::String;
using rt::Value;
using Args = ScriptGlobals::Args;

namespace script_globals {
namespace {

// The monsters a top-down level holds at most, past what any level places or its script makes: a
// script's loop of `new` ends here, naming its line, instead of stalling the game for minutes
// (each monster costs a few kilobytes and its share of every frame).
constexpr size_t kMaxLevelMonsters = 256;

// Called before the monster is made, so with 255 listed one more is let in and with 256 the next
// is refused. Without a game there is nothing to count and the check passes.
void roomForMonster(const Game* game, const rt::String& kind) {
    if (game && game->monstersListed() >= kMaxLevelMonsters)
        rt::throwError(rt::Value(rt::String("A level holds at most " + std::to_string(kMaxLevelMonsters) +
                                            " monsters: no room for ") + kind));
}

// Reflection keeps the address of each entry as the method's environment, so this table must have
// static storage and its entries must not move. The name on the left is what scripts see and may
// differ from the member, as with "goto", a C++ keyword, and goto_.
const ScriptGlobals::Entry kOps[] = {
    {"a_wait", &ScriptGlobals::a_wait},
    {"a_waitUntil", &ScriptGlobals::a_waitUntil},
    {"a_block", &ScriptGlobals::a_block},
    {"async", &ScriptGlobals::async},
    {"split", &ScriptGlobals::split},
    {"sync", &ScriptGlobals::sync},
    {"a_resume", &ScriptGlobals::a_resume},
    {"__enter", &ScriptGlobals::__enter},
    {"__initWaits", &ScriptGlobals::__initWaits},
    {"__callValue", &ScriptGlobals::__callValue},
    {"__now", &ScriptGlobals::__now},
    {"__nowMember", &ScriptGlobals::__nowMember},
    {"__leave", &ScriptGlobals::__leave},
    {"__stack", &ScriptGlobals::__stack},
    {"dumpStack", &ScriptGlobals::dumpStack},
    {"setEvent", &ScriptGlobals::setEvent},
    {"armAgain", &ScriptGlobals::armAgain},
    {"getEvent", &ScriptGlobals::getEvent},
    {"event", &ScriptGlobals::event},
    {"a_event", &ScriptGlobals::a_event},
    {"raw", &ScriptGlobals::raw},
    {"__new__", &ScriptGlobals::__new__},
    {"get_pendingRTC", &ScriptGlobals::get_pendingRTC},
    {"set_pendingRTC", &ScriptGlobals::set_pendingRTC},
    {"resetStartRTC", &ScriptGlobals::resetStartRTC},
    {"hasRTC", &ScriptGlobals::hasRTC},
    {"abs", &ScriptGlobals::abs},
    {"sqrt", &ScriptGlobals::sqrt},
    {"cos", &ScriptGlobals::cos},
    {"sin", &ScriptGlobals::sin},
    {"atan2", &ScriptGlobals::atan2},
    {"pow", &ScriptGlobals::pow},
    {"min", &ScriptGlobals::min},
    {"max", &ScriptGlobals::max},
    {"_int", &ScriptGlobals::_int},
    {"floor", &ScriptGlobals::floor},
    {"ceil", &ScriptGlobals::ceil},
    {"round", &ScriptGlobals::round},
    {"sortInt", &ScriptGlobals::sortInt},
    {"rand", &ScriptGlobals::rand},
    {"random", &ScriptGlobals::random},
    {"randSeed", &ScriptGlobals::randSeed},
    {"toUpper", &ScriptGlobals::toUpper},
    {"parseInt", &ScriptGlobals::parseInt},
    {"fmt", &ScriptGlobals::fmt},
    {"isVersion", &ScriptGlobals::isVersion},
    {"getVar", &ScriptGlobals::getVar},
    {"getCurrentVar", &ScriptGlobals::getCurrentVar},
    {"syncVars", &ScriptGlobals::syncVars},
    {"ident", &ScriptGlobals::ident},
    {"makeIterator", &ScriptGlobals::makeIterator},
    {"hasSkip", &ScriptGlobals::hasSkip},
    {"getPath", &ScriptGlobals::getPath},
    {"loadScript", &ScriptGlobals::loadScript},
    {"ambient", &ScriptGlobals::ambient},
    {"a_ambient", &ScriptGlobals::a_ambient},
    {"a_env", &ScriptGlobals::a_env},
    {"setTargetAmbient", &ScriptGlobals::setTargetAmbient},
    {"isTime", &ScriptGlobals::isTime},
    {"goto", &ScriptGlobals::goto_},
    {"a_teleport", &ScriptGlobals::a_teleport},
    {"a_timeFXEnd", &ScriptGlobals::a_timeFXEnd},
    {"getEntities", &ScriptGlobals::getEntities},
    {"getMonsters", &ScriptGlobals::getMonsters},
    {"getMonstersRect", &ScriptGlobals::getMonstersRect},
    {"clearDrops", &ScriptGlobals::clearDrops},
    {"get_hero", &ScriptGlobals::get_hero},
    {"getHero", &ScriptGlobals::getHero},
    {"heal", &ScriptGlobals::heal},
    {"setMobPower", &ScriptGlobals::setMobPower},
    {"recoverSpecialPower", &ScriptGlobals::recoverSpecialPower},
    {"state", &ScriptGlobals::state},
    {"get_lock", &ScriptGlobals::get_lock},
    {"set_lock", &ScriptGlobals::set_lock},
    {"getForcePlateform", &ScriptGlobals::getForcePlateform},
    {"hasTeam", &ScriptGlobals::hasTeam},
    {"getPowerLevel2", &ScriptGlobals::getPowerLevel2},
    {"a_talk", &ScriptGlobals::a_talk},
    {"a_ask", &ScriptGlobals::a_ask},
    {"a_chooseItem", &ScriptGlobals::a_chooseItem},
    {"a_shop", &ScriptGlobals::a_shop},
    {"getEntity", &ScriptGlobals::getEntity},
    {"setHero", &ScriptGlobals::setHero},
    {"useEnergy", &ScriptGlobals::useEnergy},
    {"get_collide", &ScriptGlobals::get_collide},
    {"set_collide", &ScriptGlobals::set_collide},
    {"isFlying", &ScriptGlobals::isFlying},
    {"allyLeave", &ScriptGlobals::allyLeave},
    {"a_allyJoin", &ScriptGlobals::a_allyJoin},
    {"getPowerLevel", &ScriptGlobals::getPowerLevel},
    {"a_increasePowerLevel", &ScriptGlobals::a_increasePowerLevel},
    {"a_tuto", &ScriptGlobals::a_tuto},
    {"a_announce", &ScriptGlobals::a_announce},
    {"a_waitInput", &ScriptGlobals::a_waitInput},
    {"removeBossBar", &ScriptGlobals::removeBossBar},
    {"showBossBar", &ScriptGlobals::showBossBar},
    {"setTutoMode", &ScriptGlobals::setTutoMode},
    {"alert", &ScriptGlobals::alert},
    {"alertStop", &ScriptGlobals::alertStop},
    {"startLightBlink", &ScriptGlobals::startLightBlink},
    {"endLightBlink", &ScriptGlobals::endLightBlink},
    {"startElectric", &ScriptGlobals::startElectric},
    {"stopElectric", &ScriptGlobals::stopElectric},
    {"canonFX", &ScriptGlobals::canonFX},
    {"initPrequel", &ScriptGlobals::initPrequel},
    {"a_timeFXStart", &ScriptGlobals::a_timeFXStart},
    {"a_preloadScene", &ScriptGlobals::a_preloadScene},
    {"a_playScene", &ScriptGlobals::a_playScene},
    {"a_getInvocFX", &ScriptGlobals::a_getInvocFX},
    {"a_fxTimeSwitch", &ScriptGlobals::a_fxTimeSwitch},
    {"initEndingBars", &ScriptGlobals::initEndingBars},
    {"setCredits", &ScriptGlobals::setCredits},
    {"a_closeEndingBars", &ScriptGlobals::a_closeEndingBars},
    {"a_playIntro", &ScriptGlobals::a_playIntro},
    {"a_playEnd", &ScriptGlobals::a_playEnd},
    {"gotoTitleScreen", &ScriptGlobals::gotoTitleScreen},
    {"getScroll", &ScriptGlobals::getScroll},
    {"addFame", &ScriptGlobals::addFame},
    {"hasUnits", &ScriptGlobals::hasUnits},
    {"isInTactics", &ScriptGlobals::isInTactics},
    {"deployTactisTroups", &ScriptGlobals::deployTactisTroups},
    {"dezaDead", &ScriptGlobals::dezaDead},
    {"rarizaDead", &ScriptGlobals::rarizaDead},
    {"vadidDead", &ScriptGlobals::vadidDead},
    {"a_startTactics", &ScriptGlobals::a_startTactics},
    {"a_startTacticsStrategy", &ScriptGlobals::a_startTacticsStrategy},
    {"a_startLaboMode", &ScriptGlobals::a_startLaboMode},
    {"a_startOldGame", &ScriptGlobals::a_startOldGame},
    {"a_startDDR", &ScriptGlobals::a_startDDR},
    {"a_startCapitalGame", &ScriptGlobals::a_startCapitalGame},
    {"a_startStreetFighter", &ScriptGlobals::a_startStreetFighter},
    {"a_nextShootPart", &ScriptGlobals::a_nextShootPart},
    {"getMinX", &ScriptGlobals::getMinX},
    {"getMaxX", &ScriptGlobals::getMaxX},
    {"getOZ", &ScriptGlobals::getOZ},
    {"getOY", &ScriptGlobals::getOY},
    {"getHSpacing", &ScriptGlobals::getHSpacing},
    {"scrollSpeed", &ScriptGlobals::scrollSpeed},
    {"getShootPart", &ScriptGlobals::getShootPart},
    {"setShootPart", &ScriptGlobals::setShootPart},
    {"a_nextWave", &ScriptGlobals::a_nextWave},
    {"a_waitCleared", &ScriptGlobals::a_waitCleared},
    {"getCurrentRow", &ScriptGlobals::getCurrentRow},
    {"get_scrollStop", &ScriptGlobals::get_scrollStop},
    {"set_scrollStop", &ScriptGlobals::set_scrollStop},
    {"scrollTo", &ScriptGlobals::scrollTo},
    {"a_scrollTo", &ScriptGlobals::a_scrollTo},
    {"a_scrollToPos", &ScriptGlobals::a_scrollToPos},
    {"a_setScrollPos", &ScriptGlobals::a_setScrollPos},
    {"a_shake", &ScriptGlobals::a_shake},
    {"a_cameraDistance", &ScriptGlobals::a_cameraDistance},
    {"zoom", &ScriptGlobals::zoom},
    {"autoScrollSpeed", &ScriptGlobals::autoScrollSpeed},
    {"a_setScrollCamera", &ScriptGlobals::a_setScrollCamera},
    {"setCameraFollow", &ScriptGlobals::setCameraFollow},
    {"setCameraProps", &ScriptGlobals::setCameraProps},
    {"hasFlag", &ScriptGlobals::hasFlag},
    {"getFlag", &ScriptGlobals::getFlag},
    {"setFlag", &ScriptGlobals::setFlag},
    {"unsetFlag", &ScriptGlobals::unsetFlag},
    {"convertFlag", &ScriptGlobals::convertFlag},
    {"hasHeroFlag", &ScriptGlobals::hasHeroFlag},
    {"setHeroFlag", &ScriptGlobals::setHeroFlag},
    {"unsetHeroFlag", &ScriptGlobals::unsetHeroFlag},
    {"get_act2", &ScriptGlobals::get_act2},
    {"get_act3", &ScriptGlobals::get_act3},
    {"get_ending", &ScriptGlobals::get_ending},
    {"set_ending", &ScriptGlobals::set_ending},
    {"hasItem", &ScriptGlobals::hasItem},
    {"get_items", &ScriptGlobals::get_items},
    {"itemInfos", &ScriptGlobals::itemInfos},
    {"quickAddItem", &ScriptGlobals::quickAddItem},
    {"a_getItem", &ScriptGlobals::a_getItem},
    {"a_useItem", &ScriptGlobals::a_useItem},
    {"announceItem", &ScriptGlobals::announceItem},
    {"hideAchieve", &ScriptGlobals::hideAchieve},
    {"hasWeapon", &ScriptGlobals::hasWeapon},
    {"removeSwordItem", &ScriptGlobals::removeSwordItem},
    {"a_getCard", &ScriptGlobals::a_getCard},
    {"hasCard", &ScriptGlobals::hasCard},
    {"quickAddCard", &ScriptGlobals::quickAddCard},
    {"missingCards", &ScriptGlobals::missingCards},
    {"get_gold", &ScriptGlobals::get_gold},
    {"set_gold", &ScriptGlobals::set_gold},
    {"a_useGold", &ScriptGlobals::a_useGold},
    {"a_addGold", &ScriptGlobals::a_addGold},
    {"getFame", &ScriptGlobals::getFame},
    {"setFame", &ScriptGlobals::setFame},
    {"setName", &ScriptGlobals::setName},
    {"getName", &ScriptGlobals::getName},
    {"unlockAch", &ScriptGlobals::unlockAch},
    {"unlockDialogs", &ScriptGlobals::unlockDialogs},
    {"save", &ScriptGlobals::save},
    {"sfx", &ScriptGlobals::sfx},
    {"sfxStop", &ScriptGlobals::sfxStop},
    {"music", &ScriptGlobals::music},
    {"get_volume", &ScriptGlobals::get_volume},
    {"set_volume", &ScriptGlobals::set_volume},
    {"fadeVolume", &ScriptGlobals::fadeVolume},
    {"a_startTimer", &ScriptGlobals::a_startTimer},
    {"hasTimer", &ScriptGlobals::hasTimer},
    {"endTimer", &ScriptGlobals::endTimer},
    {"stopTimer", &ScriptGlobals::stopTimer},
    {"setTip", &ScriptGlobals::setTip},
    {"get_showUI", &ScriptGlobals::get_showUI},
    {"set_showUI", &ScriptGlobals::set_showUI},
    {"showStatus", &ScriptGlobals::showStatus},
    {"get_data", &ScriptGlobals::get_data},
    {"set_data", &ScriptGlobals::set_data},
    {"get_canSave", &ScriptGlobals::get_canSave},
    {"set_canSave", &ScriptGlobals::set_canSave},
    {"get_level", &ScriptGlobals::get_level},
    {"devNoCollide", &ScriptGlobals::devNoCollide},
    {"gameTouch", &ScriptGlobals::gameTouch},
    {"removeTrigger", &ScriptGlobals::removeTrigger},
    {"changeTrigger", &ScriptGlobals::changeTrigger},
    {"a_waitTrigger", &ScriptGlobals::a_waitTrigger},
    {"getAnchor", &ScriptGlobals::getAnchor},
    {"getNearestExits", &ScriptGlobals::getNearestExits},
    {"createCollide", &ScriptGlobals::createCollide},
    {"setCollide", &ScriptGlobals::setCollide},
    {"setCollideRect", &ScriptGlobals::setCollideRect},
    {"getCollide", &ScriptGlobals::getCollide},
    {"fcollide", &ScriptGlobals::fcollide},
    {"selectPos", &ScriptGlobals::selectPos},
    {"setLayerX", &ScriptGlobals::setLayerX},
    {"setLayerY", &ScriptGlobals::setLayerY},
    {"layerOver", &ScriptGlobals::layerOver},
    {"a_layerAlpha", &ScriptGlobals::a_layerAlpha},
    {"a_moveLayerY", &ScriptGlobals::a_moveLayerY},
    {"a_moveWaterLevel", &ScriptGlobals::a_moveWaterLevel},
    {"setHeight", &ScriptGlobals::setHeight},
    {"setLevelFlag", &ScriptGlobals::setLevelFlag},
    {"initLevel", &ScriptGlobals::initLevel},
    {"removeWorldObject", &ScriptGlobals::removeWorldObject},
    {"setWind", &ScriptGlobals::setWind},
    {"getWidth", &ScriptGlobals::getWidth},
    {"clearCheckpoints", &ScriptGlobals::clearCheckpoints},
};

// An argument the script left out reads as null, so operations can index past the end of the list
// without checking its size.
Value arg(Args a, size_t i) { return i < a.size() ? a[i] : Value(); }
double num(Args a, size_t i) { return arg(a, i).toFloat(); }
// Null stays a null String instead of becoming the text "null"; other values that are not strings
// are converted to their text.
String str(Args a, size_t i) {
    Value v = arg(a, i);
    return v.isString() ? v.asString() : v.isNull() ? String() : v.toString();
}

// Fails with the value's text when it is not a function. The local reference keeps the function
// alive during the call, even if the call drops the place that held it.
Value callValue(const Value& f, std::span<const Value> args) {
    auto fn = f.as<rt::Function>();
    if (!fn) rt::throwError(Value(String("Invalid function ") + f.toString()));
    return fn->call(args);
}
// The one-argument form, used mostly to run a continuation; the result is dropped.
void callWith(const Value& f, const Value& v) { callValue(f, std::span<const Value>(&v, 1)); }

// Takes any number of arguments, so it can stand as a continuation whatever value it is called
// with.
Value noop() {
    return Value(rt::varargs([](std::span<const Value>) { return Value(); }));
}

// A whole float in the int range as an int, else the float.
Value intOf(double f) { return Value(rt::truncToInt(f)); }

// Every occurrence of `what` replaced from the left, replacements never scanned again.
String replaceAll(const String& text, const String& what, const String& by) {
    std::u16string_view t = text.view(), w = what.view(), b = by.view();
    // An empty pattern is found at every position without moving pos on, so the loop below would
    // not end.
    if (w.empty()) return text;
    std::u16string out;
    size_t pos = 0;
    for (;;) {
        size_t at = t.find(w, pos);
        if (at == std::u16string_view::npos) break;
        out.append(t.substr(pos, at - pos));
        out.append(b);
        // Resumes after the match in the source text, not in the output: replacing "$" by "$$" in
        // "a$b" gives "a$$b" and stops there.
        pos = at + w.size();
    }
    // What follows the last match; when nothing matched, pos is still 0 and this is the whole
    // text.
    out.append(t.substr(pos));
    return String(std::u16string_view(out));
}

}  // namespace
}  // namespace script_globals

using script_globals::arg;
using script_globals::callValue;
using script_globals::callWith;
using script_globals::num;
using script_globals::str;

// Publishes the state fields and then the whole operation table. A new operation needs just its
// row in kOps to appear here.
QV_REFLECT(logic::ScriptGlobals, "logic.ScriptGlobals") {
    b.field("pendingRTC", &ScriptGlobals::pendingRTC);
    b.field("trace", &ScriptGlobals::trace);
    b.field("activated", &ScriptGlobals::activated);
    b.field("closeEnding", &ScriptGlobals::closeEnding);
    b.field("marqueurStopAlerte", &ScriptGlobals::marqueurStopAlerte);
    b.field("timerAlert", &ScriptGlobals::timerAlert);
    b.field("marqueurStopLightBlink", &ScriptGlobals::marqueurStopLightBlink);
    b.field("tabElectrics", &ScriptGlobals::tabElectrics);
    b.field("_timeFXEnd", &ScriptGlobals::_timeFXEnd);
    // The operations take the raw argument list.
    for (auto& op : script_globals::kOps)
        b.record().addMethod(
            {String(op.name),
             {[](const void* e, rt::Object* o, std::span<const Value> a) {
                  // The environment holds a pointer to the table entry, and e points to that
                  // pointer, hence the double dereference.
                  return ScriptGlobals::invoke(*static_cast<ScriptGlobals*>(o), **static_cast<const ScriptGlobals::Entry* const*>(e), a);
              },
              &op},
             {}});
}

std::span<const ScriptGlobals::Entry> ScriptGlobals::operations() { return script_globals::kOps; }

// The one place where a table entry becomes a member call, shared by the reflected methods and
// Op::call.
Value ScriptGlobals::invoke(ScriptGlobals& api, const Entry& op, std::span<const Value> args) {
    return (api.*op.m)(args);
}

ScriptGlobals::ScriptGlobals() = default;
ScriptGlobals::~ScriptGlobals() = default;

// Game::inst may be null here, so operations that need the game test it or go through a gameOf
// helper. The script may be null too, in which case traces are named "script".
void ScriptGlobals::construct(rt::Ref<Script> s) {
    tabElectrics = rt::create<rt::Array>();
    marqueurStopLightBlink = marqueurStopAlerte = activated = false;
    timerAlert = 0;
    game = Game::inst;
    script = s;
    // Copied into the trace function below, which therefore does not need the script to be alive
    // when it logs.
    std::string file = s && !s->name.isNull() ? s->name.utf8() : std::string("script");
    // The first argument goes to the log, named after the runner; the others are its extra values.
    trace = rt::varargs([file](std::span<const Value> a) {
        // Joins the values with commas: trace("hp", 3, 4) logs "hp,3,4", and a call without
        // arguments logs "null".
        String text = a.empty() ? String("null") : a[0].toString();
        for (size_t k = 1; k < a.size(); k++) text = text + String(",") + a[k].toString();
        rt::traceAt(Value(text), rt::TracePos{file.c_str(), 0, ""});
        return Value();
    });
}

// Runs the operation with tailOffered saying whether the interpreter lets this call be its last
// step. The earlier value is put back by Back's destructor, also when the operation throws, so a
// nested operation cannot disturb the offer of the one around it.
Value ScriptGlobals::Op::call(std::span<const Value> args) {
    ScriptInterp* in = api->script ? api->script->i.get() : nullptr;
    struct Back {
        ScriptGlobals& g;
        bool v;
        ~Back() { g.tailOffered = v; }
    } back{*api, api->tailOffered};
    api->tailOffered = in && in->takeTail(this);  // asked first: the operation may run scripts
    return invoke(*api, *entry, args);
}

// Ends an operation by continuing with v. When a tail call was offered, the interpreter receives k
// and the result of tailCall must be returned as the operation's own; otherwise k is called right
// here. An operation should therefore use this as its last step and return what it gives.
Value ScriptGlobals::continueLast(const Value& k, const Value& v) {
    ScriptInterp* in = script ? script->i.get() : nullptr;
    // The exchange uses up the offer, so what runs afterwards within the same operation cannot
    // take it a second time.
    if (std::exchange(tailOffered, false) && in) return in->tailCall(k, std::span<const Value>(&v, 1));
    callWith(k, v);
    return Value();
}

// Counts the thread as alive from construction, before its branch starts. The count is shared by
// the threads of the script and held by reference, so it outlasts the script if a thread does.
ScriptGlobals::ThreadEnd::ThreadEnd(rt::Ref<ScriptThreads> c, Value kk) : count(std::move(c)), k(std::move(kk)) {
    count->alive++;
}

// A branch that drops its continuation without calling it still gives its place back here.
ScriptGlobals::ThreadEnd::~ThreadEnd() { end(); }

// Reached from both call and the destructor; the ended flag makes the count go down once per
// thread.
void ScriptGlobals::ThreadEnd::end() {
    if (std::exchange(ended, true)) return;
    // Back to half the bound, the overrun is over: the next one is told again.
    if (--count->alive <= Script::maxThreads / 2) count->over = false;
}

Value ScriptGlobals::ThreadEnd::call(std::span<const Value> args) {
    // Ended, though what ran it may hold it a while longer (the wait queue's walk of a frame).
    end();
    // Threads started by async have nothing to continue, so their end just counts.
    if (k.isNull()) return Value();
    Value keep = k;  // the call may drop this
    return callValue(keep, args);
}

// Makes the n end continuations for a group of threads, or refuses the whole group. The first
// refusal throws; later ones return an empty list until the overrun is over, so callers must treat
// an empty list as "start nothing".
std::vector<Value> ScriptGlobals::threadEnds(const char* op, size_t n, const Value& k) {
    if (!script) rt::throwError("The script was disposed");
    rt::Ref<ScriptThreads> t = script->threads;
    std::vector<Value> ends;
    // Checked for the group as a whole: with one place left, a group of two starts neither. A
    // group that exactly fills the bound is accepted.
    if (t->alive + int64_t(n) > Script::maxThreads) {
        // Said once an overrun: threads that multiply would say it again at every start, each frame.
        if (t->over) return ends;
        // Set before the throw, so that the next refusal is silent; ThreadEnd::end clears it.
        t->over = true;
        rt::throwError(Value(String("A script keeps at most ") + String(std::to_string(Script::maxThreads)) +
                             String(" threads alive: ") + String(op) + String(" cannot start ") +
                             String(n == 1 ? std::string("one") : std::to_string(n)) + String(" more")));
    }
    // All counted before any starts: what a branch starts before it waits finds them alive.
    for (size_t i = 0; i < n; i++) ends.push_back(Value(rt::Ref<rt::Function>(new ThreadEnd(t, k))));
    // The caller must hand these out or let them go. An end that is dropped uncalled releases its
    // count in its destructor, for example when an earlier branch throws.
    return ends;
}

// Adapts a plain operation to the waiting form: the first argument is the continuation, the rest
// go to the operation, and thenContinue joins the two. The empty case is split off because
// subspan(1) of an empty span is undefined.
Value ScriptGlobals::Wrapper::call(std::span<const Value> args) {
    ScriptInterp* in = api && api->script ? api->script->i.get() : nullptr;
    return ScriptInterp::thenContinue(in, this, arg(args, 0), [&] { return op->call(args.empty() ? args : args.subspan(1)); });
}

// Turns an event's three arguments into a script call: a list of parameters, the value to pass
// first, and the object to bind as "this". With ([4, 5], k, obj) the function is called as fn(k,
// 4, 5) while "this" is obj.
Value ScriptGlobals::EventHandler::call(std::span<const Value> args) {
    if (api && api->script) api->script->setVar(String("this"), arg(args, 2));
    // A cutscene's handler is registered through the level runner's API but runs in its own
    // interpreter: "this" is bound there too, where the function reads it.
    if (auto* f = dynamic_cast<hscript::ScriptFunction*>(fn.object()))
        if (auto* in = dynamic_cast<const ScriptInterp*>(f->owner()); in && in->owner && (!api || in->owner != api->script.get()))
            in->owner->setVar(String("this"), arg(args, 2));
    // Starts with the leading value even when it is null, so the list's parameters keep their
    // positions.
    std::vector<Value> all{arg(args, 1)};
    if (auto list = arg(args, 0).as<rt::Array>())
        for (int k = 0; k < list->length(); k++) all.push_back(list->get(k));
    return callValue(fn, all);
}

namespace script_globals {
namespace {

// The script this API belongs to. It throws once the reference is gone, so callers can use the
// result unchecked.
Script& runner(ScriptGlobals& g) {
    if (!g.script) rt::throwError("The script was disposed");
    return *g.script;
}
// The level's script when the game has one, else this API's own. A cutscene thereby registers and
// reads events on the level rather than on itself.
Script& levelRunner(ScriptGlobals& g) {
    if (g.game && g.game->script) return *g.game->script;
    return runner(g);
}
// Guarantees the game alone; its level, state and logic may still be null and are tested by the
// callers that need them.
Game& gameOf(ScriptGlobals& g, const char* op) {
    if (!g.game) rt::throwError(Value(String(op) + String(" needs the game")));
    return *g.game;
}

}  // namespace
}  // namespace script_globals

// ---- waits, branches and the resume marker ----

Value ScriptGlobals::a_wait(Args a) {
    // The continuation is captured by value, as the argument span does not outlive this call.
    Value k = arg(a, 0);
    script_globals::runner(*this).waitQueue().wait(num(a, 1), [k] { callWith(k, Value()); });
    return Value();
}

// Polls the condition from the wait queue. The condition is itself a function in waiting form, so
// it answers through a callback, perhaps several polls later, and the state shared with that
// callback has to live on the heap.
Value ScriptGlobals::a_waitUntil(Args a) {
    struct Poll {
        // done: the condition answered true. busy: it was called and has not answered yet. over:
        // the poll is finished, whether by continuing or by a level change.
        bool done = false, busy = false, over = false;
    };
    auto st = std::make_shared<Poll>();
    Value k = arg(a, 0), cond = arg(a, 1);
    Script& s = script_globals::runner(*this);
    // Only a level change stops the poll: a cutscene's or a library's waits keep going.
    rt::Ref<map::Level> level = game ? game->level : nullptr;
    // Held by the poll itself, which thus can compare levels without going back through this API.
    rt::Ref<Game> g = game;
    // Returning true tells the queue that the wait is finished, returning false keeps it polling.
    s.waitQueue().waitUntil([st, k, cond, level, g](double) {
        if (st->over) return true;
        // Tested before the level, so a true answer already received continues the script even if
        // the level has changed since.
        if (st->done) {
            // Set before the continuation runs: should the poll be entered again meanwhile, it
            // stops at the first test instead of continuing twice.
            st->over = true;
            callWith(k, Value());
            return true;
        }
        if (g && g->level != level) {
            st->over = true;
            return true;
        }
        // Keeps a slow condition from being started again on top of itself.
        if (st->busy) return false;
        st->busy = true;
        // The answer is only recorded here. Even a condition that is true at once continues the
        // script on the next poll, not in this one.
        callWith(cond, Value(rt::fn([st](Value answer) {
            st->busy = false;
            st->done = answer.isTrue();
        })));
        return false;
    });
    return Value();
}

// Drops its continuation without calling it, so the calling line of script goes no further.
Value ScriptGlobals::a_block(Args) { return Value(); }

namespace script_globals {
namespace {

// Copies the list, so a branch that changes the script's array while starting does not disturb the
// walk. Anything but an array counts as no branches.
std::vector<Value> branchesOf(const Value& list) {
    std::vector<Value> branches;
    if (auto l = list.as<rt::Array>())
        for (int n = 0; n < l->length(); n++) branches.push_back(l->get(n));
    return branches;
}

}  // namespace
}  // namespace script_globals

// Starts the branches and goes on without waiting for them: their ends carry a null continuation.
// When a repeated overrun returns no ends, no branch starts and the script still continues.
Value ScriptGlobals::async(Args a) {
    Value k = arg(a, 0);
    std::vector<Value> branches = script_globals::branchesOf(arg(a, 1));
    std::vector<Value> ends = threadEnds("async", branches.size(), Value());
    // Bounded by ends, not branches, as ends is empty when the group was refused.
    for (size_t n = 0; n < ends.size(); n++) callWith(branches[n], ends[n]);
    // A loop that starts a thread each turn does not nest its turns.
    return continueLast(k, Value());
}

// Starts all the branches and continues once the last of them has ended. The continuation is
// reached through a shared countdown, not through this function's return.
Value ScriptGlobals::split(Args a) {
    Value k = arg(a, 0);
    std::vector<Value> branches = script_globals::branchesOf(arg(a, 1));
    // Without a branch nobody would run the countdown, so the script continues directly.
    if (branches.empty()) return continueLast(k, Value());
    auto left = std::make_shared<size_t>(branches.size());
    // With three branches the counter reads 3, 2, 1 as they end, and the one that reads 1
    // continues the script. The counter is shared because branches may end long after this call
    // has returned.
    Value each(rt::fn([left, k](Value) {
        if ((*left)-- == 1) callWith(k, Value());
    }));
    // Every branch starts, or none does (and then, the overrun told, the split goes on at once).
    std::vector<Value> ends = threadEnds("split", branches.size(), each);
    if (ends.empty()) return continueLast(k, Value());
    for (size_t n = 0; n < ends.size(); n++) callWith(branches[n], ends[n]);
    return Value();
}

// Here the function comes first and the continuation second, unlike in the neighbouring
// operations. The function runs as one counted thread whose end calls k, which is null when the
// script gave none.
Value ScriptGlobals::sync(Args a) {
    Value k = arg(a, 1);
    std::vector<Value> ends = threadEnds("sync", 1, k);
    if (!ends.empty()) callWith(arg(a, 0), ends[0]);
    return Value();
}

// Runs the continuation with the script's resume mode switched on or off. Resuming needs both a
// true argument and the "dev" property; otherwise the mode is switched off.
Value ScriptGlobals::a_resume(Args a) {
    Script& s = script_globals::runner(*this);
    // Holds the script through the continuation, which may release the other references to it.
    rt::Ref<Script> keep(&s);
    bool old = s.hasResume;
    bool flag = arg(a, 1).isTrue() && GameProps::Props && GameProps::Props->get(String("dev")).isTrue();
    // Set before the continuation, so that what it runs already sees the mode.
    s.hasResume = flag;
    callWith(arg(a, 0), Value());
    // Resumes just on the change from off to on; a marker reached while the mode was already on
    // leaves that to the earlier one.
    if (flag && !old) s.resume();
    return Value();
}

// Pushes a function's name on the script's call stack. __leave pops it and __stack prints it, so
// the two calls have to be paired.
Value ScriptGlobals::__enter(Args a) {
    script_globals::runner(*this).stack.push_back(str(a, 0));
    return Value();
}

namespace script_globals {
namespace {

// Plain code (`where`: an init, the top level) that calls a function which waits.
[[noreturn]] void waitsInPlainCode(const String& where, const String& name) {
    // For where "init" and name "open" this reads: init calls open, which waits: init runs at
    // once, without waiting (sync(open) starts it).
    rt::throwError(Value(where + String(" calls ") + name + String(", which waits: ") + where +
                         String(" runs at once, without waiting (sync(") + name + String(") starts it)")));
}

// The function a call through a value calls, or the failure naming the value.
rt::Function& calledValue(const String& name, const Value& f) {
    // The type tag is checked before the cast, which is why a static_cast is enough.
    if (auto* fn = f.type() == rt::Type::Function ? static_cast<rt::Function*>(f.object()) : nullptr) return *fn;
    String held = f.toString();
    // Keeps the message short: a text of 41 characters or more is cut to 37 plus three dots, 40 in
    // all.
    if (held.length() > 40) held = held.substr(0, 37) + String("...");
    rt::throwError(Value(name + String(" is called, but holds ") + held + String(", not a function")));
}

// A waiting function of the script run where its result is wanted at once.
Value runNow(const Value& f, Args args, const String& where, const String& name) {
    struct Result {
        bool done = false;
        Value v;
    };
    // Shared with the continuation, which a waiting function may keep after this call has returned
    // or thrown.
    auto result = std::make_shared<Result>();
    // The waiting form expects its continuation first, so it goes in front of the script's
    // arguments.
    std::vector<Value> all{Value(rt::fn([result](Value v) {
        // The first answer counts; a later one does not overwrite it.
        if (result->done) return;
        result->done = true;
        result->v = std::move(v);
    }))};
    all.insert(all.end(), args.begin(), args.end());
    callValue(f, all);
    // Its wait, when it went on later, ends in the continuation above, which then does nothing.
    if (!result->done) waitsInPlainCode(where, name);
    return result->v;
}

}  // namespace
}  // namespace script_globals

// Does not return: it exists to raise the error, with the place as first argument and the
// function's name as second.
Value ScriptGlobals::__initWaits(Args a) { script_globals::waitsInPlainCode(str(a, 0), str(a, 1)); }

// Calls a function held in a value when it is not known beforehand whether it waits. For ("f", f,
// k, 1, 2) a waiting f is called as f(k, 1, 2), while a plain one is called as f(1, 2) and its
// result is passed to k.
Value ScriptGlobals::__callValue(Args a) {
    Value f = arg(a, 1);
    Args call = a.size() > 2 ? a.subspan(2) : Args();  // the continuation, then the arguments
    if (ScriptInterp::isWaiting(f)) {
        ScriptInterp* in = script ? script->i.get() : nullptr;
        // The waiting function takes over the continuation, so the call to it is itself the last
        // step and can use the tail offer.
        if (std::exchange(tailOffered, false) && in) return in->tailCall(f, call);
        return callValue(f, call);
    }
    rt::Function& fn = script_globals::calledValue(str(a, 0), f);
    // Leaves the continuation out, as a plain function does not expect one. With no arguments
    // after it, the list is empty.
    Value r = fn.call(call.size() > 1 ? call.subspan(1) : Args());
    return continueLast(arg(a, 2), r);
}

// Calls a value from code that needs the result at once. The arguments are the place, the name,
// the call's own arguments and, last, the function.
Value ScriptGlobals::__now(Args a) {
    // Also protects the subtraction below: sizes are unsigned, and fewer than three arguments
    // would wrap round to a huge count.
    if (a.size() < 3) rt::throwError("_now needs where, a name and a value");
    Value f = a.back();
    // Drops two values in front and one behind: of ("init", "f", 1, 2, f), five values, the two
    // from index 2 remain, 1 and 2.
    Args args = a.subspan(2, a.size() - 3);
    if (ScriptInterp::isWaiting(f)) return script_globals::runNow(f, args, str(a, 0), str(a, 1));
    return script_globals::calledValue(str(a, 1), f).call(args);
}

// The member form of __now: the last argument is the object and the function is looked up on it by
// name.
Value ScriptGlobals::__nowMember(Args a) {
    if (a.size() < 3) rt::throwError("_nowMember needs where, a name and an object");
    ScriptInterp* in = script ? script->i.get() : nullptr;
    if (!in) rt::throwError("The script was disposed");
    Value o = a.back();
    String name = str(a, 1);
    Args args = a.subspan(2, a.size() - 3);
    // Raised here as the interpreter's own invalid access error, carrying the member's name.
    if (o.isNull()) hscript::raise(hscript::ErrorKind::EInvalidAccess, Value(name));
    // Only an object the script made holds its functions in fields.
    if (o.type() == rt::Type::Anon)
        if (Value m = in->memberOf(o, name); ScriptInterp::isWaiting(m)) return script_globals::runNow(m, args, str(a, 0), name);
    // Members that do not wait, and members of other kinds of object, take the interpreter's
    // normal method call.
    return in->fcall(o, name, args);
}

Value ScriptGlobals::__leave(Args) {
    auto& st = script_globals::runner(*this).stack;
    // A leave without a matching enter is ignored, as pop_back on an empty vector is undefined.
    if (!st.empty()) st.pop_back();
    return Value();
}

Value ScriptGlobals::__stack(Args) {
    // To the HUD's console; without a game and its HUD (tools, tests) to the trace log.
    auto& st = script_globals::runner(*this).stack;
    h2d::Console* console = Game::inst && Game::inst->ui ? Game::inst->ui->console.get() : nullptr;
    auto write = [&](const String& line) {
        if (console) console->log(line);
        else rt::trace(Value(line));
    };
    write(String("SCRIPT STACK ") + String(std::to_string(st.size())));
    // Prints from the outermost function to the innermost, in the order __enter pushed them.
    for (auto& n : st) write(n);
    return Value();
}

Value ScriptGlobals::dumpStack(Args) {
    // The error is never thrown; it is made to read the call stack at this point. The text is
    // traced first, then the number of lines.
    rt::Error here{Value()};
    auto lines = here.callStack();
    std::string text;
    for (auto& l : lines) text += l + "\n";
    rt::trace(Value(String(text)));
    rt::trace(Value(int32_t(lines.size())));
    return Value();
}

// ---- events, object creation and cutscene bookkeeping ----

Value ScriptGlobals::setEvent(Args a) {
    Script& level = script_globals::levelRunner(*this);
    Value fn = arg(a, 1);
    // Refused here, naming this line: stored, it would fail only when the event comes.
    if (!fn.isNull() && !fn.as<rt::Function>())
        rt::throwError(Value(String("setEvent: ") + fn.toString() + String(" is not a function")));
    // The handler is stored on the level's runner but keeps this API, so "this" is bound in the
    // script that registered it. A null function passes a null handler.
    level.setEventHandler(str(a, 0), fn.isNull() ? nullptr
                                                 : rt::Ref<rt::Function>(new EventHandler(rt::Ref<ScriptGlobals>(this), fn)));
    return Value();
}

// Registers an event handler again once the hero has left the trigger's area. Without that delay
// the event could fire again while the hero is still standing in it. Bad arguments fail here,
// where the script's line is known, not later in the queue.
Value ScriptGlobals::armAgain(Args a) {
    Value name = arg(a, 0), fn = arg(a, 1);
    if (!fn.as<rt::Function>()) rt::throwError(Value(String("armAgain: ") + fn.toString() + String(" is not a function")));
    rt::Ref<map::Trigger> trigger = arg(a, 2).as<map::Trigger>();
    if (!trigger) rt::throwError(Value(String("armAgain: ") + arg(a, 2).toString() + String(" is not a trigger")));
    rt::Ref<ScriptGlobals> self(this);
    rt::Ref<Game> g = game;
    rt::Ref<map::Level> level = game ? game->level : nullptr;
    script_globals::runner(*this).waitQueue().waitUntil([self, name, fn, trigger, g, level](double) {
        // The trigger belongs to the level that was left, so the wait ends without registering
        // anything.
        if (g && g->level != level) return true;
        // Still inside: ask again at the next poll. Without a hero or a sprite to test, the
        // handler is registered straight away.
        if (g && g->hero && g->hero->sprite && trigger->hit(g->hero->sprite->x, g->hero->sprite->y)) return false;
        // Goes through setEvent with a list built here, so the same checks and the same wrapping
        // apply as for a direct call.
        Value args[] = {name, fn};
        self->setEvent(args);
        return true;
    });
    return Value();
}

Value ScriptGlobals::getEvent(Args a) {
    // Gives back the stored handler, which for a handler set by setEvent is the EventHandler and
    // not the bare script function.
    auto h = script_globals::levelRunner(*this).getEvent(str(a, 0));
    return h ? Value(h) : Value();
}

// Marks the rules service as busy with this script's event and gives the script a function that
// clears the mark. The next event is refused until that function has been called.
Value ScriptGlobals::event(Args a) {
    Game& g = script_globals::gameOf(*this, "event");
    rt::Ref<Logic> logic = g.logic;
    if (!logic) rt::throwError("event needs the rules service");
    if (!logic->event.isNull()) rt::throwError("Already an event !");
    // Marked before the script runs, so an event started from inside it is refused as well.
    logic->event = Value(script);
    callWith(arg(a, 0), Value(rt::fn([logic](Value) { logic->event = Value(); })));
    return Value();
}

// Passes the continuation to the function as an ordinary value. The script goes on when that
// function, or whoever it gave the value to, calls it.
Value ScriptGlobals::a_event(Args a) {
    callWith(arg(a, 1), arg(a, 0));
    return Value();
}

// Wraps a waiting function as a callback without arguments. The continuation it gets does nothing,
// so nobody is told when it ends.
Value ScriptGlobals::raw(Args a) {
    Value f = arg(a, 0);
    return Value(rt::fn([f] { callWith(f, script_globals::noop()); }));
}

// Makes the object a script names with `new` and returns its handle. The name is tried in a fixed
// order: the special names, the effects, then the monster, npc and active sheets, and last a
// decoration file. An earlier match hides a later one of the same name.
Value ScriptGlobals::__new__(Args a) {
    String cl = str(a, 0);
    double x = script_api::coord(a, 1, "new"), y = script_api::coord(a, 2, "new");
    Value extra = arg(a, 3);
    // A creator that returns no entity gives the script null instead of a handle on nothing.
    auto handle = [&](const rt::Ref<ent::Entity>& e) { return e ? Value(rt::create<ScriptEntity>(e, script)) : Value(); };
    auto image = [](const String& path) { return hxd::Res::load(path)->toTile().as<h2d::Tile>(); };
    auto sprite = [&](rt::Ref<rt::Array> frames) {
        return rt::create<ent::Entity>(ent::EntityKind::withObject(ent::EntityKind::ESprite, frames), x, y);
    };
    if (hscript::eqAscii(cl, "BedCover")) {
        auto frames = rt::create<rt::Array>();
        frames->push(Value(image(String("present/maps/innerVillage.png"))->sub(224, 112, 32, 23)));
        return handle(sprite(frames));
    }
    if (hscript::eqAscii(cl, "Cascade")) {
        auto frames = rt::create<rt::Array>();
        for (auto& t : image(String("past/objects/cascade.png"))->split(4)) frames->push(Value(t));
        return handle(sprite(frames));
    }
    if (hscript::eqAscii(cl, "NextDDIcon")) {
        // Created for its own effect: there is no entity to wrap, so the script receives null.
        rt::create<ent::dd::NextIcon>(extra);
        return Value();
    }
    if (hscript::eqAscii(cl, "SFProphet")) {
        double z = game && game->level ? game->level->getHeight(x, y, 0) : 0;
        return handle(rt::create<ent::sf::Prophet>(x, y, z));
    }
    // A known effect name ends the search even when its result is null; otherwise the name would
    // go on to be looked up as a picture file.
    if (Value fx = script_globals::newEffect(*this, cl, a); !fx.isNull() || script_globals::isEffectName(cl)) return fx;
    // A sheet that is not loaded counts as not having the name, so the search goes on to the next
    // one.
    auto has = [&](const rt::Ref<cdb::IndexId>& sheet) {
        return sheet && !sheet->resolve(Value(cl), true).isNull();
    };
    if (has(Data::monster)) {
        // The game's mode decides which family of monsters the name is made from. Without a game
        // it counts as mode 0.
        int mode = game ? game->mode : 0;
        if (mode == 1) return handle(ent::p::Mob::create(cl, extra, x, y));
        if (mode == 3)
            return handle(ent::s::Mob::create(cl, extra.isNull() ? std::nullopt : std::optional<double>(extra.toFloat()), x, y));
        if (mode == 4) return handle(ent::dd::Mob::create(cl, x, y, extra));
        // Mode 0 is shared by three kinds of play, so the tactics and laboratory tests must come
        // before the general case below.
        if (mode == 0 && game && game->get_inTactics()) return handle(rt::create<ent::t::Mob>(cl, x, y));
        else if (mode == 0 && game && game->get_inLaboMode())
            return handle(rt::create<ent::l::Mob>(rt::getField(Data::monster->resolve(Value(cl), false), String("id")).toString(), x, y));
        // The bound is the top-down level's: the tactics and laboratory battles field their own units.
        if (mode == 0) script_globals::roomForMonster(game.get(), cl);
        // Mode 0 outside tactics and laboratory ends here, and so does a mode that has no case
        // above; the bound was checked for mode 0 alone.
        return handle(ent::z::Mob::create(cl, x, y, extra));
    }
    if (has(Data::npc)) return handle(rt::create<ent::Npc>(cl, String(), String(), x, y));
    if (has(Data::active)) return handle(ent::active::Active::create(cl, extra, x, y));
    bool futur = game && game->state && game->state->currentTime == 2;
    // File names begin with a lower-case letter: "BigRock" in the past is looked up as
    // past/objects/bigRock.png. The length test keeps an empty name from being cut.
    String file = cl.length() > 0 ? cl.substr(0, 1).toLowerCase() + cl.substr(1) : cl;
    String period = game ? game->getTimeString() : String("past");
    if (futur) {
        auto res = hxd::Res::load(period + String("/objects/") + file + String("/Model.FBX"));
        auto e = rt::create<ent::Entity>(ent::EntityKind::withObject(ent::EntityKind::ESprite3D, res), x, y);
        // A model has no picture size to work from, so its collision box is taken from the sprite.
        e->boundsFromSprite();
        return handle(e);
    }
    // A decoration: the whole picture, its pivot at the centre, a collision box of its size.
    auto whole = image(period + String("/objects/") + file + String(".png"));
    auto t = whole->sub(0, 0, whole->width, whole->height, -(whole->width / 2), -(whole->height / 2));
    auto frames = rt::create<rt::Array>();
    frames->push(Value(t));
    auto e = sprite(frames);
    // Pixels per cell, with 16 when there is no level or its cell size is not positive; this also
    // prevents a division by zero.
    double cell = game && game->level && game->level->cellSize > 0 ? game->level->cellSize : 16;
    // Turns pixels into cells: a picture of 32 by 48 with cells of 16 gives 2 by 3, and a box from
    // (-1, -1.5) to (1, 1.5) round the pivot.
    double w = t->width / cell, h = t->height / cell;
    if (e->collideBounds) e->collideBounds->set(-w / 2, -h / 2, w / 2, h / 2);
    return handle(e);
}

Value ScriptGlobals::get_pendingRTC(Args) { return Value(pendingRTC); }

Value ScriptGlobals::set_pendingRTC(Args a) {
    bool v = arg(a, 0).isTrue();
    pendingRTC = v;
    Script& s = script_globals::runner(*this);
    // The level's main script may not mark itself as pending; this is for scripts that run beside
    // it.
    if (game && game->script.get() == &s) rt::throwError("Can't use pendingRTC in main script");
    if (!game || !game->state) return Value(v);
    // A reference, so the changes below go straight into the game's state.
    auto& list = game->state->pendingRtc;
    if (v) {
        list.push_back(s.name);
    } else {
        // Rebuilt without this script's name, which removes all its occurrences, since the push
        // above does not check whether the name is already listed.
        std::vector<String> kept;
        for (auto& n : list)
            if (n != s.name) kept.push_back(n);
        list = kept;
    }
    return Value(v);
}

Value ScriptGlobals::resetStartRTC(Args) {
    Game& g = script_globals::gameOf(*this, "resetStartRTC");
    auto& st = *g.state;
    // Drops the record that this cutscene was played.
    if (st.doneRtc) st.doneRtc->remove(String("FirstVillageInterior_start"));
    if (!st.playerCharNames) st.playerCharNames = rt::create<rt::StringMap>();
    // The name chosen for "Deza" is copied to "Deza2" first; removing the entry before that would
    // lose it.
    st.playerCharNames->set(String("Deza2"), st.playerCharNames->get(String("Deza")));
    st.playerCharNames->remove(String("Deza"));
    st.playerCharNames->remove(String("Zido"));
    return Value();
}

Value ScriptGlobals::hasRTC(Args a) {
    Game& g = script_globals::gameOf(*this, "hasRTC");
    // Without a rules service the answer is false rather than an error.
    return Value(g.logic && g.logic->hasRTC(str(a, 0)));
}

// ---- utilities ----

Value ScriptGlobals::abs(Args a) { return Value(std::fabs(num(a, 0))); }
Value ScriptGlobals::sqrt(Args a) { return Value(std::sqrt(num(a, 0))); }
Value ScriptGlobals::cos(Args a) { return Value(std::cos(num(a, 0))); }
Value ScriptGlobals::sin(Args a) { return Value(std::sin(num(a, 0))); }
// The order is the one of the C++ function: y first, then x.
Value ScriptGlobals::atan2(Args a) { return Value(std::atan2(num(a, 0), num(a, 1))); }
Value ScriptGlobals::pow(Args a) { return Value(std::pow(num(a, 0), num(a, 1))); }
// fmin ignores a NaN when the other operand is a number, and fmax below does the same.
Value ScriptGlobals::min(Args a) { return Value(std::fmin(num(a, 0), num(a, 1))); }
Value ScriptGlobals::max(Args a) { return Value(std::fmax(num(a, 0), num(a, 1))); }
// Cuts towards zero, where floor goes down: -2.5 gives -2 here and -3 there.
Value ScriptGlobals::_int(Args a) { return script_globals::intOf(num(a, 0)); }
Value ScriptGlobals::floor(Args a) { return script_globals::intOf(std::floor(num(a, 0))); }
Value ScriptGlobals::ceil(Args a) { return script_globals::intOf(std::ceil(num(a, 0))); }
// Halves go up, towards positive infinity: 2.5 gives 3, and -2.5 gives -2, unlike std::round,
// which would give -3.
Value ScriptGlobals::round(Args a) { return script_globals::intOf(std::floor(num(a, 0) + 0.5)); }
// A comparison result for sorting: 3 and 5 give -2, so 3 comes first. The subtraction is done
// unsigned because signed overflow is undefined.
Value ScriptGlobals::sortInt(Args a) { return Value(int32_t(uint32_t(arg(a, 0).toInt()) - uint32_t(arg(a, 1).toInt()))); }

Value ScriptGlobals::rand(Args a) {
    // A missing or null argument means a factor of 1; an explicit 0 is kept and gives 0.
    double max = a.size() > 0 && !a[0].isNull() ? num(a, 0) : 1.0;
    return Value(hxd::Math::random() * max);
}

Value ScriptGlobals::random(Args a) {
    int32_t n = arg(a, 0).toInt();
    // There is no whole number from 0 to below n here, so the answer is 0.
    if (n < 1) return Value(int32_t(0));
    // For n = 6 a draw of 0.99 gives 5.94, cut to 5. The min keeps the result at n - 1 at most,
    // even if the product were to reach n.
    return Value(std::min(n - 1, int32_t(hxd::Math::random() * n)));
}

Value ScriptGlobals::randSeed(Args a) { return Value(hxd::Rand::hash(arg(a, 0).toInt())); }

String ScriptGlobals::upperFirst(const String& s) {
    // Null and empty texts have no first letter and come back unchanged.
    if (s.isNull() || s.length() == 0) return s;
    return s.substr(0, 1).toUpperCase() + s.substr(1);
}

Value ScriptGlobals::toUpper(Args a) { return Value(upperFirst(str(a, 0))); }

// Reads a whole number from the start of a text and ignores what follows the digits: "12ab" gives
// 12. The result is null for a value that is not a string or a text without digits.
Value ScriptGlobals::parseInt(Args a) {
    Value v = arg(a, 0);
    if (!v.isString()) return Value();
    std::u16string_view t = v.asString().view();
    size_t p = 0;
    while (p < t.size() && (t[p] == u' ' || (t[p] >= 9 && t[p] <= 13))) p++;
    bool neg = false;
    // The character is compared before p moves past it, so either sign is skipped and just the
    // minus is remembered.
    if (p < t.size() && (t[p] == u'-' || t[p] == u'+')) neg = t[p++] == u'-';
    int base = 10;
    // The prefix is recognised after the sign too: "-0x10" gives -16.
    if (p + 1 < t.size() && t[p] == u'0' && (t[p + 1] == u'x' || t[p + 1] == u'X')) {
        base = 16;
        p += 2;
    }
    // Unsigned, so that numbers too large for 32 bits wrap instead of overflowing: "0xFFFFFFFF"
    // becomes -1.
    uint32_t n = 0;
    size_t start = p;
    for (; p < t.size(); p++) {
        int d = rt::hexDigit(int(t[p]));
        // hexDigit accepts letters in decimal texts as well; comparing with the base stops at
        // them.
        if (d < 0 || d >= base) break;
        n = n * uint32_t(base) + uint32_t(d);
    }
    // No digit was read, as in "-" or "0x", which is different from reading a zero.
    if (p == start) return Value();
    return Value(int32_t(neg ? 0u - n : n));
}

// Fills a text's placeholders from a value. An object supplies its fields by name: {who: "Deza",
// gold: 3} turns "$who has $gold" into "Deza has 3". Any other value replaces "$" itself, and
// "$UP" with its first letter in upper case.
String ScriptGlobals::format(const String& text, const Value& v) {
    using script_globals::replaceAll;
    rt::Object* o = v.object();
    bool fields = o && (v.type() == rt::Type::Anon || v.type() == rt::Type::Instance);
    if (!fields) {
        String s = v.toString();
        // "$UP" has to go first, or the plain "$" would be replaced inside it and leave a stray
        // "UP".
        return replaceAll(replaceAll(text, String("$UP"), upperFirst(s)), String("$"), s);
    }
    std::vector<std::pair<String, Value>> list;
    // Three sources, tried in turn: an object with dynamic fields, an anonymous record, and
    // otherwise the class's declared fields, followed up through its parents.
    if (auto* d = rt::asDynamic(o)) list = d->dynamicFields();
    else if (auto* an = dynamic_cast<rt::Anon*>(o)) list = an->fields();
    else
        for (const rt::ClassInfo* c = o->getClass(); c; c = c->super())
            for (auto& f : c->fields()) list.emplace_back(f.name, f.get(o));
    String out = text;
    for (auto& [n, x] : list) out = replaceAll(out, String("$") + n, x.toString());
    return out;
}

Value ScriptGlobals::fmt(Args a) { return Value(format(str(a, 0), arg(a, 1))); }

Value ScriptGlobals::isVersion(Args a) { return Value(str(a, 0) == Game::VERSION); }

Value ScriptGlobals::getVar(Args a) { return script_globals::runner(*this).getVar(str(a, 0)); }

// Reads from the level's runner, where getVar reads from the script's own.
Value ScriptGlobals::getCurrentVar(Args a) { return script_globals::levelRunner(*this).getVar(str(a, 0)); }

// Copies the level script's variables into this script, overwriting those of the same name. It is
// a copy made now: later assignments on one side do not reach the other. Functions are left out,
// so the script's own are not replaced.
Value ScriptGlobals::syncVars(Args) {
    Script& level = script_globals::levelRunner(*this);
    Script& self = script_globals::runner(*this);
    // Nothing to copy when this script is itself the level's runner, or when that runner has no
    // interpreter.
    if (&level == &self || !level.i) return Value();
    for (auto& [n, v] : level.i->variables)
        if (v.type() != rt::Type::Function) self.setVar(n, v);
    return Value();
}

Value ScriptGlobals::ident(Args a) { return arg(a, 0); }

Value ScriptGlobals::makeIterator(Args a) {
    Value v = arg(a, 0);
    Script& s = script_globals::runner(*this);
    try {
        // Works for values that offer an iterator method. A failure of that call is taken to mean
        // that the value is already an iterator, and it is returned as it came.
        return s.i->fcall(v, String("iterator"), {});
    } catch (const rt::Error&) {
        return v;
    }
}

Value ScriptGlobals::hasSkip(Args a) {
    auto list = arg(a, 0).as<rt::Array>();
    // Something that is not a list contains nothing, so a null argument answers false without
    // failing.
    if (!list) return Value(false);
    Value v = arg(a, 1);
    for (int n = 0; n < list->length(); n++)
        if (list->get(n).equals(v)) return Value(true);
    return Value(false);
}

// The level's quick path between the two cells as {x, y} records; an empty list when there is none.
Value ScriptGlobals::getPath(Args a) {
    Game& g = script_globals::gameOf(*this, "getPath");
    if (!g.level) rt::throwNullAccess();
    // Script coordinates are floats; they are cut to whole cells, towards zero.
    auto t = [&](size_t i) { return rt::truncToInt(num(a, i)); };
    auto found = g.level->getQuickPath(t(0), t(1), t(2), t(3));
    auto out = rt::create<rt::Array>();
    // The search may give no path at all; the list is then left empty, so a script can loop over
    // the result without a null test.
    if (found)
        for (auto& p : *found) {
            auto rec = rt::create<rt::Anon>();
            rec->set(String("x"), Value(p.x));
            rec->set(String("y"), Value(p.y));
            out->push(Value(rec));
        }
    return Value(out);
}

// Loads a script file of the current period as a library and returns a record of its variables and
// functions. For "tools" in the past the path is extra/script/past/tools.js.
Value ScriptGlobals::loadScript(Args a) {
    Game& g = script_globals::gameOf(*this, "loadScript");
    String name = str(a, 0);
    String path = String("extra/script/") + g.getTimeString() + String("/") + name + String(".js");
    String text;
    try {
        text = hxd::Res::load(path)->toText();
    } catch (const rt::Error& e) {
        // Just a file that is not found is forgiven; other failures go on to the caller unchanged.
        if (!e.as<hxd::fs::NotFound>()) throw;
        // A library that is not there loads empty, with one line naming the caller's line.
        std::string at;
        // Puts file and line in front of the warning, using the script's name when it has no path.
        // Without an interpreter there is no line to give, and the prefix stays empty.
        if (script && script->i) at = (script->path.isNull() ? script->name : script->path).utf8() + ":" + std::to_string(script->i->line()) + ": ";
        rt::log::warning(at + "loadScript: no library " + path.utf8() + ", an empty one is loaded");
    }
    auto lib = rt::create<Script>(name, path);
    // Has to be set before load, which is the call that acts on the script's text.
    lib->initialize = false;
    lib->load(text);
    std::vector<String> names;
    for (auto& [n, v] : lib->i->variables) names.push_back(n);
    // Sorted by name so that the record's fields are set in the same order whatever order the
    // interpreter's table has.
    std::sort(names.begin(), names.end(), [](const String& x, const String& y) { return x.view() < y.view(); });
    auto out = rt::create<rt::Anon>();
    for (auto& n : names) out->set(n, lib->getVar(n));
    return Value(out);
}

// Stricter than the helper of the same name used above: the game must also have its event and its
// state, so callers can use both without testing them.
Game& script_api::gameOf(const ScriptGlobals& g, const char* op) {
    if (!g.game || !g.game->event || !g.game->state) rt::throwError(Value(String(op) + String(" needs the game")));
    return *g.game;
}

}  // namespace logic
