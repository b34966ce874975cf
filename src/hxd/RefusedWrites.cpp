#include "hxd/RefusedWrites.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hxd/File.h"
#include "rt/Log.h"

namespace hxd {

namespace {

bool within(const std::string& path, const std::string& folder) {
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              (folder.back() == '/' || path[folder.size()] == '/'));
}

}  // namespace

std::set<std::string>& RefusedWrites::files() {
    static std::set<std::string> s;
    return s;
}

std::set<std::string>& RefusedWrites::folders() {
    static std::set<std::string> s;
    return s;
}

void RefusedWrites::tell(const std::string& path, const std::string& line, bool everyTime) {
    // The nearest folder of the path that exists, and whether it takes new files.
    std::string folder = File::folderOf(path);
    struct stat st;
    int statErr = 0;
    while ((statErr = ::stat(folder.c_str(), &st) == 0 ? 0 : errno) != 0 && (statErr == ENOENT || statErr == ENOTDIR) &&
           File::folderOf(folder) != folder)
        folder = File::folderOf(folder);
    std::string cause;
    if (statErr == 0 && !S_ISDIR(st.st_mode)) {
        cause = "not a folder";
    } else if (statErr == 0 && ::access(folder.c_str(), W_OK | X_OK) != 0) {
        int why = errno;
        cause = std::strerror(why);
        // Up to the highest folder refusing the same way on the same disk: one line for a
        // read-only documents folder and the service folders inside it.
        for (std::string up = File::folderOf(folder); up != folder; up = File::folderOf(folder)) {
            struct stat su;
            if (::stat(up.c_str(), &su) != 0 || su.st_dev != st.st_dev || ::access(up.c_str(), W_OK | X_OK) == 0 ||
                errno != why)
                break;
            folder = up;
        }
    }
    if (!cause.empty()) {
        for (auto& told : folders())
            if (within(folder, told)) return;
        folders().insert(folder);
        rt::log::warning("Can't write in " + folder + ": " + cause + "; the files there keep their last content");
        return;
    }
    if (!files().insert(path).second && !everyTime) return;
    rt::log::warning(line);
}

void RefusedWrites::forgetRefusal(const std::string& path) {
    files().erase(path);
    // A file written in a folder: that folder takes writes again (one inside it proves nothing of it).
    folders().erase(File::folderOf(path));
}

void RefusedWrites::reset() {
    files().clear();
    folders().clear();
}

}  // namespace hxd
