// The program's own start: registration, the static initialisers in their fixed order, the
// hand-over to the game's main, then the loop of delayed calls. Also the outermost trap.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "rt/Error.h"

namespace rt {

// Program arguments, without the program name.
const std::vector<std::string>& programArgs();

// Installed by the frame loop's owner once it can report errors; called with any failure that
// escapes every trap, before the program prints it and ends.
void setUncaughtHandler(std::function<void(const Error&)> h);

// Runs the whole start-up sequence on a thread with a large stack and returns the exit status:
// 0 when the loop of delayed calls ends, 1 after an uncaught failure.
// The static initialisers run in `order`.
int startProgram(int argc, char** argv, const std::vector<std::string>& order, const std::function<void()>& gameMain);

// The text printed for a failure that reached the outermost trap.
std::string uncaughtReport(const Error& e);

// Inside a catch block: the exception being handled as the runtime's error. A standard exception
// keeps its text ("Out of memory" for a failed allocation); anything else is "Unknown exception".
Error currentFailure();

// The entry of every tool: runs body and returns its status; a failure that escapes it (the
// runtime's error, an exhausted memory, any other exception) is printed as "program: text" on the
// error output and gives the status 1 instead of ending the process abruptly.
int guardMain(const char* program, const std::function<int()>& body);

// The one line a program prints for a failure of its input (a missing, unreadable or damaged
// file): "program: file: reason", without "file: " when the reason names the file already. No call
// stack: the fault is the file's, not the program's.
std::string inputFailure(const std::string& program, const std::string& file, const std::string& reason);

}  // namespace rt
