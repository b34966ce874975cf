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

}  // namespace rt
