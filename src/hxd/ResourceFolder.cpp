/*
 * Finds the folder holding res.pak and makes it the working directory. Candidates are derived from
 * the program's own path and tried in order, unless the caller names a folder, which is then the
 * only one tried. Failures are raised as errors that say what was found in place of the pack.
 */
#include "hxd/ResourceFolder.h"

#include <filesystem>
#include <system_error>

#include "hxd/CommandLine.h"
#include "rt/Error.h"

namespace hxd::ResourceFolder {

namespace {

namespace stdfs = std::filesystem;

// The error_code overload makes an unreadable folder count as one without a pack instead of
// throwing.
bool holdsPacks(const stdfs::path& dir) {
    std::error_code ec;
    return stdfs::is_regular_file(dir / "res.pak", ec);
}

// Why a folder holds no pack: no res.pak there, or one that is no file (a folder of that name).
std::string noPackIn(const stdfs::path& dir) {
    std::error_code ec;
    auto st = stdfs::status(dir / "res.pak", ec);
    if (stdfs::is_directory(st)) return (dir / "res.pak").string() + " is a folder, not the game's pack";
    if (stdfs::exists(st)) return (dir / "res.pak").string() + " is not a file";
    return "no res.pak in " + dir.string();
}

[[noreturn]] void fail(const std::string& text) { rt::throwError(rt::Value(rt::String(text))); }

stdfs::path runningProgram() {
    std::error_code ec;
    stdfs::path exe = stdfs::read_symlink("/proc/self/exe", ec);
    return ec ? stdfs::path() : exe;
}

// From /opt/q/bin/game this gives /opt/q/share/qornval.
stdfs::path dataFolder(const stdfs::path& exe) { return exe.parent_path().parent_path() / "share" / "qornval"; }

}  // namespace

std::vector<std::string> candidates() {
    stdfs::path exe = runningProgram();
    if (exe.empty()) return {};
    return {dataFolder(exe).string(), exe.parent_path().parent_path().string()};
}

bool installed() {
    stdfs::path exe = runningProgram();
    return !exe.empty() && holdsPacks(dataFolder(exe));
}

std::string find() {
    for (auto& dir : candidates())
        if (holdsPacks(dir)) return dir;
    return "";
}

void enter(const std::optional<std::string>& given) {
    std::error_code ec;
    std::string dir;
    if (given) {
        // Made absolute while the working directory is still the one the caller's relative path
        // refers to.
        dir = stdfs::absolute(*given, ec).lexically_normal().string();
        if (ec || !holdsPacks(dir)) fail(noPackIn(dir));
    } else {
        dir = find();
        if (dir.empty()) {
            std::string searched, odd;
            for (auto& c : candidates()) {
                searched += (searched.empty() ? "" : " nor in ") + c;
                std::string why = noPackIn(c);
                // Plain absence is already covered by the list of folders, so only the unusual
                // reasons are appended.
                if (why.rfind("no res.pak", 0) != 0) odd += " (" + why + ")";
            }
            if (searched.empty()) searched = "the program's folder (its location is unknown)";
            fail("no res.pak in " + searched + odd + "; --resources DIR names the folder of the game's packs");
        }
    }
    // Must come before the change of directory, or relative paths from the command line would be
    // resolved against the resource folder.
    CommandLine::anchorPaths(stdfs::current_path(ec).string());
    stdfs::current_path(dir, ec);
    if (ec) fail("Can't enter " + dir + ": " + ec.message());
}

}  // namespace hxd::ResourceFolder
