// Layers several file systems into one: a file comes from the first member holding it, a
// directory stands for the directories of every member holding one.
#pragma once

#include <unordered_map>
#include <vector>

#include "hxd/fs/FileSystem.h"

namespace hxd::fs {

class MultiFileSystem;

class MultiFileEntry : public FileEntry {
    QV_CLASS(MultiFileEntry, FileEntry)
public:
    MultiFileSystem* fs = nullptr;
    // The member entries, in member order; never empty. Reads go to the first.
    std::vector<rt::Ref<FileEntry>> el;

    void construct(MultiFileSystem* fs, std::vector<rt::Ref<FileEntry>> el);

    int32_t getSign() override { return el[0]->getSign(); }
    rt::Ref<rt::Bytes> getBytes() override { return el[0]->getBytes(); }
    void open() override { el[0]->open(); }
    void skip(int n) override { el[0]->skip(n); }
    int readByte() override { return el[0]->readByte(); }
    void read(rt::Bytes& buffer, int pos, int len) override { el[0]->read(buffer, pos, len); }
    void close() override { el[0]->close(); }
    void load(rt::Callback<void()> onReady = nullptr) override { el[0]->load(onReady); }
    void loadBitmap(rt::Callback<void(rt::Value)> onLoaded) override { el[0]->loadBitmap(onLoaded); }
    // Watches every member entry.
    void watch(rt::Callback<void()> onChanged) override;
    bool get_isAvailable() override { return el[0]->get_isAvailable(); }
    bool get_isDirectory() override { return el[0]->get_isDirectory(); }
    int get_size() override { return el[0]->get_size(); }
    rt::String get_path() override { return el[0]->get_path(); }
};

class MultiFileSystem : public FileSystem {
    QV_CLASS(MultiFileSystem, FileSystem)
public:
    std::unordered_map<rt::String, rt::Ref<MultiFileEntry>> cache;
    rt::Ref<MultiFileEntry> root;
    // Members, highest priority first.
    std::vector<rt::Ref<FileSystem>> fs;

    void construct(std::vector<rt::Ref<FileSystem>> fs);

    rt::Ref<FileEntry> getRoot() override { return root; }
    bool exists(const rt::String& path) override;
    // Fails with hxd.fs.NotFound when no member has path; other failures of a member pass through.
    rt::Ref<FileEntry> get(const rt::String& path) override;
};

}  // namespace hxd::fs
