// The maintainers' tools on a user's mistakes and a hostile disk: every program of the build
// answers --help; a missing, unreadable or damaged input ends in one line naming the file and the
// reason (status 1, no call stack, a long token quoted by its start only); an output that is not a regular file is refused
// and left as it was; a write that fails midway (a full disk) fails and keeps the previous file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hxd/File.h"
#include "hxd/Pixels.h"
#include "hxd/res/Image.h"
#include "image_fixtures.h"
#include "tool_run.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace tool_errors_test {

namespace stdfs = std::filesystem;

namespace {

// A scratch folder of the test, removed at its end.
struct Scratch {
    stdfs::path path;
    Scratch() {
        path = stdfs::temp_directory_path() / ("qv_toolerr_" + std::to_string(::getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        stdfs::remove_all(path);
        stdfs::create_directories(path);
    }
    ~Scratch() { stdfs::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
        return file(name);
    }
};

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool toolsKnown() { return std::getenv("QV_TOOLS") != nullptr && std::getenv("QV_SOURCE") != nullptr; }

// A user's mistake is told in lines of the tool's own, never as an uncaught failure.
void expectNoCallStack(const test::ToolRun& r, const std::string& what) {
    EXPECT_EQ(r.out.find("Called from"), std::string::npos) << what << ": " << r.out;
    EXPECT_EQ(r.out.find("Uncaught"), std::string::npos) << what << ": " << r.out;
}

std::string pngBytes(int w, int h) {
    auto png = imgtest::writePNG(imgtest::gradientRGBA(w, h), w, h);
    return std::string(png.begin(), png.end());
}

// A sample FBX text model of the source tree; empty when the sources are not known.
std::string sampleFbx() {
    const char* src = std::getenv("QV_SOURCE");
    return src ? read(std::string(src) + "/samples/fbx/panel_two_materials.fbx") : std::string();
}

}  // namespace

// Every program of the build's bin/ (the game, the tools, the build's generator, the test,
// benchmark and fuzz programs) answers --help with its usage line first, status 0, and starts
// nothing else (no input is read).
TEST(ToolErrors, EveryProgramOfTheBuildAnswersHelp) {
    if (!toolsKnown()) FAIL() << test::kNeedsEnv;
    std::vector<std::string> names;
    for (const auto& e : stdfs::directory_iterator(std::getenv("QV_TOOLS")))
        if (e.is_regular_file() && ::access(e.path().c_str(), X_OK) == 0) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const char* known : {"qornval", "qornval-pak", "qornval-mipcache", "qornval-samplegen", "qornval-samplegen-raster",
                              "qornval-script-level", "qv_shadergen", "qv_tests_engine"})
        EXPECT_TRUE(std::binary_search(names.begin(), names.end(), known)) << known << " is not in the build's bin/";
    for (const auto& name : names) {
        auto r = test::runTool(name, "--help </dev/null");
        EXPECT_EQ(r.status, 0) << name << ": " << r.out;
        EXPECT_EQ(r.out.rfind("usage: " + name + " ", 0), 0u) << name << ": " << r.out;
    }
}

// Missing files and folders given as files: one line with the reason, status 1.
TEST(ToolErrors, AMissingOrUnreadableInputIsOneLine) {
    if (!toolsKnown()) FAIL() << test::kNeedsEnv;
    Scratch s;
    std::string missing = s.file("missing.any");
    std::string dir = s.path.string();
    std::string pipe = s.file("pipe");  // a read from it would wait for a writer
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    struct Row {
        const char* tool;
        std::string args;
        std::string line;
    };
    const Row rows[] = {
        {"qornval-pak", "list " + missing, "qornval-pak: Can't open " + missing + ": No such file or directory\n"},
        {"qornval-pak", "list " + dir, "qornval-pak: Can't open " + dir + ": Is a directory\n"},
        {"qornval-pak", "list " + pipe, "qornval-pak: Can't open " + pipe + ": not a regular file\n"},
        {"qornval-pak", "build " + missing + " " + s.file("out.pak"), "qornval-pak: Not a directory: " + missing + "\n"},
        {"qornval-model", "info " + missing, "qornval-model: Can't read " + missing + ": No such file or directory\n"},
        {"qornval-model", "info " + pipe, "qornval-model: Can't read " + pipe + ": not a regular file\n"},
        {"qornval-model", "convert " + dir + " " + s.file("out.hmd"), "qornval-model: Can't read " + dir + ": Is a directory\n"},
        {"qornval-script", missing, "qornval-script: " + missing + ": No such file or directory\n"},
        {"qornval-script", dir, "qornval-script: " + dir + ": Is a directory\n"},
        {"qornval-script", pipe, "qornval-script: " + pipe + ": not a regular file\n"},
        {"qornval-serial", "print " + missing, "qornval-serial: " + missing + ": No such file or directory\n"},
        {"qornval-serial", "print " + dir, "qornval-serial: " + dir + ": not a regular file\n"},
        {"qornval-serial", "print " + pipe, "qornval-serial: " + pipe + ": not a regular file\n"},
        {"qornval-view", "--frames 1 " + dir, "qornval-view: " + dir + ": Is a directory\n"},
        {"qornval-view", "--frames 1 " + pipe, "qornval-view: " + pipe + ": not a regular file\n"},
        {"qornval-shader", "print " + missing, missing + ": No such file or directory\n"},
        {"qornval-shader", "check " + dir, dir + ": Is a directory\n"},
    };
    for (auto& r : rows) {
        auto got = test::runTool(r.tool, r.args);
        EXPECT_EQ(got.status, 1) << r.tool << " " << r.args;
        EXPECT_EQ(got.out, r.line) << r.tool << " " << r.args;
    }
    // Not on disk and not in the packs of the working directory (the tests run in the build
    // folder, which holds the sample pack).
    auto view = test::runTool("qornval-view", "--frames 1 " + missing);
    EXPECT_EQ(view.status, 1) << view.out;
    EXPECT_NE(view.out.find("qornval-view: " + missing +
                            ": No such file or directory, nor a path in the packs of the working directory\n"),
              std::string::npos)
        << view.out;
    expectNoCallStack(view, "view");
}

// Damaged images and models name the file and the reason; a long token is quoted by its start.
TEST(ToolErrors, DamagedInputsNameTheFileAndTheReason) {
    if (!toolsKnown()) FAIL() << test::kNeedsEnv;
    Scratch s;
    std::string png = pngBytes(4, 4);
    std::string cut = s.write("cut.png", png.substr(0, png.size() / 2));
    std::string header = s.write("header.png", png.substr(0, 12));
    // A 68-byte picture that names a width of 2^31 - 1: refused before it reaches the GPU.
    std::string huge = png;
    for (int k = 0; k < 4; k++) huge[size_t(16 + k)] = char(k == 0 ? 0x7F : 0xFF);
    std::string hugePath = s.write("huge.png", huge);
    std::string hmd = s.write("bad.hmd", std::string("HMD\x02\x00\x00\x00\x00\x00", 9));
    std::string longToken(100000, 'q');
    std::string script = s.write("long.hx", "x = 1 " + longToken + ";");
    std::string fbx = s.write("long.fbx", "Objects: { " + longToken + " }\n");
    struct Row {
        const char* tool;
        std::string args;
        std::string start;  // what the one line starts with
        const char* reason;  // a piece of the reason
    };
    const Row rows[] = {
        {"qornval-view", "--frames 1 " + cut, "qornval-view: " + cut + ": Failed to decode PNG cut.png: ", ""},
        {"qornval-view", "--frames 1 " + header, "qornval-view: " + header + ": Invalid skip in header.png: ", "cut short"},
        {"qornval-view", "--frames 1 " + hugePath, "qornval-view: " + hugePath + ": image of 2147483647x4 ",
         "exceeds the largest texture size"},
        {"qornval-model", "info " + hmd, "qornval-model: " + hmd + ": ", ""},
        {"qornval-script", script, script + ":1: unexpected '" + longToken.substr(0, 40) + "...', where ';' was expected", ""},
        {"qornval-model", "info " + fbx, "qornval-model: ", "qqqq..."},
    };
    for (auto& r : rows) {
        auto got = test::runTool(r.tool, r.args);
        std::string what = std::string(r.tool) + " " + r.args.substr(0, 200);
        EXPECT_EQ(got.status, 1) << what << ": " << got.out.substr(0, 500);
        EXPECT_NE(got.out.find(r.start), std::string::npos) << what << ": " << got.out.substr(0, 500);
        EXPECT_NE(got.out.find(r.reason), std::string::npos) << what << ": " << got.out.substr(0, 500);
        // The tool's line quotes no more than a short excerpt (other lines are the platform's).
        size_t at = got.out.find(r.start);
        size_t end = at == std::string::npos ? at : got.out.find('\n', at);
        size_t begin = at == std::string::npos ? at : got.out.rfind('\n', at);
        if (at != std::string::npos) {
            EXPECT_NE(end, std::string::npos) << what;
            EXPECT_LT(end - (begin == std::string::npos ? 0 : begin + 1), 300u) << what << ": " << got.out.substr(0, 500);
        }
        expectNoCallStack(got, what);
    }
}

// An existing output that is a pipe, a folder or a symbolic link is refused, and stays what it
// was; nothing is written in its place.
TEST(ToolErrors, OutputsThatAreNotRegularFilesAreRefused) {
    if (!toolsKnown()) FAIL() << test::kNeedsEnv;
    Scratch s;
    stdfs::create_directories(s.path / "in");
    s.write("in/a.txt", "a");
    std::string fbx = s.write("panel.fbx", sampleFbx());
    std::string target = s.write("target", "kept");
    struct Kind {
        const char* what;
        void (*make)(const std::string& path, const std::string& target);
        bool (*still)(const std::string& path);
    };
    const Kind kinds[] = {
        {"a pipe", [](const std::string& p, const std::string&) { ::mkfifo(p.c_str(), 0644); },
         [](const std::string& p) { return stdfs::is_fifo(stdfs::symlink_status(p)); }},
        {"a folder", [](const std::string& p, const std::string&) { stdfs::create_directory(p); },
         [](const std::string& p) { return stdfs::is_directory(stdfs::symlink_status(p)); }},
        {"a symbolic link", [](const std::string& p, const std::string& t) { stdfs::create_symlink(t, p); },
         [](const std::string& p) { return stdfs::is_symlink(stdfs::symlink_status(p)); }},
    };
    struct Tool {
        const char* tool;
        std::string args;  // OUT stands for the output
        std::string out;
    };
    const Tool tools[] = {
        {"qornval-pak", "build " + s.file("in") + " OUT", s.file("out.pak")},
        {"qornval-model", "convert " + fbx + " OUT", s.file("out.hmd")},
        {"qornval-hmdsample", s.path.string(), s.file("pedestal.hmd")},
    };
    for (auto& t : tools) {
        // The tool works on a fresh output.
        std::string args = t.args;
        if (size_t at = args.find("OUT"); at != std::string::npos) args.replace(at, 3, t.out);
        auto ok = test::runTool(t.tool, args);
        EXPECT_EQ(ok.status, 0) << t.tool << ": " << ok.out;
        for (auto& k : kinds) {
            stdfs::remove(t.out);
            k.make(t.out, target);
            auto r = test::runTool(t.tool, args);
            EXPECT_EQ(r.status, 1) << t.tool << ", " << k.what << ": " << r.out;
            EXPECT_NE(r.out.find("Can't write " + t.out + ": not a regular file\n"), std::string::npos)
                << t.tool << ", " << k.what << ": " << r.out;
            EXPECT_TRUE(k.still(t.out)) << t.tool << ", " << k.what;
            EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(t.out + ".tmp"))) << t.tool << ", " << k.what;
            stdfs::remove(t.out);
        }
        EXPECT_EQ(read(target), "kept") << t.tool;
    }
}

