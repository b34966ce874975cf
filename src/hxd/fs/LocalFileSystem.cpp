/*
 * Resolves a requested path inside the base folder, remembers the entry, and, where a converter is
 * registered for the extension, redirects that entry to a converted file under the cache folder.
 * Conversion is decided in two stages: a cheap comparison of modification seconds, then a SHA-1
 * comparison of the source, both backed by a hash of the output. These three records live in
 * times.dat, hashes.json and outputs.dat, are loaded on first need and are rewritten as they
 * change. Entries read through a C stream opened on demand, and watched entries are polled from
 * the main loop by modification time.
 */
#include "hxd/fs/LocalFileSystem.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <utility>

#include "global/Serializer.h"
#include "global/Unserializer.h"
#include "hxd/File.h"
#include "hxd/fs/NotFound.h"
#include "hxd/res/Image.h"
#include "rt/Digest.h"
#include "rt/Error.h"
#include "rt/MainLoop.h"
#include "rt/Map.h"
#include "rt/Reflect.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that the child
// inherits the environment.
extern char** environ;

namespace hxd::fs {

namespace stdfs = std::filesystem;

namespace {

std::string localStr(const rt::String& s) { return s.utf8(); }

// Empty pieces are kept, so "a//b" gives "a", "" and "b", and an empty string gives one empty
// piece. The result therefore has at least one element, which localDirParts relies on when it pops
// the last.
std::vector<std::string> localSplit(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t k = s.find(sep, start);
        out.push_back(s.substr(start, k == std::string::npos ? std::string::npos : k - start));
        if (k == std::string::npos) return out;
        start = k + 1;
    }
}

// A requested path stays inside the folder: relative, no ".." step, no NUL.
bool localPathIsSafe(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
    // The path later goes to C functions, which would stop at the NUL and open a different,
    // shorter name.
    if (path.find('\0') != std::string::npos) return false;
    // Refuses a drive prefix such as "C:".
    if (path.size() >= 2 && path[1] == ':') return false;
    std::string unified = path;
    for (char& c : unified)
        if (c == '\\') c = '/';
    // Whole components are compared, so "a/../b" is refused while "a..b" passes.
    for (const std::string& part : localSplit(unified, '/'))
        if (part == "..") return false;
    return true;
}

bool localFileExists(const std::string& p) {
    std::error_code ec;
    return stdfs::exists(p, ec);
}

// The flag turns false when the file cannot be opened and also when reading breaks off. In the
// second case the bytes read so far are still returned, so callers must test the flag and not the
// text.
std::string localReadFile(const std::string& p, bool& ok) {
    std::FILE* f = std::fopen(p.c_str(), "rb");
    ok = f != nullptr;
    std::string out;
    if (!f) return out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    ok = !std::ferror(f);
    std::fclose(f);
    return out;
}

std::string localSlashes(std::string s) {
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

// The directory part of a "/"-separated path, split into its components.
std::vector<std::string> localDirParts(const std::string& path) {
    std::vector<std::string> parts = localSplit(path, '/');
    parts.pop_back();
    return parts;
}

// JSON string text, escaped.
std::string localJsonString(const std::string& s) {
    std::string out = "\"";
    // Taken as unsigned so that UTF-8 bytes from 0x80 up fail the test against 0x20 and pass
    // through unchanged. With a signed char they would be negative and be escaped as control
    // characters.
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char b[8];
                std::snprintf(b, sizeof b, "\\u%04x", c);
                out += b;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

}  // namespace

// The tree of source hashes: one object per directory level, file names to SHA-1 texts.
struct LocalFileSystem::HashTree {
    std::vector<std::pair<std::string, std::string>> files;
    // Subtrees are held by pointer, so a HashTree* obtained from dir stays valid when this vector
    // grows.
    std::vector<std::pair<std::string, std::unique_ptr<HashTree>>> dirs;

    // Creates the level when it is missing, so walking a path through it also builds that path.
    HashTree* dir(const std::string& name) {
        for (auto& d : dirs)
            if (d.first == name) return d.second.get();
        dirs.emplace_back(name, std::make_unique<HashTree>());
        return dirs.back().second.get();
    }
    // The pointer leads into the files vector and may dangle once setFile adds another name. It
    // has to be used before that.
    std::string* file(const std::string& name) {
        for (auto& f : files)
            if (f.first == name) return &f.second;
        return nullptr;
    }
    void setFile(const std::string& name, const std::string& hash) {
        if (std::string* f = file(name)) *f = hash;
        else files.emplace_back(name, hash);
    }

    // The caller has already placed the text before the opening brace, so the indent applies to
    // the members, one tab deeper than depth. An empty tree gives "{}" on one line, because the
    // closing line break is written only after a member.
    void write(std::string& out, int depth) const {
        std::string indent(size_t(depth + 1), '\t');
        out += "{";
        bool first = true;
        for (auto& d : dirs) {
            out += first ? "\n" : ",\n";
            first = false;
            out += indent + localJsonString(d.first) + ": ";
            d.second->write(out, depth + 1);
        }
        for (auto& f : files) {
            out += first ? "\n" : ",\n";
            first = false;
            out += indent + localJsonString(f.first) + ": " + localJsonString(f.second);
        }
        if (!first) out += "\n" + std::string(size_t(depth), '\t');
        out += "}";
    }

    // Reads the subset of JSON that the tree writes: objects of strings and objects. Anything
    // else is a failure, and the caller starts from an empty tree.
    struct Reader {
        // Held by reference, so the text must outlive the reader.
        const std::string& s;
        size_t p = 0;
        int depth = 0;
        void ws() {
            while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\n' || s[p] == '\r')) p++;
        }
        bool eat(char c) {
            ws();
            if (p < s.size() && s[p] == c) {
                p++;
                return true;
            }
            return false;
        }
        // Appends to out without clearing it; callers pass an empty string. It returns false on an
        // unknown escape or when the text ends before the closing quote.
        bool str(std::string& out) {
            if (!eat('"')) return false;
            while (p < s.size() && s[p] != '"') {
                char c = s[p++];
                if (c != '\\') {
                    out += c;
                    continue;
                }
                if (p >= s.size()) return false;
                char e = s[p++];
                switch (e) {
                case '"': case '\\': case '/': out += e; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    if (p + 4 > s.size()) return false;
                    // Four hex digits are shifted in from the left: "001f" runs through 0, 0, 1
                    // and ends at 0x1f, or 31.
                    unsigned v = 0;
                    for (int k = 0; k < 4; k++) {
                        char h = s[p++];
                        v <<= 4;
                        if (h >= '0' && h <= '9') v |= unsigned(h - '0');
                        else if (h >= 'a' && h <= 'f') v |= unsigned(h - 'a' + 10);
                        else if (h >= 'A' && h <= 'F') v |= unsigned(h - 'A' + 10);
                        else return false;
                    }
                    out += rt::String::fromCharCode(int32_t(v)).utf8();
                    break;
                }
                default: return false;
                }
            }
            return eat('"');
        }
        bool object(HashTree& t) {
            if (++depth > 64 || !eat('{')) return false;
            if (eat('}')) return true;
            do {
                std::string key;
                if (!str(key) || !eat(':')) return false;
                ws();
                // An opening brace marks a folder and everything else must be a string, the hash
                // of a file. A repeated folder key merges into the existing level, and a repeated
                // file key keeps the last hash.
                if (p < s.size() && s[p] == '{') {
                    if (!object(*t.dir(key))) return false;
                } else {
                    std::string v;
                    if (!str(v)) return false;
                    t.setFile(key, v);
                }
            } while (eat(','));
            depth--;
            return eat('}');
        }
    };
};

// Stays null until the first watch call, which also registers the polling callback. It is kept
// even when it runs empty, so the callback is registered once.
std::vector<rt::Ref<LocalEntry>>* LocalEntry::WATCH_LIST = nullptr;
int LocalEntry::WATCH_INDEX = 0;
rt::String LocalEntry::tmpDir;

// Shared by all file systems in the process, so a replacement affects every one of them.
std::function<int(const std::vector<std::string>&)> LocalFileSystem::runProgram = LocalFileSystem::spawnProgram;

// ---- LocalEntry

void LocalEntry::construct(LocalFileSystem* fs, const rt::String& name, const rt::String& relPath, const rt::String& file) {
    // A plain pointer that does not keep the file system alive. The file system's destructor
    // resets it in the entries it has cached.
    this->fs = fs;
    this->name = name;
    this->relPath = relPath;
    this->file = file;
}

LocalEntry::~LocalEntry() {
    if (fread) std::fclose(fread);
}

// Combines the first four bytes with the lowest first: 01 02 03 04 gives 0x04030201. In a shorter
// file the missing bytes count as zero. A stream that was already open is put back at its old
// position, otherwise the file is closed again.
int32_t LocalEntry::getSign() {
    bool hadStream = fread != nullptr;
    long pos = hadStream ? std::ftell(fread) : 0;
    open();
    unsigned char b[4] = {0, 0, 0, 0};
    size_t got = std::fread(b, 1, 4, fread);
    (void)got;
    if (hadStream) std::fseek(fread, pos, SEEK_SET);
    else close();
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

rt::Ref<rt::Bytes> LocalEntry::getBytes() { return hxd::File::getBytes(file); }

// Opening an entry that is already open rewinds it to the start instead of taking a second handle.
void LocalEntry::open() {
    if (fread) {
        std::fseek(fread, 0, SEEK_SET);
        return;
    }
    fread = std::fopen(localStr(file).c_str(), "rb");
    if (!fread) rt::throwError(rt::Value(rt::String("Can't read ") + file + rt::String(": ") + rt::String(std::strerror(errno))));
}

void LocalEntry::skip(int n) {
    if (!fread) rt::throwNullAccess();
    // Seeking beyond the end succeeds; it is the following read that fails with "Eof".
    std::fseek(fread, n, SEEK_CUR);
}

int LocalEntry::readByte() {
    if (!fread) rt::throwNullAccess();
    int c = std::fgetc(fread);
    if (c == EOF) rt::throwError("Eof");
    return c;
}

void LocalEntry::read(rt::Bytes& buffer, int pos, int len) {
    if (!fread) rt::throwNullAccess();
    if (pos < 0 || len < 0 || pos + len > buffer.length()) rt::throwError("OutsideBounds");
    // A short read counts as a failure, though the bytes that were available have by then been
    // written into the buffer.
    if (std::fread(buffer.data.data() + pos, 1, size_t(len), fread) != size_t(len)) rt::throwError("Eof");
}

void LocalEntry::close() {
    if (fread) std::fclose(fread);
    fread = nullptr;
}

void LocalEntry::load(rt::Callback<void()> onReady) {
    // Nothing is read here, since the reading methods go to the disk themselves. The callback is
    // deferred through the main loop, so it does not run inside this call.
    if (onReady) rt::MainLoop::delay(rt::Callback<void()>([onReady] { onReady(); }), 1);
}

void LocalEntry::loadBitmap(rt::Callback<void(rt::Value)> onLoaded) {
    // The file is on disk: decoded now and handed over at once.
    auto bitmap = rt::create<hxd::res::Image>(rt::Ref<FileEntry>(this))->toBitmap();
    if (onLoaded) onLoaded(rt::toValue(bitmap));
}

// A null callback ends the watch. Otherwise the entry is listed, replacing another listed entry
// with the same path, and the current time of the file becomes the baseline, so changes made
// before this call are not reported. Calling it again on a watched entry swaps the callback and
// renews the baseline.
void LocalEntry::watch(rt::Callback<void()> onChanged) {
    auto isWatched = [this] {
        if (!WATCH_LIST) return false;
        for (auto& e : *WATCH_LIST)
            if (e.get() == this) return true;
        return false;
    };
    if (!onChanged) {
        if (isWatched()) {
            std::erase_if(*WATCH_LIST, [this](const rt::Ref<LocalEntry>& e) { return e.get() == this; });
            watchCallback = nullptr;
        }
        return;
    }
    if (!isWatched()) {
        if (!WATCH_LIST) {
            WATCH_LIST = new std::vector<rt::Ref<LocalEntry>>();
            rt::MainLoop::add(rt::Callback<void()>([] { LocalEntry::checkFiles(); }));
        }
        rt::String path = get_path();
        std::erase_if(*WATCH_LIST, [&](const rt::Ref<LocalEntry>& e) {
            if (e->get_path() != path) return false;
            e->watchCallback = nullptr;
            return true;
        });
        WATCH_LIST->push_back(rt::Ref<LocalEntry>(this));
    }
    watchTime = LocalFileSystem::getFileTime(file);
    watchCallback = onChanged;
}

// Handles one entry per call to keep the cost of a pass low. With three entries, calls one to
// three look at indexes 0 to 2, and the fourth only resets the index. The early returns below
// leave watchTime as it was, so a change that is held back is looked at again in the next round.
void LocalEntry::checkFiles() {
    if (!WATCH_LIST) return;
    if (WATCH_INDEX >= int(WATCH_LIST->size())) {
        WATCH_INDEX = 0;
        return;
    }
    // The reference keeps the entry alive if its callback removes it from the list.
    rt::Ref<LocalEntry> e = (*WATCH_LIST)[size_t(WATCH_INDEX++)];
    double t = LocalFileSystem::getFileTime(e->file);
    if (t == e->watchTime) return;
    if (tmpDir.isNull()) {
        const char* v = nullptr;
        // The first variable that is set wins, in this order. The answer is kept for the rest of
        // the run.
        for (const char* name : {"TEMP", "TMPDIR", "TMP"})
            if (!v) v = std::getenv(name);
        tmpDir = rt::String(v ? v : "/tmp");
    }
    std::string full = localStr(e->file);
    std::string base = full.substr(full.rfind('/') == std::string::npos ? 0 : full.rfind('/') + 1);
    if (localFileExists(localStr(tmpDir) + "/" + base + ".lock")) return;
    if (!e->get_isDirectory()) {
        // A file still being written cannot be opened for appending yet.
        std::FILE* f = std::fopen(full.c_str(), "ab");
        if (!f) return;
        std::fclose(f);
    }
    // Stored before the callback runs, so a callback that fails is not called again for the same
    // change.
    e->watchTime = t;
    if (e->watchCallback) e->watchCallback();
}

bool LocalEntry::get_isDirectory() {
    // Minus one means not asked yet. The answer is then kept, so a later change on disk is not
    // seen, and an error counts as not being a directory.
    if (isDirCached < 0) {
        std::error_code ec;
        isDirCached = stdfs::is_directory(localStr(file), ec) ? 1 : 0;
    }
    return isDirCached == 1;
}

int LocalEntry::get_size() {
    std::error_code ec;
    auto n = stdfs::file_size(localStr(file), ec);
    // A size that cannot be determined is reported as zero, not as a failure.
    return ec ? 0 : int(n);
}

rt::String LocalEntry::get_path() { return relPath.isNull() ? rt::String("<root>") : relPath; }

// ---- LocalFileSystem

void LocalFileSystem::construct(const rt::String& dir) {
    onConvert = nullptr;
    baseDir = dir;
    addConvert(rt::create<ConvertFBX2HMD>());
    std::string d = localStr(dir);
    std::string found;
    std::error_code ec;
    char exe[4096];
    // readlink does not terminate its result, so the returned length is used to build the string.
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string candidate = d;
    if (n > 0) {
        std::string p = localSlashes(std::string(exe, size_t(n)));
        // For a program at /opt/app/run and the folder "res" this tries /opt/app/res.
        candidate = p.substr(0, p.rfind('/')) + "/" + d;
    }
    stdfs::path c = stdfs::canonical(candidate, ec);
    if (!ec && stdfs::is_directory(c, ec)) found = c.string();
    if (found.empty()) {
        ec.clear();
        // Reached when the folder is not next to the program. An absolute dir is also found here,
        // because absolute leaves it unchanged.
        c = stdfs::canonical(stdfs::absolute(d, ec), ec);
        if (!ec && stdfs::is_directory(c, ec)) found = c.string();
    }
    if (found.empty()) rt::throwError(rt::Value(rt::String("Could not find dir ") + dir));
    found = localSlashes(found);
    // Paths are appended to baseDir directly, so the closing slash is required.
    if (found.empty() || found.back() != '/') found += "/";
    baseDir = rt::String(found);
    root = rt::create<LocalEntry>(this, rt::String("root"), rt::String(), baseDir);
    tmpDir = baseDir + rt::String(".tmp/");
    // A failure is not reported at this point, because a folder without converted files needs no
    // cache. convert makes the folder again and reports the error then.
    stdfs::create_directories(localStr(tmpDir), ec);
}

LocalFileSystem::~LocalFileSystem() {
    // Entries are reference counted and may outlive the file system, so their back pointers are
    // cleared.
    if (root) root->fs = nullptr;
    for (auto& [path, e] : fileCache)
        if (e) e->fs = nullptr;
}

// A later converter for the same source extension replaces the earlier one. Entries already opened
// keep the file they have.
void LocalFileSystem::addConvert(const rt::Ref<Convert>& c) { converts[c->sourceExt] = c; }

// exists and get both come through here, so merely asking whether a path exists can run a
// conversion and can fail with its error. Results are cached by path alone, so the check argument
// of the call that filled the cache decides for later ones.
rt::Ref<LocalEntry> LocalFileSystem::open(const rt::String& path, bool check) {
    auto it = fileCache.find(path);
    if (it != fileCache.end()) return it->second;
    std::string p = localStr(path);
    if (!localPathIsSafe(p)) {
        fileCache[path] = nullptr;
        return nullptr;
    }
    std::error_code ec;
    stdfs::path resolved = stdfs::canonical(localStr(baseDir) + p, ec);
    // A path that does not resolve is not cached, so a file created later can still be found.
    if (ec) return nullptr;
    std::string f = localSlashes(resolved.string());
    rt::Ref<LocalEntry> e;
    // canonical follows symbolic links and normalises the path, so with check a link, a doubled
    // slash or a trailing slash makes the two texts differ, and the path is cached as null.
    if (!check || (f == localStr(baseDir) + p && localFileExists(f))) {
        std::string name = p.substr(p.rfind('/') == std::string::npos ? 0 : p.rfind('/') + 1);
        e = rt::create<LocalEntry>(this, rt::String(name), path, rt::String(f));
        // Runs before the entry is cached. If the conversion throws, the path stays uncached and
        // the next request tries again.
        convert(*e);
    }
    fileCache[path] = e;
    return e;
}

rt::Ref<FileEntry> LocalFileSystem::get(const rt::String& path) {
    rt::Ref<LocalEntry> e = open(path);
    if (!e) NotFound::raise(path);
    return e;
}

double LocalFileSystem::getFileTime(const rt::String& absPath) {
    struct stat st;
    if (::stat(localStr(absPath).c_str(), &st) != 0) return -1;
    // Whole milliseconds: 5 s and 123456789 ns give 5123.
    return double(st.st_mtim.tv_sec) * 1000.0 + double(st.st_mtim.tv_nsec / 1000000);
}

void LocalFileSystem::loadTimes() {
    if (timesLoaded_) return;
    // Set before reading, so a missing or damaged file is not read again on each conversion.
    timesLoaded_ = true;
    times_.clear();
    try {
        bool ok = false;
        std::string text = localReadFile(localStr(tmpDir) + "times.dat", ok);
        if (!ok) return;
        rt::Value v = Unserializer::run(rt::String(text));
        auto* m = v.isNull() ? nullptr : dynamic_cast<rt::StringMap*>(v.object());
        if (!m) return;
        m->map.forEach([&](const rt::String& k, const rt::Value& t) {
            if (t.isInt()) times_[localStr(k)] = t.toInt();
        });
    } catch (...) {
        // A damaged record only costs work: without times, the sources are compared by hash.
        times_.clear();
    }
}

// Writes the whole map, so loadTimes must have run first or the stored times of other files would
// be lost.
void LocalFileSystem::saveTimes() {
    rt::Ref<rt::StringMap> m(new rt::StringMap());
    for (auto& [k, t] : times_) m->set(rt::String(k), rt::Value(t));
    hxd::File::saveBytes(tmpDir + rt::String("times.dat"), rt::Bytes::ofString(Serializer::run(rt::Value(m))));
}

// Maps source paths to the SHA-1 of their converted output. If the record is missing or
// unreadable, no cached output counts as valid and sources are converted again when next opened.
void LocalFileSystem::loadOutputs() {
    if (outputsLoaded_) return;
    outputsLoaded_ = true;
    outputs_.clear();
    try {
        bool ok = false;
        std::string text = localReadFile(localStr(tmpDir) + "outputs.dat", ok);
        if (!ok) return;
        rt::Value v = Unserializer::run(rt::String(text));
        auto* m = v.isNull() ? nullptr : dynamic_cast<rt::StringMap*>(v.object());
        if (!m) return;
        m->map.forEach([&](const rt::String& k, const rt::Value& h) {
            if (h.isString()) outputs_[localStr(k)] = localStr(h.asString());
        });
    } catch (...) {
        outputs_.clear();
    }
}

void LocalFileSystem::saveOutputs() {
    rt::Ref<rt::StringMap> m(new rt::StringMap());
    for (auto& [k, h] : outputs_) m->set(rt::String(k), rt::Value(rt::String(h)));
    hxd::File::saveBytes(tmpDir + rt::String("outputs.dat"), rt::Bytes::ofString(Serializer::run(rt::Value(m))));
}

void LocalFileSystem::loadHashes() {
    if (hashesLoaded_) return;
    hashesLoaded_ = true;
    hashes_ = std::make_shared<HashTree>();
    bool ok = false;
    std::string text = localReadFile(localStr(tmpDir) + "hashes.json", ok);
    if (!ok) return;
    HashTree::Reader r{text};
    // A failed parse may have filled part of the tree, so a fresh one replaces it.
    if (!r.object(*hashes_)) hashes_ = std::make_shared<HashTree>();
}

void LocalFileSystem::saveHashes() {
    std::string out;
    // Needs the tree that loadHashes creates; the pointer is null before that.
    hashes_->write(out, 0);
    hxd::File::saveBytes(tmpDir + rt::String("hashes.json"), rt::Bytes::ofString(rt::String(out)));
}

// Reads and hashes the complete output file, which is why callers put it last in their conditions.
// An output without a recorded hash is not accepted.
bool LocalFileSystem::cachedOutputValid(const std::string& path, const std::string& dst) {
    loadOutputs();
    auto it = outputs_.find(path);
    if (it == outputs_.end()) return false;
    bool ok = false;
    std::string bytes = localReadFile(dst, ok);
    return ok && rt::sha1Hex(bytes) == it->second;
}

// Without a converter for the extension the entry keeps pointing at its source. Otherwise it is
// pointed at the cached output first, and the work stops at the first proof that this output is
// current: same modification second, then same source hash. Failing both, the output is migrated
// or converted and the three records are updated.
void LocalFileSystem::convert(LocalEntry& e) {
    rt::String ext = e.get_extension();
    auto cit = converts.find(ext);
    if (cit == converts.end()) return;
    rt::Ref<Convert> conv = cit->second;
    std::string path = localStr(e.relPath);
    // Cuts the extension but keeps the dot: with "fbx" to "hmd", "a/b.fbx" becomes "a/b.hmd" below
    // the cache folder.
    std::string dst = localStr(tmpDir) + path.substr(0, path.size() - size_t(ext.length())) + localStr(conv->destExt);
    e.file = rt::String(dst);

    loadTimes();
    // Whole seconds, to fit the 32-bit integers of the record: 1700000000123 ms becomes
    // 1700000000. The time is taken before the content is read, so a write in a later second shows
    // up as a difference next time.
    int32_t time = int32_t(int64_t(getFileTime(baseDir + e.relPath) / 1000));
    bool dstExists = localFileExists(dst);
    auto tit = times_.find(path);
    if (dstExists && tit != times_.end() && tit->second == time && cachedOutputValid(path, dst)) return;

    loadHashes();
    HashTree* node = hashes_.get();
    // Descends one level per folder, adding missing levels; "a/b/c.fbx" ends at the node for "b".
    for (const std::string& part : localDirParts(path)) node = node->dir(part);
    std::string name = localStr(e.name);
    bool ok = false;
    std::string content = localReadFile(localStr(baseDir) + path, ok);
    if (!ok) rt::throwError(rt::Value(rt::String("Can't read ") + baseDir + e.relPath));
    std::string hash = rt::sha1Hex(content);
    const std::string* known = node->file(name);
    // The source was touched but its content is the same. Only the time is renewed, so the next
    // check can stop at the first stage.
    if (dstExists && known && *known == hash && cachedOutputValid(path, dst)) {
        times_[path] = time;
        saveTimes();
        return;
    }

    // A folder that cannot be made (a read-only folder) is named, rather than the output file
    // that could then not be written into it.
    auto makeFolder = [](const std::string& dir) {
        // Two error codes, so that the directory test does not overwrite the reason why the
        // creation failed.
        std::error_code ec, isDir;
        if (stdfs::create_directory(dir, ec) || stdfs::is_directory(dir, isDir)) return;
        rt::throwError(rt::Value(rt::String("Can't create folder " + dir + " for converted files: " +
                                            std::strerror(ec ? ec.value() : ENOTDIR))));
    };
    std::string level = localStr(tmpDir);
    makeFolder(level);
    // create_directory makes a single level, so the folders are made from the outside in.
    for (const std::string& part : localDirParts(path)) {
        level += part + "/";
        makeFolder(level);
    }
    // Migration is tried only when no output exists yet. If it succeeds, the moved file is taken
    // as the output and the converter is not run.
    if (dstExists || !migrateOldOutput(path, dst, conv->destExt)) {
        if (onConvert) onConvert(e);
        conv->srcPath = baseDir + e.relPath;
        conv->dstPath = rt::String(dst);
        conv->srcFilename = e.name;
        // The converter receives the very bytes that were hashed, so the recorded hash describes
        // what was converted even if the source is changed meanwhile.
        conv->srcBytes = rt::Bytes::of(std::vector<uint8_t>(content.begin(), content.end()));
        // One converter object serves all files of its extension. The destructor clears its inputs
        // on success and when convert throws, so nothing carries over to the next file.
        struct Clear {
            Convert* c;
            ~Clear() {
                c->srcPath = nullptr;
                c->dstPath = nullptr;
                c->srcFilename = nullptr;
                c->srcBytes = nullptr;
            }
        } clear{conv.get()};
        conv->convert();
    }
    // The source's hash is recorded only once its output stands, so a failed conversion is tried
    // again instead of leaving an older output trusted.
    node->setFile(name, hash);
    saveHashes();
    bool read = false;
    std::string out = localReadFile(dst, read);
    loadOutputs();
    // The output is read back from disk to record what was really written. If it cannot be read,
    // the old record is dropped, which forces a new conversion later.
    if (read) outputs_[path] = rt::sha1Hex(out);
    else outputs_.erase(path);
    saveOutputs();
    // Saved last: if an earlier save fails, the old time stays and the next check falls back to
    // the hashes.
    times_[path] = time;
    saveTimes();
}

void LocalFileSystem::runVersionControl(const std::vector<std::string>& args, bool raise) {
    // The joined text serves the printout and the error message. The program receives the
    // arguments separately, so spaces in a path do not split it.
    std::string command;
    for (const std::string& a : args) command += (command.empty() ? "" : " ") + a;
    std::cout << "> " << command << std::endl;
    int status = runProgram(args);
    if (status != 0 && raise)
        rt::throwError(rt::Value(rt::String("Command '" + command + "' failed with exit code " + std::to_string(status))));
}

// Looks for an output under the flat naming scheme and moves it to dst with Subversion, keeping
// its history. For "a/b-c.fbx" and "hmd" that name is "R_a_b_c_fbx.hmd". It returns false when
// there is no such file or the working directory has no .svn folder, and the caller then converts.
bool LocalFileSystem::migrateOldOutput(const std::string& path, const std::string& dst, const rt::String& destExt) {
    std::string flat = path;
    for (char& c : flat)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) c = '_';
    std::string old = localStr(tmpDir) + "R_" + flat + "." + localStr(destExt);
    std::error_code ec;
    if (!localFileExists(old) || !stdfs::is_directory(".svn", ec)) return false;
    std::string cwd = localSlashes(stdfs::current_path(ec).string());
    // Paths are given relative to the working directory where they lie below it; one that could
    // read as an option is prefixed with "./".
    auto rel = [&](const std::string& p) {
        // With the working directory /work, "/work/res/x" becomes "res/x"; the slash in the
        // comparison keeps "/workshop" from matching.
        std::string r = (!cwd.empty() && p.rfind(cwd + "/", 0) == 0) ? p.substr(cwd.size() + 1) : p;
        if (!r.empty() && r[0] == '-') r = "./" + r;
        return r;
    };
    std::string level;
    for (const std::string& part : localDirParts(path)) {
        level += (level.empty() ? "" : "/") + part;
        // Parents are added before their children, and each folder once per file system. The exit
        // status is ignored, since svn also reports a failure for a folder already under version
        // control.
        if (addedPaths.insert(rt::String(level)).second)
            runVersionControl({"svn", "add", rel(localStr(tmpDir) + level)}, false);
    }
    runVersionControl({"svn", "move", rel(localSlashes(old)), rel(dst)}, true);
    // When the move did not put the output in place, it is converted as usual.
    return localFileExists(dst);
}

int LocalFileSystem::spawnProgram(const std::vector<std::string>& args) {
    if (args.empty()) return -1;
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which stay in place until the child has been
    // started. posix_spawnp does not modify them.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait, in which case it is simply repeated.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Follows the shell convention for a child ended by a signal: signal 9 gives 137.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace hxd::fs

QV_REFLECT(hxd::fs::LocalEntry, "hxd.fs._LocalFileSystem.LocalEntry") {
    b.field("relPath", &hxd::fs::LocalEntry::relPath);
    b.field("file", &hxd::fs::LocalEntry::file);
}
QV_REFLECT(hxd::fs::LocalFileSystem, "hxd.fs.LocalFileSystem") {
    b.field("baseDir", &hxd::fs::LocalFileSystem::baseDir);
    b.field("tmpDir", &hxd::fs::LocalFileSystem::tmpDir);
}
