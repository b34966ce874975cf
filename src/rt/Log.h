// What a program says on its console: warnings and errors always, one line each, on standard
// error; the rest (progress lines, the local platform services' notes, the game's traces, the call
// stacks of reported failures) as the program's settings ask. The game keeps them for --verbose
// and its settings' developer flag; tools and tests keep the traces and stacks they always had.
#pragma once

#include <string>

namespace rt::log {

struct Console {
    bool info = false;   // progress and notes (`info`)
    bool traces = true;  // the trace log's lines, when no handler takes them (rt::trace)
    bool stacks = true;  // the "Called from" lines after a reported failure
};
Console& console();

// One line on standard output, shown only with `console().info`.
void info(const std::string& line);
// One line on standard error, always.
void warning(const std::string& line);
// Sees each warning as well, when set (the play-tests' reports keep them by frame).
inline void (*warningSeen)(const std::string& line) = nullptr;

}  // namespace rt::log
