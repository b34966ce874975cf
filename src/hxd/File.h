// Direct access to the device's files; relative paths resolve against the working directory
// (the application's resource folder).
#pragma once

#include <cstddef>
#include <iosfwd>

#include "rt/Bytes.h"
#include "rt/Class.h"

namespace hxd {

class File : public rt::Object {
    QV_CLASS(File, rt::Object)
public:
    static bool exists(const rt::String& path);
    // All bytes of the file; fails with "Can't read <path>: <reason>".
    static rt::Ref<rt::Bytes> getBytes(const rt::String& path);
    // Replaces the file with the bytes (through replaceFile); an existing path that is not a
    // regular file is refused (requireRegularOrAbsent).
    static void saveBytes(const rt::String& path, const rt::Ref<rt::Bytes>& bytes);

    // Writes the bytes to "<path>.tmp" (made anew: a link or a file left there is removed, never
    // followed), flushes them to disk, renames that over path and flushes the folder, so a failure
    // at any step (a full disk included) leaves the previous file as it was and no temporary
    // behind, and a power cut after it keeps the new file. A folder at "<path>.tmp" is named once
    // and left alone, the bytes going through "<path>.tmp.1" (the first name free of a folder).
    // Fails with "Can't write <path>: <reason>".
    static void replaceFile(const std::string& path, const void* data, size_t size);
    // The same without raising: the error number of the failure, 0 once written.
    static int tryReplaceFile(const std::string& path, const void* data, size_t size);
    // Fails with "Can't write <path>: not a regular file" when path exists and is anything else
    // (a device, a pipe, a folder, a symbolic link): the rename would put a file in its place.
    static void requireRegularOrAbsent(const std::string& path);
    // The folder of a path: "." for a bare name, "/" for a name at the root.
    static std::string folderOf(const std::string& path);
};

}  // namespace hxd
