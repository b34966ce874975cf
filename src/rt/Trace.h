// The trace log: every entry carries its source file, line and function.
#pragma once

#include <functional>
#include <source_location>

#include "rt/Value.h"

namespace rt {

struct TracePos {
    const char* file;
    int line;
    const char* function;
};

// Writes "file:line: text" to standard output (or to the installed handler).
void trace(const Value& v, std::source_location loc = std::source_location::current());
void traceAt(const Value& v, const TracePos& pos);
// Replaces the output of the trace log (null restores standard output); tests capture with it.
void setTraceHandler(std::function<void(const String& text, const TracePos& pos)> h);

}  // namespace rt
