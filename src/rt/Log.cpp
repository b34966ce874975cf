#include "rt/Log.h"

#include <cstdio>

namespace rt::log {

Console& console() {
    static Console c;
    return c;
}

void info(const std::string& line) {
    if (!console().info) return;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void warning(const std::string& line) {
    // What was printed before stays before it when both streams go to one place.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    if (warningSeen) warningSeen(line);
}

}  // namespace rt::log
