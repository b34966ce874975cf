// Direct access to the device's files; relative paths resolve against the working directory
// (the application's resource folder).
#pragma once

#include "rt/Bytes.h"
#include "rt/Class.h"

namespace hxd {

class File : public rt::Object {
    QV_CLASS(File, rt::Object)
public:
    static bool exists(const rt::String& path);
    // All bytes of the file; fails with "Can't read <path>: <reason>".
    static rt::Ref<rt::Bytes> getBytes(const rt::String& path);
    // Replaces the file with the bytes; fails with "Can't write <path>: <reason>".
    static void saveBytes(const rt::String& path, const rt::Ref<rt::Bytes>& bytes);
};

}  // namespace hxd
