// The program's console and files, run as a player runs it: a plain run of the sample game says
// nothing (warnings and errors only, none with the sample), --verbose shows the rest; without a
// sound device one warning, the sound libraries' own complaints only on a verbose console; a save's
// temporary file left by a crash is removed at start; the platform stand-ins' folders stay inside
// the documents folder.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "program_fixture.h"
#include "tool_run.h"

namespace program_console_test {

using namespace progtest;
namespace fs = std::filesystem;

namespace {

struct Streams {
    int status = -1;
    std::string out, err;
};

// The program in the build folder, over the sample's packs, its two output streams apart; `env`
// (variables set) comes after the silent sound driver, so it may name another. A log level of the
// sound library's set by the user is dropped.
Streams runSample(const std::string& docs, const std::string& args, const std::string& env = "") {
    Streams s;
    const char* tools = std::getenv("QV_TOOLS");
    if (!tools) return s;
    std::string errFile = docs + ".err";
    std::string cmd = "cd " + std::string(tools) + "/.. && env -u ALSOFT_LOGLEVEL SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null " + env +
                      " timeout -k 5 120 " + tools + "/qornval --documents " + docs + " " + args + " 2>" + errFile;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return s;
    std::array<char, 4096> buf;
    while (size_t n = std::fread(buf.data(), 1, buf.size(), p)) s.out.append(buf.data(), n);
    int st = ::pclose(p);
    s.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    s.err = contentOf(errFile);
    fs::remove(errFile);
    return s;
}

}  // namespace

TEST(ProgramConsole, APlainRunSaysNothingAndVerboseSaysTheRest) {
    const char* tools = std::getenv("QV_TOOLS");
    if (!tools || !fs::exists(std::string(tools) + "/../res.pak")) FAIL() << test::kNeedsEnv << "; " << test::kNeedsBuildFolder;
    char tmpl[] = "/tmp/qv_console_XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    std::string docs = std::string(tmpl) + "/docs";
    auto plain = runSample(docs, "--frames 30");
    EXPECT_EQ(plain.status, 0) << plain.out << plain.err;
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(plain.out, "");
    // The rest: the windowing library's log (on the error output, as it writes it), progress lines.
    auto verbose = runSample(docs, "--frames 30 --verbose");
    EXPECT_EQ(verbose.status, 0) << verbose.out << verbose.err;
    EXPECT_NE(verbose.out.find("qornval: 30 frames"), std::string::npos) << verbose.out;
    EXPECT_NE(verbose.out.find("game database loaded"), std::string::npos) << verbose.out;
    // The sample's first chapter state plays as well.
    auto chapter = runSample(docs, "--frames 60 --chapter Village");
    EXPECT_EQ(chapter.status, 0) << chapter.out << chapter.err;
    EXPECT_EQ(chapter.err, "");
    fs::remove_all(tmpl);
}

// A machine without a sound device: the device library's configuration names none (an empty one,
// whatever the machine has), and the sound library has only that device library to try. The game
// says so in one warning and plays on; the libraries' own lines (a line of each here, nine on a
// machine without a card) show on a verbose console only. The hero's room plays sound in its first
// frames.
TEST(ProgramConsole, WithoutASoundDeviceOneWarningAndNoLibraryLine) {
    const char* tools = std::getenv("QV_TOOLS");
    if (!tools || !fs::exists(std::string(tools) + "/../res.pak")) FAIL() << test::kNeedsEnv << "; " << test::kNeedsBuildFolder;
    char tmpl[] = "/tmp/qv_nosound_XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    std::string docs = std::string(tmpl) + "/docs", noDevices = std::string(tmpl) + "/alsa.conf";
    writeFile(noDevices, "");
    std::string env = "ALSOFT_DRIVERS=alsa ALSA_CONFIG_PATH=" + noDevices;
    auto plain = runSample(docs, "--frames 20 --level FirstVillageInterior", env);
    EXPECT_EQ(plain.status, 0) << plain.out << plain.err;
    EXPECT_EQ(plain.err, "no sound device: the game plays silent\n");
    EXPECT_EQ(plain.out, "");
    auto verbose = runSample(docs, "--frames 20 --level FirstVillageInterior --verbose", env);
    EXPECT_EQ(verbose.status, 0) << verbose.out << verbose.err;
    EXPECT_NE(verbose.err.find("no sound device: the game plays silent\n"), std::string::npos) << verbose.err;
    EXPECT_NE(verbose.err.find("ALSA lib "), std::string::npos) << verbose.err;
    fs::remove_all(tmpl);
}

// A write cut short leaves "NAME.sav.tmp" beside the whole file: such files go at start, others
// stay; the cloud's and the game service's stores are folders inside the documents folder, never
// beside it.
TEST(ProgramFiles, StrayTemporariesGoAndServiceFoldersStayInside) {
    ProgramFolder folder;
    if (!folder) FAIL() << test::kNeedsEnv;
    for (const char* name : {"Qornval21.sav.tmp", "props.sav.tmp", "notes.tmp", "keep.sav.tmp.old"})
        writeFile(folder.file(name), "x");
    fs::create_directory(folder.file("dir.sav.tmp"));
    auto o = folder.run("", "");
    ASSERT_EQ(o.status, 0) << o.out;
    EXPECT_FALSE(fs::exists(folder.file("Qornval21.sav.tmp")));
    EXPECT_FALSE(fs::exists(folder.file("props.sav.tmp")));
    EXPECT_TRUE(fs::exists(folder.file("notes.tmp")));
    EXPECT_TRUE(fs::exists(folder.file("keep.sav.tmp.old")));
    EXPECT_TRUE(fs::is_directory(folder.file("dir.sav.tmp")));
    EXPECT_FALSE(fs::exists(folder.docs + ".cloud"));
    EXPECT_FALSE(fs::exists(folder.docs + ".gameservice"));
    EXPECT_TRUE(fs::is_directory(folder.file("gameservice"))) << o.out;
}

}  // namespace program_console_test
