/*
 * Stores serialised values as NAME.sav files and reads them back, keeping damaged files instead of
 * losing them. Saving turns the value into text, skips the write when the file already holds that
 * text, and otherwise replaces the file through File::tryReplaceFile. Reading classifies the file
 * as absent, damaged or a value, and renames a damaged one aside. The damagedFiles map links the
 * two sides: read fills it through setAside, and trySaveText consults it before writing and clears
 * the entry once a write succeeds.
 */
#include "hxd/Save.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "global/Serializer.h"
#include "global/Unserializer.h"
#include "hxd/File.h"
#include "hxd/RefusedWrites.h"
#include "rt/Class.h"
#include "rt/Digest.h"
#include "rt/Error.h"
#include "rt/Log.h"

namespace hxd {

namespace {

// Mixed into the checksum so that a checksum cannot be recomputed from the data alone by a tool
// that does not know it. Nothing in the game turns the checksum on.
const char* const kSalt = "q2v#sl";

}  // namespace

std::string Save::sha1Hex(const std::string& bytes) { return rt::sha1Hex(bytes); }

rt::String Save::serialize(const rt::Value& value) { return Serializer::run(value); }

// Each allowed name is looked up as a class first and as an enum only if no class has it. A name
// that is neither is skipped without an error.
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
    // Keeps characters 4 to 35 of the 40 hex digits, which gives the fixed 32 characters loadData
    // counts back from the end.
    return rt::String(outer.substr(4, 32));
}

rt::String Save::savePath(const rt::String& name) { return name + rt::String(".sav"); }

rt::String Save::saveData(const rt::Value& value, bool checksum) {
    rt::String data = serialize(value);
    if (checksum) data = data + rt::String("#") + makeCRC(data);
    // Whatever is written reads back: a text past what a read takes is refused before any file is
    // touched (the text is printable ASCII, a unit a byte).
    if (size_t(data.length()) > maxFileSize)
        rt::throwError(rt::Value(rt::String("Saved text larger than " + std::to_string(maxFileSize >> 20) + " MiB")));
    return data;
}

// Returns false when the file already held the same text, and throws when the write is refused.
bool Save::save(const rt::Value& value, const rt::String& name, bool checksum) {
    return saveText(saveData(value, checksum).utf8(), name);
}

bool Save::saveText(const std::string& data, const rt::String& name) {
    Outcome o = trySaveText(data, name);
    if (!o.refused.empty()) rt::throwError(rt::Value(rt::String("Can't write " + savePath(name).utf8() + ": " + o.refused)));
    return o.written;
}

Save::Outcome Save::trySave(const rt::Value& value, const rt::String& name) {
    return trySaveText(saveData(value).utf8(), name);
}

Save::Outcome Save::trySaveText(const std::string& data, const rt::String& name) {
    std::string path = savePath(name).utf8();
    Outcome o;
    auto old = readFile(path);
    // Identical content returns with written false and refused empty, which tells "nothing to do"
    // apart from a failure.
    if (old && *old == data) return o;
    // A damaged file that could not be set aside when it was read is not written over.
    if (auto it = damagedFiles().find(path); it != damagedFiles().end() && it->second.empty()) {
        // An empty entry means the earlier rename failed, so the damaged file is still at path.
        // The rename is tried once more, and the save is refused if it fails again.
        it->second = setAside(path, "damaged");
        if (it->second.empty()) {
            o.refused = "the damaged file there could not be kept";
            return o;
        }
    }
    o.refused = tryWriteFile(path, data);
    if (!o.refused.empty()) return o;
    // From here on the path holds good data, so a later absence is no longer reported as damage.
    damagedFiles().erase(path);
    o.written = true;
    return o;
}

rt::Value Save::loadData(const rt::String& text, bool checksum, const Allowed& allowed) {
    if (!checksum) return unserialize(text, allowed);
    int n = text.length();
    // The tail is '#' plus 32 characters. For 5 characters of data the text has 38: '#' sits at
    // index 5 and the checksum starts at 6.
    if (n < 33 || text[n - 33] != u'#') rt::throwError("Missing CRC");
    rt::String data = text.substr(0, n - 33);
    if (!(makeCRC(data) == text.substr(n - 32))) rt::throwError("Invalid CRC");
    return unserialize(data, allowed);
}

