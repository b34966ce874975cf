#include "hxd/File.h"
#include "rt/Reflect.h"

#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "rt/Error.h"
#include "rt/Log.h"

namespace hxd {

namespace {

[[noreturn]] void fail(const char* what, const std::string& path, int err) {
    rt::throwError(rt::Value(rt::String(std::string(what) + " " + path + ": " + std::strerror(err))));
}

}  // namespace

bool File::exists(const rt::String& path) {
    struct stat st;
    return ::stat(path.utf8().c_str(), &st) == 0;
}

rt::Ref<rt::Bytes> File::getBytes(const rt::String& path) {
    std::string p = path.utf8();
    // Not blocking: a pipe under that name is refused, not waited on.
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) fail("Can't read", p, errno);
    struct stat st;
    bool statted = ::fstat(fd, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        int err = !statted ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
        ::close(fd);
        if (err) fail("Can't read", p, err);
        rt::throwError(rt::Value(rt::String("Can't read " + p + ": not a regular file")));
    }
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        int err = errno;
        ::close(fd);
        fail("Can't read", p, err);
    }
    std::vector<uint8_t> data;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        data.insert(data.end(), buf, buf + n);
        if (data.size() > size_t(INT32_MAX)) {
            std::fclose(f);
            rt::throwError(rt::Value(rt::String("Can't read " + p + ": file too large")));
        }
    }
    int err = std::ferror(f) ? errno : 0;
    std::fclose(f);
    if (err) fail("Can't read", p, err);
    return rt::Bytes::of(std::move(data));
}

void File::saveBytes(const rt::String& path, const rt::Ref<rt::Bytes>& bytes) {
    std::string p = path.utf8();
    requireRegularOrAbsent(p);
    replaceFile(p, bytes->data.data(), bytes->data.size());
}

void File::requireRegularOrAbsent(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        rt::throwError(rt::Value(rt::String("Can't write " + path + ": not a regular file")));
}

void File::replaceFile(const std::string& path, const void* data, size_t size) {
    if (int err = tryReplaceFile(path, data, size)) fail("Can't write", path, err);
}

int File::tryReplaceFile(const std::string& path, const void* data, size_t size) {
    std::string tmp = path + ".tmp";
    // The temporary name is this writer's own: whatever is left there (a write cut short, a stale
    // link that would lead the bytes to another file) is removed, and the file is made anew,
    // never through a link.
    ::unlink(tmp.c_str());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // A folder there (that no unlink removes) is left as it is: the write goes through the first
    // free name "<path>.tmp.N" instead, and the folder is named once.
    for (int n = 1; fd < 0 && errno == EEXIST && n <= 16; n++) {
        struct stat st;
        if (::lstat(tmp.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) break;
        std::string folder = tmp;
        tmp = path + ".tmp." + std::to_string(n);
        static std::set<std::string> told;
        if (told.insert(folder).second)
            rt::log::warning(folder + " is a folder, where the temporary file of " + path + " goes; " + path +
                             " is written through " + tmp);
        ::unlink(tmp.c_str());
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    }
    if (fd < 0) return errno;
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    int err = 0;
    while (done < size) {
        ssize_t w = ::write(fd, bytes + done, size - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            err = w < 0 ? errno : EIO;
            break;
        }
        done += size_t(w);
    }
    // The data must be on disk before the rename makes it the file's content.
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(tmp.c_str());
        return err;
    }
    // The rename is on disk once the folder is: without this a power cut may bring the old file
    // back. The new content is in place whatever the folder's sync answers.
    int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return 0;
}

std::string File::folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace hxd

QV_REFLECT(hxd::File, "hxd.File") {
}
