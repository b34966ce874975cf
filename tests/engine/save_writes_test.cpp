// Writing saved files: the temporary file is the writer's own (a link there is never followed), a
// failed write leaves the old file and no temporary, the folder is flushed after the rename, and the
// refusals are told once per file until it is written again, once per folder that takes no writes.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "hxd/File.h"
#include "hxd/RefusedWrites.h"
#include "hxd/Save.h"
#include "rt/Log.h"

namespace save_writes_test {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct SaveWrites : ::testing::Test {
    std::string dir;
    void SetUp() override {
        char tmpl[] = "/tmp/qv_writes_XXXXXX";
        dir = ::mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir); }
    rt::String name() const { return rt::String(dir + "/slot"); }
    std::string path() const { return dir + "/slot.sav"; }
    std::string tmp() const { return path() + ".tmp"; }
    void write(const std::string& file, const std::string& bytes) const { std::ofstream(file, std::ios::binary) << bytes; }
};

bool absent(const std::string& path) { return !fs::exists(fs::symlink_status(path)); }

}  // namespace

// Whatever is at the temporary name: a link is removed, never followed (its target keeps its
// content, a missing target is not made), a file left by a write cut short is replaced, and the
// save lands; a folder there is not the writer's to remove: it stays, and the save lands through a
// temporary file of another name.
TEST_F(SaveWrites, TheTemporaryFileIsMadeAnewNeverThroughALink) {
    struct Row {
        const char* what;
        std::function<void(const SaveWrites&)> make;
        bool kept;  // what was there stays
    };
    const Row rows[] = {
        {"a link to a file", [](const SaveWrites& t) { fs::create_symlink(t.dir + "/target", t.tmp()); }, false},
        {"a link to nothing", [](const SaveWrites& t) { fs::create_symlink(t.dir + "/nowhere", t.tmp()); }, false},
        {"a write cut short", [](const SaveWrites& t) { t.write(t.tmp(), "cy5:St"); }, false},
        // The write goes through another temporary name, which goes after it.
        {"a folder", [](const SaveWrites& t) { fs::create_directory(t.tmp()); }, true},
    };
    for (auto& r : rows) {
        fs::remove_all(dir);
        fs::create_directory(dir);
        write(dir + "/target", "kept");
        write(path(), "i1");
        r.make(*this);
        auto o = hxd::Save::trySaveText("i2", name());
        EXPECT_EQ(o.refused, "") << r.what;
        EXPECT_TRUE(o.written) << r.what;
        EXPECT_EQ(contentOf(path()), "i2") << r.what;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path()))) << r.what;
        EXPECT_EQ(contentOf(dir + "/target"), "kept") << r.what;
        EXPECT_TRUE(absent(dir + "/nowhere")) << r.what;
        if (r.kept) EXPECT_TRUE(fs::is_directory(fs::symlink_status(tmp()))) << r.what;
        else EXPECT_TRUE(absent(tmp())) << r.what;
        EXPECT_TRUE(absent(tmp() + ".1")) << r.what;
    }
}

