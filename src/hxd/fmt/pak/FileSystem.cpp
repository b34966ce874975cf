#include "hxd/fmt/pak/FileSystem.h"

#include <string>
#include <unordered_set>

#include "hxd/fs/NotFound.h"
#include "hxd/impl/Tmp.h"
#include "rt/Reflect.h"
#include "hxd/res/LoadFailure.h"
#include "rt/Error.h"

namespace hxd::fmt::pak {

// ---- PakEntry

void PakEntry::construct(FileSystem* fs, rt::Ref<PakEntry> parent, rt::Ref<File> file, rt::Ref<Input> pak) {
    this->fs = fs;
    this->parent = std::move(parent);
    this->file = std::move(file);
    this->pak = std::move(pak);
    name = this->file->name;
}

FileSystem& PakEntry::owner() const {
    if (!fs) rt::throwNullAccess();
    return *fs;
}

void PakEntry::readContents(uint8_t* dst, int len) {
    FileSystem& fs = owner();
    fs.totalReadBytes += len;
    fs.totalReadCount += 1;
    pak->readAt(file->dataPosition, dst, size_t(len));
}

int32_t PakEntry::getSign() {
    // A file shorter than 4 bytes gives zeros for the missing bytes instead of the next file's.
    uint8_t b[4] = {0, 0, 0, 0};
    FileSystem& fs = owner();
    fs.totalReadBytes += 4;
    fs.totalReadCount += 1;
    pak->readAt(file->dataPosition, b, size_t(std::min(file->dataSize, 4)));
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

rt::Ref<rt::Bytes> PakEntry::getBytes() {
    if (cachedBytes) return cachedBytes;
    auto b = rt::Bytes::alloc(size_t(file->dataSize));
    readContents(b->data.data(), file->dataSize);
    return b;
}

rt::Ref<rt::Bytes> PakEntry::getTmpBytes() {
    auto b = impl::Tmp::getBytes(file->dataSize);
    readContents(b->data.data(), file->dataSize);
    return b;
}

void PakEntry::open() {
    if (!openedBytes) {
        openedBytes = owner().getCached(this);
        if (!openedBytes) {
            auto b = impl::Tmp::getBytes(file->dataSize);
            readContents(b->data.data(), file->dataSize);
            openedBytes = b;
        }
    }
    bytesPosition = 0;
}

void PakEntry::skip(int n) {
    if (n < 0 || int64_t(bytesPosition) + n > file->dataSize) rt::throwError("Invalid skip");
    bytesPosition += n;
}

int PakEntry::readByte() {
    // Nothing to read before open: reads as past the end.
    int v = openedBytes ? openedBytes->get(bytesPosition) : 0;
    bytesPosition++;
    return v;
}

void PakEntry::read(rt::Bytes& buffer, int pos, int len) {
    if (!openedBytes) rt::throwOutsideBounds();
    buffer.blit(pos, *openedBytes, bytesPosition, len);
    bytesPosition += len;
}

void PakEntry::close() {
    if (!openedBytes) return;
    owner().saveCached(this);
    openedBytes = nullptr;
}

rt::String PakEntry::get_path() {
    if (!parent) return rt::String("<root>");
    if (!parent->parent) return name;
    return parent->get_path() + rt::String("/") + name;
}

// ---- FileSystem

void FileSystem::construct() {
    auto rootRecord = rt::create<File>();
    rootRecord->name = rt::String("<root>");
    rootRecord->isDirectory = true;
    root = rt::create<PakEntry>(this, nullptr, rootRecord, nullptr);
    readCacheSize = 8388608;
}

FileSystem::~FileSystem() {
    // Entries keep a plain pointer back to this file system: one kept by a caller must not reach
    // for it afterwards.
    for (auto& [path, e] : dict) {
        e->fs = nullptr;
        e->subs.clear();
    }
    if (root) {
        root->fs = nullptr;
        root->subs.clear();
    }
}

void FileSystem::loadPak(const rt::String& path) { addPak(Input::openFile(path)); }

namespace {

// An entry name is one path piece: "." and ".." would name other entries than their own, a "/"
// would make a path that is not the entry's, an empty name a path ending in "/", and a NUL or a
// newline a path that no file name or one-line message can carry.
void checkEntryName(const rt::String& name, const rt::String& path) {
    bool bad = name.empty() || name == rt::String(".") || name == rt::String("..") || name.indexOf("/") >= 0;
    for (char16_t u : name.view()) bad = bad || u == 0 || u == '\n';
    if (!bad) return;
    // NULs and newlines shown as escapes, so the message stays one line.
    std::u16string shown;
    for (char16_t u : path.view()) {
        if (u == 0) shown += u"\\0";
        else if (u == '\n') shown += u"\\n";
        else shown += u;
    }
    rt::throwError(rt::Value(rt::String("Invalid PAK entry name: ") + rt::String(std::u16string_view(shown))));
}

// Every entry's name must be a path piece and every file's contents must lie inside the pack;
// checked for the whole tree before anything is mounted, so a bad pack leaves the file system as
// it was.
void checkRanges(const File& f, const rt::String& path, int64_t delta, int64_t length) {
    if (f.isDirectory) {
        // Two entries of one name in a folder: the later would hide the earlier.
        std::unordered_set<rt::String> names;
        for (auto& c : f.content) {
            rt::String childPath = path.isNull() ? c->name : path + rt::String("/") + c->name;
            checkEntryName(c->name, childPath);
            if (!names.insert(c->name).second) rt::throwError(rt::Value(rt::String("Duplicate PAK entry: ") + childPath));
            checkRanges(*c, childPath, delta, length);
        }
        return;
    }
    int64_t start = int64_t(f.dataPosition) + delta;
    if (f.dataPosition < 0 || f.dataSize < 0 || start + f.dataSize > length || start > INT32_MAX)
        rt::throwError(rt::Value(rt::String("PAK entry outside the data block: ") + (path.isNull() ? f.name : path)));
}

}  // namespace

void FileSystem::addPak(rt::Ref<Input> input) {
    rt::Ref<Data> data;
    auto read = [&] {
        data = rt::create<Reader>(input)->readHeader();
        const File& r = *data->root;
        if (!r.isDirectory) checkEntryName(r.name, r.name);  // a file root's name is its path
        checkRanges(r, r.isDirectory ? rt::String() : r.name, data->headerSize, input->length());
    };
    if (input->name.isNull())
        read();
    else
        res::namingFile(input->name, read);
    if (data->root->isDirectory) {
        for (auto& c : data->root->content) addRec(root.get(), c->name, c, input, data->headerSize);
    } else {
        addRec(root.get(), data->root->name, data->root, input, data->headerSize);
    }
    files.push_back(input);
}

void FileSystem::addRec(PakEntry* parent, const rt::String& path, const rt::Ref<File>& file, const rt::Ref<Input>& input,
                        int32_t delta) {
    PakEntry* e;
    auto it = dict.find(path);
    if (it != dict.end()) {
        // A later pack overrides the record; the entry keeps its place, parent and children, and
        // the bytes read from the earlier pack are forgotten (an open entry is opened again).
        e = it->second.get();
        dropCached(e);
        e->file = file;
        e->pak = input;
    } else {
        auto made = rt::create<PakEntry>(this, parent, file, input);
        e = made.get();
        dict.emplace(path, made);
        parent->subs.push_back(made);
    }
    if (file->isDirectory) {
        for (auto& c : file->content) addRec(e, path + rt::String("/") + c->name, c, input, delta);
    } else {
        file->dataPosition += delta;
    }
}

rt::Ref<fs::FileEntry> FileSystem::get(const rt::String& path) {
    auto it = dict.find(path);
    if (it == dict.end()) fs::NotFound::raise(path);
    return it->second;
}

rt::Ref<rt::Bytes> FileSystem::getCached(PakEntry* e) {
    if (readCacheSize == 0 || !e->inCache) return nullptr;
    if (std::next(e->cacheSlot) != readCache.end()) readCache.splice(readCache.end(), readCache, e->cacheSlot);
    return e->cachedBytes;
}

void FileSystem::dropCached(PakEntry* e) {
    e->openedBytes = nullptr;
    if (!e->inCache) return;
    readCache.erase(e->cacheSlot);
    e->inCache = false;
    currentCacheSize -= e->cachedBytes->length();
    e->cachedBytes = nullptr;
}

void FileSystem::saveCached(PakEntry* e) {
    if (readCacheSize == 0) return;
    if (!e->inCache) {
        int len = e->openedBytes->length();
        if (len > readCacheSize) return;
        e->cacheSlot = readCache.insert(readCache.end(), e);
        e->inCache = true;
        e->cachedBytes = e->openedBytes;
        currentCacheSize += len;
    }
    while (currentCacheSize > readCacheSize) {
        PakEntry* old = readCache.front();
        readCache.pop_front();
        old->inCache = false;
        currentCacheSize -= old->cachedBytes->length();
        old->cachedBytes = nullptr;
    }
}

}  // namespace hxd::fmt::pak

QV_REFLECT(hxd::fmt::pak::PakEntry, "hxd.fmt.pak._FileSystem.PakEntry") {
    b.field("file", &hxd::fmt::pak::PakEntry::file);
    b.field("bytesPosition", &hxd::fmt::pak::PakEntry::bytesPosition);
}

QV_REFLECT(hxd::fmt::pak::FileSystem, "hxd.fmt.pak.FileSystem") {
    b.constructor<>();
    b.field("root", &hxd::fmt::pak::FileSystem::root);
    b.field("currentCacheSize", &hxd::fmt::pak::FileSystem::currentCacheSize);
    b.field("readCacheSize", &hxd::fmt::pak::FileSystem::readCacheSize);
    b.field("totalReadBytes", &hxd::fmt::pak::FileSystem::totalReadBytes);
    b.field("totalReadCount", &hxd::fmt::pak::FileSystem::totalReadCount);
    b.method("loadPak", &hxd::fmt::pak::FileSystem::loadPak);
    b.method("exists", &hxd::fmt::pak::FileSystem::exists);
}
