// The interpreter the game runs its scripts with: fields are read and written through the
// objects' get_/set_ accessors, a setter's result is the assigned value, and a call of "a_" + m
// on an object that only offers m runs m and hands its result to the continuation.
#pragma once

#include "hscript/Interp.h"

namespace logic {

class Script;

class ScriptInterp : public hscript::Interp {
public:
    // The runner whose script this runs (non-owning; cleared when the runner is disposed). A run
    // entered from native code ends the stay of the functions it entered on the runner's stack,
    // and a failure in it is raised again naming the script's path and line.
    Script* owner = nullptr;

    // The waiting form of a synchronous operation `self`: runs `op` (which may run scripts), then
    // the continuation k with its result. Called in tail position of a script of `in`, it leaves
    // k's call to the interpreter, as the caller's next step.
    template <class Op>
    static rt::Value thenContinue(ScriptInterp* in, const rt::Object* self, const rt::Value& k, Op&& op) {
        rt::Ref<ScriptInterp> hold(in);
        bool tail = in && in->takeTail(self);  // asked first: the operation may run scripts
        rt::Value r = op();
        if (tail && in->owner) return in->tailCall(k, std::span<const rt::Value>(&r, 1));
        continueWith(k, r);
        return rt::Value();
    }
    // Calls the continuation k with v ("Invalid function" when k is none).
    static void continueWith(const rt::Value& k, const rt::Value& v);
    // Whether f is a function the rewrite made waiting: its first parameter is the continuation.
    static bool isWaiting(const rt::Value& f);
    // The member of o named `name` (a field, or a method as a function value), or null.
    rt::Value memberOf(const rt::Value& o, const rt::String& name) { return member(o, name); }

    rt::Value set(const rt::Value& o, const rt::String& f, const rt::Value& v) override;
    rt::Value fcall(const rt::Value& o, const rt::String& f, std::span<const rt::Value> args) override;

protected:
    rt::Value runFromNative(hscript::ScriptFunction& f, std::span<const rt::Value> args) override;
    // A waiting function called with too few arguments is named as the script wrote it, with the
    // arguments it was given; one called without its continuation (by native code that wants its
    // result at once) says it cannot run there.
    [[noreturn]] void tooFewArguments(const hscript::Expr& fn, std::span<const rt::Value> args) override;
};

}  // namespace logic