// A write refused after its temporary file was made (the rename onto a folder, the bytes past the
// process's file size limit) keeps the old file and removes the temporary one.
TEST_F(SaveWrites, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    // A folder in the file's place: the rename is refused.
    fs::create_directory(path());
    EXPECT_EQ(hxd::Save::tryWriteFile(path(), "i2"), "Is a directory");
    EXPECT_TRUE(fs::is_directory(path()));
    EXPECT_TRUE(absent(tmp()));

    // Bytes past the size limit, in a process of its own: the write itself is refused.
    fs::remove(path());
    write(path(), "i1");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        std::string refused = hxd::Save::tryWriteFile(path(), std::string(100, 'n'));
        (void)!::write(fds[1], refused.data(), refused.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    char buf[256];
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    ::close(fds[0]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    EXPECT_EQ(std::string(buf, size_t(std::max<ssize_t>(n, 0))), "File too large");
    EXPECT_EQ(contentOf(path()), "i1");
    EXPECT_TRUE(absent(tmp()));
}

// The write's steps on disk, as the system sees them: the temporary file flushed, renamed, and
// then its folder flushed, so that a power cut after the write cannot bring the old file back.
TEST_F(SaveWrites, TheFolderIsFlushedAfterTheRename) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the system calls are read on x86-64 only";
#else
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(2);
        ::raise(SIGSTOP);
        ::_exit(hxd::File::tryReplaceFile(path(), "i2", 2) == 0 ? 0 : 1);
    }
    int st = 0;
    ASSERT_EQ(::waitpid(pid, &st, 0), pid);
    if (!WIFSTOPPED(st)) GTEST_SKIP() << "no tracing of a child process here";
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    std::vector<std::string> steps;
    bool entering = true;
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr) != 0 || ::waitpid(pid, &st, 0) != pid || WIFEXITED(st) ||
            WIFSIGNALED(st))
            break;
        if (!WIFSTOPPED(st) || WSTOPSIG(st) != (SIGTRAP | 0x80)) continue;
        if (entering) {
            user_regs_struct regs{};
            ::ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
            long call = long(regs.orig_rax);
            if (call == SYS_fsync || call == SYS_fdatasync) {
                char target[4096];
                std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(regs.rdi);
                ssize_t n = ::readlink(link.c_str(), target, sizeof target);
                steps.push_back("flush " + std::string(target, size_t(std::max<ssize_t>(n, 0))));
            } else if (call == SYS_rename || call == SYS_renameat || call == SYS_renameat2) {
                steps.push_back("rename");
            }
        }
        entering = !entering;
    }
    ASSERT_TRUE(WIFEXITED(st)) << st;
    EXPECT_EQ(WEXITSTATUS(st), 0);
    std::string real = fs::canonical(dir).string();
    EXPECT_EQ(steps, (std::vector<std::string>{"flush " + real + "/slot.sav.tmp", "rename", "flush " + real}));
    EXPECT_EQ(contentOf(path()), "i2");
#endif
}

// The refusals told: a file's once until it is written again, then again at its next refusal
// (every time for a caller that asks so); where the folder takes no files, one line for the
// folder whatever its files and however often, `everyTime` or not; `reset` forgets them all.
TEST_F(SaveWrites, RefusalsAreToldOncePerFileUntilItIsWrittenAgain) {
    static std::vector<std::string> lines;
    lines.clear();
    auto seen = rt::log::warningSeen;
    rt::log::warningSeen = [](const std::string& line) { lines.push_back(line); };
    hxd::RefusedWrites::reset();
    auto attempt = [](const std::string& file, bool everyTime = false) {
        std::string refused = hxd::Save::tryWriteFile(file, "i2");
        if (!refused.empty()) hxd::RefusedWrites::tell(file, "kept: " + file + ": " + refused, everyTime);
    };
    auto count = [](const std::string& piece) {
        int n = 0;
        for (auto& l : lines) n += l.find(piece) != std::string::npos;
        return n;
    };
    std::string kept = "kept: " + path() + ": Is a directory";
    fs::create_directory(path());
    attempt(path());
    attempt(path());
    EXPECT_EQ(count(kept), 1);
    fs::remove(path());
    attempt(path());  // written
    EXPECT_EQ(contentOf(path()), "i2");
    fs::remove(path());
    fs::create_directory(path());
    attempt(path());
    attempt(path());
    EXPECT_EQ(count(kept), 2);
    for (int i = 0; i < 3; i++) attempt(path(), true);
    EXPECT_EQ(count(kept), 5);

    // A file where the folder should be: the folder's one line for all.
    write(dir + "/plain", "a file");
    for (int i = 0; i < 3; i++) {
        attempt(dir + "/plain/a.sav");
        attempt(dir + "/plain/b.sav", true);
    }
    EXPECT_EQ(count("Can't write in " + dir + "/plain: not a folder; the files there keep their last content"), 1);
    EXPECT_EQ(count("kept: " + dir + "/plain/"), 0);
    EXPECT_EQ(lines.size(), 6u);

    hxd::RefusedWrites::reset();
    attempt(path());
    attempt(dir + "/plain/a.sav");
    EXPECT_EQ(lines.size(), 8u);
    rt::log::warningSeen = seen;
    hxd::RefusedWrites::reset();
}

}  // namespace save_writes_test
