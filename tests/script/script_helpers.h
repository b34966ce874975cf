// Helpers of the script tests: parse to the tree's text, run a text, catch a failure's text.
#pragma once

#include <functional>
#include <string>

#include "hscript/Interp.h"
#include "hscript/Parser.h"
#include "rt/Error.h"

namespace scripttest {

// The tree's text, or the failure's text.
inline std::string tree(const char* src) {
    hscript::Parser p;
    try {
        return hscript::toText(p.parseString(rt::String(src)).get()).utf8();
    } catch (const rt::Error& e) {
        return e.message().utf8();
    }
}

// Runs a script in a fresh interpreter (or the one given) and gives its value.
inline rt::Value run(const char* src, hscript::Interp* interp = nullptr) {
    hscript::Parser p;
    hscript::ExprRef e = p.parseString(rt::String(src));
    // An interpreter made here is disposed however the run ends, so its closures are freed.
    struct Owned {
        rt::Ref<hscript::Interp> p;
        ~Owned() {
            if (p) p->dispose();
        }
    } own;
    if (!interp) {
        own.p = rt::create<hscript::Interp>();
        interp = own.p.get();
    }
    return interp->execute(e);
}

// The text of the value a script gives, with its kind: "Int:3", "Float:3.5", "String:a".
inline std::string typed(const char* src) {
    rt::Value v = run(src);
    return v.typeName().utf8() + ":" + v.toString().utf8();
}

inline std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const rt::Error& e) {
        return e.message().utf8();
    }
    return "(no failure)";
}

inline std::string runFailure(const char* src) {
    return failure([&] { run(src); });
}

}  // namespace scripttest
