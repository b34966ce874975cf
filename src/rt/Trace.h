// The trace log: every entry carries its source file, line and function.
#pragma once

#include <functional>
#include <version>

#include "rt/Value.h"

#if defined(__cpp_lib_source_location)
#include <source_location>
namespace rt {
using SourceLocation = std::source_location;
}
#else
namespace rt {
// Compilers whose library lacks std::source_location (clang 14 with libstdc++, used for the fuzz
// build): the same from the compiler's builtins.
struct SourceLocation {
    static constexpr SourceLocation current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                            const char* function = __builtin_FUNCTION()) noexcept {
        return SourceLocation{file, line, function};
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr unsigned line() const noexcept { return line_; }
    constexpr const char* function_name() const noexcept { return function_; }
    const char* file_;
    unsigned line_;
    const char* function_;
};
}  // namespace rt
#endif

namespace rt {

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
