/*
 * Builds a throwaway folder under /tmp holding a pack and a documents folder, runs the built
 * program there through a shell, and reads back what it left. The constructor sets `dir` only once
 * the environment and the folder are there, so an empty `dir` means there is nothing to run or
 * remove. Packs and settings changed by one run stay for the next until a test resets them.
 */
#include "program_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "hxd/fmt/pak/Writer.h"

namespace progtest {

ProgramFolder::ProgramFolder() {
    const char* tools = std::getenv("QV_TOOLS");
    const char* src = std::getenv("QV_SOURCE");
    if (!tools || !src || !std::filesystem::exists(std::string(tools) + "/qornval")) return;
    char tmpl[] = "/tmp/qv_program_XXXXXX";
    if (!::mkdtemp(tmpl)) return;
    dir = tmpl;
    docs = dir + "/docs";
    hxd::fmt::pak::Writer::fromDirectory(std::string(src) + "/tests/game/fixtures/res").writeFile(dir + "/res.pak");
    clearDocuments();
}

ProgramFolder::~ProgramFolder() {
    if (dir.empty()) return;
    // Errors go to `ec`, as an exception leaving a destructor would end the test process.
    std::error_code ec;
    std::filesystem::permissions(docs, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir, ec);
}

void ProgramFolder::clearDocuments() const {
    std::error_code ec;
    // A folder left read-only would keep its entries from being removed; on the constructor's call
    // it does not exist yet, and `ec` takes that error.
    std::filesystem::permissions(docs, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(docs, ec);
    std::filesystem::create_directories(docs);
}

Outcome ProgramFolder::run(const std::string& env, const std::string& args, const std::string& shell) const {
    // Later assignments win, so ALSOFT_DRIVERS=alsa in `env` replaces the null driver.
    std::string cmd = "cd " + dir + " && " + shell + " env -u LC_ALL -u LC_MESSAGES -u LANG SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null " +
                      env + " timeout -k 5 60 " + std::getenv("QV_TOOLS") + "/qornval --resources . --documents " + docs +
                      " --frames 2 --verbose " + args + " 2>&1";
    Outcome o;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return o;
    std::array<char, 4096> buf;
    while (size_t n = std::fread(buf.data(), 1, buf.size(), p)) o.out.append(buf.data(), n);
    int status = ::pclose(p);
    // A shell ended by signal 9 gives 137.
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return o;
}

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "(none)";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace progtest
