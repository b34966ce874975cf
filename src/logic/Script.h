// Stand-in for the level script runner until it lands: it keeps the level, the file path and the
// text of the level's script, and runs nothing: calls are kept with their completions, and the
// event handlers are whatever functions were put in `events`.
#pragma once

#include <vector>

#include "rt/Array.h"
#include "rt/ClassDecl.h"
#include "rt/Function.h"
#include "rt/Map.h"

namespace map {
class Trigger;
}

namespace logic {

class Script : public rt::Object {
    QV_CLASS(Script, rt::Object)
public:
    rt::String name;
    rt::String path;  // null when the level has no script file
    rt::String text;  // null when the level has no script file
    bool hasResume = false;

    void construct(const rt::String& level, const rt::String& path);
    void load(const rt::String& text);
    void resume() {}
    rt::Ref<rt::StringMap> events;  // event handlers by name: (arguments, completion, trigger)
    struct Call {
        rt::String name;
        rt::Callback<void()> onEnd;
        rt::Ref<map::Trigger> trigger;
    };
    std::vector<Call> calls;  // calls of script functions, the oldest first
    void call(const rt::String& fn, rt::Ref<rt::Array> args, rt::Callback<void()> onEnd, rt::Ref<map::Trigger> t);
};

}  // namespace logic
