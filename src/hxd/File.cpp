#include "hxd/File.h"
#include "rt/Reflect.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include "rt/Error.h"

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
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) fail("Can't read", p, errno);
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
    // Written beside the target and renamed over it, so a failure midway never leaves a cut file.
    std::string p = path.utf8();
    std::string tmp = p + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) fail("Can't write", p, errno);
    const auto& d = bytes->data;
    bool ok = d.empty() || std::fwrite(d.data(), 1, d.size(), f) == d.size();
    int err = ok ? 0 : errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && std::rename(tmp.c_str(), p.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        fail("Can't write", p, err);
    }
}

}  // namespace hxd

QV_REFLECT(hxd::File, "hxd.File") {
}