// A write that fails (the disk refusing the bytes, as a full one does: a file size limit of 0 on
// the tool) fails the tool, and the file written before stays whole, with no
// temporary file beside it. A link left at the temporary name is removed, never followed: the
// next write lands and the link's target keeps its content.
TEST(ToolErrors, AFailedWriteKeepsThePreviousFile) {
    if (!toolsKnown()) FAIL() << test::kNeedsEnv;
    Scratch s;
    stdfs::create_directories(s.path / "in");
    s.write("in/a.txt", std::string(100000, 'a'));
    std::string fbx = s.write("panel.fbx", sampleFbx());
    std::string target = s.write("target", "kept");
    struct Row {
        const char* tool;
        std::string args;
        std::string out;
    };
    const Row rows[] = {
        {"qornval-pak", "build " + s.file("in") + " " + s.file("out.pak"), s.file("out.pak")},
        {"qornval-model", "convert " + fbx + " " + s.file("out.hmd"), s.file("out.hmd")},
    };
    for (auto& r : rows) {
        auto first = test::runTool(r.tool, r.args);
        ASSERT_EQ(first.status, 0) << r.tool << ": " << first.out;
        std::string before = read(r.out);
        ASSERT_FALSE(before.empty());
        auto full = test::runCommand("trap '' XFSZ; ulimit -f 0; " + std::string(std::getenv("QV_TOOLS")) + "/" + r.tool +
                                     " " + r.args + " 2>&1");
        EXPECT_EQ(full.status, 1) << r.tool << ": " << full.out;
        EXPECT_EQ(full.out, std::string(r.tool) + ": Can't write " + r.out + ": File too large\n") << r.tool;
        EXPECT_EQ(read(r.out), before) << r.tool;
        EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(r.out + ".tmp"))) << r.tool;

        stdfs::remove(r.out);
        stdfs::create_symlink(target, r.out + ".tmp");
        auto linked = test::runTool(r.tool, r.args);
        EXPECT_EQ(linked.status, 0) << r.tool << ": " << linked.out;
        EXPECT_EQ(read(r.out), before) << r.tool;
        EXPECT_TRUE(stdfs::is_regular_file(stdfs::symlink_status(r.out))) << r.tool;
        EXPECT_EQ(read(target), "kept") << r.tool;
        EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(r.out + ".tmp"))) << r.tool;
    }
}

