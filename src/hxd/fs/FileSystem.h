// What a resource loader needs of a file system: entries by path. Pack, in-memory and later file
// systems derive from it.
#pragma once

#include "hxd/fs/FileEntry.h"

namespace hxd::fs {

class FileSystem : public rt::Object {
    QV_CLASS(FileSystem, rt::Object)
public:
    virtual rt::Ref<FileEntry> getRoot() = 0;
    // The entry of path; a path the file system does not hold is a failure.
    virtual rt::Ref<FileEntry> get(const rt::String& path) = 0;
    virtual bool exists(const rt::String& path) = 0;
};

}  // namespace hxd::fs
