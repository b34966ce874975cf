// A file system over contents that a subclass supplies by path; every get makes a new entry.
#pragma once

#include "hxd/fs/BytesFileEntry.h"
#include "hxd/fs/FileSystem.h"

namespace hxd::fs {

class BytesFileSystem : public FileSystem {
    QV_CLASS(BytesFileSystem, FileSystem)
public:
    // The contents of path, or null; the base has none to give.
    virtual rt::Ref<rt::Bytes> getBytes(const rt::String& path);

    rt::Ref<FileEntry> getRoot() override;
    rt::Ref<FileEntry> get(const rt::String& path) override;
    bool exists(const rt::String& path) override { return bool(getBytes(path)); }
};

}  // namespace hxd::fs
