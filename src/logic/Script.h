// Stand-in for the level script runner until it lands: it keeps the level, the file path and the
// text of the level's script, and runs nothing.
#pragma once

#include "rt/ClassDecl.h"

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
};

}  // namespace logic
