// Parses arbitrary bytes as a script: every input must end in a tree or an rt::Error, never a
// crash or a hang. The first byte picks the parser's options, so that those paths are reached too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "hscript/Parser.h"
#include "rt/Class.h"
#include "rt/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = (rt::Registry::registerAll(), true);
    (void)registered;
    if (size == 0) return 0;
    hscript::Parser p;
    uint8_t opts = data[0];
    p.allowJSON = opts & 1;
    p.allowTypes = opts & 2;
    p.allowMetadata = opts & 4;
    p.resumeErrors = opts & 8;
    if (opts & 16) p.preprocesorValues[rt::String("x")] = rt::Value(true);
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        hscript::ExprRef e = p.parseString(rt::String(text));
        (void)hscript::toText(e.get());
    } catch (const rt::Error&) {
    }
    return 0;
}