// Absent and damaged files both give def; callers that must tell them apart use read.
rt::Value Save::load(const rt::Value& def, const rt::String& name, bool checksum, const Allowed& allowed) {
    Read r = read(name, checksum, allowed);
    return r.found == Found::Value ? r.value : def;
}

Save::Read Save::read(const rt::String& name, bool checksum, const Allowed& allowed) {
    std::string path = savePath(name).utf8();
    Read r;
    FileRead f = readFileChecked(path);
    if (f.found == Found::Absent) {
        // Set aside earlier in this run and not saved again since: still the damaged one.
        if (auto it = damagedFiles().find(path); it != damagedFiles().end()) {
            r.found = Found::Damaged;
            r.problem = it->second.empty() ? "damaged" : "damaged, kept as " + it->second;
        }
        return r;
    }
    // A file that reads well but fails to parse or fails its checksum falls through to the damaged
    // case below, with the error's text as the problem.
    if (f.found == Found::Value) {
        try {
            r.value = loadData(rt::String(f.bytes), checksum, allowed);
            r.found = Found::Value;
            return r;
        } catch (const rt::Error& e) {
            f.problem = e.message().utf8();
        } catch (const std::exception&) {  // allocation failures of a hostile file end the same way
            f.problem = "too large to read";
        }
    }
    r.found = Found::Damaged;
    r.problem = f.problem;
    // Also records the path, so a later read that finds no file there still reports damage.
    setAside(path, f.problem);
    return r;
}

// Maps the path of each damaged save to the name it was kept under, or to an empty string when it
// could not be moved.
std::map<std::string, std::string>& Save::damagedFiles() {
    static std::map<std::string, std::string> m;
    return m;
}

std::string Save::setAside(const std::string& path, const std::string& problem) {
    std::string target;
    // Tries a.sav.damaged, then a.sav.damaged.1 and so on up to .999, moving on while names are
    // taken and stopping at any other error.
    for (int i = 0; i < 1000 && target.empty(); i++) {
        std::string candidate = path + ".damaged" + (i ? "." + std::to_string(i) : std::string());
        // Never over an earlier copy: the rename is refused when the name is taken.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) {
            // The kernel or file system lacks the no-replace rename, so the name is tested by
            // hand. lstat makes a dangling link count as taken too.
            target = candidate;
        } else if (errno == EINVAL || errno == ENOSYS) {
            struct stat st;
            if (::lstat(candidate.c_str(), &st) == 0) continue;
            if (::rename(path.c_str(), candidate.c_str()) == 0) target = candidate;
            else break;
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (target.empty()) {
        std::printf("%s is damaged (%s) and could not be set aside: %s\n", path.c_str(), problem.c_str(),
                    std::strerror(errno));
    } else {
        std::printf("%s is damaged (%s): kept as %s\n", path.c_str(), problem.c_str(), target.c_str());
    }
    std::fflush(stdout);
    // Recorded on failure as well: the empty target is what makes trySaveText hold back.
    damagedFiles()[path] = target;
    return target;
}

// Gives content only for a complete read. Absent and damaged look alike here, and nothing is set
// aside.
std::optional<std::string> Save::readFile(const std::string& path) {
    FileRead f = readFileChecked(path);
    if (f.found != Found::Value) return std::nullopt;
    return std::move(f.bytes);
}

Save::FileRead Save::readFileChecked(const std::string& path) {
    FileRead f;
    struct stat st;
    // Only regular files are opened: a pipe would block the read, a device could do anything.
    if (::stat(path.c_str(), &st) != 0) {
        // A missing file or parent folder is ordinary absence; another error, such as denied
        // permission, means something may be there that cannot be read.
        if (errno != ENOENT && errno != ENOTDIR) {
            f.found = Found::Damaged;
            f.problem = std::strerror(errno);
        }
        return f;
    }
    if (!S_ISREG(st.st_mode)) return f;
    // O_NONBLOCK keeps the open from waiting if a pipe has taken the file's place since the stat;
    // the fstat below then tests what was really opened.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        f.found = Found::Damaged;
        f.problem = std::strerror(errno);
        return f;
    }
    // Assumed damaged until the end of the file is reached, so each early exit from the loop only
    // has to set the problem.
    f.found = Found::Damaged;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        f.found = Found::Absent;
    } else if (uint64_t(st.st_size) > maxFileSize) {
        f.problem = "larger than " + std::to_string(maxFileSize >> 20) + " MiB";
    } else {
        f.bytes.resize(size_t(st.st_size));
        size_t done = 0;
        for (;;) {
            // Also keeps the requested length above zero, since a zero-length read returns 0 and
            // would pass for the end. A 100-byte file is read whole, the buffer grows to 4196, the
            // next read returns 0 and the buffer is cut back to 100.
            if (done == f.bytes.size()) f.bytes.resize(done + 4096);  // a file that grew meanwhile
            ssize_t n = ::read(fd, f.bytes.data() + done, f.bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                f.problem = std::strerror(errno);
                break;
            }
            if (n == 0) {
                f.bytes.resize(done);
                f.found = Found::Value;
                break;
            }
            done += size_t(n);
            // Checked again while reading, because the file may have outgrown the size fstat gave.
            if (done > maxFileSize) {
                f.problem = "larger than " + std::to_string(maxFileSize >> 20) + " MiB";
                break;
            }
        }
        if (f.found != Found::Value) f.bytes.clear();
    }
    ::close(fd);
    return f;
}

