/*
 * Turns a value into text and gives it to the installed handler, or else prints it to the console
 * with its position when console traces are switched on.
 */
#include "rt/Trace.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "rt/Log.h"

namespace rt {

namespace {
std::function<void(const String&, const TracePos&)>& handler() {
    static std::function<void(const String&, const TracePos&)> h;
    return h;
}
}  // namespace

void traceAt(const Value& v, const TracePos& pos) {
    String text = v.toString();
    if (handler()) {
        handler()(text, pos);
        return;
    }
    // Only printing depends on this switch; an installed handler has already received the text.
    if (!log::console().traces) return;
    const char* file = pos.file ? pos.file : "?";
    if (const char* slash = std::strrchr(file, '/')) file = slash + 1;
    std::printf("%s:%d: %s\n", file, pos.line, text.utf8().c_str());
    std::fflush(stdout);
}

void trace(const Value& v, TracePos pos) { traceAt(v, pos); }

void setTraceHandler(std::function<void(const String&, const TracePos&)> h) { handler() = std::move(h); }

}  // namespace rt
