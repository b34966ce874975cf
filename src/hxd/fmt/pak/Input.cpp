/*
 * Supplies the two inputs a pack can be read from, an open file descriptor and a byte buffer in
 * memory. The factories return either one as an Input, whose readAt checks the range against
 * length() and then leaves the copying to the subclass's readRaw. The raw reads take the range as
 * given, so they rely on readAt having run first. File reads pass their own position and move no
 * shared offset, so they can come in any order.
 */
#include "hxd/fmt/pak/Input.h"
#include "rt/Reflect.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include "rt/Error.h"

namespace hxd::fmt::pak {

namespace {

class FileInput : public Input {
public:
    int fd = -1;
    int64_t size = 0;
    ~FileInput() override {
        if (fd >= 0) ::close(fd);
    }
    int64_t length() const override { return size; }

protected:
    void readRaw(int64_t pos, uint8_t* dst, size_t len) override {
        while (len > 0) {
            // pread may deliver fewer bytes than asked, so the loop goes on from where it stopped.
            ssize_t n = ::pread(fd, dst, len, off_t(pos));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) rt::throwError(rt::Value(rt::String(std::string("Can't read pack: ") + std::strerror(errno))));
            // The range was checked against the size taken at opening, so an end here means the
            // file has shrunk since.
            if (n == 0) rt::throwError("Unexpected end of PAK file");
            dst += n;
            pos += n;
            len -= size_t(n);
        }
    }
};

class BytesInput : public Input {
public:
    rt::Ref<rt::Bytes> bytes;
    int64_t length() const override { return int64_t(bytes->data.size()); }

protected:
    void readRaw(int64_t pos, uint8_t* dst, size_t len) override {
        if (len) std::memcpy(dst, bytes->data.data() + pos, len);
    }
};

}  // namespace

void Input::readAt(int64_t pos, uint8_t* dst, size_t len) {
    // Subtracting pos instead of adding len avoids overflow: with length 10 and pos 8, a len of 3
    // fails because 3 > 2.
    if (pos < 0 || int64_t(len) > length() - pos) rt::throwError("Unexpected end of PAK file");
    readRaw(pos, dst, len);
}

rt::Ref<Input> Input::openFile(const rt::String& path) {
    std::string p = path.utf8();
    // Not blocking: a pipe under that name is refused, not waited on.
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    bool statted = fd >= 0 && ::fstat(fd, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        // Saved before close, which may overwrite errno.
        int err = !statted ? errno : 0;
        std::string why = err ? std::strerror(err) : S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        if (fd >= 0) ::close(fd);
        rt::throwError(rt::Value(rt::String("Can't open " + p + ": " + why)));
    }
    rt::Ref<FileInput> in(new FileInput());
    in->fd = fd;
    in->size = int64_t(st.st_size);
    in->name = path;
    return in;
}

rt::Ref<Input> Input::ofBytes(rt::Ref<rt::Bytes> bytes, const rt::String& name) {
    rt::Ref<BytesInput> in(new BytesInput());
    in->bytes = std::move(bytes);
    in->name = name;
    return in;
}

}  // namespace hxd::fmt::pak

QV_REFLECT(hxd::fmt::pak::Input, "hxd.fmt.pak.Input") {}
