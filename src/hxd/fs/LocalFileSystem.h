// Serves resources from a folder of source assets. A file whose extension has a converter is
// converted on first read into the cache folder ".tmp/" and served from there, converted again
// only when the source changed or the cached file no longer matches what was written.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "hxd/fs/Convert.h"
#include "hxd/fs/FileSystem.h"

namespace hxd::fs {

class LocalFileSystem;

class LocalEntry : public FileEntry {
    QV_CLASS(LocalEntry, FileEntry)
public:
    LocalFileSystem* fs = nullptr;
    // The requested path; null for the root.
    rt::String relPath;
    // The file served: the source, or the converted file in the cache folder.
    rt::String file;
    std::FILE* fread = nullptr;
    int isDirCached = -1;
    rt::Callback<void()> watchCallback;
    // Modification time in milliseconds when watching started or last fired.
    double watchTime = 0;

    // Watched entries, looked at one per pass of the delayed-call queue.
    static std::vector<rt::Ref<LocalEntry>>* WATCH_LIST;
    static int WATCH_INDEX;
    // The system's temporary folder, where a ".lock" file named after a watched file holds its
    // reload back.
    static rt::String tmpDir;

    void construct(LocalFileSystem* fs, const rt::String& name, const rt::String& relPath, const rt::String& file);
    ~LocalEntry() override;

    int32_t getSign() override;
    rt::Ref<rt::Bytes> getBytes() override;
    void open() override;
    void skip(int n) override;
    int readByte() override;
    void read(rt::Bytes& buffer, int pos, int len) override;
    void close() override;
    void load(rt::Callback<void()> onReady = nullptr) override;
    void loadBitmap(rt::Callback<void(rt::Value)> onLoaded) override;
    void watch(rt::Callback<void()> onChanged) override;
    bool get_isDirectory() override;
    int get_size() override;
    rt::String get_path() override;

    // Looks at the next watched entry and calls its callback when its file changed.
    static void checkFiles();
};

class LocalFileSystem : public FileSystem {
    QV_CLASS(LocalFileSystem, FileSystem)
public:
    rt::Ref<LocalEntry> root;
    // Every path asked for, with its entry or null.
    std::unordered_map<rt::String, rt::Ref<LocalEntry>> fileCache;
    std::unordered_map<rt::String, rt::Ref<Convert>> converts;
    // Absolute, "/"-separated, ending in "/".
    rt::String baseDir;
    rt::String tmpDir;
    std::function<void(LocalEntry&)> onConvert;
    std::unordered_set<rt::String> addedPaths;

    // Looks dir up next to the program first, then in the working directory; fails with
    // "Could not find dir <dir>". Registers the FBX converter.
    void construct(const rt::String& dir);
    ~LocalFileSystem() override;

    void addConvert(const rt::Ref<Convert>& c);
    rt::Ref<FileEntry> getRoot() override { return root; }
    // The entry of path, or null. Paths are relative to the folder, "/"-separated, and never leave
    // it: absolute paths and ".." are refused. With check, the spelling must match the disk exactly.
    rt::Ref<LocalEntry> open(const rt::String& path, bool check = true);
    bool exists(const rt::String& path) override { return bool(open(path)); }
    // Fails with hxd.fs.NotFound.
    rt::Ref<FileEntry> get(const rt::String& path) override;
    // Modification time in milliseconds; -1 when the file cannot be asked.
    static double getFileTime(const rt::String& absPath);
    // Points the entry at its converted file, converting when the cache is missing or stale.
    void convert(LocalEntry& e);

    // Runs a program found on PATH with these arguments (no shell) and gives its exit status, or
    // -1 when it could not be started. Version-control steps go through it; tests may replace it.
    static std::function<int(const std::vector<std::string>&)> runProgram;
    static int spawnProgram(const std::vector<std::string>& args);

private:
    struct HashTree;
    bool timesLoaded_ = false;
    bool hashesLoaded_ = false;
    bool outputsLoaded_ = false;
    std::unordered_map<std::string, int32_t> times_;
    std::unordered_map<std::string, std::string> outputs_;
    std::shared_ptr<HashTree> hashes_;

    void loadTimes();
    void saveTimes();
    void loadOutputs();
    void saveOutputs();
    void loadHashes();
    void saveHashes();
    bool cachedOutputValid(const std::string& path, const std::string& dst);
    bool migrateOldOutput(const std::string& path, const std::string& dst, const rt::String& destExt);
    // Prints and runs one version-control command; with raise, a non-zero status fails with
    // "Command '...' failed with exit code N".
    void runVersionControl(const std::vector<std::string>& args, bool raise);
};

}  // namespace hxd::fs
