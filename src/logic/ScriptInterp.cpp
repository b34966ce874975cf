#include "logic/ScriptInterp.h"

#include "logic/Script.h"
#include "rt/Error.h"

namespace logic {

using rt::String;
using rt::Value;

Value ScriptInterp::set(const Value& o, const String& f, const Value& v) {
    if (o.isNull()) hscript::raise(hscript::ErrorKind::EInvalidAccess, Value(f));
    if (isNative(o)) return nativeSet(o, f, v);
    Value out;
    if (callMember(o, setterName(f), std::span<const Value>(&v, 1), out)) return out;
    storeField(o, f, v);
    return v;
}

Value ScriptInterp::fcall(const Value& o, const String& f, std::span<const Value> args) {
    if (o.isNull()) hscript::raise(hscript::ErrorKind::EInvalidAccess, Value(f));
    Value out;
    // The member itself, without the "get_" rule.
    if (callMember(o, f, args, out)) return out;
    // An asynchronous name over a synchronous member: run it, then hand its result on.
    if (f.length() > 2 && f[0] == u'a' && f[1] == u'_') {
        String sync = f.substr(2);
        Value m = member(o, sync);
        if (!m.isNull()) {
            if (args.empty()) rt::throwError(Value(String("Invalid function null")));
            Value k = args[0];
            Value r = call(o, m, args.subspan(1));
            call(Value(), k, std::span<const Value>(&r, 1));
            return Value();
        }
    }
    rt::throwError(Value(o.toString() + String(" has no method ") + f));
}

Value ScriptInterp::runFromNative(hscript::ScriptFunction& f, std::span<const Value> args) {
    if (!owner) return runScript(f, args);
    rt::Ref<Script> s(owner);
    size_t mark = s->stack.size();
    try {
        Value r = runScript(f, args);
        if (s->stack.size() > mark) s->stack.resize(mark);
        return r;
    } catch (const rt::Error& e) {
        if (s->stack.size() > mark) s->stack.resize(mark);
        s->rethrowWithPosition(e);
    }
}

}  // namespace logic
