// Shared helpers of the resource tests: bytes from text, failure texts, a small map file system.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "failure.h"
#include "hxd/fs/BytesFileEntry.h"
#include "hxd/fs/FileSystem.h"
#include "hxd/fs/NotFound.h"

namespace restest {

inline rt::Ref<rt::Bytes> bytesOf(std::string_view s) { return rt::Bytes::of(std::vector<uint8_t>(s.begin(), s.end())); }

using test::failure;

// Paths to contents; unknown paths raise NotFound, as the pack file system does.
class MapFileSystem : public hxd::fs::FileSystem {
public:
    std::map<std::string, std::string> files;
    int gets = 0;

    rt::Ref<hxd::fs::FileEntry> getRoot() override { return nullptr; }
    rt::Ref<hxd::fs::FileEntry> get(const rt::String& path) override {
        gets++;
        auto it = files.find(path.utf8());
        if (it == files.end()) hxd::fs::NotFound::raise(path);
        return rt::create<hxd::fs::BytesFileEntry>(path, bytesOf(it->second));
    }
    bool exists(const rt::String& path) override { return files.count(path.utf8()) != 0; }
};

}  // namespace restest
