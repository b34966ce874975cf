#include "logic/ScriptInterp.h"

#include <string>

#include "logic/Script.h"
#include "rt/Error.h"

namespace logic {

using rt::String;
using rt::Value;

namespace script_interp {
namespace {

// A function the rewrite made waiting: its first parameter is the continuation.
bool isWaiting(const hscript::Expr& fn) { return !fn.args.empty() && hscript::eqAscii(fn.args[0].name, "_onEnd"); }

// The function as the script wrote it: "hit(a, ?b)", "function(a, b)".
String written(const hscript::Expr& fn) {
    bool waiting = isWaiting(fn);
    String name = fn.name.isNull() ? String("function")
                  : waiting && fn.name.length() > 2 ? fn.name.substr(2) : fn.name;
    String text = name + String("(");
    for (size_t i = waiting ? 1 : 0; i < fn.args.size(); i++) {
        if (i > (waiting ? 1u : 0u)) text = text + String(", ");
        text = text + (fn.args[i].opt ? String("?") : String("")) + fn.args[i].name;
    }
    return text + String(")");
}

String arguments(size_t n) { return String(std::to_string(n)) + String(n == 1 ? " argument" : " arguments"); }

}  // namespace
}  // namespace script_interp

bool ScriptInterp::isWaiting(const Value& f) {
    auto* sf = f.type() == rt::Type::Function ? dynamic_cast<hscript::ScriptFunction*>(f.object()) : nullptr;
    return sf && script_interp::isWaiting(*sf->definition());
}

void ScriptInterp::tooFewArguments(const hscript::Expr& fn, std::span<const Value> args) {
    if (!script_interp::isWaiting(fn)) Interp::tooFewArguments(fn, args);
    // Called without its continuation: by native code that wants its result at once.
    if (args.empty() || args[0].type() != rt::Type::Function)
        rt::throwError(Value(script_interp::written(fn) +
                             String(" waits, as every function of the script but an init one does: it cannot run where its "
                                    "result is wanted at once")));
    rt::throwError(Value(script_interp::written(fn) + String(" needs ") +
                         script_interp::arguments(size_t(fn.fn->required - 1)) + String(", given ") +
                         String(std::to_string(args.size() - 1))));
}

void ScriptInterp::continueWith(const Value& k, const Value& v) {
    auto fn = k.as<rt::Function>();
    if (!fn) rt::throwError(Value(String("Invalid function ") + k.toString()));
    fn->call(std::span<const Value>(&v, 1));
}

Value ScriptInterp::set(const Value& o, const String& f, const Value& v) {
    if (o.isNull()) hscript::raise(hscript::ErrorKind::EInvalidAccess, Value(f));
    if (isNative(o)) return nativeSet(o, f, v);
    Value out;
    if (callMember(o, setterName(f), std::span<const Value>(&v, 1), out)) return out;
    storeField(o, f, v);
    return v;
}

Value ScriptInterp::fcall(const Value& o, const String& f, std::span<const Value> args) {
    // A method call in tail position: the continuation a waiting name is given may run as the
    // caller's next step, so that a loop calling methods runs in constant native stack.
    bool tail = takeTail(this);
    if (o.isNull()) hscript::raise(hscript::ErrorKind::EInvalidAccess, Value(f));
    Value out;
    {
        // The member itself, without the "get_" rule; a handle's waiting form of a synchronous
        // operation takes the offer as the one above does.
        TailOffer offer(*this, tail ? o.object() : nullptr);
        if (callMember(o, f, args, out)) return out;
    }
    // An asynchronous name over a synchronous member: run it, then hand its result on.
    if (f.length() > 2 && f[0] == u'a' && f[1] == u'_') {
        String sync = f.substr(2);
        Value m = member(o, sync);
        if (!m.isNull()) {
            if (args.empty()) rt::throwError(Value(String("Invalid function null")));
            // A function of the script in a field waits itself: it is given the continuation.
            if (isWaiting(m)) return tail ? tailCall(m, args) : call(o, m, args);
            Value k = args[0];
            Value r = call(o, m, args.subspan(1));
            if (tail) return tailCall(k, std::span<const Value>(&r, 1));
            continueWith(k, r);
            return Value();
        }
    }
    // Named as the script wrote it: in a runner's waiting function, "a_" and the continuation
    // are the rewrite's.
    bool waiting = owner && f.length() > 2 && f[0] == u'a' && f[1] == u'_' && !args.empty() &&
                   args[0].type() == rt::Type::Function;
    rt::throwError(Value(o.toString() + String(" has no method ") + (waiting ? f.substr(2) : f)));
}

Value ScriptInterp::runFromNative(hscript::ScriptFunction& f, std::span<const Value> args) {
    if (!owner) return runScript(f, args);
    rt::Ref<Script> s(owner);
    size_t mark = s->stack.size();
    // Called with too few arguments, the function fails before any line of it runs: it is named
    // at its own line.
    const hscript::Expr& d = *f.definition();
    bool tooFew = d.fn && int64_t(args.size()) < d.fn->required;
    try {
        Value r = runScript(f, args);
        if (s->stack.size() > mark) s->stack.resize(mark);
        return r;
    } catch (const rt::Error& e) {
        if (s->stack.size() > mark) s->stack.resize(mark);
        s->rethrowWithPosition(e, tooFew ? d.line : -1);
    }
}

}  // namespace logic
