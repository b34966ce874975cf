#include "hxd/Save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "global/Serializer.h"
#include "global/Unserializer.h"
#include "rt/Class.h"
#include "rt/Digest.h"
#include "rt/Error.h"

namespace hxd {

namespace {

// Mixed into the checksum so that a checksum cannot be recomputed from the data alone by a tool
// that does not know it. Nothing in the game turns the checksum on.
const char* const kSalt = "q2v#sl";

}  // namespace

std::string Save::sha1Hex(const std::string& bytes) { return rt::sha1Hex(bytes); }

rt::String Save::serialize(const rt::Value& value) { return Serializer::run(value); }

rt::Value Save::unserialize(const rt::String& text, const Allowed& allowed) {
    rt::Ref<Unserializer::AllowList> resolver(new Unserializer::AllowList());
    for (auto& name : allowed) {
        rt::String n(name);
        if (rt::ClassInfo* c = rt::resolveClass(n)) resolver->allow(*c);
        else if (rt::EnumInfo* e = rt::resolveEnum(n)) resolver->allow(*e);
    }
    return Unserializer::run(text, rt::Ref<Unserializer::Resolver>(resolver));
}

rt::String Save::makeCRC(const rt::String& data) {
    std::string d = data.utf8();
    std::string inner = sha1Hex(d + kSalt);
    std::string outer = sha1Hex(d + inner);
    return rt::String(outer.substr(4, 32));
}

rt::String Save::savePath(const rt::String& name) { return name + rt::String(".sav"); }

rt::String Save::saveData(const rt::Value& value, bool checksum) {
    rt::String data = serialize(value);
    if (checksum) data = data + rt::String("#") + makeCRC(data);
    return data;
}

bool Save::save(const rt::Value& value, const rt::String& name, bool checksum) {
    std::string data = saveData(value, checksum).utf8();
    std::string path = savePath(name).utf8();
    auto old = readFile(path);
    if (old && *old == data) return false;
    writeFileAtomic(path, data);
    return true;
}

rt::Value Save::loadData(const rt::String& text, bool checksum, const Allowed& allowed) {
    if (!checksum) return unserialize(text, allowed);
    int n = text.length();
    if (n < 33 || text[n - 33] != u'#') rt::throwError("Missing CRC");
    rt::String data = text.substr(0, n - 33);
    if (!(makeCRC(data) == text.substr(n - 32))) rt::throwError("Invalid CRC");
    return unserialize(data, allowed);
}

rt::Value Save::load(const rt::Value& def, const rt::String& name, bool checksum, const Allowed& allowed) {
    try {
        auto bytes = readFile(savePath(name).utf8());
        if (!bytes) return def;
        return loadData(rt::String(*bytes), checksum, allowed);
    } catch (const rt::Error&) {
        return def;
    } catch (const std::exception&) {  // allocation failures of a hostile file end the same way
        return def;
    }
}

std::optional<std::string> Save::readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0 || uint64_t(size) > maxFileSize) return std::nullopt;
    in.seekg(0, std::ios::beg);
    std::string out(size_t(size), '\0');
    if (size > 0 && !in.read(out.data(), size)) return std::nullopt;
    return out;
}

void Save::writeFileAtomic(const std::string& path, const std::string& bytes) {
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) rt::throwError(rt::Value(rt::String("Can't write " + path + ": " + std::strerror(errno))));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            rt::throwError(rt::Value(rt::String("Can't write " + path + ": " + std::strerror(err))));
        }
        done += size_t(w);
    }
    // The data must be on disk before the rename makes it the file's content.
    bool ok = ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        rt::throwError(rt::Value(rt::String("Can't write " + path + ": " + std::strerror(err))));
    }
}

bool Save::makeFolders(const std::string& path) {
    if (path.empty()) return false;
    std::string cur;
    size_t i = 0;
    while (i <= path.size()) {
        size_t next = path.find('/', i);
        if (next == std::string::npos) next = path.size();
        cur = path.substr(0, next);
        if (!cur.empty() && ::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
        i = next + 1;
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace hxd
