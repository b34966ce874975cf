// Runs one of the maintainers' tools of the build (QV_TOOLS names their folder) as a process, with
// its arguments through the shell, and gives its exit status and what it printed (standard error
// included).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace test {

struct ToolRun {
    int status;  // -1 when the tool did not exit normally
    std::string out;
};

inline ToolRun runTool(const std::string& tool, const std::string& args) {
    const char* tools = std::getenv("QV_TOOLS");
    std::string cmd = std::string(tools ? tools : "bin") + "/" + tool + " " + args + " 2>&1";
    ToolRun r{-1, ""};
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace test