void Save::writeFileAtomic(const std::string& path, const std::string& bytes) {
    std::string refused = tryWriteFile(path, bytes);
    if (!refused.empty()) rt::throwError(rt::Value(rt::String("Can't write " + path + ": " + refused)));
}

// Returns an empty string on success, otherwise the system's text for the cause.
std::string Save::tryWriteFile(const std::string& path, const std::string& bytes) {
    int err = File::tryReplaceFile(path, bytes.data(), bytes.size());
    // A folder of the path gone (removed while the game runs) or never made (a service's): made
    // now, and the cause is then why it cannot be.
    if (err == ENOENT) {
        // makeFolders can fail without a failing system call, as for an empty path; errno then
        // stays 0 and the cause remains ENOENT.
        errno = 0;
        if (makeFolders(File::folderOf(path))) err = File::tryReplaceFile(path, bytes.data(), bytes.size());
        else err = errno ? errno : ENOENT;
    }
    if (err) return std::strerror(err);
    // Lets a later refusal for this file or its folder be told anew.
    RefusedWrites::forgetRefusal(path);
    return "";
}

// Deletes leftover temporaries and returns their names. The temporary of a save still under way
// matches as well, so no other process should be writing in the folder meanwhile.
std::vector<std::string> Save::removeStrayTemporaries(const std::string& folder) {
    std::vector<std::string> removed;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return removed;
    const std::string suffix = ".sav.tmp";
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        // "NAME.sav.tmp", or "NAME.sav.tmp.N" where a folder took the first name (File::tryReplaceFile).
        size_t digits = name.size();
        while (digits > 0 && std::isdigit((unsigned char)name[digits - 1])) digits--;
        // For "a.sav.tmp.12" the digits start at 10 with a dot before them, so end is 9 and the
        // suffix test sees "a.sav.tmp". A bare ".sav.tmp" fails the length test, having no name in
        // front.
        size_t end = digits < name.size() && digits > 0 && name[digits - 1] == '.' ? digits - 1 : name.size();
        if (end <= suffix.size() || name.compare(end - suffix.size(), suffix.size(), suffix) != 0) continue;
        std::string path = folder + "/" + name;
        struct stat st;
        // lstat does not follow links, so links and folders with a matching name are left alone.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(path.c_str()) == 0) removed.push_back(name);
    }
    ::closedir(d);
    // readdir gives no fixed order; sorting makes the result repeatable.
    std::sort(removed.begin(), removed.end());
    return removed;
}

// The lock belongs to this open descriptor, so a second call in the same process reports Held.
// O_CLOEXEC keeps programs started later from inheriting it.
Save::Lock Save::lockFolder(const std::string& folder) {
    std::string path = folder + "/qornval.lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    // A lock file that cannot be opened for writing can still be locked through a read-only
    // descriptor.
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Lock::Unavailable;
    int r;
    while ((r = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (r == 0) return Lock::Taken;  // the descriptor stays open, and the lock held, to the process's end
    // Saved first because close may change errno.
    int why = errno;
    ::close(fd);
    return why == EWOULDBLOCK ? Lock::Held : Lock::Unavailable;
}

// Makes each prefix in turn: for "/a/b" the empty first part is skipped, then "/a" and "/a/b" are
// made. Folders already made stay when a later one fails.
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
    // EEXIST is also what mkdir gives for a plain file of that name, so the final path is tested
    // to be a folder.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace hxd