// A picture smaller than the window is shown enlarged by a whole factor, so it fills the window.
TEST(ToolErrors, SmallImagesAreShownEnlarged) {
    if (!toolsKnown()) FAIL() << test::kNeedsEnv;
    Scratch s;
    // 4 x 2 opaque pixels, each of its own colour.
    auto colour = [](int x, int y) { return uint32_t(40 + 60 * x) << 16 | uint32_t(50 + 100 * y) << 8 | 200u; };
    imgtest::ByteVec rgba;
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++) {
            uint32_t c = colour(x, y);
            for (uint32_t v : {c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF, 0xFFu}) rgba.push_back(uint8_t(v));
        }
    auto png = imgtest::writePNG(rgba, 4, 2);
    std::string pic = s.write("small.png", std::string(png.begin(), png.end()));
    std::string shot = s.file("shot.png");
    auto r = test::runTool("qornval-view", "--frames 1 --screenshot " + shot + " " + pic);
    ASSERT_EQ(r.status, 0) << r.out;
    auto bytes = hxd::File::getBytes(rt::String(shot));
    auto info = hxd::res::image::readHeader(*bytes, rt::String(shot));
    auto px = hxd::res::image::decodePNG(*bytes, info->width, info->height, hxd::PixelFormat::BGRA, false);
    ASSERT_TRUE(px);
    int zoom = std::min(info->width / 4, info->height / 2);
    ASSERT_GE(zoom, 2);
    EXPECT_NE(r.out.find("image 4x2, shown at " + std::to_string(zoom) + " times its size"), std::string::npos) << r.out;
    // Each source pixel covers a zoom x zoom square: the middle of every one has its colour.
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(uint32_t(px->getPixel(x * zoom + zoom / 2, y * zoom + zoom / 2)) & 0xFFFFFF, colour(x, y)) << x << "," << y;
}

}  // namespace tool_errors_test
