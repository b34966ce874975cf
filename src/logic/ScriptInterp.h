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

    rt::Value set(const rt::Value& o, const rt::String& f, const rt::Value& v) override;
    rt::Value fcall(const rt::Value& o, const rt::String& f, std::span<const rt::Value> args) override;

protected:
    rt::Value runFromNative(hscript::ScriptFunction& f, std::span<const rt::Value> args) override;
};

}  // namespace logic
