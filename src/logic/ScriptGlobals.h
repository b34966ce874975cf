// The script API object of a runner: every method is bound by name into the runner's globals
// (a leading "_" dropped, "__new__" kept; a synchronous X also as the waiting "a_" + X), and the
// object itself as "global". Operations whose names begin with "a_" take the script's
// continuation first and call it once when done. This holds the waits, parallel branches and
// resume marker, events and object creation, and the utilities; the other groups of the API come
// with the rules service and the entity handle.
#pragma once

#include <span>
#include <vector>

#include "rt/Array.h"
#include "rt/ClassDecl.h"
#include "rt/Function.h"

class Game;
namespace h2d {
class HtmlText;
}

namespace logic {

class Script;

class ScriptGlobals : public rt::Object {
    QV_CLASS(ScriptGlobals, rt::Object)
public:
    using Args = std::span<const rt::Value>;

    rt::Ref<Game> game;
    rt::Ref<Script> script;  // the runner that owns it
    bool pendingRTC = false;
    rt::Ref<rt::Function> trace;
    // State of the scripted sequences of later groups of the API.
    bool activated = false;
    rt::Ref<rt::Function> closeEnding;
    rt::Ref<h2d::HtmlText> credits;
    bool marqueurStopAlerte = false;
    double timerAlert = 0;
    bool marqueurStopLightBlink = false;
    rt::Ref<rt::Array> tabElectrics;
    rt::Ref<rt::Function> _timeFXEnd;
    rt::Ref<rt::Object> timeObj;

    ScriptGlobals();
    ~ScriptGlobals() override;
    void construct(rt::Ref<Script> script);

    // Waits, branches and the resume marker.
    rt::Value a_wait(Args a);
    rt::Value a_waitUntil(Args a);
    rt::Value a_block(Args a);
    rt::Value async(Args a);
    rt::Value split(Args a);
    rt::Value sync(Args a);
    rt::Value a_resume(Args a);
    rt::Value __enter(Args a);
    rt::Value __leave(Args a);
    rt::Value __stack(Args a);
    rt::Value dumpStack(Args a);

    // Events, object creation and cutscene bookkeeping.
    rt::Value setEvent(Args a);
    rt::Value getEvent(Args a);
    rt::Value event(Args a);
    rt::Value a_event(Args a);
    rt::Value raw(Args a);
    rt::Value __new__(Args a);
    rt::Value get_pendingRTC(Args a);
    rt::Value set_pendingRTC(Args a);
    rt::Value resetStartRTC(Args a);
    rt::Value hasRTC(Args a);

    // Utilities.
    rt::Value abs(Args a);
    rt::Value sqrt(Args a);
    rt::Value cos(Args a);
    rt::Value sin(Args a);
    rt::Value atan2(Args a);
    rt::Value pow(Args a);
    rt::Value min(Args a);
    rt::Value max(Args a);
    rt::Value _int(Args a);
    rt::Value floor(Args a);
    rt::Value ceil(Args a);
    rt::Value round(Args a);
    rt::Value sortInt(Args a);
    rt::Value rand(Args a);
    rt::Value random(Args a);
    rt::Value randSeed(Args a);
    rt::Value toUpper(Args a);
    rt::Value parseInt(Args a);
    rt::Value fmt(Args a);
    rt::Value isVersion(Args a);
    rt::Value getVar(Args a);
    rt::Value getCurrentVar(Args a);
    rt::Value syncVars(Args a);
    rt::Value ident(Args a);
    rt::Value makeIterator(Args a);
    rt::Value hasSkip(Args a);
    rt::Value getPath(Args a);
    rt::Value loadScript(Args a);

    // Stand-ins until the rules service's group of the API lands: the level flags.
    rt::Value hasFlag(Args a);
    rt::Value setFlag(Args a);

    // The bound forms of the operations, which the runner's collector knows the references of.
    using Member = rt::Value (ScriptGlobals::*)(Args);
    // An operation of this object.
    class Op : public rt::Function {
    public:
        Op(rt::Ref<ScriptGlobals> api, Member m) : api(std::move(api)), m(m) {}
        rt::Value call(std::span<const rt::Value> args) override { return (api.get()->*m)(args); }
        rt::Ref<ScriptGlobals> api;
        Member m;
    };
    // The waiting form of a synchronous operation: (k, args...) runs the operation on args, then k
    // with its result; in tail position k's call is left to the interpreter.
    class Wrapper : public rt::Function {
    public:
        Wrapper(rt::Ref<ScriptGlobals> api, rt::Ref<rt::Function> op) : api(std::move(api)), op(std::move(op)) {}
        rt::Value call(std::span<const rt::Value> args) override;
        rt::Ref<ScriptGlobals> api;
        rt::Ref<rt::Function> op;
    };
    // A script event handler: (args, k, thisValue) binds "this" in the registering runner, then
    // calls fn with k and the arguments.
    class EventHandler : public rt::Function {
    public:
        EventHandler(rt::Ref<ScriptGlobals> api, rt::Value fn) : api(std::move(api)), fn(std::move(fn)) {}
        rt::Value call(std::span<const rt::Value> args) override;
        rt::Ref<ScriptGlobals> api;
        rt::Value fn;
    };
    // The operations in the order they are bound: name and method.
    struct Entry {
        const char* name;
        Member m;
    };
    static std::span<const Entry> operations();

    // The text with its placeholders replaced: "$UP" and "$" by a scalar's text, "$" + field by
    // an object's fields.
    static rt::String format(const rt::String& text, const rt::Value& v);
    static rt::String upperFirst(const rt::String& s);
};

}  // namespace logic
