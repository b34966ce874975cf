// Mounts resource packs into one read-only tree of slash-separated paths; a path present in several
// packs resolves to the pack mounted last. Contents read through open/close are kept in a
// least-recently-used cache.
#pragma once

#include <list>
#include <unordered_map>

#include "hxd/fmt/pak/Reader.h"
#include "hxd/fs/FileSystem.h"

namespace hxd::fmt::pak {

class FileSystem;

class PakEntry : public fs::FileEntry {
    QV_CLASS(PakEntry, fs::FileEntry)
public:
    // The owner; cleared when it goes, after which reading fails with the null-access error.
    FileSystem* fs = nullptr;
    // Held strongly so that an entry kept after its file system still knows its path; the file
    // system drops the children lists when it goes, which breaks the cycles.
    rt::Ref<PakEntry> parent;
    rt::Ref<File> file;
    rt::Ref<Input> pak;
    std::vector<rt::Ref<PakEntry>> subs;
    rt::Ref<rt::Bytes> openedBytes;
    rt::Ref<rt::Bytes> cachedBytes;
    int bytesPosition = 0;

    void construct(FileSystem* fs, rt::Ref<PakEntry> parent, rt::Ref<File> file, rt::Ref<Input> pak);

    int32_t getSign() override;
    rt::Ref<rt::Bytes> getBytes() override;
    rt::Ref<rt::Bytes> getTmpBytes() override;
    void open() override;
    // Fails with "Invalid skip" past the contents; the position is then unchanged.
    void skip(int n) override;
    int readByte() override;
    void read(rt::Bytes& buffer, int pos, int len) override;
    void close() override;
    bool get_isDirectory() override { return file->isDirectory; }
    int get_size() override { return file->isDirectory ? 0 : file->dataSize; }
    rt::String get_path() override;

private:
    friend class FileSystem;
    FileSystem& owner() const;
    void readContents(uint8_t* dst, int len);
    std::list<PakEntry*>::iterator cacheSlot;
    bool inCache = false;
};

class FileSystem : public fs::FileSystem {
    QV_CLASS(FileSystem, fs::FileSystem)
public:
    rt::Ref<PakEntry> root;
    std::unordered_map<rt::String, rt::Ref<PakEntry>> dict;
    std::vector<rt::Ref<Input>> files;
    // Least recently used first.
    std::list<PakEntry*> readCache;
    int32_t currentCacheSize = 0;
    // Bytes; 0 turns the cache off.
    int32_t readCacheSize = 0;
    int32_t totalReadBytes = 0;
    int32_t totalReadCount = 0;

    void construct();
    ~FileSystem() override;

    // Opens the pack file at path and mounts it.
    void loadPak(const rt::String& path);
    // Mounts the pack read from input. A failure names the input when it has a name, and leaves
    // nothing of this pack mounted.
    void addPak(rt::Ref<Input> input);

    rt::Ref<fs::FileEntry> getRoot() override { return root; }
    // Fails with hxd.fs.NotFound for a path no mounted pack holds.
    rt::Ref<fs::FileEntry> get(const rt::String& path) override;
    bool exists(const rt::String& path) override { return dict.count(path) != 0; }

    rt::Ref<rt::Bytes> getCached(PakEntry* e);
    void saveCached(PakEntry* e);
    // Forgets the bytes read for e, open or in the read cache (its file was replaced by a later
    // pack's).
    void dropCached(PakEntry* e);
    void addRec(PakEntry* parent, const rt::String& path, const rt::Ref<File>& file, const rt::Ref<Input>& input, int32_t delta);
};

}  // namespace hxd::fmt::pak
