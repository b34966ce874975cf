// Runs one of the maintainers' tools of the build (QV_TOOLS names their folder) as a process, with
// its arguments through the shell, and gives its exit status and what it printed (standard error
// included); and the sample content for a suite to read.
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

// The generated sample content, in `dir` (emptied first): a copy of the build's own (samples-gen
// beside QV_TOOLS, when its last run finished: its stamp is no older than its data.cdb), which
// SampleContent.TwoRunsGiveTheSameBytesWellWithinTheBuildsBudget finds equal to a fresh run, or
// else a fresh run of the generator over QV_SOURCE's samples. A copy, so that a case may add files.
inline ToolRun generatedSamples(const std::string& dir) {
    namespace fs = std::filesystem;
    fs::remove_all(dir);
    const char* tools = std::getenv("QV_TOOLS");
    fs::path build = fs::path(tools ? tools : "bin").parent_path();
    fs::path built = build / "samples-gen", stamp = build / "samples-gen.stamp";
    std::error_code ec;
    if (fs::exists(built / "data.cdb", ec) && fs::exists(stamp, ec) &&
        fs::last_write_time(stamp, ec) >= fs::last_write_time(built / "data.cdb", ec)) {
        fs::copy(built, dir, fs::copy_options::recursive, ec);
        if (!ec) return {0, ""};
        fs::remove_all(dir);
    }
    fs::create_directories(dir);
    const char* src = std::getenv("QV_SOURCE");
    return runTool("qornval-samplegen", std::string(src ? src : ".") + "/samples " + dir);
}

}  // namespace test
