// Test entry: every test program registers the classes, runs the static initialisers and then the
// tests on a thread with the game's large stack, as the program does; except the play-tests',
// whose scenarios each start the program in a process of their own.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "rt/Class.h"
#include "rt/Stack.h"
#include "rt/StaticInit.h"
#ifdef QV_SEEDED_TESTS
#include "hxd/Math.h"
#endif
#ifdef QV_CORE_TESTS
#include "core/fixtures.h"  // the core tests' own start-up order
#elif defined(QV_PLAY_TESTS)
// The play-tests start nothing here: each scenario starts the program in a process of its own.
#else
#include "app/StartupOrder.h"
#endif

namespace test_main {

// With QV_CASE_DIR set (the "<layer>.batch" CTest entries), writes one file per case: its failures,
// then the case's cost ("qv-case-cost: <wall> s wall, <cpu> s CPU[, shard <i>]": user and system
// time of this process and of the processes it started and waited for, such as a play-test's
// scenarios, and the shard that ran it; scripts/ci-cost.sh reads it) and "qv-case: passed", "failed" or "skipped". The per-case CTest
// entries read them back, so the program starts once per layer rather than once per case.
class CaseFiles : public ::testing::EmptyTestEventListener {
public:
    explicit CaseFiles(std::string dir) : dir_(std::move(dir)) {}

    // The cases are chosen by now. Files of an earlier run must not stand for cases this run does
    // not reach: a shard clears those of its own cases (the other shards write the rest of the
    // folder), a whole run the folder.
    void OnTestProgramStart(const ::testing::UnitTest& unit) override {
        // QV_SHARD names a shard of the ctest entries (cmake/test-cases.cmake: its cases in the
        // filter), GTEST_SHARD_INDEX one of gtest's own shards.
        const char* qvShard = std::getenv("QV_SHARD");
        bool sharded = qvShard || std::getenv("GTEST_TOTAL_SHARDS") != nullptr;
        if (!sharded) std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        if (sharded)
            for (int i = 0; i < unit.total_test_suite_count(); i++) {
                const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
                for (int j = 0; j < suite.total_test_count(); j++)
                    if (suite.GetTestInfo(j)->should_run()) std::filesystem::remove(path(*suite.GetTestInfo(j)));
            }
        if (qvShard) shard_ = qvShard;
        else if (const char* i = std::getenv("GTEST_SHARD_INDEX"); sharded && i) shard_ = i;
        // Programs that cases start (this one again, with a filter) run whole.
        unsetenv("QV_SHARD");
        unsetenv("GTEST_TOTAL_SHARDS");
        unsetenv("GTEST_SHARD_INDEX");
    }

    void OnTestStart(const ::testing::TestInfo&) override {
        start_ = std::chrono::steady_clock::now();
        startCpu_ = cpuSeconds();
    }

    void OnTestEnd(const ::testing::TestInfo& info) override {
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        double cpu = cpuSeconds() - startCpu_;
        std::FILE* f = std::fopen(path(info).c_str(), "w");
        if (!f) return;
        const ::testing::TestResult* r = info.result();
        for (int i = 0; i < r->total_part_count(); i++) {
            const ::testing::TestPartResult& p = r->GetTestPartResult(i);
            if (p.failed())
                std::fprintf(f, "%s:%d: Failure\n%s\n", p.file_name() ? p.file_name() : "unknown", p.line_number(),
                             p.message());
        }
        std::fprintf(f, "qv-case-cost: %.3f s wall, %.3f s CPU%s\n", wall, cpu,
                     shard_.empty() ? "" : (", shard " + shard_).c_str());
        std::fprintf(f, "qv-case: %s\n", r->Skipped() ? "skipped" : r->Failed() ? "failed" : "passed");
        std::fclose(f);
    }

private:
    static double cpuSeconds() {
        double t = 0;
        for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
            rusage u{};
            ::getrusage(who, &u);
            t += double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        }
        return t;
    }

    std::string path(const ::testing::TestInfo& info) const {
        std::string name = std::string(info.test_suite_name()) + "." + info.name();
        for (char& c : name)
            if (c == '/') c = '_';
        return dir_ + "/" + name + ".txt";
    }

    std::string dir_;
    std::string shard_;  // GTEST_SHARD_INDEX of a sharded run
    std::chrono::steady_clock::time_point start_;
    double startCpu_ = 0;
};

#ifdef QV_SEEDED_TESTS
// Restarts the general random source before each case from a seed made of the case's name, so
// that a case draws the same numbers whether it runs alone or after others in a batch, and a
// failure repeats. QV_TEST_SEED, when set, is mixed in: other numbers for every case, to look for
// cases that pass only by the draw.
class SeedEachCase : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& info) override {
        const char* extra = std::getenv("QV_TEST_SEED");
        uint64_t h = 14695981039346656037ull;  // FNV-1a
        for (const char* name : {info.test_suite_name(), ".", info.name(), extra ? extra : ""})
            for (const char* c = name; *c; c++) h = (h ^ uint8_t(*c)) * 1099511628211ull;
        hxd::Math::seedRandom(h);
    }
};
#endif

}  // namespace test_main

int main(int argc, char** argv) {
    // --help: this program's usage line, then the test library's own options (it prints them and
    // runs nothing).
    bool help = false;
    for (int i = 1; i < argc; i++)
        for (const char* h : {"--help", "-h", "-?", "/?"})
            if (std::string(argv[i]) == h) help = true;
    if (help)
        std::printf("usage: %s [--gtest_filter=PATTERN] [the test library's options below]\n",
                    std::filesystem::path(argv[0]).filename().c_str());
    ::testing::InitGoogleTest(&argc, argv);
    if (help) return 0;
    // Listing the cases (what ctest does to find them) needs no start-up.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    const char* caseDirEnv = std::getenv("QV_CASE_DIR");
    std::string caseDirText = caseDirEnv ? caseDirEnv : "";
    // Tests that start this program again (or a tool) must not inherit the folder: a child would
    // clear the parent's case files.
    if (caseDirEnv) unsetenv("QV_CASE_DIR");
    const char* caseDir = caseDirEnv ? caseDirText.c_str() : nullptr;
    if (caseDir) {
        ::testing::UnitTest::GetInstance()->listeners().Append(new test_main::CaseFiles(caseDir));
    }
#ifdef QV_SEEDED_TESTS
    ::testing::UnitTest::GetInstance()->listeners().Append(new test_main::SeedEachCase);
#endif
#ifdef QV_PLAY_TESTS
    int status = RUN_ALL_TESTS();
#else
    int status = rt::runWithStack(rt::kGameStackSize, [] {
        rt::Registry::registerAll();
#ifdef QV_CORE_TESTS
        rt::StaticInit::runAll(test::startupOrder());
#else
        rt::StaticInit::runAll(app::startupOrder());
#endif
        return RUN_ALL_TESTS();
    });
#endif
    // In a batch, failed cases are reported by their own entries; the batch itself fails only
    // for a failure outside every case.
    if (caseDir) return ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed() ? 1 : 0;
    return status;
}
