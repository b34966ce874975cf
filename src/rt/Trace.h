// The trace log: every entry carries its source file, line and function.
#pragma once

#include <functional>

#include "rt/Value.h"

namespace rt {

struct TracePos {
    const char* file;
    int line;
    const char* function;
    // The caller's position (compiler built-ins: every compiler of the build has them).
    static TracePos here(const char* file = __builtin_FILE(), int line = __builtin_LINE(),
                         const char* function = __builtin_FUNCTION()) {
        return {file, line, function};
    }
};

// Writes "file:line: text" to standard output (or to the installed handler).
void trace(const Value& v, TracePos pos = TracePos::here());
void traceAt(const Value& v, const TracePos& pos);
// Replaces the output of the trace log (null restores standard output); tests capture with it.
void setTraceHandler(std::function<void(const String& text, const TracePos& pos)> h);

}  // namespace rt
