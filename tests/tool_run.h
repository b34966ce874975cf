// Runs one of the maintainers' tools of the build (QV_TOOLS names their folder) as a process, with
// its arguments through the shell, and gives its exit status and what it printed (standard error
// included); and the build's generated sample content for a suite to read.
//
// A test that needs the source tree, the build's tools or a file the build makes fails without
// them, saying what is missing: a skip would let a run by hand report a pass in which nothing ran.
// ctest sets QV_SOURCE and QV_TOOLS and runs in the build folder, where res.pak and samples-gen are.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace test {

inline constexpr const char* kNeedsEnv =
    "needs QV_SOURCE (the source folder) and QV_TOOLS (the build's bin/): run through ctest, or set both";
inline constexpr const char* kNeedsBuildFolder =
    "needs the build's res.pak and samples-gen in the working folder: run through ctest, or from the build folder";

struct ToolRun {
    int status;  // -1 when the tool did not exit normally
    std::string out;
};

// Runs a shell command line as it is (its standard error joined to its output by the caller).
inline ToolRun runCommand(const std::string& cmd) {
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

inline ToolRun runTool(const std::string& tool, const std::string& args) {
    const char* tools = std::getenv("QV_TOOLS");
    return runCommand(std::string(tools ? tools : "bin") + "/" + tool + " " + args + " 2>&1");
}

// The build's generated sample content: samples-gen in the working folder (the build folder, as
// ctest runs the tests), when its last run finished (its stamp is no older than its data.cdb);
// empty when it is not there. SampleContent.TwoRunsGiveTheSameBytesWellWithinTheBuildsBudget
// finds a fresh run of the generator equal to it: that is the one whole run the tests make, the
// suites read the build's.
inline std::string builtSamples() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path built = fs::absolute("samples-gen", ec), stamp = fs::absolute("samples-gen.stamp", ec);
    if (ec || !fs::exists(built / "data.cdb", ec) || !fs::exists(stamp, ec) ||
        fs::last_write_time(stamp, ec) < fs::last_write_time(built / "data.cdb", ec))
        return "";
    return built.string();
}

// A copy of the build's generated sample content in `dir` (emptied first), so that a case may add
// files; a failure naming what is missing when the build's is not there.
inline ToolRun generatedSamples(const std::string& dir) {
    namespace fs = std::filesystem;
    fs::remove_all(dir);
    std::string built = builtSamples();
    if (built.empty()) return {1, kNeedsBuildFolder};
    std::error_code ec;
    fs::copy(built, dir, fs::copy_options::recursive, ec);
    if (ec) return {1, "copying " + built + " to " + dir + ": " + ec.message()};
    return {0, ""};
}

}  // namespace test
