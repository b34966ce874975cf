// Reading saved files that are damaged, too large or no files at all: absent and damaged are told
// apart, a damaged file is set aside (never over an earlier one) before anything writes there, and
// only regular files are opened.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "hxd/Save.h"

namespace {

namespace fs = std::filesystem;
using Found = hxd::Save::Found;

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct SaveFiles : ::testing::Test {
    std::string dir;
    void SetUp() override {
        char tmpl[] = "/tmp/qv_save_XXXXXX";
        dir = ::mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir); }
    rt::String name() const { return rt::String(dir + "/slot"); }
    std::string path() const { return dir + "/slot.sav"; }
    void write(const std::string& bytes) const { std::ofstream(path(), std::ios::binary) << bytes; }
};

TEST_F(SaveFiles, ReadsTellAbsentFromDamaged) {
    struct Row {
        const char* what;
        std::function<void(const SaveFiles&)> make;
        Found found;
        const char* problem;
    };
    const Row rows[] = {
        {"absent", [](const SaveFiles&) {}, Found::Absent, ""},
        {"a folder", [](const SaveFiles& t) { fs::create_directory(t.path()); }, Found::Absent, ""},
        {"a pipe", [](const SaveFiles& t) { ::mkfifo(t.path().c_str(), 0644); }, Found::Absent, ""},
        {"a value", [](const SaveFiles& t) { t.write("i5"); }, Found::Value, ""},
        {"cut short", [](const SaveFiles& t) { t.write("oy1:a"); }, Found::Damaged, ""},
        {"too large", [](const SaveFiles& t) { t.write(std::string((16u << 20) + 1, 'n')); }, Found::Damaged,
         "larger than 16 MiB"},
    };
    for (auto& r : rows) {
        fs::remove_all(dir);
        fs::create_directory(dir);
        r.make(*this);
        testing::internal::CaptureStdout();
        auto got = hxd::Save::read(name());
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(int(got.found), int(r.found)) << r.what;
        if (*r.problem) {
            EXPECT_EQ(got.problem, r.problem) << r.what;
        }
        // Only damaged files are moved, with one line saying so.
        EXPECT_EQ(fs::exists(path() + ".damaged"), r.found == Found::Damaged) << r.what;
        EXPECT_EQ(out.empty(), r.found != Found::Damaged) << r.what << ": " << out;
        if (r.found == Found::Value) {
            EXPECT_EQ(got.value.asInt(), 5);
        }
    }
}

TEST_F(SaveFiles, ADamagedFileIsKeptUntilANewValueIsSaved) {
    write("oy1:a");
    testing::internal::CaptureStdout();
    EXPECT_EQ(hxd::Save::load(rt::Value(9), name()).asInt(), 9);
    // Still the damaged one when read again, though it has gone aside.
    EXPECT_EQ(int(hxd::Save::read(name()).found), int(Found::Damaged));
    write("ay1:b");
    EXPECT_EQ(int(hxd::Save::read(name()).found), int(Found::Damaged));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(contentOf(path() + ".damaged"), "oy1:a");
    EXPECT_EQ(contentOf(path() + ".damaged.1"), "ay1:b");  // the first one kept is not replaced
    EXPECT_NE(out.find(path() + " is damaged ("), std::string::npos) << out;
    EXPECT_TRUE(hxd::Save::save(rt::Value(3), name()));
    EXPECT_EQ(hxd::Save::read(name()).value.asInt(), 3);
}

}  // namespace
