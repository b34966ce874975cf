// The trace log: every entry carries its source file, line and function.
#pragma once

#include <functional>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

#include "rt/Value.h"

namespace rt {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
// For compilers whose library lacks std::source_location (clang 14 with libstdc++ 12, used by
// the fuzz build): the same caller position from the compiler's builtins.
struct SourceLocation {
    static constexpr SourceLocation current(const char* file = __builtin_FILE(), int line = __builtin_LINE(),
                                            const char* fn = __builtin_FUNCTION()) noexcept {
        return SourceLocation{file, line, fn};
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr unsigned line() const noexcept { return unsigned(line_); }
    constexpr const char* function_name() const noexcept { return fn_; }
    const char* file_;
    int line_;
    const char* fn_;
};
#endif

struct TracePos {
    const char* file;
    int line;
    const char* function;
};

// Writes "file:line: text" to standard output (or to the installed handler).
void trace(const Value& v, SourceLocation loc = SourceLocation::current());
void traceAt(const Value& v, const TracePos& pos);
// Replaces the output of the trace log (null restores standard output); tests capture with it.
void setTraceHandler(std::function<void(const String& text, const TracePos& pos)> h);

}  // namespace rt
