// The failure a file system raises for a path it does not hold; callers tell it apart from other
// failures with Error::as<hxd::fs::NotFound>().
#pragma once

#include "rt/Class.h"

namespace hxd::fs {

class NotFound : public rt::Object {
    QV_CLASS(NotFound, rt::Object)
public:
    rt::String path;

    void construct(const rt::String& path) { this->path = path; }
    rt::String toString() const override;

    // Raises an rt::Error carrying a new NotFound for path.
    [[noreturn]] static void raise(const rt::String& path);
};

}  // namespace hxd::fs
